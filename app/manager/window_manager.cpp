/*
 * Listens to the container and to the desktop window, and answers by starting coroutines that
 * nobody awaits, whose results are published as provider state. Blur, visibility and geometry each
 * have a generation counter: the number taken at the start must still be current when the answer
 * arrives, or the answer is dropped. After a wait the code also asks a lifetime watch before it
 * touches a member, since the manager may be gone by then. The hooks are optional, and an empty
 * one turns its reaction off.
 */
#include "manager/window_manager.h"

#include "base/common_print.h"
#include "base/completion.h"
#include "state/providers/location_permissions.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra::manager {

WindowManager::WindowManager(state::Container& container, Hooks hooks, DesktopWindow& window, Debouncer* debouncer)
    : container_(container), hooks_(std::move(hooks)), window_(window), debouncer_(debouncer ? debouncer : &veldra::debouncer()) {
  lifetime_ += container_.listen(
      state::select(state::appSettingProvider, [](const AppSettingProps& s) { return s.autoLaunch; }),
      [this](const std::optional<bool>&, const bool& next) {
        if (!hooks_.updateAutoLaunch) return;
        // Copied so that the debounced call captures no `this`: it may run after this manager is
        // destroyed.
        auto update = hooks_.updateAutoLaunch;
        debouncer_->call(FunctionTag::autoLaunch, [update, next] { return update(next); });
      });
  lifetime_ += container_.listen(
      windowBlurRequestProvider,
      [this](const std::optional<WindowBlurRequest>& previous, const WindowBlurRequest& next) {
        // An equal request would raise effectGeneration_ and send the same blur again. With no
        // previous value there is nothing to compare, so the request is applied.
        if (previous && *previous == next) return;
        detach(applyWindowBlur(next), QStringLiteral("Window blur"));
      },
      true);
  lifetime_ += window_.addListener(this);
  // The window may have been shown before the listener was attached, so the first state is asked
  // for instead of waiting for an event.
  detach(syncWindowVisibility(), QStringLiteral("Window visibility"));
}

WindowManager::~WindowManager() {
  invalidateWindowGeometryCapture();
  // The pending launch-at-login update belongs to the shared debouncer and may still run.
}

void WindowManager::detach(QCoro::Task<void> task, QString what) { runLoggingFailure(std::move(task), std::move(what)); }

QCoro::Task<void> WindowManager::applyWindowBlur(WindowBlurRequest request) {
  if (!hooks_.glue) co_return;
  // Two requests take 1 and 2; if the answer to 1 comes last, 1 no longer equals the counter and
  // level 2 stays published.
  const int generation = ++effectGeneration_;
  const LifeWatch alive = lifetime_.watch();
  std::optional<double> level;
  try {
    level = co_await hooks_.glue->setBlur(request.brightness, request.enabled, request.tint);
  } catch (...) {
    logWarning(QStringLiteral("Window blur failed: ") + compactError(std::current_exception()));
    // A failure is published too, as no level, so the provider does not keep the level of an
    // earlier effect.
    level = std::nullopt;
  }
  // `alive` has to be tested first: the counter is a member and must not be read once the manager
  // is gone.
  if (!alive || generation != effectGeneration_) co_return;
  container_.notifier(state::windowBlurProvider).setState(level);
}

QCoro::Task<void> WindowManager::syncWindowVisibility() {
  const int generation = ++visibilityGeneration_;
  const LifeWatch alive = lifetime_.watch();
  bool visible = false;
  bool minimized = false;
  try {
    // QCoro tasks start when they are created, so both queries are under way before the first
    // wait.
    auto visibleQuery = window_.isVisible();
    auto minimizedQuery = window_.isMinimized();
    visible = co_await std::move(visibleQuery);
    minimized = co_await std::move(minimizedQuery);
  } catch (...) {
    logWarning(QStringLiteral("Window visibility check failed: ") + compactError(std::current_exception()));
    co_return;
  }
  if (!alive || generation != visibilityGeneration_) co_return;
  // A minimised window counts as not visible even when the window itself reports visible.
  container_.notifier(state::desktopWindowVisibleProvider).set(visible && !minimized);
}

