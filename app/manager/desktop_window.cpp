/*
 * Turns window commands and queries into named calls with JSON arguments on the plug-in channel,
 * and native events back into listener callbacks. Commands go through call(), which drops the
 * reply; queries go through query(), which insists on one. Both throw until setPlatform has
 * supplied a platform. Events enter at handleMethodCall and reach the listeners registered at that
 * moment. Placement is worked out from the screen information alone and then sent as a setBounds
 * command.
 */
#include "manager/desktop_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "base/platform_channel.h"

namespace veldra::manager {

namespace {

// Asks Qt anew on every call and caches nothing, so a display added or removed shows up at the
// next question.
class QtScreenInfo : public ScreenInfo {
 public:
  DisplayInfo primaryDisplay() override { return describe(QGuiApplication::primaryScreen()); }
  std::vector<DisplayInfo> allDisplays() override {
    std::vector<DisplayInfo> out;
    for (QScreen* screen : QGuiApplication::screens()) out.push_back(describe(screen));
    return out;
  }
  // Global desktop coordinates, the same space as the origins from describe(), so
  // calcWindowPosition can compare the two directly.
  QPointF cursorPosition() override { return QCursor::pos(); }

 private:
  static DisplayInfo describe(QScreen* screen) {
    // Qt's primary screen is null when no display is connected. Callers then meet the same
    // exception type as for a failed channel call.
    if (!screen) throw PlatformChannelException(QStringLiteral("no_display"), QStringLiteral("No display is available"));
    // Leaves out taskbars and docks: a 1920x1080 screen with a 40 pixel taskbar at the bottom
    // gives a size of 1920x1080 and a visible size of 1920x1040.
    const QRect available = screen->availableGeometry();
    return DisplayInfo{screen->size(), QPointF(available.topLeft()), QSizeF(available.size()), screen->devicePixelRatio()};
  }
};

Json size2(double width, double height) { return Json{{"width", width}, {"height", height}}; }

}  // namespace

std::shared_ptr<ScreenInfo> qtScreenInfo() { return std::make_shared<QtScreenInfo>(); }

DesktopWindow& DesktopWindow::instance() {
  static DesktopWindow window;
  return window;
}

DesktopWindow::DesktopWindow() : screens_(qtScreenInfo()) {}

// As this is a coroutine, a missing platform is reported when the task is awaited, not at the call
// itself.
QCoro::Task<void> DesktopWindow::call(QString method, Json arguments) {
  if (!platform_) throw PlatformChannelException(QStringLiteral("no_window"), method + QStringLiteral(" has no window"));
  // This local owner keeps the platform alive until the reply arrives, even if setPlatform
  // replaces it during the wait.
  auto platform = platform_;
  co_await platform->invoke(std::move(method), std::move(arguments));
}

QCoro::Task<Json> DesktopWindow::query(QString method, Json arguments) {
  if (!platform_) throw PlatformChannelException(QStringLiteral("no_window"), method + QStringLiteral(" has no window"));
  auto platform = platform_;
  // The method name is copied, not moved, because the error below still needs it.
  Json reply = co_await platform->invoke(method, std::move(arguments));
  // Refused here so that the typed conversions in the queries below never start from null.
  if (reply.is_null()) throw badResult(method);
  co_return reply;
}

QCoro::Task<void> DesktopWindow::ensureInitialized() { co_await call(QStringLiteral("ensureInitialized")); }
QCoro::Task<void> DesktopWindow::show() { co_await call(QStringLiteral("show"), Json{{"inactive", false}}); }
QCoro::Task<void> DesktopWindow::focus() { co_await call(QStringLiteral("focus")); }
QCoro::Task<void> DesktopWindow::hide() { co_await call(QStringLiteral("hide")); }
QCoro::Task<void> DesktopWindow::close() { co_await call(QStringLiteral("close")); }
QCoro::Task<void> DesktopWindow::beginExit() { co_await call(QStringLiteral("beginExit")); }
QCoro::Task<void> DesktopWindow::startDragging() { co_await call(QStringLiteral("startDragging")); }
QCoro::Task<void> DesktopWindow::maximize() { co_await call(QStringLiteral("maximize")); }
QCoro::Task<void> DesktopWindow::unmaximize() { co_await call(QStringLiteral("unmaximize")); }
QCoro::Task<void> DesktopWindow::minimize() { co_await call(QStringLiteral("minimize")); }
QCoro::Task<void> DesktopWindow::setFullScreen() { co_await call(QStringLiteral("setFullScreen"), Json{{"value", false}}); }
QCoro::Task<void> DesktopWindow::setAlwaysOnTop(bool value) {
  co_await call(QStringLiteral("setAlwaysOnTop"), Json{{"value", value}});
}
QCoro::Task<void> DesktopWindow::setSkipTaskbar(bool value) {
  co_await call(QStringLiteral("setSkipTaskbar"), Json{{"value", value}});
}
QCoro::Task<void> DesktopWindow::setPreventClose() { co_await call(QStringLiteral("setPreventClose"), Json{{"value", true}}); }
QCoro::Task<void> DesktopWindow::setTitleBarStyle(TitleBarStyle style) {
  co_await call(QStringLiteral("setTitleBarStyle"),
                Json{{"style", std::string(wireName(style))}, {"windowButtonVisibility", true}});
}
QCoro::Task<void> DesktopWindow::setMinimumSize() { co_await call(QStringLiteral("setMinimumSize"), size2(380.0, 400.0)); }
QCoro::Task<void> DesktopWindow::setBounds(std::optional<QPointF> position, std::optional<QSizeF> size) {
  // Starts as an object so that a call with neither part still sends {} and not null. An absent
  // part is left out, which lets a caller move the window without giving a size, and the reverse.
  Json args = Json::object();
  if (position) {
    args["x"] = position->x();
    args["y"] = position->y();
  }
  if (size) {
    args["width"] = size->width();
    args["height"] = size->height();
  }
  co_await call(QStringLiteral("setBounds"), std::move(args));
}
// The tint is widened to 64 bits so that a value with the top bit set stays positive in JSON:
// 0xCC000000 is sent as 3422552064.
QCoro::Task<void> DesktopWindow::setEffect(WindowEffect effect, bool dark, quint32 tint) {
  co_await call(QStringLiteral("setEffect"), Json{{"effect", std::string(wireName(effect))},
                                                  {"tint", static_cast<qint64>(tint)},
                                                  {"brightness", dark ? "dark" : "light"}});
}
QCoro::Task<void> DesktopWindow::setRoundedCorners(bool value) {
  co_await call(QStringLiteral("setRoundedCorners"), Json{{"value", value}});
}

QCoro::Task<bool> DesktopWindow::isVisible() { co_return (co_await query(QStringLiteral("isVisible"))).get<bool>(); }
QCoro::Task<bool> DesktopWindow::isMinimized() { co_return (co_await query(QStringLiteral("isMinimized"))).get<bool>(); }
QCoro::Task<bool> DesktopWindow::isMaximized() { co_return (co_await query(QStringLiteral("isMaximized"))).get<bool>(); }
QCoro::Task<bool> DesktopWindow::isFullScreen() { co_return (co_await query(QStringLiteral("isFullScreen"))).get<bool>(); }
QCoro::Task<bool> DesktopWindow::isAlwaysOnTop() { co_return (co_await query(QStringLiteral("isAlwaysOnTop"))).get<bool>(); }
QCoro::Task<bool> DesktopWindow::isEffectSupported(WindowEffect effect) {
  co_return (co_await query(QStringLiteral("isEffectSupported"), Json{{"effect", std::string(wireName(effect))}})).get<bool>();
}
QCoro::Task<QRectF> DesktopWindow::getBounds() {
  const Json b = co_await query(QStringLiteral("getBounds"));
  // at() throws on a missing key, so an incomplete reply fails instead of yielding a rectangle
  // with made-up zeros.
  co_return QRectF(b.at("x").get<double>(), b.at("y").get<double>(), b.at("width").get<double>(), b.at("height").get<double>());
}
// Derived from the bounds, so it costs one getBounds call and fails in the same cases.
QCoro::Task<QSizeF> DesktopWindow::getSize() { co_return (co_await getBounds()).size(); }

QPointF DesktopWindow::calcWindowPosition(const QSizeF& size) {
  const DisplayInfo primary = screens_->primaryDisplay();
  const std::vector<DisplayInfo> displays = screens_->allDisplays();
  const QPointF cursor = screens_->cursorPosition();
  // The primary display stays chosen when the pointer lies on none of the listed ones.
  const DisplayInfo* chosen = &primary;
  for (const DisplayInfo& d : displays) {
    if (!d.visiblePosition) continue;
    const QRectF r(*d.visiblePosition, d.size);
    // Half-open on purpose, unlike QRectF::contains: with two 1920 wide displays side by side, x =
    // 1920 belongs to the second only.
    if (cursor.x() >= r.left() && cursor.x() < r.right() && cursor.y() >= r.top() && cursor.y() < r.bottom()) {
      chosen = &d;
      break;
    }
  }
  const QSizeF visible = chosen->visibleSize.value_or(chosen->size);
  const QPointF origin = chosen->visiblePosition.value_or(QPointF());
  // An 800x600 window in a 1920x1040 area at (0, 0) goes to (560, 220). A window larger than the
  // area gets a negative offset and overhangs equally on both sides.
  return QPointF(origin.x() + (visible.width() - size.width()) / 2, origin.y() + (visible.height() - size.height()) / 2);
}

// The size is read first because centring depends on it, and only the position is sent back.
QCoro::Task<void> DesktopWindow::setAlignment() {
  const QSizeF size = co_await getSize();
  co_await setBounds(calcWindowPosition(size), std::nullopt);
}

// The id, not the pointer, identifies a registration: a listener added twice has two entries, and
// ending one subscription leaves the other. The listener is not owned and must stay valid until
// its subscription ends.
Subscription DesktopWindow::addListener(WindowListener* listener) {
  const int id = ++nextId_;
  listeners_.push_back({id, listener});
  return Subscription([this, id, alive = lifetime_.watch()] {
    // The subscription may outlive the window, whose list is then gone.
    if (!alive) return;
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](const Entry& e) { return e.id == id; }),
                     listeners_.end());
  });
}

