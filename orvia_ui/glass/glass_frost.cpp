/*
 * Draws glass panes with QPainter and corrects backdrop captures pixel by pixel. paintPlainFrost
 * and paintFrostOverCapture are the two complete looks: both clip to the pane's shape and finish
 * with the same decoration of tint, strokes and rim shine. The in-place image functions are
 * separate steps that neither of them calls, so a caller runs them on the capture beforehand.
 * These functions convert to premultiplied ARGB32 when needed and read pixels as 32-bit words with
 * alpha in the top byte.
 */
#include "orvia_ui/glass/glass_frost.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "orvia_ui/runtime/frost.h"

namespace orvia {

QPainterPath glassPaneShape(const QRectF& rect, const shapes::CornerRadii& radii, const std::optional<QPainterPath>& outline) {
  // An outline replaces the shape altogether; the rectangle and radii are then ignored.
  if (outline) return *outline;
  QPainterPath path;
  shapes::addRoundedSuperellipse(path, rect, radii);
  return path;
}

void applyGlassOptics(QImage& image, double saturation, double brightness) {
  // Factors of 1 change nothing, so the pass is skipped and the image keeps its format.
  if (image.isNull() || (saturation == 1 && brightness == 1)) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied) image.convertTo(QImage::Format_ARGB32_Premultiplied);
  const auto m = glassOptics(saturation, brightness);
  // Fixed point (8.8) factors: the matrix works on premultiplied channels alike (no offsets).
  int f[9];
  // The matrix is stored five values to a row, of which only the three colour factors are taken. A
  // factor of 1 becomes 256, one of 1.25 becomes 320.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) f[r * 3 + c] = static_cast<int>(std::lround(m[static_cast<std::size_t>(r * 5 + c)] * 256));
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const std::uint32_t p = row[x];
      const int a = static_cast<int>(p >> 24), r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // `i` is the start of a matrix row: 0, 3 or 6. The 128 rounds the shift to the nearest
      // value, and the clamp to alpha keeps the pixel valid as premultiplied. With a lone factor
      // of 320, a channel of 200 gives 250 but is held at 220 when alpha is 220.
      const auto ch = [&](int i) { return std::clamp((f[i] * r + f[i + 1] * g + f[i + 2] * b + 128) >> 8, 0, a); };
      row[x] = (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(ch(0)) << 16) |
               (static_cast<std::uint32_t>(ch(3)) << 8) | static_cast<std::uint32_t>(ch(6));
    }
  }
}

namespace {
QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(std::clamp(alpha, 0.0, 1.0))); }
}  // namespace

void paintRimShine(QPainter& painter, const LiquidGlassRim& rim, const QRectF& rect, double radius) {
  const double r = glassRoundOf(rect.size(), radius);
  const auto stops = rimSweepStops(rect.size(), r);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The bands add light to what is below instead of covering it, up to full white.
  painter.setCompositionMode(QPainter::CompositionMode_Plus);
  painter.setPen(Qt::NoPen);
  for (const RimBand& band : rimBands()) {
    const double c = rim.shine * band.lit;
    QPainterPath ring;
    // With the odd-even rule the inner contour cuts a hole in the outer one and leaves a ring.
    // Where no inner contour fits, the band fills all that is left.
    ring.setFillRule(Qt::OddEvenFill);
    const QRectF outer = rect.adjusted(band.depth, band.depth, -band.depth, -band.depth);
    const QRectF inner = outer.adjusted(band.width, band.width, -band.width, -band.width);
    // On a pane narrower than twice the band's depth the adjusted rectangle has a negative size,
    // which also counts as empty.
    if (outer.isEmpty()) continue;
    shapes::addRoundedSuperellipse(ring, outer, {std::max(0.0, r - band.depth), std::max(0.0, r - band.depth),
                                                 std::max(0.0, r - band.depth), std::max(0.0, r - band.depth)});
    if (!inner.isEmpty()) {
      const double ri = std::max(0.0, r - band.depth - band.width);
      shapes::addRoundedSuperellipse(ring, inner, {ri, ri, ri, ri});
    }
    // A conical gradient runs counter-clockwise from 3 o'clock; the stops run clockwise.
    QConicalGradient sweep(rect.center(), 0);
    // Mirrors the direction: a stop at 0.25 clockwise from 3 o'clock is 6 o'clock, which the
    // gradient reaches at 0.75.
    for (const auto& [stop, lit] : stops) sweep.setColorAt(std::clamp(1.0 - stop, 0.0, 1.0), white(std::min(c * lit, 1.0)));
    painter.setBrush(sweep);
    painter.drawPath(ring);
  }
  painter.restore();
}

