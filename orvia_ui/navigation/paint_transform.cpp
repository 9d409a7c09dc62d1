/*
 * Paints a child widget moved, scaled or faded without touching its layout, and sends mouse input
 * to where it appears. The setters update the transform and opacity, and updateStage turns these
 * into one state: at rest, with Qt painting the stage as an ordinary child, or transformed, with
 * the stage parked far away. In the transformed state paintEvent draws the stage through
 * paintContent, from an image or live, and event passes mouse events through forwardMouse.
 * Painting and hit testing share the same transform, one forwards and the other inverted, so they
 * must change together.
 */
#include "orvia_ui/navigation/paint_transform.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "orvia_ui/runtime/painted_ratio.h"

namespace orvia {

namespace {
// Far outside any box: a stage there is clipped away entirely and never painted by Qt.
constexpr int kOffstage = -200000;
}  // namespace

PaintTransformBox::PaintTransformBox(QWidget* parent) : QWidget(parent), stage_(new QWidget(this)) {
  stage_->setGeometry(rect());
}

void PaintTransformBox::setContent(QWidget* content) {
  if (content_ == content) return;
  content_ = content;
  if (content) {
    content->setParent(stage_);
    content->setGeometry(stage_->rect());
    // setParent hides a widget, so it has to be shown again.
    content->show();
  }
  retakeSnapshot();
}

void PaintTransformBox::resizeEvent(QResizeEvent*) {
  // Only the size changes here, so a stage parked offstage stays there.
  stage_->resize(size());
  if (content_) content_->setGeometry(stage_->rect());
  retakeSnapshot();
}

void PaintTransformBox::setPaintTransform(const QTransform& transform) {
  if (transform == transform_) return;
  // The snapshot survives this change because it holds the untransformed content; an animation
  // redraws the same image under each new transform.
  transform_ = transform;
  updateStage();
  update();
}

void PaintTransformBox::setContentOpacity(double opacity) {
  if (opacity == opacity_) return;
  opacity_ = opacity;
  updateStage();
  update();
}

void PaintTransformBox::setSnapshotAllowed(bool allowed) {
  if (allowed == snapshotAllowed_) return;
  snapshotAllowed_ = allowed;
  if (!allowed) snapshot_ = QImage();
  update();
}

void PaintTransformBox::retakeSnapshot() {
  snapshot_ = QImage();
  update();
}

void PaintTransformBox::updateStage() {
  const bool transformed = !transform_.isIdentity() || opacity_ < 1.0;
  // The stage moves only when the state flips: going from opacity 0.3 to 0.6 needs just a repaint.
  if (transformed == transformed_) return;
  transformed_ = transformed;
  stage_->move(transformed ? QPoint(0, kOffstage) : QPoint(0, 0));
  if (!transformed) {
    snapshot_ = QImage();
    // Back at rest Qt delivers events to the content directly, so an unfinished forwarded press is
    // dropped.
    pressTarget_ = nullptr;
  }
}

void fillRectInBands(QPainter& painter, const QRectF& rect, const QBrush& brush) {
  // Under 96 rows a blend runs on the calling thread.
  constexpr double kRows = 64.0;
  const QTransform& t = painter.deviceTransform();
  const double scale = std::abs(t.m22());
  // Bands need an axis-aligned mapping; rotated, sheared or short fills go out in one call. The
  // height counts in device rows: 40 units at scale 2 are 80 rows and get split.
  if (!t.isAffine() || t.m12() != 0 || t.m21() != 0 || scale <= 0 || rect.height() * scale <= kRows) {
    painter.fillRect(rect, brush);
    return;
  }
  // Band edges on whole device rows, so neighbouring bands neither overlap nor leave a gap.
  const double top = std::round(t.map(rect.topLeft()).y());
  const double bottom = std::round(t.map(rect.bottomLeft()).y());
  const double first = std::min(top, bottom), last = std::max(top, bottom);
  const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (double y = first; y < last; y += kRows) {
    // Maps device rows back to painter units. Rows 10 to 160 give bands 10–74, 74–138 and 138–160;
    // min and max keep each one upright when the vertical scale is negative.
    const double a = (y - t.dy()) / t.m22(), b = (std::min(y + kRows, last) - t.dy()) / t.m22();
    painter.fillRect(QRectF(QPointF(rect.left(), std::min(a, b)), QPointF(rect.right(), std::max(a, b))), brush);
  }
  painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

QRectF PaintTransformBox::visibleArea() const { return rect(); }

void PaintTransformBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (const QRectF area = visibleArea(); area != QRectF(rect())) {
    if (area.isEmpty()) return;
    painter.setClipRect(area);
  }
  paintBelow(painter);
  painter.save();
  // Set before the transform, so the outline stays fixed in box coordinates while the content
  // moves beneath it; restore() lifts it before paintAbove.
  if (const QPainterPath clip = contentClip(); !clip.isEmpty()) painter.setClipPath(clip, Qt::IntersectClip);
  paintUnderContent(painter);
  if (transformed_ && content_) {
    painter.setOpacity(opacity_);
    painter.setTransform(transform_, true);
    paintContent(painter);
  }
  painter.restore();
  paintAbove(painter);
}

QPainterPath PaintTransformBox::contentClip() const { return QPainterPath(); }

void PaintTransformBox::paintContent(QPainter& painter) {
  if (snapshotAllowed_) {
    const double dpr = paintedPixelRatio(painter);
    // Changes in the content do not refresh the image; only a dropped image or another pixel ratio
    // does. A 300×200 stage at ratio 1.5 gives 450×300 pixels.
    if (snapshot_.isNull() || snapshot_.devicePixelRatio() != dpr) {
      // Taken at the pixel ratio of what it is drawn into, on a transparent image: a see-through
      // page must not pick up a window background (grab() would paint one).
      snapshot_ = QImage((QSizeF(stage_->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
      snapshot_.setDevicePixelRatio(dpr);
      snapshot_.fill(Qt::transparent);
      stage_->render(&snapshot_, QPoint(), QRegion(), QWidget::DrawChildren);
      ++snapshots_;
    }
    painter.drawImage(QPointF(0, 0), snapshot_);
    return;
  }
  // Live: only the part that can show is painted.
  QRegion source;
  if (const QRectF area = visibleArea(); area != QRectF(rect())) {
    bool invertible = true;
    const QTransform inverse = transform_.inverted(&invertible);
    // Maps the visible area back into the stage, with a pixel of margin for rounding. Shifted
    // right by 40, an area spanning 0–100 needs only stage columns 0–61.
    if (invertible) source = QRegion(inverse.mapRect(area).toAlignedRect().adjusted(-1, -1, 1, 1) & stage_->rect());
    // render() takes an empty region to mean the whole widget, so having nothing visible must end
    // here.
    if (source.isEmpty()) return;
  }
  stage_->render(&painter, QPoint(), source, QWidget::DrawChildren);
}

QWidget* PaintTransformBox::hitTarget(QPointF point, QPointF* local) const {
  bool invertible = true;
  const QTransform inverse = transformed_ ? transform_.inverted(&invertible) : QTransform();
  // A transform that collapses the content, such as scale 0, leaves nothing to hit.
  if (!invertible) return nullptr;
  const QPointF inStage = inverse.map(point);
  if (!stage_->rect().contains(inStage.toPoint())) return nullptr;
  QWidget* target = stage_->childAt(inStage.toPoint());
  if (!target) target = stage_;
  // The lookup uses whole pixels; the rounding remainder is added back, so 20.4 keeps its 0.4 in
  // the target's frame.
  if (local) *local = QPointF(target->mapFrom(stage_, inStage.toPoint())) +
                      (inStage - QPointF(inStage.toPoint()));
  return target;
}

bool PaintTransformBox::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      // A forwarded event that its target ignored comes back up through the stage: from here
      // it goes on to this box's own parents instead of being handed on again.
      if (transformed_ && !forwarding_ && forwardMouse(event)) return true;
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

bool PaintTransformBox::forwardMouse(QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  QPointer<QWidget> target;
  QPointF local;
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    target = hitTarget(mouse->position(), &local);
    pressTarget_ = target;
  } else {
    // Moves and releases follow the widget that took the press, even outside its bounds, as Qt's
    // own mouse grab does. Without such a press they are left to the default handling.
    target = pressTarget_;
    if (!target) return false;
    bool invertible = true;
    const QPointF inStage = transform_.inverted(&invertible).map(mouse->position());
    local = target->mapFrom(stage_, inStage);
  }
  if (!target) return false;
  QMouseEvent forwarded(event->type(), local, mouse->scenePosition(), mouse->globalPosition(), mouse->button(),
                        mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
  QPointer<PaintTransformBox> self = this;
  forwarding_ = true;
  QApplication::sendEvent(target, &forwarded);
  // The receiver may delete this box while handling the event, so no member may be touched after
  // that.
  if (!self) return true;
  forwarding_ = false;
  // buttons() no longer includes the one just released, so the target is kept until the last
  // button is up.
  if (event->type() == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton) pressTarget_ = nullptr;
  return true;
}

}  // namespace orvia
