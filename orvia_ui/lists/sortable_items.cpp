/*
 * Turns pointer presses and key strokes on rows into requests to the enclosing list, and animates
 * each row's trailing slot between its content and a sort handle. The page's sort flag reaches a
 * row through a scope; the row stores it with its index, republishes both to its content and
 * switches its press filter on or off. A filtered press goes to the list, which can run it through
 * RowDrag and ReorderDragStart to learn when the row lifts, follows, drops or returns. In the
 * slot, one controller value feeds pure functions for progress and layout, and their results place
 * the content and the handle. A handle exists only while sorting or while the slot still animates,
 * so code that uses it checks for null.
 */
#include "orvia_ui/lists/sortable_items.h"

#include <QChildEvent>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace orvia {
namespace {

struct SortModeValue {
  bool sorting = false;
  bool operator==(const SortModeValue&) const = default;
};

struct ReorderableListRef {
  ReorderableList* list = nullptr;
  bool operator==(const ReorderableListRef&) const = default;
};

// A missing device and the kinds not listed count as a mouse, so such a pointer lifts a row by
// moving, without the touch delay.
PointerKind pointerKindOf(const QMouseEvent& e) {
  const QPointingDevice* device = e.pointingDevice();
  if (!device) return PointerKind::mouse;
  switch (device->type()) {
    case QInputDevice::DeviceType::TouchScreen:
      return PointerKind::touch;
    case QInputDevice::DeviceType::TouchPad:
      return PointerKind::trackpad;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
      return PointerKind::stylus;
    default:
      return PointerKind::mouse;
  }
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

// ---- Scopes ----

void SortModeScope::provide(QWidget* host, bool sorting) { Scope<SortModeValue>::provide(host, {sorting}); }

// An empty result means that no scope was found, which differs from a scope that says false.
// SortableItem treats both as not sorting.
std::optional<bool> SortModeScope::maybeOf(const QWidget* widget) {
  const SortModeValue* v = Scope<SortModeValue>::find(widget);
  if (!v) return std::nullopt;
  return v->sorting;
}

Subscription SortModeScope::watch(QWidget* widget, std::function<void(std::optional<bool>)> onChange) {
  return Scope<SortModeValue>::watch(widget, [onChange = std::move(onChange)](const SortModeValue* v, AspectMask) {
    onChange(v ? std::optional<bool>(v->sorting) : std::nullopt);
  });
}

void ReorderableList::provide(QWidget* host, ReorderableList* list) { Scope<ReorderableListRef>::provide(host, {list}); }

// Null when no scope is found and also when a scope was provided with a null list, so callers need
// only one check.
ReorderableList* ReorderableList::maybeOf(const QWidget* widget) {
  const ReorderableListRef* ref = Scope<ReorderableListRef>::find(widget);
  return ref ? ref->list : nullptr;
}

std::optional<SortableItemState> SortableItem::maybeOf(const QWidget* widget) {
  const SortableItemState* s = Scope<SortableItemState>::find(widget);
  if (!s) return std::nullopt;
  return *s;
}

Subscription SortableItem::watch(QWidget* widget, std::function<void(std::optional<SortableItemState>)> onChange) {
  return Scope<SortableItemState>::watch(widget, [onChange = std::move(onChange)](const SortableItemState* s, AspectMask) {
    onChange(s ? std::optional<SortableItemState>(*s) : std::nullopt);
  });
}

bool SortableItem::isSorting(const QWidget* widget) {
  const auto s = maybeOf(widget);
  return s && s->sorting;
}

// ---- Drag start ----

ReorderDragStart::ReorderDragStart(FrameClock& clock, const PointerEvent& down, std::function<void()> onLift)
    : kind_(down.kind), down_(down.position), onLift_(std::move(onLift)) {
  // Only touch and stylus get a timer. For a mouse or trackpad delay_ stays null, which is why the
  // other methods test it before use.
  if (!immediate(kind_)) delay_ = std::make_unique<FrameDelay>(clock, kTouchDelay, [this]() { lift(); });
}

void ReorderDragStart::move(QPointF position) {
  if (state_ != State::waiting) return;
  if (immediate(kind_)) {
    // Only vertical travel counts here, so a mouse dragged sideways along the row never lifts it.
    // The touch branch below measures the straight-line distance in any direction.
    if (std::abs(position.y() - down_.y()) >= kPrecisePointerHitSlop) lift();
    return;
  }
  // A finger that wanders before the delay is scrolling, not lifting.
  if (QLineF(down_, position).length() > kTouchSlop) {
    state_ = State::gaveUp;
    delay_.reset();
  }
}

// A lifted drag keeps its state; only a waiting one turns into gaveUp. The timer is stopped in
// either case.
void ReorderDragStart::cancel() {
  if (state_ == State::waiting) state_ = State::gaveUp;
  if (delay_) delay_->cancel();
}

void ReorderDragStart::lift() {
  if (state_ != State::waiting) return;
  // The state changes before the callback runs, so a second call, from the timer or a further
  // move, returns at the check above and onLift runs at most once.
  state_ = State::lifted;
  if (delay_) delay_->cancel();
  // The local copy keeps the callable alive while it runs, even if the call destroys this object.
  auto onLift = onLift_;
  if (onLift) onLift();
}

RowDrag::RowDrag(FrameClock& clock, std::size_t index, const PointerEvent& down, double rowTop, std::function<void()> onLift)
    : index_(index), grab_(down.position.y() - rowTop), start_(clock, down, [this, onLift = std::move(onLift)]() {
        lifted_ = true;
        if (onLift) onLift();
      }) {}

RowDrag::Step RowDrag::pointer(PointerEvent::Type type, QPointF local) {
  switch (type) {
    case PointerEvent::Type::down:
      return Step::none;
    case PointerEvent::Type::move:
      // A mouse move can lift the row inside this call, so the very event that passes the slop
      // already returns follow. After a touch has given up, every further move returns putBack.
      start_.move(local);
      if (start_.state() == ReorderDragStart::State::gaveUp) return Step::putBack;
      return lifted_ ? Step::follow : Step::none;
    case PointerEvent::Type::up:
      // Returned whether or not the row had lifted; lifted() tells the two cases apart.
      return Step::drop;
    case PointerEvent::Type::cancel:
      return Step::putBack;
  }
  return Step::none;
}

ReorderDragStartListener::ReorderDragStartListener(QWidget* target, std::size_t index, bool enabled)
    : target_(target), index_(index), enabled_(false) {
  // enabled_ starts as false so that this call sees a change and installs the filters; starting
  // with the wanted value would make setEnabled return early.
  setEnabled(enabled);
}

// Takes the filters off and cancels a drag in progress. This walks target_'s children, so the
// target must still exist; in SortableItem it does, because members are destroyed before the
// QWidget base.
ReorderDragStartListener::~ReorderDragStartListener() { setEnabled(false); }

namespace {
void installOnTree(QWidget* root, QObject* filter, bool install) {
  if (install) {
    root->installEventFilter(filter);
  } else {
    root->removeEventFilter(filter);
  }
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (install) {
      w->installEventFilter(filter);
    } else {
      w->removeEventFilter(filter);
    }
  }
}
}  // namespace

void ReorderDragStartListener::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Presses on any widget of the row start the drag, so every descendant is watched.
  installOnTree(target_, this, enabled);
  // Switching off in mid-drag means that the release will no longer pass through the filter, so
  // the list gets a cancel in its place. That event carries no position, only its type.
  if (!enabled && following_) {
    PointerEvent cancel;
    cancel.type = PointerEvent::Type::cancel;
    following_->reorderPointer(cancel);
    following_ = nullptr;
  }
}

