#pragma once
// The kit's shadow: a shape filled and blurred as a box shadow, cached, so a popup, pane or
// outline repainted without change costs a blit, not a blur.

#include <QColor>
#include <QPainterPath>

class QPainter;

namespace orvia {

// `shape` filled with `color` and blurred as a box shadow of `blurRadius` (sigma r·0.57735 + 0.5),
// drawn where it lies; clip beforehand to keep it off the inside of its caster.
// The blurred image is cached per shape (on the pixel grid), size, blur, colour and pixel ratio;
// the colour's alpha and the painter's opacity are applied when drawing.
void paintBlurredShape(QPainter& painter, const QPainterPath& shape, const QColor& color, double blurRadius, double dpr);
// Blurs run by `paintBlurredShape` so far (cache misses), and emptying its cache, for tests.
int blurredShapeRenderCount();
void clearBlurredShapeCache();

}  // namespace orvia
