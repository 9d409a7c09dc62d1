#pragma once
// A picture that fits its box and can be zoomed (wheel, pinch keys, double click) between a
// minimum and a maximum scale and panned by dragging; the picture never leaves the box while
// zoomed in.

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <optional>

#include "orvia_ui/runtime/accessible_node.h"

namespace orvia {

class InteractiveImage : public QWidget, public AccessibleSource {
 public:
  explicit InteractiveImage(QImage image = {}, QWidget* parent = nullptr);

  void setImage(QImage image);
  const QImage& image() const { return image_; }
  void setLabel(QString label) { label_ = std::move(label); }
  void setScaleRange(double minScale, double maxScale);
  double scale() const { return scale_; }
  QPointF offset() const { return offset_; }
  // Zooms to `scale` (clamped) keeping the box point `anchor` still.
  void zoomTo(double scale, QPointF anchor);
  void panBy(QPointF delta);
  void reset();
  // The picture's rectangle in the box now.
  QRectF imageRect() const;

  AccessibleNode accessibleNode() const override {
    return {.role = QAccessible::Graphic, .name = label_, .focusable = true};
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRectF fittedRect() const;
  void clampOffset();

  QImage image_;
  QString label_;
  double minScale_ = 1;
  double maxScale_ = 5;
  double scale_ = 1;
  QPointF offset_;
  std::optional<QPointF> dragFrom_;
};

}  // namespace orvia