namespace {
// Strokes either an outline or a rounded rectangle, and only the latter gets the rim shine, since
// paintRimShine builds its rings from a rectangle and one radius.
void frostStrokes(QPainter& p, const GlassFrostPane& pane) {
  const LiquidGlassStyle& s = pane.style;
  QLinearGradient light(pane.rect.topLeft(), pane.rect.bottomRight());
  // Brightest at the top left, faint in the middle, half as bright at the bottom right: a
  // highlight of 0.6 gives 0.6, 0.09 and 0.3.
  light.setColorAt(0, white(s.highlight));
  light.setColorAt(0.5, white(0.15 * s.highlight));
  light.setColorAt(1, white(0.5 * s.highlight));
  // 0.3 times the mean of the two shades: 0.4 and 0.2 give an alpha of 0.09.
  const QColor shade = QColor::fromRgbF(0, 0, 0, static_cast<float>(std::clamp(0.3 * (s.shade + s.shadeAltOrShade()) / 2, 0.0, 1.0)));
  if (pane.outline) {
    // A stroke is centred on its path, so it is drawn at double width and the clip to the pane
    // removes the outer half; 1.34 leaves 0.67 visible. paintFrostStrokes sets no clip, so its
    // caller has to.
    if (s.highlight > 0 && s.rimWidth > 0) p.strokePath(*pane.outline, QPen(QBrush(light), 2 * s.rimWidth));
    if (shade.alpha() > 0) p.strokePath(*pane.outline, QPen(shade, 1.34));
    return;
  }
  // Moves the path inwards by half the stroke's width, so the stroke's outer side lies on the
  // pane's edge and no clip is needed. The radii shrink with it and stop at zero.
  const auto shrunk = [&](double by) {
    const auto& r = pane.radii;
    const auto cut = [by](double v) { return std::max(0.0, v - by); };
    return glassPaneShape(pane.rect.adjusted(by, by, -by, -by),
                          {cut(r.topLeft), cut(r.topRight), cut(r.bottomLeft), cut(r.bottomRight)}, std::nullopt);
  };
  if (s.highlight > 0 && s.rimWidth > 0) p.strokePath(shrunk(s.rimWidth / 2), QPen(QBrush(light), s.rimWidth));
  if (shade.alpha() > 0) p.strokePath(shrunk(0.335), QPen(shade, 0.67));
  if (pane.rim) paintRimShine(p, *pane.rim, pane.rect, pane.radii.topLeft);
}
}  // namespace

void paintFrostStrokes(QPainter& p, const GlassFrostPane& pane) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  frostStrokes(p, pane);
  p.restore();
}

void paintFrostDecoration(QPainter& p, const GlassFrostPane& pane, bool overCapture) {
  Color tint = pane.style.tint;
  // Capped at opaque: 0.7 becomes 0.9, while 0.9 becomes 1. The tint is a copy, so the pane's
  // style is unchanged.
  if (!overCapture) tint.a = std::min(1.0, tint.a + 0.2);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(glassPaneShape(pane.rect, pane.radii, pane.outline), tint.toQColor());
  frostStrokes(p, pane);
  p.restore();
}

// Source-over on premultiplied values, in one pass per colour: the old channel times (1 - alpha),
// plus the colour already multiplied by its alpha. The veil goes first, so the tint ends up on
// top.
void layColoursOver(QImage& image, const Color& veil, const Color& tint) {
  if (image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied) image.convertTo(QImage::Format_ARGB32_Premultiplied);
  for (const Color& c : {veil, tint}) {
    if (c.a <= 0) continue;
    // Weights are in 256ths, so an opaque colour gives inv = 0 and replaces the pixel entirely.
    const int k = static_cast<int>(std::lround(std::clamp(c.a, 0.0, 1.0) * 256));
    const int inv = 256 - k;
    const int add[4] = {static_cast<int>(std::lround(c.a * 255)), static_cast<int>(std::lround(c.r * c.a * 255)),
                        static_cast<int>(std::lround(c.g * c.a * 255)), static_cast<int>(std::lround(c.b * c.a * 255))};
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const std::uint32_t px = row[x];
        const int a = static_cast<int>(px >> 24), r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
        // Rounding can go one over: white at half alpha on a channel of 255 gives 128 + 128 = 256,
        // which would spill into the next channel without the cap.
        const auto mix = [inv](int v, int plus) { return std::min(255, ((v * inv + 128) >> 8) + plus); };
        row[x] = (static_cast<std::uint32_t>(mix(a, add[0])) << 24) | (static_cast<std::uint32_t>(mix(r, add[1])) << 16) |
                 (static_cast<std::uint32_t>(mix(g, add[2])) << 8) | static_cast<std::uint32_t>(mix(b, add[3]));
      }
    }
  }
}

