/*
 * Defines the window client, the interfaces it depends on and the tables that translate its enums
 * to wire names. The native side is reached through WindowPlatform and the displays through
 * ScreenInfo; both are shared pointers that can be replaced, so the client holds no platform code
 * itself. A platform must be set before the first command or query. Events travel the other way,
 * through handleMethodCall to the registered WindowListener objects.
 */
#pragma once
// The application's client of the window plug-in's channel "window": commands and queries
// to the native side, and the native side's window events dispatched to listeners.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/enum_table.h"
#include "base/json.h"
#include "lifetime/lifetime.h"

namespace veldra::manager {

// A new value needs three companions: a row in the name table below, a case in handleMethodCall
// and a method in WindowListener.
enum class WindowEvent {
  close,
  focus,
  blur,
  show,
  hide,
  maximize,
  unmaximize,
  minimize,
  restore,
  geometryChanged,
  enterFullScreen,
  leaveFullScreen,
  shouldTerminate,
  activate
};
enum class TitleBarStyle { hidden, normal };
// Sent by wire name; isEffectSupported asks the native side about one before setEffect uses it.
enum class WindowEffect { none, mica, blur };

// The empty bodies let a listener override just the events it needs. DesktopWindow keeps a plain
// pointer, so a listener has to end its subscription before it is destroyed.
class WindowListener {
 public:
  virtual ~WindowListener() = default;
  virtual void onWindowClose() {}
  virtual void onWindowFocus() {}
  virtual void onWindowBlur() {}
  virtual void onWindowShow() {}
  virtual void onWindowHide() {}
  virtual void onWindowMaximize() {}
  virtual void onWindowUnmaximize() {}
  virtual void onWindowMinimize() {}
  virtual void onWindowRestore() {}
  virtual void onWindowGeometryChanged() {}
  virtual void onWindowEnterFullScreen() {}
  virtual void onWindowLeaveFullScreen() {}
  virtual void onWindowShouldTerminate() {}
  virtual void onWindowActivate() {}
};

// The channel's native side: answers a method with its reply (null for none).
class WindowPlatform {
 public:
  virtual ~WindowPlatform() = default;
  // Arguments come by value, so an implementation that suspends still owns them. A null reply is
  // fine for a command but makes a query throw.
  virtual QCoro::Task<Json> invoke(QString method, Json arguments) = 0;
};

// One display as the screen-information facility reports it (logical pixels).
struct DisplayInfo {
  // The whole display, including the space taken by taskbars.
  QSizeF size;
  // Corner of the area free of taskbars, in desktop coordinates, so it can be negative for a
  // display left of the primary one. A display without it is passed over in the search for the
  // pointer.
  std::optional<QPointF> visiblePosition;
  // When empty, centring uses the full size.
  std::optional<QSizeF> visibleSize;
  // Filled in by the Qt implementation; the placement does not use it.
  std::optional<double> scaleFactor;
};

// Source of the placement data. cursorPosition must use the same coordinates as visiblePosition,
// because the two are compared directly.
class ScreenInfo {
 public:
  virtual ~ScreenInfo() = default;
  virtual DisplayInfo primaryDisplay() = 0;
  virtual std::vector<DisplayInfo> allDisplays() = 0;
  virtual QPointF cursorPosition() = 0;
};
// The screens Qt knows.
std::shared_ptr<ScreenInfo> qtScreenInfo();

class DesktopWindow {
 public:
  static DesktopWindow& instance();
  // Public beside instance(): a separately built window has its own platform, screens and
  // listeners.
  DesktopWindow();

  // Calls already waiting keep the platform they started with. Passing null makes later calls
  // throw no_window.
  void setPlatform(std::shared_ptr<WindowPlatform> platform) { platform_ = std::move(platform); }
  bool hasPlatform() const { return platform_ != nullptr; }
  // Must not be null, since the pointer is dereferenced on each use.
  void setScreenInfo(std::shared_ptr<ScreenInfo> screens) { screens_ = std::move(screens); }
  ScreenInfo& screens() { return *screens_; }

