#include "orvia_ui/controls/control_base.h"

#include <QFocusEvent>

#include "orvia_ui/focus/focus_traversal.h"

namespace orvia {

bool focusReasonIsKeyboard(Qt::FocusReason reason) {
  return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason ||
         reason == Qt::OtherFocusReason;
}

ControlBase::ControlBase(QWidget* parent)
    : QWidget(parent), theme_(this, [this] {
        dependenciesChanged();
        update();
      }) {
  (void)Theme::of(theme_);  // registers the dependencies
  (void)theme_.textScale();
  movedWatch_ = FocusMovedByKey::instance().listen([this] {
    if (!FocusMovedByKey::instance().moved() && focusHighlight_) dropFocusHighlight();
  });
}

ControlBase::~ControlBase() = default;

ColorScheme ControlBase::scheme() const { return Theme::of(theme_)->colorScheme(); }

void ControlBase::focusInEvent(QFocusEvent* event) {
  focusHighlight_ = focusReasonIsKeyboard(event->reason()) || FocusMovedByKey::instance().moved();
  update();
  QWidget::focusInEvent(event);
}

void ControlBase::focusOutEvent(QFocusEvent* event) {
  focusHighlight_ = false;
  update();
  QWidget::focusOutEvent(event);
}

void ControlBase::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void ControlBase::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void ControlBase::dropFocusHighlight() {
  if (!focusHighlight_) return;
  focusHighlight_ = false;
  update();
}

}  // namespace orvia
