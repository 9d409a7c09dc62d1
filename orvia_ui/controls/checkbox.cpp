/*
 * Turns a press, or an assistive action, into a request for the opposite value and draws the
 * animated mark. The box never flips itself: toggle() calls the owner's callback, and a new value
 * comes in through setConfig(), which starts a tween from the mark's present state. While the
 * tween runs, the controller's listener repaints the mark child, which asks the box for
 * checkLook() and hands it to paintCheck(). The press region takes presses and focus, while the
 * box paints the focus ring and reports the accessible state.
 */
#include "orvia_ui/controls/checkbox.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/surfaces/card_surface.h"
#include "orvia_ui/surfaces/surface_level.h"

namespace orvia {

namespace {

const Curve& checkCurve() {
  static const Curve c = Curve::cubic(0.0, 0.0, 0.58, 1.0);
  return c;
}

QPainterPath shapePath(const CheckPaint& look, const QRectF& r) {
  if (!look.circular) return look.shape.toPath(r);
  QPainterPath p;
  p.addEllipse(r);
  return p;
}

}  // namespace

void paintCheck(QPainter& painter, const QSizeF& size, const CheckPaint& look) {
  const double a = look.progress;
  const QRectF r(QPointF(0, 0), size);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (a < 1.0) {
    QColor outline = look.outline.withAlpha(look.outline.a * (1.0 - a)).toQColor();
    QPen pen(outline, 2.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A 2 wide pen runs along the middle of its path, so the path is drawn in by 1 to keep the
    // whole stroke inside the box.
    painter.drawPath(shapePath(look, r.adjusted(1, 1, -1, -1)));
  }
  if (a > 0.0) {
    painter.fillPath(shapePath(look, r), look.fill.withAlpha(look.fill.a * a).toQColor());
    const double w = size.width();
    QPainterPath mark(QPointF(0.22 * w, 0.52 * w));
    mark.lineTo(0.42 * w, 0.72 * w);
    mark.lineTo(0.78 * w, 0.30 * w);
    const double length = mark.length();
    // The first a × length of the polyline.
    QPainterPath drawn(mark.pointAtPercent(0));
    // At width 18 the two strokes measure about 5.09 and 9.96. Progress 0.5 wants 7.52: the whole
    // first stroke and 2.43 of the second, about 24% of it. A width of 0 wants 0, so the loop ends
    // before it divides by an empty segment.
    const double wanted = a * length;
    const QPointF points[] = {QPointF(0.22 * w, 0.52 * w), QPointF(0.42 * w, 0.72 * w), QPointF(0.78 * w, 0.30 * w)};
    double walked = 0;
    for (int i = 1; i < 3 && walked < wanted; ++i) {
      const QPointF d = points[i] - points[i - 1];
      const double segment = std::hypot(d.x(), d.y());
      const double take = std::min(segment, wanted - walked);
      drawn.lineTo(points[i - 1] + d * (take / segment));
      walked += take;
    }
    QPen pen(look.check.toQColor(), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(drawn);
  }
  painter.restore();
}

// The 18 × 18 painting area, centred in the press region; it takes no input.
class Checkbox::Mark : public QWidget, public AccessibleSource {
 public:
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }
  explicit Mark(Checkbox* box, QWidget* parent) : QWidget(parent), box_(box) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintCheck(p, QSizeF(size()), box_->checkLook());
  }

 private:
  Checkbox* box_;
};

Checkbox::Checkbox(CheckboxConfig config, QWidget* parent) : ControlBase(parent), config_(std::move(config)) {
  // Both tween ends are equal and the controller starts at its end, so a new box stands in its
  // final state without animating.
  from_ = to_ = config_.value ? 1.0 : 0.0;
  progress_ = std::make_unique<AnimationController>(
      clock(), AnimationController::Options{.duration = motion(kDuration), .value = 1.0});
  region_ = new PressRegion(regionConfig(), nullptr, this);
  mark_ = new Mark(this, region_);
  progressWatch_ = progress_->listen([this] { mark_->update(); });
  // QWidget passes a new focus policy on to a focus proxy it already has, so NoFocus is set first;
  // after setFocusProxy() it would reach the region too.
  setFocusPolicy(Qt::NoFocus);
  setFocusProxy(region_);
  resize(48, 48);
}

Checkbox::~Checkbox() {
  progressWatch_.reset();
  progress_.reset();
}

PressRegionConfig Checkbox::regionConfig() {
  PressRegionConfig c;
  if (enabled()) c.onPressed = [this] { toggle(); };
  c.shape = AppShape::pill();
  c.focusable = true;
  c.excludeFromSemantics = true;
  c.onHover = [this](bool) { update(); };
  c.onFocusChange = [this](bool focused) {
    // Focus sits on the region, which keeps out of the tree: tell assistive technology that
    // the checkbox has it.
    if (focused && QAccessible::isActive()) {
      QAccessibleEvent event(this, QAccessible::Focus);
      QAccessible::updateAccessibility(&event);
    }
    update();
  };
  return c;
}

void Checkbox::toggle() {
  // Without a callback this does nothing, which also covers an assistive action sent to a disabled
  // box.
  if (config_.onChanged) config_.onChanged(!config_.value);
}

void Checkbox::setConfig(CheckboxConfig config) {
  const bool oldValue = config_.value;
  config_ = std::move(config);
  region_->setConfig(regionConfig());
  if (oldValue != config_.value) {
    // A tween from where the mark stands to the new end, eased the same way both ways.
    from_ = progress();
    to_ = config_.value ? 1.0 : 0.0;
    progress_->setDuration(motion(kDuration));
    progress_->forward(0.0);
  }
  // A new shape or a change of enabled state is repainted here even when no tween starts.
  mark_->update();
}

void Checkbox::dependenciesChanged() { progress_->setDuration(motion(kDuration)); }

double Checkbox::progress() const { return from_ + (to_ - from_) * checkCurve().transform(progress_->value()); }

CheckPaint Checkbox::checkLook() const {
  const ColorScheme s = scheme();
  CheckPaint look;
  look.progress = progress();
  look.circular = config_.circular;
  look.shape = AppShape::all(2);
  if (enabled()) {
    look.fill = s.primary;
    look.outline = s.onSurfaceVariant;
    look.check = s.onPrimary;
  } else {
    // paintCheck() scales this alpha by the progress: halfway, the disabled fill and outline both
    // show at 0.19.
    look.fill = s.onSurface.withAlpha(0.38);
    look.outline = s.onSurface.withAlpha(0.38);
    look.check = s.surface;
  }
  return look;
}

AccessibleNode Checkbox::accessibleNode() const {
  AccessibleNode node;
  node.role = QAccessible::CheckBox;
  node.checkable = true;
  node.checked = config_.value;
  node.disabled = !enabled();
  node.focusable = enabled();
  if (enabled()) node.actions = {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()};
  return node;
}

void Checkbox::accessibleAction(const QString& action) {
  if (action == QAccessibleActionInterface::toggleAction() || action == QAccessibleActionInterface::pressAction()) {
    toggle();
  }
}

void Checkbox::paintEvent(QPaintEvent*) {
  // The region's ring (the kit's rule: never a click's focus) rings the box, a little off its
  // outline; the region repaints what lies under it when the ring changes.
  if (!region_->ringShown()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(mark_->mapTo(this, QPoint(0, 0)), QSizeF(mark_->size()));
  paintShapeSide(p, AppShape::all(6), box.adjusted(-5, -5, 5, 5), focusRingSide(scheme()));
}

void Checkbox::resizeEvent(QResizeEvent*) {
  // At 48 × 48 the region starts at 4 and the mark 11 further in, at 15, which centres 18 in 48.
  // The 11 is (40 − 18) / 2, so a new size for either needs a new offset.
  region_->setGeometry((width() - 40) / 2, (height() - 40) / 2, 40, 40);
  mark_->setGeometry(11, 11, 18, 18);
}

}  // namespace orvia
