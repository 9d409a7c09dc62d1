/*
 * Opens a closed view into a page and carries it back. open() pushes either a plain card page or a
 * ContainerRoute, which measures the container, moves the closed view into its box and turns the
 * animation value, the drag offset or the dismissal chase into a single frame. The box paints both
 * contents into that frame until the animation completes and the live page takes over. A pop
 * measures again and runs the frame back. The closed view has to return to the container before
 * the box goes, since a Qt parent deletes its children.
 */
#include "orvia_ui/containers/open_container.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/shapes/rounded_superellipse.h"
#include "orvia_ui/surfaces/shadow.h"

namespace orvia {

namespace {

// Drives a route animation with a dismissal chase (its progress is the animation value).
class DismissSimulation : public Simulation {
 public:
  explicit DismissSimulation(std::shared_ptr<ContainerDragDismiss> dismiss)
      : Simulation(Tolerance{0.001, 0.001, 0.001}), dismiss_(std::move(dismiss)) {}
  double x(double time) const override { return dismiss_->x(time); }
  double dx(double time) const override { return dismiss_->dx(time); }
  bool isDone(double time) const override { return dismiss_->isDone(time); }

 private:
  std::shared_ptr<ContainerDragDismiss> dismiss_;
};

// Square frames clip with a plain rectangle; rounded ones with the kit's superellipse.
QPainterPath roundedPath(const QRectF& r, double radius) {
  if (radius > 0) return shapes::roundedSuperellipsePath(r, radius);
  QPainterPath path;
  path.addRect(r);
  return path;
}

}  // namespace

// OpenContainer -----------------------------------------------------------------------------

OpenContainer::OpenContainer(ClosedBuilder closedBuilder, OpenBuilder openBuilder, OpenContainerTransition transition,
                             QWidget* parent)
    : QWidget(parent), openBuilder_(std::move(openBuilder)), transition_(transition) {
  closed_ = closedBuilder(this, [this]() { open(); });
  if (closed_) closed_->setGeometry(rect());
}

OpenContainer::~OpenContainer() {
  // The route may outlive its container. Without one, takeMeasurements() returns early and
  // closedRadius() gives 0, so the page closes toward the last measured rectangle with square
  // corners.
  if (route_) route_->container_ = nullptr;
}

QSize OpenContainer::sizeHint() const { return closed_ && !holdsPlaceholder() ? closed_->sizeHint() : size(); }

void OpenContainer::resizeEvent(QResizeEvent*) {
  if (closed_ && !holdsPlaceholder()) closed_->setGeometry(rect());
}

// Runs from both the dismissed status and the route's destructor; the second call finds the view
// already home and does nothing. Qt hides a widget when its parent changes, hence the show().
void OpenContainer::takeBack() {
  if (!closed_ || !holdsPlaceholder()) return;
  closed_->setParent(this);
  closed_->setGeometry(rect());
  closed_->show();
}

void OpenContainer::open() {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  QPointer<OpenContainer> self = this;
  RouteFuture<QVariant> result;
  if (transition_ == OpenContainerTransition::push) {
    result = pushPage(this, openBuilder_, colors_);
  } else {
    auto route = std::make_unique<ContainerRoute>(this, openBuilder_, colors_);
    route->setOrigin(this);
    route_ = route.get();
    result = navigator->push(std::move(route));
  }
  result.then([self](const QVariant& value) {
    if (!self) return;
    if (self->onResult_) self->onResult_(value);
  });
}

RouteFuture<QVariant> OpenContainer::pushPage(QWidget* context, OpenBuilder build, std::optional<CardColors> colors) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) return RouteFuture<QVariant>::ready(QVariant());
  auto route = std::make_unique<CardPageRoute>(
      [build = std::move(build)](QWidget* parent) {
        // The close callback has to exist before the widget it refers to, so both share a cell
        // that is filled once the builder returns. A close called during the build finds it empty
        // and does nothing, as does one called after the page is deleted.
        auto page = std::make_shared<QPointer<QWidget>>();
        *page = build(parent, [page](const QVariant& value) {
          if (Navigator* nav = *page ? Navigator::of(*page) : nullptr) nav->pop(value);
        });
        return page->data();
      },
      colors);
  route->setOrigin(context);
  return navigator->push(std::move(route));
}

// ContainerRoute::Box ----------------------------------------------------------------------

