/*
 * Drives the presence of a bar item from its card route's record and moves the item between its
 * slot and the window. Route notifications reach handleMotion, which either copies a tracked value
 * or starts a spring; the ticks then refresh the look and ask whether the item must be lifted.
 * Reparenting inside a frame is put off to a post-frame callback, and pairing runs there too, so
 * that an arriving item can take over from a leaving one in the same slot. A file-wide list of
 * live presences ties a lifted box, whose parent is the window, back to its owner.
 */
#include "orvia_ui/navigation/bar_item_presence.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/frost.h"
#include "orvia_ui/runtime/painted_ratio.h"

namespace orvia {

namespace {

// Used for titles and foots; held items never spring and plain items use the bouncier spring
// below.
const SpringDescription& titleSpring() {
  static const SpringDescription s = SpringDescription::fromDurationBounce(0.33, 0);
  return s;
}
const SpringDescription& presenceSpring() {
  static const SpringDescription s = SpringDescription::fromDurationBounce(0.416, 0.25);
  return s;
}
// This and the two springs below run from 0 to 1 and are meant to be subtracted from one another:
// one raises the pulse, the others take it back per axis.
const SpringSimulation& pulseUp() {
  static const SpringSimulation s(SpringDescription::fromDurationBounce(0.292, 0.5), 0, 1, 0);
  return s;
}
const SpringSimulation& pulseDownAcross() {
  static const SpringSimulation s(SpringDescription::fromDurationBounce(0.416, 0.5), 0, 1, 0);
  return s;
}
const SpringSimulation& pulseDownDown() {
  static const SpringSimulation s(SpringDescription::fromDurationBounce(0.416, 0.416), 0, 1, 0);
  return s;
}
// Time before the start counts as 0, so a delayed spring can be asked with a shifted, still
// negative time.
double springAt(const SpringSimulation& sim, double t) { return t <= 0 ? 0.0 : sim.x(t); }

// A spring that lands exactly on its end once it is done.
class SnappingSpring : public Simulation {
 public:
  // The exact end matters: applyLook and settle compare the presence with 1.0 or the target by
  // equality, and a spring tail such as 0.9998 would keep the effect installed.
  SnappingSpring(const SpringDescription& d, double from, double to, double velocity)
      : spring_(d, from, to, velocity), end_(to) {}
  double x(double t) const override { return spring_.isDone(t) ? end_ : spring_.x(t); }
  double dx(double t) const override { return spring_.isDone(t) ? 0.0 : spring_.dx(t); }
  bool isDone(double t) const override { return spring_.isDone(t); }

