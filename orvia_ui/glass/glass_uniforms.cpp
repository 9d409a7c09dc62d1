/*
 * Flattens a pane, its style and its backdrop capture into the float list the glass shader reads,
 * and works out which part of the backdrop to capture and at what resolution. `glassCaptureStyle`
 * adapts the style, `placeGlassCapture` picks region, downscale and blur, `glassSampling` maps
 * pane positions to capture texels, and `glassFloats` joins the results. The list carries no
 * names, so order and block lengths are the contract with the shader: unused blocks are filled
 * with zeros and never dropped. The functions keep no state between calls; a previous placement is
 * passed in by the caller.
 */
#include "orvia_ui/glass/glass_uniforms.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvia {

namespace {
constexpr double kPi = std::numbers::pi;
}

// Twelve numbers per corner: four for the octant along the half width, four for the one along the
// half height, then both arc centres.
std::array<double, 12> glassCornerCurve(double hw, double hh, double r) {
  const auto w = shapes::superellipseOctant(hw, r);
  const auto h = shapes::superellipseOctant(hh, r);
  return {w.n, w.joint.x, w.joint.y, w.radius, h.n, h.joint.x, h.joint.y, h.radius,
          w.center.x, w.center.y, h.center.x, h.center.y};
}

// Corners run clockwise from the top left, the same order in which `glassLook` writes the radii.
std::vector<double> liquidGlassCornerCurves(const QSizeF& size, const shapes::CornerRadii& r) {
  std::vector<double> out;
  out.reserve(48);
  for (double radius : {r.topLeft, r.topRight, r.bottomRight, r.bottomLeft}) {
    const auto c = glassCornerCurve(size.width() / 2, size.height() / 2, radius);
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

// Each band begins where the one before it ends: three of width 1/3, then six of width 2/3,
// reaching depth 5. Keep them contiguous, since `rimUniforms` passes on only the end of each band.
const std::array<RimBand, 9>& rimBands() {
  static const std::array<RimBand, 9> bands{{{0, 1.0, 1.0 / 3}, {1.0 / 3, 0.7, 1.0 / 3}, {2.0 / 3, 0.47, 1.0 / 3},
                                             {1, 0.18, 2.0 / 3}, {5.0 / 3, 0.12, 2.0 / 3}, {7.0 / 3, 0.085, 2.0 / 3},
                                             {3, 0.065, 2.0 / 3}, {11.0 / 3, 0.045, 2.0 / 3}, {13.0 / 3, 0.035, 2.0 / 3}}};
  return bands;
}

// Lists brightness by angle for one quarter of the rim, from 0 (straight along the height) to a
// right angle (along the width). Knots are placed in multiples of the radius from the corner and
// stop at the centre lines. For 200 × 100 with radius 50, the first knot lies at x = 100 - 76.5 =
// 23.5, y = 50, an angle of about 0.44. The result has 8 entries: the start, six knots and the
// end.
std::vector<std::pair<double, double>> rimTurns(const QSizeF& size, double r) {
  struct Knot {
    double along, down, lit;
  };
  static constexpr Knot knots[] = {{1.53, 0, 0.68}, {1.0, 0, 0.48}, {0.3, 0.3, 0.38},
                                   {0, 1.0, 0.17},  {0, 1.5, 0.07}, {0, 2.0, 0.03}};
  const double w = size.width(), h = size.height();
  std::vector<std::pair<double, double>> turns{{0.0, 1.0}};
  for (const Knot& k : knots) {
    const double x = w / 2 - std::min(k.along * r, w / 2);
    const double y = h / 2 - std::min(k.down * r, h / 2);
    // Never going below the previous angle keeps the list sorted, which gradient stops need. Equal
    // angles are normal: in the example above, the last three knots all sit at a right angle.
    const double angle = std::max(std::atan2(x, y), turns.back().first);
    turns.emplace_back(angle, k.lit);
  }
  turns.emplace_back(kPi / 2, 0.0);
  return turns;
}

// Mirrors the quarter four times around the full turn, as positions 0..1. The angle 0.44 lands at
// about 0.18, 0.32, 0.68 and 0.82. The later loops leave out the entry shared with the quarter
// before, giving 8 + 7 + 7 + 7 = 29 stops, and brightness is 0 at both ends, so the seam doesn't
// show.
std::vector<std::pair<double, double>> rimSweepStops(const QSizeF& size, double radius) {
  const auto turns = rimTurns(size, glassRoundOf(size, radius));
  const double full = 2 * kPi;
  std::vector<std::pair<double, double>> stops;
  for (auto it = turns.rbegin(); it != turns.rend(); ++it) stops.emplace_back((kPi / 2 - it->first) / full, it->second);
  for (std::size_t i = 1; i < turns.size(); ++i) stops.emplace_back((kPi / 2 + turns[i].first) / full, turns[i].second);
  for (std::size_t i = turns.size() - 1; i-- > 0;) stops.emplace_back((3 * kPi / 2 - turns[i].first) / full, turns[i].second);
  for (std::size_t i = 1; i < turns.size(); ++i) stops.emplace_back((3 * kPi / 2 + turns[i].first) / full, turns[i].second);
  return stops;
}

// Always 40 values: 8 angles, 8 brightnesses times the shine, 12 band ends and 12 band
// brightnesses. The nine bands are padded to 12 by repeating the last end depth with brightness 0.
std::vector<double> rimUniforms(const LiquidGlassRim& rim, const QSizeF& size, double radius) {
  const auto turns = rimTurns(size, glassRoundOf(size, radius));
  std::vector<double> out;
  out.reserve(40);
  for (const auto& t : turns) out.push_back(t.first);
  for (const auto& t : turns) out.push_back(t.second * rim.shine);
  const auto& bands = rimBands();
  for (std::size_t k = 0; k < 12; ++k) {
    const RimBand& b = bands[std::min<std::size_t>(k, 8)];
    out.push_back(b.depth + b.width);
  }
  for (std::size_t k = 0; k < 12; ++k) out.push_back(k < 9 ? bands[k].lit : 0.0);
  return out;
}

// Measures the outline's distance from `centre` along 64 rays, 5.625 degrees apart, by walking
// each contour in short segments and intersecting them with the rays they sweep over. A ray that
// no segment crosses stays 0. A ray crossed more than once keeps the last crossing, so the profile
// describes only outlines that each ray leaves once.
std::vector<double> liquidGlassProfile(const QPainterPath& outline, const QPointF& centre) {
  std::vector<double> bins(64, 0.0);
  const double step = 2 * kPi / 64;
  const auto polygons = outline.toSubpathPolygons();
  for (const QPolygonF& contour : polygons) {
    if (contour.size() < 2) continue;
    QPainterPath one;
    one.addPolygon(contour);
    const double length = one.length();
    if (length <= 0) continue;
    // About one sample per unit of length, but at least 256 so that small outlines are still
    // followed closely.
    const int n = std::max(static_cast<int>(std::ceil(length)), 256);
    QPointF prev = one.pointAtPercent(0) - centre;
    for (int i = 1; i <= n; ++i) {
      const QPointF q = one.pointAtPercent(std::min(1.0, static_cast<double>(i) / n)) - centre;
      const QPointF p = prev;
      prev = q;
      const double a = std::atan2(p.y(), p.x());
      // The loops below bring the turn into -π..π, so a segment across the atan2 seam takes the
      // short way: from 3.1 to -3.1 is +0.08, not -6.2, which would sweep over nearly all rays.
      double d = std::atan2(q.y(), q.x()) - a;
      while (d <= -kPi) d += 2 * kPi;
      while (d > kPi) d -= 2 * kPi;
      const double lo = std::min(a, a + d), hi = std::max(a, a + d);
      const QPointF s = q - p;
      for (int k = static_cast<int>(std::ceil(lo / step)); k <= static_cast<int>(std::floor(hi / step)); ++k) {
        const double theta = k * step;
        const double denom = std::cos(theta) * s.y() - std::sin(theta) * s.x();
        // Solves for the point shared by ray and segment: from (10, -1) to (10, 1) at angle 0 it
        // gives 20 / 2 = 10. When the segment runs along the ray the divisor vanishes, and the
        // farther end is taken.
        const double dist = std::abs(denom) < 1e-9 ? std::max(std::hypot(p.x(), p.y()), std::hypot(q.x(), q.y()))
                                                   : (p.x() * s.y() - p.y() * s.x()) / denom;
        // `k` can be negative or exceed 63 near the seam, and C++ keeps the sign of a remainder,
        // hence the second modulo: -1 becomes 63.
        bins[static_cast<std::size_t>(((k % 64) + 64) % 64)] = dist;
      }
    }
  }
  return bins;
}

// Layout of the 68 values: 0-23 centre and half size of up to six rects, 24 their count, 25-29
// blends, 30 first radius, 31 zero, 32-55 octant curves, 56-67 arc centres. Rects beyond the sixth
// are dropped.
std::vector<double> gooUniforms(const LiquidGlassGoo& goo) {
  std::vector<double> out(68, 0.0);
  const int count = std::min<int>(6, static_cast<int>(goo.rects.size()));
  for (int i = 0; i < count; ++i) {
    const QRectF& r = goo.rects[static_cast<std::size_t>(i)];
    out[static_cast<std::size_t>(i * 4 + 0)] = r.center().x();
    out[static_cast<std::size_t>(i * 4 + 1)] = r.center().y();
    out[static_cast<std::size_t>(i * 4 + 2)] = r.width() / 2;
    out[static_cast<std::size_t>(i * 4 + 3)] = r.height() / 2;
  }
  out[24] = count;
  for (int i = 1; i <= 5; ++i) {
    // Slot 24 + i holds the blend between rect i - 1 and rect i; it stays 0 if either that rect or
    // the blend entry is absent.
    if (i < count && static_cast<std::size_t>(i - 1) < goo.blends.size())
      out[static_cast<std::size_t>(24 + i)] = goo.blends[static_cast<std::size_t>(i - 1)];
  }
  out[30] = goo.firstRadius.value_or(0.0);
  out[31] = 0.0;
  for (int i = 0; i < count; ++i) {
    const QRectF& r = goo.rects[static_cast<std::size_t>(i)];
    const double w = std::abs(r.width()), h = std::abs(r.height());
    // Uses the longer side first, so a 40 × 100 rect and a 100 × 40 one yield the same curve, from
    // halves 50 and 20.
    const auto o = shapes::superellipseOctant(std::max(w, h) / 2, std::min(w, h) / 2);
    const auto base = static_cast<std::size_t>(32 + i * 4);
    out[base] = o.n;
    out[base + 1] = o.joint.x;
    out[base + 2] = o.joint.y;
    out[base + 3] = o.radius;
    out[static_cast<std::size_t>(56 + i * 2)] = o.center.x;
    out[static_cast<std::size_t>(56 + i * 2 + 1)] = o.center.y;
  }
  return out;
}

// Each push fixes a position the shader relies on, so inserting or moving one shifts everything
// after it. The blocks are 8 + 48 for size and corners, 24 single values, 64 for the profile, 40
// for the rim and 68 for the goo: 252 in total.
std::vector<double> glassLook(const GlassPaneGeometry& pane, const LiquidGlassStyle& s) {
  std::vector<double> v;
  v.reserve(kGlassLookSize);
  const QSizeF size = pane.rect.size();
  v.push_back(size.width());
  v.push_back(size.height());
  v.push_back(s.bezel);
  v.push_back(s.blur);
  const auto& r = pane.radii;
  for (double x : {r.topLeft, r.topRight, r.bottomRight, r.bottomLeft}) v.push_back(x);
  const auto curves = liquidGlassCornerCurves(size, r);
  v.insert(v.end(), curves.begin(), curves.end());
  v.push_back(s.refraction);
  v.push_back(s.saturation);
  v.push_back(s.brightness);
  v.push_back(s.tint.r);
  v.push_back(s.tint.g);
  v.push_back(s.tint.b);
  v.push_back(s.tint.a);
  v.push_back(s.highlight);
  v.push_back(s.rimWidth);
  v.push_back(s.lensDepth);
  v.push_back(pane.glow.origin.x());
  v.push_back(pane.glow.origin.y());
  v.push_back(pane.glow.strength);
  v.push_back(s.tone);
  v.push_back(pane.glow.radius);
  v.push_back(pane.glow.spread);
  v.push_back(s.shade);
  v.push_back(s.lensReach);
  v.push_back(s.lensBlur);
  v.push_back(s.sheen);
  v.push_back(s.sheenSpread);
  v.push_back(s.sheenFalloff);
  v.push_back(s.shadeAltOrShade());
  v.push_back(static_cast<double>(pane.kind));
  for (int i = 0; i < 64; ++i) v.push_back(pane.kind == GlassOutlineKind::outline ? pane.profile[static_cast<std::size_t>(i)] : 0.0);
  if (pane.rim) {
    // The rim is computed from the top left radius alone, whatever the other corners are.
    const auto rim = rimUniforms(*pane.rim, size, r.topLeft);
    v.insert(v.end(), rim.begin(), rim.end());
  } else {
    v.insert(v.end(), 40, 0.0);
  }
  for (int i = 0; i < 68; ++i) v.push_back(pane.kind == GlassOutlineKind::goo ? pane.goo[static_cast<std::size_t>(i)] : 0.0);
  return v;
}

std::vector<double> GlassCaptureBlock::values() const {
  std::vector<double> v;
  v.reserve(kGlassCaptureBlockSize);
  const auto m = main.values();
  v.insert(v.end(), m.begin(), m.end());
  v.push_back(devicePixel);
  v.push_back(blurTexels);
  if (haze) {
    const auto h = haze->values();
    v.insert(v.end(), h.begin(), h.end());
  } else {
    // Without haze, its sampling gets offset 0 and scale 1 rather than scale 0, and the amount
    // pushed below is 0.
    for (double x : {0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0}) v.push_back(x);
  }
  v.push_back(haze ? hazeAmount : 0.0);
  v.push_back(veil.r);
  v.push_back(veil.g);
  v.push_back(veil.b);
  v.push_back(veil.a);
  return v;
}

// Six leading values, 23 from the capture block and 252 from the look make the 281 the program
// expects. The negated pane position moves the pane's top left corner to the origin.
std::vector<float> glassFloats(const QSize& image, const GlassPaneGeometry& pane, const GlassCaptureBlock& block,
                               const LiquidGlassStyle& style) {
  std::vector<float> f;
  f.reserve(kGlassFloatCount);
  f.push_back(static_cast<float>(image.width()));
  f.push_back(static_cast<float>(image.height()));
  f.push_back(static_cast<float>(-pane.rect.left()));
  f.push_back(static_cast<float>(-pane.rect.top()));
  f.push_back(1.0f);
  f.push_back(1.0f);
  for (double v : block.values()) f.push_back(static_cast<float>(v));
  for (double v : glassLook(pane, style)) f.push_back(static_cast<float>(v));
  return f;
}

// A 4 × 5 colour matrix, row by row, for saturation `s` and brightness `b`. The luminance weights
// add up to 1, so each colour row sums to `b` and greys stay grey: 0.5 at b = 1.1 becomes 0.55 for
// any `s`. At s = 1 the mixing terms vanish, and alpha passes through unchanged.
std::array<double, 20> glassOptics(double s, double b) {
  const double lr = 0.2126, lg = 0.7152, lb = 0.0722;
  const double k = b * (1 - s);
  return {lr * k + s * b, lg * k, lb * k, 0, 0,
          lr * k, lg * k + s * b, lb * k, 0, 0,
          lr * k, lg * k, lb * k + s * b, 0, 0,
          0, 0, 0, 1, 0};
}

LiquidGlassStyle glassCaptureStyle(const LiquidGlassStyle& style, LiquidGlassQuality quality, bool steadyFrost,
                                   double scale) {
  LiquidGlassStyle s = style;
  // Standard quality folds the haze into a single blur: a pill with blur 0 and haze blur 15.6 ends
  // up with blur 15.6 and no haze.
  if (quality == LiquidGlassQuality::standard && (!(s.haze == 0) || !(s.lensReach == 0))) {
    if (s.haze > 0) s.blur = s.hazeBlur;
    s.haze = 0;
    s.hazeBlur = 0;
    s.lensReach = 0;
  }
  // `placeGlassCapture` multiplies blur by the scale, so dividing here cancels that: 12 at scale
  // 0.5 becomes 24 and is captured as 12 again. This has to follow the folding above, so that a
  // folded haze blur is divided too.
  if (steadyFrost && scale > 0) {
    s.blur /= scale;
    s.hazeBlur /= scale;
  }
  return s;
}

namespace {
bool overlapsStrictly(const QRectF& a, const QRectF& b) {
  return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}
QRectF inflated(const QRectF& r, double d) { return r.adjusted(-d, -d, d, d); }
}  // namespace

// Returns nothing for a zero scale, an empty pane or one outside the bounds. Otherwise it picks
// the region around the pane, widened by blur and lens reach, then a downscale factor, and finally
// a blur measured in the reduced texels.
std::optional<GlassPlacement> placeGlassCapture(const GlassPlacementInput& in, const LiquidGlassStyle& s) {
  double a = in.hazy ? s.hazeBlur : s.blur;
  const double b = in.scale;
  const QRectF& device = in.device;
  // Tested separately because a zero-width rect inside the bounds would pass `overlapsStrictly`.
  const bool emptyDevice = device.left() >= device.right() || device.top() >= device.bottom();
  if (b == 0 || emptyDevice || !overlapsStrictly(device, in.bounds)) return std::nullopt;
  QRectF base = device;
  if (in.hold) base = base.united(*in.hold);
  const double d = std::max(0.0, -s.refraction) + s.lensReach;
  const double e = s.lensBlur + a;
  GlassPlacement p;
  p.reach = inflated(base, (2.5 * e + d) * b);
  // The captured margin is larger than the reach: a blur of 2.5 at scale 1, with no lens, reaches
  // 6.25 but captures 9.5.
  const double m = (3 * e + d + 2) * b;
  const QRectF full = inflated(base, m).intersected(in.bounds);
  const double g = std::max(full.width(), full.height());
  const double h = in.devicePixelRatio;
  // Caps the blur only after the margin is set, so the region is still sized for the uncapped
  // blur.
  if (!in.hazy && in.hold && in.holdFrost) a = std::min(a, *in.holdFrost);
  int f = std::clamp(std::max(static_cast<int>(std::floor(a * b * h / 2)), in.minimumFactor), 1, 8);
  // May raise the factor above 8 to keep the longer side near 2048 texels: 10000 units at pixel
  // ratio 2 need ceil(9.77) = 10.
  f = std::max(f, static_cast<int>(std::ceil(g * h / 2048)));
  p.factor = f;
  const double t = h / f;
  const double o = a * b * t;
  const double q = f == 1 ? 0.0 : 0.5;
  // A reduced capture counts as already softened by half a texel, which is subtracted in squares.
  // Blur 12 at scale 1 and ratio 2 gives factor 8, 0.25 texels per unit and 3 texels of blur, so
  // sigma is √(9 - 0.25), about 2.96.
  p.sigma = o > q ? std::sqrt(o * o - q * q) : 0.0;
  p.blurTexels = std::max(o, q);
  p.texels = t;
  if (in.hold && in.previous) {
    const GlassPlacement& kept = *in.previous;
    const QRectF wanted = inflated(device, m).intersected(in.bounds);
    const double u = p.sigma;
    // The kept placement is reused only at the same resolution, with the new sigma between 90 and
    // 100 percent of the old, and if its region still covers the pane's own margin. Only the reach
    // is refreshed.
    if (kept.texels == t && u >= 0.9 * kept.sigma && u <= kept.sigma && kept.region.left() <= wanted.left() &&
        kept.region.top() <= wanted.top() && kept.region.right() >= wanted.right() &&
        kept.region.bottom() >= wanted.bottom()) {
      GlassPlacement reused = kept;
      reused.reach = p.reach;
      return reused;
    }
  }
  // Rounds outward to whole texels, so the region can pass the bounds slightly. At 0.25 texels per
  // unit, 10.3 to 101 becomes 8 to 104, which is exactly 24 texels. The texel size uses the same
  // floor and ceil so that both agree.
  const double left = std::floor(full.left() * t) / t, top = std::floor(full.top() * t) / t;
  const double right = std::ceil(full.right() * t) / t, bottom = std::ceil(full.bottom() * t) / t;
  p.region = QRectF(QPointF(left, top), QPointF(right, bottom));
  p.texelSize = QSize(static_cast<int>(std::ceil(full.right() * t) - std::floor(full.left() * t)),
                      static_cast<int>(std::ceil(full.bottom() * t) - std::floor(full.top() * t)));
  return p;
}

// Gives the shift, in coordinates before the transform, that puts its translation on whole texels:
// 10.3 at 2 texels per unit is 20.6, so 0.2 moves it to 21. Rotated, sheared or perspective
// transforms get no shift.
QPointF glassWholeTexelShift(const QTransform& m, double t) {
  if (m.m12() != 0 || m.m21() != 0 || m.m13() != 0 || m.m23() != 0) return {};
  const double x = m.dx() * t, y = m.dy() * t;
  const double dx = m.m11() != 0 ? (std::round(x) - x) / (m.m11() * t) : 0.0;
  const double dy = m.m22() != 0 ? (std::round(y) - y) / (m.m22() * t) : 0.0;
  return {dx, dy};
}

// Inverts the path from pane to texel, so (position - offset) / scale is the texel. With pane left
// 20, region left 8, t = 0.25, sx = 1 and the rest 0, the offset is -12 and the scale 4, putting
// the pane's edge at texel 3. `sx`, `sy` and `t` must not be 0.
GlassSampling glassSampling(const QRectF& pane, double sx, double sy, double tx, double ty, const QRectF& region,
                            const QRectF& atlas, double t) {
  GlassSampling s;
  s.offsetX = -((sx * pane.left() + tx - region.left()) * t + atlas.left()) / (sx * t);
  s.offsetY = -((sy * pane.top() + ty - region.top()) * t + atlas.top()) / (sy * t);
  s.scaleX = 1 / (sx * t);
  s.scaleY = 1 / (sy * t);
  // Staying half a texel inside the atlas rect keeps linear filtering from mixing in texels beyond
  // its edge.
  s.clampLeft = atlas.left() + 0.5;
  s.clampTop = atlas.top() + 0.5;
  s.clampRight = atlas.right() - 0.5;
  s.clampBottom = atlas.bottom() - 0.5;
  return s;
}

}  // namespace orvia
