#pragma once
// Rule-set files: YAML ("payload" list), text (one entry a line) and this core's compiled
// form, which is what it writes beside a domain or IP-CIDR rule set as "<name>.mrs". The
// compiled form is the development core's own (a header line, the behaviour, then the
// entries sorted and without duplicates); it is not another core's binary format.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core_error.h"

namespace veldra::devcore {

struct RuleSet {
  QString format;    // "yaml", "text" or "mrs"
  QString behavior;  // "domain", "ipcidr" or "classical"
  QStringList entries;
};

// Reads a rule set, finding its format and behaviour from the content. Unreadable content
// raises "rule_set_invalid".
RuleSet readRuleSet(const QByteArray& bytes);
QString behaviorOf(const QStringList& entries);
QByteArray compiledRuleSet(const QString& behavior, const QStringList& entries);
// The entries one a line, as "ruleSet.dump" answers them.
QString dumpRuleSet(const RuleSet& set);

}  // namespace veldra::devcore