 private:
  SpringSimulation spring_;
  double end_;
};

// Each presence is in here from the end of its constructor until its destructor.
std::vector<BarItemPresence*>& livePresences() {
  static std::vector<BarItemPresence*> live;
  return live;
}
// Shared by all presences, so many items that start moving in one frame cause a single pairing
// pass.
bool pairingPending = false;

// The wide bounds let a bouncing spring pass 1 or drop below 0 without being clipped.
AnimationController::Options unbounded(double value) {
  AnimationController::Options o;
  o.lowerBound = -1e9;
  o.upperBound = 1e9;
  o.value = value;
  return o;
}

}  // namespace

// Without a route record the item rests, plainly shown. An item takes the record as it is; the
// other kinds follow it only while it is lifted and drop its moving flag.
BarItemState barItemNow(BarItemKind kind, const std::optional<BarItemState>& r, double heldValue) {
  const BarItemState rest{false, false, true, std::nullopt};
  if (!r) return rest;
  if (kind == BarItemKind::item) return *r;
  if (!r->lifted) return rest;
  BarItemState out{true, false, r->shown, r->tracking};
  // A held item that is hidden without a tracked value fades against its cover: with the cover at
  // 0.3 its presence is 0.7.
  if (kind == BarItemKind::held && !r->tracking && !r->shown) out.tracking = 1 - heldValue;
  return out;
}

// The controller value maps to 0 to 0.9 seconds. At v = 0.1 (0.09 s) neither falling spring has
// begun, so both axes grow alike; at v = 0.15 (0.135 s) the vertical one has begun (0.113 s) but
// the horizontal one has not (0.142 s), so the item is wider than tall.
QPointF barItemPulseAt(double v) {
  const double t = v * 0.9;
  const double u = springAt(pulseUp(), t);
  return QPointF(1 + 0.2 * (u - springAt(pulseDownAcross(), t - 0.142)),
                 1 + 0.2 * (u - springAt(pulseDownDown(), t - 0.113)));
}

// Not clamped: half present gives 1.1, and an overshoot to 1.05 gives 0.99, which carries the
// spring's bounce into the size.
double barItemScaleAt(BarItemKind kind, double presence) {
  return kind == BarItemKind::item ? 1.2 - 0.2 * presence : 1.0;
}

bool barItemsShareSlot(const QRectF& a, const QRectF& b) {
  return QLineF(a.topLeft(), b.topLeft()).length() < 0.5 && QLineF(a.bottomRight(), b.bottomRight()).length() < 0.5;
}

// Sums positions up the parent chain to the window. It is asked for the presence, which stays in
// the page, and not for the box, which may be lifted.
QRectF restRectInWindow(const QWidget* widget) {
  QPointF at;
  const QWidget* cur = widget;
  while (const QWidget* parent = cur->parentWidget()) {
    at += cur->pos();
    // A route box's stage sits off-screen while the box paints it moved: at rest it fills the box.
    if (auto* box = dynamic_cast<const PaintTransformBox*>(parent->parentWidget()); box && box->stage() == parent) {
      // Going on from the box leaves out the stage's own offset; only the position inside the
      // stage has been added.
      cur = box;
      continue;
    }
    cur = parent;
  }
  return QRectF(at, QSizeF(widget->size()));
}

// The item's subtree holder: it moves between the slot and the window, and paints its content
// faded, scaled and pulsed while the item is not plainly present.
class BarItemPresence::Box : public QWidget {
 public:
  class Effect : public QGraphicsEffect {
   public:
    explicit Effect(BarItemPresence* owner) : owner_(owner) {}
    // United with the untransformed rectangle, so the area also covers the item when the transform
    // shrinks it.
    QRectF boundingRectFor(const QRectF& rect) const override {
      return transform(rect).mapRect(rect).united(rect);
    }
    // Scales about the centre; the pulse and the presence scale multiply, so both can run at once.
    QTransform transform(const QRectF& r) const {
      const double s = barItemScaleAt(owner_->kind_, owner_->presence());
      const QPointF pulse = barItemPulseAt(owner_->pulse());
      const QPointF c = r.center();
      QTransform t;
      t.translate(c.x(), c.y());
      t.scale(pulse.x() * s, pulse.y() * s);
      t.translate(-c.x(), -c.y());
      return t;
    }

   protected:
    void draw(QPainter* painter) override {
      const double p = owner_->presence();
      // The spring may overshoot, so opacity is clamped; a NaN presence counts as fully shown.
      const double opacity = std::isnan(p) ? 1.0 : std::clamp(p, 0.0, 1.0);
      const int alpha = static_cast<int>(std::lround(opacity * 255));
      if (alpha == 0) return;
      QPoint offset;
      const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
      if (source.isNull()) return;
      // The centre comes from the box's own size, not from the pixmap, whose origin may be shifted
      // by the offset.
      const QTransform t = transform(QRectF(QPointF(0, 0), QSizeF(owner_->box_->size())));
      // Faded as glass understands it, so panes inside fade with the item.
      LiquidGlassFade::push(*painter, QPointF(), alpha, [&](QPainter& q) {
        q.setRenderHint(QPainter::SmoothPixmapTransform);
        q.setTransform(t, true);
        q.drawPixmap(offset, source);
      });
    }

   private:
    BarItemPresence* owner_;
  };

  explicit Box(BarItemPresence* owner) : QWidget(owner), owner_(owner) {}
  QWidget* content = nullptr;

 protected:
  // The box has no layout, so it sizes its content by hand.
  void resizeEvent(QResizeEvent*) override {
    if (content) content->setGeometry(rect());
  }
  bool event(QEvent* event) override {
    // The item's content asks for another size (a title whose text changed).
    if (event->type() == QEvent::LayoutRequest) owner_->contentSizeChanged();
    return QWidget::event(event);
  }

