/*
 * Runs and paints a floating bar of slots with a lens that slides between them. Mouse input
 * becomes pointer events; press(), slide(), fling() and release() turn these into a pointed slot
 * and spring targets, and the spring listeners repaint and decide when the lifted lens may sink.
 * The dock paints and hit-tests the slots itself, while child widgets carry focus and
 * accessibility, so destinations, slots and parallax springs must stay equal in number and order.
 * A choice is only reported through the callback; after construction the selection changes through
 * setSelectedIndex().
 */
#include "orvia_ui/dock/navigation_dock.h"

#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/focus/focus_ring_rule.h"
#include "orvia_ui/focus/roving_focus.h"

#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/dock/dock_glass.h"
#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/hct/hct.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/navigation/bar_item_presence.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/shapes/rounded_superellipse.h"
#include "orvia_ui/surfaces/card_surface.h"
#include "orvia_ui/surfaces/surface_level.h"

namespace orvia {

namespace {
constexpr double kGlyphSize = 28;
constexpr double kLabelSize = 10;
constexpr double kLabelLineHeight = 14.5;
// How long a long-pressed label stays up after the release.
constexpr Duration kLabelTooltipHold = milliseconds(1500);

// The kit's pill: a rounded superellipse of corner radius 1000.
QPainterPath pillPath(const QRectF& r) { return shapes::roundedSuperellipsePath(r, 1000.0); }

bool darkOf(const ColorScheme& scheme) { return scheme.brightness == Brightness::dark; }

QFont dockLabelFont(const QWidget* widget, double textScale, double scale) {
  QFont font = widget->font();
  // QFont needs a pixel size above zero, hence the floor of 1. A text scale of 1 with a label
  // shrink of 0.9 gives 9 px.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(kLabelSize * textScale * scale))));
  font.setWeight(QFont::Medium);
  return font;
}
}  // namespace

std::vector<DockShadow> dockShadows(const ColorScheme& scheme) {
  // Dark schemes use three times the opacity: 0.24 and 0.12 in place of 0.08 and 0.04.
  const double f = darkOf(scheme) ? 3 : 1;
  return {DockShadow{QPointF(0, 8), 24, scheme.shadow.withAlpha(0.08 * f)},
          DockShadow{QPointF(0, 1), 3, scheme.shadow.withAlpha(0.04 * f)}};
}

DockShadow dockLensShadow(const ColorScheme& scheme, double lift) {
  const double f = darkOf(scheme) ? 3 : 1;
  // The shadow comes in with the lift: half lifted on a light scheme it has an alpha of 0.0275, at
  // rest none.
  return DockShadow{QPointF(0, 8), 5, scheme.shadow.withAlpha(f * 0.055 * std::clamp(lift, 0.0, 1.0))};
}

// One focusable, accessible stand-in per slot; the dock paints and hit-tests the slots.
class NavigationDock::Slot : public QWidget, public AccessibleSource {
 public:
  // Transparent for the mouse so that presses land on the dock, which hit-tests the bar as a
  // whole. A change of the focus ring repaints the dock, because the ring is painted there.
  Slot(NavigationDock* dock, int index) : QWidget(dock), dock_(dock), index_(index) {
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ring_ = std::make_unique<FocusRingRule>(this, [dock] { dock->update(); });
  }
  ~Slot() override { ring_.reset(); }
  void setIndex(int index) { index_ = index; }
  bool ringShown() const { return ring_->shown(); }
  AccessibleNode accessibleNode() const override {
    // Name and selection are read from the dock at each query, so index_ has to match the slot's
    // place in destinations_. The clamp marks an end slot as selected when the selected index is
    // out of range.
    return {.role = QAccessible::Button,
            .name = dock_->destinations_[static_cast<std::size_t>(index_)].label,
            .focusable = true,
            .selected = index_ == std::clamp(dock_->selectedIndex_, 0, dockLastIndex(dock_->count())),
            .actions = {QAccessibleActionInterface::pressAction()}};
  }
  void accessibleAction(const QString& action) override {
    if (action == QAccessibleActionInterface::pressAction()) dock_->activate(index_);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      // Keys and assistive actions skip the lens gesture and report the slot directly, even if it
      // is already selected.
      dock_->activate(index_);
      return;
    }
    QWidget::keyPressEvent(event);
  }

 public:
  Tooltip* tooltip = nullptr;  // made at the first long press of a truncated label

 private:
  NavigationDock* dock_;
  int index_;
  std::unique_ptr<FocusRingRule> ring_;  // last: it goes first
};

