/*
 * Keeps a list of children, each in its own holder with its own animation controller, and
 * cross-fades from the older ones to the last. `switchTo` reverses the existing controllers,
 * appends the incoming entry and runs it forward; each tick repaints the box. When a controller
 * ends, a post-frame callback runs `settle`, which removes faded-out entries and decides whether
 * holders are live widgets or pictures drawn by `paintEvent`. The current child has to stay last
 * in the list, since the curves, the clean-up and the paint order depend on it.
 */
#include "orvia_ui/widgets/fade_box.h"

#include <QPainter>
#include <QStyle>

#include <cmath>

#include "orvia_ui/runtime/painted_ratio.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/frame_loop.h"

namespace orvia {

// Entries are held by unique_ptr, so an entry's address stays the same when the list grows or is
// reordered; the callbacks made in `switchTo` keep that address.
struct FadeSwitcher::Entry {
  QWidget* holder = nullptr;
  QWidget* child = nullptr;
  std::unique_ptr<AnimationController> controller;
  Lifetime listening;
};

FadeSwitcher::FadeSwitcher(Timing timing, QWidget* parent)
    : QWidget(parent), timing_(std::move(timing)), clock_(&frameClockFor(parent)) {}

// The pending callback and the listeners capture this object, so they end before it goes. The
// holders are child widgets and are deleted by QWidget's destructor.
FadeSwitcher::~FadeSwitcher() {
  if (settlePending_) clock_->cancelPostFrameCallback(settlePending_);
  for (auto& e : entries_) {
    e->listening.end();
    e->controller.reset();
  }
}

void FadeSwitcher::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  for (auto& e : entries_) layoutEntry(*e);
}

void FadeSwitcher::setExpandsChildren(bool expands) {
  expands_ = expands;
  for (auto& e : entries_) layoutEntry(*e);
}

FadeSwitcher::Entry* FadeSwitcher::entryOf(const QWidget* child) const {
  for (const auto& e : entries_)
    if (e->child == child) return e.get();
  return nullptr;
}

QWidget* FadeSwitcher::current() const { return entries_.empty() ? nullptr : entries_.back()->child; }

// More than one entry counts as switching even when no controller runs. This covers the time
// between the end of a fade and the `settle` after that frame.
bool FadeSwitcher::isSwitching() const {
  for (const auto& e : entries_)
    if (e->controller->isAnimating()) return true;
  return entries_.size() > 1;
}

double FadeSwitcher::curved(const Entry& e) const {
  const double v = e.controller->value();
  // A dismissed controller means a finished exit for an older entry, but an entrance that has not
  // begun for the last one, which therefore uses the in-curve.
  const bool leaving = e.controller->status() == AnimationStatus::reverse ||
                       (e.controller->status() == AnimationStatus::dismissed && &e != entries_.back().get());
  return leaving ? timing_.outCurve.transform(v) : timing_.inCurve.transform(v);
}

double FadeSwitcher::presenceOf(const QWidget* child) const {
  const Entry* e = entryOf(child);
  return e ? curved(*e) : 0.0;
}

double FadeSwitcher::scaleOf(const QWidget* child) const {
  // With `fromScale` 0.9, a presence of 0.5 gives 0.95. A child that is not held here has presence
  // 0 and gives `fromScale`.
  return timing_.fromScale + (1.0 - timing_.fromScale) * presenceOf(child);
}

void FadeSwitcher::layoutEntry(Entry& e) {
  e.holder->setGeometry(rect());
  if (!e.child) return;
  if (expands_) {
    e.child->setGeometry(e.holder->rect());
    return;
  }
  // The hint is cut to the box, and an invalid hint of -1 becomes 0: a 100×40 hint in an 80×60 box
  // gives 80×40.
  const QSize hint = e.child->sizeHint().boundedTo(size()).expandedTo(QSize(0, 0));
  e.child->setGeometry(QStyle::alignedRect(layoutDirection(), alignment_, hint, e.holder->rect()));
}

void FadeSwitcher::resizeEvent(QResizeEvent*) {
  for (auto& e : entries_) layoutEntry(*e);
}

QSize FadeSwitcher::sizeHint() const {
  QSize s(0, 0);
  // Leaving children count too: 300×100 and 200×150 together give 300×150.
  for (const auto& e : entries_)
    if (e->child) s = s.expandedTo(e->child->sizeHint());
  return s;
}

void FadeSwitcher::replaceCurrent(QWidget* child) {
  if (entries_.empty()) {
    switchTo(child, false);
    return;
  }
  // The new child moves into the existing holder, so a fade in progress carries on with it from
  // the same value.
  Entry& e = *entries_.back();
  if (e.child == child) return;
  // Unless outgoing children are deleted, the old one is left without a parent and its owner must
  // take care of it. The delete is immediate, so this must not be called from that child's own
  // event handlers.
  if (e.child) {
    e.child->hide();
    e.child->setParent(nullptr);
    if (deletesOutgoing_) delete e.child;
  }
  e.child = child;
  if (child) {
    child->setParent(e.holder);
    layoutEntry(e);
    child->show();
  }
  update();
}

