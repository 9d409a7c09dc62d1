/*
 * Checks a custom profile's groups, rules and dialer links against the names the profile holds,
 * and returns what it finds as issue values. collectIssues runs the whole profile: it builds one
 * StoredGroups and lends it to every group and dialer check, so name sets and loop searches are
 * made once. The single checks at the edit side go through the same two helpers, where a null
 * pointer means that nothing was prepared and the helper works the answer out from the data
 * itself. Nothing here changes the profile.
 */
#include "compile/custom_validation.h"

#include <QHash>
#include <QSet>

#include "compile/custom_loops.h"
#include "models/references.h"

namespace veldra {

namespace {

// Serves two opposite checks: a group may not take one of these names, yet its empty fallback may
// point to one. The comparison is case-sensitive.
const QSet<QString>& reservedGroupNames() {
  static const QSet<QString> names{"DIRECT", "REJECT", "REJECT-DROP", "COMPATIBLE", "PASS", "PASS-RULE"};
  return names;
}

// Hash sets of the profile's name lists, so that checking a long member list costs one lookup per
// member and not a scan.
struct NameSets {
  explicit NameSets(const CustomProfileData& data)
      : pool(data.proxies.begin(), data.proxies.end()),
        targets(data.ruleTargets.begin(), data.ruleTargets.end()),
        providers(data.proxyProviders.begin(), data.proxyProviders.end()) {}
  QSet<QString> pool, targets, providers;
};

// What every stored group's check shares, made once per check of a whole profile.
struct StoredGroups {
  explicit StoredGroups(const CustomProfileData& data)
      : membersByName(MembersByName::of(data.proxyGroups)),
        looping(namesOnLoops(membersByName)),
        dialLoops(data.proxyGroups, dialLinksOf(data.dialers)),
        sets(data) {
    // Results keyed by name are ambiguous when two groups share one. With two groups called "A"
    // the count is 2, and both are then checked the slower way, by id.
    for (const auto& g : data.proxyGroups) nameCounts[g.name] += 1;
  }
  // Must stay declared before looping: members are initialized in declaration order, and looping
  // is computed from this one.
  MembersByName membersByName;
  QSet<QString> looping;
  DialLoops dialLoops;
  NameSets sets;
  QHash<QString, int> nameCounts;
};

// Compares addresses, not ids: an edited copy of a stored group is not stored, even with the same
// id, because its contents may differ from what the shared results were made of.
bool isStoredGroup(const ProxyGroup& group, const CustomProfileData& data) {
  for (const auto& g : data.proxyGroups)
    if (&g == &group) return true;
  return false;
}

QList<CustomIssue> groupIssuesWith(const ProxyGroup& group, const CustomProfileData& data, const StoredGroups* stored) {
  const QStringList members = group.proxies.value_or(QStringList{});
  const QStringList uses = group.use.value_or(QStringList{});
  // The prepared loop results may be used when the name belongs to exactly one stored group.
  const bool storedPath = stored && stored->nameCounts.value(group.name) == 1;
  std::optional<NameSets> own;
  if (!stored) own.emplace(data);
  const NameSets& sets = stored ? stored->sets : *own;
  const QSet<QString>& pool = sets.pool;

  bool duplicate = pool.contains(group.name);
  // A count of 1 already proves that no other group has this name, so the scan is left out.
  if (!storedPath)
    for (const auto& g : data.proxyGroups)
      if (g.id != group.id && g.name == group.name) duplicate = true;

  std::optional<QStringList> loop;
  QList<DialerLoopIssue> dialIssues;
  if (storedPath) {
    if (stored->looping.contains(group.name)) loop = loopFrom(group.name, stored->membersByName);
    dialIssues = stored->dialLoops.groupIssues.value(group.name);
  } else {
    loop = proxyGroupLoop(group, data.proxyGroups);
    QList<ProxyGroup> others;
    for (const auto& g : data.proxyGroups)
      if (g.id != group.id) others << g;
    // The group takes the place of its stored version, which the loop above dropped by id; loops
    // are thus judged on the values passed in.
    others << group;
    dialIssues = DialLoops(others, dialLinksOf(data.dialers)).groupIssues.value(group.name);
  }

  const QSet<QString>& providers = sets.providers;
  // Members and providers count as a source even if they do not exist; those are reported
  // separately below.
  bool hasSource = !members.isEmpty() || !uses.isEmpty() || group.includeAllProxies.value_or(false);
  // Including all providers is a source when some other group uses a provider that exists. If
  // another group's use lists "p1" and the profile has "p1", this group passes; if "p1" is gone,
  // it does not.
  if (!hasSource && group.includeAllProviders.value_or(false)) {
    for (const auto& g : data.proxyGroups) {
      if (g.id == group.id) continue;
      for (const auto& u : g.use.value_or(QStringList{}))
        if (providers.contains(u)) hasSource = true;
    }
  }
  const QSet<QString>& targets = sets.targets;
  QStringList missing, missingProviders;
  for (const auto& m : members)
    if (!targets.contains(m) && !pool.contains(m)) missing << m;
  for (const auto& u : uses)
    if (!providers.contains(u)) missingProviders << u;
  const QString fallback = group.emptyFallback.value_or(QString());
  // An empty fallback means none was chosen and is accepted.
  const bool badFallback =
      !fallback.isEmpty() && !reservedGroupNames().contains(fallback) && !data.namedProxies().contains(fallback);

  QList<CustomIssue> out;
  // At most one issue about the name, the first that applies: empty, reserved, then duplicate.
  if (group.name.isEmpty()) {
    out << EmptyNameIssue{};
  } else if (reservedGroupNames().contains(group.name)) {
    out << ReservedNameIssue{group.name};
  } else if (duplicate) {
    out << DuplicateNameIssue{group.name};
  }
  if (!hasSource) out << NoProxySourceIssue{};
  if (!missing.isEmpty()) out << MissingProxiesIssue{missing};
  if (!missingProviders.isEmpty()) out << MissingProvidersIssue{missingProviders};
  if (loop) out << GroupLoopIssue{*loop};
  for (const auto& issue : dialIssues) out << issue;
  if (badFallback) out << InvalidEmptyFallbackIssue{fallback};
  return out;
}

QList<CustomIssue> dialerIssuesWith(const QString& proxyName, const std::optional<QString>& target,
                                    const CustomProfileData& data, const DialLoops* loops) {
  if (!target) return {};
  if (!data.isRuleTarget(*target)) return {MissingDialerIssue{*target}};
  bool looping;
  // The prepared loops describe links as they are stored, so they answer only for a link that is
  // already there. The contains test is needed because value() gives an empty string for a proxy
  // without a link, which would equal an empty target.
  if (data.dialers.value(proxyName) == *target && data.dialers.contains(proxyName)) {
    looping = loops ? loops->loopingProxies.contains(proxyName)
                    : DialLoops(data.proxyGroups, dialLinksOf(data.dialers)).loopingProxies.contains(proxyName);
  } else {
    // Here the link is only proposed, so the search starts from the target and looks for a way
    // back to this proxy.
    looping = !dialerLoop(*target, data.proxyGroups, dialLinksOf(data.dialers), proxyName).isEmpty();
  }
  if (looping) return {DialerLoopIssue{proxyName, *target}};
  return {};
}

// Gives an empty name when the definition has no "name" or it is not a string.
QString proxyNameOf(const CustomProxy& proxy) {
  const auto it = proxy.definition.find("name");
  return it != proxy.definition.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

}  // namespace

bool isRuleLineTarget(const CustomProfileData& data, const QString& name) {
  // Commas separate the fields of a rule line, so a target named "A,B" would be read as two
  // fields.
  return data.isRuleTarget(name) && !name.contains(',');
}

QList<CustomIssue> proxyGroupIssues(const ProxyGroup& group, const CustomProfileData& data) {
  if (isStoredGroup(group, data)) {
    const StoredGroups stored(data);
    return groupIssuesWith(group, data, &stored);
  }
  return groupIssuesWith(group, data, nullptr);
}

QList<CustomIssue> customRuleIssues(const Rule& rule, const CustomProfileData& data) {
  // The checks run in a fixed order and the first failure ends them, so a rule with a bad payload
  // and a missing target reports the payload.
  if (auto error = rule.payloadError()) return {InvalidPayloadIssue{*error}};
  // A RULE_SET rule names its set directly; for other actions ruleSetsOf collects the sets the
  // rule refers to.
  const QStringList sets =
      rule.ruleAction == RuleAction::RULE_SET ? QStringList{rule.ruleProvider.value_or(QString())} : ruleSetsOf(rule);
  for (const auto& name : sets)
    if (!data.ruleProviders.contains(name)) return {MissingRuleSetIssue{name}};
  if (rule.ruleAction == RuleAction::SUB_RULE) return {MissingSubRuleIssue{rule.subRule.value_or(QString())}};
  const QString target = rule.ruleTarget.value_or(QString());
  if (!isRuleLineTarget(data, target)) return {MissingTargetIssue{target}};
  return {};
}

QList<CustomIssue> proxyDialerIssues(const QString& proxyName, const std::optional<QString>& target,
                                     const CustomProfileData& data) {
  return dialerIssuesWith(proxyName, target, data, nullptr);
}

CustomProfileIssues collectIssues(const CustomCheckRequest& request) {
  const CustomProfileData& data = request.data;
  const StoredGroups stored(data);
  CustomProfileIssues out;
  for (const auto& g : data.proxyGroups) {
    auto issues = groupIssuesWith(g, data, &stored);
    if (!issues.isEmpty()) out.proxyGroups.insert(g.id, issues);
  }
  for (const auto& r : request.rules) {
    auto issues = customRuleIssues(r, data);
    if (!issues.isEmpty()) out.rules.insert(r.id, issues);
  }
  for (const auto& p : request.dialed) {
    const QString name = proxyNameOf(p);
    // A proxy without a link must become nullopt, which raises no issue; an empty string would be
    // reported as a missing dialer.
    const std::optional<QString> target =
        data.dialers.contains(name) ? std::optional<QString>(data.dialers.value(name)) : std::nullopt;
    auto issues = dialerIssuesWith(name, target, data, &stored.dialLoops);
    if (!issues.isEmpty()) out.dialers.insert(p.id, issues);
  }
  // All missing DNS names are gathered into one issue.
  QStringList missingDns;
  for (const auto& name : request.dnsProxies)
    if (!data.isRuleTarget(name)) missingDns << name;
  if (!missingDns.isEmpty()) out.dns << MissingProxiesIssue{missingDns};
  if (request.ntpProxy && !data.isRuleTarget(*request.ntpProxy)) out.ntp << MissingDialerIssue{*request.ntpProxy};
  return out;
}

int groupWorkOf(const CustomProfileData& data) {
  // Groups of 3, 5 and no members give 3 + 8 = 11; a group without a member list still counts as
  // one.
  int work = int(data.proxyGroups.size());
  for (const auto& g : data.proxyGroups) work += int(g.proxies.value_or(QStringList{}).size());
  return work;
}

}  // namespace veldra
