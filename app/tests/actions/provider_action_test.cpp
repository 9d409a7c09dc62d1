// Rule-set providers: downloads through the core over local HTTPS with their progress shown,
// the refusal of plain http, content installs, and what reaches the running core.

#include <gtest/gtest.h>

#include "actions/proxies_action.h"
#include "actions/resource_action.h"
#include "database/rules_dao.h"
#include "resource_action_support.h"
#include "state/collections/resources.h"

using namespace veldra;
using namespace veldra::test;

namespace {

struct ProviderRig {
  RuleSetCore core;
  FakeClock clock;
  ScopedClock scoped{clock};  // the debounced apply waits for a tick that never comes
  Debouncer debounce{};
  std::unique_ptr<ActionsRig> rig;
  Subscription keepProviders;
  ProviderRig() {
    rig = std::make_unique<ActionsRig>(std::vector<Override>{}, &core);
    // The core is built before the rig that owns the paths, so it gets them afterwards; no rule
    // set may be compiled before this line.
    core.paths = rig->paths.get();
    rig->env.clock = &clock;
    rig->env.debouncer = &debounce;
    // The empty listener keeps the provider list in use for the whole life of the rig. stored()
    // takes value() without a check, so construction also waits for the list's first load.
    keepProviders = rig->c().listen(state::clashProvidersProvider, [](const auto&, const auto&) {});
    spinUntil([this] { return rig->c().notifier(state::clashProvidersProvider).state().hasValue(); });
  }
  // The rig's database must outlive the writes in flight.
  ~ProviderRig() { settle(); }
  Container& c() { return rig->c(); }
  ClashProvidersAction& providers() { return c().notifier(clashProvidersActionProvider); }
  ResourcesAction& resources() { return c().notifier(resourcesActionProvider); }
  QString file(const ClashProvider& p) { return runSync(p.path(*rig->paths)); }
  ClashProviderList stored() { return c().notifier(state::clashProvidersProvider).value(); }
  // A remote rule set downloaded from `url` and stored.
  ClashProvider storedAt(const QString& url) {
    const ClashProvider p = runSync(resources().updateRuleProvider(providerAt(url)));
    settle();
    return p;
  }
  // Runs the event loop until the list has no write pending, then a little longer for work that
  // follows the last write. The result of the wait is ignored: a write that hangs shows up in the
  // checks after it, not here.
  void settle() {
    spinUntil([this] { return c().notifier(state::clashProvidersProvider).pendingWrites() == 0; });
    resourceSpin(20);
  }
  // A custom profile, made current, with a RULE-SET rule naming `label`.
  Profile customUsing(const QString& label) {
    Profile p = rig->addCustomProfile();
    // For the label `ads` the stored rule reads RULE-SET,ads,DIRECT, which is what makes the
    // current profile refer to that provider.
    runSync(rig->db->rulesDao().putRule(toCompanion(Rule::parse("RULE-SET," + label + ",DIRECT")), p.id));
    spinUntil([this, p] { return c().read(state::currentProfileProvider).has_value(); });
    return p;
  }
};

}  // namespace

TEST(ProviderActions, RefreshDownloadsOverHttpsWithProgressAndStoresWhatTheCoreFound) {
  ResourceHttps https;
  // The head line decides what the core reports back: `#domain text` becomes behaviour domain and
  // format text, whatever the record said before the download.
  https.set("/ads.txt", "#domain text\nexample.com\n");
  ProviderRig r;
  // The recorder must exist before the update starts. The updating key is set and cleared within
  // the call, so reading the provider afterwards could no longer prove that progress was shown.
  UpdatingKeysSeen keys(r.c());
  const ClashProvider given = providerAt(https.url("/ads.txt"));
  const ClashProvider stored = runSync(r.resources().updateRuleProvider(given));
  r.settle();

  EXPECT_TRUE(keys.sawKey(given.updatingKey()));
  EXPECT_FALSE(r.c().read(state::updatingKeysProvider).contains(given.updatingKey()));
  EXPECT_EQ(https.hits("/ads.txt"), 1);
  EXPECT_EQ(stored.behavior, RuleProviderBehavior::domain);
  EXPECT_EQ(stored.format, RuleProviderFormat::text);
  EXPECT_EQ(readResourceFile(r.file(stored)), QByteArray("#domain text\nexample.com\n"));
  // A domain list in text is handed to the core compiled.
  EXPECT_EQ(runSync(stored.corePath(*r.rig->paths)), r.file(stored) + ".mrs");
  EXPECT_TRUE(QFileInfo::exists(r.file(stored) + ".mrs"));
  ASSERT_EQ(r.stored().size(), 1);
  EXPECT_EQ(r.stored()[0], stored);
}

