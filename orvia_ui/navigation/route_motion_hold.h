#pragma once
// Keeping data updates out of a moving route. Screens that receive frequent data park their
// list updates while their route (or a route carrying it) animates or is dragged, and apply the
// newest parked update once the motion has stopped, a frame has passed and no ticker runs (at
// most 500 ms later).
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "orvia_ui/navigation/route_future.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "lifetime/lifetime.h"

class QWidget;

namespace orvia {

class Route;

// Completes once at most `besides` frame callbacks are waiting on `clock`, or 500 ms of frames
// have passed.
RouteFuture<bool> whenNothingAnimates(FrameClock& clock, int besides = 0);

class RouteMotionHold : public QObject {
 public:
  // `anchor` is a widget of the screen (it owns the hold).
  explicit RouteMotionHold(QWidget* anchor);
  ~RouteMotionHold() override;

  // Runs `update` now when nothing moves, else parks it (replacing an earlier parked update).
  void updateWhenRouteSettled(std::function<void()> update);
  // The same, but a push that is held and has not started to move does not park it.
  void showFirstContent(std::function<void()> show);
  // Re-reads the route (after the anchor moved to another page).
  void didChangeDependencies();
  bool hasParked() const { return static_cast<bool>(held_); }
  bool isMoving() const;

 private:
  bool isUnderway() const;
  void releaseHeld();
  void settle();
  void applyHeld();

  QPointer<QWidget> anchor_;
  Route* route_ = nullptr;
  Lifetime listening_;
  std::function<void()> held_;
  int settleGeneration_ = 0;
  bool settling_ = false;
};

// Keeps a scroll view from building rows outside its viewport while its route arrives: the
// cache extent is 0 until the routes carrying `host` have settled and then nothing animates
// (500 ms at most after that), and the view's default afterwards. The wait starts once, when
// the host first sits in a tree, and `widened` only ever turns true.
class ArrivalCacheExtentMixin : public QObject {
 public:
  ArrivalCacheExtentMixin(QWidget* host, std::function<void()> onWidened);
  bool widened() const { return widened_; }
  // 0 while arriving; none (the view's default) once widened.
  std::optional<double> cacheExtent() const { return widened_ ? std::nullopt : std::optional<double>(0.0); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void startWiden();

  QPointer<QWidget> host_;
  std::function<void()> onWidened_;
  bool widenStarted_ = false;
  bool widened_ = false;
};

// Builds its content with a cache extent of 0 while its route arrives and builds it again with
// none (the default) once the route has settled and nothing animates.
class ArrivalCacheExtentBuilder : public QWidget {
 public:
  using Builder = std::function<QWidget*(std::optional<double> cacheExtent, QWidget* parent)>;
  explicit ArrivalCacheExtentBuilder(Builder builder, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }
  bool widened() const { return mixin_->widened(); }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();

  Builder builder_;
  ArrivalCacheExtentMixin* mixin_;
  QPointer<QWidget> content_;
};

}  // namespace orvia