 private:
  BarItemPresence* owner_;
};

// The child moves into the box, and the presence itself stays behind as the slot in the page's
// layout.
BarItemPresence::BarItemPresence(BarItemKind kind, QWidget* child, QWidget* parent)
    : QWidget(parent), kind_(kind), child_(child), box_(new Box(this)) {
  if (child_) {
    child_->setParent(box_);
    box_->content = child_;
  }
  box_->setGeometry(rect());
  // The glass panes of all bar items form one group: they never see each other.
  if (kind_ != BarItemKind::held) LiquidGlassGroup::provide(box_, LiquidGlassGroup::sharedTag());
  FrameClock& clock = FrameClock::of(parent ? parent : this);
  // Starts at 0 only provisionally: dependenciesChanged sets the real value without animation the
  // first time.
  presence_ = std::make_unique<AnimationController>(clock, unbounded(0));
  swap_ = std::make_unique<AnimationController>(clock, unbounded(1));
  pulse_ = std::make_unique<AnimationController>(clock, milliseconds(900));
  // The controllers are unbounded, so the end of a motion shows as a last tick, not a status:
  // every tick asks again (after the frame) whether the item still needs lifting.
  watch_.add(presence_->listen([this]() {
    applyLook();
    presenceChanged_.notify();
    updateLift();
  }));
  watch_.add(pulse_->listen([this]() {
    applyLook();
    updateLift();
  }));
  // Each tick repaints the glyph. Once the swap has stopped, the outgoing look is dropped and a
  // second notification repaints without it; the status listener below does the same, and
  // whichever comes second finds nothing to drop.
  watch_.add(swap_->listen([this]() {
    swapChanged_.notify();
    if (!swap_->isAnimating() && outgoing_) {
      outgoing_.reset();
      swapChanged_.notify();
    }
    updateLift();
  }));
  watch_.add(presence_->listenStatus([this](AnimationStatus) { updateLift(); }));
  watch_.add(pulse_->listenStatus([this](AnimationStatus) { updateLift(); }));
  watch_.add(swap_->listenStatus([this](AnimationStatus) {
    if (!swap_->isAnimating() && outgoing_) {
      outgoing_.reset();
      swapChanged_.notify();
    }
    updateLift();
  }));
  livePresences().push_back(this);
}

BarItemPresence::~BarItemPresence() {
  // Must come before the members go, since painting the effect would read the presence and pulse
  // controllers.
  box_->setGraphicsEffect(nullptr);  // it reads this presence
  auto& live = livePresences();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  routeWatch_.end();
  watch_.end();
  // In its slot the box is a child and Qt deletes it with this widget; under the window nobody
  // here else would.
  if (box_ && box_->parentWidget() != this) delete box_;  // lifted into the window
}

// Walks up to the nearest box. In the slot its parent is the owner; when lifted its parent is the
// window, so the owner is looked up by its box. The result points into the presence and is valid
// only as long as that lives.
BarItemFilled* BarItemPresence::filledOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* box = dynamic_cast<const Box*>(w)) {
      if (auto* presence = dynamic_cast<BarItemPresence*>(box->parentWidget())) return &presence->filled_;
      // Lifted: find the owner among the live presences.
      for (BarItemPresence* p : livePresences()) {
        if (p->box_ == box) return &p->filled_;
      }
    }
  }
  return nullptr;
}

QSize BarItemPresence::sizeHint() const {
  // While lifted the slot is empty, and this size keeps the page's layout from closing the gap.
  if (rest_) return liftedSize_;
  return child_ ? child_->sizeHint() : QSize();
}

void BarItemPresence::resizeEvent(QResizeEvent*) {
  if (!rest_) box_->setGeometry(rect());
  else scheduleRemeasure();
}

void BarItemPresence::moveEvent(QMoveEvent*) {
  if (rest_) scheduleRemeasure();
}

void BarItemPresence::contentSizeChanged() {
  updateGeometry();
  // In the slot the layout resizes this widget and the box follows, so only a lifted item needs
  // more.
  if (!rest_ || !child_) return;
  const QSize size = child_->sizeHint();
  if (!size.isValid() || size == liftedSize_) return;
  // The lifted item takes its new size at once; its slot keeps a placeholder of that size,
  // taken after the frame, and the rest is measured again once the slot has moved.
  liftedSize_ = size;
  box_->resize(size);
  FrameClock& clock = FrameClock::of(this);
  // The widget may be deleted before the callback runs, hence the guarded pointer here and in the
  // other post-frame callbacks.
  QPointer<BarItemPresence> self = this;
  clock.addPostFrameCallback([self]() {
    if (!self || !self->rest_) return;
    self->updateGeometry();
    self->scheduleRemeasure();
  });
  clock.scheduleFrame();
}

