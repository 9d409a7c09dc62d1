// The start-up sequence over a temporary data folder: who owns the folder, what the
// container starts from, and what still runs when a step fails.
#include <gtest/gtest.h>

#include <QDir>

#include "base/app_path.h"
#include "base/file_utils.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "l10n/app_localizations.h"
#include "models/config.h"
#include "shell/app_entry.h"
#include "shell_test_support.h"
#include "state/collections/profiles.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

using namespace veldra;
using namespace veldra::shell;
using namespace veldra::test;

namespace {

// Reads the settings back through the rig's preferences, so a test sees what was really stored and
// not what the container holds. With nothing stored it gives the defaults.
Config storedConfig(ShellBootRig& rig) {
  const auto json = runSync(rig.preferences->getConfigMap());
  return json ? Config::fromJson(*json) : Config{};
}

// The rig's folder "data" as every folder of the application.
AppFolderSources dataFolders(const ShellBootRig& rig) {
  AppFolderSources sources;
  const QString data = rig.path("data");
  // The path is captured by value, because the returned sources are used after this function and
  // its locals are gone.
  sources.data = [data]() -> QCoro::Task<QString> { co_return data; };
  sources.cache = sources.download = sources.temporary = sources.data;
  return sources;
}

}  // namespace

// The lock is the very first step: a second process that opened the database or settings before
// finding the folder taken could disturb the one that owns it.
TEST(BootstrapOrder, SecondOwnerExitsBeforeAnythingReadsTheDataFolder) {
  ShellBootRig rig;
  SingleInstanceLock other;
  // This must be the file the rig's own lock uses; with another name both locks would succeed and
  // init() would go on.
  const QString lockFile = rig.path("Corvane.lock");
  other.resolvePath = [lockFile]() -> QCoro::Task<QString> { co_return lockFile; };
  ASSERT_TRUE(runSync(other.acquire()));

  Bootstrap boot(rig.parts());
  // A taken folder is not an error: init() gives null instead of throwing, and the exit code is 0.
  EXPECT_EQ(runSync(boot.init(10)), nullptr);
  EXPECT_EQ(rig.exitCode, 0);
  EXPECT_EQ(rig.calls, QStringList{"claim"});
  EXPECT_FALSE(QFile::exists(rig.path("preferences.json")));
  EXPECT_FALSE(QFile::exists(rig.path("database.sqlite")));
}

TEST(BootstrapOrder, FreshFolderGivesASeededContainerAfterTheLock) {
  ShellBootRig rig;
  Bootstrap boot(rig.parts());
  auto container = runSync(boot.init(11));
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(rig.container, container);
  EXPECT_EQ(rig.calls.first(), "claim");
  EXPECT_EQ(rig.calls.last(), "window");
  EXPECT_TRUE(rig.lock->held());
  // indexOf() gives -1 for a step that did not run, so comparing with 0 shows both that the claim
  // ran and that it was first. In the same way the next line fails if there was no migration.
  EXPECT_EQ(boot.steps().indexOf("claimDataDirectory"), 0);
  EXPECT_LT(boot.steps().indexOf("claimDataDirectory"), boot.steps().indexOf("migration"));
  EXPECT_EQ(container->read(state::coreStatusProvider), CoreStatus::connecting);
  // The number passed to init() comes out of the version provider unchanged.
  EXPECT_EQ(container->read(state::versionProvider), 11);
  EXPECT_TRUE(container->read(state::logsProvider).isEmpty());
  EXPECT_EQ(container->read(state::dynamicColorProvider).accentColor, 0xFF007AFF);
  ASSERT_TRUE(rig.restored.has_value());
  EXPECT_EQ(boot.locale().language, "en");
}

