/*
 * Takes the process from an unclaimed data folder to a seeded state container, then runs the
 * one-time work that follows the first frame. Bootstrap reaches the outside through the hooks in
 * BootstrapParts, which processDefaults fills with the process-wide services. init stores the
 * settings, the boot decision and the locale in members; attach reads the first two, so it belongs
 * after a successful init. Errors in the guarded steps of init are collected and thrown together
 * at its end, so one start can report several.
 */
#include "shell/app_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>
#include <cstdlib>

#include "base/app_path.h"
#include "base/async.h"
#include "base/file_utils.h"
#include "base/common_print.h"
#include "base/local_config_encryption.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "l10n/app_localizations.h"
#include "migration/migration.h"
#include "net/profile_file.h"
#include "settings/preferences.h"
#include "state/collections/profiles.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/error_texts.h"
#include "system/single_instance_lock.h"

namespace veldra::shell {

// The base class is built before the member, so the message is joined from failures while it is
// still whole, and only then is the vector moved. Errors "a" and "b" give a message of two lines.
BootstrapException::BootstrapException(std::vector<StartupFailure> failures)
    : AppException([&] {
        QStringList lines;
        for (const auto& f : failures) lines << f.error;
        return lines.join(QLatin1Char('\n'));
      }()),
      failures_(std::move(failures)) {}

QString BootstrapException::trace() const {
  QStringList lines;
  for (const auto& f : failures_) lines << QStringLiteral("at start-up step \"%1\"").arg(f.step);
  return lines.join(QLatin1Char('\n'));
}

void keepDataOwnerOnly(const QString& home, const QString& profiles, const QString& database) {
  // absolutePath of the home path names its parent folder: for "/d/app" it is "/d". The companions
  // are SQLite's side files, named by appending to the full file name; a write-ahead log can hold
  // rows that the main file does not have yet.
  QStringList paths{QFileInfo(home).absolutePath(), home, profiles, database};
  for (const char* companion : {"-wal", "-shm", "-journal"}) paths << database + QLatin1String(companion);
  blocking::keepOwnerOnly(paths);
}

// The second check matters because the wait for the path can suspend: two first callers may both
// pass the outer check, and without the inner one the later would replace a database whose pointer
// the earlier already holds. The static keeps ownership, so callers must not delete the result.
QCoro::Task<Database*> processDatabase() {
  static std::unique_ptr<Database> db;
  if (!db) {
    const QString path = co_await appPath().databasePath();
    if (!db) db = std::make_unique<Database>(path, &LocalConfigEncryption::instance());
  }
  co_return db.get();
}

// Package information, brightness, dynamic colour, the window hook and the extra overrides are
// left for the caller to fill. The pointers refer to process-wide objects and are not owned.
BootstrapParts BootstrapParts::processDefaults() {
  BootstrapParts p;
  p.paths = &appPath();
  p.preferences = &Preferences::instance();
  p.database = processDatabase;
  p.claimDataDirectory = []() -> QCoro::Task<bool> {
    // The lock file lives in the data folder, which a first start has yet to create: the
    // owner's alone, as its parent, since it holds the account's credentials.
    const QString home = co_await appPath().homeDirPath();
    try {
      blocking::makeOwnerOnlyFolder(home, QFileInfo(home).absolutePath());
    } catch (...) {
      logWarning("cannot create the data folder " + home);
      co_return false;
    }
    // The lock comes before the permission changes and the cleanup: a second start stops here and
    // so cannot delete temporary files that the running instance is still writing.
    if (!co_await SingleInstanceLock::instance().acquire()) co_return false;
    // Folders and the database an earlier version left readable to others are tightened.
    const QString profiles = co_await appPath().profilesPath();
    const QString database = co_await appPath().databasePath();
    co_await runInWorker([home, profiles, database] { keepDataOwnerOnly(home, profiles, database); });
    // Now that the folder is ours: what writes killed mid-way left behind (a temporary
    // profile holds a whole subscription with its credentials) goes before anything reads.
    try {
      const int removed = co_await appPath().removeStaleAtomicTemps();
      if (removed > 0) logInfo(QStringLiteral("removed %1 stale temporary files").arg(removed));
    } catch (...) {
      logWarning("stale temporary files were not removed: " + compactError(std::current_exception()));
    }
    co_return true;
  };
  p.exitProcess = [](int code) {
    // _Exit runs no destructors or exit handlers and need not flush the C streams, so they are
    // flushed first.
    std::fflush(nullptr);
    std::_Exit(code);
  };
  p.publishPackageInfo = [](const state::PackageInfo& info) {
    auto& global = state::GlobalState::instance();
    // An environment set earlier is kept; "stable" only fills the gap.
    if (!global.appEnv.isSet()) global.appEnv.set(QStringLiteral("stable"));
    global.packageInfo.set(info);
  };
  p.publishContainer = [](std::shared_ptr<state::Container> c) { state::GlobalState::instance().setContainer(std::move(c)); };
  p.evaluateBootGuard = [](std::optional<qint64> id) { return BootGuard::instance().evaluate(id); };
  p.platformLocale = [] {
    const QLocale system = QLocale::system();
    Locale locale;
    // A system name of "de_AT" gives language "de" and region "AT"; a name without an underscore
    // leaves the region at its default.
    const QStringList parts = system.name().split(QLatin1Char('_'));
    locale.language = parts.value(0);
    if (parts.size() > 1) locale.region = parts.value(1);
    return locale;
  };
  return p;
}

Bootstrap::Bootstrap(BootstrapParts parts) : parts_(std::move(parts)) {}

AppState Bootstrap::initialAppState(qint64 osMajorVersion, Brightness brightness) {
  return AppState::initial(osMajorVersion, brightness);
}

QCoro::Task<std::shared_ptr<state::Container>> Bootstrap::init(qint64 osMajorVersion) {
  std::vector<StartupFailure> failures;
  // Call this only inside a catch block, since it takes the text from the exception being handled.
  auto fail = [&failures](const QString& step) {
    const QString text = compactError(std::current_exception());
    logWarning("start-up step " + step + " failed: " + text);
    failures.push_back({step, text});
  };

  // Nothing may read or migrate the data folder before this process owns it.
  steps_ << QStringLiteral("claimDataDirectory");
  // An empty hook counts as owning the folder. An exception here is not collected like those of
  // the guarded steps below: it leaves init at once, before the settings are touched.
  const bool owned = parts_.claimDataDirectory ? co_await parts_.claimDataDirectory() : true;
  if (!owned) {
    logInfo(QStringLiteral("another instance owns the data directory, exiting"));
    if (parts_.exitProcess) parts_.exitProcess(0);
    co_return std::shared_ptr<state::Container>();
  }

  steps_ << QStringLiteral("packageInfo");
  if (parts_.publishPackageInfo) parts_.publishPackageInfo(parts_.packageInfo);

  Database* db = nullptr;
  try {
    if (parts_.database) db = co_await parts_.database();
  } catch (...) {
    fail(QStringLiteral("database"));
  }

  // config_ holds default settings until the migration answers, so its content cannot show whether
  // they were read; this flag does. If the database step fails, the migration fails too, both are
  // recorded, the guard, secret, container and profile steps are skipped, and the locale and
  // window steps run on the defaults.
  bool haveConfig = false;
  steps_ << QStringLiteral("migration");
  try {
    if (!db || !parts_.preferences) throw StateError("the settings cannot be read without the database");
    AppMigrationStore store(*parts_.preferences, *db);
    Migration migration(store);
    config_ = co_await migration.run();
    haveConfig = true;
  } catch (...) {
    fail(QStringLiteral("migration"));
  }

  if (haveConfig) {
    steps_ << QStringLiteral("bootGuard");
    try {
      if (parts_.evaluateBootGuard) decision_ = co_await parts_.evaluateBootGuard(config_.currentProfileId);
    } catch (...) {
      fail(QStringLiteral("bootGuard"));
    }
    steps_ << QStringLiteral("controllerSecret");
    try {
      const PatchClashConfig patch = config_.patchClashConfig.ensureControllerSecret();
      // Settings are saved only when the secret step changed them. A save that answers false is
      // just logged, and the container still starts with the new value from config_; a save that
      // throws is recorded as a failed step.
      if (!(patch == config_.patchClashConfig)) {
        config_.patchClashConfig = patch;
        // The container must start from settings that agree with the controller rule.
        if (parts_.preferences && !co_await parts_.preferences->saveConfig(config_)) {
          logWarning(QStringLiteral("the controller secret could not be saved"));
        }
      }
    } catch (...) {
      fail(QStringLiteral("controllerSecret"));
    }
  }

  std::shared_ptr<state::Container> container;
  if (haveConfig) {
    steps_ << QStringLiteral("container");
    try {
      const Brightness brightness = parts_.platformBrightness ? parts_.platformBrightness() : Brightness::light;
      std::vector<state::Override> overrides = state::buildAppStateOverrides(initialAppState(osMajorVersion, brightness));
      for (auto& o : state::buildConfigOverrides(config_)) overrides.push_back(std::move(o));
      if (db) overrides.push_back(state::databaseProvider.overrideWithValue(db));
      for (const auto& o : parts_.extraOverrides) overrides.push_back(o);
      container = std::make_shared<state::Container>(std::move(overrides));
      if (parts_.publishContainer) parts_.publishContainer(container);
      container->notifier(state::dynamicColorProvider)
          .setState(parts_.dynamicColor ? parts_.dynamicColor() : state::DynamicColorState{});
    } catch (...) {
      // Clearing the pointer makes the profiles step skip itself.
      container.reset();
      fail(QStringLiteral("container"));
    }
  }

  if (container && db) {
    steps_ << QStringLiteral("profiles");
    try {
      auto query = db->profilesDao().query();
      auto task = query.get();
      const std::vector<RawProfile> rows = co_await task;
      state::ProfileList profiles;
      for (const auto& row : rows) profiles << toProfile(row);
      container->notifier(state::profilesProvider).reorder(profiles);
      // The cleanup runs only once the rows were read, so a failed query deletes no files. With
      // stored ids 1, 2 and 3 where row 2 does not read, the list shows 1 and 3, but the file of 2
      // stays. The inner try keeps a cleanup error from failing the start.
      if (parts_.paths) {
        try {
          // Against the table's ids, not the rows read: a row that does not read (damaged, or
          // written by a newer release) keeps its file, which may be the profile's only copy.
          const std::vector<std::int64_t> stored = co_await db->profilesDao().ids();
          std::set<qint64> ids(stored.begin(), stored.end());
          const int removed = co_await removeProfileFilesWithoutRows(std::move(ids), *parts_.paths);
          if (removed > 0) logInfo(QStringLiteral("removed %1 profile files no profile names").arg(removed));
        } catch (...) {
          logWarning("profile files without a profile were not removed: " + compactError(std::current_exception()));
        }
      }
    } catch (...) {
      fail(QStringLiteral("profiles"));
    }
  }

  // The messages do not depend on the settings being readable: the error page speaks the
  // user's language too.
  steps_ << QStringLiteral("locale");
  try {
    const std::optional<Locale> saved = getLocaleForString(config_.appSettingProps.locale);
    // The order is the saved choice, then the platform's locale, then English.
    locale_ = saved ? *saved : (parts_.platformLocale ? parts_.platformLocale() : Locale{QStringLiteral("en")});
    AppLocalizations::load(locale_);
  } catch (...) {
    fail(QStringLiteral("locale"));
  }

  if (parts_.restoreWindow) {
    steps_ << QStringLiteral("window");
    try {
      co_await parts_.restoreWindow(config_.windowProps);
    } catch (...) {
      fail(QStringLiteral("window"));
    }
  }

  // One recorded failure is enough to withhold the container, even when it was built and only a
  // later step such as the locale failed.
  if (!failures.empty()) throw BootstrapException(std::move(failures));
  co_return container;
}

QCoro::Task<void> Bootstrap::attach(AttachHooks hooks) {
  // attaching_ is set before the first suspension, so a second call made while the first is
  // waiting returns without running any hook twice.
  if (attached_ || attaching_) co_return;
  attaching_ = true;
  auto start = [](const std::function<void()>& hook) {
    if (hook) hook();
  };
  start(hooks.updateTray);
  start(hooks.autoUpdateProfiles);
  start(hooks.clearUpdateDownloads);
  if (hooks.updateAutoLaunch) hooks.updateAutoLaunch(config_.appSettingProps.autoLaunch);
  // The setting is inverted: silentLaunch true passes false, which asks for a hidden window.
  if (hooks.showOrHideWindow) hooks.showOrHideWindow(!config_.appSettingProps.silentLaunch);
  co_await handleFailedPreference(hooks);
  showCrashRecoveryTip(hooks);
  if (hooks.startCore) co_await hooks.startCore();
  if (hooks.initSetupStatus) co_await hooks.initSetupStatus();
  start(hooks.markInitialised);
  start(hooks.autoUpdateResources);
  // This waits until the core start and the initial status have both finished, so a start cut
  // short before then does not reach it.
  if (hooks.closeBootGuard) co_await hooks.closeBootGuard();
  start(hooks.refreshLocationPermissions);
  // Both flags change before the last hook runs, so attached() already answers true inside it.
  attached_ = true;
  attaching_ = false;
  start(hooks.onAttached);
}

QCoro::Task<void> Bootstrap::handleFailedPreference(const AttachHooks& hooks) {
  // A missing check counts as usable preferences. Otherwise the exit hook runs whatever the answer
  // is: confirming deletes the file first, while declining, or having no way to ask, keeps it.
  if (!hooks.preferencesAvailable || co_await hooks.preferencesAvailable()) co_return;
  const AppLocalizations l10n;
  const bool confirmed = hooks.confirm ? co_await hooks.confirm(l10n.tip(), l10n.cacheCorrupt()) : false;
  if (confirmed && hooks.deletePreferencesFile) co_await hooks.deletePreferencesFile();
  if (hooks.exitWithoutSaving) co_await hooks.exitWithoutSaving();
}

void Bootstrap::showCrashRecoveryTip(const AttachHooks& hooks) {
  if (!hooks.showAlert) return;
  const AppLocalizations l10n;
  // The decision comes from init. For a detected crash the text names the profile by number, such
  // as "7", or gets an empty string when the decision carries no profile.
  switch (decision_.recovery) {
    case BootRecovery::none:
      return;
    case BootRecovery::launchInterrupted:
      hooks.showAlert(l10n.launchInterrupted(), l10n.launchInterruptedTip());
      return;
    case BootRecovery::crashDetected:
      hooks.showAlert(l10n.crashDetected(),
                      l10n.crashDetectedTip(decision_.profile ? QString::number(*decision_.profile) : QString()));
      return;
  }
}

}  // namespace veldra::shell
