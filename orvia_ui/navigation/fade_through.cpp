/*
 * Swaps the child of a widget with a transition in which old and new content stay alive side by
 * side. `setChild` starts the departure of the current entry and the arrival of a new one; each
 * tick of either controller runs the transition function on that entry's box. When a departure
 * completes, its entry is removed after the frame. `FadeThroughBox` supplies a transition that
 * fades the old content out before the new one fades and grows in.
 */
#include "orvia_ui/navigation/fade_through.h"

#include <QPointer>

#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/curves.h"

namespace orvia {

namespace {
const Curve& inCurve() {
  static const Curve curve = Curve::cubic(0.0, 0.0, 0.2, 1.0);
  return curve;
}
const Curve& outCurve() {
  static const Curve curve = Curve::cubic(0.4, 0.0, 1.0, 1.0);
  return curve;
}
}  // namespace

// The old page is gone at 0.3, just where the new one begins to show, so two controllers started
// together never show both. At arrival 0.65 the curve is read at 0.35 / 0.7 = 0.5. Departure
// multiplies the opacity, so a page replaced in mid-arrival fades from the level it had reached.
FadeThroughValues fadeThroughAt(double arrival, bool arrivalCompleted, double departure) {
  FadeThroughValues v;
  if (!arrivalCompleted) {
    const double t = arrival < 0.3 ? 0.0 : inCurve()((arrival - 0.3) / 0.7);
    v.opacity = t;
    v.scale = 0.92 + 0.08 * t;
  }
  if (departure > 0) v.opacity *= departure < 0.3 ? 1.0 - outCurve()(departure / 0.3) : 0.0;
  return v;
}

struct PageTransitionSwitcher::Entry {
  Entry(FrameClock& clock, Duration duration) : arrival(clock, duration), departure(clock, duration) {}
  AnimationController arrival;
  AnimationController departure;
  PaintTransformBox* box = nullptr;
  Lifetime subscriptions;
};

PageTransitionSwitcher::PageTransitionSwitcher(Duration duration, Transition transition, QWidget* parent)
    : QWidget(parent), duration_(duration), transition_(std::move(transition)) {}

PageTransitionSwitcher::~PageTransitionSwitcher() {
  // The callbacks hold `this` and a raw entry pointer, so they are ended before the entries are
  // torn down.
  for (auto& e : entries_) e->subscriptions.end();
}

QWidget* PageTransitionSwitcher::child() const { return latest_ ? latest_->box->content() : nullptr; }

PaintTransformBox* PageTransitionSwitcher::boxAt(int index) const {
  return entries_.at(static_cast<std::size_t>(index))->box;
}

void PageTransitionSwitcher::setChild(QWidget* child) {
  if (latest_ && latest_->box->content() == child) return;
  const bool animate = latest_ != nullptr;
  // `latest_` is replaced further down in this same call, so the current entry is never one that
  // is departing or due for removal. Quick changes can leave several departing entries at once.
  if (latest_) latest_->departure.forward();
  auto entry = std::make_unique<Entry>(FrameClock::of(this), AnimationSwitch::apply(duration_));
  Entry* raw = entry.get();
  raw->box = new PaintTransformBox(this);
  raw->box->setGeometry(rect());
  raw->box->setContent(child);
  raw->box->show();
  raw->box->raise();
  raw->subscriptions.add(raw->arrival.listen([this, raw]() { apply(*raw); }));
  raw->subscriptions.add(raw->departure.listen([this, raw]() { apply(*raw); }));
  raw->subscriptions.add(raw->departure.listenStatus([this, raw](AnimationStatus status) {
    if (status == AnimationStatus::completed) removeEntry(raw);
  }));
  // The first child has nothing to replace and appears at its end state without motion.
  if (animate) raw->arrival.forward();
  else raw->arrival.setValue(1.0);
  entries_.push_back(std::move(entry));
  latest_ = raw;
  apply(*raw);
}

void PageTransitionSwitcher::apply(Entry& entry) {
  transition_(*entry.box, entry.arrival, entry.departure);
}

void PageTransitionSwitcher::removeEntry(Entry* entry) {
  // Deferred: the controller that reported the status is still on the stack.
  QPointer<PageTransitionSwitcher> self = this;
  FrameClock& clock = FrameClock::of(this);
  clock.addPostFrameCallback([self, entry]() {
    if (!self) return;
    for (auto it = self->entries_.begin(); it != self->entries_.end(); ++it) {
      if (it->get() != entry) continue;
      // Taken out of the list before the erase, so the entry outlives it long enough to end its
      // subscriptions and delete its box.
      std::unique_ptr<Entry> gone = std::move(*it);
      self->entries_.erase(it);
      gone->subscriptions.end();
      delete gone->box;
      return;
    }
  });
  clock.scheduleFrame();
}

void PageTransitionSwitcher::resizeEvent(QResizeEvent*) {
  for (auto& e : entries_) e->box->setGeometry(rect());
}

FadeThroughBox::FadeThroughBox(QWidget* parent)
    : PageTransitionSwitcher(kDuration,
                             [](PaintTransformBox& box, const AnimationController& arrival,
                                const AnimationController& departure) {
                               const FadeThroughValues v =
                                   fadeThroughAt(arrival.value(), arrival.isCompleted(), departure.value());
                               QTransform t;
                               // Scales about the box's centre: at 0.92 a 400 px wide box is
                               // painted from 16 to 384.
                               if (v.scale != 1.0) {
                                 const QPointF c = QRectF(box.rect()).center();
                                 t.translate(c.x(), c.y());
                                 t.scale(v.scale, v.scale);
                                 t.translate(-c.x(), -c.y());
                               }
                               box.setPaintTransform(t);
                               box.setContentOpacity(v.opacity);
                             },
                             parent) {}

}  // namespace orvia
