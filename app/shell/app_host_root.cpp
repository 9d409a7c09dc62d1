// The host's two pages (AppHost::showRoot and showError): apart from the start-up steps, so
// that neither unit compiles the other's actions and lambdas.
#include <QFile>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "actions/core_action.h"
#include "actions/profiles_action.h"
#include "actions/resource_action.h"
#include "actions/setup_action.h"
#include "actions/system_action.h"
#include "base/app_path.h"
#include "base/common_print.h"
#include "base/completion.h"
#include "base/timing.h"
#include "database/database.h"
#include "manager/desktop_window.h"
#include "manager/theme_providers.h"
#include "manager/window_control.h"
#include "models/log.h"
#include "net/update_package.h"
#include "orvia_ui/frame/app_frame.h"
#include "settings/app_data.h"
#include "settings/preferences.h"
#include "shell/app_host.h"
#include "shell/init_error_page.h"
#include "shell/panel_root.h"
#include "state/guarded_run.h"
#include "state/providers/location_permissions.h"
#include "state/providers/runtime_providers.h"
#include "system/app_system.h"
#include "system/auto_launch.h"
#include "base/start_task.h"

namespace veldra::shell {

using namespace veldra::actions;

namespace {

// Adapts the process's database to the closer interface that clearing the application data
// expects. It does not own the database, and with a null one close finishes without doing
// anything.
class DatabaseHandle : public DatabaseCloser {
 public:
  explicit DatabaseHandle(Database* db) : db_(db) {}
  QCoro::Task<void> close() override {
    if (db_) co_await db_->close();
  }

