#pragma once
// A parser of SVG path data (the `d` attribute grammar): it reports absolute move, line and
// cubic segments and closes to a writer; relative, horizontal, vertical, smooth, quadratic
// and arc commands are turned into those (arcs into cubics of at most a quarter turn). Qt has
// no public one. Parsing stops quietly at the first malformed token, keeping what came before.

#include <QPainterPath>
#include <QStringView>

namespace orvia {

class SvgPathWriter {
 public:
  virtual ~SvgPathWriter() = default;
  virtual void moveTo(double x, double y) = 0;
  virtual void lineTo(double x, double y) = 0;
  virtual void cubicTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
  virtual void close() = 0;
};

// Returns false when the data had a malformed part (what came before it was written).
bool parseSvgPathData(QStringView data, SvgPathWriter& writer);

// The writer that forwards every command unchanged to one path.
class PathWriter : public SvgPathWriter {
 public:
  explicit PathWriter(QPainterPath& path) : path_(path) {}
  void moveTo(double x, double y) override { path_.moveTo(x, y); }
  void lineTo(double x, double y) override { path_.lineTo(x, y); }
  void cubicTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    path_.cubicTo(x1, y1, x2, y2, x3, y3);
  }
  void close() override { path_.closeSubpath(); }

 private:
  QPainterPath& path_;
};

QPainterPath svgPathFromData(QStringView data);

}  // namespace orvia