bool ReorderDragStartListener::eventFilter(QObject* watched, QEvent* event) {
  if (!enabled_) return false;
  switch (event->type()) {
    case QEvent::ChildAdded: {
      // Content added after enabling is watched too. A child may arrive with a subtree of its own,
      // so the whole tree is walked; Qt keeps a filter installed once even if it is installed
      // again.
      if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) installOnTree(w, this, true);
      return false;
    }
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double click, so without this case that press
    // would not start a drag.
    case QEvent::MouseButtonDblClick: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      ReorderableList* list = ReorderableList::maybeOf(target_);
      if (!list) return false;
      PointerEvent down;
      down.type = PointerEvent::Type::down;
      down.kind = pointerKindOf(*e);
      // Screen coordinates stay comparable between events even when the watched widget itself
      // moves, as a dragged row may.
      down.position = e->globalPosition();
      down.time = milliseconds(static_cast<long long>(e->timestamp()));
      following_ = list;
      list->startItemDragReorder(index_, down);
      // Consuming the press keeps buttons and other controls in the row from reacting to it while
      // the page is sorting.
      return true;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      // Moves and releases that do not belong to a press handed to a list go on to the widget as
      // usual.
      if (!following_) return false;
      auto* e = static_cast<QMouseEvent*>(event);
      PointerEvent p;
      p.type = event->type() == QEvent::MouseMove ? PointerEvent::Type::move : PointerEvent::Type::up;
      p.kind = pointerKindOf(*e);
      p.position = e->globalPosition();
      p.time = milliseconds(static_cast<long long>(e->timestamp()));
      ReorderableList* list = following_;
      // Cleared before the list handles the release: if the drop switches this listener off,
      // setEnabled finds nothing to follow and sends no cancel after the up.
      if (p.type == PointerEvent::Type::up) following_ = nullptr;
      list->reorderPointer(p);
      return true;
    }
    default:
      (void)watched;
      return false;
  }
}