NavigationDock::NavigationDock(std::vector<NavigationDockDestination> destinations, int selectedIndex, QWidget* parent)
    : QWidget(parent), destinations_(std::move(destinations)), selectedIndex_(selectedIndex) {
  setMouseTracking(true);
  FrameClock& clock = FrameClock::of(parent ? parent : this);
  const int selected = std::clamp(selectedIndex_, 0, dockLastIndex(count()));
  // Starts on the selected slot, so the first paint shows the lens in place without a slide.
  lens_ = std::make_unique<SpringMotion>(clock, selected);
  lift_ = std::make_unique<SpringMotion>(clock, 0.0);
  jelly_ = std::make_unique<SpringMotion>(clock, 0.0, 0.003);
  hover_ = std::make_unique<SpringMotion>(clock, 0.0);
  hoverShow_ = std::make_unique<SpringMotion>(clock, 0.0);
  swell_ = std::make_unique<SpringMotion>(clock, 0.0);
  stretch_ = std::make_unique<SpringMotion>(clock, 0.0);
  glow_ = std::make_unique<SpringMotion>(clock, 0.0);
  glowSpread_ = std::make_unique<SpringMotion>(clock, 0.0);
  // The lens position drives both the jelly and the decision to sink, so both are looked at again
  // on each change.
  springWatch_.add(lens_->listen([this]() {
    wobble();
    dropLift();
    update();
  }));
  springWatch_.add(lift_->listen([this]() {
    dropLift();
    lifted_ = lift_->value() > 0;
    update();
  }));
  for (SpringMotion* s : {jelly_.get(), hover_.get(), hoverShow_.get(), glow_.get(), glowSpread_.get()}) {
    springWatch_.add(s->listen([this]() { update(); }));
  }
  // Of the springs, these two alone change the outline of the bar, so they renew the mask as well.
  for (SpringMotion* s : {swell_.get(), stretch_.get()}) {
    springWatch_.add(s->listen([this]() {
      updateMask();
      update();
    }));
  }
  // The slots are one Tab stop; the arrows, Home and End move between them.
  focusGroup_ = new RovingFocusGroup(this);
  // Builds the slots for the list given to the constructor. It reads the lens spring and the focus
  // group, so both must exist by now.
  setDestinations(std::move(destinations_));
  glassScopeWatch_ =
      Scope<LiquidGlassSettings>::watch(this, [this](const LiquidGlassSettings*, AspectMask) { followGlassScope(); });
  followGlassScope();
}

NavigationDock::~NavigationDock() {
  // The callbacks use this dock, so they are all disconnected before its members are destroyed.
  glassScopeWatch_.reset();
  filledWatch_.reset();
  springWatch_.end();
  parallaxWatch_.clear();
}

QSize NavigationDock::sizeHint() const {
  return QSize(360, static_cast<int>(std::ceil(dockHeightOf(textScale_) + kDockTopMargin + dockBottomMarginOf(bottomPadding_))));
}

void NavigationDock::setBottomPadding(double padding) {
  bottomPadding_ = padding;
  updateGeometry();
  updateMask();
  placeSlots();
}

void NavigationDock::setTextScale(double scale) {
  textScale_ = scale;
  updateGeometry();
  updateMask();
  placeSlots();
  update();
}

void NavigationDock::setGlass(std::optional<DockGlass> glass) {
  // From here on the glass scope is ignored, even if the caller passed no glass in order to get
  // the plain look.
  glassGiven_ = true;
  glass_ = std::move(glass);
  update();
}

void NavigationDock::showLabelTooltip(int index) {
  Slot* slot = slots_.at(static_cast<std::size_t>(index));
  // The slot already reads its label to assistive technology.
  if (!slot->tooltip) {
    slot->tooltip = new Tooltip(slot, destinations_[static_cast<std::size_t>(index)].label, true, true);
  }
  // Drops a hide still pending from an earlier press, which would otherwise take down the bubble
  // shown now.
  tooltipHide_.reset();
  slot->tooltip->show();
}

bool NavigationDock::labelTooltipShown(int index) const {
  const Slot* slot = slots_.at(static_cast<std::size_t>(index));
  return slot->tooltip && slot->tooltip->showing();
}

void NavigationDock::followGlassScope() {
  if (glassGiven_) return;
  const bool on = LiquidGlassScope::of(this);
  // Nothing is rebuilt while the answer stays the same, so the existing panes are kept.
  if (on == glass_.has_value()) return;
  glass_.reset();
  if (on) glass_ = liquidDockGlass(this).seam;
  update();
}

void NavigationDock::setFilled(bool filled) {
  if (filled_ == filled) return;
  filled_ = filled;
  // Hidden slots leave the Tab order and the accessibility tree, matching the paint, which then
  // stops after the bar.
  for (Slot* slot : slots_) slot->setVisible(filled);
  update();
}

bool NavigationDock::isMoving() const {
  for (auto* s : {lens_.get(), lift_.get(), jelly_.get(), hover_.get(), hoverShow_.get(), swell_.get(), stretch_.get(),
                  glow_.get(), glowSpread_.get()}) {
    if (s->isMoving()) return true;
  }
  return std::any_of(parallax_.begin(), parallax_.end(), [](const auto& s) { return s->isMoving(); });
}

