// Scripts and icon sets refreshed over local HTTPS with their progress shown, a changed
// script held until the user says yes, the automatic refresh, geo events and the sweep.

#include <gtest/gtest.h>

#include "actions/resource_action.h"
#include "database/icon_sets_dao.h"
#include "database/scripts_dao.h"
#include "l10n/app_localizations.h"
#include "resource_action_support.h"
#include "state/collections/resources.h"
#include "state/global_state.h"

using namespace veldra;
using namespace veldra::test;

namespace {

struct ResourceRig {
  FakeClock clock;
  ScopedClock scoped{clock};
  Debouncer debounce{};
  ActionsRig rig;
  Subscription keepScripts, keepIconSets;
  ResourceRig() {
    rig.env.clock = &clock;
    rig.env.debouncer = &debounce;
    keepScripts = c().listen(state::scriptsProvider, [](const auto&, const auto&) {});
    keepIconSets = c().listen(state::iconSetsProvider, [](const auto&, const auto&) {});
    spinUntil([this] {
      return c().notifier(state::scriptsProvider).state().hasValue() &&
             c().notifier(state::iconSetsProvider).state().hasValue();
    });
  }
  // The rig's database must outlive the writes in flight.
  ~ResourceRig() { settle(); }
  Container& c() { return rig.c(); }
  ScriptsAction& scripts() { return c().notifier(scriptsActionProvider); }
  ResourcesAction& resources() { return c().notifier(resourcesActionProvider); }
  QString scriptText(const Script& s) { return runSync(s.content(*rig.paths)).value_or(QString()); }
  void settle() {
    spinUntil([this] {
      return c().notifier(state::scriptsProvider).pendingWrites() == 0 &&
             c().notifier(state::iconSetsProvider).pendingWrites() == 0;
    });
  }
};

const char* kIconSetBody = R"({"name":"Flags","icons":[{"name":"de.png","url":"https://icons.example/de.png"}]})";

}  // namespace

TEST(ResourceUpdates, ScriptDownloadsOverHttpsWithProgress) {
  ResourceHttps https;
  https.set("/a.js", "function main(c) { return c; }");
  ResourceRig r;
  UpdatingKeysSeen keys(r.c());
  const Script given = Script::create("a", https.url("/a.js"));
  const Script saved = runSync(r.resources().updateScript(given));
  r.settle();
  EXPECT_TRUE(keys.sawKey(given.updatingKey()));
  EXPECT_TRUE(r.c().read(state::updatingKeysProvider).isEmpty());
  EXPECT_EQ(r.scriptText(saved), "function main(c) { return c; }");
  EXPECT_EQ(saved.lastUpdateTime, r.clock.now());
  ASSERT_EQ(r.c().notifier(state::scriptsProvider).value().size(), 1);
}

TEST(ResourceUpdates, ChangedScriptIsHeldUntilConfirmed) {
  ResourceHttps https;
  https.set("/a.js", "v1");
  ResourceRig r;
  Script s = runSync(r.scripts().updateScript(Script::create("a", https.url("/a.js"))));

  // No answer from the screens: the accepted text stays the one that runs.
  https.set("/a.js", "v2");
  LogCapture log;
  EXPECT_EQ(runSync(r.scripts().updateScript(s)), s);
  EXPECT_EQ(r.scriptText(s), "v1");
  EXPECT_TRUE(log.contains("script a changed; kept until confirmed"));

  QList<ScriptChange> asked;
  bool answer = false;
  r.scripts().setConfirmChange([&](ScriptChange change) -> QCoro::Task<bool> {
    asked << change;
    co_return answer;
  });
  runSync(r.scripts().updateScript(s));
  EXPECT_EQ(r.scriptText(s), "v1");
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].previous, "v1");
  EXPECT_EQ(asked[0].next, "v2");

  answer = true;
  r.clock.advance(Millis(1000));
  const Script taken = runSync(r.scripts().updateScript(s));
  EXPECT_EQ(r.scriptText(s), "v2");
  EXPECT_GT(taken.lastUpdateTime, s.lastUpdateTime);
  // The same text again asks nothing.
  runSync(r.scripts().updateScript(taken));
  EXPECT_EQ(asked.size(), 2);
}

TEST(ResourceUpdates, PlainHttpScriptsAndIconSetsAreRefused) {
  ResourceHttps https;
  https.set("/a.js", "v1");
  https.set("/icons.json", kIconSetBody);
  ResourceRig r;
  const Script s = Script::create("a", https.plainUrl("/a.js"));
  EXPECT_THROW(runSync(r.resources().updateScript(s)), InsecureAddressException);
  IconSet set;
  set.id = snowflake().id();
  set.name = "Flags";
  set.url = https.plainUrl("/icons.json");
  try {
    runSync(r.resources().updateIconSet(set));
    FAIL();
  } catch (const InsecureAddressException& e) {
    EXPECT_EQ(e.message(), "Only https addresses can be downloaded: " + set.url);
  }
  EXPECT_EQ(https.hits("/a.js") + https.hits("/icons.json"), 0);
  EXPECT_TRUE(r.c().read(state::updatingKeysProvider).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(runSync(s.path(*r.rig.paths))));
}