// ---- SortableItem ----

SortableItem::SortableItem(std::size_t index, QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  child_->setParent(this);
  state_.index = index;
  state_.sorting = SortModeScope::maybeOf(this).value_or(false);
  // The listener has to exist before the watch below is set up, as the watch callback uses it.
  // sortMode_ is declared after listener_, so on destruction the watch also ends first.
  listener_ = std::make_unique<ReorderDragStartListener>(this, index, state_.sorting);
  publish();
  sortMode_ = SortModeScope::watch(this, [this](std::optional<bool> sorting) {
    state_.sorting = sorting.value_or(false);
    listener_->setEnabled(state_.sorting);
    publish();
  });
}

void SortableItem::setIndex(std::size_t index) {
  if (state_.index == index) return;
  state_.index = index;
  // The listener reads its index only at a press, so a drag already running keeps the index it
  // started with.
  listener_->setIndex(index);
  publish();
}

void SortableItem::publish() { Scope<SortableItemState>::provide(this, state_); }

QSize SortableItem::sizeHint() const { return child_->sizeHint(); }
bool SortableItem::hasHeightForWidth() const { return child_->hasHeightForWidth(); }
int SortableItem::heightForWidth(int width) const { return child_->heightForWidth(width); }
// There is no layout object: the child fills the row, and the size hints above are the child's
// own.
void SortableItem::resizeEvent(QResizeEvent*) { child_->setGeometry(rect()); }

// ---- SortHandle ----

double sortHandleFillOpacity(bool grabbed, bool focused) { return grabbed ? 0.16 : focused ? 0.12 : 0.0; }

// All measures are taken from the centre of the box. In a 48 x 48 box the centre is 24, so the
// lines run from x 15 to 33 at y 18, 24 and 30, inside a circle of radius 20.
void paintSortHandle(QPainter& p, const QRectF& box, const SortHandleLook& look, double fillOpacity, bool grabbed) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = box.center();
  if (fillOpacity > 0) {
    QColor fill = look.circle;
    fill.setAlphaF(fill.alphaF() * fillOpacity);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(c, 20, 20);
  }
  QPen pen(grabbed ? look.grabbedIcon : look.icon, 2);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  for (double dy : {-6.0, 0.0, 6.0}) p.drawLine(QPointF(c.x() - 9, c.y() + dy), QPointF(c.x() + 9, c.y() + dy));
  p.restore();
}

