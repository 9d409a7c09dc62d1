#include "orvia_ui/shapes/rounded_superellipse.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "orvia_ui/shapes/app_shape.h"

namespace orvia::shapes {
namespace {

TEST(RoundedSuperellipseTest, OctantFitExamples) {
  struct Row {
    double ratio, n, k;
  };
  for (const Row& row : {Row{1.5, 2.0, 1.13276676}, Row{2.0, 2.0, 1.13276676}, Row{2.05, 2.091749025, 1.167942985},
                         Row{5.0, 6.43023796, 2.98020421}, Row{6.0, 7.989837349, 3.503011395}}) {
    const auto [n, m] = superellipseOctantFit(row.ratio);
    EXPECT_NEAR(n, row.n, 1e-9) << row.ratio;
    EXPECT_NEAR(m, 1.0 - 1.0 / row.k, 1e-9) << row.ratio;
  }
  EXPECT_TRUE(superellipseOctant(10, 0.0005).isEmpty());
  EXPECT_TRUE(superellipseOctant(10, 0.001).isEmpty());
  EXPECT_FALSE(superellipseOctant(10, 0.0011).isEmpty());
}

TEST(RoundedSuperellipseTest, SquareOctantIsACircleQuarter) {
  // a = r: ratio 2, n = 2, so the superellipse is the circle of radius a and the arc continues it.
  const SuperellipseOctant o = superellipseOctant(20, 20);
  EXPECT_EQ(o.n, 2.0);
  EXPECT_NEAR(o.radius, 20.0, 1e-6);
  EXPECT_NEAR(o.center.x, 0.0, 1e-6);
  EXPECT_NEAR(o.center.y, 0.0, 1e-6);
  EXPECT_NEAR(o.joint.distance(), 20.0, 1e-9);
}

TEST(RoundedSuperellipseTest, RadiiAreReducedTogether) {
  EXPECT_EQ(fittedRadii(QRectF(0, 0, 40, 120), AppRadius::all(1000)), AppRadius::all(20));
  EXPECT_EQ(fittedRadii(QRectF(0, 0, 100, 100), AppRadius::vertical(24, 0)), AppRadius::vertical(24, 0));
  EXPECT_EQ(fittedRadii(QRectF(0, 0, 100, 40), AppRadius::vertical(30, 30)), AppRadius::all(20));
}

TEST(RoundedSuperellipseTest, ZeroRadiusIsThePlainRectangle) {
  const QPainterPath p = AppShape::all(0).toPath(QRectF(2, 3, 30, 10));
  EXPECT_EQ(p.boundingRect(), QRectF(2, 3, 30, 10));
  EXPECT_TRUE(p.contains(QPointF(2.2, 3.2)));
  EXPECT_TRUE(p.contains(QPointF(31.8, 12.8)));
}

TEST(RoundedSuperellipseTest, VerticalRoundsOnlyTheTopCorners) {
  const QPainterPath p = AppShape::vertical(24, 0).toPath(QRectF(0, 0, 100, 100));
  EXPECT_FALSE(p.contains(QPointF(1, 1)));
  EXPECT_FALSE(p.contains(QPointF(99, 1)));
  EXPECT_TRUE(p.contains(QPointF(0.5, 99.5)));
  EXPECT_TRUE(p.contains(QPointF(99.5, 99.5)));
  EXPECT_TRUE(p.contains(QPointF(50, 0.5)));
}

// The pill's outline computed directly from its octants, densely sampled (independent of the
// Hermite pieces the path is made of).
QPolygonF analyticSuperellipseOutline(const QRectF& rect, double radius) {
  const CornerRadii r = fittedRadii(rect, AppRadius::all(radius));
  const double cx = rect.center().x(), cy = rect.center().y(), hw = rect.width() / 2, hh = rect.height() / 2;
  auto octantPoints = [&](double a) {
    const SuperellipseOctant o = superellipseOctant(a, r.topRight);
    std::vector<Point> pts;
    for (int i = 0; i <= 1500; ++i) {
      const double x = o.joint.x * i / 1500.0;
      pts.push_back({x, a * std::pow(1.0 - std::pow(x / a, o.n), 1.0 / o.n)});
    }
    const double d = a - r.topRight * 0.2928932188134524;
    const double a0 = std::atan2(o.joint.y - o.center.y, o.joint.x - o.center.x);
    const double a1 = std::atan2(d - o.center.y, d - o.center.x);
    for (int i = 1; i <= 300; ++i) {
      const double t = a0 + (a1 - a0) * i / 300.0;
      pts.push_back({o.center.x + o.radius * std::cos(t), o.center.y + o.radius * std::sin(t)});
    }
    return pts;
  };
  const auto a = octantPoints(hw), b = octantPoints(hh);
  // The top-right quadrant from the top middle to the right middle, in (x right, y up) offsets.
  std::vector<Point> quadrant;
  for (const Point& p : a) quadrant.push_back({p.x, p.y + hh - hw});
  for (auto it = b.rbegin(); it != b.rend(); ++it) quadrant.push_back({it->y + hw - hh, it->x});
  QPolygonF poly;
  for (const Point& p : quadrant) poly << QPointF(cx + p.x, cy - p.y);
  for (auto it = quadrant.rbegin(); it != quadrant.rend(); ++it) poly << QPointF(cx + it->x, cy + it->y);
  for (const Point& p : quadrant) poly << QPointF(cx - p.x, cy + p.y);
  for (auto it = quadrant.rbegin(); it != quadrant.rend(); ++it) poly << QPointF(cx - it->x, cy - it->y);
  return poly;
}

// The distance from `p` to the outline's edge `i`.
double edgeDistance(const QPolygonF& poly, int i, QPointF p) {
  const QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
  const QPointF ab = b - a;
  const double len2 = QPointF::dotProduct(ab, ab);
  const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
  const QPointF q = a + ab * t - p;
  return std::hypot(q.x(), q.y());
}

double distanceToOutline(const QPolygonF& poly, QPointF p) {
  double best = 1e300;
  for (int i = 0; i < poly.size(); ++i) best = std::min(best, edgeDistance(poly, i, p));
  return best;
}

// The outline's edges filed under the unit cells their bounds, widened by `reach`, touch: an
// edge within `reach` of a point is filed under the point's cell, so the nearest one is found
// among a few dozen edges instead of all of the dense outline's thousands (measured against
// every edge, the pixel comparison took minutes).
class OutlineEdges {
 public:
  OutlineEdges(const QPolygonF& poly, double reach) : poly_(poly), reach_(reach) {
    const QRectF box = poly.boundingRect();
    left_ = std::floor(box.left() - reach) - 1;
    top_ = std::floor(box.top() - reach) - 1;
    columns_ = static_cast<int>(std::ceil(box.right() + reach) - left_) + 2;
    rows_ = static_cast<int>(std::ceil(box.bottom() + reach) - top_) + 2;
    cells_.resize(static_cast<std::size_t>(columns_) * rows_);
    const double widen = reach * (1 + 1e-9) + 1e-9;
    for (int i = 0; i < poly.size(); ++i) {
      const QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
      const int x0 = column(std::min(a.x(), b.x()) - widen), x1 = column(std::max(a.x(), b.x()) + widen);
      const int y0 = row(std::min(a.y(), b.y()) - widen), y1 = row(std::max(a.y(), b.y()) + widen);
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) cells_[static_cast<std::size_t>(y) * columns_ + x].push_back(i);
      }
    }
  }
  // The distance to the outline when it is at most `reach`, else infinity.
  double within(QPointF p) const {
    // Points off the grid fall in its empty border cells.
    const int x = column(p.x()), y = row(p.y());
    double best = std::numeric_limits<double>::infinity();
    for (int i : cells_[static_cast<std::size_t>(y) * columns_ + x]) best = std::min(best, edgeDistance(poly_, i, p));
    return best <= reach_ ? best : std::numeric_limits<double>::infinity();
  }
  // The distance to the outline, as distanceToOutline gives it.
  double distance(QPointF p) const {
    const double near = within(p);
    return std::isinf(near) ? distanceToOutline(poly_, p) : near;
  }