  QCoro::Task<void> ensureInitialized();
  QCoro::Task<void> show();
  QCoro::Task<void> focus();
  QCoro::Task<void> hide();
  QCoro::Task<void> close();
  QCoro::Task<void> beginExit();
  QCoro::Task<void> startDragging();
  QCoro::Task<void> maximize();
  QCoro::Task<void> unmaximize();
  QCoro::Task<void> minimize();
  QCoro::Task<void> setFullScreen();  // always leaves full screen
  QCoro::Task<void> setAlwaysOnTop(bool value);
  QCoro::Task<void> setSkipTaskbar(bool value);
  QCoro::Task<void> setPreventClose();
  QCoro::Task<void> setTitleBarStyle(TitleBarStyle style);
  QCoro::Task<void> setMinimumSize();
  QCoro::Task<void> setBounds(std::optional<QPointF> position, std::optional<QSizeF> size);
  QCoro::Task<void> setEffect(WindowEffect effect, bool dark, quint32 tint);
  QCoro::Task<void> setRoundedCorners(bool value);

  QCoro::Task<bool> isVisible();
  QCoro::Task<bool> isMinimized();
  QCoro::Task<bool> isMaximized();
  QCoro::Task<bool> isFullScreen();
  QCoro::Task<bool> isAlwaysOnTop();
  QCoro::Task<bool> isEffectSupported(WindowEffect effect);
  QCoro::Task<QRectF> getBounds();
  QCoro::Task<QSizeF> getSize();

  // Centres the window on the display under the pointer.
  QCoro::Task<void> setAlignment();
  // The top-left corner that centres a window of `size` on the display under the pointer.
  QPointF calcWindowPosition(const QSizeF& size);

  // Registers a listener until the subscription ends.
  Subscription addListener(WindowListener* listener);

  // A call from the native side: "onEvent" with {"name": wire name}.
  Json handleMethodCall(const QString& method, const Json& arguments);

 private:
  QCoro::Task<void> call(QString method, Json arguments = nullptr);
  QCoro::Task<Json> query(QString method, Json arguments = nullptr);

  // The id tells two registrations of the same listener apart.
  struct Entry {
    int id;
    WindowListener* listener;
  };
  std::shared_ptr<WindowPlatform> platform_;
  std::shared_ptr<ScreenInfo> screens_;
  std::vector<Entry> listeners_;
  int nextId_ = 0;
  // Tells a subscription that outlives the window not to touch the list. Declared last, so it ends
  // before the listeners are destroyed.
  Lifetime lifetime_;
};

inline DesktopWindow& desktopWindow() { return DesktopWindow::instance(); }

}  // namespace veldra::manager

template <>
struct veldra::EnumNames<veldra::manager::WindowEvent> {
  using E = veldra::manager::WindowEvent;
  // The names must match the native side letter by letter; an event whose name is not found is
  // dropped without an error. The count belongs to the type: raising it to 15 without a new row
  // would leave an entry that pairs close with an empty name.
  static constexpr std::array<std::pair<E, std::string_view>, 14> table{{
      {E::close, "close"},
      {E::focus, "focus"},
      {E::blur, "blur"},
      {E::show, "show"},
      {E::hide, "hide"},
      {E::maximize, "maximize"},
      {E::unmaximize, "unmaximize"},
      {E::minimize, "minimize"},
      {E::restore, "restore"},
      {E::geometryChanged, "geometry-changed"},
      {E::enterFullScreen, "enter-full-screen"},
      {E::leaveFullScreen, "leave-full-screen"},
      {E::shouldTerminate, "should-terminate"},
      {E::activate, "activate"},
  }};
};
template <>
struct veldra::EnumNames<veldra::manager::TitleBarStyle> {
  using E = veldra::manager::TitleBarStyle;
  // Used for the outgoing direction, where wireName supplies the style argument.
  static constexpr std::array<std::pair<E, std::string_view>, 2> table{{{E::hidden, "hidden"}, {E::normal, "normal"}}};
};
template <>
struct veldra::EnumNames<veldra::manager::WindowEffect> {
  using E = veldra::manager::WindowEffect;
  // Supplies the effect argument both for setting an effect and for asking whether it is
  // supported.
  static constexpr std::array<std::pair<E, std::string_view>, 3> table{{{E::none, "none"}, {E::mica, "mica"}, {E::blur, "blur"}}};
};