class ContainerRoute::Box : public RouteBox {
 public:
  Box(ContainerRoute* route, QWidget* parent) : RouteBox(route, parent), route_(route), closedStage_(new QWidget(this)) {
    closedStage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    closedStage_->move(-100000, 0);  // painted by the box only
  }

  void holdClosed(QWidget* closed, QSizeF size) {
    closedStage_->resize(size.toSize());
    closed->setParent(closedStage_);
    closed->setGeometry(closedStage_->rect());
    closed->show();
  }
  void resizeClosed(QSizeF size) {
    closedStage_->resize(size.toSize());
    for (QObject* child : closedStage_->children()) {
      if (auto* w = qobject_cast<QWidget*>(child)) w->setGeometry(closedStage_->rect());
    }
  }

  // Maps the box onto the frame with one scale taken from the widths. A box 400 wide with a frame
  // 200 wide at (20, 300) scales by 0.5 and puts its point (100, 40) at (70, 320). With no frame
  // the transform stays the identity.
  void refresh() override {
    const std::optional<ZoomFrame> f = route_->frame();
    QTransform t;
    if (f && width() > 0) {
      const double s = f->rect.width() / width();
      t.translate(f->rect.left(), f->rect.top());
      t.scale(s, s);
      if (t.isIdentity()) t.translate(0, 1e-9);  // keep the box painting the frame
    }
    setSnapshotAllowed(!route_->animation().isCompleted());
    setPaintTransform(t);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const CardColors& colors = route_->colors();
    const std::optional<ZoomFrame> f = route_->frame();
    if (!f) {
      p.fillRect(rect(), colors.surface);
      return;  // the page is live on its stage
    }
    const double t = route_->animation().value();
    if (colors.shadow && t > 0) paintShadow(p, *f, t);
    p.save();
    p.setClipPath(roundedPath(f->rect, f->radius));
    // The moving container is solid: a faded fill let the page behind show through it.
    p.fillRect(f->rect, colors.surface);
    // The view being arrived at is drawn last, on top: the closed one while closing, the page
    // otherwise.
    const bool reversing = route_->animation().status() == AnimationStatus::reverse;
    if (reversing) {
      paintOpen(p, *f, route_->openOpacity());
      paintClosed(p, *f, route_->closedOpacity());
    } else {
      paintClosed(p, *f, route_->closedOpacity());
      paintOpen(p, *f, route_->openOpacity());
    }
    p.restore();
  }

 private:
  void paintShadow(QPainter& p, const ZoomFrame& f, double t) {
    const QRectF drop = f.rect.translated(0, f.shadowDrop);
    QPainterPath clip;
    clip.addRect(drop.adjusted(-3 * f.shadowBlur, -3 * f.shadowBlur, 3 * f.shadowBlur, 3 * f.shadowBlur));
    clip = clip.subtracted(roundedPath(f.rect, f.radius));
    p.save();
    p.setClipPath(clip);
    // At full progress the shadow is 1 − 0.95⁸ (about a third) black at the card's edge and fades
    // out over `shadowBlur`: the outline grown by 0.6 of the blur, blurred by 0.315 of it.
    const double spread = 0.6 * f.shadowBlur;
    const double sigma = 0.315 * f.shadowBlur;
    const double radius = f.radius + spread;
    QColor c(0, 0, 0);
    c.setAlphaF(static_cast<float>(1 - std::pow(1 - 0.05 * std::clamp(t, 0.0, 1.0), 8)));
    // With a shadowBlur of 10 the outline grows by 6, sigma is 3.15 and the blur argument is (3.15
    // − 0.5) / 0.57735, about 4.59. A sigma below 0.5 would turn it negative, so it stops at 0.
    paintBlurredRoundedRect(p, drop.adjusted(-spread, -spread, spread, spread), radius,
                            [radius](const QRectF& r) { return roundedPath(r, radius); }, c,
                            std::max(0.0, (sigma - 0.5) / 0.57735), p.device()->devicePixelRatioF());
    p.restore();
  }

  // Scales from the measured container width, so a row 300 wide in a frame 360 wide is drawn at
  // 1.2. What then hangs below the frame is cut by the clip set in paintEvent().
  void paintClosed(QPainter& p, const ZoomFrame& f, double opacity) {
    const auto closed = route_->closedRect();
    if (!closed || closed->width() <= 0 || opacity <= 0 || closedStage_->children().isEmpty()) return;
    p.save();
    p.setOpacity(opacity);
    const double s = f.rect.width() / closed->width();
    p.translate(f.rect.topLeft());
    p.scale(s, s);
    closedStage_->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    p.restore();
  }

