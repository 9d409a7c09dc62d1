#include "shell/app_host.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "actions/runtime_hooks_impl.h"
#include "components/icon_cache.h"
#include "actions/system_action.h"
#include "base/app_path.h"
#include "base/common_print.h"
#include "base/completion.h"
#include "base/local_config_encryption.h"
#include "base/timing.h"
#include "core/native_script_evaluator.h"
#include "database/database.h"
#include "kelvo_api/kelvo_lib.h"
#include "manager/app_state_manager.h"
#include "manager/desktop_window.h"
#include "manager/dialogs.h"
#include "manager/profile_action_seams.h"
#include "manager/tray_menu.h"
#include "manager/window_control.h"
#include "net/http_overrides.h"
#include "net/request.h"
#include "orvia_ui/frame/app_frame.h"
#include "panel/zavedo_app_update.h"
#include "panel/zavedo_migration.h"
#include "shell/live_support_setup.h"
#include "orvia_ui/overlays/banner.h"
#include "settings/preferences_layer.h"
#include "settings/preferences_store.h"
#include "shell/deep_links.h"
#include "shell/failure_texts.h"
#include "shell/init_error_page.h"
#include "state/collections/profiles.h"
#include "state/providers/core_params.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/app_system.h"
#include "views/dashboard/update_progress.h"
#include "views/zavedo/zavedo_startup.h"
#include "base/start_task.h"

namespace veldra::shell {

using namespace veldra::actions;

namespace {

// The HTTP overrides read the container at every decision.
class ContainerHttpReader : public HttpStateReader {
 public:
  explicit ContainerHttpReader(std::shared_ptr<state::Container> container) : container_(std::move(container)) {}
  HttpStateSnapshot read() const override {
    HttpStateSnapshot s;
    s.isStart = container_->read(state::isStartProvider);
    s.suspend = container_->read(state::suspendProvider);
    s.mixedPort = static_cast<int>(container_->read(state::patchClashConfigProvider).mixedPort);
    s.credentials = container_->read(state::networkSettingProvider).authentication.credentials();
    s.checkCertificate = container_->read(state::appSettingProvider).checkCertificate;
    return s;
  }