QRectF NavigationDock::rowRect() const {
  return QRectF(kDockSideMargin, kDockTopMargin, std::max(0.0, width() - 2 * kDockSideMargin), dockHeightOf(textScale_));
}

QRectF NavigationDock::barRect() const {
  const QRectF row = rowRect();
  const double w = dockBarWidth(width(), count());
  // Centred in the row, because with few slots the bar may be narrower than the space between the
  // side margins.
  return QRectF(row.center().x() - w / 2, row.top(), w, row.height());
}

// The 8 is the bar's padding of 4 px on both sides; other places in the class subtract it the same
// way.
DockLayout NavigationDock::layout() const { return dockLayout(barRect().width() - 8, count()); }

double NavigationDock::barWidthNow() const { return barRect().width(); }

double NavigationDock::labelScale() const {
  const QFontMetricsF metrics(dockLabelFont(this, textScale_, 1.0));
  double widest = 0;
  // Measured at full size over all labels, so one shrink factor serves every slot and the labels
  // stay equal in size.
  for (const auto& d : destinations_) widest = std::max(widest, metrics.horizontalAdvance(d.label));
  return dockLabelScale(layout().pitch, widest);
}

bool NavigationDock::truncated(int index) const {
  // Compares the shrunk label with the 2 px side margins that paintSlot() leaves. In a slot of 60
  // px, a label of 64 px shrunk by 0.9 still needs 57.6 px, more than the 56 available.
  const QFontMetricsF metrics(dockLabelFont(this, textScale_, 1.0));
  return metrics.horizontalAdvance(destinations_.at(static_cast<std::size_t>(index)).label) * labelScale() >
         layout().pitch - 4;
}

QRectF NavigationDock::lensRect() const {
  const DockLayout l = layout();
  const QRectF r = dockLensRect(barRect().height() - 8, lift_->value(), l.pitch, lens_->value(), jelly_->value(), l.lens);
  // Measured from the start edge of the bar content; paintEvent() mirrors it for right-to-left
  // layouts.
  return r.translated(l.inset, 0);
}

QPointF NavigationDock::toBar(QPointF dockPoint) const { return dockPoint - barRect().topLeft(); }

double NavigationDock::positionAt(QPointF barLocal) const {
  return dockPositionAt(barLocal.x(), barWidthNow(), count(), rtl());
}

double NavigationDock::lensRest() const {
  const int selected = std::clamp(selectedIndex_, 0, dockLastIndex(count()));
  // Only a hover over the selected slot shifts the resting place: with slot 2 selected and the
  // pointer at 2.4, the lens rests at 2.08.
  if (hoverAt_ && dockIndexAt(*hoverAt_, count()) == selected) return dockLeanAt(*hoverAt_, count());
  return selected;
}

void NavigationDock::retarget(SpringMotion& spring, const SpringDescription& description, double target) {
  // A spring already heading for this target is left alone, so calls on each mouse move do not
  // start it anew.
  if (spring.destination() != target) spring.springTo(description, target);
}

bool NavigationDock::takesPress(QPointF p) const {
  const QRectF bar = barRect();
  // Without content only the bar itself takes presses, with no slop around it.
  if (!filled_) return bar.contains(p);
  if (bar.adjusted(-kDockSlop, -kDockSlop, kDockSlop, kDockSlop).contains(p)) return true;
  const QRectF row = rowRect();
  // Inside the row but past the slop around the bar, the press is refused. This happens beside a
  // bar narrower than its row.
  if (row.contains(p)) return false;
  // Outside the row, the press is first moved to the nearest point of the row's centre line and
  // accepted only if that point is near the bar.
  const auto spine = hitSlopSpine(p - row.topLeft(), row.size(), false, false);
  return spine && bar.adjusted(-kDockSlop, -kDockSlop, kDockSlop, kDockSlop).contains(*spine + row.topLeft());
}

void NavigationDock::handlePointerEvent(const PointerEvent& event) {
  const QPointF local = toBar(event.position);
  switch (event.type) {
    case PointerEvent::Type::down: {
      // One pointer at a time: a second one is ignored until the first has ended, and its moves
      // and release fail the comparison below.
      if (pointer_) return;
      pointer_ = event.pointer;
      velocity_.emplace(event.kind);
      velocity_->addPosition(event.time, local);
      // The highlight and the lean go away during a press. hoverPosition_ is kept, which lets
      // endPointer() bring the hover back.
      hoverShow_->springTo(springs::fade(), 0);
      hoverAt_.reset();
      leanContent();
      retarget(*swell_, springs::press(), 1);
      pointerPosition_ = local;
      // The glow starts narrow at each press; it widens only after the release.
      glowSpread_->jumpTo(0);
      glow_->springTo(springs::glowIn(), 1);
      press(local);
      return;
    }
    case PointerEvent::Type::move:
      if (pointer_ != event.pointer) return;
      if (velocity_) velocity_->addPosition(event.time, local);
      pointerPosition_ = local;
      slide(local);
      return;
    case PointerEvent::Type::up:
    case PointerEvent::Type::cancel:
      if (pointer_ != event.pointer) return;
      endPointer(event.type == PointerEvent::Type::up, event.time, event.position);
      return;
  }
}

