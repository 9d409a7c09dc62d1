#include "orvia_ui/popups/popup_anchor.h"

#include <QAbstractScrollArea>
#include <QChildEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>

#include <cmath>
#include <utility>

#include "orvia_ui/controls/long_press_feedback.h"
#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/lists/sortable_items.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/press/press_region.h"
#include "orvia_ui/press/press_surface.h"
#include "orvia_ui/surfaces/card_surface.h"
#include "orvia_ui/surfaces/surface.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace orvia {

QString popupCloseLabel(const QWidget* widget) {
  WidgetThemeContext theme(const_cast<QWidget*>(widget));
  return UiLocalizations::of(theme).close();
}

namespace {

// The first press surface or press region of the control, depth first, decides whether the
// control is enabled; a control with neither is not.
bool popupControlEnabled(const QWidget* root) {
  if (!root) return false;
  std::vector<const QWidget*> order{root};
  for (const QWidget* w : root->findChildren<QWidget*>()) order.push_back(w);
  for (const QWidget* w : order) {
    if (auto* s = dynamic_cast<const PressSurface*>(w)) return s->enabled();
    if (auto* r = dynamic_cast<const PressRegion*>(w)) return r->enabled();
  }
  return false;
}

}  // namespace

PopupAnchor::PopupAnchor(ControlBuilder builder, ContentBuilder popupBuilder, PopupPlacement placement, bool bareSource,
                         QWidget* parent)
    : QWidget(parent), popupBuilder_(std::move(popupBuilder)), placement_(placement), bareSource_(bareSource) {
  control_ = builder([this]() { open(); }, this);
  watch(control_);
}

PopupAnchor::~PopupAnchor() { cancelPress(); }

void PopupAnchor::watch(QWidget* widget) {
  widget->installEventFilter(this);
  for (QWidget* w : widget->findChildren<QWidget*>()) w->installEventFilter(this);
}

QSize PopupAnchor::sizeHint() const { return control_ ? control_->sizeHint() : QSize(); }

void PopupAnchor::resizeEvent(QResizeEvent*) {
  if (control_) control_->setGeometry(rect());
}

// The control is placed by hand: when it asks for a new size (its text laid out anew), so does
// the anchor.
bool PopupAnchor::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    if (control_) control_->setGeometry(rect());
  }
  return QWidget::event(event);
}

bool PopupAnchor::canOpen() const { return !press_ && !route_ && popupControlEnabled(control_); }

std::optional<QRectF> PopupAnchor::sourceRect() const {
  if (!control_ || !control_->isVisible() || control_->size().isEmpty()) return std::nullopt;
  Navigator* nav = Navigator::of(this);
  const QPoint at = nav ? control_->mapTo(nav, QPoint(0, 0)) : control_->mapToGlobal(QPoint(0, 0));
  return QRectF(at, control_->size());
}

Color PopupAnchor::sourceColor() const {
  if (bareSource_) return Color::fromArgb(0);
  // The first surface of the control, depth first, gives the plate its starting colour.
  std::vector<QWidget*> order{control_};
  for (QWidget* w : control_->findChildren<QWidget*>()) order.push_back(w);
  for (QWidget* w : order) {
    std::optional<Color> found;
    if (auto* press = dynamic_cast<PressSurface*>(w)) found = press->config().color;
    else if (auto* surface = dynamic_cast<Surface*>(w)) found = surface->config().color.value_or(Color::fromArgb(0));
    else continue;
    if (found && found->a > 0) return *found;
    break;
  }
  // Under glass an uncoloured control lets the glass show from the start.
  if (LiquidGlassScope::of(this)) return Color::fromArgb(0);
  const ColorScheme scheme = colorSchemeOf(WidgetThemeContext(const_cast<PopupAnchor*>(this)));
  return colorOf(scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card, scheme);
}

