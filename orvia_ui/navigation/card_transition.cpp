/*
 * Slides pages over one another as cards and paints them while they move. `settleTo` runs a
 * route's own animation on a spring; `CardBox::refresh` turns that value, the cover from the route
 * above and any overdrag into one card rectangle. The paint passes, the clip and `visibleArea`
 * read that stored rectangle, so a change reaches them through the next refresh. A covered route
 * also asks the route above for its overdrag, its opaque area and whether it recedes the page
 * below. Bar item states come from the same animations.
 */
#include "orvia_ui/navigation/card_transition.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

const SpringDescription& cardPushSpring() {
  static const SpringDescription spring{1.0, 4 * std::numbers::pi * std::numbers::pi / (0.3 * 0.3),
                                        2 * std::sqrt(4 * std::numbers::pi * std::numbers::pi / (0.3 * 0.3))};
  return spring;
}

Tolerance cardSettleTolerance() { return Tolerance{0.001, 0.001, 0.01}; }

// Steps one millisecond at a time with no upper limit, so it ends only once both bounds hold. For
// the push spring at speed 9 the position bound is met first and the speed bound last, at about
// 450 ms.
int settlingTimeOf(const SpringDescription& spring, double velocity) {
  const SpringSimulation simulation(spring, 0.0, 1.0, velocity, cardSettleTolerance());
  for (int ms = 0;; ++ms) {
    const double t = ms / 1000.0;
    if (std::abs(simulation.x(t) - 1.0) < 0.001 && std::abs(simulation.dx(t)) < 0.01) return ms;
  }
}

// A page 390 px wide shrinks by 34.667 / 390 ≈ 0.089. The cap takes over below about 173 px, and
// also for a width of zero, where the division gives infinity.
double recededShrinkOf(QSizeF size) { return std::min(34.667 / size.width(), 0.19999999999999996); }

namespace {

// Scales about the centre of `size`, not of `rect`, so a rectangle anywhere on the page keeps its
// place relative to the page. A full 390 px page at k = 0.911 loses about 17.3 px on each side.
QRectF scaleTowardCenter(QRectF rect, QSizeF size, double k) {
  const QPointF c(size.width() / 2, size.height() / 2);
  return QRectF(QPointF(c.x() + (rect.left() - c.x()) * k, c.y() + (rect.top() - c.y()) * k),
                QPointF(c.x() + (rect.right() - c.x()) * k, c.y() + (rect.bottom() - c.y()) * k));
}

int measuringDepth = 0;

// A Gaussian edge of sigma 12 sampled at 0, 0.5, 1, 1.5, 2 and 3 sigma, 36 px wide.
constexpr double kShadowWidth = 36.0;
constexpr double kShadowStops[6][2] = {{0.0, 0.5},       {1.0 / 6, 0.3085}, {1.0 / 3, 0.1587},
                                       {0.5, 0.0668},     {2.0 / 3, 0.0228}, {1.0, 0.0}};

}  // namespace

QRectF recededRect(QRectF rect, QSizeF size, double t) {
  return scaleTowardCenter(rect, size, 1 - recededShrinkOf(size) * t);
}

QRectF unrecededRect(QRectF rect, QSizeF size, double t) {
  return scaleTowardCenter(rect, size, 1 / (1 - recededShrinkOf(size) * t));
}

// A settled, fully covered page 400 px wide lands at -0.3 · 400 = -120. A receding page gets no
// such shift, as `recededRect` moves its edges instead. Rounding is done in device pixels: at
// ratio 2 an offset of 100.3 becomes 201 / 2 = 100.5, which keeps the card on the pixel grid.
double cardOffset(double width, double animation, double overdrag, double covered, bool recedes,
                  double devicePixelRatio, bool rightToLeft) {
  const double p = recedes ? 0.0 : kCardParallax * width * covered;
  const double dx = std::round(((1 - animation - overdrag) * width - p) * devicePixelRatio) / devicePixelRatio;
  return rightToLeft ? -dx : dx;
}