void NavigationDock::press(QPointF local) {
  // Without slots nothing gets pointed at, so the later slide, fling and release return early,
  // while the bar still swells.
  if (count() == 0) return;
  pointed_ = dockIndexAt(positionAt(local), count());
  pressX_ = local.x();
  dragging_ = false;
  // Cancels a descent still waiting from the previous release, so the lens stays up while this
  // press lasts.
  released_ = false;
  longPress_.reset();
  // Only a label that is cut off gets a long press, since the tooltip shows nothing new for the
  // others.
  if (truncated(*pointed_)) {
    const int index = *pointed_;
    longPress_ = std::make_unique<FrameDelay>(FrameClock::of(this), kLongPressTimeout, [this, index] {
      // Checked again when the delay ends: the pointer must still be down on the same slot and
      // must not have begun to drag.
      if (pointer_ && !dragging_ && pointed_ == index) showLabelTooltip(index);
    });
  }
  retarget(*lift_, springs::lift(), 1);
  retarget(*lens_, springs::travel(), *pointed_);
}

void NavigationDock::slide(QPointF local) {
  if (!pointed_) return;
  if (!dragging_) {
    // Below 18 px of sideways travel the gesture remains a tap and the lens keeps heading for the
    // pressed slot. Once passed, moving back does not end the drag.
    if (std::abs(local.x() - pressX_) < kDockDragThreshold) return;
    dragging_ = true;
    if (longPress_) longPress_->cancel();
  }
  const double w = barWidthNow();
  const double shorter = std::min(w, barRect().height());
  // Non-zero only past the ends of the bar. On a bar 300 wide and 62 high, a pointer at x = 320
  // overshoots by 20, rubber-banded with a limit of 13.5625.
  retarget(*stretch_, springs::track(), rubberBand(local.x() - std::clamp(local.x(), 0.0, w), 0.21875 * shorter));
  const double p = positionAt(local);
  // The lens follows the pointer between slots, while the pointed slot is the nearest one: at 1.6
  // it is slot 2.
  retarget(*lens_, springs::follow(), p);
  const int index = dockIndexAt(p, count());
  if (index != *pointed_) pointed_ = index;  // the selection click is a platform service
}

void NavigationDock::fling(double velocity) {
  // A tap never flings, however fast the pointer moved within the drag threshold.
  if (!dragging_ || !pointed_) return;
  // Uses the lens's destination, because its current value trails the pointer.
  pointed_ = dockFlingTarget(lens_->destination(), velocity, layout().pitch, *pointed_, count(), rtl());
}

void NavigationDock::release(bool commit) {
  if (!pointed_) return;
  const int chosen = *pointed_;
  pointed_.reset();
  dragging_ = false;
  released_ = true;
  const int selected = std::clamp(selectedIndex_, 0, dockLastIndex(count()));
  // A cancelled gesture sends the lens back to the selected slot.
  lens_->springTo(springs::travel(), commit ? chosen : selected);
  dropLift();
  // Comes last, with the gesture state already cleared, so a handler that calls setSelectedIndex()
  // can move the lens. The comparison uses the unclamped index: with four slots and a selected
  // index of 9 the lens rests on slot 3, and tapping slot 3 is still reported.
  if (commit && chosen != selectedIndex_ && onSelected_) onSelected_(chosen);
}

void NavigationDock::endPointer(bool up, Duration, QPointF position) {
  // Must be cleared first: dropLift(), showHover() and settleSwell() all do nothing while a
  // pointer is held.
  pointer_.reset();
  if (longPress_) longPress_->cancel();
  // A bubble that is up stays for the hold time, so it can be read after the finger or mouse has
  // let go.
  if (std::any_of(slots_.begin(), slots_.end(), [](Slot* s) {
        return s->tooltip && s->tooltip->bubble() && s->tooltip->bubble()->isVisible();
      })) {
    tooltipHide_ = std::make_unique<FrameDelay>(FrameClock::of(this), kLabelTooltipHold, [this] {
      for (Slot* slot : slots_) {
        if (slot->tooltip) slot->tooltip->hide();
      }
    });
  }
  // Moving from an optional leaves it engaged, so the member is reset as well.
  std::optional<VelocityTracker> tracker = std::move(velocity_);
  velocity_.reset();
  // Before release(), because the fling may change the slot that release() then commits.
  if (up && tracker) fling(tracker->velocity().x());
  release(up);
  glow_->springTo(springs::glowOut(), 0);
  glowSpread_->springTo(springs::glowOut(), 1);
  retarget(*stretch_, springs::press(), 0);
  // Set only when the mouse was hovering before the press. The position is refreshed, since the
  // pointer may have been dragged elsewhere.
  if (hoverPosition_) {
    hoverPosition_ = toBar(position);
    showHover();
  }
  settleSwell(springs::press());
}

