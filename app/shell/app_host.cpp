#include "shell/app_host.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "actions/core_action.h"
#include "actions/profiles_action.h"
#include "actions/proxies_action.h"
#include "actions/proxy_manager.h"
#include "actions/resource_action.h"
#include "actions/runtime_hooks_impl.h"
#include "actions/setup_action.h"
#include "components/icon_cache.h"
#include "actions/system_action.h"
#include "actions/system_proxy_channel.h"
#include "base/app_path.h"
#include "base/common_print.h"
#include "base/completion.h"
#include "base/timing.h"
#include "core/native_script_evaluator.h"
#include "database/database.h"
#include "kelvo_api/kelvo_lib.h"
#include "l10n/app_localizations.h"
#include "actions/store_action.h"
#include "manager/app_state_manager.h"
#include "manager/connectivity_manager.h"
#include "manager/core_manager.h"
#include "manager/desktop_window.h"
#include "manager/dialogs.h"
#include "manager/profile_action_seams.h"
#include "manager/locale_manager.h"
#include "manager/theme_manager.h"
#include "manager/theme_providers.h"
#include "manager/window_manager.h"
#include "manager/hotkey_manager.h"
#include "manager/tray_manager.h"
#include "manager/tray_menu.h"
#include "manager/tray_plugin.h"
#include "manager/window_control.h"
#include "models/log.h"
#include "net/http_overrides.h"
#include "net/request.h"
#include "net/update_package.h"
#include "orvia_ui/frame/app_frame.h"
#include "panel/zavedo_app_update.h"
#include "shell/live_support_setup.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/overlays/banner.h"
#include "settings/app_data.h"
#include "settings/preferences.h"
#include "settings/preferences_layer.h"
#include "settings/preferences_store.h"
#include "shell/deep_links.h"
#include "shell/failure_texts.h"
#include "shell/init_error_page.h"
#include "shell/panel_root.h"
#include "state/collections/profiles.h"
#include "state/guarded_run.h"
#include "state/providers/core_params.h"
#include "state/providers/location_permissions.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/app_system.h"
#include "system/auto_launch.h"
#include "views/dashboard/update_progress.h"
#include "views/zavedo/zavedo_startup.h"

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

class DatabaseHandle : public DatabaseCloser {
 public:
  explicit DatabaseHandle(Database* db) : db_(db) {}
  QCoro::Task<void> close() override {
    if (db_) co_await db_->close();
  }

 private:
  Database* db_;
};

// The "SAFE MODE" corner ribbon over every page while safe mode is on.
class AppEnvLayer {
 public:
  AppEnvLayer(state::Container& container, QWidget* window) : window_(window) {
    subscription_ = container.listen(
        state::safeModeProvider, [this](const std::optional<bool>&, bool safe) { show(safe); }, true);
  }
  ~AppEnvLayer() { delete ribbon_; }

 private:
  void show(bool safe) {
    if (!safe || !window_) {
      delete ribbon_;
      ribbon_ = nullptr;
      return;
    }
    if (ribbon_) return;
    ribbon_ = new QLabel(QStringLiteral("SAFE MODE"), window_);
    QFont font = ribbon_->font();
    font.setPixelSize(10);
    font.setWeight(QFont::Black);
    ribbon_->setFont(font);
    ribbon_->setStyleSheet(QStringLiteral("QLabel { color: white; background: #C62828; padding: 2px 18px; }"));
    ribbon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    ribbon_->adjustSize();
    ribbon_->move(window_->width() - ribbon_->width(), 0);
    ribbon_->raise();
    ribbon_->show();
  }

  QPointer<QWidget> window_;
  QPointer<QLabel> ribbon_;
  Subscription subscription_;
};

Brightness platformBrightness() { return manager::platformBrightness(); }