SortHandle::SortHandle(std::size_t index, QWidget* parent)
    : QWidget(parent), index_(index), theme_(this, [this]() { update(); }) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::OpenHandCursor);
  setFixedSize(kSide, kSide);
}

SortHandle::~SortHandle() {
  // The pending callback captures this, so it must not outlive the handle. The clock that gave out
  // the id is remembered for this call.
  if (reveal_ != 0) revealClock_->cancelPostFrameCallback(reveal_);
}

// The index is always taken over, but only a focused handle asks to be revealed. A row that moved
// down passes atEnd as true, one that moved up false. A newer move replaces the pending callback,
// so at most one waits.
void SortHandle::setIndex(std::size_t index) {
  if (index_ == index) return;
  const bool grew = index > index_;
  index_ = index;
  if (!hasFocus()) return;
  // The row moved under the keyboard: keep it in view once the move is laid out.
  if (reveal_ != 0) revealClock_->cancelPostFrameCallback(reveal_);
  FrameClock& clock = FrameClock::of(this);
  revealClock_ = &clock;
  reveal_ = clock.addPostFrameCallback([this, grew]() {
    // Zero means that nothing is pending. index_ is read here, when the callback runs, so the list
    // is asked for the row's current place.
    reveal_ = 0;
    if (ReorderableList* list = ReorderableList::maybeOf(this)) list->revealItem(index_, grew);
  });
  clock.scheduleFrame();
}

AccessibleNode SortHandle::accessibleNode() const {
  AccessibleNode node;
  node.role = QAccessible::Button;
  const UiLocalizations* l10n = theme_.uiLocalizations();
  node.name = l10n ? l10n->sort() : QStringLiteral("Sort");
  node.focusable = true;
  return node;
}

void SortHandle::setGrabbed(bool grabbed) {
  if (grabbed_ == grabbed) return;
  grabbed_ = grabbed;
  animateFill();
}

void SortHandle::animateFill() {
  const double target = sortHandleFillOpacity(grabbed_, hasFocus());
  if (!fill_) {
    fill_ = std::make_unique<AnimationController>(FrameClock::of(this), milliseconds(200));
    fillTick_ = fill_->listen([this]() { update(); });
  }
  fill_->animateTo(target, motionDuration(theme_, milliseconds(200)));
  // The line colour follows grabbed_ at once and not the animation, so a repaint is needed even if
  // the fill value does not move.
  update();
}

void SortHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ThemeDataPtr theme = Theme::of(theme_);
  SortHandleLook look;
  if (theme) {
    const ColorScheme& s = theme->colorScheme();
    look.circle = s.onSurface.toQColor();
    look.icon = s.onSurfaceVariant.toQColor();
    look.grabbedIcon = s.primary.toQColor();
  } else {
    look.circle = look.icon = palette().color(QPalette::WindowText);
    look.grabbedIcon = palette().color(QPalette::Highlight);
  }
  paintSortHandle(p, QRectF(rect()), look, fillOpacity(), grabbed_);
}


