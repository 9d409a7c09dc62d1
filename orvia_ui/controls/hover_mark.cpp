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

constexpr double kHidden = 0.01;

struct HoverMarkRef {
  HoverMark* mark = nullptr;
  bool operator==(const HoverMarkRef&) const = default;
};

QRectF lerpRect(const QRectF& a, const QRectF& b, double t) {
  auto l = [t](double x, double y) { return x + (y - x) * t; };
  return QRectF(QPointF(l(a.left(), b.left()), l(a.top(), b.top())), QPointF(l(a.right(), b.right()), l(a.bottom(), b.bottom())));
}

}  // namespace

SpringDescription HoverMark::fadeSpring() {
  const double d = 0.38;
  return {1.0, std::pow(2 * std::numbers::pi / d, 2), 4 * std::numbers::pi / d};
}

HoverMark::HoverMark(FrameClock& clock, QWidget* stack) : stack_(stack) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  slide_ = std::make_unique<AnimationController>(
      clock, AnimationController::Options{.lowerBound = -inf, .upperBound = inf, .value = 1.0});
  fade_ = std::make_unique<AnimationController>(
      clock, AnimationController::Options{.lowerBound = -inf, .upperBound = inf, .value = 0.0});
}

HoverMark::~HoverMark() = default;

Subscription HoverMark::listen(std::function<void()> listener) {
  auto a = slide_->listen(listener);
  auto b = fade_->listen(std::move(listener));
  return Subscription([a = std::make_shared<Subscription>(std::move(a)), b = std::make_shared<Subscription>(std::move(b))] {
    a->cancel();
    b->cancel();
  });
}

void HoverMark::springTo(AnimationController& value, const SpringDescription& spring, double target) {
  value.animateWith(std::make_unique<SpringSimulation>(spring, value.value(), target, value.velocity()));
}

void HoverMark::enter(QWidget* slot) {
  slot_ = slot;
  if (fade_->value() < kHidden) {
    // Hidden: show up in place.
    from_.reset();
    slide_->setValue(1.0);
  } else {
    from_ = last_;
    slide_->setValue(0.0);
    springTo(*slide_, slideSpring(), 1.0);
  }
  springTo(*fade_, fadeSpring(), 1.0);
}

void HoverMark::leave(QWidget* slot) {
  if (!slot || slot != slot_) return;
  slot_ = nullptr;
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
  return r.adjusted(2, 4, -2, -4);
}

std::optional<QRectF> HoverMark::rect() {
  if (fade_->value() < kHidden) {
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
  painter.fillPath(AppShape::pill().toPath(*r), onSurface.withAlpha(0.08 * std::min(fade(), 1.0)).toQColor());
  painter.restore();
}

// ---- HoverMarkScope ----

void HoverMarkScope::provide(QWidget* host, HoverMark* mark) { Scope<HoverMarkRef>::provide(host, HoverMarkRef{mark}); }

HoverMark* HoverMarkScope::maybeOf(const QWidget* widget) {
  const HoverMarkRef* found = Scope<HoverMarkRef>::find(widget);
  return found ? found->mark : nullptr;
}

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

void HoverSlot::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled_) mark_->leave(target_);
}

bool HoverSlot::eventFilter(QObject* watched, QEvent* event) {
  if (watched != target_) return false;
  // Qt's enter and leave come from the mouse only, so touch never shows the mark.
  if (event->type() == QEvent::Enter && enabled_) mark_->enter(target_);
  if (event->type() == QEvent::Leave) mark_->leave(target_);
  return false;
}

// ---- TonalButtonGroup ----

// Paints the mark above the container and below the buttons.
class TonalButtonGroup::MarkLayer : public QWidget, public AccessibleSource {
 public:
  explicit MarkLayer(TonalButtonGroup* group) : QWidget(group), group_(group) {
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
  TonalButtonTheme::provide(this, true, false, size_);
  markLayer_ = new MarkLayer(this);
  installEventFilter(this);
  placeContainer();
}

TonalButtonGroup::~TonalButtonGroup() {
  markWatch_.cancel();
  removeEventFilter(this);
  // The buttons' slots leave the mark when they go: they go first.
  for (StyledButton* b : buttons_) delete b;
  buttons_.clear();
  const QObjectList children = this->children();
  for (QObject* child : children) {
    if (child->isWidgetType()) delete child;
  }
}

void TonalButtonGroup::placeContainer() {
  // The group's own tonal theme (no glass) is for its buttons; the lookup starts above it.
  Container wanted = Container::pill;
  if (GooSurface::of(this)) {
    wanted = Container::goo;
  } else if (TonalButtonTheme::glassOf(this)) {
    wanted = Container::glass;
  }
  if (wanted == container_ && (wanted == Container::pill) == (containerWidget_ == nullptr)) return;
  delete containerWidget_;
  containerWidget_ = nullptr;
  container_ = wanted;
  if (wanted == Container::goo) {
    containerWidget_ = new GroupGoo(this);
  } else if (wanted == Container::glass) {
    auto* glass = new GroupGlass(this);
    WidgetThemeContext context(this);
    glass->setGlassStyle(LiquidGlassStyle::regular(Theme::of(context)->colorScheme()));
    glass->setPressed(held_.has_value());
    containerWidget_ = glass;
  }
  if (containerWidget_) {
    containerWidget_->setAttribute(Qt::WA_TransparentForMouseEvents);
    containerWidget_->setGeometry(rect());
    containerWidget_->lower();
    containerWidget_->show();
  }
  update();
}

void TonalButtonGroup::addButton(StyledButton* button) {
  button->setParent(this);
  buttons_.push_back(button);
  watchPointers(button);
  if (buttons_.size() >= 2 && !mark_) {
    // Kept for the life of the group once created.
    mark_ = std::make_unique<HoverMark>(FrameClock::of(this), this);
    markWatch_ = mark_->listen([this] { markLayer_->update(); });
    HoverMarkScope::provide(this, mark_.get());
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
  if (container_ == Container::glass) static_cast<LiquidGlass*>(containerWidget_)->setPressed(held_.has_value());
}

bool TonalButtonGroup::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) placeContainer();
  return QWidget::event(event);
}

bool TonalButtonGroup::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && !mouse->points().isEmpty()) {
      const HeldPointer pointer{mouse->device(), mouse->points().first().id()};
      if (type == QEvent::MouseButtonPress && !held_) setHeld(pointer);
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
    b->setGeometry(x, (height() - h) / 2, w, h);
    x += w;
  }
}

void TonalButtonGroup::resizeEvent(QResizeEvent*) {
  markLayer_->setGeometry(rect());
  if (containerWidget_) containerWidget_->setGeometry(rect());
  layoutButtons();
}

void TonalButtonGroup::paintEvent(QPaintEvent*) {
  WidgetThemeContext context(this);
  const ColorScheme scheme = Theme::of(context)->colorScheme();
  if (container_ == Container::glass) {
    auto* glass = static_cast<LiquidGlass*>(containerWidget_);
    const LiquidGlassStyle style = LiquidGlassStyle::regular(scheme);
    if (!(glass->glassStyle() == style)) glass->setGlassStyle(style);
  }
  if (container_ != Container::pill) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(AppShape::pill().toPath(QRectF(rect())), colorOf(raisedSurfaceLevelOf(this), scheme).toQColor());
}

}  // namespace orvia
