/*
 * Checks how a downloaded subscription becomes a sealed profile file, and what is left when a step
 * fails. ManagedRig joins a TestPanel that serves the bodies, a ManagedHostRecorder that keeps
 * records and logs calls, and the CorvaneZAvedoProfiles under test. After a sync the tests compare
 * the stored bytes, the record, the current id and the logged host calls. The rig and the host
 * share one LocalConfigEncryption, so a test can open what the sync stored. One test puts a real
 * core process behind the host's validation, and the last drives the file functions directly,
 * without panel or rig.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

#include "base/app_path.h"
#include "base/completion.h"
#include "base/file_utils.h"
#include "base/ids.h"
#include "base/local_config_encryption.h"
#include "core/core_controller.h"
#include "core/core_launchers.h"
#include "core/core_service.h"
#include "core/pipe_server.h"
#include "core/transport.h"
#include "kelvo_api/kelvo_lib.h"
#include "net/profile_file.h"
#include "base/common_print.h"
#include "base/plain_yaml.h"
#include "panel/zavedo_managed_profile.h"
#include "panel/zavedo_test_panel.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::PanelFault;
using test::TestPanel;

// Fixed 32-byte key of 0x05 bytes. TheDevelopmentCoreValidatesThePendingFile gives ManagedDevCore
// the same bytes, and both must change together or that core cannot open what the rig sealed.
class ManagedFixedKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x05'); }
};

// The application side of the managed profile: records, current profile and the core's
// judgement. The core stand-in opens the sealed pending file and refuses YAML with a
// "bad-key" member, so the file really goes through the sealed form.
class ManagedHostRecorder : public ZAvedoProfileHost {
 public:
  ManagedHostRecorder(QString dir, LocalConfigEncryption& enc) : dir_(std::move(dir)), enc_(enc) {}
  std::optional<Profile> profile(qint64 id) const override {
    auto it = records.find(id);
    return it == records.end() ? std::nullopt : std::optional<Profile>(it->second);
  }
  std::optional<qint64> currentProfileId() const override { return current; }
  QCoro::Task<QString> profilePath(qint64 id) override { co_return path(id); }
  QString path(qint64 id) const { return dir_ + QStringLiteral("/profiles/%1.yaml").arg(id); }
  bool coreConnected() const override { return connected; }
  QCoro::Task<void> startCore() override {
    calls << QStringLiteral("startCore");
    connected = startWorks;
    co_return;
  }
  // Returns nullopt for an accepted file and a message for a refused one. The call is logged
  // before the choice of judge, so calls counts validations in both modes, but with a validator
  // set the function returns early and sealedAtValidation keeps its earlier value.
  QCoro::Task<std::optional<QString>> validateConfig(QString path) override {
    calls << QStringLiteral("validate");
    if (validator) co_return co_await validator(path);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray stored = f.readAll();
    sealedAtValidation = LocalConfigEncryption::isEncrypted(stored);
    const Json doc = loadPlainYaml(co_await enc_.open(stored));
    if (doc.contains("bad-key")) co_return QStringLiteral("unknown key bad-key");
    co_return std::nullopt;
  }
  QCoro::Task<void> putProfile(Profile p) override {
    records[p.id] = p;
    co_return;
  }
  // Drops the record only: the file stays and nothing is logged, so a test comparing calls does
  // not see it. deleteProfile() also removes the file and logs "delete".
  QCoro::Task<void> deleteRecord(qint64 id) override {
    records.erase(id);
    co_return;
  }
  QCoro::Task<void> deleteProfile(qint64 id) override {
    calls << QStringLiteral("delete");
    records.erase(id);
    QFile::remove(path(id));
    co_return;
  }
  void setCurrentProfileId(std::optional<qint64> id) override { current = id; }
  // Logs the current id at the time of the call, with -1 for none, so applied shows whether the
  // current profile was switched before or after. The answer is always true; a failed apply is
  // played through hasGroups() instead.
  QCoro::Task<bool> applyProfile() override {
    applied.push_back(current.value_or(-1));
    co_return true;
  }
  QCoro::Task<void> updateGroups() override { co_return; }
  // Each query that finds groupsFailures not zero uses one up. With 1, the first query answers
  // false and the next true, so a new profile's apply can fail while putting the previous one back
  // succeeds.
  bool hasGroups() const override {
    if (groupsFailures == 0) return true;
    --groupsFailures;
    return false;
  }
  QCoro::Task<void> setRunning(bool running) override {
    calls << (running ? QStringLiteral("run") : QStringLiteral("stop"));
    co_return;
  }
  QCoro::Task<void> clearInactiveRuntimeConfig() override {
    calls << QStringLiteral("clear");
    co_return;
  }

  std::map<qint64, Profile> records;
  std::optional<qint64> current;
  bool connected = true;
  bool startWorks = true;
  bool sealedAtValidation = false;
  mutable int groupsFailures = 0;  // the next applies that find no groups
  std::function<QCoro::Task<std::optional<QString>>(QString)> validator;  // the real core's, when set
  QList<qint64> applied;
  QStringList calls;

 private:
  QString dir_;
  LocalConfigEncryption& enc_;
};

struct ManagedRig {
  explicit ManagedRig(TestPanel& p) : panel(p) {
    config = ZAvedoConfig::fromJson(p.configDocument());
    config.baseUrl = p.base(0);
    host = std::make_shared<ManagedHostRecorder>(dir.path(), enc);
    // The config is read through this lambda, not copied once, so a test may change rig.config
    // between two syncs, as MirrorTemplatesAreTriedInOrder does. It captures this, so the rig must
    // stay where it was built.
    profiles = std::make_unique<CorvaneZAvedoProfiles>(host, [this] { return config; }, enc);
  }
  QUrl subscribeUrl(int server = 0) const {
    return QUrl(panel.base(server) + QStringLiteral("/sub?token=") + QString::fromLatin1(TestPanel::kToken));
  }
  // Turns the outcome into a value: nullopt is a completed sync. Other exception types are not
  // caught here and end the test as an error, so a wrong type cannot pass for an expected failure.
  std::optional<ZAvedoProfileSyncException> sync(qint64 id) {
    try {
      test::runSync(profiles->sync(id, subscribeUrl(), QStringLiteral("Panel")));
    } catch (const ZAvedoProfileSyncException& e) {
      return e;
    }
    return std::nullopt;
  }
  QByteArray fileBytes(qint64 id) const {
    QFile f(host->path(id));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  bool pendingExists(qint64 id) const { return QFile::exists(host->path(id) + QStringLiteral(".pending")); }

  TestPanel& panel;
  // Members are destroyed in reverse order, so profiles and host go before the encryption, config
  // and folder they use.
  QTemporaryDir dir;
  LocalConfigEncryption enc{std::make_shared<ManagedFixedKey>()};
  ZAvedoConfig config;
  std::shared_ptr<ManagedHostRecorder> host;
  std::unique_ptr<CorvaneZAvedoProfiles> profiles;
};

// One node and two groups, "Auto" first, which is the group a sync picks when no earlier choice
// applies. The text ends inside the proxy-groups list, so tests can append either a new top-level
// key ("bad-key: 1") or one more indented group.
const char kManagedGoodYaml[] =
    "proxies:\n  - {name: a, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: x}\n"
    "proxy-groups:\n  - {name: Auto, type: select, proxies: [a]}\n  - {name: Proxy, type: select, proxies: [a]}\n";

TEST(ZAvedoManagedProfileTest, InspectionTable) {
  struct Case {
    const char* yaml;
    const char* failure;
    qint64 nodes;
    QStringList groups;
  };
  // A null failure means the body is accepted; nodes and groups are compared only then. An empty
  // proxies list passes when there are proxy-providers and fails without them. In the last row the
  // bare 1 counts as a node, while the group with a numeric name and the bare x are left out, so
  // only G is listed.
  const Case cases[] = {
      {kManagedGoodYaml, nullptr, 1, {"Auto", "Proxy"}},
      {"proxies: []\nproxy-providers:\n  p: {type: http, url: 'https://x.example'}\n", nullptr, 0, {}},
      {"proxies: []\nproxy-groups: {a: 1}\n", "Subscription contains no nodes", 0, {}},
      {"- a\n- b\n", "Expected Clash YAML", 0, {}},
      {"just text", "Expected Clash YAML", 0, {}},
      {"proxies: [1]\nproxy-groups: [{name: 3}, x, {name: G}]\n", nullptr, 1, {"G"}},
  };
  for (const Case& c : cases) {
    try {
      const auto r = inspectZAvedoSubscription(QByteArray(c.yaml));
      EXPECT_EQ(c.failure, nullptr) << c.yaml;
      EXPECT_EQ(r.nodes, c.nodes) << c.yaml;
      EXPECT_EQ(r.groups, c.groups) << c.yaml;
    } catch (const ZAvedoFormatError& e) {
      EXPECT_EQ(e.message(), QString::fromLatin1(c.failure ? c.failure : "accepted")) << c.yaml;
    }
  }
}

TEST(ZAvedoManagedProfileTest, SyncDownloadsValidatesSealedAndApplies) {
  TestPanel panel(1);
  ManagedRig rig(panel);
  panel.setSubscriptionBody(kManagedGoodYaml);
  const qint64 id = rig.profiles->reserveId();
  EXPECT_FALSE(rig.sync(id).has_value());
  EXPECT_TRUE(rig.host->sealedAtValidation);
  const QByteArray stored = rig.fileBytes(id);
  EXPECT_TRUE(LocalConfigEncryption::isEncrypted(stored));
  EXPECT_EQ(test::runSync(rig.enc.open(stored)), QByteArray(kManagedGoodYaml));
  EXPECT_FALSE(rig.pendingExists(id));
  ASSERT_TRUE(rig.profiles->exists(id));
  const Profile p = *rig.host->profile(id);
  EXPECT_EQ(p.type, ProfileType::url);
  EXPECT_EQ(p.label, "Panel");
  EXPECT_FALSE(p.autoUpdate);
  EXPECT_EQ(p.currentGroupName, std::optional<QString>("Auto"));
  EXPECT_EQ(rig.host->current, id);
  EXPECT_EQ(rig.host->applied, QList<qint64>{id});
  EXPECT_TRUE(test::runSync(rig.profiles->canUseCached(id)));

  // The chosen group survives a sync whose body still has it; a vanished one falls back.
  rig.host->records[id].currentGroupName = QStringLiteral("Proxy");
  EXPECT_FALSE(rig.sync(id).has_value());
  EXPECT_EQ(rig.host->profile(id)->currentGroupName, std::optional<QString>("Proxy"));
  rig.host->records[id].currentGroupName = QStringLiteral("Gone");
  EXPECT_FALSE(rig.sync(id).has_value());
  EXPECT_EQ(rig.host->profile(id)->currentGroupName, std::optional<QString>("Auto"));
}

TEST(ZAvedoManagedProfileTest, FirstSyncRefusedByCoreLeavesNothing) {
  TestPanel panel(1);
  ManagedRig rig(panel);
  // The body still has a node and groups, so it passes the inspection and only the host's
  // validation refuses it.
  panel.setSubscriptionBody(std::string(kManagedGoodYaml) + "bad-key: 1\n");
  const qint64 id = rig.profiles->reserveId();
  const auto failure = rig.sync(id);
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->cachedProfileUsable());
  EXPECT_FALSE(rig.profiles->exists(id));
  EXPECT_FALSE(QFile::exists(rig.host->path(id)));
  EXPECT_FALSE(rig.pendingExists(id));
  EXPECT_TRUE(rig.host->applied.isEmpty());
}

TEST(ZAvedoManagedProfileTest, FailuresRollBackByteForByte) {
  TestPanel panel(1);
  ManagedRig rig(panel);
  panel.setSubscriptionBody(kManagedGoodYaml);
  const qint64 id = rig.profiles->reserveId();
  ASSERT_FALSE(rig.sync(id).has_value());
  const QByteArray before = rig.fileBytes(id);
  const Profile recordBefore = *rig.host->profile(id);

  struct Case {
    const char* name;
    std::string body;
    bool noGroups;
  };
  // The rows fail at successive stages: the first two at inspection, the third in the host's
  // validation. The last body has a node and no bad key, so it gets past both, and fails only
  // because groupsFailures is 1 when it is applied.
  const Case cases[] = {
      {"not yaml", "- a\n", false},
      {"no nodes", "proxies: []\n", false},
      {"core refuses", std::string(kManagedGoodYaml) + "bad-key: 1\n", false},
      {"apply without groups", "proxies: [{name: b, type: ss, server: h, port: 2, cipher: x, password: y}]\n", true},
  };
  for (const Case& c : cases) {
    panel.setSubscriptionBody(c.body);
    // The first sync has already logged an apply, and so may an earlier row, so the list starts
    // empty each time. In the last row both expected entries are the same id, because the new and
    // the previous content share one profile.
    rig.host->applied.clear();
    rig.host->groupsFailures = c.noGroups ? 1 : 0;
    const auto failure = rig.sync(id);
    ASSERT_TRUE(failure.has_value()) << c.name;
    EXPECT_TRUE(failure->cachedProfileUsable()) << c.name;
    EXPECT_EQ(rig.fileBytes(id), before) << c.name;
    EXPECT_EQ(*rig.host->profile(id), recordBefore) << c.name;
    EXPECT_EQ(rig.host->current, id) << c.name;
    EXPECT_FALSE(rig.pendingExists(id)) << c.name;
    // Only the failed apply re-applies the previous profile (after putting it back).
    EXPECT_EQ(rig.host->applied, c.noGroups ? (QList<qint64>{id, id}) : QList<qint64>{}) << c.name;
  }
}

TEST(ZAvedoManagedProfileTest, FailedApplyOfNewProfileRestoresPreviousCurrent) {
  TestPanel panel(1);
  ManagedRig rig(panel);
  panel.setSubscriptionBody(kManagedGoodYaml);
  rig.host->current = 7;
  const qint64 id = rig.profiles->reserveId();
  rig.host->groupsFailures = 1;
  const auto failure = rig.sync(id);
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->cachedProfileUsable());
  EXPECT_EQ(rig.host->current, std::optional<qint64>(7));
  EXPECT_FALSE(rig.profiles->exists(id));
  EXPECT_FALSE(QFile::exists(rig.host->path(id)));
  // First the new profile is applied and finds no groups, then 7 is made current again and
  // applied. The order matters: applyProfile() logs whatever is current at that moment.
  EXPECT_EQ(rig.host->applied, (QList<qint64>{id, 7}));

  // Without an earlier profile the proxy is stopped instead.
  rig.host->current.reset();
  rig.host->applied.clear();
  rig.host->groupsFailures = 1;
  ASSERT_TRUE(rig.sync(id).has_value());
  EXPECT_FALSE(rig.host->current.has_value());
  EXPECT_TRUE(rig.host->calls.contains(QStringLiteral("stop")));
  EXPECT_TRUE(rig.host->calls.contains(QStringLiteral("clear")));
}

TEST(ZAvedoManagedProfileTest, CoreThatCannotStartFails) {
  TestPanel panel(1);
  ManagedRig rig(panel);
  rig.host->connected = false;
  rig.host->startWorks = false;
  const qint64 id = rig.profiles->reserveId();
  const auto failure = rig.sync(id);
  ASSERT_TRUE(failure.has_value());
  // An exact list: after the failed start the sync goes no further, so neither a validation nor a
  // stop is logged.
  EXPECT_EQ(rig.host->calls, QStringList{"startCore"});
  EXPECT_FALSE(QFile::exists(rig.host->path(id)));
}

TEST(ZAvedoManagedProfileTest, MirrorTemplatesAreTriedInOrder) {
  TestPanel panel(2);
  ManagedRig rig(panel);
  const QString key = QString::fromLatin1(QByteArray(32, '\x21').toBase64());
  // Only m2 is given a document, so the first template fails and the second is reached.
  panel.setDocument("m2", sealZAvedoPayload(QString::fromLatin1(kManagedGoodYaml), QStringLiteral("aes-gcm"), key).toStdString());
  const std::string tmpl0 = (panel.base(0) + QStringLiteral("/docs/m1?t={token}")).toStdString();
  const std::string tmpl1 = (panel.base(1) + QStringLiteral("/docs/m2?t={token}&flag=old")).toStdString();
  rig.config.extensions["subscription"] = Json{{"urls", {tmpl0, tmpl1}}, {"encryption", "aes-gcm"}, {"key", toStd(key)}};
  const qint64 id = rig.profiles->reserveId();
  EXPECT_FALSE(rig.sync(id).has_value());
  EXPECT_EQ(panel.hits(0, "/docs/m1"), 1);
  EXPECT_EQ(panel.hits(1, "/docs/m2"), 1);
  EXPECT_EQ(panel.hits(0, "/sub"), 0);
  EXPECT_EQ(test::runSync(rig.enc.open(rig.fileBytes(id))), QByteArray(kManagedGoodYaml));

  // Every mirror failing: the panel's own address comes last.
  panel.setFault(1, PanelFault::down);
  // Server 1 is down, so m1 and m2 both fail and the address passed to sync() is used. The test
  // sets no subscription body, so this success rests on the one TestPanel serves by itself.
  EXPECT_FALSE(rig.sync(id).has_value());
  EXPECT_EQ(panel.hits(0, "/docs/m1"), 2);
  EXPECT_EQ(panel.hits(0, "/sub"), 1);

  // A mirror that is not HTTPS stops the download at once.
  rig.config.extensions["subscription"]["urls"] = Json::array({"http://127.0.0.1:1/{token}"});
  // The count for /sub stays at 1: a refused address scheme fails the whole sync and is not
  // skipped like an unreachable mirror. Being a loopback address makes no exception.
  ASSERT_TRUE(rig.sync(id).has_value());
  EXPECT_EQ(panel.hits(0, "/sub"), 1);
}

TEST(ZAvedoManagedProfileTest, PlainCachedFileIsSealedInPlace) {
  TestPanel panel(1);
  ManagedRig rig(panel);
  const qint64 id = 42;
  rig.host->records[id] = Profile::normal(QStringLiteral("x"));
  rig.host->records[id].id = id;
  QDir().mkpath(QFileInfo(rig.host->path(id)).absolutePath());
  QFile f(rig.host->path(id));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(kManagedGoodYaml);
  f.close();
  EXPECT_TRUE(test::runSync(rig.profiles->canUseCached(id)));
  EXPECT_TRUE(LocalConfigEncryption::isEncrypted(rig.fileBytes(id)));
  EXPECT_FALSE(test::runSync(rig.profiles->canUseCached(43)));
}

TEST(ZAvedoManagedProfileTest, RemoveStopsCurrentProfileFirst) {
  TestPanel panel(1);
  ManagedRig rig(panel);
  rig.host->records[5] = Profile::normal(QStringLiteral("x"));
  rig.host->records[5].id = 5;
  rig.host->current = 5;
  test::runSync(rig.profiles->remove(5));
  // The exact order is the point: the proxy is stopped before its profile is deleted, and the
  // runtime config is cleared last.
  EXPECT_EQ(rig.host->calls, (QStringList{"stop", "delete", "clear"}));
  EXPECT_FALSE(rig.profiles->exists(5));
}

TEST(ZAvedoManagedProfileTest, FailedDownloadsNeverLogTheToken) {
  TestPanel panel(2);
  ManagedRig rig(panel);
  // The token stands in both the path and the query, so both places have to be redacted. This
  // mirror has no document and server 1 is down, so the mirror and the panel's own address both
  // fail.
  const std::string tmpl = (panel.base(0) + QStringLiteral("/docs/{token}?t={token}")).toStdString();
  rig.config.extensions["subscription"] = Json{{"urls", {tmpl}}};
  panel.setFault(1, PanelFault::down);
  QStringList lines;
  // The sink writes into the local lines while commonPrint() outlives the test, so the previous
  // sink has to be put back before the test returns.
  auto previous = commonPrint().setDebugSink([&lines](LogLevel, const QString& line) { lines << line; });
  try {
    test::runSync(rig.profiles->sync(rig.profiles->reserveId(),
                                     QUrl(panel.base(1) + QStringLiteral("/sub?token=") + QString::fromLatin1(TestPanel::kToken)),
                                     QStringLiteral("Panel")));
    ADD_FAILURE();
  } catch (const ZAvedoProfileSyncException&) {
  }
  commonPrint().setDebugSink(previous);
  // One line for each failed address. Without this count, the loop below would pass on an empty
  // list.
  EXPECT_EQ(lines.size(), 2);
  for (const QString& line : lines) EXPECT_FALSE(line.contains(QString::fromLatin1(TestPanel::kToken))) << line.toStdString();
}

class ManagedDevCoreResolver : public CoreLauncherResolver {
 public:
  explicit ManagedDevCoreResolver(std::shared_ptr<CoreProcessLauncher> launcher) : launcher_(std::move(launcher)) {}
  QCoro::Task<std::shared_ptr<CoreProcessLauncher>> resolve() override {
    std::shared_ptr<CoreProcessLauncher> l = launcher_;
    co_return l;
  }

 private:
  std::shared_ptr<CoreProcessLauncher> launcher_;
};

// The development core started as the real one is, initialised with the sealing key.
struct ManagedDevCore {
  explicit ManagedDevCore(QByteArray key) {
    if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
    const QString a = address;
    auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
        std::make_shared<ManagedDevCoreResolver>(std::make_shared<DirectCoreLauncher>(QStringLiteral(VELDRA_OUT_DIR "/VELDRACore"))),
        [a] { return std::make_unique<IpcCoreTransport>(a, nativePipeBind()); }, DesktopCoreLifecycle::Options{});
    auto spill = std::make_shared<SpilledResults>(home.path(), [key] { return std::optional<QByteArray>(key); });
    service = std::make_unique<CoreService>(std::move(lifecycle), spill, events);
    AppFolderSources sources;
    const QString h = home.path();
    sources.data = [h]() -> QCoro::Task<QString> { co_return h; };
    sources.temporary = [h]() -> QCoro::Task<QString> { co_return h + "/tmp"; };
    sources.download = [h]() -> QCoro::Task<QString> { co_return h; };
    sources.cache = [h]() -> QCoro::Task<QString> { co_return h; };
    sources.executableDir = [] { return QStringLiteral(VELDRA_OUT_DIR); };
    sources.uniqueId = [] { return uniqueId(); };
    paths = std::make_unique<AppPath>(sources);
    CoreController::Parts parts;
    parts.paths = paths.get();
    parts.localKey = [key]() -> QCoro::Task<std::optional<QByteArray>> { co_return std::optional<QByteArray>(key); };
    parts.loadAsset = [](const QString& name) { return ("geo " + name).toUtf8(); };
    parts.spill = spill;
    controller = std::make_unique<CoreController>(*service, std::move(parts));
    test::runSync(service->start());
    test::runSync(controller->init(7));
  }
  ~ManagedDevCore() {
    try {
      test::runSync(service->close());
    } catch (...) {
    }
  }
  // The order is needed: service is given events and the home path, and controller is given paths
  // and service, so each is declared after what it uses and destroyed before it.
  QTemporaryDir home;
  QString address = QString::fromLatin1(kPipeNamePrefix) + randomPipeId();
  CoreEventManager events;
  std::unique_ptr<CoreService> service;
  std::unique_ptr<AppPath> paths;
  std::unique_ptr<CoreController> controller;
};

// A plain function and not a coroutine lambda: its parameters are copied into the coroutine frame
// and stay valid across the await, while a lambda's captures live only as long as the lambda.
QCoro::Task<std::optional<QString>> managedCoreValidates(CoreHandlerInterface* core, QString path) {
  co_return co_await core->validateConfig(path);
}

TEST(ZAvedoManagedProfileTest, TheDevelopmentCoreValidatesThePendingFile) {
  TestPanel panel(1);
  ManagedRig rig(panel);
  ManagedDevCore core(QByteArray(32, '\x05'));
  CoreHandlerInterface* handler = core.service.get();
  rig.host->validator = [handler](QString path) { return managedCoreValidates(handler, path); };
  panel.setSubscriptionBody(kManagedGoodYaml);
  const qint64 id = rig.profiles->reserveId();
  ASSERT_FALSE(rig.sync(id).has_value());
  const QByteArray before = rig.fileBytes(id);

  // A group naming a proxy that does not exist: the core refuses it and nothing changes.
  panel.setSubscriptionBody(std::string(kManagedGoodYaml) + "  - {name: Broken, type: select, proxies: [missing]}\n");
  // The inspection does not check whether group members exist, so this body reaches the core and
  // the refusal is the core's own.
  const auto failure = rig.sync(id);
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(failure->cachedProfileUsable());
  EXPECT_EQ(rig.fileBytes(id), before);
  EXPECT_FALSE(rig.pendingExists(id));
  EXPECT_EQ(rig.host->calls.count(QStringLiteral("validate")), 2);
  EXPECT_EQ(rig.host->applied.size(), 1);  // only the first, accepted body was applied
}

TEST(ZAvedoManagedProfileTest, TokensAreRedactedInLogs) {
  const QString token = QString::fromLatin1(TestPanel::kToken);
  EXPECT_EQ(zavedoRedactedUrl(QUrl(QStringLiteral("https://p.example/sub?token=%1&flag=clash").arg(token))),
            "https://p.example/sub?flag=clash&token=REDACTED");
  // A token inside the path has no parameter name to find it by, so the caller passes its text.
  EXPECT_EQ(zavedoRedactedUrl(QUrl(QStringLiteral("https://m.example/s/%1/x").arg(token)), token), "https://m.example/s/REDACTED/x");
  EXPECT_EQ(zavedoRedactedUrl(QUrl(QStringLiteral("https://u:pw@m.example/a#f"))), "https://m.example/a");
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

// The panel's sync and a profile update write the same file: the sync waits for the update in
// the file's write queue instead of sharing its temporary name (which lost one of them), and
// its files are the owner's alone, in owner-only folders.
TEST(ZAvedoManagedProfileTest, TheSyncWritesThroughTheProfileFilesQueueOwnerOnly) {
  QTemporaryDir dir;
  AppFolderSources sources;
  // A folder that does not exist yet, so the permissions checked below come from the code that
  // creates it, not from QTemporaryDir.
  const QString data = dir.filePath("data");
  sources.data = [data]() -> QCoro::Task<QString> { co_return data; };
  sources.cache = sources.download = sources.temporary = sources.data;
  AppPath paths(sources);
  const qint64 id = 4242;
  const QString file = test::runSync(profileFilePath(id, paths));
  Completion<> validated;
  const ProfileValidator slow = [validated](QString, QString) -> QCoro::Task<std::optional<QString>> {
    Completion<> wait = validated;
    co_await wait.wait();
    co_return std::nullopt;
  };
  // The update holds its candidate at the shared temporary name while it is validated.
  auto update = Completion<>::from(replaceProfileFile(id, "update: 1\n", QString(), slow, paths));
  // The temporary file shows that the update is already writing and has its place in the queue;
  // starting the sync earlier could let it go first.
  test::spinUntil([&] { return QFileInfo::exists(blocking::atomicTempPath(file)); });
  auto nothing = []() -> QCoro::Task<void> { co_return; };
  auto accept = [](QString) -> QCoro::Task<void> { co_return; };
  auto sync = Completion<>::from(updateZAvedoProfileFile(nothing, "sync: 2\n", false, file, nothing, accept));
  // Gives the sync up to 20 rounds of at most 5 ms to run while the update is still blocked in
  // slow, so that a sync that did not wait would collide here.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  validated.complete();
  const auto settled = [](Completion<> done) -> QCoro::Task<void> { co_await done.wait(); };
  EXPECT_NO_THROW(test::runSync(settled(update)));
  EXPECT_NO_THROW(test::runSync(settled(sync)));
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // The sync came second in the queue, so its text is what remains; "update: 1" was written and
  // then replaced.
  EXPECT_EQ(written.readAll(), QByteArray("sync: 2\n"));
  // Any group or other bit left by this mask fails the check: mode 0600 or 0700 passes, 0644
  // leaves ReadGroup and ReadOther.
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::WriteOther | QFileDevice::ExeOther;
  for (const QString& path : {file, QFileInfo(file).absolutePath(), data}) {
    EXPECT_EQ(QFileInfo(path).permissions() & others, QFileDevice::Permissions()) << path.toStdString();
  }
}

}  // namespace
}  // namespace veldra