void NavigationDock::settleSwell(const SpringDescription& spring) {
  // A hovered bar rests slightly swollen, at 0.4 of the press.
  const double rest = hoverPosition_ ? 0.4 : 0.0;
  if (!pointer_ && swell_->destination() != rest) swell_->springTo(spring, rest);
}

void NavigationDock::dropLift() {
  if (!released_ || pointer_) return;
  // The lens sinks only when it has nearly risen and nearly arrived. On its way to slot 2 it waits
  // at 1.95 and may sink at 1.97, so a quick tap still shows the whole move. Both springs'
  // listeners call this, as either may be the last to get there.
  if (lift_->value() < 0.975 || std::abs(lens_->value() - lens_->destination()) > 0.04) return;
  released_ = false;
  lift_->springTo(springs::lift(), 0);
}

void NavigationDock::wobble() {
  // The jelly follows the lens's motion, so it returns to its resting shape as the lens comes to a
  // stop.
  const double target = dockJellyTarget(lens_->velocity(), lens_->acceleration());
  retarget(*jelly_, springs::jelly(), target);
}

void NavigationDock::showHover() {
  if (!hoverPosition_ || pointer_ || count() == 0) return;
  const double p = positionAt(*hoverPosition_);
  hoverAt_ = p;
  leanContent();
  // A highlight that is still visible glides to the new place. An invisible one jumps there first,
  // so that it fades in under the pointer and does not slide over from its last spot.
  if (hoverShow_->destination() != 0 || hoverShow_->value() != 0) retarget(*hover_, springs::hover(), dockLeanAt(p, count()));
  else hover_->jumpTo(dockLeanAt(p, count()));
  retarget(*hoverShow_, springs::fade(), 1);
  leanLens();
}

void NavigationDock::handleHover(QPointF dockPoint) {
  // Over the bar the click cursor, when there is anything to choose.
  if (count() > 0) setCursor(Qt::PointingHandCursor);
  hoverPosition_ = toBar(dockPoint);
  showHover();
  settleSwell(springs::settle());
}

void NavigationDock::handleExit() {
  unsetCursor();
  hoverPosition_.reset();
  retarget(*hoverShow_, springs::fade(), 0);
  hoverAt_.reset();
  leanContent();
  // Runs after hoverAt_ is cleared, so lensRest() gives the exact selected slot and the lens stops
  // leaning.
  leanLens();
  settleSwell(springs::settle());
}

void NavigationDock::leanLens() {
  // While a slot is pointed at, the gesture alone steers the lens.
  if (pointed_) return;
  const int selected = std::clamp(selectedIndex_, 0, dockLastIndex(count()));
  // A lens on its way to another slot, such as one just chosen, is not pulled back by a hover.
  if (dockIndexAt(lens_->destination(), count()) != selected) return;
  retarget(*lens_, springs::hover(), lensRest());
}

void NavigationDock::leanContent() {
  for (int i = 0; i < static_cast<int>(parallax_.size()); ++i) {
    retarget(*parallax_[static_cast<std::size_t>(i)], springs::hover(), dockParallaxTarget(hoverAt_, i));
  }
}

void NavigationDock::syncParallax() {
  FrameClock& clock = FrameClock::of(parentWidget() ? parentWidget() : this);
  while (static_cast<int>(parallax_.size()) > count()) {
    // The subscription goes before the spring it listens to. The two vectors are kept in step.
    parallaxWatch_.pop_back();
    parallax_.pop_back();
  }
  while (static_cast<int>(parallax_.size()) < count()) {
    parallax_.push_back(std::make_unique<SpringMotion>(clock, 0.0));
    parallaxWatch_.push_back(parallax_.back()->listen([this]() { update(); }));
  }
}

