#pragma once
// The kit's springy touch response. `ElasticPress` shows one content widget in its layout box
// and, while pressed, hovered or pulled, paints it swollen about its centre and pulled toward
// the pointer. The motion is paint-only: the content keeps its geometry. The press widget
// reaches a little past the layout box (its overflow) so that a swollen control takes presses
// over its whole painted area; those presses reach the content at the nearest point inside.
// Place it with `setLayoutGeometry`, never with setGeometry. Hover lifts it only through an
// `ElasticHover` inside it.
#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/spring_motion.h"

namespace orvia {

// Scale about the surface centre by (1 + lift·g) with g = min(grow / longer side, 0.25), each
// axis stretched by half the pull's share of its extent, then moved by the pull.
QTransform elasticTransformOf(QRectF surface, double lift, QPointF pull, double growDistance);
// Where a press at `point` (layout coordinates of a box of `size`) reaches the content: inside
// the box unchanged; outside it the nearest inside point when the painted area holds it.
std::optional<QPointF> elasticHitPoint(QPointF point, QSizeF size, double lift, QPointF pull,
                                       const QTransform& transform);
// The pull toward `local`: rubber-banded per axis by `limit`, from `anchor`.
QPointF elasticPullOf(QPointF local, QPointF anchor, double limit);

struct ElasticPressConfig {
  bool enabled = true;
  bool edgePull = false;
  double growDistance = 16;
  std::optional<double> reach;
  // The visible surface inside the box; the box's bounds when unset.
  std::function<QRectF(QSizeF)> boundsOf;
  // Only presses on the surface swell it (the rest of the box is padding around it).
  bool pressesOnSurfaceOnly = false;
};

class ElasticPress : public QWidget {
 public:
  explicit ElasticPress(QWidget* content, ElasticPressConfig config = {}, QWidget* parent = nullptr);
  ~ElasticPress() override;

  // The nearest press around `widget`, or nullptr.
  static ElasticPress* maybeOf(const QWidget* widget);
  // The rectangle, in `widget`'s coordinates, that it covers on screen after the transforms of
  // every enclosing press.
  static QRectF paintBoundsOf(const QWidget* widget);
  // Calls `onChange` whenever a press around `widget` moves; drop the subscription to stop.
  static Subscription followPresses(const QWidget* widget, std::function<void()> onChange);

  void setConfig(ElasticPressConfig config);
  const ElasticPressConfig& config() const { return config_; }
  QWidget* content() const { return content_; }
  // The layout box in the parent's coordinates; the widget itself reaches past it.
  void setLayoutGeometry(const QRect& box);
  QRect layoutGeometry() const;
  QRect contentRect() const { return QRect(QPoint(overflow_, overflow_), box_); }
  int overflow() const { return overflow_; }
  // For a press that stands beside `holder` in the same parent (so a swell is not cut at the
  // holder's edges): takes the holder's place, right above it, shown while the holder is.
  void followHolder(QWidget* holder);
  // How far a press with `config` reaches past a layout box of `size` on every side.
  static int overflowOf(QSize size, const ElasticPressConfig& config);

  // Driven by other gestures (positions global).
  void press(QPointF globalPosition);
  void drag(QPointF globalPosition);
  void release();
  void hover(bool on);

  double lift() const;        // swell incl. hover
  double pressValue() const;  // raw press amount
  QPointF pull() const;
  QTransform currentTransform() const;
  bool isTransformed() const;
  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Effect;
  void watch(QObject* object);
  void swell(QPointF origin);
  void pullToward(QPointF local);
  void releasePress();
  void settle();
  void moved();
  QRectF surface() const;
  void placeContent();
  bool forward(QMouseEvent* event, QPointF localInBox);

  ElasticPressConfig config_;
  QPointer<QWidget> content_;
  QSize box_;
  int overflow_ = 0;
  std::unique_ptr<SpringMotion> lift_, hover_, pullX_, pullY_;
  Lifetime springWatch_;
  std::optional<QPointF> origin_;
  bool pointerDown_ = false;
  bool settling_ = false;
  int hoverCount_ = 0;
  bool dying_ = false;
  Effect* effect_ = nullptr;
  QPointer<QWidget> forwardTarget_;
  bool forwarding_ = false;
  QPointF forwardedPosition_;
  ChangeNotifier followers_;
};

// Counts `target` as one hovering child of the nearest enclosing elastic press (found at the
// first enter) while the mouse is over it; the count is taken back on leave and when the
// hover goes. Without an enclosing press it does nothing. Owned by `target`.
class ElasticHover : public QObject {
 public:
  explicit ElasticHover(QWidget* target);
  ~ElasticHover() override;
  bool hovering() const { return !press_.isNull(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void leave();
  QPointer<ElasticPress> press_;
};

}  // namespace orvia