// An https address that redirects to plain http is refused before anything is asked in clear.
TEST(ResourceUpdates, RedirectsFromHttpsToPlainHttpAreRefused) {
  ResourceHttps https;
  https.set("/a.js", "v1");
  https.set("/icons.json", kIconSetBody);
  https.redirect("/moved.js", https.clearUrl("/a.js"));
  https.redirect("/moved.json", https.clearUrl("/icons.json"));
  ResourceRig r;
  IconSet set;
  set.id = snowflake().id();
  set.name = "Flags";
  set.url = https.url("/moved.json");
  const Script s = Script::create("a", https.url("/moved.js"));
  for (auto run : {std::function<void()>([&] { runSync(r.resources().updateScript(s)); }),
                   std::function<void()>([&] { runSync(r.resources().updateIconSet(set)); })}) {
    try {
      run();
      ADD_FAILURE() << "followed to plain http";
    } catch (const HttpException& e) {
      EXPECT_TRUE(e.message().startsWith("Refused a redirect from https to plain http: http://127.0.0.1:"))
          << e.message().toStdString();
    }
  }
  EXPECT_EQ(https.hits("/moved.js") + https.hits("/moved.json"), 2);
  EXPECT_EQ(https.clearHits("/a.js") + https.clearHits("/icons.json"), 0);
  EXPECT_FALSE(QFileInfo::exists(runSync(s.path(*r.rig.paths))));
  EXPECT_TRUE(r.c().read(state::updatingKeysProvider).isEmpty());
}

TEST(ResourceUpdates, IconSetSyncStoresTheSetAndRefusesBadDocuments) {
  ResourceHttps https;
  https.set("/icons.json", kIconSetBody);
  https.set("/bad.json", R"({"nothing":1})");
  ResourceRig r;
  UpdatingKeysSeen keys(r.c());
  IconSet set;
  set.id = snowflake().id();
  set.name = "Mine";
  set.url = https.url("/icons.json");
  const IconSet stored = runSync(r.resources().updateIconSet(set));
  r.settle();
  EXPECT_TRUE(keys.sawKey(set.updatingKey()));
  EXPECT_EQ(stored.name, "Mine");  // the downloaded name is not used
  ASSERT_EQ(stored.icons.size(), 1u);
  EXPECT_EQ(stored.lastUpdateTime, r.clock.now());

  IconSet bad = stored;
  bad.url = https.url("/bad.json");
  try {
    runSync(r.resources().updateIconSet(bad));
    FAIL();
  } catch (const MessageException& e) {
    EXPECT_EQ(e.message(), "Not a valid icon set");
  }
  r.settle();
  EXPECT_EQ(r.c().notifier(state::iconSetsProvider).value()[0].url, set.url);
}

TEST(ResourceUpdates, AutoUpdateFollowsTheSwitchAndTheInterval) {
  ResourceHttps https;
  https.set("/a.js", "v1");
  https.set("/icons.json", kIconSetBody);
  ResourceRig r;
  IconSet never;
  never.id = snowflake().id();
  never.name = "never";
  never.url = https.url("/icons.json");
  IconSet noUrl = never;
  noUrl.id = snowflake().id();
  noUrl.url.clear();
  r.c().notifier(state::iconSetsProvider).put(never);
  r.c().notifier(state::iconSetsProvider).put(noUrl);
  Script old = Script::create("a", https.url("/a.js"));
  old.lastUpdateTime = r.clock.now().addSecs(-2 * 3600);
  r.c().notifier(state::scriptsProvider).put(old);
  r.settle();

  runSync(r.resources().autoUpdate());  // switch off
  EXPECT_EQ(https.hits("/icons.json") + https.hits("/a.js"), 0);

  r.c().notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.geoAutoUpdate = true;
    p.geoUpdateInterval = 1;
    return p;
  });
  runSync(r.resources().autoUpdate());
  r.settle();
  EXPECT_EQ(https.hits("/icons.json"), 1);
  EXPECT_EQ(https.hits("/a.js"), 1);
  EXPECT_FALSE(r.resources().busy());
  // Just refreshed: nothing is due.
  runSync(r.resources().autoUpdate());
  EXPECT_EQ(https.hits("/icons.json") + https.hits("/a.js"), 2);

  // Rule providers only while the core is connected; a missing file is due at once, and a
  // failing item is logged and passed over.
  Subscription keepProviders = r.c().listen(state::clashProvidersProvider, [](const auto&, const auto&) {});
  spinUntil([&] { return r.c().notifier(state::clashProvidersProvider).state().hasValue(); });
  ClashProvider rules;
  rules.id = snowflake().id();
  rules.label = "ads";
  rules.url = https.url("/ads.txt");
  r.c().notifier(state::clashProvidersProvider).put(rules);
  spinUntil([&] { return r.c().notifier(state::clashProvidersProvider).pendingWrites() == 0; });
  runSync(r.resources().autoUpdate());
  EXPECT_EQ(r.rig.scripted.count(CoreMethod::ruleSetCompile), 0);
  r.c().notifier(state::coreStatusProvider).setState(CoreStatus::connected);
  LogCapture log;
  runSync(r.resources().autoUpdate());
  EXPECT_EQ(r.rig.scripted.count(CoreMethod::ruleSetCompile), 1);
  EXPECT_TRUE(log.contains("auto update ads: "));
  EXPECT_FALSE(r.resources().busy());
}