TEST(ProviderActions, PlainHttpAddressesAreRefusedBeforeAnyDownload) {
  ResourceHttps https;
  https.set("/ads.txt", "#domain text\nexample.com\n");
  ProviderRig r;
  // Three ways to miss the rule: plain http, another scheme, and an https address with an empty
  // host.
  for (const QString& url : {https.plainUrl("/ads.txt"), QStringLiteral("ftp://127.0.0.1/ads.txt"),
                             QStringLiteral("https:///no-host")}) {
    const ClashProvider given = providerAt(url);
    try {
      runSync(r.resources().updateRuleProvider(given));
      FAIL() << url.toStdString();
    } catch (const InsecureAddressException& e) {
      EXPECT_TRUE(e.message().startsWith("Only https addresses can be downloaded: ")) << e.message().toStdString();
    }
    // A refusal must not leave the provider marked as updating, or its progress would be shown
    // with no download behind it.
    EXPECT_FALSE(r.c().read(state::updatingKeysProvider).contains(given.updatingKey()));
  }
  EXPECT_EQ(https.hits("/ads.txt"), 0);
  EXPECT_EQ(r.core.count(CoreMethod::ruleSetCompile), 0);
  r.settle();
  EXPECT_TRUE(r.stored().isEmpty());
  // The setup's preparation never fails: it logs and keeps the provider as it was.
  LogCapture log;
  const ClashProvider plain = providerAt(https.plainUrl("/ads.txt"));
  EXPECT_EQ(runSync(r.providers().prepare(plain)), plain);
  EXPECT_TRUE(log.contains("prepare rule set ads: "));
}

TEST(ProviderActions, ClassicalOrMrsSetsGoAsSourceAndLoseAnOldCompiledFile) {
  ResourceHttps https;
  ProviderRig r;
  https.set("/a.txt", "#domain yaml\na.com\n");
  ClashProvider p = runSync(r.resources().updateRuleProvider(providerAt(https.url("/a.txt"))));
  // Precondition for the loop: the domain list has produced a compiled file, so there is something
  // to lose.
  ASSERT_TRUE(QFileInfo::exists(r.file(p) + ".mrs"));
  struct Case {
    const char* head;
    RuleProviderBehavior behavior;
    RuleProviderFormat format;
  };
  for (const Case& c : {Case{"#classical yaml\n", RuleProviderBehavior::classical, RuleProviderFormat::yaml},
                        Case{"#ipcidr mrs\n", RuleProviderBehavior::ipcidr, RuleProviderFormat::mrs}}) {
    // The temporary QFile creates an empty file and closes it at the end of the statement. The
    // first round truncates the one made for the domain list; the second needs a new one, because
    // the first round has had it removed.
    QFile(r.file(p) + ".mrs").open(QIODevice::WriteOnly);  // left from an earlier behaviour
    https.set("/a.txt", c.head);
    // The updated record is passed back in, so both rounds work on the same file path and the
    // stale compiled file lies right beside it.
    p = runSync(r.resources().updateRuleProvider(p));
    EXPECT_EQ(p.behavior, c.behavior);
    EXPECT_EQ(p.format, c.format);
    EXPECT_EQ(runSync(p.corePath(*r.rig->paths)), r.file(p));
    EXPECT_FALSE(QFileInfo::exists(r.file(p) + ".mrs")) << c.head;
  }
}

