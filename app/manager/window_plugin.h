#pragma once
// The native side of the channel "window" over the program's top-level widget: Qt's window
// calls for the commands and queries, and the widget's events reported as "onEvent". With the
// title bar hidden the window keeps its resize borders: a press along an edge resizes it.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>

#include "manager/desktop_window.h"

namespace veldra::manager {

// How far in from the window's edges a press resizes a frameless window.
inline constexpr double kResizeBorder = 5;
// The edges a press at `at` resizes in a window of `size` (none away from the border).
Qt::Edges resizeEdgesAt(const QSizeF& size, const QPointF& at);

class QtWindowPlugin : public QObject, public WindowPlatform {
 public:
  // `onEvent` receives ("onEvent", {"name": ...}) calls, as DesktopWindow::handleMethodCall.
  QtWindowPlugin(QWidget* window, std::function<void(const QString&, const Json&)> onEvent);
  ~QtWindowPlugin() override;

  QCoro::Task<Json> invoke(QString method, Json arguments) override;
  // What the native side answers at once (the task form only wraps it).
  Json answer(const QString& method, const Json& arguments);

  // A later launch handed over to this instance: reported as "activate".
  void activate();

  bool preventClose() const { return preventClose_; }
  bool skipTaskbar() const { return skipTaskbar_; }
  bool roundedCorners() const { return roundedCorners_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void emitEvent(WindowEvent event);
  // The resize border of a frameless window; true when the event was taken.
  bool handleBorder(QEvent* event);

  QPointer<QWidget> window_;
  std::function<void(const QString&, const Json&)> onEvent_;
  bool preventClose_ = false;
  bool closing_ = false;
  bool skipTaskbar_ = false;
  bool roundedCorners_ = true;
  Qt::WindowStates lastStates_;
  QPointer<QWindow> handle_;  // the native window whose mouse events pass the border first
  bool borderCursor_ = false;
};

}  // namespace veldra::manager
