/*
 * Decides when a focus ring shows and draws the kind that stands outside its widget. Focus changes
 * and the flag for keyboard-moved focus both end in one recomputation, which reports only a
 * changed answer. The drawing half keeps a transparent frame on an ancestor of the target and
 * places it again whenever the target moves, resizes, changes parent, or is shown or hidden. The
 * two halves do not call each other: an owner passes the rule's answer on through setShown.
 */
#include "orvia_ui/focus/focus_ring_rule.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/runtime/accessible_node.h"

namespace orvia {

FocusRingRule::FocusRingRule(QWidget* owner, std::function<void()> onChange, Reach reach)
    : owner_(owner), onChange_(std::move(onChange)), reach_(reach) {
  if (!owner) return;
  if (reach_ == Reach::self) {
    // The owner's own focus events: synthetic ones (a test's, a gallery's) count as real ones.
    owner->installEventFilter(this);
    focused_ = owner->hasFocus();
  } else {
    // With focus on no widget, `now` is null and the rule counts as unfocused.
    QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      setFocused(owner_ && now && (now == owner_ || owner_->isAncestorOf(now)));
    });
    const QWidget* now = QApplication::focusWidget();
    focused_ = now && (now == owner || owner->isAncestorOf(now));
  }
  // onChange does not run for this first answer, so the owner reads shown() itself once the rule
  // is made.
  if (focused_) {
    // Made while focused: the answer is taken silently, the owner is still being built.
    movedWatch_ = FocusMovedByKey::instance().listen([this] { refresh(); });
    shown_ = FocusMovedByKey::instance().moved() || RemoteFocusAdapter::isEnabledOf(owner);
  }
}

FocusRingRule::~FocusRingRule() {
  movedWatch_.reset();
  if (owner_ && reach_ == Reach::self) owner_->removeEventFilter(this);
}

bool FocusRingRule::eventFilter(QObject* watched, QEvent* event) {
  if (watched == owner_.data()) {
    if (event->type() == QEvent::FocusIn) setFocused(true);
    else if (event->type() == QEvent::FocusOut) setFocused(false);
  }
  return false;
}

void FocusRingRule::setFocused(bool focused) {
  focused_ = focused;
  // Under Reach::within, focus moving between two inner controls comes here as true again; the
  // active check keeps the one subscription.
  if (focused_ && !movedWatch_.active()) {
    movedWatch_ = FocusMovedByKey::instance().listen([this] { refresh(); });
  } else if (!focused_) {
    movedWatch_.reset();
  }
  refresh();
}

void FocusRingRule::refresh() {
  const bool shown = focused_ && (FocusMovedByKey::instance().moved() || RemoteFocusAdapter::isEnabledOf(owner_));
  if (shown == shown_) return;
  shown_ = shown;
  if (onChange_) onChange_();
  else if (owner_) owner_->update();
}

// ---- StandOffRing ----

class StandOffRing::Frame : public QWidget, public AccessibleSource {
 public:
  Frame(StandOffRing* ring, QWidget* host) : QWidget(host), ring_(ring) {
    // The frame lies over the target, so presses must pass through it to the widgets below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!ring_->target_ || !ring_->paint_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ring_->paint_(p, QRectF(kReach, kReach, ring_->target_->width(), ring_->target_->height()));
  }

 private:
  // Stays valid because the ring deletes its frame in its own destructor.
  StandOffRing* ring_;
};

// Climbs until the grown rectangle fits. A button 200 wide at x 0 in a column 200 wide, with reach
// 4, spans -4 to 204 and does not fit; if the column stands at x 20 in its parent, the span
// becomes 16 to 216 there and is tested again. Null when the target has no parent.
QWidget* overhangHostFor(const QWidget* target, int reach) {
  QWidget* host = target->parentWidget();
  QRect ring = target->geometry().adjusted(-reach, -reach, reach, reach);
  while (host && !host->rect().contains(ring) && !host->isWindow() && host->parentWidget()) {
    QWidget* up = host->parentWidget();
    // `up` is a scroll area's viewport here, so `host` is the scrolled content and the climb ends
    // on it even without room.
    if (up->parentWidget() && qobject_cast<QAbstractScrollArea*>(up->parentWidget()) &&
        static_cast<QAbstractScrollArea*>(up->parentWidget())->viewport() == up)
      break;
    ring.translate(host->pos());
    host = up;
  }
  return host;
}

StandOffRing::StandOffRing(QWidget* target, Paint paint) : target_(target), paint_(std::move(paint)) {
  if (target) target->installEventFilter(this);
}

StandOffRing::~StandOffRing() {
  if (target_) target_->removeEventFilter(this);
  delete frame_.data();
}

QWidget* StandOffRing::frame() const { return frame_ && frame_->isVisible() ? frame_.data() : nullptr; }

void StandOffRing::setShown(bool shown) {
  if (shown == shown_) return;
  // Holds the wish, not what is visible: a ring set while its target is hidden appears with the
  // target's next Show event.
  shown_ = shown;
  sync();
}

void StandOffRing::repaint() {
  if (frame_ && frame_->isVisible()) frame_->update();
}

bool StandOffRing::eventFilter(QObject* watched, QEvent* event) {
  if (watched == target_.data()) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ParentChange:
        // Qt sets the new geometry and visibility before it sends these.
        if (shown_ || frame_) sync();
        break;
      default:
        break;
    }
  }
  return false;
}

void StandOffRing::sync() {
  QWidget* target = target_;
  const bool wanted = shown_ && target && target->isVisible() && target->parentWidget();
  if (!wanted) {
    if (frame_) frame_->hide();
    return;
  }
  QWidget* host = overhangHostFor(target, kReach);
  // A frame on a former host is deleted; the QPointer turns null with it, so the next line builds
  // one on the new host.
  if (frame_ && frame_->parentWidget() != host) delete frame_.data();
  if (!frame_) frame_ = new Frame(this, host);
  // A 100 by 30 target at (10, 20) gets a 108 by 38 frame at (6, 16), and paintEvent then finds
  // the target at (4, 4).
  frame_->setGeometry(QRect(target->mapTo(host, QPoint(0, 0)), target->size()).adjusted(-kReach, -kReach, kReach, kReach));
  frame_->raise();
  frame_->show();
  frame_->update();
}

}  // namespace orvia
