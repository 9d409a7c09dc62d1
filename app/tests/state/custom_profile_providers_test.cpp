// The custom-profile editor's providers: the snapshot and its lookups, the provider names,
// the issues (inline for small profiles, in a worker for large ones, stale answers dropped)
// and the providers each editor sheet must override.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/exceptions.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/resources.h"
#include "state/collections/rules.h"
#include "state/providers/custom_profile_providers.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;

namespace {

// Every helper and every family key uses this one id, so the overrides and the providers read in
// the tests meet on the same profile.
constexpr qint64 kEditorProfileId = 77;

// Leaving use out gives a null option, which is different from an empty list of providers.
ProxyGroup editorGroup(qint64 id, const QString& name, QStringList members, std::optional<QStringList> use = {}) {
  ProxyGroup g;
  g.profileId = kEditorProfileId;
  g.id = id;
  g.name = name;
  g.proxies = std::move(members);
  g.use = std::move(use);
  return g;
}

CustomProxy editorPoolProxy(qint64 id, const QString& name) {
  CustomProxy p;
  p.id = id;
  // The proxy's name lives inside the definition, not in a field of its own. Dialer links refer to
  // the pool id instead.
  p.definition = Json{{"name", name.toStdString()}, {"type", "ss"}};
  return p;
}

// With a rule set the rule names its provider and has no content. Without one it is a domain rule
// with fixed content, so only the target varies.
Rule editorRule(qint64 id, const QString& target, std::optional<QString> ruleSet = {}) {
  Rule r;
  r.id = id;
  r.profileId = kEditorProfileId;
  r.ruleAction = ruleSet ? RuleAction::RULE_SET : RuleAction::DOMAIN;
  r.content = ruleSet ? std::nullopt : std::optional<QString>(QStringLiteral("example.com"));
  r.ruleProvider = ruleSet;
  r.ruleTarget = target;
  return r;
}

ClashProvider editorRuleSet(qint64 id, const QString& label) {
  ClashProvider p;
  p.id = id;
  p.label = label;
  return p;
}

// Every input of the editor seeded in memory; the collections are changed through setValue.
struct EditorInputs {
  ProxyGroupList groups;
  CustomProxyList pool;
  DialerMap dialers;
  // Null stands for rule providers that have not loaded yet; overrides() turns it into the loading
  // state. The default is loaded and empty.
  std::optional<ClashProviderList> ruleSets = ClashProviderList{};
  RuleList rules;
  ProfileList profiles;
  ProfileOverrides customOverrides;

  // Copies the fields as they are now, so changing them afterwards does not reach a container
  // already made. Tests change the collections through the container's notifiers instead.
  std::vector<Override> overrides() const {
    auto rs = ruleSets ? AsyncValue<ClashProviderList>::data(*ruleSets) : AsyncValue<ClashProviderList>::loading();
    Profile custom = Profile::custom("editor");
    // Replaces the id the new profile came with, so that it is found under the one all the family
    // providers use.
    custom.id = kEditorProfileId;
    custom.overrides = customOverrides;
    // Adds the edited profile to a copy, which leaves the profiles field as the test set it and
    // lets the method be const.
    ProfileList all = profiles;
    all << custom;
    return {proxyGroupsProvider(kEditorProfileId).overrideWithValue(AsyncValue<ProxyGroupList>::data(groups)),
            customProxiesProvider.overrideWithValue(AsyncValue<CustomProxyList>::data(pool)),
            proxyDialersProvider(kEditorProfileId).overrideWithValue(AsyncValue<DialerMap>::data(dialers)),
            clashProvidersProvider.overrideWithValue(rs),
            profileRulesProvider(kEditorProfileId).overrideWithValue(AsyncValue<RuleList>::data(rules)),
            profilesProvider.overrideWithValue(all)};
  }
};

// Groups of one member each, the member a proxy no pool has: each group has one issue.
ProxyGroupList editorManyGroups(int count, qint64 firstId = 1) {
  ProxyGroupList out;
  for (int i = 0; i < count; ++i) out << editorGroup(firstId + i, QStringLiteral("g%1").arg(i), {QStringLiteral("ghost")});
  return out;
}

}  // namespace

TEST(CustomProfileProviders, NoRuleProvidersYetMeansNoSnapshotNoIssuesAndEverythingValid) {
  EditorInputs in;
  in.groups = {editorGroup(1, "G", {"ghost"})};
  // The group's member "ghost" is in no pool and would be an issue, so the empty result below
  // shows that nothing was checked.
  in.ruleSets.reset();
  Container c(in.overrides());
  EXPECT_FALSE(c.read(customProfileDataProvider(kEditorProfileId)).has_value());
  EXPECT_EQ(c.read(customProfileIssuesProvider(kEditorProfileId)), CustomProfileIssues{});
  const ProfileNameKey key{kEditorProfileId, QStringLiteral("nowhere")};
  // Without a snapshot there is nothing to look up in, so even an unknown name counts as valid and
  // nothing is marked wrong while loading.
  EXPECT_TRUE(c.read(customProfileTargetIsValidProvider(key)));
  EXPECT_TRUE(c.read(customProfileProxyProviderIsValidProvider(key)));
  EXPECT_TRUE(c.read(customProfileRuleProviderIsValidProvider(key)));
}

