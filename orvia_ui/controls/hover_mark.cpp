/*
 * Moves one shared highlight along a row of buttons and hosts that row on a pill, glass or goo
 * container. Mouse events reach `HoverSlot`, which calls `enter` and `leave` on the mark; these
 * start springs whose ticks repaint the mark layer, where `paint` asks `rect` for the current
 * place. `rect` also writes `last_`, the starting point of the next slide or fade-out, so calling
 * it is part of the animation state. Separately, the group tracks one held pointer through event
 * filters and chooses its container again when its parent changes.
 */
#include "orvia_ui/controls/hover_mark.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <limits>
#include <numbers>

#include "orvia_ui/glass/goo_surface.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

namespace {

// Below this fade value the mark counts as gone: `rect` forgets its last place, and `enter` shows
// it in place instead of sliding it.
constexpr double kHidden = 0.01;

// Wraps the pointer in a value type with equality for `Scope`; two refs are equal when they name
// the same mark.
struct HoverMarkRef {
  HoverMark* mark = nullptr;
  bool operator==(const HoverMarkRef&) const = default;
};

// Interpolates the four edges, so place and size change together: a left edge going from 10 to 50
// is at 20 for t = 0.25. A t past 1 runs beyond `b`, which lets a spring overshoot.
QRectF lerpRect(const QRectF& a, const QRectF& b, double t) {
  auto l = [t](double x, double y) { return x + (y - x) * t; };
  return QRectF(QPointF(l(a.left(), b.left()), l(a.top(), b.top())), QPointF(l(a.right(), b.right()), l(a.bottom(), b.bottom())));
}

}  // namespace

// Critically damped at mass 1: stiffness is about 273.4 and damping about 33.07, twice the root of
// the stiffness. Changing one term alone loses that balance.
SpringDescription HoverMark::fadeSpring() {
  const double d = 0.38;
  return {1.0, std::pow(2 * std::numbers::pi / d, 2), 4 * std::numbers::pi / d};
}

HoverMark::HoverMark(FrameClock& clock, QWidget* stack) : stack_(stack) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // The value starts at 1, meaning arrived. The bounds are infinite because the slide spring is
  // slightly underdamped (92.1 against a critical 96.95) and passes its target; a bound at 1 would
  // cut that off.
  slide_ = std::make_unique<AnimationController>(
      clock, AnimationController::Options{.lowerBound = -inf, .upperBound = inf, .value = 1.0});
  fade_ = std::make_unique<AnimationController>(
      clock, AnimationController::Options{.lowerBound = -inf, .upperBound = inf, .value = 0.0});
}

HoverMark::~HoverMark() = default;

Subscription HoverMark::listen(std::function<void()> listener) {
  auto a = slide_->listen(listener);
  auto b = fade_->listen(std::move(listener));
  // Joins both subscriptions into one. The shared pointers keep the closure copyable although the
  // subscriptions are moved into it.
  return Subscription([a = std::make_shared<Subscription>(std::move(a)), b = std::make_shared<Subscription>(std::move(b))] {
    a->reset();
    b->reset();
  });
}

void HoverMark::springTo(AnimationController& value, const SpringDescription& spring, double target) {
  // Starting from the current value and velocity lets a spring be redirected halfway without a
  // jump.
  value.animateWith(std::make_unique<SpringSimulation>(spring, value.value(), target, value.velocity()));
}

void HoverMark::enter(QWidget* slot) {
  slot_ = slot;
  if (fade_->value() < kHidden) {
    // Hidden: show up in place.
    from_.reset();
    slide_->setValue(1.0);
  } else {
    // `last_` may lie halfway between two buttons, so a slide interrupted by the next button
    // continues from there. If `rect` has not stored a place yet, `from_` stays empty and the mark
    // sits straight on its slot.
    from_ = last_;
    slide_->setValue(0.0);
    springTo(*slide_, slideSpring(), 1.0);
  }
  springTo(*fade_, fadeSpring(), 1.0);
}

void HoverMark::leave(QWidget* slot) {
  // Only the current slot may hide the mark: if button B has already entered, a late leave from
  // button A changes nothing.
  if (!slot || slot != slot_) return;
  slot_ = nullptr;
  // With no slot left, `rect` keeps returning this rectangle for the whole fade-out.
  from_ = last_;
  springTo(*fade_, fadeSpring(), 0.0);
}

