#pragma once
// Goo: neighbouring pills melted into one outline through signed distance fields blended with
// a quadratic smooth minimum. `gooOutline` joins a row of pills with necks; `gooPairOutline`
// joins a rounded rectangle with a pill growing out of it through a ray-cast bridge.

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace orvia {

double gooRoundedDistance(const QPointF& p, const QRectF& rect, double radius);
double gooPillDistance(const QPointF& p, const QRectF& rect);
double gooSmoothMin(double a, double b, double k);

// The neck polygons between a left pill A and a right pill B (empty when none).
QPainterPath gooNeck(const QRectF& a, const QRectF& b, double k);
// One pill per rectangle, united with the neck of each neighbour pair (blends: one fewer).
QPainterPath gooOutline(const std::vector<QRectF>& rects, const std::vector<double>& blends);

double gooPairDepth(const QRectF& a, const QRectF& b, double radius, double k);
QPainterPath gooPairOutline(const QRectF& a, const QRectF& b, bool coarse, double radius, double k);

std::vector<QPointF> douglasPeucker(const std::vector<QPointF>& points, double tolerance);

// Rows of goo items: sorted by vertical centre, joined while within half the smaller height,
// each row sorted by horizontal centre. Blend radii between neighbours: 8 + 8 × the larger
// lift inside a row, 0 across rows.
struct GooItem {
  QRectF rect;
  double lift = 0.0;
};
std::vector<GooItem> gooRows(std::vector<GooItem> items);
std::vector<double> gooBlends(const std::vector<GooItem>& ordered);

}  // namespace orvia
