#include "orvia_ui/icons/glyph.h"

#include <QLineF>
#include <QPainterPathStroker>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <utility>

#include "orvia_ui/icons/svg_path_parser.h"
#include "orvia_ui/shapes/rounded_superellipse.h"

namespace orvia {
namespace {

QPointF unitTowards(QPointF from, QPointF to) {
  const QPointF d = to - from;
  const double len = std::hypot(d.x(), d.y());
  return len > 0 ? d / len : QPointF();
}

struct GlyphCorner {
  QPointF entry, exit;
};

GlyphCorner cornerOf(const std::vector<GlyphVertex>& v, std::size_t i) {
  const std::size_t n = v.size();
  const QPointF p = v[i].offset();
  const QPointF a = v[(i + n - 1) % n].offset();
  const QPointF b = v[(i + 1) % n].offset();
  const double r = v[i].radius;
  const double la = QLineF(p, a).length(), lb = QLineF(p, b).length();
  return {p + unitTowards(p, a) * std::min(r, la / 2), p + unitTowards(p, b) * std::min(r, lb / 2)};
}

// Straight segments within ~0.03 units of the curves (flattened at 16 times the grid).
QPainterPath flattened(const QPainterPath& path) {
  constexpr double kUp = 16.0;
  QPainterPath out;
  out.setFillRule(path.fillRule());
  for (const QPolygonF& polygon : path.toSubpathPolygons(QTransform::fromScale(kUp, kUp))) {
    QPolygonF down;
    down.reserve(polygon.size());
    for (const QPointF& point : polygon) down << point / kUp;
    out.addPolygon(down);
  }
  return out;
}

// Distance from `p` to the segment `a`–`b`.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF ab = b - a, ap = p - a;
  const double length2 = QPointF::dotProduct(ab, ab);
  const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(ap, ab) / length2, 0.0, 1.0) : 0.0;
  const QPointF d = ap - ab * t;
  return std::hypot(d.x(), d.y());
}

// Appends `polygon` without the points that lie within `tolerance` of the chord skipping them.
// Strokes of finely flattened outlines put a tiny round join on every vertex, several times
// more points than the outline has, nearly all of them on a straight run.
void appendSimplified(std::vector<QPointF>& out, const QPolygonF& polygon, double tolerance) {
  const qsizetype n = polygon.size();
  qsizetype anchor = 0;
  out.push_back(polygon[0]);
  for (qsizetype i = 1; i + 1 < n; ++i) {
    // polygon[i] may go when every point after the anchor up to it stays on the chord to the next.
    bool onChord = i - anchor < 64;
    for (qsizetype j = anchor + 1; onChord && j <= i; ++j) {
      onChord = distanceToSegment(polygon[j], polygon[anchor], polygon[i + 1]) <= tolerance;
    }
    if (!onChord) {
      out.push_back(polygon[i]);
      anchor = i;
    }
  }
  if (n > 1) out.push_back(polygon[n - 1]);
}

}  // namespace

GlyphArea::GlyphArea(QPainterPath flattened)
    : path_(std::move(flattened)), bounds_(path_.boundingRect()), fillRule_(path_.fillRule()) {
  // A thousandth of a unit: a hundredth of a pixel even at ten pixels to the unit.
  constexpr double kTolerance = 1e-3;
  const QList<QPolygonF> polygons = path_.toSubpathPolygons();
  for (const QPolygonF& polygon : polygons) {
    if (polygon.size() < 2) continue;
    appendSimplified(points, polygon, kTolerance);
    ends.push_back(static_cast<int>(points.size()));
  }
  points.shrink_to_fit();
  ends.shrink_to_fit();
}

GlyphArea::GlyphArea(QPainterPath flattened, std::function<QPainterPath()> remake) : GlyphArea(std::move(flattened)) {
  remake_ = std::move(remake);
  path_ = QPainterPath();
  pathHeld_ = false;
}

const QPainterPath& GlyphArea::path() const {
  if (!pathHeld_) {
    path_ = remake_();
    pathHeld_ = true;
  }
  return path_;
}

const GlyphArea& GlyphShape::fillArea() const {
  if (!fillAreaMade_) {
    fillArea_ = GlyphArea(flattened(outline()), [outline = outline()] { return flattened(outline); });
    fillAreaMade_ = true;
  }
  return fillArea_;
}

