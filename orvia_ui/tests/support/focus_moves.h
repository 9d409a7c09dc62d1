#pragma once
// Focus as a user moves it, for tests. While a `FocusMoves` lives, FocusMovedByKey listens, as
// the application's adapter keeps it listening. `keyPressed()` lets a navigation key reach the
// application and `pointerPressed()` a mouse press, each through Qt's own delivery, so the flag
// (and every ring that follows it) sees what it sees for a user's key or click.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "orvia_ui/focus/focus_traversal.h"

namespace orvia::focustest {

struct FocusMoves {
  FocusMoves() { FocusMovedByKey::instance().attach(); }
  ~FocusMoves() { FocusMovedByKey::instance().detach(); }
  FocusMoves(const FocusMoves&) = delete;
  FocusMoves& operator=(const FocusMoves&) = delete;

  // A stand-in that takes the event and does nothing with it (Select moves no focus).
  static void keyPressed() {
    QWidget bystander;
    QKeyEvent select(QEvent::KeyPress, Qt::Key_Select, Qt::NoModifier);
    QApplication::sendEvent(&bystander, &select);
  }
  static void pointerPressed() {
    QWidget bystander;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&bystander, &press);
  }
  // Focus arriving as Tab or a click brings it (a focus event after the key or the press).
  static void focusByKey(QWidget* w, Qt::FocusReason reason = Qt::TabFocusReason) {
    keyPressed();
    QFocusEvent in(QEvent::FocusIn, reason);
    QApplication::sendEvent(w, &in);
  }
  static void focusByPointer(QWidget* w) {
    pointerPressed();
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(w, &in);
  }
};

}  // namespace orvia::focustest