void PopupAnchor::open() {
  if (route_) return;
  Navigator* nav = Navigator::of(this);
  if (!nav) return;
  QPointer<PopupAnchor> self(this);
  auto picture = std::make_shared<PopupSourceImage>();
  PopupRouteOptions options;
  options.bareSource = bareSource_;
  options.elevated = ElevatedSurfaceTheme::isIn(this);
  options.sourceColor = sourceColor();
  options.sourceImage = picture;
  auto route = std::make_unique<AnchoredPopupRoute>(
      [self]() -> std::optional<QRectF> { return self ? self->sourceRect() : std::nullopt; }, popupCloseLabel(this),
      popupBuilder_, placement_, options);
  AnchoredPopupRoute* raw = route.get();
  route_ = raw;
  routeWatch_.end();
  // Once the route is gone the anchor may open again and the picture is released.
  routeWatch_.add(raw->listenCompleted([self, raw, picture]() {
    picture->set(QImage());
    if (!self) return;
    if (self->route_ == raw) self->route_ = nullptr;
    self->setControlHidden(false);
  }));
  nav->push(std::move(route));
  // The control shows again as soon as the fold back has landed.
  routeWatch_.add(raw->animation().listenStatus([self](AnimationStatus status) {
    if (status == AnimationStatus::dismissed && self) self->setControlHidden(false);
  }));
  // The control is pictured after the popup's first frame, then hidden: the popup grows out of
  // the picture and folds back into it.
  FrameClock& clock = FrameClock::of(this);
  clock.addPostFrameCallback([self, raw, picture]() {
    if (self) self->capture(raw, picture);
  });
  clock.scheduleFrame();
}

void PopupAnchor::capture(AnchoredPopupRoute* route, const std::shared_ptr<PopupSourceImage>& picture) {
  // `route_` is cleared while its route is destroyed, so a match means it is alive.
  if (route_ != route || !route->isActive() || !control_ || control_->size().isEmpty()) return;
  // On a transparent ground: a grab would fill the window colour around a round control.
  QImage image = LiquidGlass::withoutPanes([this]() {
    const double dpr = control_->devicePixelRatioF();
    QImage picture(control_->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    control_->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
  });
  if (image.isNull()) return;
  picture->set(std::move(image));
  setControlHidden(true);
}

void PopupAnchor::setControlHidden(bool hidden) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  if (hidden) {
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
  } else {
    setGraphicsEffect(nullptr);
  }
}

bool PopupAnchor::insideScrollable() const {
  for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (qobject_cast<const QAbstractScrollArea*>(w)) return true;
  }
  return false;
}

void PopupAnchor::acceptPress() {
  pressDelay_.reset();
  if (!press_ || press_->pressed) return;
  press_->pressed = true;
  press_->moved = false;
  open();
  // The pressed control springs back while the popup grows out of it.
  QPointer<QWidget> target = press_->target;
  QPointer<PopupAnchor> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, target]() {
        if (!self) return;
        if (ElasticPress* elastic = ElasticPress::maybeOf(target ? target.data() : self.data())) elastic->release();
      },
      Qt::QueuedConnection);
}

void PopupAnchor::resetPress() {
  pressDelay_.reset();
  press_.reset();
}

void PopupAnchor::cancelPress() {
  const bool pressed = press_ && press_->pressed;
  resetPress();
  if (pressed && route_ && route_->carriedPress().cancel) route_->carriedPress().cancel();
}