TEST(ProviderActions, ChangedBehaviourReappliesForcedUnchangedReloadsInTheCore) {
  ResourceHttps https;
  ProviderRig r;
  https.set("/ads.txt", "#domain text\na.com\n");
  ClashProvider p = runSync(r.resources().updateRuleProvider(providerAt(https.url("/ads.txt"))));
  r.settle();
  r.customUsing(p.label);
  // Clears any force left from making the profile current, so that a pending force seen later
  // comes from the downloads below.
  r.rig->setup().takePendingForce();

  // Same behaviour and format: the core reloads the one provider.
  https.set("/ads.txt", "#domain text\na.com\nb.com\n");
  p = runSync(r.resources().updateRuleProvider(p));
  // The update returns without waiting for the reload, so the call has to be awaited by running
  // the event loop.
  spinUntil([&] { return r.core.count(CoreMethod::providerUpdate) == 1; });
  EXPECT_EQ(r.core.calls.back().arguments["name"], "ads");
  EXPECT_FALSE(r.rig->setup().pendingForce());

  // A new behaviour: stored, and a forced re-application.
  https.set("/ads.txt", "#ipcidr text\n10.0.0.0/8\n");
  p = runSync(r.resources().updateRuleProvider(p));
  EXPECT_EQ(p.behavior, RuleProviderBehavior::ipcidr);
  spinUntil([&] { return r.rig->setup().pendingForce(); });
  r.settle();
  EXPECT_EQ(r.stored()[0].behavior, RuleProviderBehavior::ipcidr);

  // A reload the core refuses falls back to a forced re-application.
  r.rig->setup().takePendingForce();
  // Behaviour and format stay ipcidr and text in this round, so the action takes the reload path
  // again, and this time the core rejects it.
  r.core.failUpdate = true;
  LogCapture log;
  https.set("/ads.txt", "#ipcidr text\n10.0.0.0/8\n192.168.0.0/16\n");
  runSync(r.resources().updateRuleProvider(p));
  spinUntil([&] { return r.rig->setup().pendingForce(); });
  EXPECT_TRUE(log.contains("reload ads failed: "));
}

TEST(ProviderActions, ContentIsInstalledOrRefusedWithoutStagingLeftovers) {
  ProviderRig r;
  // The address is empty: this provider's content is handed in directly and nothing is downloaded.
  ClashProvider p = providerAt(QString(), QStringLiteral("mine"));
  const ClashProvider stored = runSync(r.providers().putProvider(p, {QByteArray("#domain text\nx.com\n"), {}, false}));
  r.settle();
  EXPECT_EQ(stored.behavior, RuleProviderBehavior::domain);
  EXPECT_EQ(readResourceFile(r.file(stored)), QByteArray("#domain text\nx.com\n"));
  EXPECT_TRUE(QFileInfo::exists(r.file(stored) + ".mrs"));
  // New content is staged under `.new`, its compiled form under `.new.mrs`. After a successful
  // install neither name may remain.
  EXPECT_FALSE(QFileInfo::exists(r.file(stored) + ".new"));
  EXPECT_FALSE(QFileInfo::exists(r.file(stored) + ".new.mrs"));

  const ClashProvider other = providerAt(QString(), QStringLiteral("broken"));
  // Without a head line the core cannot compile the content. Its exception reaches the caller, the
  // staged file is removed, and neither a final file nor a record appears, so the list still holds
  // just the first provider.
  EXPECT_THROW(runSync(r.providers().putProvider(other, {QByteArray("garbage"), {}, false})), CoreMethodException);
  r.settle();
  EXPECT_FALSE(QFileInfo::exists(r.file(other) + ".new"));
  EXPECT_FALSE(QFileInfo::exists(r.file(other)));
  EXPECT_EQ(r.stored().size(), 1);
}