// Moves and resizes often come several at a time; the flag folds them into one measurement after
// the frame, when the ancestors have their places too.
void BarItemPresence::scheduleRemeasure() {
  if (remeasurePending_) return;
  remeasurePending_ = true;
  FrameClock& clock = FrameClock::of(this);
  QPointer<BarItemPresence> self = this;
  clock.addPostFrameCallback([self]() {
    if (!self) return;
    self->remeasurePending_ = false;
    self->placeLifted();
  });
  clock.scheduleFrame();
}

void BarItemPresence::showEvent(QShowEvent*) { dependenciesChanged(); }

bool BarItemPresence::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) dependenciesChanged();
  return QWidget::event(event);
}

BarItemState BarItemPresence::now() const {
  std::optional<BarItemState> r;
  if (route_) r = route_->computeBarItems();
  double held = 0;
  // Only a route with another above it has a covering value; otherwise 0 stays, which barItemNow
  // turns into a presence of 1 for a held item it tracks.
  if (kind_ == BarItemKind::held && route_ && route_->next()) held = route_->secondaryValue();
  return barItemNow(kind_, r, held);
}

void BarItemPresence::dependenciesChanged() {
  auto* route = dynamic_cast<CardPageRoute*>(Route::of(this));
  // An unchanged route needs no new subscriptions. The target is checked as well, so the first
  // call goes through even when there is no route.
  if (route == route_ && target_) return;
  routeWatch_.end();
  heldWatch_.reset();
  heldCover_ = nullptr;
  route_ = route;
  routeBox_ = route ? route->box() : nullptr;
  if (route_) {
    routeWatch_.add(route_->listenBarItems([this]() { handleMotion(); }));
    // Every tick of a carrying route: the held item follows its cover; a lifted one is placed again.
    if (Navigator* nav = route_->navigator()) {
      routeWatch_.add(nav->listenRoutes([this]() { handleMotion(); }));
      for (Route* r : routesCarrying(this)) {
        routeWatch_.add(r->animation().listen([this]() {
          if (kind_ == BarItemKind::held) handleMotion();
          if (rest_) placeLifted();
        }));
      }
      if (kind_ == BarItemKind::held) {
        routeWatch_.add(nav->listenRoutes([this]() {
          // A new covering route: its animation drives the held presence.
          Route* cover = route_ ? route_->next() : nullptr;
          if (cover == heldCover_) return;
          heldCover_ = cover;
          // Assigning replaces the subscription to the previous cover; with no cover left an empty
          // one takes its place.
          heldWatch_ = cover ? cover->animation().listen([this]() { handleMotion(); }) : Subscription();
        }));
      }
    }
  }
  // The first value is set without a spring. An item at rest starts at 1 and stays there; one that
  // is lifted and shown starts at 0, and handleMotion below then springs it to 1.
  if (!target_) {
    const BarItemState n = now();
    target_ = n.shown && !n.lifted ? 1.0 : 0.0;
    presence_->setValue(*target_);
    applyLook();
  }
  handleMotion();
}

void BarItemPresence::handleMotion() {
  const BarItemState n = now();
  // Asks the route's own record, not n, because barItemNow may have put in a tracking value of its
  // own for a held item.
  const bool filled = !n.lifted || n.shown || (route_ && route_->computeBarItems().tracking.has_value());
  if (filled != filled_.value) {
    filled_.value = filled;
    filled_.changed.notify();
  }
  // A tracked value, as from a gesture, is copied directly; the flag remembers that the presence
  // may have been left halfway.
  if (n.tracking) {
    tracking_ = true;
    presence_->setValue(*n.tracking);
    updateLift();
    return;
  }
  const double x = n.shown ? 1.0 : 0.0;
  // An unchanged target must not restart the spring. After tracking it is settled even towards the
  // same target, since the value can be anywhere.
  if (!tracking_ && target_ && x == *target_) {
    updateLift();
    return;
  }
  tracking_ = false;
  target_ = x;
  settle(x);
  updateLift();
}