bool PopupAnchor::eventFilter(QObject* watched, QEvent* event) {
  // Presses pass on to the control as well: its own press feedback starts and is then released.
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (press_ || me->button() != Qt::LeftButton || me->buttons() != Qt::LeftButton || !canOpen()) return false;
      const bool mouse = !me->pointingDevice() || me->pointingDevice()->type() == QInputDevice::DeviceType::Mouse;
      press_ = Press{me->globalPosition(), mouse ? 1.0 : 18.0, false, false, qobject_cast<QWidget*>(watched)};
      if (insideScrollable()) {
        pressDelay_ = std::make_unique<FrameDelay>(FrameClock::of(this), kScrollableDelay, [this]() { acceptPress(); });
      } else {
        acceptPress();
      }
      return false;
    }
    case QEvent::MouseMove: {
      if (!press_) return false;
      auto* me = static_cast<QMouseEvent*>(event);
      const QPointF at = me->globalPosition();
      const bool beyond = QLineF(press_->downAt, at).length() > press_->slop;
      if (!press_->pressed) {
        // A move beyond the slop before the delay ended is a scroll: no popup.
        if (beyond) resetPress();
        return false;
      }
      if (beyond) press_->moved = true;
      if (press_->moved && route_ && route_->carriedPress().slide) route_->carriedPress().slide(at);
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (!press_ || me->button() != Qt::LeftButton) return false;
      // A release before the delay ended still opens.
      acceptPress();
      const bool moved = press_ && press_->moved;
      resetPress();
      // Without a drag the popup stays open for a normal choice.
      if (moved && route_ && route_->carriedPress().release) route_->carriedPress().release(me->globalPosition());
      return false;
    }
    case QEvent::Hide:
      if (watched == control_) cancelPress();
      return false;
    default:
      return false;
  }
}

ContextMenuRegion::ContextMenuRegion(std::vector<PopupMenuItemPtr> items, QWidget* child, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), child_(child) {
  child->setParent(this);
  watch(child);
  sorting_ = SortableItem::watch(this, [this](std::optional<SortableItemState> state) {
    if (state && state->sorting) closeMenu();
  });
}

ContextMenuRegion::~ContextMenuRegion() { closeMenu(); }

void ContextMenuRegion::watch(QWidget* widget) {
  widget->installEventFilter(this);
  for (QWidget* w : widget->findChildren<QWidget*>()) w->installEventFilter(this);
}

void ContextMenuRegion::childEvent(QChildEvent* event) {
  if (event->added() && event->child()->isWidgetType()) watch(static_cast<QWidget*>(event->child()));
  QWidget::childEvent(event);
}

QSize ContextMenuRegion::sizeHint() const { return child_->sizeHint(); }

bool ContextMenuRegion::hasHeightForWidth() const { return child_->hasHeightForWidth(); }

int ContextMenuRegion::heightForWidth(int width) const { return child_->heightForWidth(width); }

void ContextMenuRegion::resizeEvent(QResizeEvent*) { child_->setGeometry(rect()); }

void ContextMenuRegion::setItems(std::vector<PopupMenuItemPtr> items) {
  items_ = std::move(items);
  if (items_.empty()) closeMenu();
}

namespace {

// A press of a finger, a pen or a pen's eraser end (mouse events Qt made from them included).
bool isTouchLike(const QPointerEvent* event) {
  const QPointingDevice* device = event->pointingDevice();
  if (!device) return false;
  switch (device->type()) {
    case QInputDevice::DeviceType::TouchScreen:
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
      return true;
    default:
      break;
  }
  const QPointingDevice::PointerType pointer = device->pointerType();
  return pointer == QPointingDevice::PointerType::Finger || pointer == QPointingDevice::PointerType::Pen ||
         pointer == QPointingDevice::PointerType::Eraser;
}

}  // namespace

bool ContextMenuRegion::longPressEvent(QObject* watched, QEvent* event) {
  auto* target = qobject_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin: {
      auto* pe = static_cast<QPointerEvent*>(event);
      if (!isTouchLike(pe) || pe->points().isEmpty()) return false;
      if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
        return false;
      }
      startLongPress(target, pe->points().first().globalPosition());
      return false;
    }
    case QEvent::MouseMove:
    case QEvent::TouchUpdate: {
      auto* pe = static_cast<QPointerEvent*>(event);
      if (longPress_ && longPress_->pending() && !pe->points().isEmpty()) {
        const QPointF moved = pe->points().first().globalPosition() - longPressAt_;
        if (std::hypot(moved.x(), moved.y()) > kTouchSlop) longPress_->cancel();
      }
      return longPressFired_;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      if (longPress_) longPress_->cancel();
      // The press that opened the menu does not also tap the row.
      return std::exchange(longPressFired_, false);
    }
    default:
      return false;
  }
}

