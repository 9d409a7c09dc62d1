/*
 * Keeps track of which top-level windows are covered and tells listeners when what the user can
 * see may have changed. Native events reach NativeFilter, which passes occlusion to setCovered and
 * mappings to watchNewWindows and changed; Qt's show, hide, expose and state events arrive through
 * eventFilter. Both routes end in changed, which queues one notification for a burst. covered_ has
 * entries just for windows covered now, and an entry also records whether a repaint was withheld
 * from the window's widget.
 */
#include "orvia_ui/runtime/window_exposure.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "orvia_ui/runtime/window_occlusion.h"

namespace orvia {

class WindowExposure::NativeFilter : public QAbstractNativeEventFilter {
 public:
  explicit NativeFilter(WindowExposure* owner) : owner_(owner) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    if (const auto report = platform::occlusionReportOf(message)) {
      for (QWindow* w : QGuiApplication::topLevelWindows()) {
        // winId() would create a native window where there is none, so handle() is tested first.
        if (w->handle() && std::uintptr_t(w->winId()) == report->window) owner_->setCovered(w, report->covered);
      }
    } else if (const auto mapping = platform::mappingReportOf(message)) {
      // A window appeared (new, or mapped again) or went: new ones are watched, and the
      // answer may have changed.
      if (mapping->mapped) owner_->watchNewWindows();
      owner_->changed();
    }
    // False lets Qt handle the event as well; this filter just listens.
    return false;
  }

 private:
  WindowExposure* owner_;
};

WindowExposure& WindowExposure::instance() {
  static auto* exposure = new WindowExposure();  // lives until the process ends
  return *exposure;
}

WindowExposure::WindowExposure() {
#if QT_CONFIG(xcb)
  // The interface is null when Qt runs on another platform plugin; connection_ then stays null and
  // watch asks for no occlusion reports.
  if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
    connection_ = x11->connection();
    native_ = new NativeFilter(this);
    qGuiApp->installNativeEventFilter(native_);
  }
#endif
  if (qGuiApp) {
    // Where no native filter runs, a focus change is what gets later windows watched.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] {
      watchNewWindows();
      changed();
    });
  }
  watchNewWindows();
}

WindowExposure::~WindowExposure() {
  if (native_ && qGuiApp) qGuiApp->removeNativeEventFilter(native_);
  delete native_;
}

void WindowExposure::watchNewWindows() {
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    // A window without a handle has no native window yet; a later call picks it up.
    if (!watched_.count(w) && w->handle()) watch(w);
  }
}

void WindowExposure::watch(QWindow* window) {
  watched_.insert(window);
  connect(window, &QObject::destroyed, this, [this, window] {
    // Dropping the address lets a new window allocated there be watched in turn. QPointers to the
    // window are already null when destroyed is emitted, which is how its covered_ entry is found.
    watched_.erase(window);
    std::erase_if(covered_, [](const Covered& c) { return !c.window; });
    changed();
  });
  // Shown, hidden, exposed or not: the answer may change.
  window->installEventFilter(this);
  if (connection_) platform::watchWindowOcclusion(connection_, std::uintptr_t(window->winId()));
}

bool WindowExposure::isCovered(const QWindow* window) const {
  return std::any_of(covered_.begin(), covered_.end(), [window](const Covered& c) { return c.window == window; });
}

bool WindowExposure::isSeen(const QWindow* window) const {
  return window && window->isVisible() && window->isExposed() && window->visibility() != QWindow::Minimized &&
         !isCovered(window);
}

bool WindowExposure::anySeen() const {
  for (QWindow* w : QGuiApplication::topLevelWindows()) {
    const Qt::WindowType type = w->type();
    // Popups, tooltips and other window types don't count as the application being seen.
    if (type != Qt::Window && type != Qt::Dialog) continue;
    if (isSeen(w)) return true;
  }
  return false;
}

bool WindowExposure::holdsPaint(const QWindow* window) const {
  for (const Covered& c : covered_)
    if (c.window == window) return c.held;
  return false;
}

QWidget* WindowExposure::widgetOf(const QWindow* window) const {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowHandle() == window) return w;
  }
  return nullptr;
}

void WindowExposure::setCovered(QWindow* window, bool covered) {
  // Repeated reports stop here, so a window has at most one entry and the search below always
  // finds it.
  if (!window || covered == isCovered(window)) return;
  if (covered) {
    // The widget is null for a window no top-level widget owns; it still counts as covered, but no
    // repaint is held.
    Covered c{.window = window, .widget = widgetOf(window)};
    if (c.widget) c.widget->installEventFilter(this);
    covered_.push_back(c);
  } else {
    const auto it = std::find_if(covered_.begin(), covered_.end(), [window](const Covered& c) { return c.window == window; });
    const Covered was = *it;
    covered_.erase(it);
    if (was.widget) {
      was.widget->removeEventFilter(this);
      // What changed while covered is painted now (the server asks for the rest it lost).
      if (was.held) QCoreApplication::postEvent(was.widget, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }
  }
  changed();
}

bool WindowExposure::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::UpdateRequest:
      // A covered window's widgets paint once it shows again.
      for (Covered& c : covered_) {
        if (c.widget == watched) {
          // Returning true swallows the request. A flag is enough, since one UpdateRequest posted
          // later stands for however many were held.
          c.held = true;
          return true;
        }
      }
      break;
    case QEvent::Expose:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
      if (watched->isWindowType()) changed();
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

void WindowExposure::changed() {
  // Reports come in bursts (a map, its exposures): listeners hear once they settled.
  if (changeQueued_) return;
  changeQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before notifying, so a change caused by a listener queues another round.
        changeQueued_ = false;
        listeners_.notify();
      },
      Qt::QueuedConnection);
}

}  // namespace orvia
