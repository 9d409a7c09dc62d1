/*
 * Carries out named commands on a widget and reports the widget's Qt events by name through a
 * callback. Commands pass from invoke() to answer(), which finishes without waiting. Events arrive
 * through one filter installed on two objects: the widget itself, for close, visibility, state and
 * geometry, and its native window, for mouse events at the border. The native window is picked up
 * at a Show event, so border handling begins there. Both are held by QPointer, because either may
 * be destroyed before the plugin.
 */
#include "manager/window_plugin.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "base/platform_channel.h"

namespace veldra::manager {

// The far edges are exclusive. With a border of 5 in an 800 x 600 window, x from 0 up to 5 is the
// left edge and x from 795 up to 800 the right one; (3, 2) gives left and top together, a corner,
// and (800, 10) lies outside and gives none.
Qt::Edges resizeEdgesAt(const QSizeF& size, const QPointF& at) {
  Qt::Edges edges;
  if (at.x() < 0 || at.y() < 0 || at.x() >= size.width() || at.y() >= size.height()) return edges;
  if (at.x() < kResizeBorder) edges |= Qt::LeftEdge;
  if (at.x() >= size.width() - kResizeBorder) edges |= Qt::RightEdge;
  if (at.y() < kResizeBorder) edges |= Qt::TopEdge;
  if (at.y() >= size.height() - kResizeBorder) edges |= Qt::BottomEdge;
  return edges;
}

namespace {
// Expects at least one edge, which handleBorder() checks first. Top left and bottom right share
// the falling diagonal, the other two corners the rising one.
Qt::CursorShape resizeCursorFor(Qt::Edges edges) {
  const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
  const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
  if (horizontal && vertical) {
    const bool falling = edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
    return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  }
  return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}
}  // namespace

// `window` must not be null. Its present state is stored so that the first state change is
// compared with what really came before.
QtWindowPlugin::QtWindowPlugin(QWidget* window, std::function<void(const QString&, const Json&)> onEvent)
    : window_(window), onEvent_(std::move(onEvent)), lastStates_(window->windowState()) {
  window->installEventFilter(this);
  // The session is ending: the application decides how to wind down.
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { emitEvent(WindowEvent::shouldTerminate); });
}

QtWindowPlugin::~QtWindowPlugin() {
  if (window_) window_->removeEventFilter(this);
  if (handle_) handle_->removeEventFilter(this);
}

// Runs only for events of `handle_`, so that pointer is set here. The result goes back to Qt as
// the filter's answer: true keeps the event from the window, false lets it through.
bool QtWindowPlugin::handleBorder(QEvent* event) {
  QWidget* w = window_;
  // Only a frameless window needs this. Maximised, full-screen and fixed-size windows (minimum
  // equal to maximum) have no border to pull.
  const bool resizable = w && w->windowFlags().testFlag(Qt::FramelessWindowHint) && !w->isMaximized() &&
                         !w->isFullScreen() && w->minimumSize() != w->maximumSize();
  const auto clearCursor = [&] {
    // The cursor is reset only if this method set it, so a cursor chosen elsewhere on the widget
    // is left alone.
    if (borderCursor_ && w) w->unsetCursor();
    borderCursor_ = false;
  };
  if (!resizable || event->type() == QEvent::Leave) {
    clearCursor();
    return false;
  }
  if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const Qt::Edges edges = resizeEdgesAt(QSizeF(handle_->size()), mouse->position());
  if (event->type() == QEvent::MouseMove) {
    if (mouse->buttons() != Qt::NoButton) return false;  // a press elsewhere is being dragged
    if (edges) {
      w->setCursor(resizeCursorFor(edges));
      borderCursor_ = true;
    } else {
      clearCursor();
    }
    // Moves are passed on even over the border, so the widgets below keep receiving them.
    return false;
  }
  // A press on the border: the window system resizes from here, when it can.
  return edges && mouse->button() == Qt::LeftButton && handle_->startSystemResize(edges);
}

void QtWindowPlugin::emitEvent(WindowEvent event) {
  if (onEvent_) onEvent_(QStringLiteral("onEvent"), Json{{"name", std::string(wireName(event))}});
}

void QtWindowPlugin::activate() { emitEvent(WindowEvent::activate); }