void SortHandle::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (isActivationKey(key)) {
    // Auto-repeat is swallowed without effect; otherwise holding the key down would keep grabbing
    // and releasing the row.
    if (!e->isAutoRepeat()) setGrabbed(!grabbed_);
    e->accept();
    return;
  }
  // Without a grab the arrow keys are left to the parent widgets.
  if (!grabbed_) {
    e->ignore();
    return;
  }
  int step = 0;
  switch (key) {
    case Qt::Key_Escape:
      // Escape only lets go; moves already made stay.
      setGrabbed(false);
      e->accept();
      return;
    case Qt::Key_Up:
      step = -1;
      break;
    case Qt::Key_Down:
      step = 1;
      break;
    // Sideways arrows are swallowed during a grab, so they do not reach the parents while the row
    // is held.
    case Qt::Key_Left:
    case Qt::Key_Right:
      e->accept();
      return;
    default:
      e->ignore();
      return;
  }
  e->accept();
  ReorderableList* list = ReorderableList::maybeOf(this);
  if (!list) return;
  // Signed arithmetic lets index 0 with step -1 become -1 and be rejected, where an unsigned value
  // would wrap round. With 5 items, Down on index 4 gives 5 and is rejected as well. The key was
  // accepted before these checks, so it stops here even at the ends of the list.
  const auto target = std::int64_t(index_) + step;
  if (target < 0 || target >= std::int64_t(list->reorderItemCount())) return;
  // index_ is not changed here; the handle learns its new place through setIndex.
  list->reorderItem(index_, std::size_t(target));
}

void SortHandle::keyReleaseEvent(QKeyEvent* e) {
  if (isActivationKey(e->key())) {
    e->accept();
    return;
  }
  e->ignore();
}

void SortHandle::focusInEvent(QFocusEvent* e) {
  animateFill();
  QWidget::focusInEvent(e);
}

void SortHandle::focusOutEvent(QFocusEvent* e) {
  // Losing focus ends the grab. The field is set directly because animateFill follows in any case,
  // and going through setGrabbed would start it twice.
  grabbed_ = false;
  animateFill();
  QWidget::focusOutEvent(e);
}

// ---- Trailing slot ----

SortableSlotProgress sortableSlotProgress(double t, bool sorting) {
  static const Curve handleIn =
      Curve::spring(SpringDescription::fromDurationBounce(0.35, 0.55), 0.65);
  SortableSlotProgress p;
  if (sorting) {
    p.width = Curve::interval(0, 0.5, curves::easeOutCubic()).transform(t);
    p.scale = 1 - Curve::interval(0, 0.2, curves::easeIn()).transform(t);
    p.handle = handleIn.transform(t);
  } else {
    p.width = 1 - Curve::interval(0.2, 0.8, curves::easeInOutCubic()).transform(1 - t);
    p.scale = Curve::interval(0.4, 1.0, curves::easeOutBack()).transform(1 - t);
    p.handle = Curve::interval(0.55, 1.0, curves::easeOut()).transform(t);
  }
  return p;
}

// With 24 x 24 content, a 48 x 48 handle and progress 0.5 the slot is 36 wide and 48 high. Left to
// right, the content stands at (12, 12) and the handle at (-12, 0), so both keep their right edge
// at 36. The height does not animate: it takes the larger value as soon as there is a handle.
SortableSlotLayout layoutSortableSlot(QSizeF trailing, std::optional<QSizeF> handle, double widthProgress,
                                      bool rightToLeft) {
  SortableSlotLayout out;
  double width = trailing.width();
  double height = trailing.height();
  if (handle) {
    // Left empty for equal widths, so that tick does not count a relayout when nothing can move.
    if (handle->width() != trailing.width()) out.widthProgress = widthProgress;
    width = lerp(trailing.width(), handle->width(), widthProgress);
    height = std::max(height, handle->height());
  }
  out.size = QSizeF(width, height);
  const auto place = [&](QSizeF child) {
    return QPointF(rightToLeft ? 0.0 : width - child.width(), (height - child.height()) / 2);
  };
  out.trailing = place(trailing);
  if (handle) out.handle = place(*handle);
  return out;
}

// Paints the trailing content scaled about its centre; nothing at scale 0.
class SortableTrailing::ScaleEffect : public QGraphicsEffect {
 public:
  using QGraphicsEffect::QGraphicsEffect;
  void setScale(double s) {
    if (s == scale_) return;
    scale_ = s;
    update();
  }

