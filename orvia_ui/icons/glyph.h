#pragma once
// The kit's icons are vector glyphs on a 24 × 24 unit grid: a short list of shapes, each with
// a role that decides how the painter treats it (a body is outlined and fills inwards, a line
// thickens, a detail shrinks away and comes back cut out of the filled body). Glyphs and
// shapes are immutable and shared; painters compare glyphs by identity.

#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace orvia {

enum class GlyphRole { body, detail, line };

// A flattened outline kept two ways: as plain closed contours for the kit's own rasteriser,
// which then reads points straight from an array on every paint instead of walking the path,
// and as a path for Qt's painter. An area that can make its path again holds it only once a
// painter asks for it: on the raster engine the contours alone are painted, and a stroke's
// finely flattened path is several times their size.
struct GlyphArea {
  std::vector<QPointF> points;
  std::vector<int> ends;  // one past each contour's last point

  // The contours as the rasteriser walks them under one linear map (a transform without its
  // translation): the points mapped, without those its chord test skips. The test reads only
  // differences of points, so every placement of the glyph at that size reuses them.
  struct Mapped {
    double m11 = 0, m12 = 0, m21 = 0, m22 = 0;
    bool made = false;
    std::vector<QPointF> points;
    std::vector<int> ends;
  };
  // Kept for the last two linear maps asked (an icon at two sizes on one page).
  mutable Mapped mapped[2];
  mutable int nextMapped = 0;

  GlyphArea() = default;
  // `flattened` must hold straight segments only.
  explicit GlyphArea(QPainterPath flattened);
  // The same, for a path that `remake` gives again exactly: it is dropped once read.
  GlyphArea(QPainterPath flattened, std::function<QPainterPath()> remake);
  // The flattened path, made again on first use where it was dropped.
  const QPainterPath& path() const;
  // The same path for one use: one that was dropped is made and not held.
  QPainterPath madePath() const { return pathHeld_ ? path_ : remake_(); }
  bool holdsPath() const { return pathHeld_; }
  // The path's bounding rectangle and fill rule, kept without it.
  const QRectF& bounds() const { return bounds_; }
  Qt::FillRule fillRule() const { return fillRule_; }

 private:
  mutable QPainterPath path_;
  mutable bool pathHeld_ = true;
  std::function<QPainterPath()> remake_;
  QRectF bounds_;
  Qt::FillRule fillRule_ = Qt::OddEvenFill;
};

class GlyphShape {
 public:
  GlyphShape(GlyphRole role, bool filled) : role_(role), filled_(filled) {}
  virtual ~GlyphShape() = default;
  GlyphRole role() const { return role_; }
  bool filled() const { return filled_; }
  // The outline in grid units; a new path on every call (GlyphPath keeps its parsed one).
  virtual QPainterPath path() const = 0;
  // The same outline made once: the shape never changes, and painting asks for it often.
  const QPainterPath& outline() const;
  // The outline as straight segments within 0.03 units of its curves, for filling: the
  // rasteriser then has no curves to flatten on every paint.
  const GlyphArea& fillArea() const;
  // The outline stroked `width` wide with round caps and joins (the painters' glyph pen), as
  // straight segments, kept for the last few widths asked: glyphs at rest never stroke again.
  const GlyphArea& strokeArea(double width) const;

 private:
  GlyphRole role_;
  bool filled_;
  mutable QPainterPath outline_;
  mutable GlyphArea fillArea_;
  mutable bool outlineMade_ = false;
  mutable bool fillAreaMade_ = false;
  struct Stroke {
    double width = -1;
    GlyphArea area;
  };
  mutable Stroke strokes_[4];
  mutable int nextStroke_ = 0;
};

using GlyphShapePtr = std::shared_ptr<const GlyphShape>;

struct GlyphVertex {
  double x = 0.0;
  double y = 0.0;
  double radius = 0.0;  // corner radius wanted here; 0 for a sharp corner
  QPointF offset() const { return {x, y}; }
};