std::optional<QRectF> HoverMark::slotRect() const {
  if (!slot_ || !stack_ || !slot_->isVisible()) return std::nullopt;
  const QWidget* w = slot_;
  QRectF r(slot_->mapTo(stack_, QPointF(0, 0)), QSizeF(slot_->size()));
  // Clip by every widget between the slot and the stack.
  for (const QWidget* p = w->parentWidget(); p && p != stack_; p = p->parentWidget()) {
    r &= QRectF(p->mapTo(stack_, QPointF(0, 0)), QSizeF(p->size()));
  }
  if (!stack_->isAncestorOf(slot_)) return std::nullopt;
  // An unclipped 40 × 36 slot at (50, 0) gives 36 × 28 at (52, 4). A slot clipped to a width of 4
  // or less has no width left, and `paint` skips it.
  return r.adjusted(2, 4, -2, -4);
}

std::optional<QRectF> HoverMark::rect() {
  if (fade_->value() < kHidden) {
    // Forgotten so that the next appearance cannot start from an old place.
    last_.reset();
    return std::nullopt;
  }
  const std::optional<QRectF> target = slotRect();
  QRectF r;
  if (!from_) {
    if (!target) return last_;
    r = *target;
  } else if (!target) {
    r = *from_;
  } else {
    // The target is read afresh on each call, so the slide still ends on the button if the layout
    // moves it meanwhile.
    r = lerpRect(*from_, *target, slide_->value());
  }
  last_ = r;
  return r;
}

void HoverMark::paint(QPainter& painter, const Color& onSurface) {
  const std::optional<QRectF> r = rect();
  if (!r || r->width() <= 0 || r->height() <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The fade spring is unbounded, so the opacity is capped at 0.08; a fade of 0.5 paints at 0.04.
  painter.fillPath(AppShape::pill().toPath(*r), onSurface.withAlpha(0.08 * std::min(fade(), 1.0)).toQColor());
  painter.restore();
}

// ---- HoverMarkScope ----

void HoverMarkScope::provide(QWidget* host, HoverMark* mark) { Scope<HoverMarkRef>::provide(host, HoverMarkRef{mark}); }

HoverMark* HoverMarkScope::maybeOf(const QWidget* widget) {
  const HoverMarkRef* found = Scope<HoverMarkRef>::find(widget);
  return found ? found->mark : nullptr;
}

// The callback gets no mark; a listener has to ask `maybeOf` for the current one.
Subscription HoverMarkScope::watch(QWidget* widget, std::function<void()> onChange) {
  return Scope<HoverMarkRef>::watch(widget, [onChange = std::move(onChange)](const HoverMarkRef*, AspectMask) { onChange(); });
}

// ---- HoverSlot ----

HoverSlot::HoverSlot(HoverMark* mark, QWidget* target, bool enabled)
    : QObject(target), mark_(mark), target_(target), enabled_(enabled) {
  target_->installEventFilter(this);
}

HoverSlot::~HoverSlot() {
  if (mark_) mark_->leave(target_);
}

// Disabling starts the fade-out at once if the mark is on this target. Enabling shows nothing
// until the next enter event.
void HoverSlot::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled_) mark_->leave(target_);
}

bool HoverSlot::eventFilter(QObject* watched, QEvent* event) {
  if (watched != target_) return false;
  // Qt's enter and leave come from the mouse only, so touch never shows the mark.
  if (event->type() == QEvent::Enter && enabled_) mark_->enter(target_);
  // Passed on even while disabled, since `leave` ignores a target that is not the current slot.
  if (event->type() == QEvent::Leave) mark_->leave(target_);
  return false;
}

// ---- TonalButtonGroup ----