  void paintOpen(QPainter& p, const ZoomFrame& f, double opacity) {
    if (opacity <= 0) return;
    p.save();
    p.setOpacity(opacity);
    p.fillRect(f.rect, route_->colors().surface);
    const double s = f.rect.width() / std::max(1, width());
    p.translate(f.rect.topLeft());
    p.scale(s, s);
    paintContent(p);
    p.restore();
  }

  ContainerRoute* route_;
  QWidget* closedStage_;
};

// ContainerRoute ----------------------------------------------------------------------------

ContainerRoute::ContainerRoute(OpenContainer* container, OpenContainer::OpenBuilder openBuilder,
                               std::optional<CardColors> colors)
    : CardPageRoute(
          [this](QWidget* parent) {
            // openBuilder_ is initialised after the base class, so this builder must not run
            // before construction is over.
            return openBuilder_(parent, [this](const QVariant& value) {
              // A close that comes while another route lies on top, or after this one was popped,
              // must not pop the wrong page.
              if (navigator() && isCurrent()) navigator()->pop(value);
            });
          },
          colors, milliseconds(settlingTimeOf(containersprings::open(), containersprings::openSpeed()))),
      container_(container),
      openBuilder_(std::move(openBuilder)) {
  sourceRoute_ = Route::of(container);
  recedes_ = dynamic_cast<CardPageRoute*>(sourceRoute_) != nullptr;
}

ContainerRoute::~ContainerRoute() {
  // The listener goes first, so that no status change reaches a route half destroyed; the view
  // then leaves the box.
  watch_.end();
  if (container_) {
    container_->takeBack();
    if (container_->route_ == this) container_->route_ = nullptr;
  }
}

RouteBox* ContainerRoute::createBox(QWidget* host) { return new Box(this, host); }

bool ContainerRoute::rightToLeft() const { return box() && box()->layoutDirection() == Qt::RightToLeft; }

RouteFuture<bool> ContainerRoute::didPush() {
  // Measuring before the base class handles the push gives the first frame its starting rectangle
  // and the box its closed view. The listener is in place early too, so it sees the first status
  // changes.
  takeMeasurements();
  watch_.add(animation().listenStatus([this](AnimationStatus status) {
    if (status == AnimationStatus::reverse) cutOpening();
    if (status == AnimationStatus::dismissed) returnClosedChild();
  }));
  return CardPageRoute::didPush();
}

bool ContainerRoute::didPop(const QVariant& result) {
  // The row is measured again after the frame: a list that moved meanwhile is honoured.
  QPointer<RouteBox> guard = box();
  FrameClock& clock = animation().clock();
  // The callback checks the box before it touches this, so the box must not outlive the route. A
  // page already dismissed has given the view back and must not take it again.
  clock.addPostFrameCallback([this, guard]() {
    if (guard && !animation().isDismissed()) takeMeasurements();
  });
  clock.scheduleFrame();
  const bool popped = CardPageRoute::didPop(result);
  // A pop while the page is dragged flies it back into the row from where the finger left it.
  if (dragBackActive()) dismissFromDrag();
  return popped;
}

void ContainerRoute::takeMeasurements() {
  if (!container_ || !navigator() || !box()) return;
  QPointF at;
  // Mapping to the stage and then treating the result as a point of the source box drops the
  // stage's own offset: a container at (16, 240) on its stage measures (16, 240) from the box,
  // wherever the stage is parked.
  if (RouteBox* source = sourceRoute_ ? sourceRoute_->box() : nullptr) {
    // The source page may sit on an off-screen stage while it moves: measure at rest.
    at = source->mapTo(navigator(), container_->mapTo(source->stage(), QPointF(0, 0)));
  } else {
    at = container_->mapTo(navigator(), QPointF(0, 0));
  }
  closedRect_ = QRectF(at, QSizeF(container_->size()));
  auto* b = static_cast<Box*>(box());
  if (!closedInRoute_ && container_->closed_) b->holdClosed(container_->closed_, closedRect_->size());
  else b->resizeClosed(closedRect_->size());
  closedInRoute_ = true;
  b->refresh();
}

void ContainerRoute::returnClosedChild() {
  if (container_) container_->takeBack();
  closedInRoute_ = false;
  if (sourceRoute_ && sourceRoute_->box()) sourceRoute_->box()->retakeSnapshot();
}

double ContainerRoute::closedRadius() const { return container_ ? container_->closedRadius() : 0.0; }

