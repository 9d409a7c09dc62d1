/*
 * Defines how each kind of glass looks as plain numbers. The presets go through one positional
 * builder, and light schemes mostly use fixed colours while dark ones derive their tint from the
 * scheme's surface container through a shared memo. Finished styles are then faded, mixed or
 * copied by value, so a change never reaches the shared light constants. The rim code works apart
 * from the styles: it turns a rectangle and a radius into gradient stops and strokes one thin line
 * with them.
 */
#include "orvia_ui/glass/glass_style.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace orvia {

QString toString(LiquidGlassQuality quality) {
  return quality == LiquidGlassQuality::standard ? QStringLiteral("LiquidGlassQuality.standard")
                                                 : QStringLiteral("LiquidGlassQuality.ultra");
}

namespace {

// Arguments are matched by position and nearly all are doubles, so two swapped values still
// compile. `sheen` is only a switch: on, it sets the same three sheen numbers for every preset;
// off, they stay 0.
LiquidGlassStyle make(Color tint, double tone, double blur, double haze, double hazeBlur, double refraction,
                      double bezel, double saturation, double brightness, double highlight, double rimWidth,
                      bool sheen, double lensDepth, double lensReach, double lensBlur, double shade,
                      std::optional<double> shadeAlt) {
  LiquidGlassStyle s;
  s.tint = tint;
  s.tone = tone;
  s.blur = blur;
  s.haze = haze;
  s.hazeBlur = hazeBlur;
  s.refraction = refraction;
  s.bezel = bezel;
  s.saturation = saturation;
  s.brightness = brightness;
  s.highlight = highlight;
  s.rimWidth = rimWidth;
  if (sheen) {
    s.sheen = 0.17;
    s.sheenSpread = 1.0;
    s.sheenFalloff = 0.38;
  }
  s.lensDepth = lensDepth;
  s.lensReach = lensReach;
  s.lensBlur = lensBlur;
  s.shade = shade;
  s.shadeAlt = shadeAlt;
  return s;
}

const Color kTransparent{};

}  // namespace

LiquidGlassStyle LiquidGlassStyle::neutral() {
  return make(kTransparent, 0, 2.5, 0, 0, 60, 20, 1.5, 1.0, 0.6, 1.3, false, 0, 0, 0, 0, std::nullopt);
}

// Built on the first call and then shared for the life of the process. The tint's alpha byte 0x8A
// is 138/255, about 0.54.
const LiquidGlassStyle& LiquidGlassStyle::regularLight() {
  static const LiquidGlassStyle s =
      make(Color::fromArgb(0x8AFDFDFD), 0.4, 2.5, 0, 0, 60, 20, 2.08, 1.0, 0.28, 1.2, true, 0, 0, 0, 0.25, 0.75);
  return s;
}

const LiquidGlassStyle& LiquidGlassStyle::pillLight() {
  static const LiquidGlassStyle s =
      make(Color::fromArgb(0x93F4F4F4), 0.4, 0, 0.72, 15.6, 60, 20, 2.1, 1.0, 0.6, 1.3, false, 0, 0, 0, 0.35, std::nullopt);
  return s;
}

// A light scheme's own colours play no part here, as the result is a copy of the shared constant.
// Only a dark scheme influences the tint.
LiquidGlassStyle LiquidGlassStyle::regular(const ColorScheme& scheme) {
  if (!scheme.isDark()) return regularLight();
  return make(darkGlassTint(scheme).withAlpha(0.62), -0.4, 2.5, 0, 0, 60, 20, 2.84, 1.0, 0.28, 1.2, true, 0, 0, 0, 0, 0.75);
}

LiquidGlassStyle LiquidGlassStyle::pill(const ColorScheme& scheme) {
  if (!scheme.isDark()) return pillLight();
  return make(darkGlassTint(scheme).withAlpha(0.48), -0.4, 0, 0.72, 15.6, 60, 20, 1.925, 1.0, 0.35, 1.3, false, 0, 0, 0, 0,
              std::nullopt);
}

// Unlike `regular` and `pill`, the light menu takes its tint from the scheme, so it can't be a
// shared constant.
LiquidGlassStyle LiquidGlassStyle::menu(const ColorScheme& scheme) {
  if (!scheme.isDark())
    return make(scheme.surfaceBright.withAlpha(0.55), 0, 12, 0, 0, 60, 20, 2.0, 1.1, 0, 1.3, false, 0, 0, 0, 0, std::nullopt);
  return make(darkGlassTint(scheme).withAlpha(0.63), -0.53, 12, 0, 0, 60, 20, 1.75, 1.8, 0, 1.3, false, 0, 0, 0, 0,
              std::nullopt);
}

LiquidGlassStyle LiquidGlassStyle::alert(const ColorScheme& scheme) { return menu(scheme).copyWith(16); }