// The group's visible part, inside its elastic press: the container (a pill painted here, or a
// glass or goo pane), the mark above it and the buttons on top.
class TonalButtonGroup::Row : public QWidget, public AccessibleSource {
 public:
  explicit Row(TonalButtonGroup* group) : group_(group) {}
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }
  QSize sizeHint() const override { return group_->sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    WidgetThemeContext context(this);
    const ColorScheme scheme = Theme::of(context)->colorScheme();
    if (group_->container_ == Container::glass) {
      auto* glass = static_cast<LiquidGlass*>(group_->containerWidget_);
      // The glass keeps the style it was given, so a new colour scheme is handed over here, and
      // only when the style differs.
      const LiquidGlassStyle style = LiquidGlassStyle::regular(scheme);
      if (!(glass->glassStyle() == style)) glass->setGlassStyle(style);
    }
    if (group_->container_ != Container::pill) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(AppShape::pill().toPath(QRectF(rect())), colorOf(raisedSurfaceLevelOf(this), scheme).toQColor());
  }
  void resizeEvent(QResizeEvent*) override;

 private:
  TonalButtonGroup* group_;
};

// Paints the mark above the container and below the buttons.
class TonalButtonGroup::MarkLayer : public QWidget, public AccessibleSource {
 public:
  explicit MarkLayer(TonalButtonGroup* group) : QWidget(group->row_), group_(group) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!group_->mark_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    WidgetThemeContext context(this);
    group_->mark_->paint(p, Theme::of(context)->colorScheme().onSurface);
  }

 private:
  TonalButtonGroup* group_;
};

// Defined after `MarkLayer` because it calls into that class, which must be complete by then.
void TonalButtonGroup::Row::resizeEvent(QResizeEvent*) {
  if (!group_->markLayer_) return;  // still being built
  group_->markLayer_->setGeometry(rect());
  if (group_->containerWidget_) group_->containerWidget_->setGeometry(rect());
  group_->layoutButtons();
}

namespace {

class GroupGlass : public LiquidGlass, public AccessibleSource {
 public:
  using LiquidGlass::LiquidGlass;
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }
};

class GroupGoo : public GooPane, public AccessibleSource {
 public:
  using GooPane::GooPane;
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }
};

}  // namespace

TonalButtonGroup::TonalButtonGroup(TonalButtonSize size, QWidget* parent) : QWidget(parent), size_(size) {
  row_ = new Row(this);
  // Without a parent the press waits hidden until this widget gets one.
  press_ = new ElasticPress(row_, ElasticPressConfig{.enabled = true, .growDistance = 16}, parentWidget());
  press_->hide();
  // Buttons built below the group read its theme before they are moved into the row. The
  // group may be made before it joins its window, and the theme may change live: the row's
  // buttons then take the theme again from what is published here.
  theme_ = std::make_unique<WidgetThemeContext>(row_, [this] {
    provideTheme();
    row_->update();
    // The mark layer is created after this context, hence the check.
    if (markLayer_) markLayer_->update();
  });
  (void)Theme::of(*theme_);  // starts watching
  provideTheme();
  markLayer_ = new MarkLayer(this);
  installEventFilter(this);
  row_->installEventFilter(this);
  placeContainer();
}

TonalButtonGroup::~TonalButtonGroup() {
  theme_.reset();  // the row goes with the press below
  // Deleting the buttons can make the mark leave and start its fade; the listener, which touches
  // `markLayer_`, is dropped before that.
  markWatch_.reset();
  removeEventFilter(this);
  // The buttons' slots leave the mark when they go: they go first.
  for (StyledButton* b : buttons_) delete b;
  buttons_.clear();
  // The press is a sibling of the group, not its child, so Qt does not delete it along with the
  // group. The row goes with it.
  delete press_.data();
}

QWidget* TonalButtonGroup::row() const { return row_; }

// Both read the scheme and the surface level above, the row through its press.
void TonalButtonGroup::provideTheme() {
  TonalButtonTheme::provide(this, true, false, size_);
  TonalButtonTheme::provide(row_, true, false, size_);
}

