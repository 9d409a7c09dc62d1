#pragma once
// The frost look of a glass pane, painted on the CPU: over a capture of the backdrop (the
// capture through the saturation and brightness matrix, the hazy capture, the veil colour,
// then the decoration) or, without a capture, the plain frost (the tint 0.2 more opaque, the
// highlight and shade strokes and the rim shine).

#include <QImage>
#include <QPainterPath>

#include <optional>

#include "orvia_ui/glass/glass_style.h"
#include "orvia_ui/glass/glass_uniforms.h"
#include "orvia_ui/runtime/frost.h"
#include "orvia_ui/surfaces/shadow.h"

class QPainter;

namespace orvia {

// The pane's shape: the rounded superellipse of its radii, or its outline.
QPainterPath glassPaneShape(const QRectF& rect, const shapes::CornerRadii& radii, const std::optional<QPainterPath>& outline);

// In place on a premultiplied image: the colour matrix of `glassOptics`.
void applyGlassOptics(QImage& image, double saturation, double brightness);

struct GlassFrostPane {
  QRectF rect;
  shapes::CornerRadii radii;
  std::optional<QPainterPath> outline;
  LiquidGlassStyle style;
  std::optional<LiquidGlassRim> rim;
};
void paintFrostDecoration(QPainter& painter, const GlassFrostPane& pane, bool overCapture);
// The decoration without the fill: the highlight and shade strokes and the rim shine.
void paintFrostStrokes(QPainter& painter, const GlassFrostPane& pane);
// In place on a premultiplied image: `veil`, then `tint` laid over every pixel.
void layColoursOver(QImage& image, const Color& veil, const Color& tint);
// Whether a tint is a neutral surface tint (menus, bars, banners), under which content is
// drawn in the scheme's on-surface colour; accent tints carry their own content colour.
bool keepsTextContrast(const Color& tint);
// In place, under a neutral tint: pixels too close in luminance to the text the tint carries
// (dark text on a light tint, light text on a dark one) move towards the opaque tint until
// that text keeps a 4.5:1 contrast, so a saturated backdrop cannot wash it out.
void keepTextContrast(QImage& image, const Color& tint);
void paintPlainFrost(QPainter& painter, const GlassFrostPane& pane);
// `main` and `haze` already blurred and colour-corrected; `source` rectangles in their texels.
void paintFrostOverCapture(QPainter& painter, const GlassFrostPane& pane, const QImage& main, const QRectF& mainSource,
                           const QImage* haze, const QRectF& hazeSource, double hazeAmount, const Color& veil);
// The white rim shine in nine bands inside the rounded pane.
void paintRimShine(QPainter& painter, const LiquidGlassRim& rim, const QRectF& rect, double radius);

}  // namespace orvia