// answer() runs inside the coroutine, so an exception it throws is kept in the task and reaches
// the caller at its co_await.
QCoro::Task<Json> QtWindowPlugin::invoke(QString method, Json arguments) { co_return answer(method, arguments); }

// Tries the names one after another. Commands return a null value and queries their result; a
// vanished widget or an unknown name throws, so a caller can tell a failure from a command that
// has nothing to report.
Json QtWindowPlugin::answer(const QString& method, const Json& args) {
  QWidget* w = window_;
  if (!w) throw PlatformChannelException(QStringLiteral("no_window"), method + QStringLiteral(": the window is gone"));
  // A missing argument counts as false, so "show" without arguments also raises and activates the
  // window.
  const auto flag = [&](const char* key) { return args.is_object() && args.contains(key) && args[key].get<bool>(); };
  if (method == QLatin1String("ensureInitialized")) return nullptr;
  if (method == QLatin1String("show")) {
    // Only the minimised bit is cleared: a window that was maximised before it was minimised comes
    // back maximised.
    if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    if (!flag("inactive")) {
      w->raise();
      w->activateWindow();
    }
    return nullptr;
  }
  if (method == QLatin1String("focus")) {
    w->raise();
    w->activateWindow();
    return nullptr;
  }
  if (method == QLatin1String("hide")) {
    w->hide();
    return nullptr;
  }
  if (method == QLatin1String("close")) {
    // close() delivers its Close event before it returns. The flag lets exactly that event past
    // the check in eventFilter(), even while preventClose_ is set.
    closing_ = true;
    w->close();
    closing_ = false;
    return nullptr;
  }
  if (method == QLatin1String("beginExit")) {
    // From here on a Close event is no longer held back, whoever causes it.
    preventClose_ = false;
    return nullptr;
  }
  if (method == QLatin1String("startDragging")) {
    if (QWindow* handle = w->windowHandle()) handle->startSystemMove();
    return nullptr;
  }
  if (method == QLatin1String("maximize")) {
    w->showMaximized();
    return nullptr;
  }
  if (method == QLatin1String("unmaximize")) {
    w->showNormal();
    return nullptr;
  }
  if (method == QLatin1String("minimize")) {
    w->showMinimized();
    return nullptr;
  }
  if (method == QLatin1String("setFullScreen")) {
    // Leaving applies only to a window that is in full screen; showNormal() on a maximised one
    // would unmaximise it.
    if (!flag("value") && w->isFullScreen()) w->showNormal();
    if (flag("value")) w->showFullScreen();
    return nullptr;
  }
  if (method == QLatin1String("setAlwaysOnTop")) {
    // The widget's flags are set without telling Qt's widget side, which would destroy and
    // re-create the native window (the window flashes); the native window takes the hint
    // in place (on X11 the window manager's "above" state).
    const Qt::WindowFlags flags = w->windowFlags().setFlag(Qt::WindowStaysOnTopHint, flag("value"));
    if (flags == w->windowFlags()) return nullptr;
    w->overrideWindowFlags(flags);
    if (QWindow* handle = w->windowHandle()) handle->setFlags(flags);
    return nullptr;
  }
  if (method == QLatin1String("setSkipTaskbar")) {
    skipTaskbar_ = flag("value");
    return nullptr;
  }
  if (method == QLatin1String("setPreventClose")) {
    preventClose_ = flag("value");
    return nullptr;
  }
  if (method == QLatin1String("setTitleBarStyle")) {
    // Changing this flag makes Qt hide the widget, so its visibility is read beforehand and a
    // visible window is shown again. That Show event also lets eventFilter() pick up a new native
    // window.
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::FramelessWindowHint, args.value("style", std::string()) == "hidden");
    if (visible) w->show();
    return nullptr;
  }
  if (method == QLatin1String("setMinimumSize")) {
    w->setMinimumSize(qRound(args.value("width", 0.0)), qRound(args.value("height", 0.0)));
    return nullptr;
  }
  if (method == QLatin1String("setBounds")) {
    // Starts from the present rectangle, so missing keys keep their values: (100, 100, 800 x 600)
    // with only "x" = 50 becomes (50, 100, 800 x 600). Moving keeps the size, and setting the size
    // keeps the top left corner.
    QRect g = w->geometry();
    if (args.contains("x")) g.moveLeft(qRound(args["x"].get<double>()));
    if (args.contains("y")) g.moveTop(qRound(args["y"].get<double>()));
    if (args.contains("width")) g.setWidth(qRound(args["width"].get<double>()));
    if (args.contains("height")) g.setHeight(qRound(args["height"].get<double>()));
    w->setGeometry(g);
    return nullptr;
  }
  if (method == QLatin1String("setEffect")) return nullptr;  // no backdrop effect on this desktop
  if (method == QLatin1String("setRoundedCorners")) {
    roundedCorners_ = flag("value");
    return nullptr;
  }
  if (method == QLatin1String("isVisible")) return w->isVisible();
  if (method == QLatin1String("isMinimized")) return w->isMinimized();
  if (method == QLatin1String("isMaximized")) return w->isMaximized();
  if (method == QLatin1String("isFullScreen")) return w->isFullScreen();
  if (method == QLatin1String("isAlwaysOnTop")) return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  if (method == QLatin1String("isEffectSupported")) return args.value("effect", std::string()) == "none";
  if (method == QLatin1String("getBounds")) {
    // The same rectangle that "setBounds" starts from, without a window frame, so the values can
    // be handed back unchanged.
    const QRect g = w->geometry();
    return Json{{"x", double(g.x())}, {"y", double(g.y())}, {"width", double(g.width())}, {"height", double(g.height())}};
  }
  throw PlatformChannelException(QStringLiteral("unimplemented"), method + QStringLiteral(" is not a window method"));
}

