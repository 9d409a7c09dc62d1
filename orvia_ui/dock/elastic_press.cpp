/*
 * Swells and pulls a control while it is pressed, hovered or dragged, by painting a stage widget
 * through a transform. An event filter observes the content's mouse events and turns them into
 * targets for four springs, whose listeners end in moved(): it installs or drops the paint effect,
 * renews the mask and notifies followers. The springs are created together on first use, and until
 * then the getters report rest. Presses on the swollen rim outside the box arrive at the press
 * widget's own handlers and are sent on to the content.
 */
#include "orvia_ui/dock/elastic_press.h"

#include <QApplication>
#include <QChildEvent>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "orvia_ui/runtime/frame_clock.h"

namespace orvia {

// A 200 by 40 surface with a grow distance of 16 gets g = 0.08, so full lift paints it 216 by
// 43.2. A 40 by 40 one would get 0.4, is held at 0.25 and paints 50 by 50. An empty surface has no
// side to divide by and is only moved.
QTransform elasticTransformOf(QRectF surface, double lift, QPointF pull, double growDistance) {
  const double longer = std::max(surface.width(), surface.height());
  if (longer <= 0) return QTransform::fromTranslate(pull.x(), pull.y());
  const double g = std::min(growDistance / longer, 0.25);
  const double base = 1 + lift * g;
  const double sx = (1 + (surface.width() > 0 ? std::abs(pull.x()) / surface.width() * 0.5 : 0)) * base;
  const double sy = (1 + (surface.height() > 0 ? std::abs(pull.y()) / surface.height() * 0.5 : 0)) * base;
  const QPointF c = surface.center();
  // The c·(1 - s) part keeps the centre fixed under the scale, so the pull alone moves it.
  return QTransform(sx, 0, 0, sy, c.x() * (1 - sx) + pull.x(), c.y() * (1 - sy) + pull.y());
}

// With a 200 by 40 box at full lift and a grow distance of 16, the painted area runs from -8 to
// 208 across. A press at (-5, 20) reaches the content at (0, 20); one at (-9, 20) misses.
std::optional<QPointF> elasticHitPoint(QPointF point, QSizeF size, double lift, QPointF pull,
                                       const QTransform& transform) {
  const QRectF bounds(QPointF(0, 0), size);
  if (bounds.contains(point)) return point;
  if (lift == 0 && pull.isNull()) return std::nullopt;
  if (!transform.map(QPolygonF(bounds)).containsPoint(point, Qt::OddEvenFill)) return std::nullopt;
  // The inner max keeps the upper bound from falling below 0 for an empty box, since std::clamp
  // needs its bounds in order.
  return QPointF(std::clamp(point.x(), 0.0, std::max(0.0, size.width() - 1e-10)),
                 std::clamp(point.y(), 0.0, std::max(0.0, size.height() - 1e-10)));
}

QPointF elasticPullOf(QPointF local, QPointF anchor, double limit) {
  const QPointF d = local - anchor;
  if (limit <= 0) return QPointF();
  return QPointF(rubberBand(d.x(), limit), rubberBand(d.y(), limit));
}

// Paints the stage through the press transform; installed only while one is in force.
class ElasticPress::Effect : public QGraphicsEffect {
 public:
  explicit Effect(ElasticPress* owner) : owner_(owner) {}
  // Qt hands over either a dirty part in the stage's own coordinates or the stage's whole
  // rectangle in its parent's, while the transform works in the stage's own: cover both readings
  // (a little extra repaint is harmless, a missed one leaves stale pixels).
  QRectF boundingRectFor(const QRectF& rect) const override {
    const QTransform t = owner_->currentTransform();
    const QRectF own = t.mapRect(rect).united(rect);
    const QRectF whole(QPointF(0, 0), rect.size());
    return own.united(t.mapRect(whole).united(whole).translated(rect.topLeft()));
  }

 protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull()) return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Combined with the painter's transform, not set in its place, so the stage stays where its
    // parent put it.
    painter->setTransform(owner_->currentTransform(), true);
    painter->drawPixmap(offset, source);
    painter->restore();
  }

 private:
  ElasticPress* owner_;
};

namespace {
// The stage holds the content at the layout box and carries the transform effect, so that the
// content keeps any effect of its own.
class ElasticStage : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void resizeEvent(QResizeEvent*) override {
    for (QObject* child : children()) {
      if (auto* w = qobject_cast<QWidget*>(child)) w->setGeometry(rect());
    }
  }
};
}  // namespace

ElasticPress::ElasticPress(QWidget* content, ElasticPressConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), content_(new ElasticStage(this)) {
  if (content) {
    // Reparenting hides a widget, hence the show(). A content without a size hint reports (-1,
    // -1), which expandedTo turns into an empty box.
    content->setParent(content_);
    content->show();
    box_ = content->sizeHint().expandedTo(QSize(0, 0));
  }
  // Runs after the content has joined the stage, so the recursion reaches the content's existing
  // children as well; later ones come in through ChildAdded.
  watch(content_);
  setLayoutGeometry(QRect(pos(), box_));
}

ElasticPress::~ElasticPress() {
  if (effect_) content_->setGraphicsEffect(nullptr);  // it reads this press
  // The content goes first, while this press is whole: its hovers take their counts back.
  dying_ = true;
  // With dying_ set, the hover(false) calls from hovers destroyed along with the content return at
  // once and start no spring.
  delete content_.data();
  springWatch_.end();
  followers_.notify();
}

ElasticPress* ElasticPress::maybeOf(const QWidget* widget) {
  // The search starts at the parent, so a press never counts as its own enclosing press. The class
  // declares no Q_OBJECT, so the match needs dynamic_cast.
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* press = dynamic_cast<ElasticPress*>(w)) return press;
  }
  return nullptr;
}

// Works from the innermost press outward, feeding each result into the next transform. For a 20 by
// 20 widget at (50, 10) in a 200 by 40 stage at full lift with a grow distance of 16, the x range
// 50 to 70 becomes 46 to 67.6, which is -4 to 17.6 in the widget's own coordinates.
QRectF ElasticPress::paintBoundsOf(const QWidget* widget) {
  QRectF r(QPointF(0, 0), widget->size());
  QPolygonF poly(r);
  bool any = false;
  for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
    auto* press = dynamic_cast<ElasticPress*>(w);
    if (!press || !press->isTransformed()) continue;
    // mapTo gives the layout position and knows nothing of graphics effects, so the transform is
    // applied by hand in stage coordinates.
    const QPointF at = widget->mapTo(press->content_, QPointF(0, 0));
    poly = press->currentTransform().map(poly.translated(at)).translated(-at);
    any = true;
  }
  return any ? poly.boundingRect() : r;
}

// The enclosing presses are collected once, at the call. A widget that moves under another press
// has to subscribe again.
Subscription ElasticPress::followPresses(const QWidget* widget, std::function<void()> onChange) {
  auto subs = std::make_shared<Lifetime>();
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* press = dynamic_cast<ElasticPress*>(w)) subs->add(press->followers_.listen(onChange));
  }
  return Subscription([subs]() { subs->end(); });
}

void ElasticPress::setConfig(ElasticPressConfig config) {
  config_ = std::move(config);
  if (!config_.enabled && hover_) hover_->springTo(springs::settle(), 0);
  moved();
}

void ElasticPress::setLayoutGeometry(const QRect& box) {
  // The box and overflow must be set before setGeometry, because the resize event it sends places
  // the content from them.
  box_ = box.size();
  overflow_ = overflowOf(box_, config_);
  setGeometry(box.adjusted(-overflow_, -overflow_, overflow_, overflow_));
  // Needed besides the resize event, which does not come when only the position changed or while
  // the widget is hidden.
  placeContent();
}