namespace {
// Relative luminance (0..1) of an 8-bit sRGB channel value, by table.
const std::array<double, 256>& linearChannel() {
  // Filled once, on first use, so that the power function does not run for every pixel.
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[static_cast<std::size_t>(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}
double luminanceOf(int r, int g, int b) {
  const auto& l = linearChannel();
  return 0.2126 * l[static_cast<std::size_t>(r)] + 0.7152 * l[static_cast<std::size_t>(g)] +
         0.0722 * l[static_cast<std::size_t>(b)];
}
}  // namespace

bool keepsTextContrast(const Color& tint) {
  const double hi = std::max({tint.r, tint.g, tint.b}), lo = std::min({tint.r, tint.g, tint.b});
  // Neutral means that the channels lie within 0.1 of each other: (0.95, 0.94, 0.97) passes, (0,
  // 0.48, 1) does not. A fully transparent tint never passes.
  return tint.a > 0 && hi - lo < 0.1;
}

void keepTextContrast(QImage& image, const Color& tint) {
  if (image.isNull() || !keepsTextContrast(tint)) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied) image.convertTo(QImage::Format_ARGB32_Premultiplied);
  const int tr = static_cast<int>(std::lround(std::clamp(tint.r, 0.0, 1.0) * 255));
  const int tg = static_cast<int>(std::lround(std::clamp(tint.g, 0.0, 1.0) * 255));
  const int tb = static_cast<int>(std::lround(std::clamp(tint.b, 0.0, 1.0) * 255));
  const double tintY = luminanceOf(tr, tg, tb);
  // A light tint carries dark text (on-surface, luminance about 0.015), a dark one light text
  // (about 0.76): keep every pixel 4.5:1 from it, moving it towards the opaque tint.
  const bool lightTint = tintY > 0.18;
  // Solves the contrast ratio (L1 + 0.05) / (L2 + 0.05) = 4.5 for the backdrop, with 0.01 to
  // spare. It comes to 0.2525 as the lower bound under a light tint and 0.12 as the upper bound
  // under a dark one.
  const double limit = lightTint ? 4.5 * (0.015 + 0.05) - 0.05 + 0.01 : (0.76 + 0.05) / 4.5 - 0.05 - 0.01;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const std::uint32_t px = row[x];
      const int a = static_cast<int>(px >> 24);
      // Transparent pixels have no colour to correct, and the divisions below would divide by
      // zero.
      if (a == 0) continue;
      // Premultiplied channels back to colour for the luminance.
      const int r = std::min(255, static_cast<int>(((px >> 16) & 0xFF) * 255 / a));
      const int g = std::min(255, static_cast<int>(((px >> 8) & 0xFF) * 255 / a));
      const int b = std::min(255, static_cast<int>((px & 0xFF) * 255 / a));
      const double py = luminanceOf(r, g, b);
      if (lightTint ? py >= limit : py <= limit) continue;
      // The share of the way to the tint: a pixel of luminance 0.10 under a tint of 0.80 gets
      // 0.1525 / 0.70, about 0.22.
      const double k = std::clamp((limit - py) / (tintY - py), 0.0, 1.0);
      // Multiplies by alpha again after mixing; the pixel's own alpha stays as it was.
      const auto mix = [k, a](int v, int t) { return static_cast<std::uint32_t>(std::lround((v + (t - v) * k) * a / 255.0)); };
      row[x] = (static_cast<std::uint32_t>(a) << 24) | (mix(r, tr) << 16) | (mix(g, tg) << 8) | mix(b, tb);
    }
  }
}

void paintPlainFrost(QPainter& p, const GlassFrostPane& pane) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Intersecting keeps a clip the caller has already set.
  p.setClipPath(glassPaneShape(pane.rect, pane.radii, pane.outline), Qt::IntersectClip);
  paintFrostDecoration(p, pane, false);
  p.restore();
}

void paintFrostOverCapture(QPainter& p, const GlassFrostPane& pane, const QImage& main, const QRectF& mainSource,
                           const QImage* haze, const QRectF& hazeSource, double hazeAmount, const Color& veil) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The source rectangles may hold fewer pixels than the pane covers; smooth scaling avoids
  // visible blocks.
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setClipPath(glassPaneShape(pane.rect, pane.radii, pane.outline), Qt::IntersectClip);
  p.drawImage(pane.rect, main, mainSource);
  if (haze && hazeAmount > 0) {
    p.setOpacity(std::clamp(hazeAmount, 0.0, 1.0));
    p.drawImage(pane.rect, *haze, hazeSource);
    // Opacity belongs to the painter, so without this reset the veil and the decoration would fade
    // with the haze.
    p.setOpacity(1);
  }
  if (veil.a > 0) p.fillRect(pane.rect, veil.toQColor());
  paintFrostDecoration(p, pane, true);
  p.restore();
}

}  // namespace orvia
