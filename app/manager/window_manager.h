#pragma once
// The manager layer that turns the main window's events into application behaviour: close
// and terminate requests, the published visibility, the saved geometry (captured 120 ms after
// the window last moved or resized, never from a maximised, minimised or full-screen window),
// the backdrop effect and the launch-at-login setting.
//
// Hosting: the root creates one `WindowManager` for the life of the manager stack, after the
// theme layer's objects and before the tray's (so it is destroyed after them), with
//   WindowManager::Hooks hooks;
//   hooks.glue = &Window::instance();                       // none where there is no window
//   hooks.handleClose = [&c] { return c.notifier(actions::systemActionProvider).handleClose(); };
//   hooks.handleExit = [&c] { return c.notifier(actions::systemActionProvider).handleExit(); };
//   hooks.exitStarted = [&c] { return c.notifier(actions::systemActionProvider).exitStarted(); };
//   hooks.savePreferencesDebounced = [&c] { c.notifier(actions::storeActionProvider).savePreferencesDebounce(); };
//   hooks.updateAutoLaunch = [](bool on) { return AutoLaunch::instance().updateStatus(on); };
// It draws nothing: the page passes through it unchanged.

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "lifetime/lifetime.h"
#include "base/timing.h"
#include "manager/desktop_window.h"
#include "manager/theme_providers.h"
#include "manager/window_control.h"
#include "state/container/provider.h"

namespace veldra::manager {

inline constexpr Millis kGeometryCaptureDelay{120};

class WindowManager : public WindowListener {
 public:
  struct Hooks {
    Window* glue = nullptr;                            // the window glue; null: none
    std::function<QCoro::Task<void>()> handleClose;    // hide or exit, by the close setting
    std::function<QCoro::Task<void>()> handleExit;     // the exit sequence
    std::function<bool()> exitStarted;                 // an exit sequence exists
    std::function<void()> savePreferencesDebounced;    // the settings' debounced save
    std::function<QCoro::Task<void>(bool)> updateAutoLaunch;  // empty: no launch-at-login component
  };

  // `debouncer` defaults to the shared one; timers run on appClock().
  WindowManager(state::Container& container, Hooks hooks, DesktopWindow& window = desktopWindow(),
                Debouncer* debouncer = nullptr);
  ~WindowManager() override;
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool captureScheduled() const { return captureTimer_.has_value(); }

  void onWindowClose() override;
  void onWindowShouldTerminate() override;
  void onWindowActivate() override;
  void onWindowShow() override;
  void onWindowHide() override;
  void onWindowMinimize() override;
  void onWindowRestore() override;
  void onWindowMaximize() override;
  void onWindowUnmaximize() override;
  void onWindowGeometryChanged() override;
  void onWindowEnterFullScreen() override;

 private:
  QCoro::Task<void> applyWindowBlur(WindowBlurRequest request);
  QCoro::Task<void> syncWindowVisibility();
  void markWindowHidden();
  void scheduleWindowGeometryCapture();
  void invalidateWindowGeometryCapture();
  QCoro::Task<void> captureWindowGeometry(int generation);
  // Starts an operation that nobody awaits; its failure is logged under `what`.
  void detach(QCoro::Task<void> task, QString what);

  state::Container& container_;
  Hooks hooks_;
  DesktopWindow& window_;
  Debouncer* debouncer_;
  int geometryGeneration_ = 0;
  int effectGeneration_ = 0;
  int visibilityGeneration_ = 0;
  std::optional<TimerHandle> captureTimer_;
  Lifetime lifetime_;  // last: its watches end first
};

}  // namespace veldra::manager