void NavigationDock::setDestinations(std::vector<NavigationDockDestination> destinations) {
  destinations_ = std::move(destinations);
  std::vector<Slot*> old = slots_;
  std::vector<Slot*> kept;
  for (int i = 0; i < count(); ++i) {
    const QString key = destinations_[static_cast<std::size_t>(i)].key();
    // Slots are matched by key, so a widget keeps its focus when its destination moves. Going from
    // a, b, c to c, a reuses two slots with new indexes and drops b. A matched slot leaves the old
    // list, so a repeated key cannot claim the same widget twice.
    auto it = std::find_if(old.begin(), old.end(), [&key](Slot* s) { return focusIdOf(s) == key; });
    Slot* slot = nullptr;
    if (it != old.end()) {
      slot = *it;
      old.erase(it);
      slot->setIndex(i);
      // A label that changed gets its bubble made again at the next long press.
      delete std::exchange(slot->tooltip, nullptr);
      if (QAccessible::isActive()) {
        QAccessibleEvent renamed(slot, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
      }
    } else {
      slot = new Slot(this, i);
      setFocusId(slot, key);
      slot->setVisible(filled_);
    }
    kept.push_back(slot);
  }
  for (Slot* gone : old) {
    gone->hide();
    // Deleted only after control returns to the event loop, so a change made from within a slot's
    // own key handler does not destroy it while it runs.
    gone->deleteLater();
  }
  slots_ = std::move(kept);
  syncParallax();
  focusGroup_->setItems(std::vector<QWidget*>(slots_.begin(), slots_.end()));
  // After setItems(), since the index refers to the new list.
  focusGroup_->setCurrent(std::clamp(selectedIndex_, 0, dockLastIndex(count())));
  // During a gesture the lens stays with the pointer; release() chooses its next target.
  if (!pointed_ && lens_->destination() != lensRest()) lens_->springTo(springs::travel(), lensRest());
  updateMask();
  placeSlots();
  update();
}

QWidget* NavigationDock::slotOf(const QString& key) const {
  for (Slot* slot : slots_) {
    if (focusIdOf(slot) == key) return slot;
  }
  return nullptr;
}

void NavigationDock::setSelectedIndex(int index) {
  // Setting the same index again is a no-op, and the callback is never called from here, so a
  // handler can set the index without causing a loop.
  if (index == selectedIndex_) return;
  selectedIndex_ = index;
  focusGroup_->setCurrent(std::clamp(index, 0, dockLastIndex(count())));
  leanContent();
  if (!pointed_ && lens_->destination() != lensRest()) lens_->springTo(springs::travel(), lensRest());
  update();
}

void NavigationDock::activate(int index) {
  if (onSelected_) onSelected_(index);
}

void NavigationDock::mousePressEvent(QMouseEvent* event) {
  if (!takesPress(event->position())) {
    // The margin under the bar swallows presses; elsewhere they belong to what lies below.
    if (event->position().y() >= barRect().bottom()) event->accept();
    else event->ignore();
    return;
  }
  // A press with another button ends here without starting a gesture.
  if (!(event->buttons() & Qt::LeftButton)) return;
  handlePointerEvent(PointerEvent{PointerEvent::Type::down, 1, PointerKind::mouse, event->position(),
                                  milliseconds(static_cast<long long>(event->timestamp()))});
}

void NavigationDock::mouseMoveEvent(QMouseEvent* event) {
  if (pointer_) {
    handlePointerEvent(PointerEvent{PointerEvent::Type::move, 1, PointerKind::mouse, event->position(),
                                    milliseconds(static_cast<long long>(event->timestamp()))});
    return;
  }
  // Hover uses the exact bar rectangle, without the slop that presses get. Leaving it while still
  // inside the dock ends the hover, too.
  if (barRect().contains(event->position())) handleHover(event->position());
  else if (hoverPosition_) handleExit();
}

void NavigationDock::mouseReleaseEvent(QMouseEvent* event) {
  if (!pointer_) return event->ignore();
  handlePointerEvent(PointerEvent{PointerEvent::Type::up, 1, PointerKind::mouse, event->position(),
                                  milliseconds(static_cast<long long>(event->timestamp()))});
}

void NavigationDock::leaveEvent(QEvent*) {
  if (hoverPosition_) handleExit();
}

void NavigationDock::resizeEvent(QResizeEvent*) {
  updateMask();
  placeSlots();
}

void NavigationDock::showEvent(QShowEvent*) {
  // Inside a bar item presence the content shows only while the presence is filled.
  BarItemFilled* filled = BarItemPresence::filledOf(this);
  // Each show looks up the presence again and replaces the old subscription, as the dock may have
  // been moved to another parent meanwhile.
  filledWatch_ = filled ? filled->changed.listen([this, filled]() { setFilled(filled->value); }) : Subscription();
  // The subscription reports later changes only, so the current value is applied by hand.
  if (filled) setFilled(filled->value);
}

void NavigationDock::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) placeSlots();
  QWidget::changeEvent(event);
}

void NavigationDock::placeSlots() {
  const QRectF bar = barRect();
  const DockLayout l = layout();
  for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
    double x = l.inset + i * l.pitch;
    // Mirrors within the bar content. For a content width of 300, inset 4 and pitch 73, slot 0
    // moves from x = 4 to 300 - 4 - 73 = 223.
    if (rtl()) x = (bar.width() - 8) - x - l.pitch;
    slots_[static_cast<std::size_t>(i)]->setGeometry(
        QRectF(bar.left() + 4 + x, bar.top() + 4, l.pitch, bar.height() - 8).toAlignedRect());
  }
}

