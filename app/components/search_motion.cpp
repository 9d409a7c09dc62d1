/*
 * Computes how the bar search looks at any moment of opening or closing, as a SearchFrame of
 * separate channels such as growth, title and swell. A SearchMove is a function of time: growth
 * follows a spring, the other channels mostly follow fixed time windows, and at() combines them.
 * SearchMotion holds the current move and its time, advances it by a ticker or setTime(), and
 * notifies listeners on each change. moveTo() starts the next move from the present frame, so a
 * motion can be turned round midway.
 */
#include "components/search_motion.h"

#include <algorithm>
#include <cmath>

#include "orvia_ui/runtime/curves.h"

namespace veldra {

namespace {

using orvia::Curve;

// Share of the window a to b that has passed, 0 before it and 1 after it. The window must not be
// empty, as b − a is the divisor.
double progress(double t, double a, double b, const Curve& curve) {
  const double x = std::clamp((t - a) / (b - a), 0.0, 1.0);
  return curve.isLinear() ? x : curve.transform(x);
}
// Holds s until a and target from b on, so a channel caught midway continues from its value. From
// 0 to 1 over 0.08 to 0.20, a linear curve gives 0.5 at t = 0.14.
double tween(double s, double target, double t, double a, double b, const Curve& curve = Curve()) {
  return s + (target - s) * progress(t, a, b, curve);
}
// From s up to 1 over the first interval, then down to 0 over the second.
double riseFall(double s, double t, double a1, double b1, const Curve& c1, double a2, double b2, const Curve& c2) {
  // The second window must not begin before the first has ended, or the fall would start from an
  // unfinished rise.
  const double up = tween(s, 1, t, a1, b1, c1);
  return tween(up, 0, t, a2, b2, c2);
}
// A single pulse that is 0 up to c, peaks at exactly 1 at t = c + w and then dies away; a larger p
// makes it narrower. The early return also keeps pow() from a negative base.
double bump(double t, double c, double w, double p) {
  if (t <= c) return 0;
  const double u = (t - c) / w;
  return std::pow(u, p) * std::exp((1 - u) * p);
}
const orvia::SpringSimulation& droplet() {
  static const orvia::SpringSimulation sim(SearchSprings::droplet(), 0, 1, 0);
  return sim;
}
// Once the spring counts as done the value is exactly 1, without a small remainder.
double dropletAt(double t) {
  const auto& d = droplet();
  return d.isDone(t) ? 1.0 : d.x(t);
}

}  // namespace

// Channels not set here keep the defaults of SearchFrame.
SearchFrame SearchFrame::open() {
  SearchFrame f;
  f.growth = f.travel = f.barLayer = f.sides = f.fieldContent = 1;
  f.title = f.actions = f.glyph = f.leading = f.lead = 0;
  return f;
}

// Covers the time windows used in at(): the opening swell, for instance, ends at 0.29. The spring
// may take longer, which isDoneAt() accounts for.
double SearchMove::length() const {
  if (opening) return 0.29;
  switch (kind) {
    case SearchReturn::group: return 0.55;
    case SearchReturn::morph: return 0.75;
    case SearchReturn::droplet: return 0.8;
    case SearchReturn::pinch: return 0.7;
  }
  return 0.55;
}

double SearchMove::growthAt(double t) const {
  // A move made by jumpTo() has no spring and stands at its end value.
  if (!growthSpring) return opening ? 1 : 0;
  const double local = std::max(0.0, t - growthDelay);
  return growthSpring->isDone(local) ? growthSpring->end() : growthSpring->x(local);
}

// During the delay the growth stands still, so the velocity is 0 as well.
double SearchMove::growthVelocityAt(double t) const {
  if (!growthSpring || t < growthDelay) return 0;
  return growthSpring->isDone(t - growthDelay) ? 0 : growthSpring->dx(t - growthDelay);
}

bool SearchMove::growthSettledAt(double t) const {
  return !growthSpring || growthSpring->isDone(std::max(0.0, t - growthDelay));
}

bool SearchMove::isDoneAt(double t) const { return t >= length() && growthSettledAt(t); }

SearchFrame SearchMove::at(double t) const {
  // Returns the exact end frame, so no remainder of a spring or pulse stays on screen.
  if (isDoneAt(t)) return opening ? SearchFrame::open() : SearchFrame::closed();
  const SearchFrame& s = start;
  const Curve& out = orvia::curves::easeOut();
  const Curve& inOut = orvia::curves::easeInOut();
  SearchFrame f;
  f.growth = growthAt(t);
  if (opening) {
    f.travel = tween(s.travel, 1, t, 0, 0.08, out);
    f.barLayer = tween(s.barLayer, 1, t, 0, 0.05);
    f.title = tween(s.title, 0, t, 0, 0.08);
    f.actions = tween(s.actions, 0, t, 0.02, 0.08);
    f.sides = tween(s.sides, 1, t, 0.08, 0.20);
    f.fieldContent = tween(s.fieldContent, 1, t, 0.07, 0.22);
    f.glyph = tween(s.glyph, 0, t, 0, 0.03);
    f.actionSwell = tween(s.actionSwell, 0, t, 0, 0.10);
    f.leading = tween(s.leading, 0, t, 0, 0.02);
    f.home = tween(s.home, 0, t, 0, 0.08);
    f.swell = riseFall(s.swell, t, 0.02, 0.12, out, 0.16, 0.29, inOut);
    f.lead = tween(s.lead, 0, t, 0.02, 0.08);
    f.fieldGlyph = tween(s.fieldGlyph, 0, t, 0, 0.03);
    f.fieldLift = tween(s.fieldLift, 0, t, 0, 0.10);
    f.shift = tween(s.shift, 0, t, 0, 0.05);
    f.swellScale = tween(s.swellScale, 1, t, 0, 0.05);
    f.sideScale = tween(s.sideScale, 1, t, 0, 0.05);
    return f;
  }
  // Closing differs by kind; the order of assignment matters, since lead may copy actions and
  // fieldLift may copy actionSwell.
  const SearchReturn k = kind;
  f.travel = tween(s.travel, 0, t, 0.17, 0.33, inOut);
  switch (k) {
    case SearchReturn::morph: f.barLayer = tween(s.barLayer, 0, t, 0.62, 0.70); break;
    case SearchReturn::droplet: f.barLayer = tween(s.barLayer, 0, t, 0.02, 0.12); break;
    default: f.barLayer = tween(s.barLayer, 0, t, 0.19, 0.29); break;
  }
  f.title = tween(s.title, 1, t, 0.08, 0.19);
  f.actions = tween(s.actions, 1, t, 0.18, 0.26);
  f.sides = (k == SearchReturn::group || k == SearchReturn::morph) ? tween(s.sides, 0, t, 0.11, 0.20)
                                                                   : tween(s.sides, 0, t, 0, 0.03);
  f.fieldContent = tween(s.fieldContent, 0, t, 0, 0.04);
  switch (k) {
    case SearchReturn::group: f.glyph = tween(s.glyph, 1, t, 0.30, 0.46); break;
    case SearchReturn::morph: f.glyph = tween(s.glyph, 1, t, 0, 0.02); break;
    case SearchReturn::droplet: f.glyph = tween(s.glyph, 1, t, 0.30, 0.50); break;
    case SearchReturn::pinch: f.glyph = tween(s.glyph, 1, t, 0.14, 0.30); break;
  }
  switch (k) {
    case SearchReturn::group: f.actionSwell = riseFall(s.actionSwell, t, 0.27, 0.36, out, 0.36, 0.55, inOut); break;
    // The pulse peaks at 0.8 when t = 0.51.
    case SearchReturn::morph: f.actionSwell = tween(s.actionSwell, 0, t, 0, 0.10) + 0.8 * bump(t, 0.25, 0.26, 18); break;
    default: f.actionSwell = tween(s.actionSwell, 0, t, 0, 0.10); break;
  }
  f.leading = tween(s.leading, 1, t, 0.16, 0.19);
  // Reaches 1 by 0.08, holds, and drops back to 0 between 0.40 and 0.41.
  f.home = riseFall(s.home, t, 0, 0.08, Curve(), 0.40, 0.41, Curve());
  f.swell = (k == SearchReturn::group || k == SearchReturn::pinch)
                ? riseFall(s.swell, t, 0.06, 0.16, out, 0.21, 0.32, inOut)
                : tween(s.swell, 0, t, 0, 0.10);
  switch (k) {
    case SearchReturn::group: f.lead = f.actions; break;
    case SearchReturn::morph: f.lead = tween(s.lead, 1, t, 0.61, 0.62); break;
    default: f.lead = tween(s.lead, 1, t, 0, 0.02); break;
  }
  f.fieldGlyph = k == SearchReturn::morph ? tween(s.fieldGlyph, 1, t, 0.33, 0.45) : tween(s.fieldGlyph, 0, t, 0, 0.03);
  f.fieldLift = k == SearchReturn::morph ? f.actionSwell : tween(s.fieldLift, 0, t, 0, 0.10);
  switch (k) {
    // Droplet and pinch start from fixed shifts of 0.25 and 0.46 rather than from start.shift, and
    // approach 0 as the spring settles.
    case SearchReturn::droplet: f.shift = (1 - dropletAt(t) - 0.71 * bump(t, 0, 0.19, 5.7)) * 0.25; break;
    case SearchReturn::pinch: f.shift = (1 - dropletAt(t)) * 0.46; break;
    default: f.shift = tween(s.shift, 0, t, 0, 0.05); break;
  }
  switch (k) {
    // Stays at 0.25 until 0.31, then follows the spring to 1.
    case SearchReturn::droplet: f.swellScale = 0.25 + 0.75 * dropletAt(std::max(0.0, t - 0.31)); break;
    case SearchReturn::pinch: f.swellScale = dropletAt(t); break;
    default: f.swellScale = tween(s.swellScale, 1, t, 0, 0.05); break;
  }
  f.sideScale = (k == SearchReturn::group || k == SearchReturn::morph) ? tween(s.sideScale, 1, t, 0, 0.05)
                                                                       : tween(s.sideScale, 0, t, 0, 0.05);
  return f;
}

// Without a clock there is no ticker, running_ stays false, and time moves just through setTime().
SearchMotion::SearchMotion(orvia::FrameClock* clock) {
  move_.start = SearchFrame::closed();
  if (clock) {
    ticker_ = std::make_unique<orvia::Ticker>(*clock, [this](orvia::Duration elapsed) { tick(elapsed); });
  }
}

SearchMotion::~SearchMotion() = default;

void SearchMotion::moveTo(bool opening, SearchReturn kind) {
  const double t = time_;
  SearchMove next;
  next.opening = opening;
  next.kind = kind;
  // The frame, growth and velocity have to be read from the old move before it is replaced; the
  // new spring continues with them, so growth neither jumps nor stops.
  next.start = move_.at(t);
  const double g = move_.growthAt(t);
  const double v = move_.growthVelocityAt(t);
  orvia::SpringDescription spring = SearchSprings::search();
  if (!opening) {
    switch (kind) {
      case SearchReturn::group:
      case SearchReturn::pinch: spring = SearchSprings::close(); break;
      case SearchReturn::morph: spring = SearchSprings::morph(); break;
      case SearchReturn::droplet: spring = SearchSprings::droplet(); break;
    }
  }
  next.growthSpring = std::make_shared<const orvia::SpringSimulation>(spring, g, opening ? 1.0 : 0.0, v);
  // An unsettled spring gets no delay, as waiting would freeze the field in mid-movement.
  const bool reversal = !move_.growthSettledAt(t);
  if (reversal) {
    next.growthDelay = 0;
  } else if (opening) {
    next.growthDelay = 0.05;
  } else {
    next.growthDelay = (kind == SearchReturn::group || kind == SearchReturn::pinch) ? 0.04 : 0;
  }
  move_ = std::move(next);
  ++moves_;
  time_ = 0;
  running_ = ticker_ != nullptr;
  if (ticker_) ticker_->start();
  listeners_.notify();
}

void SearchMotion::jumpTo(bool opening) {
  // At time 0 at() yields the start frame, so the start is set to the end state itself.
  move_ = SearchMove{opening, SearchReturn::group, opening ? SearchFrame::open() : SearchFrame::closed(), nullptr, 0};
  ++moves_;
  time_ = 0;
  running_ = false;
  if (ticker_) ticker_->stop();
  listeners_.notify();
  stopped_.notify();
}

const SearchFrame& SearchMotion::frame() const {
  // Time alone is not enough as a key: two moves can both stand at 0, so the move counter is
  // compared too. The returned reference shows new contents after the next recalculation.
  if (!cached_ || cachedAt_ != time_ || cachedMove_ != moves_) {
    cached_ = move_.at(time_);
    cachedAt_ = time_;
    cachedMove_ = moves_;
  }
  return *cached_;
}

bool SearchMotion::isAnimating() const { return running_; }

void SearchMotion::setTime(double seconds) {
  time_ = seconds;
  // Listeners hear of the last frame while isAnimating() is still true. Work that waits for the
  // end, such as hiding the search layer, depends on stopped_, which fires after running_ is
  // cleared.
  listeners_.notify();
  if (running_ && move_.isDoneAt(time_)) {
    running_ = false;
    if (ticker_) ticker_->stop();
    stopped_.notify();
  }
}

void SearchMotion::tick(orvia::Duration elapsed) {
  setTime(std::chrono::duration<double>(elapsed).count());
}

// Turns a visibility into a blur: 0 gives 6, 0.5 gives 3, and 1 or more gives none.
double blurInSigma(double x) { return x < 1 ? (1 - x) * 6 : 0.0; }

}  // namespace veldra
