/*
 * Shows a picture scaled to fit its box and lets wheel, mouse and keys zoom and pan it. scale_
 * multiplies the fitted size and offset_ shifts the picture from the box's centre; input handlers
 * change both through zoomTo(), panBy() or reset(), and painting derives the rectangle afresh
 * through imageRect().
 */
#include "orvia_ui/widgets/interactive_image.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvia {

InteractiveImage::InteractiveImage(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::OpenHandCursor);
}

void InteractiveImage::setImage(QImage image) {
  image_ = std::move(image);
  reset();
}

void InteractiveImage::setScaleRange(double minScale, double maxScale) {
  minScale_ = minScale;
  // std::clamp in zoomTo() needs a lower bound no greater than the upper one.
  maxScale_ = std::max(minScale, maxScale);
  zoomTo(scale_, rect().center());
}

void InteractiveImage::reset() {
  scale_ = minScale_;
  offset_ = {};
  update();
}

QRectF InteractiveImage::fittedRect() const {
  if (image_.isNull() || width() <= 0 || height() <= 0) return {};
  // Sizes count in logical units: 200 by 100 pixels at ratio 2 fit a 400 square as 400 by 200.
  const QSizeF fit = QSizeF(image_.size() / image_.devicePixelRatio()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
  return QRectF(QPointF((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit);
}

QRectF InteractiveImage::imageRect() const {
  const QRectF fitted = fittedRect();
  if (fitted.isEmpty()) return fitted;
  const QPointF centre = QRectF(rect()).center();
  const QSizeF size = fitted.size() * scale_;
  return QRectF(centre - QPointF(size.width() / 2, size.height() / 2) + offset_, size);
}

void InteractiveImage::clampOffset() {
  // Half the overhang is the limit: fitted width 400 at scale 2 in a 400 box allows 200 each way.
  // A smaller picture gets 0 and stays centred.
  const QRectF fitted = fittedRect();
  // A zoomed picture may move until its edge reaches the box's edge, never beyond.
  const double spareX = std::max(0.0, (fitted.width() * scale_ - width()) / 2);
  const double spareY = std::max(0.0, (fitted.height() * scale_ - height()) / 2);
  offset_.setX(std::clamp(offset_.x(), -spareX, spareX));
  offset_.setY(std::clamp(offset_.y(), -spareY, spareY));
}

void InteractiveImage::zoomTo(double scale, QPointF anchor) {
  const double next = std::clamp(scale, minScale_, maxScale_);
  // std::clamp hands a NaN through, and it would stick in scale_ and offset_.
  if (!std::isfinite(next)) return;
  // Keep the picture point under the anchor where it is.
  const QPointF centre = QRectF(rect()).center();
  const QPointF fromCentre = anchor - centre - offset_;
  // Needs the old scale_. Going from 1 to 2 with the anchor 100 right of centre shifts the offset
  // by -100; clampOffset() may then override the anchor at an edge.
  offset_ += fromCentre - fromCentre * (next / scale_);
  scale_ = next;
  clampOffset();
  update();
}

void InteractiveImage::panBy(QPointF delta) {
  offset_ += delta;
  clampOffset();
  update();
}

void InteractiveImage::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(imageRect(), image_);
}

void InteractiveImage::wheelEvent(QWheelEvent* event) {
  // One wheel notch is 120; fractions from finer devices zoom in proportion.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  zoomTo(scale_ * std::pow(1.25, steps), event->position());
  event->accept();
}

void InteractiveImage::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragFrom_ = event->position();
  setCursor(Qt::ClosedHandCursor);
}

void InteractiveImage::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_) return;
  panBy(event->position() - *dragFrom_);
  // Advancing the start makes each delta incremental, so dragging back after hitting an edge moves
  // the picture at once.
  dragFrom_ = event->position();
}

void InteractiveImage::mouseReleaseEvent(QMouseEvent*) {
  dragFrom_.reset();
  setCursor(Qt::OpenHandCursor);
}

void InteractiveImage::mouseDoubleClickEvent(QMouseEvent* event) {
  if (scale_ > minScale_) {
    reset();
  } else {
    zoomTo(std::min(maxScale_, minScale_ * 2.5), event->position());
  }
}

void InteractiveImage::keyPressEvent(QKeyEvent* event) {
  const QPointF centre = QRectF(rect()).center();
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      zoomTo(scale_ * 1.25, centre);
      return;
    case Qt::Key_Minus:
      zoomTo(scale_ / 1.25, centre);
      return;
    case Qt::Key_0:
      reset();
      return;
    case Qt::Key_Left:
      panBy({24, 0});
      return;
    case Qt::Key_Right:
      panBy({-24, 0});
      return;
    case Qt::Key_Up:
      panBy({0, 24});
      return;
    case Qt::Key_Down:
      panBy({0, -24});
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void InteractiveImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The fitted size follows the box, so the old offset may now exceed the limit.
  clampOffset();
}

}  // namespace orvia