void NavigationDock::updateMask() {
  // The mask decides both where the dock gets the mouse and where it can paint. The strips beside
  // the row's slop stay out, so presses there reach what lies below.
  QRegion region(rowRect().adjusted(-kDockSlop, -kDockSlop, kDockSlop, kDockSlop).toAlignedRect());
  // Everything from the bar's bottom edge down belongs to the dock, so mousePressEvent() can
  // swallow presses in that margin.
  region += QRect(0, static_cast<int>(barRect().bottom()), width(), height());
  const QTransform t = elasticTransformOf(barRect(), swell_->value(), QPointF(stretch_->value(), 0), 16);
  // The swollen and stretched bar can pass the row's edges and would be cut off there; the 2 px
  // cover its soft edge.
  region += t.mapRect(barRect()).adjusted(-2, -2, 2, 2).toAlignedRect();
  setMask(region);
}

void NavigationDock::paintSlot(QPainter& p, int index, const QRectF& slot, const QColor& color, double scale,
                               double fill, std::optional<QPointF> pivot) const {
  const auto& d = destinations_[static_cast<std::size_t>(index)];
  const QFont font = dockLabelFont(this, textScale_, labelScale());
  const QFontMetricsF metrics(font);
  // Measured with the unshrunk font, so a label shrunk to fit its slot does not shift the glyph.
  const double labelHeight = std::max(kLabelLineHeight * textScale_, QFontMetricsF(dockLabelFont(this, textScale_, 1)).height());
  const double total = kGlyphSize + 2 + labelHeight;
  p.save();
  const QPointF c = pivot.value_or(slot.center());
  // Scales about the pivot: the slot's own centre unless the caller names another point, as it
  // does for the lens.
  p.translate(c);
  p.scale(scale, scale);
  p.translate(-c);
  const double top = slot.center().y() - total / 2;
  if (d.glyph) {
    p.save();
    p.translate(slot.center().x() - kGlyphSize / 2, top);
    paintGlyph(p, QSizeF(kGlyphSize, kGlyphSize), *d.glyph, fill, color);
    p.restore();
  }
  p.setFont(font);
  p.setPen(color);
  const QRectF labelBox(slot.left() + 2, top + kGlyphSize + 2, slot.width() - 4, labelHeight);
  // The width matches the limit used by truncated(), so a label elided here is one that offers the
  // tooltip.
  p.drawText(labelBox, Qt::AlignCenter, metrics.elidedText(d.label, Qt::ElideRight, labelBox.width()));
  p.restore();
}