TEST(ProviderActions, PrepareCompilesAPresentSourceAgainWithoutDownload) {
  ResourceHttps https;
  https.set("/ads.txt", "#domain text\na.com\n");
  ProviderRig r;
  const ClashProvider p = runSync(r.resources().updateRuleProvider(providerAt(https.url("/ads.txt"))));
  // Leaves the source without its compiled form, the state in which prepare has work to do but
  // needs no network.
  QFile::remove(r.file(p) + ".mrs");
  EXPECT_EQ(runSync(r.providers().prepare(p)), p);
  EXPECT_EQ(https.hits("/ads.txt"), 1);
  // An empty url makes the core compile the file already on disk; the server's hit count stays at
  // 1.
  EXPECT_EQ(r.core.calls.back().arguments["url"], "");
  EXPECT_TRUE(QFileInfo::exists(r.file(p) + ".mrs"));
  // Present: nothing to do.
  const int calls = r.core.count(CoreMethod::ruleSetCompile);
  EXPECT_EQ(runSync(r.providers().prepare(p)), p);
  EXPECT_EQ(r.core.count(CoreMethod::ruleSetCompile), calls);
}

TEST(ProviderActions, OnlyRuleFileProvidersMapToStoredOnes) {
  ResourceHttps https;
  https.set("/ads.txt", "#classical text\nDOMAIN,a.com\n");
  ProviderRig r;
  const QString path = runSync(r.storedAt(https.url("/ads.txt")).corePath(*r.rig->paths));
  struct Case {
    const char* type;
    const char* vehicle;
    bool withPath;
    bool matches;
  };
  // The first case matches on all counts. Each of the others differs from it in one property: the
  // vehicle, the type, or the missing path.
  for (const Case& c : {Case{"Rule", "File", true, true}, Case{"Rule", "HTTP", true, false},
                        Case{"Proxy", "File", true, false}, Case{"Rule", "File", false, false}}) {
    ExternalProvider e;
    e.name = "ads";
    e.type = c.type;
    e.vehicleType = c.vehicle;
    if (c.withPath) e.path = path;
    const auto found = runSync(r.providers().remoteProviderOf(e));
    EXPECT_EQ(found.has_value(), c.matches) << c.type << " " << c.vehicle;
  }
}

TEST(ProviderActions, UpdatingACoreProviderDownloadsTheStoredOneBehindItFirst) {
  ResourceHttps https;
  https.set("/ads.txt", "#classical text\nDOMAIN,a.com\n");
  ProviderRig r;
  const ClashProvider p = r.storedAt(https.url("/ads.txt"));
  ExternalProvider ads;
  ads.name = "ads";
  ads.type = "Rule";
  ads.vehicleType = "File";
  // The path is what ties the core's provider to the stored record, so it has to be the very path
  // the core was given.
  ads.path = runSync(p.corePath(*r.rig->paths));
  auto& proxies = r.c().notifier(proxiesActionProvider);

  // A download that leaves the record as it was: the core updates the provider itself.
  runSync(proxies.updateProvider(ads));
  // One hit comes from storedAt and one from this update.
  EXPECT_EQ(https.hits("/ads.txt"), 2);
  EXPECT_EQ(r.core.count(CoreMethod::providerUpdate), 1);
  // One that changes the record (a domain list now) is stored, and the core gets it through
  // the re-application only.
  https.set("/ads.txt", "#domain text\nexample.com\n");
  runSync(proxies.updateProvider(ads));
  r.settle();
  EXPECT_EQ(https.hits("/ads.txt"), 3);
  // The count stays at 1: the record went from classical to domain, so asking the core to update
  // the provider by itself is skipped.
  EXPECT_EQ(r.core.count(CoreMethod::providerUpdate), 1);
  ASSERT_EQ(r.stored().size(), 1);
  EXPECT_EQ(r.stored()[0].behavior, RuleProviderBehavior::domain);
  // With no stored provider behind it, only the core is asked.
  ExternalProvider proxyKind = ads;
  proxyKind.type = "Proxy";
  // A proxy provider has no stored rule set behind it even with the same name and path, so the
  // hits stay at 3 and the core's count rises to 2.
  runSync(proxies.updateProvider(proxyKind));
  EXPECT_EQ(https.hits("/ads.txt"), 3);
  EXPECT_EQ(r.core.count(CoreMethod::providerUpdate), 2);
  EXPECT_FALSE(r.c().read(state::updatingKeysProvider).contains(QStringLiteral("provider_ads")));
}