 private:
  Database* db_;
};

}  // namespace

// Needs the container, and the bootstrap by the time attach runs. It only collects hooks at first;
// nothing in them runs until the Application made near the end calls them, with attach coming
// after the first frame.
void AppHost::showRoot() {
  state::Container& c = *container_;
  ApplicationHooks hooks;
  hooks.attach = [this]() -> QCoro::Task<void> {
    // The lambdas below capture the container this reference names, not the local name, so they
    // may run long after this coroutine has finished, as long as the container lives.
    state::Container& c = *container_;
    AttachHooks a;
    a.updateTray = [&c] { c.notifier(systemActionProvider).updateTray(); };
    a.autoUpdateProfiles = [&c] { startTask(c.notifier(profilesActionProvider).autoUpdateProfiles()); };
    a.clearUpdateDownloads = [] { startTask(clearUpdateDownloads()); };
    a.updateAutoLaunch = [](bool wanted) { startTask(AutoLaunch::instance().updateStatus(wanted)); };
    // Without a window the hook stays empty, so there is nothing to show or hide.
    if (options_.window) {
      a.showOrHideWindow = [](bool show) {
        startTask(show ? manager::Window::instance().show() : manager::Window::instance().hide());
      };
    }
    a.preferencesAvailable = [] { return Preferences::instance().isInit(); };
    a.confirm = [this](QString title, QString text) { return confirm(std::move(title), std::move(text)); };
    a.deletePreferencesFile = []() -> QCoro::Task<void> {
      const QString path = co_await appPath().preferencesFilePath();
      // A file that does not exist counts as deleted. A failed removal is only logged, so the step
      // that called this goes on.
      if (QFile::exists(path) && !QFile::remove(path)) logWarning("cannot delete " + path);
    };
    a.exitWithoutSaving = [&c] { return c.notifier(systemActionProvider).handleExit(false); };
    a.showAlert = [](QString title, QString text) {
      state::GlobalState::instance().report(std::make_exception_ptr(MessageException(text)), title, false);
    };
    a.startCore = [&c] { return c.notifier(coreActionProvider).startCore(); };
    a.initSetupStatus = [&c] { return c.notifier(setupActionProvider).initStatus(); };
    a.markInitialised = [&c] { c.notifier(state::initProvider).setState(true); };
    a.autoUpdateResources = [&c] { startTask(c.notifier(resourcesActionProvider).autoUpdate()); };
    a.refreshLocationPermissions = [&c] { startTask(c.notifier(state::locationPermissionsProvider).refresh()); };
    a.onAttached = [&c] {
      state::GlobalState::instance().attached = true;
      // From here on the program's own printed lines also land in the log list. Log::app builds
      // the entry from the text alone, so the level of the line is written over it before it is
      // added.
      commonPrint().attach([&c](LogLevel level, const QString& line) {
        Log log = Log::app(line);
        log.logLevel = level;
        c.notifier(state::logsProvider).add(log);
      });
    };
    co_await bootstrap_->attach(std::move(a));
  };
  // Unlike the attach hooks of the same name, these two return their tasks. The update timer
  // awaits them one after the other, logs a failure of either, and arms itself again only when
  // both are done.
  hooks.autoUpdateProfiles = [&c] { return c.notifier(profilesActionProvider).autoUpdateProfiles(); };
  hooks.autoUpdateResources = [&c] { return c.notifier(resourcesActionProvider).autoUpdate(); };
  hooks.showWindow = [] { startTask(manager::Window::instance().show()); };
  // The "Add profile" question takes its turn with every other dialog; the address in it
  // stands out, underlined in the scheme's primary colour.
  hooks.confirmAddProfile = [this](QString title, QString text, QString url) {
    // The colour is read when the question is asked, so it follows the scheme of that moment. The
    // text is copied into the content builder and also passed on to confirm, which is why it is
    // not moved.
    const QColor primary =
        container_->read(manager::genColorSchemeProvider(state::ColorSchemeRequest{})).primary.toQColor();
    auto content = [text, url, primary] { return addressQuestionLabel(text, url, primary); };
    return confirm(std::move(title), text, std::move(content));
  };
  hooks.addProfileFromLink = [&c](QString url) {
    std::function<QCoro::Task<bool>()> job = [&c, url]() -> QCoro::Task<bool> {
      co_await c.notifier(profilesActionProvider).addProfileFromLink(url);
      co_return true;
    };
    (void)Completion<std::optional<bool>>::from(state::GlobalState::instance().safeRun<bool>(std::move(job)));
  };
  hooks.exitProcess = [this](int code) { exitProcess(code); };
  // The panel build: the gate decides between the start-up page, sign-in and the home page.
  hooks.wrapHome = [&c](QWidget* host, std::function<QWidget*(QWidget*)> home) { return makePanelGate(c, host, std::move(home)); };

  // The start-up application goes before the root's frame becomes the process's navigator.
  delete startupApp_.data();
  root_ = new Application(c, std::move(hooks), processManagers(), appClock(), options_.window);
  placeInWindow(root_);
  // The callback runs later, and the root may be gone by then, for instance when showError deletes
  // it. The QPointer turns that case into a no-op.
  QPointer<Application> root = root_;
  runAfterFrame([root] {
    if (root) startTask(root->afterFirstFrame());
  });
}

void AppHost::showError(const QString& error, const QString& trace) {
  logWarning("start-up failed: " + error);
  InitErrorActions actions;
  actions.clearData = []() -> QCoro::Task<void> {
    // The handle is a local of the coroutine, so it lives in its frame until clearAppData has
    // finished with the reference to it.
    DatabaseHandle handle(co_await processDatabase());
    co_await clearAppData(appPath(), handle);
  };
  // The system's own exit work is awaited first, because nothing after exitProcess can be relied
  // on to run.
  actions.exit = [this]() -> QCoro::Task<void> {
    co_await System::instance().exit();
    exitProcess(0);
  };
  // For a test answer the error page's question is logged and answered at once: confirm gives
  // true, cancel gives false. With ask the hook stays unset here.
  if (options_.dialogs != DialogAnswer::ask) {
    const bool yes = options_.dialogs == DialogAnswer::confirm;
    actions.confirm = [yes](QString title, QString) -> QCoro::Task<bool> {
      logInfo(QStringLiteral("confirm: ") + title);
      co_return yes;
    };
  }
  delete startupApp_.data();
  // Start-up may fail before or after the root was placed, so either pointer can be null, and
  // deleting null does nothing. Deleting the root also takes down its manager layers before the
  // error page is built.
  delete root_.data();
  errorApp_ = makeInitErrorApp(error, trace, actions, options_.window);
  if (options_.window) {
    // A widget can hold only one layout, so one that is already there is reused.
    if (!options_.window->layout()) {
      auto* layout = new QVBoxLayout(options_.window);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    options_.window->layout()->addWidget(errorApp_);
    if (manager::desktopWindow().hasPlatform()) {
      // The exit hook is set before the window is shown, so it is in place from the first moment
      // the user can close the page.
      manager::Window::instance().initFailureExit = [this] { exitProcess(0); };
      startTask(manager::Window::instance().showInitFailure());
    } else {
      options_.window->show();
    }
  }
}

}  // namespace veldra::shell