// A method other than onEvent is an error, but an event with a malformed or unknown name is
// ignored and answered with null.
Json DesktopWindow::handleMethodCall(const QString& method, const Json& arguments) {
  if (method != QLatin1String("onEvent")) {
    throw PlatformChannelException(QStringLiteral("unimplemented"), method + QStringLiteral(" is not an event"));
  }
  if (!arguments.is_object() || !arguments.contains("name") || !arguments["name"].is_string()) return nullptr;
  const auto event = enumFromWire<WindowEvent>(arguments["name"].get<std::string>());
  if (!event) return nullptr;
  // Callbacks may add or remove listeners, which would invalidate iteration over the live list. A
  // listener added during the dispatch does not get this event.
  const std::vector<Entry> snapshot = listeners_;
  for (const Entry& entry : snapshot) {
    // The copy may hold a pointer that is no longer valid. If listener A's callback ends B's
    // subscription, B is skipped here instead of being called.
    const bool stillThere =
        std::any_of(listeners_.begin(), listeners_.end(), [&](const Entry& e) { return e.id == entry.id; });
    if (!stillThere) continue;
    WindowListener& l = *entry.listener;
    switch (*event) {
      case WindowEvent::close: l.onWindowClose(); break;
      case WindowEvent::focus: l.onWindowFocus(); break;
      case WindowEvent::blur: l.onWindowBlur(); break;
      case WindowEvent::show: l.onWindowShow(); break;
      case WindowEvent::hide: l.onWindowHide(); break;
      case WindowEvent::maximize: l.onWindowMaximize(); break;
      case WindowEvent::unmaximize: l.onWindowUnmaximize(); break;
      case WindowEvent::minimize: l.onWindowMinimize(); break;
      case WindowEvent::restore: l.onWindowRestore(); break;
      case WindowEvent::geometryChanged: l.onWindowGeometryChanged(); break;
      case WindowEvent::enterFullScreen: l.onWindowEnterFullScreen(); break;
      case WindowEvent::leaveFullScreen: l.onWindowLeaveFullScreen(); break;
      case WindowEvent::shouldTerminate: l.onWindowShouldTerminate(); break;
      case WindowEvent::activate: l.onWindowActivate(); break;
    }
  }
  return nullptr;
}

}  // namespace veldra::manager
