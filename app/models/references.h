#pragma once
// Names that a custom profile's parts use for each other (rule providers, proxies, groups,
// providers), and the rewrites that keep them intact when a name changes.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "models/profile.h"
#include "models/profile_overrides.h"
#include "models/proxy_group.h"
#include "models/rule.h"

namespace veldra {

using Renames = QHash<QString, QString>;

// Rule providers a rule names (RULE-SET, and nested RULE-SET items of logic rules).
QStringList ruleSetsOf(const Rule& rule);
Rule renamedRuleSets(const Rule& rule, const Renames& renames);

// Rule providers the overridden DNS and sniffer fields name, in discovery order.
QStringList overridesRuleSets(const ProfileOverrides& overrides);
// Proxies the overridden DNS server lists and policies name, in discovery order.
QStringList overridesDnsProxies(const ProfileOverrides& overrides);
// The overridden NTP dialer proxy, when not empty.
std::optional<QString> overridesNtpProxy(const ProfileOverrides& overrides);
// The rewrites apply whether or not a field is overridden.
ProfileOverrides renamedRuleSets(const ProfileOverrides& overrides, const Renames& renames);
ProfileOverrides renamedProxies(const ProfileOverrides& overrides, const Renames& renames);
ProfileOverrides renamedProxyProviders(const ProfileOverrides& overrides, const Renames& renames);

// The profile's picks after renaming groups (groupFlag) or proxies; `membersByGroup` holds
// each group's members before the rename.
Profile renamedPicks(const Profile& profile, const Renames& renames, bool groupFlag,
                     const QHash<QString, QStringList>& membersByGroup);

// Which of `names` are still named by remaining groups (members, default selection), rule
// or dialer targets, or the overrides' DNS and NTP proxies.
QStringList proxyNamesInUse(const QStringList& names, const QStringList& dialerTargets,
                            const QList<ProxyGroup>& remainingGroups, const ProfileOverrides& overrides,
                            const QStringList& ruleTargets);

// Proxy names a DNS server address carries: the host of ts/tailscale/et/easytier addresses
// and the last parameterless fragment part.
QStringList dnsServerProxies(const QString& address);
// The policy a DNS server address names: the last parameterless fragment part, decoded (the
// same reading for the rename and the compilation); none without one.
std::optional<QString> dnsServerPolicy(const QString& address);
// The address with renamed proxies, each written percent-encoded so it reads back intact.
QString renamedDnsServer(const QString& address, const Renames& renames);

// Percent-decoded UTF-8, or the text itself when it is not validly encoded.
QString decodedOrSelf(const QString& text);

}  // namespace veldra