const QPainterPath& GlyphShape::outline() const {
  if (!outlineMade_) {
    outline_ = path();
    outlineMade_ = true;
  }
  return outline_;
}

const GlyphArea& GlyphShape::strokeArea(double width) const {
  for (const Stroke& s : strokes_) {
    if (s.width == width) return s.area;
  }
  const auto stroke = [outline = outline(), width] {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return flattened(stroker.createStroke(outline));
  };
  Stroke& slot = strokes_[nextStroke_];
  nextStroke_ = (nextStroke_ + 1) % 4;
  slot.width = width;
  slot.area = GlyphArea(stroke(), stroke);
  return slot.area;
}

QPainterPath GlyphPolyline::path() const {
  QPainterPath path;
  const std::size_t n = vertices_.size();
  if (n < 2) return path;
  if (closed_) {
    path.moveTo(cornerOf(vertices_, 0).exit);
  } else {
    path.moveTo(vertices_[0].offset());
  }
  const std::size_t last = closed_ ? n : n - 1;
  for (std::size_t i = 1; i <= last; ++i) {
    const std::size_t c = i % n;
    if (closed_ || i != n - 1) {
      const GlyphCorner corner = cornerOf(vertices_, c);
      path.lineTo(corner.entry);
      path.quadTo(vertices_[c].offset(), corner.exit);
    } else {
      path.lineTo(vertices_[c].offset());
    }
  }
  if (closed_) path.closeSubpath();
  return path;
}

QPainterPath GlyphBox::path() const {
  return shapes::roundedSuperellipsePath(QRectF(QPointF(left_, top_), QPointF(right_, bottom_)), radius_);
}

QPainterPath GlyphCircle::path() const {
  QPainterPath path;
  path.addEllipse(QPointF(cx_, cy_), r_, r_);
  return path;
}

QPainterPath GlyphOval::path() const {
  QPainterPath path;
  path.addEllipse(QRectF(QPointF(left_, top_), QPointF(right_, bottom_)));
  return path;
}

QPainterPath GlyphArc::path() const {
  QPainterPath path;
  const QRectF box(cx_ - r_, cy_ - r_, 2 * r_, 2 * r_);
  // Qt counts angles counter-clockwise on screen; the grid's angles run clockwise.
  const double startDeg = -start_ * 180.0 / M_PI, sweepDeg = -sweep_ * 180.0 / M_PI;
  path.arcMoveTo(box, startDeg);
  path.arcTo(box, startDeg, sweepDeg);
  return path;
}

QPainterPath GlyphPath::path() const {
  // The shape is a shared constant: its parsed path lives as long as it does.
  if (!parsedOnce_) {
    parsed_ = svgPathFromData(data_);
    parsedOnce_ = true;
    ++parses_;
  }
  return parsed_;
}

QPainterPath GlyphLink::path() const {
  const QPointF d = unitTowards(from_, to_) * 4.2;
  QPainterPath path;
  path.moveTo(from_ + d);
  path.lineTo(to_ - d);
  return path;
}

namespace glyph {
GlyphShapePtr polyline(GlyphRole role, std::vector<GlyphVertex> vertices, bool closed, bool filled) {
  return std::make_shared<GlyphPolyline>(role, std::move(vertices), closed, filled);
}
GlyphShapePtr box(GlyphRole role, double l, double t, double r, double b, double radius, bool filled) {
  return std::make_shared<GlyphBox>(role, l, t, r, b, radius, filled);
}
GlyphShapePtr circle(GlyphRole role, double cx, double cy, double radius, bool filled) {
  return std::make_shared<GlyphCircle>(role, cx, cy, radius, filled);
}
GlyphShapePtr oval(GlyphRole role, double l, double t, double r, double b, bool filled) {
  return std::make_shared<GlyphOval>(role, l, t, r, b, filled);
}
GlyphShapePtr arc(GlyphRole role, double cx, double cy, double radius, double start, double sweep, bool filled) {
  return std::make_shared<GlyphArc>(role, cx, cy, radius, start, sweep, filled);
}
GlyphShapePtr svg(GlyphRole role, const char* data, bool filled) {
  return std::make_shared<GlyphPath>(role, QString::fromLatin1(data), filled);
}
GlyphShapePtr link(GlyphRole role, QPointF from, QPointF to) { return std::make_shared<GlyphLink>(role, from, to); }
}  // namespace glyph

}  // namespace orvia