TEST(CustomProfileProviders, SnapshotCarriesGroupsNamesTargetsProxiesAndDialers) {
  EditorInputs in;
  in.groups = {editorGroup(1, "Auto", {"a"}), editorGroup(2, "Pick", {"Auto"})};
  in.pool = {editorPoolProxy(10, "a"), editorPoolProxy(11, "b"), editorPoolProxy(12, "a")};
  in.dialers = {{10, QStringLiteral("Pick")}, {12, QStringLiteral("Auto")}, {99, QStringLiteral("Pick")}};
  in.ruleSets = ClashProviderList{editorRuleSet(1, "ads"), editorRuleSet(2, "cn")};
  const Profile sub = Profile::normal(QStringLiteral("Sub"));
  in.profiles = {sub};
  Container c(in.overrides());
  const auto data = c.read(customProfileDataProvider(kEditorProfileId));
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->proxyGroups, in.groups);
  // The names keep pool order and duplicates, while the dialer map below holds one entry per name.
  EXPECT_EQ(data->proxies, (QStringList{"a", "b", "a"}));
  // The later proxy of the same name replaces the earlier one's link; unknown ids are ignored.
  EXPECT_EQ(data->dialers, (QMap<QString, QString>{{"a", "Auto"}}));
  EXPECT_EQ(data->ruleProviders, (QStringList{"ads", "cn"}));
  // Only the normal profile is offered. The edited one, which overrides() adds to the same list,
  // is left out.
  EXPECT_EQ(data->proxyProviders, QStringList{sub.realLabel()});
  EXPECT_EQ(data->ruleTargets, CustomProfileData::ruleTargetsFor(in.groups));
  EXPECT_TRUE(data->ruleTargets.contains("Pick"));
}

TEST(CustomProfileProviders, ValidityLookupsAnswerFromTheSnapshot) {
  EditorInputs in;
  in.groups = {editorGroup(1, "Pick", {"DIRECT"})};
  in.ruleSets = ClashProviderList{editorRuleSet(1, "ads")};
  Container c(in.overrides());
  struct Case {
    // A pointer to the family lets one table drive all three lookups, as they share the key and
    // provider types.
    const Family<ProfileNameKey, Provider<bool>>* family;
    std::optional<QString> name;
    bool expected;
  };
  const Case cases[] = {
      {&customProfileTargetIsValidProvider, QStringLiteral("Pick"), true},
      {&customProfileTargetIsValidProvider, QStringLiteral("DIRECT"), true},
      {&customProfileTargetIsValidProvider, QStringLiteral("Gone"), false},
      {&customProfileTargetIsValidProvider, std::nullopt, false},
      {&customProfileRuleProviderIsValidProvider, QStringLiteral("ads"), true},
      {&customProfileRuleProviderIsValidProvider, QStringLiteral("cn"), false},
      {&customProfileProxyProviderIsValidProvider, QStringLiteral("ads"), false},
  };
  // A missing name is invalid once there is a snapshot. In the last row "ads" is a rule provider,
  // so the proxy provider lookup must not accept it: each lookup has its own list.
  for (const auto& k : cases) {
    const auto& p = (*k.family)(ProfileNameKey{kEditorProfileId, k.name});
    // The provider's name contains the profile id and the looked-up name, so it tells which row
    // failed.
    EXPECT_EQ(c.read(p), k.expected) << p.name().toStdString();
  }
  EXPECT_EQ(customProfileTargetIsValidProvider(ProfileNameKey{kEditorProfileId, QStringLiteral("Pick")}).name(),
            QStringLiteral("customProfileTargetIsValidProvider(77, Pick)"));
}

TEST(CustomProfileProviders, ReferencedProvidersOnceInFirstOrder) {
  EditorInputs in;
  in.groups = {editorGroup(1, "A", {}, QStringList{"p1", "p2"}), editorGroup(2, "B", {}, QStringList{"p2", "p3"})};
  in.rules = {editorRule(1, "A", QStringLiteral("ads")), editorRule(2, "B", QStringLiteral("cn")),
              editorRule(3, "A", QStringLiteral("ads"))};
  Container c(in.overrides());
  // p2 is used by both groups and "ads" by two rules, and each is listed once, at the place where
  // it first appears.
  const auto refs = c.read(customReferencedProvidersProvider(kEditorProfileId));
  EXPECT_EQ(refs.proxy, (QStringList{"p1", "p2", "p3"}));
  EXPECT_EQ(refs.rule, (QStringList{"ads", "cn"}));
}

