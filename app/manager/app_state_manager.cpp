/*
 * Turns Qt's window, focus, exposure and palette events into a lifecycle state and brightness
 * notices, and carries them into the state container. The source gathers a burst of events into
 * one queued check and reports a state only when it differs from the last; the manager sets the
 * foreground flag from it and does further refreshing on resumed. The manager's constructor fills
 * the empty hooks before it registers listeners, because these call them unchecked, apart from
 * icon warming. Work put off to a microtask or a frame carries a lifetime watch and does nothing
 * once the manager is gone.
 */
#include "manager/app_state_manager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QWindow>

#include "actions/proxies_action.h"
#include "actions/setup_action.h"
#include "base/completion.h"
#include "orvia_ui/runtime/platform_brightness.h"
#include "orvia_ui/runtime/window_exposure.h"
#include "state/collections/resources.h"
#include "state/providers/group_views.h"
#include "state/providers/core_params.h"
#include "state/providers/location_permissions.h"
#include "state/providers/route_tracker.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra::manager {

// Losing focus alone does not leave the foreground: a window still seen beside another program's
// active one is inactive, which gives true.
bool isForeground(std::optional<AppLifecycleState> state) {
  if (!state) return true;
  switch (*state) {
    case AppLifecycleState::resumed:
    case AppLifecycleState::inactive: return true;
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
    case AppLifecycleState::detached: return false;
  }
  return true;
}

// Without an application object the answer is light, and the kit's PlatformBrightness is not
// asked.
Brightness platformBrightness() {
  if (!QCoreApplication::instance()) return Brightness::light;
  return orvia::PlatformBrightness::instance().isDark() ? Brightness::dark : Brightness::light;
}

// ---- Qt's lifecycle

QtAppLifecycleSource::QtAppLifecycleSource(QObject* parent) : QObject(parent) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // With no application, or one without a GUI, nothing is connected, last_ stays empty and
  // current() gives no state, which isForeground counts as the foreground.
  if (!app) return;
  connect(app, &QGuiApplication::applicationStateChanged, this, [this] { recheck(); });
  // Windows shown, hidden or minimised, and palette changes, reach us through the application;
  // windows covered or shown again through their exposure.
  app->installEventFilter(this);
  exposure_ = orvia::WindowExposure::instance().listen([this] { recheck(); });
  desktopBrightness_ = orvia::PlatformBrightness::instance().listen([this] {
    if (onBrightness_) onBrightness_();
  });
  // The baseline for recheck(): only a departure from this state is reported, so a subscriber has
  // to read current() for the starting one.
  last_ = current();
}

std::optional<AppLifecycleState> QtAppLifecycleSource::current() const {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  // Shown and not minimised, and not wholly covered by other windows: seen.
  if (!orvia::WindowExposure::instance().anySeen()) return AppLifecycleState::hidden;
  // Of the five states, paused and detached never come from here.
  return QGuiApplication::applicationState() == Qt::ApplicationActive ? AppLifecycleState::resumed
                                                                     : AppLifecycleState::inactive;
}

// Holds a single pair of callbacks, so a later call replaces the earlier pair. The returned
// Subscription clears them, unless the source went first, which the watch tells it.
Subscription QtAppLifecycleSource::subscribe(std::function<void(AppLifecycleState)> onState,
                                             std::function<void()> onBrightness) {
  onState_ = std::move(onState);
  onBrightness_ = std::move(onBrightness);
  return Subscription([this, alive = lifetime_.watch()] {
    if (!alive) return;
    onState_ = nullptr;
    onBrightness_ = nullptr;
  });
}

bool QtAppLifecycleSource::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
      if (watched->isWindowType() || (watched->isWidgetType())) recheck();
      break;
    case QEvent::ApplicationPaletteChange:
    case QEvent::ThemeChange:
      // Only the event sent to the application object counts, so copies delivered to windows or
      // widgets cause no further calls.
      if (watched == QCoreApplication::instance() && onBrightness_) onBrightness_();
      break;
    default: break;
  }
  // The filter only observes. Returning true would keep the event from its receiver, anywhere in
  // the application.
  return false;
}

void QtAppLifecycleSource::recheck() {
  // Show and hide arrive in bursts (one per widget); the state is read once they settled.
  if (recheckQueued_) return;
  recheckQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the callback runs, so a change that onState_ itself causes can queue
        // another check.
        recheckQueued_ = false;
        const auto now = current();
        // A burst that ends where it began, say resumed, hidden, resumed, is not reported at all.
        if (!now || now == last_) return;
        last_ = now;
        if (onState_) onState_(*now);
      },
      Qt::QueuedConnection);
}

// ---- the manager

