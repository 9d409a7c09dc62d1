#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/local_config_encryption.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_remote.h"
#include "panel/zavedo_test_panel.h"
#include "settings/preferences_layer.h"
#include "settings/preferences_store.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::PanelFault;
using test::TestPanel;

const QString kRemoteAesKey = QString::fromLatin1(QByteArray(32, '\x11').toBase64());

struct RemoteRig {
  explicit RemoteRig(TestPanel& p) : panel(p) {
    prefs = test::runSync(PreferencesLayer::open(
        std::make_shared<AtomicFilePreferencesStore>(Completion<QString>::ready(dir.filePath(QStringLiteral("prefs.json"))))));
    config = ZAvedoConfig::fromJson(p.configDocument());
    config.baseUrl = p.base(0);
  }
  // A source on server `server` serving document `name`.
  Json source(int server, const std::string& name, const char* encryption = nullptr) const {
    Json s{{"url", (panel.base(server) + QStringLiteral("/docs/") + fromStd(name)).toStdString()}};
    if (encryption) {
      s["encryption"] = encryption;
      s["key"] = toStd(kRemoteAesKey);
    }
    return s;
  }
  void setSources(Json sources) { config.extensions["remoteSources"] = std::move(sources); }
  ZAvedoConfig load() { return test::runSync(loadZAvedoRemoteConfig(config, *prefs)); }

  TestPanel& panel;
  QTemporaryDir dir;
  std::unique_ptr<PreferencesLayer> prefs;
  ZAvedoConfig config;
};

