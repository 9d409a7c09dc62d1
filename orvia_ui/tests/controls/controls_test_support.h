#pragma once
// The controls' test rig: a fake frame clock installed for the process, animations on, and a
// theme host shown offscreen; helpers that drive widgets through Qt's own input helpers.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTest>

#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/tests/support/focus_moves.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/theme.h"

namespace orvia::controls_test {

struct ControlsRig {
  explicit ControlsRig(Brightness b = Brightness::light, TapTargetSize tap = TapTargetSize::shrinkWrap)
      : host(ThemeData::create({.brightness = b, .tapTargetSize = tap})) {
    host.resize(640, 480);
    host.show();
  }
  void settle() { clock.pumpUntilIdle(milliseconds(10)); }
  void step(int ms) {
    for (int t = 0; t < ms; t += 10) clock.pump(milliseconds(10));
  }
  ColorScheme scheme() const { return host.data()->colorScheme(); }
  focustest::FocusMoves moves;  // as the application's adapter: rings follow keys and clicks
  FakeFrameClock clock;
  FrameClockOverride installed{clock};
  ScopedAnimationsDisabled animations{false};
  Theme host;
};

// Focus needs an active window, even offscreen.
inline void activateForFocus(QWidget* window) {
  window->activateWindow();
  QApplication::setActiveWindow(window);
  (void)QTest::qWaitForWindowActive(window, 1000);
}

inline QAccessibleInterface* accessibleOf(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

inline QStringList actionsOf(QWidget* w) {
  QAccessibleInterface* a = accessibleOf(w);
  return a && a->actionInterface() ? a->actionInterface()->actionNames() : QStringList();
}

// Focus as Tab brings it (a navigation key first) and as a click does (a press first).
inline void focusByTab(QWidget* w) { focustest::FocusMoves::focusByKey(w); }
inline void focusByMouse(QWidget* w) { focustest::FocusMoves::focusByPointer(w); }

// The widgets a mouse at w's centre is over, w first, as Qt's enter and leave reach them.
inline std::vector<QWidget*> hoverChain(QWidget* w) {
  std::vector<QWidget*> chain;
  QWidget* deepest = w->childAt(w->rect().center());
  for (QWidget* x = deepest; x && x != w; x = x->parentWidget()) chain.insert(chain.begin(), x);
  chain.insert(chain.begin(), w);
  return chain;
}

inline void hoverInto(QWidget* w) {
  for (QWidget* target : hoverChain(w)) {
    const QPointF at = QPointF(target->mapFrom(w, w->rect().center()));
    QEnterEvent e(at, at, at);
    QCoreApplication::sendEvent(target, &e);
  }
}

inline void hoverOut(QWidget* w) {
  const std::vector<QWidget*> chain = hoverChain(w);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(*it, &e);
  }
}

}  // namespace orvia::controls_test
