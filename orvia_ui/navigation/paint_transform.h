#pragma once
// A box that shows its content under a paint-only transform: the content keeps its layout box
// (its geometry never changes), while it is drawn moved, scaled or faded. Presses land where
// the content is painted: the box maps each pointer event back through the inverse transform
// and hands it to the widget under that point in the layout box.
//
// While the transform is the identity and the opacity 1, the content is an ordinary child and
// paints itself. Otherwise the content sits on a stage placed outside the box (so Qt does not
// paint it there, and it keeps its size and state) and the box paints it: from a raster
// snapshot while one is allowed (rendered once into a transparent image), else live with render().
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QTransform>
#include <QWidget>

namespace orvia {

// Fills `rect` in bands of a few dozen device rows: the raster engine hands a translucent or
// gradient fill of more rows to worker threads and waits for them, which costs more than the
// fill itself for a frame's dimming or shadow and stalls the frame on a busy machine.
void fillRectInBands(QPainter& painter, const QRectF& rect, const QBrush& brush);

class PaintTransformBox : public QWidget {
 public:
  explicit PaintTransformBox(QWidget* parent = nullptr);

  // The content is re-parented into the box's stage, which fills the box.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }
  QWidget* stage() const { return stage_; }

  void setPaintTransform(const QTransform& transform);
  const QTransform& paintTransform() const { return transform_; }
  void setContentOpacity(double opacity);
  double contentOpacity() const { return opacity_; }

  // While allowed and transformed, the content is painted from one raster image.
  void setSnapshotAllowed(bool allowed);
  bool snapshotAllowed() const { return snapshotAllowed_; }
  // Drops the image so that the next paint takes a fresh one.
  void retakeSnapshot();
  bool hasSnapshot() const { return !snapshot_.isNull(); }
  int snapshotCount() const { return snapshots_; }

  // Whether the content is painted by the box (a transform or fade is in force).
  bool isTransformed() const { return transformed_; }
  // The widget that a press at `point` (box coordinates) reaches, and the point in its frame.
  QWidget* hitTarget(QPointF point, QPointF* local = nullptr) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  // Paints the content at the origin (the painter carries the transform and opacity).
  virtual void paintContent(QPainter& painter);
  // Paints around the content (shadows, dimming); the default paints nothing.
  virtual void paintBelow(QPainter&) {}
  virtual void paintAbove(QPainter&) {}
  // The outline that clips the content while the box paints it (box coordinates; empty: none),
  // and what is painted inside that outline before the content.
  virtual QPainterPath contentClip() const;
  virtual void paintUnderContent(QPainter&) {}
  // The part of the box that can show (box coordinates): whatever lies under an opaque page
  // above is not painted at all. The default is the whole box.
  virtual QRectF visibleArea() const;

 private:
  void updateStage();
  bool forwardMouse(QEvent* event);

  QWidget* stage_;
  QPointer<QWidget> content_;
  QTransform transform_;
  double opacity_ = 1.0;
  bool transformed_ = false;
  bool snapshotAllowed_ = false;
  QImage snapshot_;
  int snapshots_ = 0;
  QPointer<QWidget> pressTarget_;
  bool forwarding_ = false;
};

}  // namespace orvia
