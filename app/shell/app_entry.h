#pragma once
// The application's entry and its start-up: the data folder claimed (before anything reads
// or migrates it), the settings migrated, the state container seeded, profiles and messages
// loaded and the window restored; after the root's first frame the one-time start (tray,
// automatic updates, window visibility, the preferences check, the core and the initial
// running state). A failing step is recorded and the steps that do not need its result still
// run; the failures then reach the start-up error page together.
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

#include "base/exceptions.h"
#include "l10n/locale.h"
#include "models/app_state.h"
#include "models/config.h"
#include "models/theme_props.h"
#include "state/container/provider.h"
#include "state/global_state.h"
#include "state/providers/color_inputs.h"
#include "system/boot_guard.h"

namespace veldra {
class AppPath;
class Database;
class Preferences;
}  // namespace veldra

namespace veldra::shell {

// One start-up step that failed, with the failure's text.
struct StartupFailure {
  QString step;
  QString error;
  bool operator==(const StartupFailure&) const = default;
};

// Every step that failed during the first phase, in the order they ran.
class BootstrapException : public AppException {
 public:
  explicit BootstrapException(std::vector<StartupFailure> failures);
  const std::vector<StartupFailure>& failures() const { return failures_; }
  // The steps, one per line: where each failure happened (the page's "Stack trace").
  QString trace() const;

 private:
  std::vector<StartupFailure> failures_;
};

// What the bootstrap reaches outside the state. Empty hooks mean the thing is absent here
// (no window glue in tests, for instance).
struct BootstrapParts {
  AppPath* paths = nullptr;
  Preferences* preferences = nullptr;
  // The application's database, made on first use (opening happens on its first statement).
  std::function<QCoro::Task<Database*>()> database;
  // Creates the data folder and takes its lock; false when another process holds it.
  std::function<QCoro::Task<bool>()> claimDataDirectory;
  std::function<void(int code)> exitProcess;
  state::PackageInfo packageInfo;
  // The process-wide holder's set-once fields (tests keep their own).
  std::function<void(const state::PackageInfo&)> publishPackageInfo;
  std::function<void(std::shared_ptr<state::Container>)> publishContainer;
  std::function<QCoro::Task<BootDecision>(std::optional<qint64> profileId)> evaluateBootGuard;
  std::function<Brightness()> platformBrightness;
  std::function<state::DynamicColorState()> dynamicColor;
  std::function<Locale()> platformLocale;
  // The window glue's start-up preparation with the saved geometry; empty: no window.
  std::function<QCoro::Task<void>(WindowProps)> restoreWindow;
  // Runs after the migration, with the settings it answered (the process hooks its own).
  std::vector<state::Override> extraOverrides;

  // The process's own: its paths, preferences, lock, database and exit.
  static BootstrapParts processDefaults();
};

// The one-time start after the first frame; each hook is the process's action (filled by
// the entry), an empty one is skipped.
struct AttachHooks {
  std::function<void()> updateTray;
  std::function<void()> autoUpdateProfiles;
  std::function<void()> clearUpdateDownloads;
  std::function<void(bool wanted)> updateAutoLaunch;
  std::function<void(bool show)> showOrHideWindow;
  // Whether the preferences store is usable.
  std::function<QCoro::Task<bool>()> preferencesAvailable;
  // The "cache is corrupted" question; true when confirmed.
  std::function<QCoro::Task<bool>(QString title, QString text)> confirm;
  std::function<QCoro::Task<void>()> deletePreferencesFile;
  // The exit sequence (without saving the settings).
  std::function<QCoro::Task<void>()> exitWithoutSaving;
  std::function<void(QString title, QString text)> showAlert;
  std::function<QCoro::Task<void>()> startCore;
  std::function<QCoro::Task<void>()> initSetupStatus;
  std::function<void()> markInitialised;
  std::function<void()> autoUpdateResources;
  std::function<QCoro::Task<void>()> closeBootGuard;
  std::function<void()> refreshLocationPermissions;
  // From then on log lines reach the in-application list.
  std::function<void()> onAttached;
};

// The application's database over the data folder's file, made on first use.
QCoro::Task<Database*> processDatabase();
// What an earlier version left readable to other users is made the owner's alone: the data
// folder with its parent, the profiles folder and the database with its companion files.
void keepDataOwnerOnly(const QString& home, const QString& profiles, const QString& database);

class Bootstrap {
 public:
  explicit Bootstrap(BootstrapParts parts);

  // The seeded container; null when another process owns the data folder (the process was
  // asked to exit). Throws BootstrapException with every failed step.
  QCoro::Task<std::shared_ptr<state::Container>> init(qint64 osMajorVersion);
  // Runs the post-frame start once per bootstrap.
  QCoro::Task<void> attach(AttachHooks hooks);
  bool attached() const { return attached_; }

  const BootDecision& decision() const { return decision_; }
  const Config& config() const { return config_; }
  // The locale whose messages were loaded.
  const Locale& locale() const { return locale_; }
  // Steps in the order they ran (for tests and the start-up log).
  const QStringList& steps() const { return steps_; }

  // The runtime seed the container starts from.
  static AppState initialAppState(qint64 osMajorVersion, Brightness brightness);

 private:
  QCoro::Task<void> handleFailedPreference(const AttachHooks& hooks);
  void showCrashRecoveryTip(const AttachHooks& hooks);

  BootstrapParts parts_;
  BootDecision decision_;
  Config config_;
  Locale locale_;
  QStringList steps_;
  bool attaching_ = false;
  bool attached_ = false;
};

}  // namespace veldra::shell