TEST(ResourceUpdates, AFinishedGeoUpdateShowsItsOutcome) {
  ResourceRig r;
  auto& geo = r.c().notifier(geoResourceActionProvider);
  QList<std::pair<QString, bool>> shown;
  state::GlobalState::instance().setDialogs({[&](const QString& text, bool error) { shown.append({text, error}); }, {}, {}});
  const AppLocalizations l10n;
  struct Row {
    const char* type;
    bool skipped;
    std::optional<QString> error;
    QString text;
    bool isError;
  };
  const std::vector<Row> rows = {
      {"geoip", false, std::nullopt, l10n.geoUpdated("GEOIP"), false},
      {"geosite", true, std::nullopt, l10n.geoSkipped("GEOSITE"), false},
      {"mmdb", false, QString("download timed out"), l10n.failedItem("MMDB", "download timed out"), true},
      {"asn", true, QString(" bad checksum "), l10n.failedItem("ASN", "bad checksum"), true},  // a failure wins
  };
  for (const Row& row : rows) {
    shown.clear();
    geo.handleCoreUpdate(row.type, true);
    EXPECT_TRUE(shown.isEmpty()) << row.type << ": nothing shows while it runs";
    geo.handleCoreUpdate(row.type, false, row.skipped, row.error);
    ASSERT_EQ(shown.size(), 1) << row.type;
    EXPECT_EQ(shown[0].first, row.text);
    EXPECT_EQ(shown[0].second, row.isError) << row.type;
  }
  EXPECT_TRUE(r.c().read(state::updatingKeysProvider).isEmpty());
}

TEST(ResourceUpdates, GeoEventsHoldOneKeyAndTheSweepDropsAStaleOne) {
  ResourceRig r;
  r.c().read(updatingActionProvider);
  auto& geo = r.c().notifier(geoResourceActionProvider);
  UpdatingKeysSeen keys(r.c());
  geo.handleCoreUpdate("Geo-Site", true);
  geo.handleCoreUpdate("geosite", true);
  EXPECT_EQ(r.c().read(state::updatingKeysProvider), QSet<QString>{"geo_resource_GEOSITE"});
  geo.handleCoreUpdate("GEOSITE", false);
  EXPECT_TRUE(r.c().read(state::updatingKeysProvider).isEmpty());
  geo.handleCoreUpdate("mmdb", false);  // finished without a start
  EXPECT_TRUE(r.c().read(state::updatingKeysProvider).isEmpty());
  EXPECT_THROW(geo.handleCoreUpdate("geodata", true), std::invalid_argument);

  LogCapture log;
  geo.handleCoreUpdate("geoip", true);
  resourceSpin(10);
  for (int i = 0; i < 5; ++i) r.clock.advance(Millis(30000));
  resourceSpin(10);
  EXPECT_TRUE(r.c().read(state::updatingKeysProvider).contains("geo_resource_GEOIP"));
  r.clock.advance(Millis(30000));
  resourceSpin(10);
  EXPECT_TRUE(r.c().read(state::updatingKeysProvider).isEmpty());
  EXPECT_TRUE(log.contains("discard stale updating state: geo_resource_GEOIP"));
  // A local key is never swept.
  const qint64 token = r.c().notifier(state::updatingKeysProvider).start("script_1");
  for (int i = 0; i < 8; ++i) r.clock.advance(Millis(30000));
  resourceSpin(10);
  EXPECT_TRUE(r.c().read(state::updatingKeysProvider).contains("script_1"));
  r.c().notifier(state::updatingKeysProvider).stop("script_1", token);
}