ZAvedoConfig remoteBase() {
  return ZAvedoConfig::fromJson(parseJson(QByteArray(
      R"({"RemoteHosts":["https://a.example"],"UserAgentLinux":"L/1","UserAgentWindows":"W/1",
          "extensions":{"trustedCaPem":"LOCAL","remoteSources":[{"url":"https://s.example/c"}]}})")));
}

QString mergeFailure(const char* document) {
  try {
    mergeZAvedoRemoteConfig(remoteBase(), parseJson(QByteArray(document)));
  } catch (const ZAvedoFormatError& e) {
    return e.message();
  }
  return QStringLiteral("accepted");
}

TEST(ZAvedoRemoteTest, MergeRulesTable) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"schemaVersion":2,"SubFlag":"x"})", "Unsupported remote config version"},
      {R"({"schemaVersion":"1","SubFlag":"x"})", "Unsupported remote config version"},
      {R"({"schemaVersion":1,"SubFlag":"x"})", "accepted"},
      {R"({"schemaVersion":null,"SubFlag":"x"})", "accepted"},
      {R"({"SubFlag":"x"})", "accepted"},
      {R"({"schemaVersion":1})", "No client settings"},
      {R"({"trustedCaPem":"EVIL"})", "No client settings"},
      {R"({"RemoteHosts":["http://plain.example"]})", "HTTPS address required"},
      {R"({"UpdateFeed":"http://feed.example"})", "HTTPS address required"},
      {R"({"HomePage":"ftp://x.example"})", "HTTPS address required"},
  };
  for (const auto& [doc, expected] : cases) EXPECT_EQ(mergeFailure(doc), QString::fromLatin1(expected)) << doc;
}

TEST(ZAvedoRemoteTest, MergeReplacesServersAndAgentsButNeverTrustOrSources) {
  const ZAvedoConfig local = remoteBase();
  const ZAvedoConfig merged = mergeZAvedoRemoteConfig(
      local, parseJson(QByteArray(R"({"RemoteHosts":["https://n1.example","https://n2.example"],"UserAgentWindows":"W/2",
          "extensions":{"trustedCaPem":"EVIL","remoteSources":[]},"trustedCaPem":"EVIL","remoteSources":[]})")));
  EXPECT_EQ(merged.extension("apiUrls"), Json({"https://n1.example", "https://n2.example"}));
  EXPECT_EQ(merged.extension("replaceApiUrls"), Json(true));
  EXPECT_EQ(merged.extension("apiUserAgents")["windows"], "W/2");
  EXPECT_EQ(merged.extension("apiUserAgents")["linux"], "L/1");
  EXPECT_EQ(merged.extension("trustedCaPem"), "LOCAL");
  EXPECT_EQ(merged.extension("remoteSources"), local.extension("remoteSources"));
  EXPECT_EQ(merged.baseUrl, local.baseUrl);
  EXPECT_EQ(merged.name, local.name);
}

TEST(ZAvedoRemoteTest, NoSourcesMakesNoRequest) {
  TestPanel panel(1);
  RemoteRig rig(panel);
  EXPECT_EQ(rig.load(), rig.config);
  EXPECT_EQ(panel.hits(0, "/api/v1/guest/comm/config"), 0);
}

TEST(ZAvedoRemoteTest, RemoteDocumentReplacesServersAndIsCached) {
  TestPanel panel(3);
  RemoteRig rig(panel);
  panel.setDocument("main", Json{{"RemoteHosts", {toStd(panel.base(2))}}}.dump());
  rig.setSources(Json::array({rig.source(1, "main")}));
  const ZAvedoConfig loaded = rig.load();
  EXPECT_EQ(loaded.extension("apiUrls"), Json({toStd(panel.base(2))}));
  EXPECT_EQ(panel.hits(1, "/docs/main"), 1);

  // The next start uses the cache before any network access, and after the server is gone.
  EXPECT_EQ(restoreZAvedoRemoteConfig(rig.config, *rig.prefs), loaded);
  panel.setFault(1, PanelFault::down);
  EXPECT_EQ(rig.load(), loaded);
}

TEST(ZAvedoRemoteTest, RefusedSourcesAreSkippedInOrder) {
  TestPanel panel(2);
  RemoteRig rig(panel);
  Json good{{"SubFlag", "meta"}};
  panel.setDocument("good", sealZAvedoPayload(QString::fromStdString(good.dump()), QStringLiteral("aes-gcm"), kRemoteAesKey).toStdString());
  QByteArray tampered = QByteArray::fromBase64(
      sealZAvedoPayload(QStringLiteral(R"({"SubFlag":"evil"})"), QStringLiteral("aes-gcm"), kRemoteAesKey).toLatin1());
  tampered[20] = char(tampered[20] ^ 1);
  panel.setDocument("tampered", tampered.toBase64().toStdString());
  panel.setDocument("plainevil", R"({"SubFlag":"evil"})");
  Json insecure = rig.source(0, "plainevil");
  insecure["url"] = "http://127.0.0.1:1/docs/plainevil";
  rig.setSources(Json::array({insecure, rig.source(0, "tampered", "aes-gcm"), rig.source(0, "missing"), rig.source(1, "good", "aes-gcm")}));
  EXPECT_EQ(rig.load().subscriptionFlag, "meta");
  EXPECT_EQ(panel.hits(0, "/docs/tampered"), 1);
  EXPECT_EQ(panel.hits(0, "/docs/plainevil"), 0);

  // The cache holds the body as served, still sealed.
  const Json record = parseJson(*rig.prefs->getString(zavedoRemoteCacheKey(rig.config)));
  EXPECT_EQ(record["source"], 3);
  EXPECT_FALSE(fromStd(record["body"].get<std::string>()).contains(QStringLiteral("meta")));
}

TEST(ZAvedoRemoteTest, UntrustedServerCertificateIsRefused) {
  TestPanel panel(1);
  TestPanel other(1);
  RemoteRig rig(panel);
  other.setDocument("doc", R"({"SubFlag":"other"})");
  rig.setSources(Json::array({Json{{"url", (other.base(0) + QStringLiteral("/docs/doc")).toStdString()}}}));
  EXPECT_EQ(rig.load().subscriptionFlag, rig.config.subscriptionFlag);
  EXPECT_EQ(other.hits(0, "/docs/doc"), 0);
}

TEST(ZAvedoRemoteTest, OnlyEightSourcesAreTried) {
  TestPanel panel(1);
  RemoteRig rig(panel);
  Json sources = Json::array();
  for (int i = 0; i < 8; ++i) sources.push_back(rig.source(0, "missing"));
  panel.setDocument("ninth", R"({"SubFlag":"nine"})");
  sources.push_back(rig.source(0, "ninth"));
  rig.setSources(sources);
  EXPECT_EQ(rig.load().subscriptionFlag, "clash");
  EXPECT_EQ(panel.hits(0, "/docs/missing"), 8);
  EXPECT_EQ(panel.hits(0, "/docs/ninth"), 0);
}

TEST(ZAvedoRemoteTest, HangingSourcesShareTheBudget) {
  TestPanel panel(1);
  RemoteRig rig(panel);
  panel.setFault(0, PanelFault::slow);
  rig.setSources(Json::array({rig.source(0, "a"), rig.source(0, "b"), rig.source(0, "c"), rig.source(0, "d")}));
  FakeClock clock;
  ScopedClock scoped(clock);
  std::optional<ZAvedoConfig> result;
  auto run = [](RemoteRig& r, std::optional<ZAvedoConfig>& out) -> QCoro::Task<void> {
    out = co_await loadZAvedoRemoteConfig(r.config, *r.prefs);
  };
  auto task = run(rig, result);
  ASSERT_TRUE(test::spinUntil([&] { return panel.hits(0, "/docs/a") == 1; }));
  clock.advance(Millis(11999));
  test::spinUntil([] { return false; }, 50);
  EXPECT_EQ(panel.hits(0, "/docs/b"), 0);
  clock.advance(Millis(1));
  ASSERT_TRUE(test::spinUntil([&] { return panel.hits(0, "/docs/b") == 1; }));
  clock.advance(Millis(12000));
  ASSERT_TRUE(test::spinUntil([&] { return panel.hits(0, "/docs/c") == 1; }));
  clock.advance(Millis(5999));
  test::spinUntil([] { return false; }, 50);
  EXPECT_FALSE(result.has_value());
  clock.advance(Millis(1));
  ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
  EXPECT_EQ(*result, rig.config);
  EXPECT_EQ(panel.hits(0, "/docs/d"), 0);
}

TEST(ZAvedoRemoteTest, CacheAgeLimits) {
  TestPanel panel(1);
  RemoteRig rig(panel);
  panel.setDocument("doc", R"({"SubFlag":"cached"})");
  rig.setSources(Json::array({rig.source(0, "doc")}));
  FakeClock clock;
  ScopedClock scoped(clock);
  const QDateTime stored = clock.now();
  struct Case {
    Json maxAge;
    qint64 ageHours;
    bool used;
  };
  const Case cases[] = {{Json(), 71, true}, {Json(), 72, false}, {Json(0), 0, true}, {Json(0), 1, false},
                        {Json(1000), 719, true}, {Json(1000), 720, false}, {Json(), -1, false}};
  rig.load();
  for (const Case& c : cases) {
    ZAvedoConfig config = rig.config;
    if (!c.maxAge.is_null()) config.extensions["cacheMaxAgeHours"] = c.maxAge;
    // The cache key does not depend on the age limit, so the one record serves every case.
    clock.setNow(stored.addSecs(c.ageHours * 3600));
    EXPECT_EQ(restoreZAvedoRemoteConfig(config, *rig.prefs).subscriptionFlag == "cached", c.used)
        << c.maxAge.dump() << " " << c.ageHours;
  }
}

TEST(ZAvedoRemoteTest, SealedOnlySourcesDropPlaintextCaches) {
  TestPanel panel(1);
  RemoteRig rig(panel);
  test::runSync(rig.prefs->setString(QStringLiteral("zavedo.bootstrap.v2.old"), QStringLiteral(R"({"body":"  {\"SubFlag\":\"x\"}"})")));
  test::runSync(rig.prefs->setString(QStringLiteral("zavedo.bootstrap.v2.sealed"), QStringLiteral(R"({"body":"QUJD"})")));
  panel.setDocument("doc", sealZAvedoPayload(QStringLiteral(R"({"SubFlag":"s"})"), QStringLiteral("aes-gcm"), kRemoteAesKey).toStdString());
  rig.setSources(Json::array({rig.source(0, "doc", "aes-gcm")}));
  EXPECT_EQ(rig.load().subscriptionFlag, "s");
  EXPECT_FALSE(rig.prefs->containsKey(QStringLiteral("zavedo.bootstrap.v2.old")));
  EXPECT_TRUE(rig.prefs->containsKey(QStringLiteral("zavedo.bootstrap.v2.sealed")));
}

QCoro::Task<std::optional<Millis>> refresherTaskFromScript(std::vector<int>* script, int* runs) {
  const int step = (*script)[std::size_t((*runs)++)];
  if (step < 0) throw ZAvedoFormatError(QStringLiteral("boom"));
  if (step == 0) co_return std::nullopt;
  co_return Millis(step);
}

TEST(ZAvedoRemoteTest, RefresherKeepsIntervalOnErrorAndStopsOnNone) {
  FakeClock clock;
  ScopedClock scoped(clock);
  std::vector<int> script{-1, 500, 0};
  int runs = 0;
  ZAvedoRemoteRefresher refresher(Millis(1000), [&] { return refresherTaskFromScript(&script, &runs); });
  refresher.start();
  refresher.start();  // one timer only
  clock.advance(Millis(999));
  EXPECT_EQ(runs, 0);
  clock.advance(Millis(1));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(refresher.interval(), Millis(1000));
  clock.advance(Millis(1000));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(refresher.interval(), Millis(500));
  clock.advance(Millis(500));
  EXPECT_EQ(runs, 3);
  EXPECT_TRUE(refresher.disposed());
  clock.advance(Millis(10000));
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

class RemoteStartKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x0f'); }
};

class RemoteStartProfiles : public ZAvedoManagedProfiles {
 public:
  qint64 reserveId() override { return 13; }
  bool exists(qint64) const override { return true; }
  QCoro::Task<bool> canUseCached(qint64) override { co_return true; }
  QCoro::Task<void> sync(qint64, QUrl, QString) override { co_return; }
  QCoro::Task<void> remove(qint64) override { co_return; }
};

TEST(ZAvedoRemoteTest, PanelStartMovesTheControllerToTheRemoteServers) {
  TestPanel panel(3);
  RemoteRig rig(panel);
  LocalConfigEncryption::installKeyLoader(std::make_shared<RemoteStartKey>());
  panel.setDocument("servers", Json{{"RemoteHosts", {toStd(panel.base(1))}}, {"CloudUpdateHours", 1}}.dump());
  rig.setSources(Json::array({rig.source(0, "servers")}));
  QTemporaryDir secretsDir;
  auto secrets = std::make_shared<ZAvedoSealedFileSecretStore>(secretsDir.filePath(QStringLiteral("s")));
  ZAvedoController controller(rig.config, std::make_shared<RemoteStartProfiles>(), std::make_shared<SecureZAvedoStore>(secrets, nullptr));
  test::runSync(controller.initialize());
  controller.finishInitialization();
  FakeClock clock;
  ScopedClock scoped(clock);
  std::unique_ptr<ZAvedoRemoteRefresher> refresher = test::runSync(startZAvedoRemoteConfig(controller, rig.config, *rig.prefs));
  ASSERT_TRUE(refresher);
  EXPECT_EQ(controller.config().extension("apiUrls"), Json({toStd(panel.base(1))}));
  test::runSync(controller.login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
  ASSERT_TRUE(controller.session());
  EXPECT_EQ(panel.hits(1, "/api/v1/passport/auth/login"), 1);
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/auth/login"), 0);

  // The refresher loads again after the document's interval (one hour).
  panel.setDocument("servers", Json{{"RemoteHosts", {toStd(panel.base(2))}}, {"CloudUpdateHours", 1}}.dump());
  clock.advance(Millis(3600 * 1000 - 1));
  EXPECT_EQ(panel.hits(0, "/docs/servers"), 1);
  clock.advance(Millis(1));
  ASSERT_TRUE(test::spinUntil([&] { return controller.config().extension("apiUrls") == Json({toStd(panel.base(2))}); }));
  refresher->dispose();
}

}  // namespace
}  // namespace veldra
