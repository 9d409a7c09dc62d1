#pragma once
// The kit's shadow: a shape filled and blurred as a box shadow, cached, so a popup, pane or
// outline repainted without change costs a blit, not a blur.

#include <QColor>
#include <QPainterPath>

#include <functional>

class QPainter;

namespace orvia {

// `shape` filled with `color` and blurred as a box shadow of `blurRadius` (sigma r·0.57735 + 0.5),
// drawn where it lies; clip beforehand to keep it off the inside of its caster.
// The blurred image is cached per shape (on the pixel grid), size, blur, colour and pixel ratio;
// the colour's alpha and the painter's opacity are applied when drawing.
void paintBlurredShape(QPainter& painter, const QPainterPath& shape, const QColor& color, double blurRadius, double dpr);
// The same for a rounded rectangle whose outline `shapeOf` gives for any rectangle, drawn in
// nine pieces of one small blurred copy: a growing or moving card then blurs a small image once
// per corner and blur instead of its whole area at every size. Only the last copy is kept (it
// changes with every frame of an animation). Too small for the pieces: as above.
using RoundedShape = std::function<QPainterPath(const QRectF&)>;
void paintBlurredRoundedRect(QPainter& painter, const QRectF& rect, double radius, const RoundedShape& shapeOf,
                             const QColor& color, double blurRadius, double dpr);
// Blurs run by `paintBlurredShape` so far (cache misses), and emptying its cache, for tests.
int blurredShapeRenderCount();
void clearBlurredShapeCache();

}  // namespace orvia