// Straight edges with each corner cut by a quadratic curve; a corner never takes more than
// half of either adjacent edge.
class GlyphPolyline : public GlyphShape {
 public:
  GlyphPolyline(GlyphRole role, std::vector<GlyphVertex> vertices, bool closed, bool filled = false)
      : GlyphShape(role, filled), vertices_(std::move(vertices)), closed_(closed) {}
  const std::vector<GlyphVertex>& vertices() const { return vertices_; }
  bool closed() const { return closed_; }
  QPainterPath path() const override;

 private:
  std::vector<GlyphVertex> vertices_;
  bool closed_;
};

// One rounded superellipse rectangle.
class GlyphBox : public GlyphShape {
 public:
  GlyphBox(GlyphRole role, double left, double top, double right, double bottom, double radius, bool filled = false)
      : GlyphShape(role, filled), left_(left), top_(top), right_(right), bottom_(bottom), radius_(radius) {}
  QPainterPath path() const override;

 private:
  double left_, top_, right_, bottom_, radius_;
};

class GlyphCircle : public GlyphShape {
 public:
  GlyphCircle(GlyphRole role, double centerX, double centerY, double radius, bool filled = false)
      : GlyphShape(role, filled), cx_(centerX), cy_(centerY), r_(radius) {}
  QPainterPath path() const override;

 private:
  double cx_, cy_, r_;
};

class GlyphOval : public GlyphShape {
 public:
  GlyphOval(GlyphRole role, double left, double top, double right, double bottom, bool filled = false)
      : GlyphShape(role, filled), left_(left), top_(top), right_(right), bottom_(bottom) {}
  QPainterPath path() const override;

 private:
  double left_, top_, right_, bottom_;
};

// An open arc; positive sweeps run clockwise on screen (the grid's y axis points down).
class GlyphArc : public GlyphShape {
 public:
  GlyphArc(GlyphRole role, double centerX, double centerY, double radius, double startAngle, double sweepAngle,
           bool filled = false)
      : GlyphShape(role, filled), cx_(centerX), cy_(centerY), r_(radius), start_(startAngle), sweep_(sweepAngle) {}
  QPainterPath path() const override;

 private:
  double cx_, cy_, r_, start_, sweep_;
};

// SVG path data, parsed once per shape object.
class GlyphPath : public GlyphShape {
 public:
  GlyphPath(GlyphRole role, QString data, bool filled = false) : GlyphShape(role, filled), data_(std::move(data)) {}
  const QString& data() const { return data_; }
  QPainterPath path() const override;
  int parseCount() const { return parses_; }

 private:
  QString data_;
  mutable QPainterPath parsed_;
  mutable bool parsedOnce_ = false;
  mutable int parses_ = 0;
};

// The segment between two node centres, stopping 4.2 short of each (the nodes' radius is 2.4
// in every design).
class GlyphLink : public GlyphShape {
 public:
  GlyphLink(GlyphRole role, QPointF from, QPointF to, double nodeRadius = 2.4, bool filled = false)
      : GlyphShape(role, filled), from_(from), to_(to), nodeRadius_(nodeRadius) {}
  QPainterPath path() const override;

 private:
  QPointF from_, to_;
  [[maybe_unused]] double nodeRadius_;  // kept with the design; the path stops a fixed 4.2 short
};

struct Glyph {
  std::vector<GlyphShapePtr> shapes;
  bool matchTextDirection = false;
};

using GlyphPtr = std::shared_ptr<const Glyph>;

// Shape factories for the catalogue's designs.
namespace glyph {
GlyphShapePtr polyline(GlyphRole role, std::vector<GlyphVertex> vertices, bool closed = false, bool filled = false);
GlyphShapePtr box(GlyphRole role, double l, double t, double r, double b, double radius, bool filled = false);
GlyphShapePtr circle(GlyphRole role, double cx, double cy, double radius, bool filled = false);
GlyphShapePtr oval(GlyphRole role, double l, double t, double r, double b, bool filled = false);
GlyphShapePtr arc(GlyphRole role, double cx, double cy, double radius, double start, double sweep, bool filled = false);
GlyphShapePtr svg(GlyphRole role, const char* data, bool filled = false);
GlyphShapePtr link(GlyphRole role, QPointF from, QPointF to);
}  // namespace glyph

}  // namespace orvia
