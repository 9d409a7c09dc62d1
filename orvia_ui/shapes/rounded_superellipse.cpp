#include "orvia_ui/shapes/rounded_superellipse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace orvia::shapes {
namespace {

struct FitRow {
  double ratio, n, k;
};

constexpr std::array<FitRow, 11> kFit{{{2.0, 2.0, 1.13276676},
                                       {2.1, 2.18349805, 1.20311921},
                                       {2.2, 2.33888662, 1.28698796},
                                       {2.3, 2.48660575, 1.36351941},
                                       {2.4, 2.62226596, 1.44717976},
                                       {2.5, 2.7514899, 1.53385819},
                                       {3.0, 3.36298265, 1.98288283},
                                       {3.5, 4.08649929, 2.23811846},
                                       {4.0, 4.85481134, 2.47563463},
                                       {4.5, 5.62945551, 2.72948597},
                                       {5.0, 6.43023796, 2.98020421}}};

// Segments of the superellipse part, denser towards the joint where it bends: within 0.005 px
// of the curve for extents up to 1000 and radii down to 2.
constexpr int kSuperellipseSegments = 10;
// Largest distance of the outline's chords from its curve, in the rectangle's units.
constexpr double kFlatness = 0.002;

// Emits one octant's cubics in its own frame, from the edge's middle to the diagonal.
std::vector<Cubic> octantCubics(double a, const SuperellipseOctant& o) {
  std::vector<Cubic> out;
  const double n = o.n;
  const double xJ = o.joint.x;
  auto yOf = [&](double x) { return x <= 0.0 ? a : a * std::pow(std::max(0.0, 1.0 - std::pow(x / a, n)), 1.0 / n); };
  auto slopeOf = [&](double x, double y) { return x <= 0.0 ? 0.0 : -std::pow(x / y, n - 1.0); };
  double x0 = 0.0, y0 = a, s0 = 0.0;
  for (int k = 1; k <= kSuperellipseSegments; ++k) {
    const double u = 1.0 - static_cast<double>(k) / kSuperellipseSegments;
    const double x1 = k == kSuperellipseSegments ? xJ : xJ * (1.0 - u * u * u);
    const double y1 = k == kSuperellipseSegments ? o.joint.y : yOf(x1);
    const double s1 = slopeOf(x1, y1);
    const double h = (x1 - x0) / 3.0;
    out.emplace_back(x0, y0, x0 + h, y0 + s0 * h, x1 - h, y1 - s1 * h, x1, y1);
    x0 = x1;
    y0 = y1;
    s0 = s1;
  }
  return out;
}

}  // namespace

std::pair<double, double> superellipseOctantFit(double x) {
  if (x > 5.0) {
    return {6.43023796 + 1.559599389 * (x - 5.0), 1.0 - 1.0 / (2.98020421 + 0.522807185 * (x - 5.0))};
  }
  std::size_t i = 0;
  while (i + 1 < kFit.size() - 1 && x > kFit[i + 1].ratio) ++i;
  const double t = std::max(0.0, (x - kFit[i].ratio) / (kFit[i + 1].ratio - kFit[i].ratio));
  const double n = interpolate(kFit[i].n, kFit[i + 1].n, t);
  const double k = interpolate(kFit[i].k, kFit[i + 1].k, t);
  return {n, 1.0 - 1.0 / k};
}

SuperellipseOctant superellipseOctant(double a, double b) {
  if (b <= 0.001) return {};
  const auto [n, m] = superellipseOctantFit(2.0 * a / b);
  const Point joint{m * a, std::pow(1.0 - std::pow(m, n), 1.0 / n) * a};
  const double s = std::pow(m * a / joint.y, n - 1.0);
  const double d = a - b * 0.2928932188134524;
  const double c = (joint.x - joint.y * s) / (1.0 - s);
  const double radius = (d - c) * std::sqrt(2.0);
  const Point v = Point{d, d} - joint;
  const double l = v.distanceSquared();
  const Point center = (joint + Point{d, d}) / 2.0 + Point{v.y, -v.x} / std::sqrt(l) * std::sqrt(std::max(radius * radius - l / 4.0, 0.0));
  return {center, joint, n, radius};
}

CornerRadii fittedRadii(const QRectF& rect, const CornerRadii& r) {
  const double w = std::abs(rect.width()), h = std::abs(rect.height());
  CornerRadii out{std::max(0.0, r.topLeft), std::max(0.0, r.topRight), std::max(0.0, r.bottomLeft),
                  std::max(0.0, r.bottomRight)};
  double scale = 1.0;
  auto limit = [&](double sum, double side) {
    if (sum > side && sum > 0.0) scale = std::min(scale, side / sum);
  };
  limit(out.topLeft + out.topRight, w);
  limit(out.bottomLeft + out.bottomRight, w);
  limit(out.topLeft + out.bottomLeft, h);
  limit(out.topRight + out.bottomRight, h);
  // One corner never takes more than the shorter half extent: a corner octant spans a quadrant.
  const double cap = std::min(w, h) / 2.0;
  out.topLeft = std::min(out.topLeft * scale, cap);
  out.topRight = std::min(out.topRight * scale, cap);
  out.bottomLeft = std::min(out.bottomLeft * scale, cap);
  out.bottomRight = std::min(out.bottomRight * scale, cap);
  return out;
}