TEST(CustomProfileProviders, SmallProfileIsCheckedAtOnce) {
  EditorInputs in;
  in.groups = editorManyGroups(999);  // work 1998
  Container c(in.overrides());
  const auto data = c.read(customProfileDataProvider(kEditorProfileId));
  ASSERT_TRUE(data.has_value());
  // Each group costs two, one for itself and one for its single member, so 999 * 2 = 1998. The
  // next test reaches 1000 * 2 + 5 = 2005 and goes to a worker.
  ASSERT_EQ(groupWorkOf(*data), 1998);
  // A single read with no event loop turning must already hold the full answer, so the check has
  // to run inline here.
  const auto issues = c.read(customProfileIssuesProvider(kEditorProfileId));
  EXPECT_EQ(issues.proxyGroups.size(), 999);
  CustomCheckRequest request;
  request.data = *data;
  // Runs the checker directly on the same snapshot, so the provider's answer is compared whole and
  // not just by its size.
  EXPECT_EQ(issues, collectIssues(request));
}

TEST(CustomProfileProviders, LargeProfileIsCheckedInTheBackground) {
  EditorInputs in;
  in.groups = editorManyGroups(1000);
  // g0 is a real group, so these rules add work but no issues. That is why the rules part is
  // checked to be empty below.
  for (int i = 0; i < 5; ++i) in.rules << editorRule(100 + i, "g0");  // work 2005
  Container c(in.overrides());
  std::vector<CustomProfileIssues> seen;
  auto sub = c.listen(customProfileIssuesProvider(kEditorProfileId),
                      [&](const auto&, const CustomProfileIssues& next) { seen.push_back(next); }, true);
  ASSERT_FALSE(seen.empty());
  // The answer comes back through the event loop, so the test has to keep it turning until all
  // 1000 groups are reported.
  ASSERT_TRUE(test::spinUntil([&] { return seen.back().proxyGroups.size() == 1000; }));
  EXPECT_TRUE(seen.back().rules.isEmpty());
  // Until the worker answers the issues are empty (a worker may also answer before the
  // build's caller looks, and then the first value seen is already the answer).
  if (seen.size() >= 2) EXPECT_EQ(seen.front(), CustomProfileIssues{});
}

// Each list has a different length and one issue per group, so the size of an answer tells which
// check it came from: 1200, 1100 or 1049.
TEST(CustomProfileProviders, OnlyTheLatestBackgroundCheckIsShown) {
  EditorInputs in;
  in.groups = editorManyGroups(1200);
  Container c(in.overrides());
  std::vector<CustomProfileIssues> seen;
  auto sub = c.listen(customProfileIssuesProvider(kEditorProfileId),
                      [&](const auto&, const CustomProfileIssues& next) { seen.push_back(next); });
  // Each change supersedes the check before it; the last one names a real member.
  auto& groups = c.notifier(proxyGroupsProvider(kEditorProfileId));
  groups.setValue(editorManyGroups(1100));
  ProxyGroupList last = editorManyGroups(1050);
  // DIRECT is a valid member, so this group has no issue and the last answer is 1050 - 1 = 1049.
  last[0].proxies = QStringList{"DIRECT"};
  // A worker may finish before its caller awaits it, so an answer can land at once; what
  // must never land is an answer to a check that a later change superseded.
  const size_t beforeLast = seen.size();
  groups.setValue(last);
  ASSERT_TRUE(test::spinUntil([&] { return !seen.empty() && seen.back().proxyGroups.size() == 1049; }));
  // Keeps the event loop going after the right answer has landed, so that a late one from an
  // earlier check would have the chance to show up.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(seen.back().proxyGroups.size(), 1049);
  // Starts at the last change, because before it the answers for 1200 and 1100 were still allowed.
  for (size_t i = beforeLast; i < seen.size(); ++i) {
    EXPECT_NE(seen[i].proxyGroups.size(), 1100) << "a superseded answer was shown";
    EXPECT_NE(seen[i].proxyGroups.size(), 1200) << "a superseded answer was shown";
  }
}