CardColors cardColorsOf(const ColorScheme& scheme) {
  return CardColors{colorOf(SurfaceLevel::page, scheme).toQColor(), scheme.surfaceContainerLowest.toQColor(),
                    !scheme.isDark()};
}

void DisplayCorners::provide(QWidget* host, shapes::CornerRadii radii) {
  Scope<DisplayCorners>::provide(host, DisplayCorners{radii});
}

shapes::CornerRadii displayRadiusOf(const QWidget* widget) {
  const DisplayCorners* corners = widget ? Scope<DisplayCorners>::find(widget) : nullptr;
  return corners ? corners->radii : shapes::CornerRadii{};
}

bool measuringAtRest() { return measuringDepth > 0; }

// `Restore` lowers the depth on an exception too; otherwise one throw from `measure` would leave
// moving cards untransformed from then on. Card boxes read the depth when they refresh.
void measureAtRest(const std::function<void()>& measure) {
  struct Restore {
    ~Restore() { --measuringDepth; }
  };
  ++measuringDepth;
  Restore restore;
  measure();
}

namespace {

class CardBox : public RouteBox {
 public:
  CardBox(CardPageRoute* route, QWidget* parent) : RouteBox(route, parent), card_(route) {}

  void refresh() override {
    const double w = width();
    const double a = card_->animation().value();
    const double s = card_->secondaryValue();
    // Overdrag is kept apart from the animation values, so the two statuses alone would not show
    // that the card is off its resting place.
    moving_ = !(card_->animation().isCompleted() && card_->secondaryStatus() == AnimationStatus::dismissed &&
                card_->coveringOverdrag() == 0 && card_->dragBackOverdrag() == 0) ||
              card_->dragBackActive();
    // Exceeds 1 when the page above is dragged past its resting place; `paintAbove` clamps it for
    // the darkening, while the parallax keeps following.
    covered_ = s + card_->coveringOverdrag();
    const bool recedes = card_->receding();
    QRectF card(0, 0, w, height());
    if (recedes) card = recededRect(card, size(), s);
    card.translate(cardOffset(w, a, card_->dragBackOverdrag(), covered_, recedes, devicePixelRatioF(),
                              layoutDirection() == Qt::RightToLeft),
                   0);
    card_rect_ = card;
    QTransform t;
    // A point x of the page is painted at card.left() + x · scale. The width ratio serves both
    // axes because `recededRect` shrinks them by one factor, and max(w, 1) avoids dividing by a
    // zero width. While measuring, only this transform is dropped; `card_rect_` still holds the
    // moved card.
    if (moving_ && !measuringAtRest()) {
      t.translate(card.left(), card.top());
      t.scale(card.width() / std::max(w, 1.0), card.width() / std::max(w, 1.0));
    }
    setSnapshotAllowed(card_->snapshotAllowed());
    setPaintTransform(t);
    update();
  }

 protected:
  void paintBelow(QPainter& p) override {
    if (!moving_) {
      // A settled page: one rectangle of its fill (none when transparent), then the live page.
      const QColor fill = card_->settledFill();
      if (fill.alpha() > 0) p.fillRect(rect(), fill);
      return;
    }
    const CardColors colors = card_->colors();
    if (covered_ > 0 && card_->animation().isCompleted()) {
      if (card_->receding()) p.fillRect(rect(), colors.surface);
      else paintBesideCard(p, colors.backdrop);
    }
    if (colors.shadow && !card_->animation().isCompleted()) paintShadow(p);
  }

  QPainterPath contentClip() const override {
    if (!moving_) return QPainterPath();
    const shapes::CornerRadii radius = card_->cornerRadius();
    if (radius == shapes::CornerRadii{} || (card_->receding() && card_->animation().isCompleted())) return QPainterPath();
    return shapes::roundedSuperellipsePath(card_rect_, radius);
  }

  void paintUnderContent(QPainter& p) override {
    if (moving_) p.fillRect(card_rect_, card_->colors().surface);
  }