// The row recedes with its page when the source is a card route, so its rectangle depends on the
// progress. Before a measurement the full box stands in, and the frame has nowhere to grow.
QRectF ContainerRoute::closedRectIn(QSizeF size) const {
  if (!closedRect_) return QRectF(QPointF(0, 0), size);
  return recedes_ ? recededRect(*closedRect_, size, animation().value()) : *closedRect_;
}

QRectF ContainerRoute::closedRectAt(QSizeF size, double progress) const {
  const QRectF base = closedRect_.value_or(QRectF(QPointF(0, 0), size));
  return recedes_ ? recededRect(base, size, progress) : base;
}

double ContainerRoute::openOpacity() const {
  return containerOpenOpacity(animation().value(), animation().isCompleted());
}
double ContainerRoute::closedOpacity() const {
  return containerClosedOpacity(animation().value(), animation().isCompleted());
}

// The order of the cases matters: a dismissal comes before a drag because dismissFromDrag() starts
// while the drag is still active, and a drag comes before completion and status because it ignores
// the progress. Null means the live page shows.
std::optional<ZoomFrame> ContainerRoute::frame() const {
  if (!box()) return std::nullopt;
  const QSizeF size = box()->size();
  const QRectF closed = closedRectIn(size);
  const QRectF open(QPointF(0, 0), size);
  double rc = closedRadius();
  if (closedRect_ && closedRect_->width() > 0) rc *= closed.width() / closedRect_->width();
  const double t = animation().value();
  if (dismiss_) return dismissZoomFrame(closed, size, rc, 0, t, dismiss_->scale(), dismiss_->centre());
  if (dragBackActive()) {
    return draggedZoomFrame(size, containerDraggedTransform(size, dragOffset_, dragBackOrigin(), dragAxis(), rightToLeft()));
  }
  if (animation().isCompleted()) return std::nullopt;
  if (animation().status() != AnimationStatus::reverse) return openingZoomFrame(closed, open, rc, 0, t);
  ZoomFrame f = closingZoomFrame(closed, open, rc, 0, t);
  // The weight t / progress is 1 at the cut, where the closing takes over from the opening, and
  // falls to 0 at the row. After a cut at 0.6 it is 0.5 when t reaches 0.3.
  if (cut_ && cut_->progress > 0) f = f.movedBy(cut_->closing, cut_->opening, t / cut_->progress);
  return f;
}

// Records the frames of both curves at the value where the direction flipped. The old cut is
// dropped first, so a close from a full page, where v is 1, or from a drag runs without one.
void ContainerRoute::cutOpening() {
  const double v = animation().value();
  cut_.reset();
  if (!box() || dismiss_ || dragBackActive() || v <= 0 || v >= 1) return;
  const QSizeF size = box()->size();
  const QRectF closed = closedRectIn(size);
  double rc = closedRadius();
  if (closedRect_ && closedRect_->width() > 0) rc *= closed.width() / closedRect_->width();
  const QRectF open(QPointF(0, 0), size);
  cut_ = Cut{v, closingZoomFrame(closed, open, rc, 0, v), openingZoomFrame(closed, open, rc, 0, v)};
}

RouteFuture<bool> ContainerRoute::startPush() {
  const double v = animation().value();
  auto spring = std::make_unique<SpringSimulation>(containersprings::open(), v, 1.0, (1 - v) * containersprings::openSpeed(),
                                                   cardSettleTolerance());
  return animation().animateWith(std::make_unique<ArrivingSimulation>(std::move(spring), 1.0), 1.0, true);
}

void ContainerRoute::startPop() {
  auto spring = std::make_unique<SpringSimulation>(containersprings::close(), animation().value(), 0.0, 0.0,
                                                   cardSettleTolerance());
  animation().animateWith(std::move(spring), 0.0, false);
}

// Drag back -------------------------------------------------------------------------------

QPointF ContainerRoute::dragBackTargetOf(QPointF offset) const {
  return containerDragTarget(offset, dragAxis(), dragBackSize());
}

SpringDescription ContainerRoute::dragBackFollowSpring(bool first) const {
  return first ? containersprings::firstFollow() : Route::followSpring();
}

void ContainerRoute::didStartDragBack() {
  animation().setValue(0.999999);  // leaves completed: the box paints frames again
  if (box()) box()->refresh();
  updateOpenState();
}

// The page's geometry follows the drag; the route animation stays where it is.
void ContainerRoute::didFollowDragBack(QPointF position) {
  dragOffset_ = position;
  if (box()) box()->refresh();
  updateOpenState();
}