void TonalButtonGroup::placeContainer() {
  // The row's own tonal theme (no glass) is for its buttons; the lookup starts above the row.
  Container wanted = Container::pill;
  if (GooSurface::of(row_)) {
    wanted = Container::goo;
  } else if (TonalButtonTheme::glassOf(row_)) {
    wanted = Container::glass;
  }
  // Nothing to do if the kind is unchanged and the pane matches it: a pill has no pane, glass and
  // goo have one. The first call for a plain pill ends here.
  if (wanted == container_ && (wanted == Container::pill) == (containerWidget_ == nullptr)) return;
  delete containerWidget_;
  containerWidget_ = nullptr;
  container_ = wanted;
  if (wanted == Container::goo) {
    containerWidget_ = new GroupGoo(row_);
  } else if (wanted == Container::glass) {
    auto* glass = new GroupGlass(row_);
    WidgetThemeContext context(row_);
    glass->setGlassStyle(LiquidGlassStyle::regular(Theme::of(context)->colorScheme()));
    // A pane created while a pointer is down has to start out pressed, because `setHeld` only
    // reports changes.
    glass->setPressed(held_.has_value());
    containerWidget_ = glass;
  }
  if (containerWidget_) {
    containerWidget_->setAttribute(Qt::WA_TransparentForMouseEvents);
    containerWidget_->setGeometry(row_->rect());
    // The mark layer, and perhaps buttons, already exist in the row; a new child would otherwise
    // cover them.
    containerWidget_->lower();
    containerWidget_->show();
  }
  row_->update();
}

void TonalButtonGroup::addButton(StyledButton* button) {
  // Read before `setParent`, which itself hides the widget. The attribute tells a button hidden on
  // purpose from one that was merely never shown.
  const bool hiddenByCaller = button->isHidden() && button->testAttribute(Qt::WA_WState_ExplicitShowHide);
  button->setParent(row_);
  if (!hiddenByCaller) button->show();
  buttons_.push_back(button);
  watchPointers(button);
  if (buttons_.size() >= 2 && !mark_) {
    // Kept for the life of the group once created.
    mark_ = std::make_unique<HoverMark>(FrameClock::of(this), row_);
    markWatch_ = mark_->listen([this] { markLayer_->update(); });
    HoverMarkScope::provide(row_, mark_.get());
  }
  layoutButtons();
  updateGeometry();
}

void TonalButtonGroup::watchPointers(QWidget* widget) {
  // A press lands on the innermost widget under the pointer; every one of them reports here.
  widget->installEventFilter(this);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

void TonalButtonGroup::setHeld(std::optional<HeldPointer> held) {
  if (held == held_) return;
  held_ = held;
  // The cast relies on `container_` and `containerWidget_` being changed together in
  // `placeContainer`.
  if (container_ == Container::glass) static_cast<LiquidGlass*>(containerWidget_)->setPressed(held_.has_value());
}

bool TonalButtonGroup::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
      if (press_) {
        // The press does not follow the group to a new parent by itself. It moves first, since the
        // theme and container lookups that come next search upward from the row inside it.
        press_->setParent(parentWidget());
        press_->hide();
        provideTheme();
      }
      placeContainer();
      syncPress();
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      syncPress();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void TonalButtonGroup::syncPress() {
  if (press_) press_->followHolder(this);
}

bool TonalButtonGroup::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && !mouse->points().isEmpty()) {
      const HeldPointer pointer{mouse->device(), mouse->points().first().id()};
      // An ignored press travels up through parents that are watched too, so it can arrive here
      // several times; only the first sets the pointer.
      if (type == QEvent::MouseButtonPress && !held_) setHeld(pointer);
      // Device and id must both match, so releasing a second pointer does not end the first one's
      // press.
      if (type == QEvent::MouseButtonRelease && held_ == pointer) setHeld(std::nullopt);
    }
  } else if (type == QEvent::Hide && watched == this) {
    // A hidden group gets no release: the press is over.
    setHeld(std::nullopt);
  }
  return QWidget::eventFilter(watched, event);
}

QSize TonalButtonGroup::sizeHint() const {
  int w = 0;
  for (StyledButton* b : buttons_) w += b->sizeHint().width();
  return QSize(w, static_cast<int>(extentOf(size_)));
}

void TonalButtonGroup::layoutButtons() {
  int x = 0;
  const int h = static_cast<int>(extentOf(size_));
  for (StyledButton* b : buttons_) {
    const int w = b->sizeHint().width();
    // Centres the buttons vertically: a row 48 high with buttons 40 high puts them at y = 4.
    // Widths of 60 and 80 place the second button at x = 60, matching the total of 140 in
    // `sizeHint`.
    b->setGeometry(x, (row_->height() - h) / 2, w, h);
    x += w;
  }
}

}  // namespace orvia