// A process killed after writing a new profile's file and before storing its row left the file,
// a whole subscription with its credentials, for good: the start removes it, and only it.
TEST(BootstrapOrder, ProfileFilesNoProfileNamesAreRemovedAtStart) {
  ShellBootRig rig;
  AppPath paths(dataFolders(rig));
  const QString folder = runSync(paths.profilesPath());
  ASSERT_TRUE(QDir().mkpath(folder + "/providers"));
  // The test opens the database itself, with the rig's encryption, to store a profile. It is
  // closed again by db.reset() before the start-up opens the same file.
  auto db = std::make_unique<Database>(rig.path("database.sqlite"), &rig.encryption);
  RawProfile kept;
  kept.label = "kept";
  const qint64 id = runSync(db->profilesDao().put(kept));
  db.reset();
  // Only the second file may go: its name is a profile number without a row. The first has a row,
  // "notes.yaml" is not named by a number, and "7.yaml.bak" has another ending. The "providers"
  // folder next to them must stay too.
  const QStringList files{QString::number(id) + ".yaml", QString::number(id + 1) + ".yaml", "notes.yaml", "7.yaml.bak"};
  for (const QString& file : files) {
    QFile f(folder + "/" + file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("proxies: []\n");
  }
  BootstrapParts parts = rig.parts();
  // The start-up keeps only a pointer to the paths, so they are declared earlier and outlive it.
  parts.paths = &paths;
  Bootstrap boot(std::move(parts));
  ASSERT_NE(runSync(boot.init(11)), nullptr);
  QStringList left = QDir(folder).entryList(QDir::Files);
  // Both lists are sorted the same way, since the place of the numbered file depends on the id the
  // database gave.
  left.sort();
  QStringList expected{QString::number(id) + ".yaml", "7.yaml.bak", "notes.yaml"};
  expected.sort();
  EXPECT_EQ(left, expected);
  EXPECT_TRUE(QDir(folder + "/providers").exists());
}

// A row this release cannot read (here an extension mode a newer release added) is skipped
// from the list, but it is still the profile's row: its file, perhaps the only copy of the
// profile, stays, and the start goes on with the profiles that read.
TEST(BootstrapOrder, AnUnreadableRowKeepsItsProfileFile) {
  ShellBootRig rig;
  AppPath paths(dataFolders(rig));
  const QString folder = runSync(paths.profilesPath());
  ASSERT_TRUE(QDir().mkpath(folder));
  auto db = std::make_unique<Database>(rig.path("database.sqlite"), &rig.encryption);
  RawProfile readable;
  readable.id = 11;
  readable.label = "readable";
  RawProfile later;
  later.id = 12;
  later.label = "newer";
  const qint64 readableId = runSync(db->profilesDao().put(readable));
  const qint64 newerId = runSync(db->profilesDao().put(later));
  // The row is first stored in the normal way and then changed by plain SQL, which can write a
  // value that the typed model does not offer.
  auto newer = [newerId](Session& s) { s.exec("UPDATE profiles SET extend_type = 'overwrite' WHERE id = ?", {newerId}); };
  runSync(db->run(std::move(newer)));
  db.reset();
  for (const qint64 id : {readableId, newerId}) {
    QFile f(folder + "/" + QString::number(id) + ".yaml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("proxies: []\n");
  }
  BootstrapParts parts = rig.parts();
  parts.paths = &paths;
  Bootstrap boot(std::move(parts));
  const auto container = runSync(boot.init(11));
  ASSERT_NE(container, nullptr);
  const state::ProfileList listed = container->read(state::profilesProvider);
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed[0].id, readableId);
  EXPECT_TRUE(QFile::exists(folder + "/" + QString::number(readableId) + ".yaml"));
  // The profile is missing from the list but its file remains, so the clean-up must go by the ids
  // of the stored rows. Going by the list of readable profiles would delete it.
  EXPECT_TRUE(QFile::exists(folder + "/" + QString::number(newerId) + ".yaml"));
}

TEST(BootstrapSettings, ControllerSecretFollowsTheControllerBeforeTheContainerExists) {
  struct Case {
    ExternalControllerStatus controller;
    QString storedSecret;
    bool expectSecret;
  };
  // An open controller with no stored secret must be given one, and a closed controller must lose
  // the one left over.
  for (const Case& c : {Case{ExternalControllerStatus::open, "", true},
                        Case{ExternalControllerStatus::close, "LeftoverSecret0123456789abcdef", false}}) {
    ShellBootRig rig;
    Config config;
    config.patchClashConfig.externalController = c.controller;
    config.patchClashConfig.secret = c.storedSecret;
    ASSERT_TRUE(runSync(rig.preferences->saveConfig(config)));
    // Stored by this release: no legacy conversion runs.
    runSync(rig.preferences->setVersion(1));
    runSync(rig.preferences->setUpgradeVersion(4));

    Bootstrap boot(rig.parts());
    auto container = runSync(boot.init(0));
    ASSERT_NE(container, nullptr);
    const QString seeded = container->read(state::patchClashConfigProvider).secret;
    const QString saved = storedConfig(rig).patchClashConfig.secret;
    // Only whether there is a secret is compared, because the value of a new one is not known
    // beforehand.
    EXPECT_EQ(!seeded.isEmpty(), c.expectSecret);
    EXPECT_EQ(saved, seeded) << "the stored settings agree with the seeded ones";
  }
}

TEST(BootstrapFailures, UnreadableDatabaseIsReportedWhileLocaleAndWindowStillRun) {
  ShellBootRig rig;
  // The text is 45 bytes long, so the file has 9000 bytes. An empty file would not do, as SQLite
  // takes that for a new database.
  rig.writeFile("database.sqlite", QByteArray("this is not a database file at all, just text").repeated(200));
  Bootstrap boot(rig.parts());
  try {
    runSync(boot.init(0));
    // Reached only if init() returns normally. An exception of another type is not caught here,
    // and the test framework reports it as a failure.
    FAIL() << "an unreadable database must fail start-up";
  } catch (const BootstrapException& e) {
    ASSERT_FALSE(e.failures().empty());
    EXPECT_FALSE(e.message().isEmpty());
    EXPECT_TRUE(e.trace().contains("at start-up step"));
  }
  EXPECT_TRUE(rig.calls.contains("window")) << "the window is restored for the error page";
  EXPECT_TRUE(boot.steps().contains("locale"));
  // The English text shows that the language was really loaded, so the error page has words to
  // show.
  EXPECT_EQ(AppLocalizations().initFailed(), "Startup failed");
}

TEST(BootstrapFailures, MissingDatabaseOpenerStillRestoresTheWindow) {
  ShellBootRig rig;
  BootstrapParts parts = rig.parts();
  parts.database = []() -> QCoro::Task<Database*> {
    // The return after the throw is never reached, but it is what makes the lambda a coroutine, so
    // the exception travels in the task.
    throw FileSystemException("cannot open the database", "database.sqlite");
    co_return nullptr;
  };
  Bootstrap boot(std::move(parts));
  try {
    runSync(boot.init(0));
    FAIL();
  } catch (const BootstrapException& e) {
    QStringList steps;
    for (const auto& f : e.failures()) steps << f.step;
    // The start does not stop at the first failure: the migration, which has no database to work
    // on, is listed after it.
    EXPECT_EQ(steps, (QStringList{"database", "migration"}));
  }
  EXPECT_EQ(rig.container, nullptr);
  EXPECT_TRUE(rig.calls.contains("window"));
}

namespace {

// Stands in for the application during attach(): each action adds a word to one list, so the order
// can be compared. The two flags choose whether the preferences are readable and what the user
// answers.
struct AttachRecorder {
  QStringList calls;
  bool preferencesOk = true;
  bool answer = false;

  // The hooks hold a pointer to this recorder, so it must stay in place and outlive the call to
  // attach().
  AttachHooks hooks() {
    AttachHooks h;
    h.updateTray = [this] { calls << "tray"; };
    h.autoUpdateProfiles = [this] { calls << "profiles"; };
    h.clearUpdateDownloads = [this] { calls << "downloads"; };
    h.updateAutoLaunch = [this](bool) { calls << "autoLaunch"; };
    h.showOrHideWindow = [this](bool show) { calls << (show ? "show" : "hide"); };
    // This query is not recorded, which is why it does not show in the expected order.
    h.preferencesAvailable = [this]() -> QCoro::Task<bool> { co_return preferencesOk; };
    h.confirm = [this](QString title, QString text) -> QCoro::Task<bool> {
      calls << "confirm:" + title + "|" + text;
      co_return answer;
    };
    h.deletePreferencesFile = [this]() -> QCoro::Task<void> {
      calls << "deletePreferences";
      co_return;
    };
    h.exitWithoutSaving = [this]() -> QCoro::Task<void> {
      calls << "exit";
      co_return;
    };
    h.startCore = [this]() -> QCoro::Task<void> {
      calls << "core";
      co_return;
    };
    h.initSetupStatus = [this]() -> QCoro::Task<void> {
      calls << "setup";
      co_return;
    };
    h.markInitialised = [this] { calls << "init"; };
    h.autoUpdateResources = [this] { calls << "resources"; };
    h.refreshLocationPermissions = [this] { calls << "location"; };
    h.onAttached = [this] { calls << "attached"; };
    return h;
  }
};

}  // namespace

TEST(BootstrapAttach, RunsTheStartOnceInOrder) {
  ShellBootRig rig;
  Bootstrap boot(rig.parts());
  ASSERT_NE(runSync(boot.init(0)), nullptr);
  AttachRecorder r;
  runSync(boot.attach(r.hooks()));
  // There is no "confirm" entry, because the preferences are available by default and nothing has
  // to be asked.
  EXPECT_EQ(r.calls, (QStringList{"tray", "profiles", "downloads", "autoLaunch", "show", "core", "setup", "init",
                                  "resources", "location", "attached"}));
  EXPECT_TRUE(boot.attached());
  // The list is emptied so that anything a second attach() did would show; it must do nothing.
  r.calls.clear();
  runSync(boot.attach(r.hooks()));
  EXPECT_TRUE(r.calls.isEmpty());
}

TEST(BootstrapAttach, UnavailablePreferencesAskThenExitWhateverTheAnswer) {
  for (const bool answer : {true, false}) {
    ShellBootRig rig;
    Bootstrap boot(rig.parts());
    ASSERT_NE(runSync(boot.init(0)), nullptr);
    AttachRecorder r;
    r.preferencesOk = false;
    r.answer = answer;
    runSync(boot.attach(r.hooks()));
    const int asked = r.calls.indexOf("confirm:Tip|The cache is corrupted. Clear it?");
    // A missing question would give -1, and the comparison with "exit" below would then pass for
    // the wrong reason.
    ASSERT_GE(asked, 0) << r.calls.join(", ").toStdString();
    EXPECT_EQ(r.calls.contains("deletePreferences"), answer);
    EXPECT_GT(r.calls.indexOf("exit"), asked);
    // The recorder's exit only notes the call and returns, so the start goes on and "core" is
    // still recorded. Without that entry its index would be -1 and this check would fail.
    EXPECT_LT(r.calls.indexOf("exit"), r.calls.indexOf("core")) << "the exit begins before the core starts";
  }
}
