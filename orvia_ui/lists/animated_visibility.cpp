#include "orvia_ui/lists/animated_visibility.h"

#include <QGraphicsOpacityEffect>

#include <cmath>

#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/curves.h"

namespace orvia {
namespace {

struct MotionShape {
  Qt::Orientation axis;
  QPointF offset;  // start of the slide, in fractions of the piece's size
};

// The sidebar stands at the start of the row beside the body and slides in from that edge; the
// bottom navigation opens upward from the bottom edge.
MotionShape shapeOf(VisibilityMotion m) {
  return m == VisibilityMotion::sidebar ? MotionShape{Qt::Horizontal, QPointF(-0.25, 0)}
                                        : MotionShape{Qt::Vertical, QPointF(0, 0.5)};
}

}  // namespace

AnimatedVisibility::AnimatedVisibility(QWidget* child, bool visible, VisibilityMotion motion, QWidget* parent)
    : QWidget(parent), child_(child), visible_(visible), included_(visible), motion_(motion) {
  child_->setParent(this);
  controller_ = std::make_unique<AnimationController>(FrameClock::of(this), kDuration);
  controller_->setValue(visible ? 1.0 : 0.0);
  tick_ = controller_->listen([this]() { apply(); });
  status_ = controller_->listenStatus([this](AnimationStatus s) {
    if (s == AnimationStatus::dismissed && !visible_ && included_) {
      included_ = false;
      apply();
    }
  });
  apply();
}

AnimatedVisibility::~AnimatedVisibility() = default;

double AnimatedVisibility::value() const {
  const double t = controller_->value();
  // Forward: decelerate; back: accelerate, flipped.
  if (visible_) return Curve::cubic(0, 0, 0, 1).transform(t);
  return 1.0 - Curve::cubic(0.3, 0, 1, 1).transform(1.0 - t);
}

void AnimatedVisibility::setShown(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (visible) {
    if (pendingChild_) setChild(pendingChild_);
    included_ = true;
    controller_->forward();
  } else if (controller_->isDismissed()) {
    included_ = false;
  } else {
    controller_->reverse();
  }
  apply();
  updateGeometry();
}

void AnimatedVisibility::setVisible(bool visible) {
  ownerShown_ = visible;
  selfHidden_ = visible && !included_;
  QWidget::setVisible(visible && included_);
}

// Empty, the box itself leaves the window's tree: Qt takes a repaint of anything under a shown
// see-through widget through the whole window's walk, even when that widget paints nothing.
void AnimatedVisibility::presentBox() {
  if (!included_) {
    if (isHidden()) return;
    selfHidden_ = true;
    QWidget::setVisible(false);
  } else if (selfHidden_) {
    selfHidden_ = false;
    if (ownerShown_) QWidget::setVisible(true);
  }
}

void AnimatedVisibility::setChild(QWidget* child) {
  if (!visible_ && included_) {
    // Hiding: the last piece shown stays; the new one waits, owned here.
    pendingChild_ = child;
    if (child) {
      child->setParent(this);
      child->hide();
    }
    return;
  }
  if (child_ == child) return;
  if (child_) child_->hide();
  child_ = child;
  pendingChild_.clear();
  opacity_ = nullptr;
  if (child_) child_->setParent(this);
  apply();
}

QSize AnimatedVisibility::sizeHint() const {
  if (!included_ || !child_) return {0, 0};
  QSize s = child_->sizeHint();
  const double v = std::clamp(value(), 0.0, 1.0);
  if (shapeOf(motion_).axis == Qt::Horizontal) {
    s.setWidth(int(std::round(s.width() * v)));
  } else {
    s.setHeight(int(std::round(s.height() * v)));
  }
  return s;
}

void AnimatedVisibility::resizeEvent(QResizeEvent*) { apply(); }

void AnimatedVisibility::apply() {
  // Inputs are blocked as soon as the piece is to hide, also while it moves out: no pointer,
  // no focus, no node for assistive technology.
  setAttribute(Qt::WA_TransparentForMouseEvents, !visible_);
  setFocusPolicy(Qt::NoFocus);
  if (!child_) return;
  child_->setEnabled(visible_);
  setAccessibleHidden(child_, !visible_);
  if (!included_) {
    child_->hide();
    presentBox();
    updateGeometry();
    return;
  }
  presentBox();
  const MotionShape shape = shapeOf(motion_);
  const double v = std::clamp(value(), 0.0, 1.0);
  const QSize full = child_->sizeHint().expandedTo(shape.axis == Qt::Horizontal ? QSize(0, height()) : QSize(width(), 0));
  const QSize size = shape.axis == Qt::Horizontal ? QSize(full.width(), height()) : QSize(width(), full.height());
  // Anchored at the start of the opening space; the slide moves it from its offset to zero.
  const QPointF slide(shape.offset.x() * size.width() * (1 - v), shape.offset.y() * size.height() * (1 - v));
  child_->setGeometry(QRect(slide.toPoint(), size));
  if (!opacity_) {
    opacity_ = new QGraphicsOpacityEffect(child_);
    child_->setGraphicsEffect(opacity_);
  }
  opacity_->setOpacity(v);
  opacity_->setEnabled(v < 1.0);
  child_->show();
  updateGeometry();
}

}  // namespace orvia
