#pragma once
// The numbers a glass pane hands to the glass program: 281 floats (the capture block the host
// publishes, then the pane's look), and the geometry that fills them (corner curves, the rim
// shine's turns, the outline profile, the goo slots). Also the host's placement of a capture
// (region, resolution and blur) and the frost's colour matrix. Pure functions.

#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <QSizeF>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "orvia_ui/glass/glass_style.h"

namespace orvia {

inline constexpr int kGlassFloatCount = 281;
inline constexpr int kGlassCaptureBlockSize = 23;
inline constexpr int kGlassLookSize = 252;

enum class GlassOutlineKind { corners = 0, outline = 1, goo = 2 };

// 12 values for one corner of radius r on a pane of half extents hw, hh.
std::array<double, 12> glassCornerCurve(double hw, double hh, double r);
// 48 values: the four corners top-left, top-right, bottom-right, bottom-left.
std::vector<double> liquidGlassCornerCurves(const QSizeF& size, const shapes::CornerRadii& radii);

// The rim shine: eight (angle, lit) turns of one quarter, the 29 sweep stops of the full turn,
// and the 40 values for the program (all zeros without a rim).
std::vector<std::pair<double, double>> rimTurns(const QSizeF& size, double radius);
std::vector<std::pair<double, double>> rimSweepStops(const QSizeF& size, double radius);
std::vector<double> rimUniforms(const LiquidGlassRim& rim, const QSizeF& size, double radius);
struct RimBand {
  double depth, lit, width;
};
const std::array<RimBand, 9>& rimBands();

// 64 radial distances of `outline` about `centre`, bin k at angle k·2π/64.
std::vector<double> liquidGlassProfile(const QPainterPath& outline, const QPointF& centre);

// 68 values of a goo shape (zeros without one).
std::vector<double> gooUniforms(const LiquidGlassGoo& goo);

// What a pane passes besides its style.
struct GlassPaneGeometry {
  QRectF rect;
  shapes::CornerRadii radii;  // zero for outline and goo panes
  GlassOutlineKind kind = GlassOutlineKind::corners;
  std::vector<double> profile = std::vector<double>(64, 0.0);
  std::vector<double> goo = std::vector<double>(68, 0.0);
  LiquidGlassGlow glow;
  std::optional<LiquidGlassRim> rim;
};
// Entries 29..280 (252 values).
std::vector<double> glassLook(const GlassPaneGeometry& pane, const LiquidGlassStyle& style);

// The capture block (entries 6..28) of a capture in one image.
struct GlassSampling {
  double offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1;
  double clampLeft = 0, clampTop = 0, clampRight = 0, clampBottom = 0;
  std::array<double, 8> values() const {
    return {offsetX, offsetY, scaleX, scaleY, clampLeft, clampTop, clampRight, clampBottom};
  }
};
struct GlassCaptureBlock {
  GlassSampling main;
  double devicePixel = 1.0;
  double blurTexels = 0.0;
  std::optional<GlassSampling> haze;
  double hazeAmount = 0.0;
  Color veil;
  std::vector<double> values() const;  // 23 values
};
// The whole list: image size, minus the pane's top-left, 1, 1, the block, the look.
std::vector<float> glassFloats(const QSize& imageTexels, const GlassPaneGeometry& pane, const GlassCaptureBlock& block,
                               const LiquidGlassStyle& style);

// The saturation and brightness colour matrix (4×5, rows red, green, blue, alpha).
std::array<double, 20> glassOptics(double saturation, double brightness);

// Where and how finely the host captures behind a pane (scale b of the pane transform, the
// host's device pixel ratio h). The region is in host coordinates, snapped to the texel grid.
struct GlassPlacement {
  QRectF reach;      // area whose content can change the pane's look
  QRectF region;     // captured area
  QSize texelSize;
  int factor = 1;    // downsampling
  double texels = 1.0;      // texels per logical unit
  double blurTexels = 0.0;  // requested blur radius, at least the downsampling allowance
  double sigma = 0.0;       // blur actually applied, in texels
};
struct GlassPlacementInput {
  QRectF device;  // the pane's bounding box in host coordinates
  std::optional<QRectF> hold;
  QRectF bounds;  // the host's box
  double scale = 1.0;
  double devicePixelRatio = 1.0;
  bool hazy = false;
  std::optional<double> holdFrost;  // only while the program is available
  // The CPU frost's floor on the downsampling (device pixels per texel): blurring on the CPU
  // at the program's finer resolution does not fit a frame.
  int minimumFactor = 1;
  // A held pane's last placement of this kind: kept while the pane moves inside it.
  std::optional<GlassPlacement> previous;
};
std::optional<GlassPlacement> placeGlassCapture(const GlassPlacementInput& in, const LiquidGlassStyle& style);
// The look after the quality and steady-frost adjustments the host makes before capturing.
LiquidGlassStyle glassCaptureStyle(const LiquidGlassStyle& style, LiquidGlassQuality quality, bool steadyFrost,
                                   double scale);
// The shift (in the drawn content's own units) that puts the origin of content drawn under
// `transform` onto a whole texel of a capture with `texels` texels per unit; zero under a
// rotation, skew or perspective.
QPointF glassWholeTexelShift(const QTransform& transform, double texels);
GlassSampling glassSampling(const QRectF& paneRect, double sx, double sy, double tx, double ty, const QRectF& region,
                            const QRectF& atlasRect, double texels);

}  // namespace orvia
