/*
 * Gives a set of widgets one shared Tab stop by rewriting their focus policies and filtering their
 * events. setItems records each widget's own policy and installs the filter; setStop then takes
 * the Tab bit from the items that are not the stop. Key presses go through moveFocus, which moves
 * the stop before the focus, and focus events keep the stop in step with clicks and with focus
 * leaving. items_ and policies_ run in parallel, so a destroyed widget leaves a null entry and the
 * indices hold.
 */
#include "orvia_ui/focus/roving_focus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

namespace orvia {

RovingFocusGroup::RovingFocusGroup(QObject* parent) : QObject(parent) {}

// Surviving items get their own policies back, or those without the stop would stay out of Tab's
// reach.
RovingFocusGroup::~RovingFocusGroup() {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (QWidget* w = items_[i]) {
      w->removeEventFilter(this);
      w->setFocusPolicy(policies_[i]);
    }
  }
}

void RovingFocusGroup::setItems(std::vector<QWidget*> items) {
  // Restore before reading: a widget in both the old and new lists would otherwise have its
  // stripped policy recorded as its own.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (QWidget* w = items_[i]) {
      w->removeEventFilter(this);
      w->setFocusPolicy(policies_[i]);
    }
  }
  items_.clear();
  policies_.clear();
  for (QWidget* w : items) {
    items_.emplace_back(w);
    policies_.push_back(w ? w->focusPolicy() : Qt::NoFocus);
    if (w) w->installEventFilter(this);
  }
  stop_ = -1;
  int focused = -1;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] && items_[i]->hasFocus()) focused = static_cast<int>(i);
  }
  setStop(focused >= 0 ? focused : current_);
}

void RovingFocusGroup::setCurrent(int index) {
  // Kept unclamped: with 3 items, index 5 puts the stop on item 0, but a later list of 8 puts it
  // on item 5.
  current_ = index;
  // Also puts the items' policies back where their owner reset them.
  setStop(hasFocusInside() ? stop_ : index);
}

QWidget* RovingFocusGroup::stop() const {
  return stop_ >= 0 && stop_ < static_cast<int>(items_.size()) ? items_[static_cast<std::size_t>(stop_)].data() : nullptr;
}

bool RovingFocusGroup::usable(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return false;
  const QWidget* w = items_[static_cast<std::size_t>(index)];
  // Checks the recorded policy, since the live one may have lost its Tab bit.
  return w && w->isEnabled() && w->isVisibleTo(w->window()) && policies_[static_cast<std::size_t>(index)] != Qt::NoFocus;
}

void RovingFocusGroup::setStop(int index) {
  // Out of range (no selection among the items): the first item stands in.
  if (index < 0 || index >= static_cast<int>(items_.size())) index = 0;
  stop_ = index;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    QWidget* w = items_[i];
    if (!w) continue;
    const Qt::FocusPolicy own = policies_[i];
    // Only the Tab bit goes, so an item that takes clicks still does.
    const auto policy = static_cast<int>(i) == stop_ ? own : static_cast<Qt::FocusPolicy>(own & ~Qt::TabFocus);
    if (w->focusPolicy() != policy) w->setFocusPolicy(policy);
  }
}

bool RovingFocusGroup::focusStop(Qt::FocusReason reason) {
  int at = stop_;
  if (!usable(at)) {
    at = -1;
    for (int i = 0; i < static_cast<int>(items_.size()) && at < 0; ++i) {
      if (usable(i)) at = i;
    }
  }
  if (at < 0) return false;
  setStop(at);
  items_[static_cast<std::size_t>(at)]->setFocus(reason);
  return true;
}

bool RovingFocusGroup::hasFocusInside() const {
  const QWidget* focused = QApplication::focusWidget();
  // Only an item itself counts; focus on a child widget of an item is outside.
  return focused && indexOf(focused) >= 0;
}

int RovingFocusGroup::indexOf(const QObject* item) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == item) return static_cast<int>(i);
  }
  return -1;
}

void RovingFocusGroup::moveFocus(int to, int step) {
  const int n = static_cast<int>(items_.size());
  if (n == 0) return;
  // Past either end the move wraps; items that cannot take focus are passed over.
  for (int tries = 0; tries < n; ++tries, to += step) {
    // C++ remainders keep the sign: with n = 4, to = -1 gives -1, then 3, the last item.
    const int at = ((to % n) + n) % n;
    if (!usable(at)) continue;
    setStop(at);
    items_[static_cast<std::size_t>(at)]->setFocus(Qt::TabFocusReason);
    return;
  }
}

bool RovingFocusGroup::eventFilter(QObject* watched, QEvent* event) {
  const int index = indexOf(watched);
  if (index < 0) return false;
  if (event->type() == QEvent::FocusIn) {
    setStop(index);
    return false;
  }
  if (event->type() == QEvent::FocusOut) {
    // Focus went elsewhere: the next Tab into the group lands on the selection.
    if (!hasFocusInside()) setStop(current_);
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // The keypad modifier is not listed, so arrows that carry it still move focus.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier)) return false;
  const bool rtl = static_cast<QWidget*>(watched)->layoutDirection() == Qt::RightToLeft;
  const int last = static_cast<int>(items_.size()) - 1;
  switch (key->key()) {
    case Qt::Key_Up: moveFocus(index - 1, -1); return true;
    case Qt::Key_Down: moveFocus(index + 1, 1); return true;
    case Qt::Key_Left: moveFocus(rtl ? index + 1 : index - 1, rtl ? 1 : -1); return true;
    case Qt::Key_Right: moveFocus(rtl ? index - 1 : index + 1, rtl ? -1 : 1); return true;
    // If the end item is unusable, Home searches forward and End backward.
    case Qt::Key_Home: moveFocus(0, 1); return true;
    case Qt::Key_End: moveFocus(last, -1); return true;
    default: return false;
  }
}

}  // namespace orvia