// Half the growth falls on either side, plus room for the pull and its stretch. A 200 by 40 box
// with the default config gives 16 / 2 + 8.75 * 1.6 = 22, and one spare pixel makes 23.
int ElasticPress::overflowOf(QSize box, const ElasticPressConfig& config) {
  const double longer = std::max(box.width(), box.height());
  const double shorter = std::min(box.width(), box.height());
  const double reach = config.reach.value_or(0.21875 * shorter);
  return static_cast<int>(std::ceil(std::min(config.growDistance, 0.25 * longer) / 2 + reach * 1.6)) + 1;
}

void ElasticPress::followHolder(QWidget* holder) {
  if (!holder->parentWidget()) return;
  setLayoutGeometry(holder->geometry());
  if (holder->isVisible() && !isVisible()) {
    // The two calls together put the press directly above the holder: first it goes right below,
    // then the holder goes below it. Stacking works only between siblings.
    stackUnder(holder);
    holder->stackUnder(this);
    show();
  } else if (!holder->isVisible() && isVisible()) {
    hide();
  }
}

QRect ElasticPress::layoutGeometry() const { return geometry().adjusted(overflow_, overflow_, -overflow_, -overflow_); }

QSize ElasticPress::sizeHint() const { return box_ + QSize(2 * overflow_, 2 * overflow_); }

void ElasticPress::resizeEvent(QResizeEvent*) { placeContent(); }

void ElasticPress::placeContent() {
  content_->setGeometry(contentRect());
  moved();
}

QRectF ElasticPress::surface() const {
  const QSizeF size(box_);
  if (config_.boundsOf) {
    const QRectF r = config_.boundsOf(size);
    // An empty rectangle from the config falls back to the whole box, so the transform still has
    // sides to work with.
    if (!r.isEmpty()) return r;
  }
  return QRectF(QPointF(0, 0), size);
}

double ElasticPress::pressValue() const { return lift_ ? lift_->value() : 0.0; }
double ElasticPress::lift() const {
  const double l = pressValue();
  const double h = hover_ ? hover_->value() : 0.0;
  // Hover fills a share of what the press leaves free: a press of 0.5 with a hover of 0.4 gives
  // 0.7, and a full press stays at 1.
  return l + (1 - l) * h;
}
QPointF ElasticPress::pull() const { return QPointF(pullX_ ? pullX_->value() : 0.0, pullY_ ? pullY_->value() : 0.0); }
QTransform ElasticPress::currentTransform() const {
  return elasticTransformOf(surface(), lift(), pull(), config_.growDistance);
}
bool ElasticPress::isTransformed() const { return lift() != 0 || !pull().isNull(); }

void ElasticPress::watch(QObject* object) {
  // Installing the same filter twice on an object does not make it run twice, so meeting a child
  // again does no harm.
  object->installEventFilter(this);
  for (QObject* child : object->children()) {
    if (child->isWidgetType()) watch(child);
  }
}

void ElasticPress::swell(QPointF origin) {
  // All four springs are made in this one step, so a non-null lift_ is enough for other methods to
  // use the rest.
  if (!lift_) {
    FrameClock& clock = FrameClock::of(this);
    lift_ = std::make_unique<SpringMotion>(clock, 0.0);
    hover_ = std::make_unique<SpringMotion>(clock, 0.0);
    pullX_ = std::make_unique<SpringMotion>(clock, 0.0);
    pullY_ = std::make_unique<SpringMotion>(clock, 0.0);
    springWatch_.add(lift_->listen([this]() {
      settle();
      moved();
    }));
    for (SpringMotion* s : {hover_.get(), pullX_.get(), pullY_.get()}) springWatch_.add(s->listen([this]() { moved(); }));
  }
  // NaN is the one value unequal to itself; callers pass it to get the springs without starting a
  // press or moving the origin.
  if (origin.x() != origin.x()) return;  // creation only
  origin_ = origin;
  settling_ = false;
  lift_->springTo(springs::press(), 1.0);
}