void NavigationDock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeDataPtr theme = Theme::of(WidgetThemeContext(this));
  const ColorScheme& scheme = theme->colorScheme();
  const bool dark = darkOf(scheme);
  const QRectF bar = barRect();
  // The press transform: the bar swells about its centre and is pulled by the stretch.
  p.setTransform(elasticTransformOf(bar, swell_->value(), QPointF(stretch_->value(), 0), 16));
  const QPainterPath barPath = pillPath(bar);
  if (glass_ && glass_->paintBar) {
    // The glow's radius grows from 28 to 112 as it spreads, and its strength falls with the square
    // of the glow value, starting from 0.06.
    glass_->paintBar(p, barPath, bar.topLeft() + pointerPosition_, 28 * (1 + 3 * glowSpread_->value()),
                     0.06 * glow_->value() * glow_->value());
  } else {
    for (const DockShadow& shadow : dockShadows(scheme)) {
      // A soft shadow from a few widening, fading outlines.
      const int steps = 6;
      // Each outline has a sixth of the shadow's alpha. For a blur of 24 they reach 12, 10, 8, 6,
      // 4 and 2 px out, so they overlap most, and look darkest, next to the bar.
      for (int i = steps; i >= 1; --i) {
        const double grow = shadow.blur * i / steps / 2;
        QColor c = shadow.color.toQColor();
        c.setAlphaF(static_cast<float>(c.alphaF() / steps));
        p.fillPath(pillPath(bar.translated(shadow.offset).adjusted(-grow, -grow, grow, grow)), c);
      }
    }
    p.fillPath(barPath, colorOf(dark ? SurfaceLevel::block : SurfaceLevel::card, scheme).toQColor());
  }
  if (!filled_ || count() == 0) return;

  const DockLayout l = layout();
  const QRectF content = bar.adjusted(4, 4, -4, -4);
  const bool rightToLeft = rtl();
  // Start-based rectangles (x from the start edge of the content) to dock coordinates.
  auto place = [&](const QRectF& r) {
    const double x = rightToLeft ? content.width() - r.right() : r.left();
    return QRectF(content.left() + x, content.top() + r.top(), r.width(), r.height());
  };
  const double lift = std::clamp(lift_->value(), 0.0, 1.0);
  const QRectF lens = place(lensRect());
  const QPainterPath lensPath = pillPath(lens);

  // Lens background.
  QColor lensFill;
  if (glass_) {
    // Takes hue and chroma from the secondary colour and sets only the tone. The fill fades as the
    // lens rises and is gone at full lift, where the glass pane has taken over.
    const Hct secondary = Hct::fromInt(scheme.secondary.toArgb());
    lensFill = Color::fromArgb(Hct::from(secondary.hue(), secondary.chroma(), dark ? 4 : 90).toInt()).toQColor();
    lensFill.setAlphaF(static_cast<float>(0.85 * (1 - lift)));
  } else {
    const Color base = colorOf(raisedSurfaceLevel(dark ? SurfaceLevel::block : SurfaceLevel::card), scheme);
    lensFill = Color::lerp(base, scheme.onSurface.withAlpha(1.0), 0.08 * lift).toQColor();
  }
  p.fillPath(lensPath, lensFill);

  // Hover highlight.
  const double shown = std::clamp(hoverShow_->value(), 0.0, 1.0);
  if (shown > 0) {
    QColor c = scheme.onSurface.toQColor();
    c.setAlphaF(static_cast<float>(shown * 0.08));
    // hover_ is in slot units, so adding 0.5 gives the slot's centre: with inset 4 and pitch 73, a
    // value of 1 centres the highlight at 113.5.
    const double start = l.inset + (hover_->value() + 0.5) * l.pitch - l.lens / 2;
    p.fillPath(pillPath(place(QRectF(start, 0, l.lens, content.height()))), c);
  }
  const bool split = glass_ && glass_->paintLens && lift > 0;
  // Painted after the fill and the highlight but before the slots, so glyphs and labels stay on
  // top of the glass.
  if (split) glass_->paintLens(p, lensPath, lift);

  // Slots: the content colour outside the lens, the tint (magnified by the lift) inside it.
  // Inside a glass lens the tint is brightened as the lens content look brightens what it
  // shows (the magnifying lens pane itself is not drawn here).
  const QColor contentColor = scheme.onSurfaceVariant.toQColor();
  QColor tint = scheme.primary.toQColor();
  if (split) {
    const double k = LiquidGlassStyle::lensContent(scheme).brightness;
    tint = QColor::fromRgbF(static_cast<float>(std::min(1.0, tint.redF() * k)),
                            static_cast<float>(std::min(1.0, tint.greenF() * k)),
                            static_cast<float>(std::min(1.0, tint.blueF() * k)), tint.alphaF());
  }
  for (int i = 0; i < count(); ++i) {
    const QRectF slotRect = place(QRectF(l.inset + i * l.pitch, 0, l.pitch, content.height()));
    // The parallax value is a share of the slot's width and is mirrored for right-to-left layouts.
    const double dx = parallax_[static_cast<std::size_t>(i)]->value() * slotRect.width() * (rightToLeft ? -1 : 1);
    const QRectF moved = slotRect.translated(dx, 0);
    // The lens is narrowed by 4 px on each side, so one that barely grazes a neighbour does not
    // make it paint twice.
    const bool touches = lens.adjusted(4, 0, -4, 0).intersects(moved);
    // Solid under the lens, outlined elsewhere (as the sidebar draws its rows); the glyph
    // fills as the lens arrives.
    const double fill = std::clamp(1.0 - std::abs(lens_->value() - i), 0.0, 1.0);
    // A slot clear of the lens needs a single pass. The fill depends on distance alone: with the
    // lens at 1.3, slot 1 fills to 0.7 and slot 2 to 0.3.
    if (!touches) {
      paintSlot(p, i, moved, contentColor, 1.0, fill);
      continue;
    }
    QPainterPath outside;
    outside.addRect(moved.united(slotRect).adjusted(-2, -2, 2, 2));
    // The two clips complement each other, so a slot half under the lens shows the plain colour on
    // one side of its edge and the tint on the other.
    outside = outside.subtracted(lensPath);
    p.save();
    p.setClipPath(outside, Qt::IntersectClip);
    paintSlot(p, i, moved, contentColor, 1.0, fill);
    p.restore();
    p.save();
    p.setClipPath(lensPath, Qt::IntersectClip);
    // Magnified about the lens's centre, as a lens shows what lies under it: the label under
    // the lens lines up with its plain part outside instead of standing beside it.
    paintSlot(p, i, moved, tint, 1 + 0.16 * lift, fill, lens.center());
    p.restore();
  }
  // The keyboard focus highlight of a slot.
  for (int i = 0; i < count(); ++i) {
    if (!slotRingShown(i)) continue;
    // Uses the slot's resting place, without the parallax shift, and comes after all slots so that
    // no neighbour covers the ring.
    const QRectF r = place(QRectF(l.inset + i * l.pitch, 0, l.pitch, content.height()));
    QColor fill = scheme.onSurface.toQColor();
    fill.setAlphaF(0.1f);
    p.fillPath(pillPath(r), fill);
    paintShapeSide(p, AppShape::pill(), r, focusRingSide(scheme));
  }
}

bool NavigationDock::slotRingShown(int index) const {
  // The range check comes first, so an index without a slot simply reports no ring.
  return index >= 0 && index < count() && slots_[static_cast<std::size_t>(index)]->ringShown();
}

}  // namespace orvia