// Held items jump, as their motion comes from the cover.
void BarItemPresence::settle(double x) {
  if (kind_ == BarItemKind::held) {
    presence_->setValue(x);
    return;
  }
  if (!presence_->isAnimating() && presence_->value() == x) return;
  // Carrying the velocity over keeps a motion that turns round midway free of a jerk.
  const double v = presence_->isAnimating() ? presence_->velocity() : 0.0;
  const SpringDescription& spring = kind_ == BarItemKind::item ? presenceSpring() : titleSpring();
  presence_->animateWith(std::make_unique<SnappingSpring>(spring, presence_->value(), x, v));
  // Pairing waits until after the frame, so that the leaving item has its new target as well,
  // whichever of the two was told first.
  schedulePairing();
}

// The item stays in the window until its route and all its own animations are done, even if the
// route comes to rest first.
bool BarItemPresence::lifts() const {
  const BarItemState n = now();
  return n.lifted || n.moving || presence_->isAnimating() || swap_->isAnimating() || pulse_->isAnimating() || tracking_;
}

void BarItemPresence::updateLift() {
  FrameClock& clock = FrameClock::of(this);
  if (!clock.inFrame()) {
    applyLift();
    return;
  }
  // Inside a frame the tree is not changed: once after it.
  if (liftPending_) return;
  liftPending_ = true;
  QPointer<BarItemPresence> self = this;
  clock.addPostFrameCallback([self]() {
    if (!self) return;
    self->liftPending_ = false;
    self->applyLift();
  });
  clock.scheduleFrame();
}

// Decides anew from the current state, so a lift asked for and made needless within one frame does
// nothing.
void BarItemPresence::applyLift() {
  if (lifts() == rest_.has_value()) return;
  if (lifts()) lift();
  else land();
}

void BarItemPresence::lift() {
  QWidget* top = window();
  // A hidden or windowless item stays in its slot, with no rest recorded, so a later updateLift
  // tries again.
  if (!top || top == this || !isVisible()) return;
  const QRectF rest = restRectInWindow(this);
  if (rest.isEmpty()) return;
  rest_ = rest;
  liftedSize_ = size();
  // Read before setParent, which hides the widget; for the same reason the box is shown again
  // explicitly below.
  const bool painted = box_->isVisible();
  box_->setParent(top);
  box_->setGeometry(rest.toAlignedRect());
  box_->show();
  box_->raise();
  applyLook();
  // The item has left the page, so a box that was showing there asks for a new snapshot of the
  // route.
  if (painted && routeBox_) routeBox_->retakeSnapshot();
}

void BarItemPresence::land() {
  // Cleared first, because sizeHint, resizeEvent and applyLook take a set rest to mean lifted.
  rest_.reset();
  box_->setParent(this);
  box_->setGeometry(rect());
  box_->show();
  applyLook();
}

void BarItemPresence::placeLifted() {
  if (!rest_) return;
  const QRectF rest = restRectInWindow(this);
  // An empty rectangle is ignored and the last place kept.
  if (rest != *rest_ && !rest.isEmpty()) {
    rest_ = rest;
    box_->setGeometry(rest.toAlignedRect());
  }
}

bool BarItemPresence::blursGlyphs() const {
  return LiquidGlassScope::of(this) && LiquidGlassScope::qualityOf(this) == LiquidGlassQuality::ultra;
}

// The effect is installed only while the item is faded, scaled or pulsed. Exactly 1 with the pulse
// at either end counts as plain; setGraphicsEffect owns the effect and deletes the old one.
void BarItemPresence::applyLook() {
  const double p = presence_->value();
  const double v = pulse_->value();
  const bool present = p == 1.0 && (v == 0.0 || v == 1.0);
  auto* effect = dynamic_cast<Box::Effect*>(box_->graphicsEffect());
  if (present && effect) box_->setGraphicsEffect(nullptr);
  else if (!present && !effect) box_->setGraphicsEffect(new Box::Effect(this));
  else if (effect) effect->update();
  const BarItemState n = now();
  // Clicks pass through an item that is gone, and through a lifted one that is hidden or whose
  // route is no longer the current one.
  const bool ignores = p <= 0 || (rest_ && (!n.shown || (route_ && !route_->isCurrent())));
  box_->setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
}

// Pairing ---------------------------------------------------------------------------------