void ElasticPress::pullToward(QPointF local) {
  swell(QPointF(qQNaN(), 0));
  const QRectF r = surface();
  const double limit = config_.reach.value_or(0.21875 * std::min(r.width(), r.height()));
  // With edgePull the anchor is the pointer clamped to the surface, so there is no pull until the
  // pointer leaves it. Otherwise the pull is measured from where the press began.
  const QPointF anchor = config_.edgePull ? QPointF(std::clamp(local.x(), r.left(), r.right()),
                                                    std::clamp(local.y(), r.top(), r.bottom()))
                                          : origin_.value_or(QPointF());
  const QPointF target = elasticPullOf(local, anchor, limit);
  pullX_->springTo(springs::track(), target.x());
  pullY_->springTo(springs::track(), target.y());
}

void ElasticPress::releasePress() {
  pointerDown_ = false;
  if (!lift_) return;
  pullX_->springTo(springs::press(), 0);
  pullY_->springTo(springs::press(), 0);
  settling_ = true;
  // Called directly because a lift already resting at its top may send no further change. After a
  // quick tap the lift is still below 0.975, and its listener finishes the job, so even a short
  // tap swells almost fully.
  settle();
}

void ElasticPress::settle() {
  if (settling_ && lift_ && lift_->value() >= 0.975) {
    // Cleared before the new target is set, so later lift changes do not start the descent again.
    settling_ = false;
    lift_->springTo(springs::press(), 0);
  }
}

void ElasticPress::press(QPointF globalPosition) {
  if (config_.enabled) swell(mapFromGlobal(globalPosition) - QPointF(overflow_, overflow_));
}
void ElasticPress::drag(QPointF globalPosition) { pullToward(mapFromGlobal(globalPosition) - QPointF(overflow_, overflow_)); }
void ElasticPress::release() { releasePress(); }

void ElasticPress::hover(bool on) {
  if (dying_) return;
  // Several children can hover at once, so the lift falls only when the last one leaves; the floor
  // of 0 absorbs a surplus leave.
  hoverCount_ = std::max(0, hoverCount_ + (on ? 1 : -1));
  swell(QPointF(qQNaN(), 0));
  hover_->springTo(springs::settle(), config_.enabled && hoverCount_ > 0 ? 0.4 : 0.0);
}

void ElasticPress::moved() {
  const bool transformed = isTransformed() && !box_.isEmpty();
  if (transformed && !effect_) {
    effect_ = new Effect(this);
    content_->setGraphicsEffect(effect_);  // owned by the stage
  } else if (!transformed && effect_) {
    // The stage deletes its old effect here, so the plain pointer must be cleared with it.
    content_->setGraphicsEffect(nullptr);
    effect_ = nullptr;
  }
  // Only the content box and the painted swell belong to the mask. Presses on the rest of the
  // overflow go to the widgets below.
  QRegion mask(contentRect());
  if (transformed) {
    const QRectF painted = currentTransform().mapRect(QRectF(QPointF(0, 0), QSizeF(box_)));
    mask += painted.translated(overflow_, overflow_).toAlignedRect();
  }
  setMask(mask);
  if (effect_) effect_->update();
  update();
  followers_.notify();
}