  void paintAbove(QPainter& p) override {
    if (!moving_ || covered_ <= 0) return;
    const double alpha = (card_->receding() ? 0.15 : 0.1) * std::min(covered_, 1.0);
    fillRectInBands(p, rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha)));
  }

  // A covered page shows only beside the card moving over it.
  QRectF visibleArea() const override {
    const QRectF box = rect();
    if (!moving_ || covered_ <= 0) return box;
    const auto* above = dynamic_cast<const CardPageRoute*>(card_->next());
    const std::optional<QRectF> cover = above ? above->opaqueCardRect() : std::nullopt;
    // The area is cut down only if the cover spans the full height and reaches the end edge, so
    // that what is left is a single strip. Rounding outward keeps a column that is covered in
    // part: in a 400 px box a cover starting at 250.5 leaves 0 to 251. The cover is in the other
    // box's coordinates, so both boxes must coincide.
    if (!cover || cover->top() > box.top() || cover->bottom() < box.bottom()) return box;
    if (layoutDirection() == Qt::RightToLeft) {
      if (cover->left() > box.left()) return box;
      return QRectF(QPointF(std::max(box.left(), std::floor(cover->right())), box.top()), box.bottomRight());
    }
    if (cover->right() < box.right()) return box;
    return QRectF(box.topLeft(), QPointF(std::min(box.right(), std::ceil(cover->left())), box.bottom()));
  }

 public:
  // The page below takes this out of its `visibleArea`, so a surface with any transparency gives
  // none. A left-to-right card at x = 100 with 40 px leading corners covers from 141 on.
  std::optional<QRectF> opaqueCover() const {
    if (!moving_ || card_->colors().surface.alpha() < 255) return std::nullopt;
    const shapes::CornerRadii r = card_->cornerRadius();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Past the leading corners (they are cut round and show what is below).
    const double lead = rtl ? std::max(r.topRight, r.bottomRight) : std::max(r.topLeft, r.bottomLeft);
    QRectF c = card_rect_.intersected(rect());
    if (rtl) c.setRight(c.right() - lead - 1);
    else c.setLeft(c.left() + lead + 1);
    if (c.isEmpty()) return std::nullopt;
    return c;
  }

 protected:

 private:
  // The backdrop shows beside the covered card and in its rounded corners: two strips and a
  // square reaching a pixel past each corner's radius.
  void paintBesideCard(QPainter& p, const QColor& backdrop) {
    const QRectF box = rect();
    const QRectF& c = card_rect_;
    const shapes::CornerRadii r = card_->cornerRadius();
    // With a 400 px box and the card at -120 to 280, the right strip runs from 279 to 400, while
    // the left one falls outside the box and is dropped by the intersection. The one pixel of
    // overlap prevents a gap along the card's edge.
    const QRectF parts[] = {
        QRectF(box.topLeft(), QPointF(c.left() + 1, box.bottom())),
        QRectF(QPointF(c.right() - 1, box.top()), box.bottomRight()),
        QRectF(c.topLeft(), QPointF(c.left() + r.topLeft + 1, c.top() + r.topLeft + 1)),
        QRectF(QPointF(c.right() - r.topRight - 1, c.top()), QPointF(c.right(), c.top() + r.topRight + 1)),
        QRectF(QPointF(c.left(), c.bottom() - r.bottomLeft - 1), QPointF(c.left() + r.bottomLeft + 1, c.bottom())),
        QRectF(QPointF(c.right() - r.bottomRight - 1, c.bottom() - r.bottomRight - 1), c.bottomRight()),
    };
    for (const QRectF& part : parts) {
      const QRectF clipped = part.intersected(box);
      if (!clipped.isEmpty()) fillRectInBands(p, clipped, backdrop);
    }
  }

  // Along the leading edge, between the leading corners' radii; 36 px of a Gaussian edge.
  void paintShadow(QPainter& p) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const shapes::CornerRadii r = card_->cornerRadius();
    const double top = card_rect_.top() + (rtl ? r.topRight : r.topLeft);
    const double bottom = card_rect_.bottom() - (rtl ? r.bottomRight : r.bottomLeft);
    if (bottom <= top) return;
    const double edge = rtl ? card_rect_.right() : card_rect_.left();
    const double outer = rtl ? edge + kShadowWidth : edge - kShadowWidth;
    QLinearGradient gradient(QPointF(edge, 0), QPointF(outer, 0));
    // Scaled by 0.04, the stops give an alpha of 0.02 at the card's edge and about 0.006 at 12 px
    // out.
    for (const auto& stop : kShadowStops) gradient.setColorAt(stop[0], QColor::fromRgbF(0, 0, 0, static_cast<float>(0.04 * stop[1])));
    fillRectInBands(p, QRectF(QPointF(std::min(edge, outer), top), QPointF(std::max(edge, outer), bottom)), gradient);
  }

  CardPageRoute* card_;
  bool moving_ = false;
  double covered_ = 0;
  QRectF card_rect_;
};