void BarItemPresence::schedulePairing() {
  if (pairingPending) return;
  pairingPending = true;
  FrameClock& clock = FrameClock::of(this);
  clock.addPostFrameCallback([]() { runPairing(); });
  clock.scheduleFrame();
}

// Collects the arriving items before any takeover, because a takeover moves presences and so
// changes what arriving and leaving answer. A leaving item that has been taken over sits at 0 and
// cannot be matched again.
void BarItemPresence::runPairing() {
  pairingPending = false;
  const std::vector<BarItemPresence*> live = livePresences();
  std::vector<QPointer<BarItemPresence>> arrivingOnes;
  for (BarItemPresence* p : live) {
    if (p->arriving()) arrivingOnes.emplace_back(p);
  }
  for (const auto& a : arrivingOnes) {
    if (!a) continue;
    for (BarItemPresence* other : livePresences()) {
      if (other != a && a->sharesSlotWith(*other)) {
        a->takeOver(*other);
        break;
      }
    }
  }
}

// Only an item near the start of its way in qualifies (at most 0.1), and leaving asks for at least
// 0.9; items turned round at 0.5 are neither and simply fade.
bool BarItemPresence::arriving() const {
  return kind_ == BarItemKind::item && target_ == 1.0 && presence_->value() <= 0.1 && !outgoing_;
}
bool BarItemPresence::leaving() const {
  return kind_ == BarItemKind::item && target_ == 0.0 && presence_->value() >= 0.9;
}

// Both must belong to different routes of the same navigator, and the one leaving is measured at
// rest too, so running transforms do not matter.
bool BarItemPresence::sharesSlotWith(const BarItemPresence& other) const {
  if (!other.leaving() || !route_ || !other.route_ || route_ == other.route_) return false;
  if (route_->navigator() != other.route_->navigator()) return false;
  const QRectF mine = restRectInWindow(this), theirs = restRectInWindow(&other);
  if (mine.isEmpty() || theirs.isEmpty()) return false;
  return barItemsShareSlot(mine, theirs);
}

// A glyph counts only if it is the single one in the item; with none or several there is no
// takeover.
std::optional<BarItemGlyphLook> BarItemPresence::glyph() const {
  if (!child_) return std::nullopt;
  std::vector<BarItemGlyph*> found;
  if (auto* own = dynamic_cast<BarItemGlyph*>(child_)) found.push_back(own);
  // By its own type: the glyph widget has no meta-object of its own, so a lookup by Qt's type
  // would take every widget inside for one.
  for (QWidget* w : child_->findChildren<QWidget*>()) {
    if (auto* g = dynamic_cast<BarItemGlyph*>(w)) found.push_back(g);
  }
  if (found.size() != 1) return std::nullopt;
  return found.front()->look();
}

void BarItemPresence::takeOver(BarItemPresence& other) {
  const auto a = glyph();
  const auto b = other.glyph();
  if (!a || !b) return;
  // Read before handOver, which resets both controllers of the other item.
  const std::optional<double> s = other.swap_->isAnimating() ? std::optional<double>(other.swap_->value()) : std::nullopt;
  const std::optional<double> p = other.pulse_->isAnimating() ? std::optional<double>(other.pulse_->value()) : std::nullopt;
  other.handOver();
  if (!a->sameAs(*b)) {
    // Continues a swap that was cut short in reverse: if the other's was at 0.3, this one starts
    // at 0.7, so its outgoing look still begins at 0.3. Without a running swap it starts at 0.
    swap_->animateWith(std::make_unique<SnappingSpring>(presenceSpring(), 1 - s.value_or(1.0), 1.0, 0.0));
    pulse_->forward(p.value_or(0.0));
    outgoing_ = *b;
    swapChanged_.notify();
  }
  // This item jumps to 1 as the other jumps to 0, so the slot never shows both items or a gap.
  // With equal glyphs this is all that happens.
  presence_->stop();
  presence_->setValue(1.0);
  updateLift();
}

void BarItemPresence::handOver() {
  endSwap();
  presence_->stop();
  presence_->setValue(0.0);
  updateLift();
}

// Back to the rest values: swap 1 means only the item's own glyph, pulse 0 means no stretch.
void BarItemPresence::endSwap() {
  swap_->stop();
  swap_->setValue(1.0);
  pulse_->stop();
  pulse_->setValue(0.0);
  if (outgoing_) {
    outgoing_.reset();
    swapChanged_.notify();
  }
}