void FadeSwitcher::switchTo(QWidget* child, bool animate) {
  if (!entries_.empty() && entries_.back()->child == child) return;
  // A child that is still leaving comes back from where it is.
  std::unique_ptr<Entry> entry;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    // A null child is never matched: switching to null adds an entry with an empty holder, which
    // fades the old child out to nothing.
    if ((*it)->child == child && child) {
      entry = std::move(*it);
      entries_.erase(it);
      break;
    }
  }
  const bool first = entries_.empty();
  if (!entry) {
    entry = std::make_unique<Entry>();
    entry->holder = new QWidget(this);
    entry->holder->setAttribute(Qt::WA_TranslucentBackground);
    entry->child = child;
    if (child) {
      child->setParent(entry->holder);
      child->show();
    }
    entry->controller = std::make_unique<AnimationController>(
        *clock_, AnimationController::Options{.duration = timing_.in, .reverseDuration = timing_.out});
    Entry* raw = entry.get();
    ActivityPresence::provide(raw->holder, ActivityPresence{raw->controller.get(), [this, raw] { return curved(*raw); }});
    raw->listening.add(raw->controller->listen([this] { update(); }));
    raw->listening.add(raw->controller->listenStatus([this](AnimationStatus status) {
      // Never settle inside the controller's own notification: settling may drop it.
      if (inSwitch_ || settlePending_) return;
      if (status == AnimationStatus::dismissed || status == AnimationStatus::completed) {
        settlePending_ = clock_->addPostFrameCallback([this] {
          settlePending_ = 0;
          settle();
        });
      }
    }));
    layoutEntry(*raw);
  }
  inSwitch_ = true;
  // Runs before the incoming entry is appended, so that one is not reversed.
  for (auto& e : entries_) e->controller->reverse();
  entries_.push_back(std::move(entry));
  Entry& incoming = *entries_.back();
  // Setting the others to 0 lets the `settle` below drop them at once. In the animated case, a
  // returning child at 0.4 runs on from 0.4 to 1.
  if (first || !animate) {
    incoming.controller->setValue(1.0);
    for (auto& e : entries_)
      if (e.get() != &incoming) e->controller->setValue(0.0);
  } else {
    incoming.controller->forward();
  }
  inSwitch_ = false;
  settle();
}

// Drops faded-out children; at rest the current child is shown live, while switching every
// holder is hidden and painted from a render.
void FadeSwitcher::settle() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& e = **it;
    // The last entry is kept even when dismissed, because an incoming fade also starts from 0.
    if (&e != entries_.back().get() && e.controller->isDismissed()) {
      e.listening.end();
      e.controller.reset();
      Scope<ActivityPresence>::remove(e.holder);
      // Kept children go back to this box, hidden, for their owner; others go with the holder.
      if (e.child && !deletesOutgoing_) {
        // Must happen before the holder is deleted, which would take the child with it.
        e.child->setParent(this);
        e.child->hide();
      }
      e.holder->hide();
      e.holder->deleteLater();
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  const bool switching = isSwitching();
  // Hidden holders also get no mouse input, so the children can't be clicked during a fade.
  for (auto& e : entries_) e->holder->setVisible(!switching);
  update();
}

void FadeSwitcher::paintEvent(QPaintEvent*) {
  if (!isSwitching()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const qreal dpr = paintedPixelRatio(p);
  for (const auto& e : entries_) {
    const double presence = curved(*e);
    if (presence <= 0.0) continue;
    // The image has device pixels but draws at logical size: a 100×50 box at ratio 2 uses 200×100
    // pixels. It must be filled because a new QImage holds uninitialised memory.
    QImage image((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    e->holder->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const double scale = timing_.fromScale + (1.0 - timing_.fromScale) * presence;
    p.save();
    // A curve may overshoot 1; the opacity is capped, while the scale follows the overshoot.
    p.setOpacity(std::min(1.0, presence));
    // Scales about the centre of the box: at width 200 and scale 0.9, the left edge moves to x =
    // 10.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    p.translate(-width() / 2.0, -height() / 2.0);
    p.drawImage(QPointF(0, 0), image);
    p.restore();
  }
}

// A `fromScale` of 1.0 makes this a pure fade. Outgoing children are deleted, so a child passed to
// `setChild` belongs to the box.
FadeBox::FadeBox(QWidget* parent)
    : FadeSwitcher(Timing{milliseconds(300), milliseconds(300), curves::easeOut(), curves::easeIn(), 1.0}, parent) {
  setDeletesOutgoing(true);
}

}  // namespace orvia