bool ContainerRoute::dragBackPops(QPointF offset, QPointF velocity) const {
  return containerDragPops(offset, velocity, dragAxis());
}

// A drag that pops goes through didPop(), which starts the flight while the drag is still active.
// The velocity goes unused because dismissFromDrag() reads the follower's own. Otherwise a spring
// brings the page back, and a missing future counts as already finished.
RouteFuture<bool> ContainerRoute::settleDragBack(bool pops, QPointF velocity) {
  (void)velocity;
  if (box()) box()->refresh();
  updateOpenState();
  if (!pops) return followDragBackTo(containersprings::back()).value_or(RouteFuture<bool>::ready(true));
  if (isCurrent() && navigator()) navigator()->pop();
  return whenStopped(animation()).value_or(RouteFuture<bool>::ready(true));
}

void ContainerRoute::didEndDragBack() {
  // Still current means the drag was given up: value 1 completes the animation, so frame() gives
  // nothing and the live page returns. After a pop the offset and value belong to the flight.
  if (isCurrent()) {
    dragOffset_ = QPointF();
    animation().setValue(1.0);
  }
  if (box()) box()->refresh();
  updateOpenState();
}

void ContainerRoute::dismissFromDrag() {
  const QSizeF size = dragBackSize();
  const bool rtl = rightToLeft();
  const DragAxis axis = dragAxis();
  const DraggedTransform start = containerDraggedTransform(size, dragOffset_, dragBackOrigin(), axis, rtl);
  const QPointF v = dragBackFollowVelocity();
  const double extent = axis == DragAxis::vertical ? size.height() : size.width();
  // The scale is taken to fall by 0.4 over 0.6 of the extent: at 600 px/s along an extent of 400
  // it changes by 600 × −0.4 / 240, or −1 per second.
  const double scaleVelocity = extent > 0 ? alongAxis(v, axis) * -0.4 / (0.6 * extent) : 0.0;
  const QPointF onScreen = rtl ? QPointF(-v.x(), v.y()) : v;
  // Scaling about the drag's origin also moves the centre. With the origin 100 px right of the
  // middle and a scale velocity of −1, the centre gains 100 px/s to the right.
  const QPointF centreVelocity =
      onScreen - (dragBackOrigin() - QPointF(size.width() / 2, size.height() / 2)) * scaleVelocity;
  // Reads closedRect_ on each call, so a call made after didPop() has measured again aims at the
  // row's new place. A row 300 wide on a page 400 wide gives a scale of 0.75.
  auto targetAt = [this, size](double progress) {
    const QRectF r = closedRectAt(size, progress);
    return DraggedTransform{size.width() > 0 ? r.width() / size.width() : 1.0, r.center()};
  };
  auto dismiss = std::make_shared<ContainerDragDismiss>(animation().value(), targetAt, start, scaleVelocity, centreVelocity);
  // Set before the animation starts, so that cutOpening() makes no cut if the status turns to
  // reverse.
  dismiss_ = dismiss;
  animation().animateWith(std::make_unique<DismissSimulation>(dismiss), 0.0, false).then([this](const bool&) {
    dismiss_ = nullptr;
  });
  if (box()) box()->refresh();
  updateOpenState();
}

double ContainerRoute::dragProgress() const { return containerDragProgress(dragOffset_, dragAxis(), dragBackSize()); }

void ContainerRoute::updateOpenState() {
  updateBarItems();
  if (auto* source = dynamic_cast<CardPageRoute*>(previous())) source->updateBarItems();
}

BarItemState ContainerRoute::computeBarItems() const {
  const BarItemState own = CardPageRoute::computeBarItems();
  if (animation().isCompleted()) return own;
  BarItemState state;
  state.lifted = true;
  state.moving = true;
  if (followsDrag()) {
    state.shown = true;
    state.tracking = std::clamp(1 - dragProgress() / 0.6, 0.0, 1.0);
  } else {
    state.shown = own.shown && !dismiss_;
  }
  return state;
}

std::optional<double> ContainerRoute::barItemsUncovering() const {
  if (!followsDrag()) return std::nullopt;
  // Starts at 0.4, before the tracking in computeBarItems() ends at 0.6, so the two overlap: at a
  // progress of 0.5 both are about 0.17.
  return std::clamp((dragProgress() - 0.4) / 0.6, 0.0, 1.0);
}

}  // namespace orvia
