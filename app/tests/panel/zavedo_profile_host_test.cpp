// The managed profile over the real application: stored profiles, the current profile, the
// runtime actions and the development core over the pipe.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "actions/actions_test_support.h"
#include "actions/proxies_action.h"
#include "core/core_launchers.h"
#include "core/core_service.h"
#include "core/pipe_server.h"
#include "kelvo_api/kelvo_lib.h"
#include "net/profile_file.h"
#include "panel/zavedo_managed_profile.h"
#include "panel/zavedo_profile_host.h"
#include "panel/zavedo_test_panel.h"

namespace veldra {
namespace {

using test::ActionsRig;
using test::TestPanel;
using test::runSync;
using test::spinUntil;

class HostDevCoreResolver : public CoreLauncherResolver {
 public:
  QCoro::Task<std::shared_ptr<CoreProcessLauncher>> resolve() override {
    std::shared_ptr<CoreProcessLauncher> l = std::make_shared<DirectCoreLauncher>(QStringLiteral(VELDRA_OUT_DIR "/VELDRACore"));
    co_return l;
  }
};

const char kHostLocalYaml[] =
    "proxies: []\nproxy-groups:\n  - {name: Local, type: select, proxies: [DIRECT]}\nrules:\n  - MATCH,Local\n";
const char kHostManagedYaml[] =
    "proxies:\n  - {name: a, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: x}\n"
    "proxy-groups:\n  - {name: Auto, type: select, proxies: [a]}\n  - {name: Proxy, type: select, proxies: [a]}\n"
    "rules:\n  - MATCH,Auto\n";

// The application's state container and actions over the development core, a local panel
// serving the subscription, and the managed profile kept through the container.
struct HostRig {
  CoreEventManager events;
  std::unique_ptr<CoreService> service;
  std::unique_ptr<ActionsRig> rig;
  TestPanel panel{1};
  ZAvedoConfig config;
  std::shared_ptr<ZAvedoContainerProfileHost> host;
  std::unique_ptr<CorvaneZAvedoProfiles> profiles;

  HostRig() {
    if (!kelvo::isKelvoLibInitialized()) runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
    const QString address = QString::fromLatin1(kPipeNamePrefix) + randomPipeId();
    auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
        std::make_shared<HostDevCoreResolver>(),
        [address] { return std::make_unique<IpcCoreTransport>(address, nativePipeBind()); });
    auto spill = std::make_shared<SpilledResults>(QDir::tempPath(), [] { return std::optional<QByteArray>(QByteArray(32, '\x21')); });
    service = std::make_unique<CoreService>(std::move(lifecycle), spill, events);
    rig = std::make_unique<ActionsRig>(std::vector<state::Override>{}, service.get());
    rig->c().notifier(state::versionProvider).setState(1);
    rig->c().notifier(state::initProvider).setState(true);
    config = ZAvedoConfig::fromJson(panel.configDocument());
    config.baseUrl = panel.base(0);
    host = std::make_shared<ZAvedoContainerProfileHost>(rig->c());
    profiles = std::make_unique<CorvaneZAvedoProfiles>(host, [this] { return config; }, *rig->encryption);
  }
  ~HostRig() {
    profiles.reset();
    host.reset();
    rig.reset();
    try {
      runSync(service->close());
    } catch (...) {
    }
  }

