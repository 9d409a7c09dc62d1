// The process's manager layers (AppHost::processManagers): apart from the rest of the host,
// whose unit the manager headers and their lambdas made the slowest to compile.
#include <QLabel>
#include <QPointer>

#include "actions/profiles_action.h"
#include "actions/proxies_action.h"
#include "actions/proxy_manager.h"
#include "actions/setup_action.h"
#include "actions/store_action.h"
#include "actions/system_action.h"
#include "base/completion.h"
#include "manager/app_state_manager.h"
#include "manager/connectivity_manager.h"
#include "manager/core_manager.h"
#include "manager/hotkey_manager.h"
#include "manager/locale_manager.h"
#include "manager/theme_manager.h"
#include "manager/tray_manager.h"
#include "manager/tray_menu.h"
#include "manager/tray_plugin.h"
#include "manager/window_control.h"
#include "manager/window_manager.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "shell/app_host.h"
#include "state/guarded_run.h"
#include "state/providers/core_params.h"
#include "state/providers/group_views.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/auto_launch.h"
#include "views/config/general_view.h"
#include "base/start_task.h"

namespace veldra::shell {

using namespace veldra::actions;

namespace {

// The "SAFE MODE" corner ribbon over every page while safe mode is on.
class AppEnvLayer {
 public:
  // The callback captures this, so the subscription is a member of the layer and cannot outlast
  // it. Each new value of the safe mode provider goes through show, which copes with repeats.
  AppEnvLayer(state::Container& container, QWidget* window) : window_(window) {
    subscription_ = container.listen(
        state::safeModeProvider, [this](const std::optional<bool>&, bool safe) { show(safe); }, true);
  }
  // The ribbon is a child of the window, which may go first and take the ribbon with it. The
  // QPointer is null by then and the delete does nothing.
  ~AppEnvLayer() { delete ribbon_; }

 private:
  void show(bool safe) {
    if (!safe || !window_) {
      delete ribbon_;
      ribbon_ = nullptr;
      return;
    }
    // A repeated true keeps the ribbon already on the window instead of stacking a second one.
    if (ribbon_) return;
    ribbon_ = new QLabel(QStringLiteral("SAFE MODE"), window_);
    QFont font = ribbon_->font();
    font.setPixelSize(10);
    font.setWeight(QFont::Black);
    ribbon_->setFont(font);
    ribbon_->setStyleSheet(QStringLiteral("QLabel { color: white; background: #C62828; padding: 2px 18px; }"));
    // The ribbon lies over the page's top right corner, so clicks there have to pass through to
    // the controls beneath.
    ribbon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label takes its final size before the move, because its width sets the position: in a
    // window 1000 wide, a ribbon of 90 starts at x = 910 and ends flush with the right edge.
    ribbon_->adjustSize();
    ribbon_->move(window_->width() - ribbon_->width(), 0);
    ribbon_->raise();
    ribbon_->show();
  }