void startTask(QCoro::Task<void> task) { (void)Completion<>::from(std::move(task)); }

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
  TunAuthorization::Hooks tun;
  tun.confirmExplanation = [] { return manager::dialogs().confirmTunAuthorization(); };
  env->hooks = makeRuntimeHooks(c, std::move(tun));
  env->afterFrame = [](std::function<void()> job) { runAfterFrame(std::move(job)); };

  SystemHooks* hooks = c.read(systemHooksProvider);
  const bool window = options_.window != nullptr;
  hooks->hasWindow = [window] { return window; };
  if (window) {
    hooks->hideForExit = [] { return manager::Window::instance().hide(true); };
    hooks->hideWindow = [] { startTask(manager::Window::instance().hide()); };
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

namespace {

// A layer owning a QObject that may also have a parent: whichever goes first, it goes once.
template <typename T>
ManagerLayer objectLayer(T* object) {
  QPointer<T> guard(object);
  return ManagerLayer(static_cast<void*>(object), [guard](void*) { delete guard.data(); });
}

}  // namespace

ManagerFactories AppHost::processManagers() {
  ManagerFactories f = options_.managers;
  QPointer<QWidget> window = options_.window;
  f.env = [window](state::Container& c) -> ManagerLayer { return std::make_shared<AppEnvLayer>(c, window); };
  if (!f.locale) {
    f.locale = [](state::Container& c) -> ManagerLayer { return objectLayer(new manager::LocaleManager(c)); };
  }
  if (!f.theme && window) {
    f.theme = [window](state::Container& c) -> ManagerLayer {
      return objectLayer(new manager::ThemeManager(c, window));
    };
  }
  if (!f.window && window) {
    f.window = [](state::Container& c) -> ManagerLayer {
      manager::WindowManager::Hooks hooks;
      hooks.glue = &manager::Window::instance();
      hooks.handleClose = [&c] { return c.notifier(systemActionProvider).handleClose(); };
      hooks.handleExit = [&c] { return c.notifier(systemActionProvider).handleExit(); };
      hooks.exitStarted = [&c] { return c.notifier(systemActionProvider).exitStarted(); };
      hooks.savePreferencesDebounced = [&c] { c.notifier(storeActionProvider).savePreferencesDebounce(); };
      hooks.updateAutoLaunch = [](bool on) { return AutoLaunch::instance().updateStatus(on); };
      return std::make_shared<manager::WindowManager>(c, std::move(hooks));
    };
  }
  if (!f.appState) {
    f.appState = [](state::Container& c) -> ManagerLayer { return objectLayer(new manager::AppStateManager(c)); };
  }
  if (!f.core) {
    f.core = [](state::Container& c) -> ManagerLayer { return objectLayer(new manager::CoreManager(c)); };
  }
  if (!f.connectivity) {
    f.connectivity = [](state::Container& c) -> ManagerLayer {
      struct ConnectivityLayer {
        std::unique_ptr<manager::ConnectivityChangeHandler> handler;
        std::unique_ptr<manager::ConnectivityManager> manager;
        ~ConnectivityLayer() { manager.reset(); }  // the reports stop before their sink goes
      };
      auto layer = std::make_shared<ConnectivityLayer>();
      layer->handler = std::make_unique<manager::ConnectivityChangeHandler>(c);
      manager::ConnectivityChangeHandler* handler = layer->handler.get();
      layer->manager = std::make_unique<manager::ConnectivityManager>(
          c, [handler](manager::ConnectivityResults r) { handler->handle(r); });
      return layer;
    };
  }
  manager::DesktopActionHooks actions;
  state::Container* c = container_.get();
  actions.showWindow = [] { startTask(manager::Window::instance().show()); };
  actions.toggleVisible = [] { startTask(manager::Window::instance().toggle()); };
  actions.toggleRunning = [c] {
    startTask([](state::Container* c) -> QCoro::Task<void> {
      co_await c->notifier(setupActionProvider).setRunning(!c->read(state::isStartProvider));
    }(c));
  };
  actions.changeMode = [c](Mode mode) { c->notifier(setupActionProvider).changeMode(mode); };
  actions.nextMode = [c] {
    const Mode mode = c->read(state::patchClashConfigProvider).mode;
    c->notifier(setupActionProvider).changeMode(mode == Mode::rule ? Mode::global
                                                : mode == Mode::global ? Mode::direct
                                                                       : Mode::rule);
  };
  actions.toggleSystemProxy = [c] { c->notifier(systemActionProvider).updateSystemProxy(); };
  actions.toggleTun = [c] { c->notifier(systemActionProvider).updateTun(); };
  actions.toggleAutoLaunch = [c] { c->notifier(systemActionProvider).updateAutoLaunch(); };
  actions.updateProfiles = [c] { startTask(c->notifier(profilesActionProvider).updateProfiles()); };
  actions.copyProxyEnv = [c] { c->notifier(systemActionProvider).copyProxyEnv(); };
  actions.exit = [c] { startTask(c->notifier(systemActionProvider).handleExit()); };
  actions.closeWindow = [c] { startTask(c->notifier(systemActionProvider).handleClose(false)); };
  // The back action: the top route's own back handling (on the home page, its pop guard).
  actions.back = [] {
    if (auto* nav = orvia::OrviaApp::rootNavigator()) nav->maybePop();
  };
  manager::AppTray::instance().hooks = actions;

  f.tray = [](state::Container& c) -> ManagerLayer {
    struct TrayLayer {
      std::shared_ptr<manager::QtTrayPlugin> plugin;
      std::unique_ptr<manager::TrayManager> manager;
    };
    auto layer = std::make_shared<TrayLayer>();
    layer->plugin = manager::makeTrayPlugin(manager::tray(), c);
    state::Container* container = &c;
    manager::TrayManager::Hooks hooks;
    hooks.updateTray = [container]() -> QCoro::Task<void> {
      const auto traffics = container->read(state::trafficsProvider);
      std::optional<Traffic> latest;
      if (!traffics.isEmpty()) latest = traffics[traffics.size() - 1];
      co_await manager::AppTray::instance().update(container->read(manager::trayStateProvider),
                                                   container->read(state::unifiedProxyControlProvider), latest);
    };
    hooks.showWindow = [] { startTask(manager::Window::instance().show()); };
    layer->manager = std::make_unique<manager::TrayManager>(c, hooks);
    // The system action's tray refresh goes through the manager's one pass at a time.
    manager::TrayManager* tm = layer->manager.get();
    c.read(systemHooksProvider)->refreshTray = [tm](std::optional<Traffic>) { tm->requestUpdate(); };
    return layer;
  };
  f.hotKeys = [actions, window](state::Container& c) -> ManagerLayer {
    auto hotKeys = std::make_shared<manager::HotKeyManager>(c, actions);
    if (window) hotKeys->installWindowShortcuts(window);
    return hotKeys;
  };
  f.proxy = [](state::Container& c) -> ManagerLayer { return std::make_shared<ProxyManager>(c); };
  return f;
}

void AppHost::showRoot() {
  state::Container& c = *container_;
  ApplicationHooks hooks;
  hooks.attach = [this]() -> QCoro::Task<void> {
    state::Container& c = *container_;
    AttachHooks a;
    a.updateTray = [&c] { c.notifier(systemActionProvider).updateTray(); };
    a.autoUpdateProfiles = [&c] { startTask(c.notifier(profilesActionProvider).autoUpdateProfiles()); };
    a.clearUpdateDownloads = [] { startTask(clearUpdateDownloads()); };
    a.updateAutoLaunch = [](bool wanted) { startTask(AutoLaunch::instance().updateStatus(wanted)); };
    if (options_.window) {
      a.showOrHideWindow = [](bool show) {
        startTask(show ? manager::Window::instance().show() : manager::Window::instance().hide());
      };
    }
    a.preferencesAvailable = [] { return Preferences::instance().isInit(); };
    a.confirm = [this](QString title, QString text) { return confirm(std::move(title), std::move(text)); };
    a.deletePreferencesFile = []() -> QCoro::Task<void> {
      const QString path = co_await appPath().preferencesFilePath();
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
      commonPrint().attach([&c](LogLevel level, const QString& line) {
        Log log = Log::app(line);
        log.logLevel = level;
        c.notifier(state::logsProvider).add(log);
      });
    };
    co_await bootstrap_->attach(std::move(a));
  };
  hooks.autoUpdateProfiles = [&c] { return c.notifier(profilesActionProvider).autoUpdateProfiles(); };
  hooks.autoUpdateResources = [&c] { return c.notifier(resourcesActionProvider).autoUpdate(); };
  hooks.showWindow = [] { startTask(manager::Window::instance().show()); };
  // The "Add profile" question takes its turn with every other dialog; the address in it
  // stands out, underlined in the scheme's primary colour.
  hooks.confirmAddProfile = [this](QString title, QString text, QString url) {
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
  QPointer<Application> root = root_;
  runAfterFrame([root] {
    if (root) startTask(root->afterFirstFrame());
  });
}

void AppHost::showError(const QString& error, const QString& trace) {
  logWarning("start-up failed: " + error);
  InitErrorActions actions;
  actions.clearData = []() -> QCoro::Task<void> {
    DatabaseHandle handle(co_await processDatabase());
    co_await clearAppData(appPath(), handle);
  };
  actions.exit = [this]() -> QCoro::Task<void> {
    co_await System::instance().exit();
    exitProcess(0);
  };
  if (options_.dialogs != DialogAnswer::ask) {
    const bool yes = options_.dialogs == DialogAnswer::confirm;
    actions.confirm = [yes](QString title, QString) -> QCoro::Task<bool> {
      logInfo(QStringLiteral("confirm: ") + title);
      co_return yes;
    };
  }
  delete startupApp_.data();
  delete root_.data();
  errorApp_ = makeInitErrorApp(error, trace, actions, options_.window);
  if (options_.window) {
    if (!options_.window->layout()) {
      auto* layout = new QVBoxLayout(options_.window);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    options_.window->layout()->addWidget(errorApp_);
    if (manager::desktopWindow().hasPlatform()) {
      manager::Window::instance().initFailureExit = [this] { exitProcess(0); };
      startTask(manager::Window::instance().showInitFailure());
    } else {
      options_.window->show();
    }
  }
}

}  // namespace veldra::shell