// The page's glass host on the stage; the page fills it.
class CardPageHolder : public LiquidGlassHost {
 public:
  explicit CardPageHolder(QWidget* parent) : LiquidGlassHost(parent) {
    setGlassEnabled(LiquidGlassScope::of(parent));
    // The setting is followed live: panes on the page go to the frost and back with it.
    scope_ = Scope<LiquidGlassSettings>::watch(this, [this](const LiquidGlassSettings* s, AspectMask) {
      setGlassEnabled(s && s->enabled);
    });
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    for (QObject* child : children()) {
      if (child->isWidgetType()) static_cast<QWidget*>(child)->setGeometry(rect());
    }
  }

 private:
  Subscription scope_;
};

}  // namespace

CardPageRoute::CardPageRoute(Builder builder, std::optional<CardColors> colors)
    : Route(std::move(builder), milliseconds(settlingTimeOf(cardPushSpring(), kCardSettleSpeed)),
            milliseconds(settlingTimeOf(cardPushSpring(), kCardSettleSpeed))),
      colors_(colors) {}

CardPageRoute::CardPageRoute(Builder builder, std::optional<CardColors> colors, Duration duration)
    : Route(std::move(builder), duration, duration), colors_(colors) {}

// Defined here because the header only forward-declares `WidgetThemeContext`, and deleting it
// needs the full type. The explicit reset also ends the theme context before `themed_`, which its
// callback writes to and which would otherwise be destroyed first.
CardPageRoute::~CardPageRoute() { theme_.reset(); }

RouteBox* CardPageRoute::createBox(QWidget* host) { return new CardBox(this, host); }

QWidget* CardPageRoute::createPageHolder(QWidget* stage) { return new CardPageHolder(stage); }

CardColors CardPageRoute::colors() const {
  if (colors_) return *colors_;
  if (!box()) return CardColors{};
  // Created on first use because it needs the box. The defaults returned before that are not
  // cached, so the theme still applies once the box exists.
  if (!theme_) {
    theme_ = std::make_unique<WidgetThemeContext>(box(), [this]() {
      themed_.reset();
      if (box()) box()->update();
    });
  }
  // Painting asks several times a frame: kept until the theme above changes.
  if (!themed_) themed_ = cardColorsOf(colorSchemeOf(*theme_));
  return *themed_;
}

shapes::CornerRadii CardPageRoute::cornerRadius() const { return displayRadiusOf(box()); }

double CardPageRoute::coveringOverdrag() const { return next() ? next()->dragBackOverdrag() : 0.0; }

// With no velocity given, the starting speed is in proportion to the distance left: from 0.4 to 0
// it is -0.4 · 9 = -3.6, so a short settle is a scaled copy of a full one. Only a target of
// exactly 1.0 counts as forward.
RouteFuture<bool> CardPageRoute::settleTo(double target, std::optional<double> velocity) {
  const bool forward = target == 1.0;
  const double v = velocity.value_or((target - animation().value()) * kCardSettleSpeed);
  auto spring = std::make_unique<SpringSimulation>(cardPushSpring(), animation().value(), target, v,
                                                   cardSettleTolerance());
  return animation().animateWith(std::make_unique<ArrivingSimulation>(std::move(spring), target), target, forward);
}