AppStateManager::AppStateManager(state::Container& container, QObject* parent, Options options)
    : QObject(parent), container_(container), hooks_(std::move(options.hooks)), lifecycle_(options.lifecycle) {
  using namespace veldra::state;
  Container* c = &container_;
  if (!hooks_.refreshLocationPermission) {
    hooks_.refreshLocationPermission = [c] { (void)Completion<>::from(c->notifier(locationPermissionsProvider).refresh()); };
  }
  if (!hooks_.markResumed) hooks_.markResumed = [c] { c->notifier(routeTrackerProvider).markResumed(); };
  if (!hooks_.updateGroupsDebounce) {
    hooks_.updateGroupsDebounce = [c] { c->notifier(actions::proxiesActionProvider).updateGroupsDebounce(); };
  }
  if (!hooks_.syncSuspend) hooks_.syncSuspend = [c] { c->notifier(actions::setupActionProvider).syncSuspend(); };
  if (!hooks_.platformBrightness) hooks_.platformBrightness = [] { return manager::platformBrightness(); };
  if (!hooks_.afterFrame) hooks_.afterFrame = [](std::function<void()> fn) { runAfterFrame(std::move(fn)); };
  if (!hooks_.microtask) hooks_.microtask = [](std::function<void()> fn) { postMicrotask(std::move(fn)); };
  // A source passed in stays the caller's and has to outlive the manager, which keeps the bare
  // pointer.
  if (!lifecycle_) {
    ownLifecycle_ = std::make_unique<QtAppLifecycleSource>();
    lifecycle_ = ownLifecycle_.get();
  }

  lifetime_ += lifecycle_->subscribe([this](AppLifecycleState s) { didChangeAppLifecycleState(s); },
                                     [this] { didChangePlatformBrightness(); });
  // The subscription reports changes, so the starting flag is set here. The state is read when the
  // microtask runs, which picks up a change made since construction.
  hooks_.microtask([this, alive = lifetime_.watch()] {
    if (alive) updateVisible(lifecycle_->current());
  });
  // The settings write-back listens without an initial call, so seeding saves nothing.
  writeBack_ = std::make_unique<SettingsWriteBack>(container_, std::move(options.saveConfig), options.debouncer);
  lifetime_ += container_.listen(
      groupsProvider,
      [this](const std::optional<Groups>& previous, const Groups& next) {
        // With no previous value there is nothing to compare, so the first list goes through;
        // later an equal list is skipped.
        if (previous && *previous == next) return;
        if (!hooks_.precacheIcons) return;
        QStringList icons;
        for (const Group& g : next) icons << g.icon;
        hooks_.precacheIcons(icons);
      },
      true);
  lifetime_ += container_.listen(
      iconSetsProvider,
      [this](const std::optional<AsyncValue<IconSetList>>&, const AsyncValue<IconSetList>& next) {
        // A load that has produced no value yet has no covers to warm, and the check is what
        // permits the dereference below.
        if (!next.hasValue() || !hooks_.precacheIcons) return;
        QStringList covers;
        for (const IconSet& set : *next.valueOrNull()) covers << set.cover();
        hooks_.precacheIcons(covers);
      },
      true);
  lifetime_ += container_.listen(needUpdateGroupsProvider,
                                 [this](const std::optional<NeedUpdateGroups>& previous, const NeedUpdateGroups& next) {
                                   if (!previous || *previous != next) hooks_.updateGroupsDebounce();
                                 });
  lifetime_ += container_.listen(suspendProvider, [this](const std::optional<bool>&, const bool&) { hooks_.syncSuspend(); });
}

// Defined here because the header only declares SettingsWriteBack, and unique_ptr needs the
// complete type to delete it.
AppStateManager::~AppStateManager() = default;

void AppStateManager::updateVisible(std::optional<AppLifecycleState> state) {
  container_.notifier(state::appVisibleProvider).setState(isForeground(state));
}

// Resumed also follows a mere loss of focus: resumed, inactive, resumed leaves the flag true
// throughout but refreshes the permission and marks the route state again.
void AppStateManager::didChangeAppLifecycleState(AppLifecycleState state) {
  updateVisible(state);
  if (state != AppLifecycleState::resumed) return;
  hooks_.refreshLocationPermission();
  hooks_.afterFrame([this, alive = lifetime_.watch()] {
    if (alive) hooks_.markResumed();
  });
}

void AppStateManager::didChangePlatformBrightness() {
  hooks_.afterFrame([this, alive = lifetime_.watch()] {
    // The brightness is read when the callback runs, not when the change was announced, so the
    // value stored is the current one.
    if (alive) container_.notifier(state::systemBrightnessProvider).setState(hooks_.platformBrightness());
  });
}

}  // namespace veldra::manager