bool QtWindowPlugin::eventFilter(QObject* watched, QEvent* event) {
  if (handle_ && watched == handle_) return handleBorder(event);
  if (watched != window_) return false;
  switch (event->type()) {
    case QEvent::Close:
      if (preventClose_ && !closing_) {
        // The ignored event makes the widget's close() report that nothing was closed; the
        // listener is told and decides what happens instead.
        event->ignore();
        emitEvent(WindowEvent::close);
        return true;
      }
      break;
    case QEvent::Show:
      // The native window exists from the first show on; its mouse events pass the border first.
      if (QWindow* h = window_->windowHandle(); h && h != handle_) {
        if (handle_) handle_->removeEventFilter(this);
        handle_ = h;
        h->installEventFilter(this);
      }
      emitEvent(WindowEvent::show);
      break;
    case QEvent::Hide: emitEvent(WindowEvent::hide); break;
    case QEvent::WindowActivate: emitEvent(WindowEvent::focus); break;
    case QEvent::WindowDeactivate: emitEvent(WindowEvent::blur); break;
    case QEvent::Move:
    case QEvent::Resize: emitEvent(WindowEvent::geometryChanged); break;
    case QEvent::WindowStateChange: {
      const Qt::WindowStates was = lastStates_;
      const Qt::WindowStates now = window_->windowState();
      // Stored before anything is emitted, because a listener may change the state again and
      // re-enter this filter.
      lastStates_ = now;
      // Comparing bits reports only what changed: minimising a maximised window leaves the
      // maximised bit set, so "minimize" is sent without "unmaximize".
      const auto entered = [&](Qt::WindowState s) { return now.testFlag(s) && !was.testFlag(s); };
      const auto left = [&](Qt::WindowState s) { return !now.testFlag(s) && was.testFlag(s); };
      if (entered(Qt::WindowMinimized)) emitEvent(WindowEvent::minimize);
      // The order matters when one change carries two events. From minimised to maximised,
      // "restore" goes out before "maximize", so a listener such as WindowManager can first
      // schedule a geometry capture and then drop it.
      if (left(Qt::WindowMinimized)) emitEvent(WindowEvent::restore);
      if (entered(Qt::WindowMaximized)) emitEvent(WindowEvent::maximize);
      if (left(Qt::WindowMaximized)) emitEvent(WindowEvent::unmaximize);
      if (entered(Qt::WindowFullScreen)) emitEvent(WindowEvent::enterFullScreen);
      if (left(Qt::WindowFullScreen)) emitEvent(WindowEvent::leaveFullScreen);
      break;
    }
    default: break;
  }
  return false;
}

}  // namespace veldra::manager