void addRoundedSuperellipse(QPainterPath& path, const QRectF& rectIn, const CornerRadii& radiiIn) {
  const QRectF rect = rectIn.normalized();
  if (rect.isEmpty()) return;
  const CornerRadii radii = fittedRadii(rect, radiiIn);
  const double cx = rect.center().x(), cy = rect.center().y();
  const double hw = rect.width() / 2.0, hh = rect.height() / 2.0;

  // Octant A runs along a horizontal edge (a = hw), octant B along a vertical one (a = hh). In
  // an octant's frame (u, v): u runs along the edge away from its middle, v outwards.
  struct Quadrant {
    double sx, sy, radius;
  };
  const Quadrant quadrants[4] = {{1, -1, radii.topRight}, {1, 1, radii.bottomRight}, {-1, 1, radii.bottomLeft},
                                 {-1, -1, radii.topLeft}};
  path.moveTo(cx, cy - hh);
  for (int q = 0; q < 4; ++q) {
    const Quadrant& quad = quadrants[q];
    auto mapA = [&](Point p) { return QPointF(cx + quad.sx * p.x, cy + quad.sy * (p.y + hh - hw)); };
    auto mapB = [&](Point p) { return QPointF(cx + quad.sx * (p.y + hw - hh), cy + quad.sy * p.x); };
    const SuperellipseOctant a = superellipseOctant(hw, quad.radius);
    const SuperellipseOctant b = superellipseOctant(hh, quad.radius);
    // Top-right and bottom-left quadrants start on a horizontal edge, the others on a vertical.
    const bool startsHorizontal = q % 2 == 0;
    if (a.isEmpty() || b.isEmpty()) {
      path.lineTo(cx + quad.sx * hw, cy + quad.sy * hh);
      path.lineTo(startsHorizontal ? QPointF(cx + quad.sx * hw, cy) : QPointF(cx, cy + quad.sy * hh));
      continue;
    }
    auto octant = [&](double extent, const SuperellipseOctant& o) {
      std::vector<Cubic> cubics = octantCubics(extent, o);
      const double d = extent - quad.radius * 0.2928932188134524;
      cubics.push_back(Cubic::circularArc(o.center.x, o.center.y, o.joint.x, o.joint.y, d, d));
      return cubics;
    };
    // Flattened here rather than by the rasteriser, whose curve tolerance moves edges by up to
    // 0.06 px: chords within kFlatness of the curve (Wang's bound on the segment count).
    auto appendRun = [&](const std::vector<Cubic>& cubics, auto map, bool forward) {
      const int count = static_cast<int>(cubics.size());
      for (int i = 0; i < count; ++i) {
        const Cubic c = forward ? cubics[static_cast<std::size_t>(i)] : cubics[static_cast<std::size_t>(count - 1 - i)].reverse();
        const double ddx = std::max(std::abs(c[0] - 2 * c[2] + c[4]), std::abs(c[2] - 2 * c[4] + c[6]));
        const double ddy = std::max(std::abs(c[1] - 2 * c[3] + c[5]), std::abs(c[3] - 2 * c[5] + c[7]));
        const int steps = std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75 * std::hypot(ddx, ddy) / kFlatness))), 1, 256);
        for (int k = 1; k <= steps; ++k) {
          const Point q = c.pointOnCurve(static_cast<double>(k) / steps);
          path.lineTo(map(q));
        }
      }
    };
    if (startsHorizontal) {
      appendRun(octant(hw, a), mapA, true);
      appendRun(octant(hh, b), mapB, false);
    } else {
      appendRun(octant(hh, b), mapB, true);
      appendRun(octant(hw, a), mapA, false);
    }
  }
  path.closeSubpath();
}

QPainterPath roundedSuperellipsePath(const QRectF& rect, const CornerRadii& radii) {
  // Cards and chips ask for the same few outlines on every frame; the outline depends only on
  // the size and the radii, so one made at the origin is kept and moved into place.
  struct Kept {
    QSizeF size;
    CornerRadii radii;
    QPainterPath path;
  };
  thread_local std::vector<Kept> kept;
  const QRectF r = rect.normalized();
  if (r.isEmpty()) return QPainterPath();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i].size == r.size() && kept[i].radii == radii) {
      if (i > 0) std::rotate(kept.begin(), kept.begin() + std::ptrdiff_t(i), kept.begin() + std::ptrdiff_t(i) + 1);
      return kept.front().path.translated(r.topLeft());
    }
  }
  QPainterPath atOrigin;
  addRoundedSuperellipse(atOrigin, QRectF(QPointF(0, 0), r.size()), radii);
  constexpr std::size_t kKept = 64;
  if (kept.size() == kKept) kept.pop_back();
  kept.insert(kept.begin(), Kept{r.size(), radii, atOrigin});
  return atOrigin.translated(r.topLeft());
}

QPainterPath roundedSuperellipsePath(const QRectF& rect, double radius) {
  return roundedSuperellipsePath(rect, CornerRadii{radius, radius, radius, radius});
}

}  // namespace orvia::shapes