 private:
  std::shared_ptr<state::Container> container_;
};

Brightness platformBrightness() { return manager::platformBrightness(); }

}  // namespace

AppHost::AppHost(HostOptions options) : options_(std::move(options)) {
  if (!options_.exitProcess) {
    options_.exitProcess = [](int code) {
      std::fflush(nullptr);
      std::_Exit(code);
    };
  }
}

AppHost::~AppHost() {
  delete startupApp_.data();
  delete root_.data();
  delete errorApp_.data();
}

void AppHost::exitProcess(int code) { options_.exitProcess(code); }

InitErrorScreen* AppHost::errorScreen() const { return initErrorScreenOf(errorApp_); }

void AppHost::requestExit() {
  if (container_ && root_) {
    startTask(container_->notifier(systemActionProvider).handleExit());
  } else {
    exitProcess(0);
  }
}

void AppHost::receiveLaunch(const QStringList& arguments) {
  DeepLinkInbox::instance().receiveArguments(arguments);
}

void AppHost::placeInWindow(QWidget* widget) {
  if (!options_.window) return;
  if (!options_.window->layout()) {
    auto* layout = new QVBoxLayout(options_.window);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  options_.window->layout()->addWidget(widget);
}

QCoro::Task<void> AppHost::run() {
  // The start-up page from the very first frame, before anything is read or migrated.
  if (options_.window) {
    startupApp_ = makeZAvedoStartupApp(options_.window);
    placeInWindow(startupApp_);
    logInfo(QStringLiteral("start-up page shown"));
  }
  // The store is installed before any preference is read; reading it happens later.
  PreferencesLayer::setStore(
      std::make_shared<AtomicFilePreferencesStore>(Completion<QString>::from(appPath().preferencesFilePath())));
  installFailureTexts();
  DeepLinkInbox::instance().receiveArguments(options_.arguments);
  QString error;
  QString trace;
  try {
    co_await start();
    co_return;
  } catch (const BootstrapException& e) {
    error = e.message();
    trace = e.trace();
  } catch (...) {
    error = compactError(std::current_exception());
    trace = QStringLiteral("at start-up");
  }
  showError(error, trace);
}

QCoro::Task<void> AppHost::start() {
  if (!kelvo::isKelvoLibInitialized()) co_await kelvo::KelvoLib::init();
  // Profiles extended by a script are set up through the bindings' script host.
  installNativeScriptEvaluator();
  const int osMajorVersion = co_await System::instance().init();
  // An older installation's panel data, once per user account: before the data folder is
  // claimed, as two starts at once are kept apart by the import's own lock.
  try {
    const QString home = co_await appPath().homeDirPath();
    const QString local = co_await appPath().configKeyDirPath();
    ZAvedoSealingProtector protector(LocalConfigEncryption::instance());
    co_await migrateZAvedoLegacyData(home, local, protector);
  } catch (...) {
    logInfo(QStringLiteral("Windows legacy account migration was unavailable"));
  }

  BootstrapParts parts = BootstrapParts::processDefaults();
  parts.packageInfo = options_.packageInfo;
  parts.exitProcess = [this](int code) { exitProcess(code); };
  parts.platformBrightness = platformBrightness;
  parts.dynamicColor = [] {
    state::DynamicColorState dyn;
    // Qt knows no seed colours of the desktop; its highlight colour is the accent.
    const QColor accent = QApplication::palette().color(QPalette::Highlight);
    if (accent.isValid()) dyn.accentColor = static_cast<qint64>(accent.rgba());
    return dyn;
  };
  if (options_.window && manager::desktopWindow().hasPlatform()) {
    parts.restoreWindow = [](WindowProps saved) { return manager::Window::instance().init(saved); };
  }
  parts.extraOverrides.push_back(liveSupportPlatformOverride());
  parts.extraOverrides.push_back(manager::programProfileActionSeams());
  bootstrap_ = std::make_unique<Bootstrap>(std::move(parts));
  container_ = co_await bootstrap_->init(osMajorVersion);
  if (!container_) co_return;  // another instance owns the data folder

  // The core's roots load beside the first frame (the shipped bundle takes hundreds of
  // milliseconds); the first request comes after it.
  const Completion<> trusted = Completion<>::from(
      trustCoreRoots(coreRootsAssetPath(appPath().executableDirPath() + QStringLiteral("/data/assets"))));
  auto reader = std::make_shared<ContainerHttpReader>(container_);
  installHttpOverrides(std::make_shared<CorvaneHttpOverrides>(reader));
  request().setProxyReader(reader);
  installProcessHooks();
  showRoot();
  co_await trusted.wait();
}

void AppHost::installProcessHooks() {
  state::Container& c = *container_;
  // The runtime hooks: TUN authorisation, group reloads and delay tests through the actions.
  ActionEnv* env = c.read(actionEnvProvider);
  env->hooks = makeProgramRuntimeHooks(c, [] { return manager::dialogs().confirmTunAuthorization(); });
  env->afterFrame = [](std::function<void()> job) { runAfterFrame(std::move(job)); };

  SystemHooks* hooks = c.read(systemHooksProvider);
  const bool window = options_.window != nullptr;
  hooks->hasWindow = [window] { return window; };
  if (window) {
    hooks->hideForExit = [] { return manager::Window::instance().hide(true); };
    // Only the close handling hides through this hook: a tray-less close may be told of.
    hooks->hideWindow = [] { startTask(manager::Window::instance().hideOnClose()); };
    hooks->closeWindow = [] { return manager::Window::instance().close(); };
    hooks->toggleVisible = [] { startTask(manager::Window::instance().toggle()); };
    // The exit saves the geometry the way every move and resize does: bounds and scale.
    hooks->captureGeometry = [](WindowProps current) { return manager::Window::instance().captureNormalGeometry(current); };
  }
  hooks->shutdownTray = [] { return manager::AppTray::instance().shutdown(); };
  hooks->setClipboard = [](const QString& text) {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
  };
  Database* db = nullptr;
  try {
    db = c.read(state::databaseProvider);
  } catch (...) {
    // no database in this run
  }
  if (db) hooks->closeDatabase = [db] { return db->close(); };
  hooks->exitProcess = [this](int code) { exitProcess(code); };
  hooks->shutdownSupportSessions = [&c] { return shutdownLiveSupport(c); };

  auto& global = state::GlobalState::instance();
  // Banners, alerts and failure summaries of code without a screen go through the dialogs
  // service; the test switch answers nothing there, it only keeps confirmations from waiting.
  const bool ask = options_.dialogs == DialogAnswer::ask;
  global.setDialogs({
      .showBanner =
          [](const QString& text, bool error) {
            manager::dialogs().showBanner(text, error ? orvia::BannerLevel::error : orvia::BannerLevel::info);
          },
      .showAlert =
          [ask](const QString& title, const QString& text) {
            logInfo(QStringLiteral("alert: ") + title);
            if (!ask) return;
            startTask([](QString text, QString title) -> QCoro::Task<void> {
              co_await manager::dialogs().showAlert(std::move(text), std::move(title));
            }(text, title));
          },
      .showFailures = [](const QList<UpdatingMessage>& failures) { manager::dialogs().showFailures(failures); },
  });

  // Releases come from the panel; the automatic check runs once per signed-in session.
  lifetime_ += installZAvedoAppUpdates(c);
  // Group pictures are read and decoded before the proxy screens open.
  lifetime_ += installTargetIconPrecache(c);
  installUpdateDialogs(c);

  // Core status changes are worth a log line (and the start-up benchmark reads them).
  lifetime_ += c.listen(state::coreStatusProvider, [](const std::optional<CoreStatus>& previous, CoreStatus next) {
    if (!previous || *previous != next) logInfo(QStringLiteral("core status ") + wireNameQ(next));
  });
}

QCoro::Task<bool> askInTurn(manager::Dialogs& dialogs, QString title, QString text,
                            std::function<QWidget*()> content, DialogAnswer answer) {
  logInfo(QStringLiteral("confirm: ") + title);
  manager::MessageOptions options;
  options.title = std::move(title);
  options.content = std::move(content);
  if (answer != DialogAnswer::ask) options.answer = answer == DialogAnswer::confirm;
  const std::optional<bool> value = co_await dialogs.showMessage(std::move(text), std::move(options));
  co_return value.value_or(false);
}

QLabel* addressQuestionLabel(const QString& text, const QString& url, const QColor& primary) {
  const QStringList parts = text.split(url);
  QString rich = parts.first().toHtmlEscaped() + QStringLiteral("<u style=\"color:%1\">").arg(primary.name()) +
                 url.toHtmlEscaped() + QStringLiteral("</u>");
  if (parts.size() > 1) rich += parts.last().toHtmlEscaped();
  auto* label = new QLabel(rich);
  label->setObjectName(QStringLiteral("dialog-message"));
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(true);
  return label;
}

QCoro::Task<bool> AppHost::confirm(QString title, QString text, std::function<QWidget*()> content) {
  return askInTurn(manager::dialogs(), std::move(title), std::move(text), std::move(content), options_.dialogs);
}

// processManagers is in app_host_managers.cpp, showRoot and showError in app_host_root.cpp.

}  // namespace veldra::shell