void ContextMenuRegion::startLongPress(QWidget* target, QPointF global) {
  longPressTarget_ = target;
  longPressAt_ = global;
  longPressFired_ = false;
  longPress_ = std::make_unique<FrameDelay>(FrameClock::of(this), kLongPressTimeout, [this] { fireLongPress(); });
}

void ContextMenuRegion::fireLongPress() {
  if (!enabled() || SortableItem::isSorting(this)) return;
  longPressFired_ = true;
  // What the finger pressed lets go of the press without choosing.
  for (QWidget* w = longPressTarget_; w; w = w == this ? nullptr : w->parentWidget()) {
    if (auto* surface = dynamic_cast<PressSurface*>(w)) {
      surface->handlePointerEvent(
          PointerEvent{PointerEvent::Type::cancel, 1, PointerKind::mouse, QPointF(), FrameClock::of(this).currentFrameTime()});
    } else if (auto* region = dynamic_cast<PressRegion*>(w)) {
      region->cancelPress();
    }
  }
  LongPressFeedback::forLongPress(this);
  openAt(longPressAt_, true);
}

bool ContextMenuRegion::eventFilter(QObject* watched, QEvent* event) {
  // A row in sort mode offers no menu: it is being moved, not used.
  if (!enabled() || SortableItem::isSorting(this)) return false;
  if (longPressEvent(watched, event)) return true;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() != Qt::RightButton) return false;
      if (event->type() == QEvent::MouseButtonRelease) openAt(me->globalPosition(), false);
      return true;
    }
    case QEvent::ContextMenu:
      return true;  // handled by the secondary tap and the keys
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* ke = static_cast<QKeyEvent*>(event);
      const bool menuKey = ke->key() == Qt::Key_Menu || (ke->key() == Qt::Key_F10 && (ke->modifiers() & Qt::ShiftModifier));
      if (!menuKey) return false;
      if (event->type() == QEvent::KeyPress && !ke->isAutoRepeat()) openAt(mapToGlobal(QPointF(0, height())), true);
      return true;
    }
    default:
      return false;
  }
}

void ContextMenuRegion::openAt(QPointF globalPosition, bool avoidRegion) {
  Navigator* nav = Navigator::of(this);
  if (items_.empty() || !nav || size().isEmpty() || SortableItem::isSorting(this)) return;
  const QPointF at = nav->mapFromGlobal(globalPosition);
  const QRectF bounds(mapTo(nav, QPoint(0, 0)), size());
  PopupRouteOptions options;
  options.elevated = ElevatedSurfaceTheme::isIn(this);
  if (avoidRegion) options.avoid = bounds;
  const QRectF anchor(at, QSizeF(0, 0));
  auto items = items_;
  auto route = std::make_unique<AnchoredPopupRoute>(
      [anchor]() -> std::optional<QRectF> { return anchor; }, popupCloseLabel(this),
      [items](QWidget* parent) -> QWidget* { return new PopupMenu(items, std::nullopt, parent); },
      PopupPlacement::belowPoint, options);
  AnchoredPopupRoute* raw = route.get();
  route_ = raw;
  menuNavigator_ = nav;
  QPointer<ContextMenuRegion> self(this);
  nav->push(std::move(route)).then([self, raw](const QVariant&) {
    if (self && self->route_ == raw) self->route_ = nullptr;
  });
}

void ContextMenuRegion::closeMenu() {
  AnchoredPopupRoute* route = std::exchange(route_, nullptr);
  QPointer<Navigator> nav = std::exchange(menuNavigator_, nullptr);
  if (!route || !nav) return;
  // After the frame, and only while that route is still on top.
  FrameClock& clock = nav->clock();
  clock.addPostFrameCallback([nav, route]() {
    if (nav && nav->current() == route) nav->pop();
  });
  clock.scheduleFrame();
}

}  // namespace orvia
