#pragma once
// A profile's parsed outline, the names a custom profile's parts may refer to, and the
// issues its validation reports.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>

#include "base/json.h"
#include "models/proxy.h"
#include "models/proxy_group.h"
#include "models/rule.h"

namespace veldra {

struct ClashConfig {
  QList<ProxyGroup> proxyGroups;
  QList<Rule> rules;
  QList<Proxy> proxies;
  QStringList proxyProviders;
  QStringList ruleProviders;
  QStringList subRules;

  bool operator==(const ClashConfig&) const = default;

  // Fails (JsonError) when a section has another form; rules draw fresh ids.
  static ClashConfig fromJson(const Json& j);
  Json toJson() const;
};

struct CustomProfileData {
  QList<ProxyGroup> proxyGroups;
  QStringList proxyProviders;  // sets, in insertion order
  QStringList ruleProviders;
  QStringList ruleTargets;
  QStringList proxies;
  QMap<QString, QString> dialers;

  // Defined out of line, like the group's: every unit that copies the data inlined them.
  CustomProfileData();
  // Copies never share the cache: a copy may be changed afterwards.
  CustomProfileData(const CustomProfileData& o);
  CustomProfileData& operator=(const CustomProfileData& o);
  CustomProfileData(CustomProfileData&&) noexcept;
  CustomProfileData& operator=(CustomProfileData&&) noexcept;
  ~CustomProfileData();

  bool operator==(const CustomProfileData& other) const;

  // Built-in targets followed by the group names.
  static QStringList ruleTargetsFor(const QList<ProxyGroup>& groups);

  // Custom proxies some group names as a member, in order of first mention; computed once.
  const QStringList& namedProxies() const;
  bool isRuleTarget(const QString& name) const;

 private:
  mutable std::shared_ptr<const QStringList> namedProxies_;
};

struct DuplicateNameIssue { QString name; bool operator==(const DuplicateNameIssue&) const = default; };
struct MissingProxiesIssue { QStringList names; bool operator==(const MissingProxiesIssue&) const = default; };
struct GroupLoopIssue { QStringList names; bool operator==(const GroupLoopIssue&) const = default; };
struct InvalidFilterIssue {
  QString name;
  QString message;
  bool operator==(const InvalidFilterIssue&) const = default;
};
struct EmptyNameIssue { bool operator==(const EmptyNameIssue&) const = default; };
struct ReservedNameIssue { QString name; bool operator==(const ReservedNameIssue&) const = default; };
struct MissingProvidersIssue { QStringList names; bool operator==(const MissingProvidersIssue&) const = default; };
struct NoProxySourceIssue { bool operator==(const NoProxySourceIssue&) const = default; };
struct InvalidEmptyFallbackIssue { QString name; bool operator==(const InvalidEmptyFallbackIssue&) const = default; };
struct InvalidPayloadIssue { RulePayloadError error; bool operator==(const InvalidPayloadIssue&) const = default; };
struct MissingRuleSetIssue { QString name; bool operator==(const MissingRuleSetIssue&) const = default; };
struct MissingSubRuleIssue { QString name; bool operator==(const MissingSubRuleIssue&) const = default; };
struct MissingTargetIssue { QString name; bool operator==(const MissingTargetIssue&) const = default; };
struct MissingDialerIssue { QString name; bool operator==(const MissingDialerIssue&) const = default; };
struct DialerLoopIssue {
  QString proxy;
  QString target;
  bool operator==(const DialerLoopIssue&) const = default;
};

using CustomIssue =
    std::variant<DuplicateNameIssue, MissingProxiesIssue, GroupLoopIssue, InvalidFilterIssue, EmptyNameIssue,
                 ReservedNameIssue, MissingProvidersIssue, NoProxySourceIssue, InvalidEmptyFallbackIssue,
                 InvalidPayloadIssue, MissingRuleSetIssue, MissingSubRuleIssue, MissingTargetIssue,
                 MissingDialerIssue, DialerLoopIssue>;

// "CustomIssue.duplicateName(name: A)".
QString customIssueText(const CustomIssue& issue);

struct CustomProfileIssues {
  QMap<qint64, QList<CustomIssue>> proxyGroups;
  QMap<qint64, QList<CustomIssue>> rules;
  QMap<qint64, QList<CustomIssue>> dialers;
  QList<CustomIssue> dns;
  QList<CustomIssue> ntp;
  // Out of line: the issue variant's copy, destruction and comparison tables are large.
  CustomProfileIssues();
  CustomProfileIssues(const CustomProfileIssues&);
  CustomProfileIssues(CustomProfileIssues&&) noexcept;
  CustomProfileIssues& operator=(const CustomProfileIssues&);
  CustomProfileIssues& operator=(CustomProfileIssues&&) noexcept;
  ~CustomProfileIssues();
  bool operator==(const CustomProfileIssues&) const;
};

}  // namespace veldra
