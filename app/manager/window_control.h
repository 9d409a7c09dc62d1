#pragma once
// The application's one handle on its main window: start-up preparation (URL schemes,
// frameless title bar, restored or default size and position, close interception), show,
// hide and toggle through one serial queue, the normal geometry for saving, the backdrop
// effect, and the plain window of the start-up error page.

#include <QPointF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/completion.h"
#include "manager/desktop_window.h"
#include "models/app_state.h"
#include "models/theme_props.h"

namespace veldra::manager {

inline constexpr QSizeF kDefaultWindowSize{864, 650};
inline constexpr QSizeF kInitFailureWindowSize{680, 580};

// The default size: the primary display's visible size clamped to 864 × 650.
QSizeF defaultWindowSize(ScreenInfo& screens);
// Where a saved window goes back to: none when neither saved corner lies on a display.
std::optional<QPointF> restoredWindowPosition(const WindowProps& saved, const std::vector<DisplayInfo>& displays,
                                              double currentScale);

// Show, hide and toggle strictly one after another; a failed step never blocks the next.
// Without a tray host a hidden window could not be brought back: a hide that is not the
// exit's minimises the window instead (it stays in the taskbar), and a toggle shows a
// minimised window. The user is told why once, when the window comes back after the first
// close it minimised (a notice shown while it goes would not be seen); a minimise the user
// did not ask for by closing (a silent start, a toggle) tells nothing.
class WindowVisibilityController : public WindowListener {
 public:
  explicit WindowVisibilityController(DesktopWindow& window) : window_(window) {}
  QCoro::Task<void> show();
  QCoro::Task<void> hide(bool forExit = false);
  // The user's close that hides the window (not the exit's).
  QCoro::Task<void> hideOnClose();
  QCoro::Task<void> toggle();
  bool idle() const { return !tail_.has_value(); }

  // Whether a tray host takes the icon (none known: there is one).
  void setTrayHostMissing(bool missing) { trayHostMissing_ = missing; }
  bool trayHostMissing() const { return trayHostMissing_; }
  // Told once, when the window is back after a close minimised it for want of a tray.
  std::function<void()> onMinimizedWithoutTray;
  bool minimizedWithoutTray() const { return minimizedWithoutTray_; }

  // Back from the minimise: a show alone (the native window made anew) is no return.
  void onWindowRestore() override { tellIfBack(); }

 private:
  QCoro::Task<void> enqueue(std::function<QCoro::Task<void>()> step);
  QCoro::Task<void> showStep();
  QCoro::Task<void> hideStep(bool forExit, bool onClose = false);

  void tellIfBack();

  DesktopWindow& window_;
  std::optional<Completion<>> tail_;
  bool trayHostMissing_ = false;
  bool minimizedWithoutTray_ = false;
  bool told_ = false;
  Subscription listening_;  // while a notice is due
};

class Window {
 public:
  static Window& instance();
  explicit Window(DesktopWindow& window = desktopWindow());
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  QCoro::Task<void> init(WindowProps saved);
  QCoro::Task<void> show() { return visibility_.show(); }
  QCoro::Task<void> hide(bool forExit = false);
  QCoro::Task<void> hideOnClose() { return visibility_.hideOnClose(); }
  QCoro::Task<void> toggle() { return visibility_.toggle(); }
  QCoro::Task<void> close() { return window_.close(); }
  QCoro::Task<std::optional<WindowProps>> captureNormalGeometry(WindowProps current);
  QCoro::Task<void> showInitFailure();
  // The opacity the application's surfaces use: 0.5 with an effect, none without.
  QCoro::Task<std::optional<double>> setBlur(Brightness brightness, bool enabled, qint64 tint);

  bool initialised() const { return initialised_; }
  WindowVisibilityController& visibility() { return visibility_; }

  // The device pixel ratio of the main view (1 when there is none).
  std::function<double()> currentScale;
  // Registers the URL schemes (synchronous, handles its own failures).
  std::function<void()> registerUrlSchemes;
  // The start-up failure's exit: the system facade's exit, then the process ends with 0.
  std::function<void()> initFailureExit;

 private:
  QCoro::Task<void> restorePosition(const WindowProps& saved);

  DesktopWindow& window_;
  WindowVisibilityController visibility_;
  bool initialised_ = false;
  std::optional<WindowEffect> effect_;
  class InitFailureWindowListener;
  std::unique_ptr<InitFailureWindowListener> initFailureWindowListener_;
  Subscription initFailureListener_;  // after its listener: ends first
};

// Runs a window task to its end on its own; a failure is logged as "<what> failed: <reason>".
void runLoggingFailure(QCoro::Task<void> task, QString what);

}  // namespace veldra::manager
