#pragma once
// Routing a connection by the running configuration's rules, first match wins, for the
// common rule types; other types (rule sets, logic, process and geo rules) never match here.

#include <QString>
#include <QStringList>

namespace veldra::devcore {

struct ConnectionFacts {
  QString host;           // as requested: a name or an address literal
  QString destinationIP;  // the address dialled ("" before it is known)
  quint16 destinationPort = 0;
  QString sourceIP;
  quint16 sourcePort = 0;
  QString network = "tcp";
};

struct RuleHit {
  QString rule;     // the rule line's keyword, such as "DOMAIN-SUFFIX"
  QString payload;  // "" for MATCH
  QString target;
};

// The first rule line that matches; with none, the catch-all to DIRECT.
RuleHit matchRules(const QStringList& rules, const ConnectionFacts& facts);

}  // namespace veldra::devcore