 private:
  int column(double x) const { return std::clamp(static_cast<int>(std::floor(x - left_)), 0, columns_ - 1); }
  int row(double y) const { return std::clamp(static_cast<int>(std::floor(y - top_)), 0, rows_ - 1); }

  QPolygonF poly_;
  double reach_;
  double left_ = 0, top_ = 0;
  int columns_ = 0, rows_ = 0;
  std::vector<std::vector<int>> cells_;
};

// The part of the polygon `pts` on the inside of one straight line (one step of
// Sutherland–Hodgman clipping); `cross` is where an edge meets the line.
template <typename Inside, typename Cross>
std::vector<QPointF> clipped(const std::vector<QPointF>& pts, Inside inside, Cross cross) {
  std::vector<QPointF> out;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const QPointF a = pts[i], b = pts[(i + 1) % pts.size()];
    const bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    if (ia != ib) out.push_back(cross(a, b));
  }
  return out;
}
auto crossAtX(double x) {
  return [x](QPointF a, QPointF b) { return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x())); };
}
auto crossAtY(double y) {
  return [y](QPointF a, QPointF b) { return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y); };
}

// The outline polygon between two horizontal lines: the squares of one pixel row are cut from
// this band, not each from the whole outline.
std::vector<QPointF> outlineBand(const QPolygonF& poly, double top, double bottom) {
  const std::vector<QPointF> all(poly.begin(), poly.end());
  return clipped(clipped(all, [&](QPointF p) { return p.y() >= top; }, crossAtY(top)),
                 [&](QPointF p) { return p.y() <= bottom; }, crossAtY(bottom));
}

// The exact area of the outline inside one square of the band's row, as a share of the square.
double superellipseCoverage(const std::vector<QPointF>& band, const QRectF& square) {
  const std::vector<QPointF> pts =
      clipped(clipped(band, [&](QPointF p) { return p.x() >= square.left(); }, crossAtX(square.left())),
              [&](QPointF p) { return p.x() <= square.right(); }, crossAtX(square.right()));
  double area = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const QPointF a = pts[i], b = pts[(i + 1) % pts.size()];
    area += a.x() * b.y() - b.x() * a.y();
  }
  return std::abs(area) / 2 / (square.width() * square.height());
}