// Starts from `regular` to inherit its highlight, rim width, sheen and both shade values; whatever
// is not overwritten below follows later edits to that preset. A given colour has its alpha
// replaced by 0.8. Without one, the dark tint is shifted by 18 tones here and bypasses the memo,
// which holds only the 7-tone shift.
LiquidGlassStyle LiquidGlassStyle::banner(const ColorScheme& scheme, std::optional<Color> color) {
  LiquidGlassStyle s = regular(scheme);
  const bool dark = scheme.isDark();
  if (color) s.tint = color->withAlpha(0.8);
  else s.tint = dark ? scheme.surfaceContainer.shiftTone(18).withAlpha(0.42) : Color::fromArgb(0x86F9F9F9);
  s.tone = 0;
  s.blur = 0;
  s.haze = 0.72;
  s.hazeBlur = 15.6;
  s.refraction = 60;
  s.bezel = 20;
  s.saturation = dark ? 1.925 : 2.1;
  s.brightness = 1.0;
  s.lensDepth = s.lensReach = s.lensBlur = 0;
  return s;
}

LiquidGlassStyle LiquidGlassStyle::tinted(const ColorScheme& scheme, const Color& color) {
  const bool dark = scheme.isDark();
  return make(color.withAlpha(0.82), 0, 2.5, 0, 0, 60, 20, 1.2, 1.0, dark ? 0.14 : 0.2, 1.2, true, 0, 0, 0,
              dark ? 0 : 0.34, dark ? 0.73 : 0.5);
}

// The negative refraction widens the capture: `placeGlassCapture` adds its size to the lens reach,
// giving 4.3 + 6.5 = 10.8 units of extra margin before blur. A positive refraction, as in
// `lensContent`, adds nothing.
LiquidGlassStyle LiquidGlassStyle::lens(const ColorScheme& scheme) {
  const bool dark = scheme.isDark();
  return make(kTransparent, 0, 0, 0, 0, -4.3, 5.5, 1.0, dark ? 1.33 : 1.0, dark ? 0.3 : 0.6, 1.1, false, 0.045, 6.5, 1.5,
              0.42, std::nullopt);
}

LiquidGlassStyle LiquidGlassStyle::lensContent(const ColorScheme& scheme) {
  const bool dark = scheme.isDark();
  return make(kTransparent, 0, 0, 0, 0, 14, 11.2, 1.0, dark ? 1.33 : 1.0, 0, 1.3, false, 0, 3.6, 2.5, 0, std::nullopt);
}

// Fades the look towards no effect. Amounts shrink to 0, but saturation and brightness shrink
// towards 1, their no-change value: 2.08 at t = 0.5 becomes 1 + 1.08 × 0.5 = 1.54. Bezel, haze
// blur, rim width and the sheen values keep their full size. An empty `shadeAlt` stays empty and
// so keeps following `shade`.
LiquidGlassStyle LiquidGlassStyle::scale(double t) const {
  t = std::clamp(t, 0.0, 1.0);
  LiquidGlassStyle s = *this;
  s.tint = tint.withAlpha(tint.a * t);
  s.tone *= t;
  s.blur *= t;
  s.haze *= t;
  s.refraction *= t;
  s.highlight *= t;
  s.lensDepth *= t;
  s.lensReach *= t;
  s.lensBlur *= t;
  s.shade *= t;
  if (s.shadeAlt) *s.shadeAlt *= t;
  s.saturation = 1 + (saturation - 1) * t;
  s.brightness = 1 + (brightness - 1) * t;
  return s;
}

// `t` is not clamped, so values outside 0..1 extrapolate, unlike in `scale`.
LiquidGlassStyle LiquidGlassStyle::lerp(const LiquidGlassStyle& a, const LiquidGlassStyle& b, double t) {
  const auto mix = [t](double x, double y) { return x + (y - x) * t; };
  LiquidGlassStyle s;
  s.tint = Color::lerp(a.tint, b.tint, t);
  s.tone = mix(a.tone, b.tone);
  s.blur = mix(a.blur, b.blur);
  s.haze = mix(a.haze, b.haze);
  s.hazeBlur = mix(a.hazeBlur, b.hazeBlur);
  s.refraction = mix(a.refraction, b.refraction);
  s.bezel = mix(a.bezel, b.bezel);
  s.saturation = mix(a.saturation, b.saturation);
  s.brightness = mix(a.brightness, b.brightness);
  s.highlight = mix(a.highlight, b.highlight);
  s.rimWidth = mix(a.rimWidth, b.rimWidth);
  s.sheen = mix(a.sheen, b.sheen);
  s.sheenSpread = mix(a.sheenSpread, b.sheenSpread);
  s.sheenFalloff = mix(a.sheenFalloff, b.sheenFalloff);
  s.lensDepth = mix(a.lensDepth, b.lensDepth);
  s.lensReach = mix(a.lensReach, b.lensReach);
  s.lensBlur = mix(a.lensBlur, b.lensBlur);
  s.shade = mix(a.shade, b.shade);
  // The result always has a `shadeAlt`, even when neither side did. At t = 0 it therefore doesn't
  // compare equal to an `a` whose `shadeAlt` is empty, though `shadeAltOrShade` gives the same
  // number.
  s.shadeAlt = mix(a.shadeAltOrShade(), b.shadeAltOrShade());
  return s;
}