 protected:
  void draw(QPainter* painter) override {
    if (scale_ <= 0) return;
    // At rest the content is drawn directly, without going through a scaled pixmap.
    if (scale_ == 1) {
      drawSource(painter);
      return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QPointF c = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(c);
    painter->scale(scale_, scale_);
    painter->translate(-c);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
  }

 private:
  double scale_ = 1;
};

SortableTrailing::SortableTrailing(SortableItemState item, QWidget* trailing, QWidget* parent)
    : QWidget(parent), item_(item), trailing_(trailing) {
  // An empty widget stands in for missing content, so the other methods can use trailing_ without
  // a null check.
  if (!trailing_) {
    trailing_ = new QWidget;
    trailing_->setFixedSize(0, 0);
  }
  trailing_->setParent(this);
  trailing_->show();
  scale_ = new ScaleEffect(trailing_);
  trailing_->setGraphicsEffect(scale_);
  AnimationController::Options o;
  o.duration = milliseconds(650);
  o.reverseDuration = milliseconds(420);
  o.value = item.sorting ? 1.0 : 0.0;
  controller_ = std::make_unique<AnimationController>(FrameClock::of(this), o);
  tick_ = controller_->listen([this]() { tick(); });
  status_ = controller_->listenStatus([this](AnimationStatus s) { statusChanged(s); });
  // The handle has to be there before the layout is computed, because its size is part of it. The
  // controller already starts at its end value, so a new row shows its state without animating.
  syncHandle();
  excludeTrailing(item.sorting);
  layout_ = computeLayout();
  place();
}

SortableTrailing::~SortableTrailing() = default;

void SortableTrailing::setItem(SortableItemState item) {
  const bool sortingChanged = item.sorting != item_.sorting;
  item_ = item;
  if (handle_) handle_->setIndex(item.index);
  if (!sortingChanged) return;
  // A row not on screen (still being built, or staged before its page shows) takes its place
  // at once: nothing to animate from, and a grab of a hidden widget lays out its whole window
  // first (a list of thousands of rows became quadratic to build).
  const bool onScreen = isVisible();
  if (item.sorting && onScreen && !trailing_->isHidden()) {
    // The picture must be taken before tick below, which hides the content.
    shrinking_ = trailing_->grab();
  } else {
    shrinking_ = QPixmap();
  }
  excludeTrailing(item.sorting);
  if (!onScreen) {
    controller_->stop();
    controller_->setValue(item.sorting ? 1.0 : 0.0);
  } else if (item.sorting) {
    controller_->forward();
  } else {
    controller_->reverse();
  }
  // Comes after the controller call because it asks whether an animation is running. On leaving,
  // the running reverse keeps the handle so that it can slide out; off screen nothing runs and the
  // handle goes at once.
  syncHandle();
  tick();
}

// Must be called with true only when the content is not yet excluded, since a second call would
// save NoFocus as the policy to restore. setItem ensures this by returning early when the flag is
// unchanged.
void SortableTrailing::excludeTrailing(bool excluded) {
  trailing_->setAttribute(Qt::WA_TransparentForMouseEvents, excluded);
  if (excluded) {
    savedFocus_.clear();
    std::vector<QWidget*> tree{trailing_};
    for (QWidget* w : trailing_->findChildren<QWidget*>()) tree.push_back(w);
    for (QWidget* w : tree) {
      savedFocus_.emplace_back(w, w->focusPolicy());
      w->setFocusPolicy(Qt::NoFocus);
      if (w->hasFocus()) w->clearFocus();
    }
    return;
  }
  for (auto& [w, policy] : savedFocus_) {
    // The guarded pointer is null for a widget deleted while sorting was on, and such an entry is
    // skipped.
    if (w) w->setFocusPolicy(policy);
  }
  savedFocus_.clear();
}

void SortableTrailing::syncHandle() {
  const bool wanted = item_.sorting || controller_->isAnimating();
  if (wanted && !handle_) {
    handle_ = new SortHandle(item_.index, this);
    handle_->show();
  } else if (!wanted && handle_) {
    delete handle_;
    handle_ = nullptr;
  }
}

void SortableTrailing::statusChanged(AnimationStatus s) {
  if (s != AnimationStatus::completed && s != AnimationStatus::dismissed) return;
  // The handle leaves once it has slid out.
  syncHandle();
  tick();
}

SortableSlotLayout SortableTrailing::computeLayout() const {
  const SortableSlotProgress p = sortableSlotProgress(controller_->value(), item_.sorting);
  std::optional<QSizeF> handle;
  if (handle_) handle = QSizeF(handle_->sizeHint());
  return layoutSortableSlot(QSizeF(trailing_->sizeHint().expandedTo(trailing_->minimumSize())), handle, p.width,
                            layoutDirection() == Qt::RightToLeft);
}

void SortableTrailing::tick() {
  const SortableSlotLayout next = computeLayout();
  // A tick lays the row out again only while the width moves; the rest is paint. A handle
  // that came or went changes the size once.
  const bool widthMoved = layout_.widthProgress && next.widthProgress && *next.widthProgress != *layout_.widthProgress;
  const bool resized = next.size != layout_.size;
  // Stored before updateGeometry, because the parent layout then asks sizeHint, which reads
  // layout_.
  layout_ = next;
  if (widthMoved) ++relayouts_;
  if (widthMoved || resized) updateGeometry();
  place();
}

// Works from the actual widget size, which the parent may set differently from the size hint. With
// a 48 wide slot and handle and p.handle at 0.25, the shift is 36: the handle stands at x 36 left
// to right, or at -36 right to left, and slides in towards 0.
void SortableTrailing::place() {
  const SortableSlotProgress p = sortableSlotProgress(controller_->value(), item_.sorting);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double w = width(), h = height();
  const QSize t = trailing_->sizeHint().expandedTo(trailing_->minimumSize());
  trailing_->setGeometry(int(std::round(rtl ? 0 : w - t.width())), int(std::round((h - t.height()) / 2)), t.width(),
                         t.height());
  scale_->setScale(p.scale);
  // While sorting only the handle is hit, and the content is out of the accessibility tree
  // (its picture shrinks away); once sorting ends it is back at once, hit when it shows.
  trailing_->setAttribute(Qt::WA_TransparentForMouseEvents, item_.sorting || p.scale <= 0);
  trailing_->setVisible(!item_.sorting);
  if (!shrinking_.isNull()) {
    // The picture is dropped once it has shrunk to nothing or sorting ends; the update then also
    // clears its last frame.
    if (!item_.sorting || p.scale <= 0) shrinking_ = QPixmap();
    update();
  }
  if (handle_) {
    const QSize hs = handle_->sizeHint();
    const double shift = (1 - p.handle) * hs.width() * (rtl ? -1 : 1);
    handle_->setGeometry(int(std::round((rtl ? 0 : w - hs.width()) + shift)), int(std::round((h - hs.height()) / 2)),
                         hs.width(), hs.height());
  }
}

QSize SortableTrailing::sizeHint() const {
  // Rounded up so that a fractional width in mid-animation, such as 36.4, gets 37 pixels and not
  // too few.
  return QSize(int(std::ceil(layout_.size.width())), int(std::ceil(layout_.size.height())));
}

void SortableTrailing::resizeEvent(QResizeEvent*) { place(); }

void SortableTrailing::paintEvent(QPaintEvent*) {
  if (shrinking_.isNull()) return;
  // The picture exists only while sorting, so the entering curve is used directly.
  const double s = sortableSlotProgress(controller_->value(), true).scale;
  if (s <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The hidden content still gets its geometry from place, which is how the picture stays where
  // the content stood as the slot changes width.
  const QRectF r = trailing_->geometry();
  p.translate(r.center());
  p.scale(s, s);
  p.translate(-r.center());
  p.drawPixmap(r.topLeft(), shrinking_);
}

void SortableTrailing::changeEvent(QEvent* e) {
  // The side on which the children stand depends on the direction, so layout and positions are
  // worked out again.
  if (e->type() == QEvent::LayoutDirectionChange) tick();
  QWidget::changeEvent(e);
}

}  // namespace orvia