// BarItemGlyph ----------------------------------------------------------------------------

BarItemGlyph::BarItemGlyph(BarItemGlyphLook look, QWidget* parent) : QWidget(parent), look_(look) {
  // Lets clicks reach the widget that holds the glyph.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BarItemGlyph::setLook(BarItemGlyphLook look) {
  look_ = look;
  update();
}

QSize BarItemGlyph::sizeHint() const {
  const int s = static_cast<int>(std::ceil(look_.size));
  return QSize(s, s);
}

// The box is compared with the live presences because a lifted one has no presence among its
// ancestors.
BarItemPresence* BarItemGlyph::presence() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* p = dynamic_cast<BarItemPresence*>(w)) return p;
    for (BarItemPresence* live : livePresences()) {
      if (live->box_ == w) return live;
    }
  }
  return nullptr;
}

// Looked up at each show, when the glyph sits in its parents; assigning replaces earlier
// subscriptions.
void BarItemGlyph::showEvent(QShowEvent*) {
  BarItemPresence* p = presence();
  swapWatch_ = p ? p->swapChanged_.listen([this]() { update(); }) : Subscription();
  // The disappearing glyph blurs only in the ultra glass quality.
  presenceWatch_ = p ? p->presenceChanged_.listen([this, p]() {
    if (p->blursGlyphs()) update();
  })
                     : Subscription();
}

double barItemGlyphBlurSigma(double progress) {
  const double p = std::isnan(progress) ? 1.0 : std::clamp(progress, 0.0, 1.0);
  return 10.0 * (1.0 - p);
}

void BarItemGlyph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const BarItemPresence* presence = this->presence();
  const bool blur = presence && presence->blursGlyphs();
  const double dpr = paintedPixelRatio(p);
  auto paintGlyphAt = [&](const BarItemGlyphLook& look, double sigma) {
    if (sigma <= 0) {
      paintGlyph(p, QSizeF(look.size, look.size), *look.glyph, look.fill, look.color);
      return;
    }
    // Drawn into an image with room for the blur's spread, then blurred.
    const double pad = std::ceil(3 * sigma);
    // Three sigmas of room on each side: a glyph of 24 at sigma 10 gets 30 per side, 84 in all.
    const QSizeF logical(look.size + 2 * pad, look.size + 2 * pad);
    QImage image((logical * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
      QPainter q(&image);
      q.setRenderHint(QPainter::Antialiasing);
      q.translate(pad, pad);
      paintGlyph(q, QSizeF(look.size, look.size), *look.glyph, look.fill, look.color);
    }
    // The image is in device pixels, so sigma is scaled by the ratio; three box passes come close
    // to a Gaussian.
    boxBlur(image, glassBoxRadiusFor(sigma * dpr), 3);
    p.drawImage(QPointF(-pad, -pad), image);
  };
  auto paintOne = [&](const BarItemGlyphLook& look, double progress, bool blurs) {
    if (!look.glyph) return;
    const double opacity = std::isnan(progress) ? 1.0 : std::clamp(progress, 0.0, 1.0);
    if (opacity <= 0) return;
    // Uses the unclamped progress, so the swap's overshoot shows in the size: 0.5 gives 0.6, and
    // 1.05 gives 1.04.
    const double scale = 0.2 + 0.8 * progress;
    p.save();
    p.setOpacity(opacity);
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    p.translate(-look.size / 2, -look.size / 2);
    paintGlyphAt(look, blurs ? barItemGlyphBlurSigma(progress) : 0.0);
    p.restore();
  };
  // The old glyph shrinks and fades as the new one grows over it, both about the widget's centre.
  if (presence && presence->outgoing_) {
    const double s = presence->swap();
    paintOne(*presence->outgoing_, 1 - s, blur);
    paintOne(look_, s, blur);
    return;
  }
  if (blur) {
    // Not swapping: the glyph blurs as its item disappears, at its full size and opacity.
    p.save();
    p.translate(width() / 2.0 - look_.size / 2, height() / 2.0 - look_.size / 2);
    if (look_.glyph) paintGlyphAt(look_, barItemGlyphBlurSigma(presence->presence()));
    p.restore();
    return;
  }
  paintOne(look_, 1.0, false);
}

}  // namespace orvia
