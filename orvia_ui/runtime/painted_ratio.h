#pragma once
// The pixel ratio of what a painter really draws into. A widget painted through its window's
// backing store or through QWidget::render() reports itself as the painter's device, so its own
// ratio is not the one of an image or pixmap it is rendered into (a grab, a picture taken at
// another scale): pictures and blurs made at the widget's ratio come out scaled and soft there.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

namespace orvia {

inline double paintedPixelRatio(const QPainter& painter) {
  if (const QPaintEngine* engine = painter.paintEngine(); engine && engine->paintDevice()) {
    return engine->paintDevice()->devicePixelRatio();
  }
  return painter.device() ? painter.device()->devicePixelRatio() : 1.0;
}

}  // namespace orvia
