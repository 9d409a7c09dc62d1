#pragma once
// Whether the user can see the application's windows: a window is seen while it is shown,
// exposed (not minimised or unmapped, which Qt reports) and not wholly covered by other
// windows (which the windowing system reports where it can, window_occlusion.h). While a
// window is wholly covered its widgets' repaints wait: what changed meanwhile is painted once
// it shows again, and nothing is painted that no one can see. Listeners hear when the answer
// of `anySeen` may have changed. UI thread only; needs a QApplication.

#include <QObject>
#include <QPointer>

#include <functional>
#include <set>
#include <vector>

#include "lifetime/lifetime.h"

class QWindow;
class QWidget;

namespace orvia {

class WindowExposure : public QObject {
 public:
  // The process's (made on first use; it watches every top-level window from then on).
  static WindowExposure& instance();

  // Whether `window` can be seen now.
  bool isSeen(const QWindow* window) const;
  // Whether any of the application's windows or dialogs can be seen.
  bool anySeen() const;
  Subscription listen(std::function<void()> onChange) { return listeners_.listen(std::move(onChange)); }

  // What the windowing system reports: `window` is wholly covered by other windows, or shows
  // again (tests report it themselves on platforms without such reports).
  void setCovered(QWindow* window, bool covered);
  bool isCovered(const QWindow* window) const;
  // Whether a covered window's widgets asked for a repaint that waits.
  bool holdsPaint(const QWindow* window) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class NativeFilter;
  WindowExposure();
  ~WindowExposure() override;
  void watchNewWindows();
  void watch(QWindow* window);
  void changed();
  QWidget* widgetOf(const QWindow* window) const;

  struct Covered {
    QPointer<QWindow> window;
    QPointer<QWidget> widget;  // its repaints wait while covered
    bool held = false;
  };
  std::vector<Covered> covered_;
  std::set<QWindow*> watched_;
  void* connection_ = nullptr;  // the platform's, where occlusion is reported
  NativeFilter* native_ = nullptr;
  bool changeQueued_ = false;
  Listeners<> listeners_;
};

}  // namespace orvia
