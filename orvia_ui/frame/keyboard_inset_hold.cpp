/*
 * Republishes the view padding to its child, with the bottom values either live or frozen. Changes
 * of padding, page activity, routes or parent, and focus entering during a hold, end in `refresh`.
 * It asks `nextHeld` what to hold, remembers the outcome for the next round and provides the
 * result on this widget.
 */
#include "orvia_ui/frame/keyboard_inset_hold.h"

#include <QApplication>
#include <QEvent>

#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/route.h"

namespace orvia {

KeyboardInsetHold::KeyboardInsetHold(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  child_->setParent(this);
  child_->show();
  watching_.add(Scope<ViewPadding>::watch(this, [this](const ViewPadding*, AspectMask) { refresh(); }));
  watching_.add(Scope<PageActivity>::watch(this, [this](const PageActivity*, AspectMask) { refresh(); }));
  focus_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget*) {
    if (held_ && hasFocusInside()) refresh();
  });
  watchNavigator();
  refresh();
}

// Destroying the child can move the focus, so the connection goes before the members its handler
// reads.
KeyboardInsetHold::~KeyboardInsetHold() { QObject::disconnect(focus_); }

bool KeyboardInsetHold::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) {
    watchNavigator();
    refresh();
  }
  return QWidget::event(event);
}

void KeyboardInsetHold::watchNavigator() {
  Navigator* navigator = Navigator::of(this);
  if (navigator == navigator_) return;
  navigator_ = navigator;
  routes_ = navigator ? navigator->listenRoutes([this]() { refresh(); }) : Subscription();
}

bool KeyboardInsetHold::hasFocusInside() const {
  const QWidget* focus = QApplication::focusWidget();
  return focus && isAncestorOf(focus);
}

// Focus inside wins over all else. Otherwise the older values stay while the live inset is larger:
// hidden at inset 0, a keyboard of 300 keeps 0. A hidden page with inset 300 follows a drop to 0,
// then ignores a rise to 250, even once shown, until the live inset is back at 0.
std::optional<KeyboardInsetHold::Insets> KeyboardInsetHold::nextHeld(const Insets& current) const {
  if (hasFocusInside()) return std::nullopt;
  const Route* route = Route::of(this);
  const bool active = (!route || route->isCurrent()) ? isPageActive(this) : false;
  std::optional<Insets> candidate = held_;
  if (!candidate && !active) candidate = last_;
  if (candidate && !(current.inset <= candidate->inset)) return candidate;
  if (!active) return current;
  return std::nullopt;
}

KeyboardInsetHold::Insets KeyboardInsetHold::applied() const {
  const ViewPadding* mine = Scope<ViewPadding>::at(this) ? &Scope<ViewPadding>::at(this)->value() : nullptr;
  if (!mine) return {};
  return Insets{mine->padding.bottom(), mine->bottomInset};
}

void KeyboardInsetHold::refresh() {
  ViewPadding data = viewPaddingOf(this);
  const Insets current{data.padding.bottom(), data.bottomInset};
  held_ = nextHeld(current);
  // Set after `nextHeld`, which needs the values of the round before.
  last_ = held_.value_or(current);
  if (held_) {
    data.bottomInset = held_->inset;
    data.padding.setBottom(held_->padding);
  }
  Scope<ViewPadding>::provide(this, data);
}

void KeyboardInsetHold::resizeEvent(QResizeEvent*) { child_->setGeometry(rect()); }

}  // namespace orvia
