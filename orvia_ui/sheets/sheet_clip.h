#pragma once
// Clips what a sheet and its content paint to the sheet's shape, with anti-aliased edges (a
// widget mask would cut the corners pixel by pixel). The widget is painted offscreen and laid
// down through the shape's coverage.
#include <QGraphicsEffect>
#include <QPainterPath>
#include <functional>

namespace orvia {

class SheetShapeClip : public QGraphicsEffect {
 public:
  // The shape for the widget's rectangle (its own coordinates).
  using Shape = std::function<QPainterPath(const QRectF& bounds)>;
  explicit SheetShapeClip(Shape shape, QObject* parent = nullptr);
  // The shape changed (for example a corner radius): paint again.
  void shapeChanged() { update(); }

 protected:
  void draw(QPainter* painter) override;

 private:
  Shape shape_;
};

}  // namespace orvia
