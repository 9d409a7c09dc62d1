/*
 * Draws content straight to the painter when the blur is too small to see, and otherwise through a
 * blurred offscreen image; the transform box uses this for its content.
 */
#include "orvia_ui/navigation/blurred_transform_box.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "orvia_ui/runtime/frost.h"
#include "orvia_ui/runtime/painted_ratio.h"

namespace orvia {

void paintBlurredLayer(QPainter& p, double opacity, double sigma, const QRectF& bounds,
                       const std::function<void(QPainter&)>& draw) {
  const int alpha = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
  if (alpha == 0 || bounds.isEmpty()) return;
  p.save();
  // Multiplied, so a fade already set on the painter stays in force.
  p.setOpacity(p.opacity() * alpha / 255.0);
  if (sigma < 0.1) {
    draw(p);
    p.restore();
    return;
  }
  const double dpr = paintedPixelRatio(p);
  // Keeps the blur's spread from being cut off at the edge: sigma 4 gives 14 on each side.
  const double pad = std::ceil(3 * sigma) + 2;
  const QRect area = bounds.adjusted(-pad, -pad, pad, pad).toAlignedRect();
  QImage layer(area.size() * dpr, QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing);
    lp.setRenderHint(QPainter::SmoothPixmapTransform);
    // Shifts the drawing so that the padded area's corner lands on the image's origin.
    lp.translate(-QPointF(area.topLeft()));
    draw(lp);
  }
  boxBlur(layer, glassBoxRadiusFor(sigma * dpr), 3);
  p.drawImage(QPointF(area.topLeft()), layer);
  p.restore();
}

void BlurredTransformBox::setContentBlur(double sigma) {
  // Tiny values become 0 before the comparison, so changes among them cause no repaint.
  sigma = sigma < 0.1 ? 0.0 : sigma;
  if (sigma == blur_) return;
  blur_ = sigma;
  update();
}

void BlurredTransformBox::paintContent(QPainter& painter) {
  if (blur_ <= 0) {
    PaintTransformBox::paintContent(painter);
    return;
  }
  // The painter already carries the transform and the fade.
  paintBlurredLayer(painter, 1.0, blur_, QRectF(stage()->rect()),
                    [this](QPainter& layer) { PaintTransformBox::paintContent(layer); });
}

}  // namespace orvia
