#pragma once
// The checks of a custom profile: names unique and not built in, members and references
// existing, every group with a source of proxies, no group or dial loops.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "models/clash_config.h"
#include "models/custom_proxy.h"
#include "models/proxy_group.h"
#include "models/rule.h"

namespace veldra {

// The issues of one group: a stored group (an element of data.proxyGroups) or one being edited.
QList<CustomIssue> proxyGroupIssues(const ProxyGroup& group, const CustomProfileData& data);
// At most one issue.
QList<CustomIssue> customRuleIssues(const Rule& rule, const CustomProfileData& data);
// At most one issue: letting the proxy dial through target (none: no issue).
QList<CustomIssue> proxyDialerIssues(const QString& proxyName, const std::optional<QString>& target,
                                     const CustomProfileData& data);
bool isRuleLineTarget(const CustomProfileData& data, const QString& name);

struct CustomCheckRequest {
  CustomProfileData data;
  QList<CustomProxy> dialed;
  QStringList dnsProxies;
  std::optional<QString> ntpProxy;
  QList<Rule> rules;
};
CustomProfileIssues collectIssues(const CustomCheckRequest& request);
// Groups plus the members of all groups: with the rules, what decides whether a check runs
// in a worker (2000 and above).
int groupWorkOf(const CustomProfileData& data);
constexpr int kBackgroundCheckWork = 2000;

}  // namespace veldra