LiquidGlassStyle LiquidGlassStyle::copyWith(double newBlur, std::optional<double> newHazeBlur) const {
  LiquidGlassStyle s = *this;
  s.blur = newBlur;
  if (newHazeBlur) s.hazeBlur = *newHazeBlur;
  return s;
}

// Must cover the same fields as the defaulted `==`, so a new field belongs in this list too.
// Whether `shadeAlt` is present is hashed separately, which keeps an empty one distinct from one
// holding 0.
std::size_t qHash(const LiquidGlassStyle& s, std::size_t seed) {
  QtPrivate::QHashCombine combine;
  seed = combine(seed, qHash(s.tint));
  for (double v : {s.tone, s.blur, s.haze, s.hazeBlur, s.refraction, s.bezel, s.saturation, s.brightness, s.highlight,
                   s.rimWidth, s.sheen, s.sheenSpread, s.sheenFalloff, s.lensDepth, s.lensReach, s.lensBlur, s.shade})
    seed = combine(seed, v);
  seed = combine(seed, s.shadeAlt.has_value());
  if (s.shadeAlt) seed = combine(seed, *s.shadeAlt);
  return seed;
}

namespace {
std::unordered_map<std::uint32_t, Color>& tintCache() {
  static std::unordered_map<std::uint32_t, Color> cache;
  return cache;
}
}  // namespace

// The size test runs before the lookup, so the map can reach nine entries; the next call then
// empties it, even if its own colour was stored, and computes that tint again. Returning by value
// keeps earlier results valid after such a clear.
Color darkGlassTint(const ColorScheme& scheme) {
  auto& cache = tintCache();
  if (cache.size() > 8) cache.clear();
  const std::uint32_t key = scheme.surfaceContainer.toArgb();
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, scheme.surfaceContainer.shiftTone(7)).first;
  return it->second;
}

int darkGlassTintCacheSize() { return static_cast<int>(tintCache().size()); }

Color glassFillOf(const ColorScheme& scheme) {
  return scheme.isDark() ? Color{0.13, 1, 1, 1} : Color{0.13, 0, 0, 0};
}

// At strength 1 the shadow's alpha is 0.118 in light schemes and 0.118 × 1.5 = 0.177 in dark ones.
std::vector<GlassShadow> menuShadows(const ColorScheme& scheme, double strength) {
  const double alpha = 0.118 * strength * (scheme.isDark() ? 1.5 : 1.0);
  return {GlassShadow{scheme.shadow.withAlpha(alpha), QPointF(0, 8), 29, 0}};
}

LiquidGlassRim LiquidGlassRim::scale(double t) const {
  t = std::clamp(t, 0.0, 1.0);
  return {sideAlpha * t, cornerAlpha * t, middleAlpha * t, shine * t};
}

// The inner max keeps the upper limit at 0 for a negative size, since `std::clamp` is undefined
// when its limits are reversed.
double glassRoundOf(const QSizeF& size, double radius) {
  return std::clamp(radius, 0.0, std::max(0.0, std::min(size.width(), size.height()) / 2));
}

std::vector<double> LiquidGlassRim::lineStops(const QRectF& rect, double radius) {
  // Written as negated comparisons so that a NaN edge counts as empty as well.
  if (!(rect.left() < rect.right()) || !(rect.top() < rect.bottom())) return {};
  const double r = glassRoundOf(rect.size(), radius);
  // The cap of 0.4 keeps the third stop left of the fourth. A 200 × 50 rect with radius 25 gives a
  // = 0.125 and stops 0, 0.03125, 0.125, 0.875, 0.96875, 1; a 40 × 40 circle would give 0.5, where
  // both middle stops meet, and gets 0.4.
  const double a = std::min(r / rect.width(), 0.4);
  return {0, a / 4, a, 1 - a, 1 - a / 4, 1};
}

void LiquidGlassRim::paintLine(QPainter& painter, const QRectF& rect, double radius) const {
  const std::vector<double> stops = lineStops(rect, radius);
  if (stops.empty()) return;
  const double r = glassRoundOf(rect.size(), radius);
  // Growing the rect by 0.335, half the 0.67 pen width, puts the whole stroke outside it, with its
  // inner edge on the rect's edge.
  const QPainterPath outline = shapes::roundedSuperellipsePath(rect.adjusted(-0.335, -0.335, 0.335, 0.335), r);
  QLinearGradient gradient(rect.left(), 0, rect.right(), 0);
  const double alphas[] = {sideAlpha, cornerAlpha, middleAlpha, middleAlpha, cornerAlpha, sideAlpha};
  // Alphas are clamped because `QColor::fromRgbF` returns an invalid colour for an alpha outside
  // 0..1.
  for (int i = 0; i < 6; ++i) gradient.setColorAt(stops[static_cast<std::size_t>(i)], QColor::fromRgbF(0, 0, 0, float(std::clamp(alphas[i], 0.0, 1.0))));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QBrush(gradient), 0.67));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(outline);
  painter.restore();
}

}  // namespace orvia