// Quick edits of a large profile rebuild its issues each time; their checks still run one
// after another, and the last edit's answer is the one shown.
TEST(CustomProfileProviders, QuickEditsRunOneBackgroundCheckAtATime) {
  // Atomic because the check runs on worker threads. Both are declared before the container, so
  // they outlive it while the check refers to them.
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  // Stands in for the provider's own check: it counts how many calls are inside it at the same
  // moment, then returns the real issues.
  auto check = std::make_shared<CustomProfileCheck>([&](const CustomCheckRequest& request) {
    const int now = ++running;
    int seen = most.load();
    // Raises most to now unless it is already as high. A failed exchange reloads seen, so the loop
    // ends once another thread has stored an equal or larger value.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    // Makes each check outlast the gap between the edits below. With quick checks each could
    // finish before the next edit, and an overlap would never have a chance to happen.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    --running;
    return collectIssues(request);
  });
  EditorInputs in;
  in.groups = editorManyGroups(1200);
  auto overrides = in.overrides();
  overrides.push_back(customProfileCheckProvider(kEditorProfileId).overrideWithValue(check));
  Container c(std::move(overrides));
  std::vector<CustomProfileIssues> seen;
  auto sub = c.listen(customProfileIssuesProvider(kEditorProfileId),
                      [&](const auto&, const CustomProfileIssues& next) { seen.push_back(next); });
  auto& groups = c.notifier(proxyGroupsProvider(kEditorProfileId));
  for (int size : {1190, 1180, 1170, 1160}) {
    groups.setValue(editorManyGroups(size));
    // Lets pending work and answers run between edits, for at most about 5 ms, which is well under
    // the 40 ms a check takes.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  ASSERT_TRUE(test::spinUntil([&] { return !seen.empty() && seen.back().proxyGroups.size() == 1160; }));
  // Exactly one: at least one check ran, and no two were ever inside it together.
  EXPECT_EQ(most.load(), 1);
}

TEST(CustomProfileProviders, DialingProxyOutsideTheGroupsIsNotChecked) {
  EditorInputs in;
  in.groups = {editorGroup(1, "G", {"member"})};
  in.pool = {editorPoolProxy(10, "member"), editorPoolProxy(11, "outsider")};
  // Both proxies dial through a target that does not exist, so the only difference between them is
  // that 10 belongs to a group. Issues are keyed by pool id.
  in.dialers = {{10, QStringLiteral("Nowhere")}, {11, QStringLiteral("Nowhere")}};
  Container c(in.overrides());
  const auto issues = c.read(customProfileIssuesProvider(kEditorProfileId));
  EXPECT_TRUE(issues.dialers.contains(10));
  EXPECT_FALSE(issues.dialers.contains(11));
}

TEST(CustomProfileProviders, EditorProvidersMustBeOverridden) {
  Container c;
  // Generic because the three providers have different types. A read that does not throw returns a
  // text of its own, so it shows up as a plain mismatch.
  auto failure = [&](auto& provider) -> QString {
    try {
      c.read(provider);
    } catch (const StateError& e) {
      return e.message();
    }
    return QStringLiteral("no failure");
  };
  EXPECT_EQ(failure(proxyGroupProvider), "proxyGroupProvider must be overridden before it is read");
  EXPECT_EQ(failure(proxyProviderOptionsProvider), "proxyProviderOptionsProvider must be overridden before it is read");
  EXPECT_EQ(failure(ruleProvider), "ruleProvider must be overridden before it is read");
  // A second read fails the same way rather than reading a value never made.
  EXPECT_EQ(failure(ruleProvider), "ruleProvider must be overridden before it is read");
}

TEST(CustomProfileProviders, EditorSheetScopeHoldsAndChangesItsItem) {
  Container root;
  const Rule editing = editorRule(5, "DIRECT");
  {
    // The sheet's container supplies the item being edited, and the provider can then be read and
    // changed there like any other.
    Container sheet(root, {ruleProvider.overrideWithValue(editing)});
    EXPECT_EQ(sheet.read(ruleProvider), editing);
    sheet.notifier(ruleProvider).update([](Rule r) {
      r.ruleTarget = QStringLiteral("REJECT");
      return r;
    });
    EXPECT_EQ(sheet.read(ruleProvider).ruleTarget, QStringLiteral("REJECT"));
  }
  // Neither the override nor the edit reached the parent, where the provider still has no value to
  // give.
  EXPECT_THROW(root.read(ruleProvider), StateError);
}

TEST(CustomProfileProviders, DnsProxiesAreCheckedOnlyWhileTheDnsOverrideIsOn) {
  for (const bool enabled : {false, true}) {
    EditorInputs in;
    in.groups = {editorGroup(1, "G", {"DIRECT"})};
    // The keys are the same in both passes, so dns.enable alone decides whether the nameserver is
    // looked at.
    in.customOverrides.dnsOverrideKeys = {DnsOverrideKey::enable, DnsOverrideKey::nameserver};
    in.customOverrides.dns.enable = enabled;
    // The part after # names the proxy to use, and no group or pool has a Ghost, so it is an issue
    // whenever it is checked.
    in.customOverrides.dns.nameserver = {QStringLiteral("https://1.1.1.1/dns-query#Ghost")};
    Container c(in.overrides());
    const auto issues = c.read(customProfileIssuesProvider(kEditorProfileId));
    EXPECT_EQ(issues.dns.isEmpty(), !enabled) << "enabled " << enabled;
  }
}
