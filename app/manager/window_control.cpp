#include "manager/window_control.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cmath>

#include "base/async.h"
#include "base/common_print.h"
#include "system/url_schemes.h"

namespace veldra::manager {

QSizeF defaultWindowSize(ScreenInfo& screens) {
  try {
    const DisplayInfo primary = screens.primaryDisplay();
    const QSizeF visible = primary.visibleSize.value_or(primary.size);
    return QSizeF(std::min(kDefaultWindowSize.width(), visible.width()), std::min(kDefaultWindowSize.height(), visible.height()));
  } catch (...) {
    return kDefaultWindowSize;
  }
}

std::optional<QPointF> restoredWindowPosition(const WindowProps& saved, const std::vector<DisplayInfo>& displays,
                                              double currentScale) {
  if (!saved.left || !saved.top) return std::nullopt;
  const double scale = saved.scale.value_or(currentScale);
  const QPointF topLeft(*saved.left * scale, *saved.top * scale);
  const QSizeF size = saved.size();
  const QPointF bottomRight = topLeft + QPointF(size.width() * scale, size.height() * scale);
  for (const DisplayInfo& d : displays) {
    if (!d.visiblePosition) continue;
    const double s = d.scaleFactor.value_or(1.0);
    const QRectF r(d.visiblePosition->x() * s, d.visiblePosition->y() * s, d.size.width() * s, d.size.height() * s);
    const auto contains = [&](const QPointF& p) {
      return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
    };
    if (contains(topLeft) || contains(bottomRight)) return topLeft / currentScale;
  }
  return std::nullopt;
}

QCoro::Task<void> WindowVisibilityController::enqueue(std::function<QCoro::Task<void>()> step) {
  const std::optional<Completion<>> previous = tail_;
  Completion<> done;  // the step's end, its failure swallowed
  tail_ = done;
  if (previous) co_await previous->wait();
  std::exception_ptr failure;
  try {
    co_await step();
  } catch (...) {
    failure = std::current_exception();
  }
  done.complete();
  if (tail_ && tail_->sameAs(done)) tail_.reset();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> WindowVisibilityController::showStep() {
  co_await window_.show();
  co_await window_.focus();
  co_await window_.setSkipTaskbar(false);
}

QCoro::Task<void> WindowVisibilityController::hideStep(bool forExit, bool onClose) {
  if (!forExit && trayHostMissing_) {
    if (onClose && !minimizedWithoutTray_) {
      minimizedWithoutTray_ = true;
      listening_ = window_.addListener(this);
    }
    co_await window_.minimize();
    co_await window_.setSkipTaskbar(false);
    co_return;
  }
  co_await window_.hide();
  co_await window_.setSkipTaskbar(true);  // a hidden window lives on in the tray
}

void WindowVisibilityController::tellIfBack() {
  if (told_ || !minimizedWithoutTray_) return;
  told_ = true;
  listening_.reset();
  if (onMinimizedWithoutTray) onMinimizedWithoutTray();
}

QCoro::Task<void> WindowVisibilityController::show() {
  co_await enqueue([this] { return showStep(); });
}

QCoro::Task<void> WindowVisibilityController::hide(bool forExit) {
  co_await enqueue([this, forExit] { return hideStep(forExit); });
}

QCoro::Task<void> WindowVisibilityController::hideOnClose() {
  co_await enqueue([this] { return hideStep(false, true); });
}

QCoro::Task<void> WindowVisibilityController::toggle() {
  co_await enqueue([this]() -> QCoro::Task<void> {
    bool shown = co_await window_.isVisible();
    // Without a tray the window is never hidden, only minimised: a minimised one comes back.
    if (shown && trayHostMissing_) shown = !(co_await window_.isMinimized());
    if (shown) {
      co_await hideStep(false);
    } else {
      co_await showStep();
    }
  });
}

// Closing the start-up error window runs this window's failure exit.
class Window::InitFailureWindowListener : public WindowListener {
 public:
  explicit InitFailureWindowListener(Window& owner) : owner_(owner) {}
  void onWindowClose() override {
    if (owner_.initFailureExit) owner_.initFailureExit();
  }

 private:
  Window& owner_;
};

Window::~Window() = default;

Window& Window::instance() {
  static Window window;
  return window;
}

Window::Window(DesktopWindow& window)
    : currentScale([] { return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0; }),
      registerUrlSchemes([] { Protocol::instance().registerWindows(); }),
      window_(window),
      visibility_(window) {}

QCoro::Task<void> Window::init(WindowProps saved) {
  // Registration runs the desktop's tools (a few hundred ms each): off the way to the first frame.
  if (registerUrlSchemes) (void)Completion<>::from(runInWorker(registerUrlSchemes));
  co_await window_.ensureInitialized();
  initialised_ = true;
  co_await window_.setTitleBarStyle(TitleBarStyle::hidden);
  const QSizeF size = saved.savedSize().value_or(defaultWindowSize(window_.screens()));
  co_await window_.setBounds(std::nullopt, size);
  co_await window_.setMinimumSize();
  co_await restorePosition(saved);
  co_await window_.setPreventClose();
}

QCoro::Task<void> Window::restorePosition(const WindowProps& saved) {
  if (!initialised_) co_return;
  if (saved.left && saved.top) {
    if (const auto at = restoredWindowPosition(saved, window_.screens().allDisplays(), currentScale())) {
      co_await window_.setBounds(*at, std::nullopt);
      co_return;
    }
  }
  co_await window_.setAlignment();
}

QCoro::Task<void> Window::hide(bool forExit) {
  std::exception_ptr failure;
  if (forExit) {
    try {
      co_await window_.beginExit();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  co_await visibility_.hide(forExit);
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<std::optional<WindowProps>> Window::captureNormalGeometry(WindowProps current) {
  auto maximized = window_.isMaximized();
  auto fullScreen = window_.isFullScreen();
  auto minimized = window_.isMinimized();
  const bool m = co_await maximized;
  const bool f = co_await fullScreen;
  const bool n = co_await minimized;
  if (m || f || n) co_return std::nullopt;
  const QRectF bounds = co_await window_.getBounds();
  const double width = bounds.right() - bounds.left();
  const double height = bounds.bottom() - bounds.top();
  if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) co_return std::nullopt;
  WindowProps next = current;
  next.width = width;
  next.height = height;
  if (std::isfinite(bounds.left()) && std::isfinite(bounds.top()) && initialised_) {
    next.left = bounds.left();
    next.top = bounds.top();
    next.scale = currentScale();
  }
  co_return next;
}


QCoro::Task<void> Window::showInitFailure() {
  // The listener belongs to this window: it goes with it, and its subscription ends first.
  if (!initFailureWindowListener_) initFailureWindowListener_ = std::make_unique<InitFailureWindowListener>(*this);
  initFailureListener_ = window_.addListener(initFailureWindowListener_.get());
  try {
    co_await window_.ensureInitialized();
    co_await window_.setPreventClose();
    co_await window_.setTitleBarStyle(TitleBarStyle::normal);
    if (co_await window_.isVisible()) co_return;
    co_await window_.setBounds(std::nullopt, kInitFailureWindowSize);
    co_await window_.setAlignment();
    co_await window_.show();
    co_await window_.focus();
  } catch (const std::exception& e) {
    logWarning(QStringLiteral("show init failure window failed ") + compactError(e));
  }
}

QCoro::Task<std::optional<double>> Window::setBlur(Brightness brightness, bool enabled, qint64 tint) {
  WindowEffect effect = WindowEffect::none;
  if (enabled) {
    if (effect_) {
      effect = *effect_;
    } else {
      for (WindowEffect candidate : {WindowEffect::mica, WindowEffect::blur}) {
        if (co_await window_.isEffectSupported(candidate)) {
          effect_ = candidate;
          effect = candidate;
          break;
        }
      }
    }
  }
  const quint32 tinted = (static_cast<quint32>(tint) & 0x00FFFFFFu) | (quint32(qRound(0.5 * 255)) << 24);
  co_await window_.setEffect(effect, brightness == Brightness::dark, tinted);
  if (effect == WindowEffect::none) co_return std::nullopt;
  co_return 0.5;
}

void runLoggingFailure(QCoro::Task<void> task, QString what) {
  auto run = [](QCoro::Task<void> t, QString label) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      logWarning(label + QStringLiteral(" failed: ") + compactError(std::current_exception()));
    }
  };
  (void)Completion<>::from(run(std::move(task), std::move(what)));
}

}  // namespace veldra::manager