// A pop during a running push carries on from the current velocity, so the card turns round
// without a jerk. From rest at 1 it starts at the default of -9.
void CardPageRoute::startPop() {
  const std::optional<double> velocity =
      animation().isAnimating() ? std::optional<double>(animation().velocity()) : std::nullopt;
  settleTo(0.0, velocity);
}

void CardPageRoute::didChangeNext(Route* next) {
  // A null or non-card `next` leaves the old value in place. It is set before the snapshot is
  // retaken because `snapshotAllowed` depends on it.
  if (auto* card = dynamic_cast<CardPageRoute*>(next)) receding_ = card->recedesPrevious();
  Route::didChangeNext(next);
  if (box()) box()->retakeSnapshot();
}

std::optional<QRectF> CardPageRoute::opaqueCardRect() const {
  const auto* card = dynamic_cast<const CardBox*>(box());
  return card ? card->opaqueCover() : std::nullopt;
}

// In a plain push the arriving page stays live (own forward, no gesture) and the page it covers
// may use a snapshot. In a pop the leaving page may (own reverse), while the uncovered one stays
// live. During a gesture a page whose own status is forward may as well.
bool CardPageRoute::snapshotAllowed() const {
  const auto own = animation().status();
  const auto secondary = secondaryStatus();
  const bool gesture = navigator() && navigator()->userGestureInProgress();
  if (receding_) {
    return own == AnimationStatus::completed &&
           (secondary == AnimationStatus::forward || secondary == AnimationStatus::reverse);
  }
  if (secondary == AnimationStatus::forward && !gesture) return true;
  if (own == AnimationStatus::reverse) return true;
  if (own == AnimationStatus::forward) return gesture;
  return false;
}

RootPageRoute::RootPageRoute(Builder builder, std::optional<CardColors> colors)
    : CardPageRoute(std::move(builder), colors, Duration(0)) {}

RouteFuture<bool> RootPageRoute::startPush() {
  animation().setValue(1.0);
  return RouteFuture<bool>::ready(true);
}

void CardPageRoute::refresh() {
  Route::refresh();
  updateBarItems();
}

// The answer flips at the start of a motion in either direction: at 0.5 it is true going forward
// and false going back.
bool hasCome(AnimationStatus status, double value) {
  switch (status) {
    case AnimationStatus::dismissed:
      return false;
    case AnimationStatus::forward:
      return value > 0;
    case AnimationStatus::reverse:
      return value == 1.0;
    case AnimationStatus::completed:
      return true;
  }
  return false;
}

BarItemState CardPageRoute::computeBarItems() const {
  const AnimationStatus s = secondaryStatus();
  const double sv = secondaryValue();
  BarItemState state;
  // Items hide as soon as the cover leaves 0 and return as soon as it leaves 1 on the way back.
  // Lifted and moving stay set even while the cover is complete, until it is dismissed.
  if (receding_ && s != AnimationStatus::dismissed) {
    auto* above = dynamic_cast<const CardPageRoute*>(next());
    state.lifted = true;
    state.moving = true;
    state.shown = !hasCome(s, sv);
    state.tracking = above ? above->barItemsUncovering() : std::nullopt;
    return state;
  }
  const AnimationStatus a = animation().status();
  auto running = [](AnimationStatus st) { return st == AnimationStatus::forward || st == AnimationStatus::reverse; };
  state.moving = running(a) || running(s);
  // One step into a push of B over A, B's items are shown and A's are not, so the two sets swap
  // together.
  state.shown = hasCome(a, animation().value()) && !hasCome(s, sv);
  return state;
}

BarItemState CardPageRoute::updateBarItems() {
  const BarItemState next = computeBarItems();
  if (next != barItems_) {
    // Stored before notifying, so a listener that calls `barItems()` reads the new state.
    barItems_ = next;
    barItemListeners_.notify();
  }
  return barItems_;
}

}  // namespace orvia