bool ElasticPress::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      if (auto* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType()) watch(child);
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      auto* w = qobject_cast<QWidget*>(watched);
      if (!w) break;
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A forwarded event carries a position clamped into the box; the saved one is the real
      // pointer position, which the pull needs.
      const QPointF local = forwarding_ ? forwardedPosition_ : w->mapTo(content_, mouse->position());
      if (event->type() == QEvent::MouseButtonPress) {
        const bool onSurface = !config_.pressesOnSurfaceOnly || surface().contains(local);
        // An unaccepted press climbs from child to parent and passes this filter at each level.
        // pointerDown_ lets only the first one start the swell.
        if (config_.enabled && onSurface && !pointerDown_ && (mouse->buttons() & Qt::LeftButton)) {
          pointerDown_ = true;
          swell(local);
        }
      } else if (pointerDown_ && event->type() == QEvent::MouseMove) {
        pullToward(local);
      } else if (pointerDown_ && event->type() == QEvent::MouseButtonRelease) {
        releasePress();
      }
      break;
    }
    default:
      break;
  }
  // The filter only observes; the content receives every event as usual.
  return false;
}

bool ElasticPress::forward(QMouseEvent* event, QPointF localInBox) {
  QWidget* target = forwardTarget_;
  if (!target) return false;
  const QPointF targetLocal = target->mapFrom(content_, localInBox);
  QMouseEvent copy(event->type(), targetLocal, targetLocal, target->mapToGlobal(targetLocal), event->button(),
                   event->buttons(), event->modifiers());
  copy.setTimestamp(event->timestamp());
  // sendEvent delivers synchronously, so the flag covers exactly the time in which the filter sees
  // this copy.
  forwarding_ = true;
  forwardedPosition_ = event->position() - QPointF(overflow_, overflow_);
  QApplication::sendEvent(target, &copy);
  forwarding_ = false;
  return true;
}

void ElasticPress::mousePressEvent(QMouseEvent* event) {
  const QPointF p = event->position() - QPointF(overflow_, overflow_);
  if (QRectF(QPointF(0, 0), QSizeF(box_)).contains(p)) {
    // Ignored so that the press moves on to the parent.
    event->ignore();  // the content had its chance
    return;
  }
  const auto hit = elasticHitPoint(p, QSizeF(box_), lift(), pull(), currentTransform());
  if (!hit) {
    event->ignore();
    return;
  }
  QWidget* target = content_->childAt(hit->toPoint());
  // Kept for the whole gesture, so moves and the release reach the same widget even when the
  // pointer passes over others. Where no child lies, the stage itself takes them.
  forwardTarget_ = target ? target : content_.data();
  forward(event, *hit);
  event->accept();
}

void ElasticPress::mouseMoveEvent(QMouseEvent* event) {
  if (!forwardTarget_) return event->ignore();
  const QPointF p = event->position() - QPointF(overflow_, overflow_);
  forward(event, QPointF(std::clamp(p.x(), 0.0, box_.width() - 1e-10), std::clamp(p.y(), 0.0, box_.height() - 1e-10)));
}

void ElasticPress::mouseReleaseEvent(QMouseEvent* event) {
  if (!forwardTarget_) return event->ignore();
  const QPointF p = event->position() - QPointF(overflow_, overflow_);
  forward(event, QPointF(std::clamp(p.x(), 0.0, box_.width() - 1e-10), std::clamp(p.y(), 0.0, box_.height() - 1e-10)));
  // Cleared only after the release was delivered, since forward() needs the target.
  forwardTarget_ = nullptr;
}

ElasticHover::ElasticHover(QWidget* target) : QObject(target) { target->installEventFilter(this); }

ElasticHover::~ElasticHover() { leave(); }

bool ElasticHover::eventFilter(QObject* watched, QEvent* event) {
  if (watched != parent()) return false;
  // A hover that already holds a press adds no second count, so each target counts once at most.
  if (event->type() == QEvent::Enter && !press_) {
    if (ElasticPress* press = ElasticPress::maybeOf(static_cast<QWidget*>(watched))) {
      press_ = press;
      press->hover(true);
    }
  } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
    leave();
  }
  return false;
}

void ElasticHover::leave() {
  if (ElasticPress* press = press_.data()) {
    // Cleared before the call, so one enter is taken back only once.
    press_.clear();
    press->hover(false);
  }
}

}  // namespace orvia