void WindowManager::markWindowHidden() {
  ++visibilityGeneration_;  // an answer still under way is stale now
  container_.notifier(state::desktopWindowVisibleProvider).set(false);
}

// Every call restarts the delay, so a drag ends in one capture: with moves at 0, 50 and 100 ms it
// starts at 220 ms.
void WindowManager::scheduleWindowGeometryCapture() {
  const int generation = ++geometryGeneration_;
  if (captureTimer_) captureTimer_->cancel();
  captureTimer_ = appClock().schedule(kGeometryCaptureDelay, [this, generation, alive = lifetime_.watch()] {
    if (!alive) return;
    // Cleared before the capture starts, so captureScheduled() tells only of a waiting timer, not
    // of a capture in progress.
    captureTimer_.reset();
    detach(captureWindowGeometry(generation), QStringLiteral("Window geometry capture"));
  });
}

// Cancelling the timer stops a capture that has not begun; raising the counter also discards one
// that is already waiting for the glue.
void WindowManager::invalidateWindowGeometryCapture() {
  ++geometryGeneration_;
  if (captureTimer_) captureTimer_->cancel();
  captureTimer_.reset();
}

QCoro::Task<void> WindowManager::captureWindowGeometry(int generation) {
  if (!hooks_.glue) co_return;
  const LifeWatch alive = lifetime_.watch();
  const WindowProps current = container_.read(state::windowSettingProvider);
  std::optional<WindowProps> captured;
  try {
    captured = co_await hooks_.glue->captureNormalGeometry(current);
  } catch (...) {
    logWarning(QStringLiteral("Window geometry capture failed: ") + compactError(std::current_exception()));
    co_return;
  }
  // An empty result means there is nothing to store, and the saved geometry stays as it was.
  if (!alive || generation != geometryGeneration_ || !captured) co_return;
  container_.notifier(state::windowSettingProvider).setState(*captured);
}

// ---- window events

void WindowManager::onWindowClose() {
  if (hooks_.handleClose) detach(hooks_.handleClose(), QStringLiteral("Window close handling"));
}

void WindowManager::onWindowShouldTerminate() {
  if (hooks_.handleExit) detach(hooks_.handleExit(), QStringLiteral("Exit"));
}

void WindowManager::onWindowActivate() {
  if (hooks_.exitStarted && hooks_.exitStarted()) return;  // a closing window stays hidden
  if (hooks_.glue) detach(hooks_.glue->show(), QStringLiteral("Window show"));
}

void WindowManager::onWindowShow() { detach(syncWindowVisibility(), QStringLiteral("Window visibility")); }

void WindowManager::onWindowHide() { markWindowHidden(); }

void WindowManager::onWindowMinimize() {
  markWindowHidden();
  // A capture left over from a move just before would otherwise run while the window is minimised.
  invalidateWindowGeometryCapture();
  if (hooks_.savePreferencesDebounced) hooks_.savePreferencesDebounced();
}

void WindowManager::onWindowRestore() {
  detach(syncWindowVisibility(), QStringLiteral("Window visibility"));
  scheduleWindowGeometryCapture();
}

void WindowManager::onWindowMaximize() {
  invalidateWindowGeometryCapture();
  detach(syncWindowVisibility(), QStringLiteral("Window visibility"));
  detach(window_.setRoundedCorners(false), QStringLiteral("Window corners"));
}

void WindowManager::onWindowUnmaximize() {
  detach(window_.setRoundedCorners(true), QStringLiteral("Window corners"));
  scheduleWindowGeometryCapture();
}

void WindowManager::onWindowGeometryChanged() { scheduleWindowGeometryCapture(); }

void WindowManager::onWindowEnterFullScreen() { invalidateWindowGeometryCapture(); }

}  // namespace veldra::manager