  state::Container& c() { return rig->c(); }
  QString file(qint64 id) { return runSync(profileFilePath(id, *rig->paths)); }
  QByteArray bytes(qint64 id) {
    QFile f(file(id));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  std::optional<Profile> record(qint64 id) { return host->profile(id); }
  QStringList groupNames() {
    QStringList names;
    for (const auto& g : c().read(state::groupsProvider)) names << g.name;
    return names;
  }
  // A plain file profile, stored, current and running in the core.
  Profile addLocal() {
    Profile p = Profile::normal(QStringLiteral("local"));
    p.type = ProfileType::file;
    QDir().mkpath(QFileInfo(file(p.id)).path());
    QFile out(file(p.id));
    out.open(QIODevice::WriteOnly);
    out.write(kHostLocalYaml);
    out.close();
    c().notifier(state::profilesProvider).put(p);
    spinUntil([&] { return c().notifier(state::profilesProvider).pendingWrites() == 0; });
    c().notifier(state::currentProfileIdProvider).setState(p.id);
    return p;
  }
  std::optional<ZAvedoProfileSyncException> sync(qint64 id) {
    const QUrl uri(panel.base(0) + QStringLiteral("/sub?token=") + QString::fromLatin1(TestPanel::kToken));
    try {
      runSync(profiles->sync(id, uri, QStringLiteral("Panel")));
    } catch (const ZAvedoProfileSyncException& e) {
      return e;
    }
    return std::nullopt;
  }
};

// The stored form keeps whole seconds: a record read back from the database may have lost
// the milliseconds of the one held in memory.
Profile hostStable(Profile p) {
  if (p.lastUpdateDate) p.lastUpdateDate = QDateTime::fromSecsSinceEpoch(p.lastUpdateDate->toSecsSinceEpoch());
  return p;
}

TEST(ZAvedoProfileHostTest, SyncStartsTheCoreAndRunsTheManagedProfile) {
  HostRig r;
  ASSERT_NE(r.c().read(state::coreStatusProvider), CoreStatus::connected);
  const Profile local = r.addLocal();
  r.panel.setSubscriptionBody(kHostManagedYaml);
  const qint64 id = r.profiles->reserveId();
  const auto failure = r.sync(id);
  ASSERT_FALSE(failure.has_value()) << failure->message().toStdString() << r.rig->banners.join("; ").toStdString();

  EXPECT_EQ(r.c().read(state::coreStatusProvider), CoreStatus::connected);
  ASSERT_TRUE(r.record(id).has_value());
  EXPECT_EQ(r.record(id)->type, ProfileType::url);
  EXPECT_EQ(r.record(id)->currentGroupName, std::optional<QString>("Auto"));
  EXPECT_TRUE(r.record(local.id).has_value());
  EXPECT_EQ(r.c().read(state::currentProfileIdProvider), std::optional<qint64>(id));
  EXPECT_TRUE(r.groupNames().contains("Auto")) << r.groupNames().join(",").toStdString();
  EXPECT_FALSE(r.groupNames().contains("Local"));
  EXPECT_TRUE(LocalConfigEncryption::isEncrypted(r.bytes(id)));
  EXPECT_FALSE(QFile::exists(r.file(id) + ".pending"));
  EXPECT_TRUE(runSync(r.profiles->canUseCached(id)));

  // Signing out: the current managed profile is stopped, deleted with its file, and the
  // remaining profile takes over.
  runSync(r.profiles->remove(id));
  EXPECT_FALSE(r.record(id).has_value());
  EXPECT_FALSE(QFile::exists(r.file(id)));
  EXPECT_EQ(r.c().read(state::currentProfileIdProvider), std::optional<qint64>(local.id));
}

TEST(ZAvedoProfileHostTest, FailuresPutBackThePreviousFileAndRecords) {
  HostRig r;
  const Profile local = r.addLocal();
  r.panel.setSubscriptionBody(kHostManagedYaml);
  const qint64 id = r.profiles->reserveId();
  ASSERT_FALSE(r.sync(id).has_value());
  const QByteArray before = r.bytes(id);
  const Profile recordBefore = *r.record(id);

  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      // The core refuses a group naming a proxy that does not exist: the file is never replaced.
      {"validation", std::string(kHostManagedYaml) + "  - {name: Broken, type: select, proxies: [missing]}\n"},
      // Valid, but the core reports no groups once applied: the previous file comes back.
      {"apply without groups", "proxies:\n  - {name: b, type: ss, server: 127.0.0.1, port: 2, cipher: aes-128-gcm, password: y}\n"},
  };
  for (const Case& c : cases) {
    r.panel.setSubscriptionBody(c.body);
    const auto failure = r.sync(id);
    ASSERT_TRUE(failure.has_value()) << c.name;
    EXPECT_TRUE(failure->cachedProfileUsable()) << c.name;
    EXPECT_EQ(r.bytes(id), before) << c.name;
    EXPECT_EQ(hostStable(*r.record(id)), hostStable(recordBefore))
        << c.name << ": " << r.record(id)->toString().toStdString() << " / " << recordBefore.toString().toStdString();
    EXPECT_EQ(r.c().read(state::currentProfileIdProvider), std::optional<qint64>(id)) << c.name;
    EXPECT_FALSE(QFile::exists(r.file(id) + ".pending")) << c.name;
    EXPECT_TRUE(r.groupNames().contains("Auto")) << c.name << ": " << r.groupNames().join(",").toStdString();
  }

  // A first sync of another managed profile that fails after the replace leaves no trace and
  // the earlier current profile running again.
  r.c().notifier(state::currentProfileIdProvider).setState(local.id);
  ASSERT_TRUE(runSync(r.c().notifier(actions::setupActionProvider).applyProfile(false, true)));
  const qint64 other = r.profiles->reserveId();
  const auto failure = r.sync(other);
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->cachedProfileUsable());
  EXPECT_FALSE(r.record(other).has_value());
  EXPECT_FALSE(QFile::exists(r.file(other)));
  EXPECT_EQ(r.c().read(state::currentProfileIdProvider), std::optional<qint64>(local.id));
  EXPECT_TRUE(r.groupNames().contains("Local")) << r.groupNames().join(",").toStdString();
}

}  // namespace
}  // namespace veldra
