#pragma once
// The looks of liquid glass: `LiquidGlassStyle` (19 fields, in the order of equality, hashing and
// interpolation), its presets, the dark rim line `LiquidGlassRim`, the press glow
// `LiquidGlassGlow`, the pane outlines and the capture quality. Immutable values; only
// `LiquidGlassRim::paintLine` draws.

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "orvia_ui/shapes/rounded_superellipse.h"
#include "orvia_ui/theme/color.h"
#include "orvia_ui/theme/color_scheme.h"

class QPainter;

namespace orvia {

enum class LiquidGlassQuality { standard, ultra };
QString toString(LiquidGlassQuality quality);

struct LiquidGlassStyle {
  Color tint;
  double tone = 0.0;
  double blur = 0.0;
  double haze = 0.0;
  double hazeBlur = 0.0;
  double refraction = 0.0;
  double bezel = 0.0;
  double saturation = 1.0;
  double brightness = 1.0;
  double highlight = 0.0;
  double rimWidth = 0.0;
  double sheen = 0.0;
  double sheenSpread = 0.0;
  double sheenFalloff = 0.0;
  double lensDepth = 0.0;
  double lensReach = 0.0;
  double lensBlur = 0.0;
  double shade = 0.0;
  std::optional<double> shadeAlt;

  // Plain `==` on doubles: a NaN never equals.
  bool operator==(const LiquidGlassStyle&) const = default;
  double shadeAltOrShade() const { return shadeAlt.value_or(shade); }

  // The look of a new pane layer before its pane sets one.
  static LiquidGlassStyle neutral();

  static LiquidGlassStyle regular(const ColorScheme& scheme);
  static LiquidGlassStyle pill(const ColorScheme& scheme);
  static LiquidGlassStyle menu(const ColorScheme& scheme);
  static LiquidGlassStyle alert(const ColorScheme& scheme);
  static LiquidGlassStyle banner(const ColorScheme& scheme, std::optional<Color> color = std::nullopt);
  static LiquidGlassStyle tinted(const ColorScheme& scheme, const Color& color);
  static LiquidGlassStyle lens(const ColorScheme& scheme);
  static LiquidGlassStyle lensContent(const ColorScheme& scheme);
  // The shared light constants (`regular` and `pill` return these very objects' values).
  static const LiquidGlassStyle& regularLight();
  static const LiquidGlassStyle& pillLight();

  LiquidGlassStyle scale(double t) const;
  static LiquidGlassStyle lerp(const LiquidGlassStyle& a, const LiquidGlassStyle& b, double t);
  LiquidGlassStyle copyWith(double newBlur, std::optional<double> newHazeBlur = std::nullopt) const;
};

std::size_t qHash(const LiquidGlassStyle& style, std::size_t seed = 0);

// The opaque dark glass tint of a scheme: `surfaceContainer` raised by tone 7, memoised in a
// small process-wide map (emptied when it holds more than eight entries).
Color darkGlassTint(const ColorScheme& scheme);
int darkGlassTintCacheSize();

// The fill laid behind content on glass.
Color glassFillOf(const ColorScheme& scheme);

struct GlassShadow {
  Color color;
  QPointF offset;
  double blurRadius = 0.0;
  double spread = 0.0;
  bool operator==(const GlassShadow&) const = default;
};
std::vector<GlassShadow> menuShadows(const ColorScheme& scheme, double strength = 1.0);

struct LiquidGlassRim {
  double sideAlpha = 0.0;
  double cornerAlpha = 0.0;
  double middleAlpha = 0.0;
  double shine = 0.0;
  bool operator==(const LiquidGlassRim&) const = default;

  LiquidGlassRim scale(double t) const;
  // The six gradient stops of the line over `rect` for radius `radius` (empty for an empty rect).
  static std::vector<double> lineStops(const QRectF& rect, double radius);
  void paintLine(QPainter& painter, const QRectF& rect, double radius) const;
};

struct LiquidGlassGlow {
  QPointF origin;
  double radius = 1.0;
  double strength = 0.0;
  double spread = 0.0;
  bool operator==(const LiquidGlassGlow&) const = default;
  static LiquidGlassGlow none() { return {}; }
};

// The outline a pane takes.
struct LiquidGlassCorners {
  shapes::CornerRadii radii;
  static LiquidGlassCorners circular(double r) { return {{r, r, r, r}}; }
};
struct LiquidGlassOutline {
  QPainterPath path;
};
struct LiquidGlassGoo {
  QPainterPath path;
  std::vector<QRectF> rects;
  std::vector<double> blends;
  std::optional<double> firstRadius;
};

// Clamps r to 0..half the shorter side of `size` (a negative radius gives 0).
double glassRoundOf(const QSizeF& size, double radius);

}  // namespace orvia