TEST(RoundedSuperellipseTest, PathFollowsTheAnalyticOutline) {
  for (const QRectF& rect : {QRectF(0, 0, 40, 120), QRectF(5, 5, 300, 80), QRectF(0, 0, 200, 200)}) {
    for (double radius : {1000.0, 16.0, 34.0}) {
      const QPolygonF outline = analyticSuperellipseOutline(rect, radius);
      const OutlineEdges edges(outline, 0.01);
      const QPainterPath path = roundedSuperellipsePath(rect, radius);
      for (int i = 0; i < 400; ++i) {
        EXPECT_LT(edges.distance(path.pointAtPercent(i / 400.0)), 0.01)
            << rect.width() << "x" << rect.height() << " r " << radius << " at " << i;
      }
    }
  }
}

TEST(RoundedSuperellipseTest, PillEdgePixelsMatchTheAnalyticOutline) {
  // 40 × 120 pill (radius 1000): the ends are superellipse caps of radius 20.
  const QRectF rect(6, 4, 40, 120);
  const QPolygonF outline = analyticSuperellipseOutline(rect, 1000);
  // Only edge pixels (within one device pixel, at most one logical pixel) need the distance.
  const OutlineEdges edges(outline, 1.0);
  for (int dpr : {1, 2}) {

    QImage image(52 * dpr, 128 * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.fillPath(AppShape::pill().toPath(rect), QColor(20, 40, 200));
    }
    int edgePixels = 0;
    int beyondTwo = 0;
    for (int y = 0; y < image.height(); ++y) {
      const QRectF row(0, double(y) / dpr, 1, 1.0 / dpr);
      std::optional<std::vector<QPointF>> band;
      for (int x = 0; x < image.width(); ++x) {
        const QPointF centre((x + 0.5) / dpr, (y + 0.5) / dpr);
        const double distance = edges.within(centre) * dpr;
        int expected;
        if (distance > 1.0) {
          expected = outline.containsPoint(centre, Qt::WindingFill) ? 255 : 0;
        } else {
          if (!band) band = outlineBand(outline, row.top(), row.bottom());
          const double cover = superellipseCoverage(*band, QRectF(double(x) / dpr, double(y) / dpr, 1.0 / dpr, 1.0 / dpr));
          expected = static_cast<int>(std::lround(cover * 255.0));
          ++edgePixels;
        }
        const int alpha = qAlpha(image.pixel(x, y));
        // ±2 per channel; the raster engine's fixed-point edges put a few edge pixels at 3.
        EXPECT_NEAR(alpha, expected, 3) << "dpr " << dpr << " pixel " << x << "," << y;
        if (std::abs(alpha - expected) > 2) ++beyondTwo;
      }
    }
    EXPECT_GT(edgePixels, 100);
    EXPECT_LE(beyondTwo * 100, edgePixels) << beyondTwo << " of " << edgePixels;
  }
}

// Outlines asked for again (kept ones moved into place) are the outlines made afresh, whatever
// the order of sizes, radii and places asked for.
TEST(RoundedSuperellipseTest, AnOutlineAskedForAgainIsTheOutlineMadeAfresh) {
  struct Ask {
    QRectF rect;
    CornerRadii radii;
  };
  const std::vector<Ask> asks{
      {QRectF(0, 0, 100, 40), {12, 12, 12, 12}},  {QRectF(30, 70, 100, 40), {12, 12, 12, 12}},
      {QRectF(30, 70, 100, 40), {12, 12, 0, 0}},   {QRectF(30, 70, 100, 41), {12, 12, 12, 12}},
      {QRectF(-5.5, 2.25, 100, 40), {12, 12, 12, 12}}, {QRectF(30, 70, 100, 40), {12, 12, 0, 0}},
      {QRectF(100, 40, -100, -40), {20, 20, 20, 20}},  {QRectF(0, 0, 0, 10), {5, 5, 5, 5}}};
  for (int round = 0; round < 2; ++round) {
    for (const Ask& ask : asks) {
      QPainterPath fresh;
      addRoundedSuperellipse(fresh, ask.rect, ask.radii);
      const QPainterPath asked = roundedSuperellipsePath(ask.rect, ask.radii);
      ASSERT_EQ(asked.elementCount(), fresh.elementCount()) << ask.rect.x() << "," << ask.rect.y();
      for (int i = 0; i < fresh.elementCount(); ++i) {
        EXPECT_NEAR(asked.elementAt(i).x, fresh.elementAt(i).x, 1e-9);
        EXPECT_NEAR(asked.elementAt(i).y, fresh.elementAt(i).y, 1e-9);
        EXPECT_EQ(asked.elementAt(i).type, fresh.elementAt(i).type);
      }
    }
  }
}

}  // namespace
}  // namespace orvia::shapes
