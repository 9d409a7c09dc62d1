/*
 * Ties a control to its theme, text scale, hover state and focus ring. A change in what it reads
 * from the theme runs the `dependenciesChanged` hook and then a repaint.
 */
#include "orvia_ui/controls/control_base.h"

#include <QFocusEvent>

#include "orvia_ui/focus/focus_ring_rule.h"

namespace orvia {

ControlBase::ControlBase(QWidget* parent)
    : QWidget(parent), theme_(this, [this] {
        dependenciesChanged();
        update();
      }) {
  (void)Theme::of(theme_);  // registers the dependencies
  (void)theme_.textScale();
  ring_ = std::make_unique<FocusRingRule>(this);
}

ControlBase::~ControlBase() { ring_.reset(); }

// `ring_` is still null while the constructor builds it and again once the destructor has reset
// it; both read as no highlight.
bool ControlBase::focusHighlight() const { return ring_ && ring_->shown(); }

ColorScheme ControlBase::scheme() const { return Theme::of(theme_)->colorScheme(); }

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

}  // namespace orvia