  QPointer<QWidget> window_;
  QPointer<QLabel> ribbon_;
  Subscription subscription_;
};

// A layer owning a QObject that may also have a parent: whichever goes first, it goes once.
template <typename T>
ManagerLayer objectLayer(T* object) {
  // The guard lives in the layer's deleter. If a parent has already destroyed the object, the
  // guard is null and releasing the layer deletes nothing; otherwise the delete goes through T, so
  // the right destructor runs although the layer holds a void pointer.
  QPointer<T> guard(object);
  return ManagerLayer(static_cast<void*>(object), [guard](void*) { delete guard.data(); });
}

// The system settings (with "Minimize on exit") over whatever the window shows.
void openSystemSettings(state::Container& c) {
  orvia::Navigator* root = orvia::OrviaApp::rootNavigator();
  if (!root) return;
  (void)orvia::showExtend(root, [&c](QWidget* parent) -> QWidget* { return new GeneralView(c, parent); });
}

}  // namespace

manager::DesktopActionHooks desktopActionHooks(state::Container& container) {
  manager::DesktopActionHooks actions;
  // The lambdas copy this pointer, not the local reference, and look up their notifier each time
  // they run. The container must therefore outlive every copy of the returned hooks.
  state::Container* c = &container;
  actions.showWindow = [] { startTask(manager::Window::instance().show()); };
  actions.toggleVisible = [c] { c->notifier(systemActionProvider).updateVisible(); };
  actions.toggleRunning = [c] {
    // The pointer is passed as a parameter and not captured: parameters are copied into the
    // coroutine's frame, while captures would die with this temporary lambda at the end of the
    // statement, before a suspended coroutine resumes.
    startTask([](state::Container* c) -> QCoro::Task<void> {
      co_await c->notifier(setupActionProvider).setRunning(!c->read(state::isStartProvider));
    }(c));
  };
  actions.changeMode = [c](Mode mode) { c->notifier(setupActionProvider).changeMode(mode); };
  actions.nextMode = [c] {
    // The mode is read when the hook runs, so repeated presses walk the whole ring: rule to
    // global, global to direct, direct back to rule.
    const Mode mode = c->read(state::patchClashConfigProvider).mode;
    c->notifier(setupActionProvider).changeMode(mode == Mode::rule ? Mode::global
                                                : mode == Mode::global ? Mode::direct
                                                                       : Mode::rule);
  };
  actions.toggleSystemProxy = [c] { c->notifier(systemActionProvider).updateSystemProxy(); };
  actions.toggleTun = [c] { c->notifier(systemActionProvider).updateTun(); };
  actions.toggleAutoLaunch = [c] { c->notifier(systemActionProvider).updateAutoLaunch(); };
  actions.delayTestGroups = [c] {
    startTask(c->notifier(proxiesActionProvider).delayTestGroups(c->read(state::currentGroupsStateProvider).value));
  };
  // Guarded: the first subscription that fails stops the pass, and the user is told why.
  actions.updateProfiles = [c] {
    // The true result only marks a pass that reached its end; an exception from updateProfiles
    // skips it and travels on to safeRun.
    std::function<QCoro::Task<bool>()> job = [c]() -> QCoro::Task<bool> {
      co_await c->notifier(profilesActionProvider).updateProfiles();
      co_return true;
    };
    // As with toggleRunning, the job enters the coroutine as a by-value parameter, so it is still
    // there after the temporary lambda is gone.
    startTask([](std::function<QCoro::Task<bool>()> run) -> QCoro::Task<void> {
      co_await state::GlobalState::instance().safeRun<bool>(std::move(run));
    }(std::move(job)));
  };
  actions.copyProxyEnv = [c] { c->notifier(systemActionProvider).copyProxyEnv(); };
  actions.exit = [c] { startTask(c->notifier(systemActionProvider).handleExit()); };
  actions.closeWindow = [c] { startTask(c->notifier(systemActionProvider).handleClose(false)); };
  // The back action: the top route's own back handling (on the home page, its pop guard).
  actions.back = [] {
    if (auto* nav = orvia::OrviaApp::rootNavigator()) nav->maybePop();
  };
  return actions;
}

// Works on a copy of the option's factories. Locale, theme, window, application state, core and
// connectivity are filled in only where the caller left them empty, while env, tray, hot keys and
// proxy are set here whatever the caller gave. The container must exist before the call, since the
// desktop hooks are bound to it below.
ManagerFactories AppHost::processManagers() {
  ManagerFactories f = options_.managers;
  QPointer<QWidget> window = options_.window;
  f.env = [window](state::Container& c) -> ManagerLayer { return std::make_shared<AppEnvLayer>(c, window); };
  if (!f.locale) {
    f.locale = [](state::Container& c) -> ManagerLayer { return objectLayer(new manager::LocaleManager(c)); };
  }
  // Without a window this factory stays empty, and the manager stack skips empty factories, so no
  // theme layer is made. The root then listens to the colour scheme, font and locale providers
  // itself.
  if (!f.theme && window) {
    f.theme = [window](state::Container& c) -> ManagerLayer {
      return objectLayer(new manager::ThemeManager(c, window));
    };
  }
  if (!f.window && window) {
    f.window = [](state::Container& c) -> ManagerLayer {
      manager::WindowManager::Hooks hooks;
      hooks.glue = &manager::Window::instance();
      // Close and exit return their tasks instead of starting them, so the window manager can wait
      // for the end of the sequence. The lambdas refer to the container itself, which must outlive
      // this layer.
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
      // The reports reach the handler through this plain pointer. It stays valid because the
      // handler is made first, sits on the heap and is released by the layer only after the
      // manager.
      manager::ConnectivityChangeHandler* handler = layer->handler.get();
      layer->manager = std::make_unique<manager::ConnectivityManager>(
          c, [handler](manager::ConnectivityResults r) { handler->handle(r); });
      return layer;
    };
  }
  // One set of hooks serves both the tray's items and the hot keys, so the same action behaves
  // alike from either place. The tray's copy is set here, before the stack builds any layer.
  const manager::DesktopActionHooks actions = desktopActionHooks(*container_);
  manager::AppTray::instance().hooks = actions;

  f.tray = [](state::Container& c) -> ManagerLayer {
    struct TrayLayer {
      // Members go in reverse order, so the tray manager ends before the layer lets go of the
      // plugin.
      std::shared_ptr<manager::QtTrayPlugin> plugin;
      std::unique_ptr<manager::TrayManager> manager;
    };
    auto layer = std::make_shared<TrayLayer>();
    layer->plugin = manager::makeTrayPlugin(manager::tray(), c, [container = &c] { openSystemSettings(*container); });
    state::Container* container = &c;
    manager::TrayManager::Hooks hooks;
    hooks.updateTray = [container]() -> QCoro::Task<void> {
      const auto traffics = container->read(state::trafficsProvider);
      std::optional<Traffic> latest;
      // An empty traffic list leaves the value unset, which also avoids an index of -1. With three
      // samples the one at index 2, the newest, is taken.
      if (!traffics.isEmpty()) latest = traffics[traffics.size() - 1];
      co_await manager::AppTray::instance().update(container->read(manager::trayStateProvider),
                                                   container->read(state::unifiedProxyControlProvider), latest);
    };
    hooks.showWindow = [] { startTask(manager::Window::instance().show()); };
    layer->manager = std::make_unique<manager::TrayManager>(c, hooks);
    // The system action's tray refresh goes through the manager's one pass at a time.
    manager::TrayManager* tm = layer->manager.get();
    // The traffic handed in is dropped: updateTray above reads the latest sample from the
    // container when it runs.
    c.read(systemHooksProvider)->refreshTray = [tm](std::optional<Traffic>) { tm->requestUpdate(); };
    return layer;
  };
  f.hotKeys = [actions, window](state::Container& c) -> ManagerLayer {
    auto hotKeys = std::make_shared<manager::HotKeyManager>(c, actions);
    // The window is tracked by a QPointer, so a window that was absent or is already destroyed
    // just means no window shortcuts; the hot key layer is made all the same.
    if (window) hotKeys->installWindowShortcuts(window);
    return hotKeys;
  };
  f.proxy = [](state::Container& c) -> ManagerLayer { return std::make_shared<ProxyManager>(c); };
  return f;
}

}  // namespace veldra::shell
