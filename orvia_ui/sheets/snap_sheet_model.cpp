/*
 * Decides how high the sheet stands. The state is one activity: resting on a stop, settling
 * towards one on a spring, or held at a free height; height() derives the pixels from it and from
 * stops(), which are worked out anew from the viewport, the keyboard and the content limit. Drags
 * turn it into a held height, and a release picks a stop or closes through the route. Changes are
 * announced by changed(), and the layout they cause must call beginLayout() first and endLayout()
 * last.
 */
#include "orvia_ui/sheets/snap_sheet_model.h"

#include <algorithm>
#include <cmath>

namespace orvia {

namespace {
constexpr double kEps = 1e-10;
constexpr double kSettleTolX = 0.5;
constexpr double kSettleTolV = 10.0;
// Seconds of travel added to a release: 1000 px/s carries the decision 99 px further.
constexpr double kProjection = 0.099;
}  // namespace

SheetSpring::SheetSpring(double damping, double target, double startOffset, double startVelocity,
                         double distanceTolerance, double velocityTolerance)
    : zeta_(damping), target_(target), x0_(startOffset), v0_(startVelocity), tolX_(distanceTolerance),
      tolV_(velocityTolerance) {}

// Closed form of a damped spring, measured from the target. The critical case needs its own branch
// because wd would be 0 and the other formula divides by it.
double SheetSpring::offset(double t) const {
  const double w = kOmega;
  if (zeta_ >= 1) return (x0_ + (v0_ + w * x0_) * t) * std::exp(-w * t);
  const double wd = w * std::sqrt(1 - zeta_ * zeta_);
  return std::exp(-zeta_ * w * t) * (x0_ * std::cos(wd * t) + ((v0_ + zeta_ * w * x0_) / wd) * std::sin(wd * t));
}

// The exact derivative of offset(), so both must be changed together.
double SheetSpring::velocity(double t) const {
  const double w = kOmega;
  if (zeta_ >= 1) {
    const double b = v0_ + w * x0_;
    return (b - w * (x0_ + b * t)) * std::exp(-w * t);
  }
  const double wd = w * std::sqrt(1 - zeta_ * zeta_);
  const double a = x0_, b = (v0_ + zeta_ * w * x0_) / wd;
  const double e = std::exp(-zeta_ * w * t);
  return e * (-zeta_ * w * (a * std::cos(wd * t) + b * std::sin(wd * t)) + (-a * wd * std::sin(wd * t) + b * wd * std::cos(wd * t)));
}

double SheetSpring::x(double t) const { return isDone(t) ? target_ : target_ + offset(t); }

// Both tests are needed: an underdamped spring crosses its target at speed, where the offset alone
// would look finished.
bool SheetSpring::isDone(double t) const {
  return std::abs(offset(t)) <= tolX_ && std::abs(velocity(t)) <= tolV_;
}

// Returns the damping and the usable start velocity. A velocity of zero or away from the target is
// dropped. Otherwise q compares it with kOmega times the distance: in adaptive mode q = 0.15 gives
// damping 0.9, and from 0.3 on it stays at 0.8, so a fast throw swings a little. In the other mode
// the cap at q = 1 keeps the critical spring from overshooting.
SheetLaunch sheetLaunch(bool adaptive, double distance, double velocity) {
  if (distance == 0 || velocity == 0 || (distance > 0) != (velocity > 0)) return {1.0, 0.0};
  const double w = SheetSpring::kOmega;
  const double q = std::abs(velocity) / (w * std::abs(distance));
  const double sign = velocity > 0 ? 1.0 : -1.0;
  if (adaptive) return {1 - 0.2 * std::min(q / 0.3, 1.0), sign * std::min(q, 0.75) * w * std::abs(distance)};
  return {1.0, sign * std::min(q, 1.0) * w * std::abs(distance)};
}

SheetModel::SheetModel(SheetRouteLink& route, FrameClock& clock, SheetModelOptions options)
    : route_(route), options_(std::move(options)), activity_(Resting{0}),
      ticker_(clock, [this](Duration e) { tick(e); }) {
  // The detents must be non-empty and ascending, since front() and back() are used as the lowest
  // and highest.
  if (options_.detents.empty()) options_.detents = {0.5625, 0.9};
  std::sort(options_.detents.begin(), options_.detents.end());
  activity_ = Resting{options_.initiallyExpanded ? int(options_.detents.size()) - 1 : 0};
  // The overhang follows the presentation, also when it springs back after a drag-out.
  presentation_ = route_.listenPresentation([this] { syncLift(); });
}

SheetModel::~SheetModel() {
  presentation_.reset();
  ticker_.stop();
}

std::optional<int> SheetModel::stopIndex() const {
  if (auto* r = std::get_if<Resting>(&activity_)) return r->index;
  if (auto* s = std::get_if<Settling>(&activity_)) return s->index;
  return std::nullopt;
}

// Without a keyboard the top is the last detent; a rising keyboard lifts it one for one until
// it eases into the ceiling over a knee of width 2G.
double SheetModel::top() const {
  // With a ceiling of 800 and a last detent at 600, G is 120: a keyboard of 50 gives 650, one of
  // 200 gives 770, and from 320 on the top stays at 800. When G is 0 the middle branch cannot be
  // reached, so nothing is divided by zero.
  const double A = ceiling();
  const double last = options_.detents.back() * H_;
  const double G = std::clamp(A - last, 0.0, 120.0);
  const double E = A - last - K_;
  if (E >= G) return A - E;
  if (E > -G) return A - (E + G) * (E + G) / (4 * G);
  return A;
}

// Heights are counted above the keyboard. Content shorter than the first detent leaves slack,
// which the keyboard uses up before it raises the sheet: with a first detent of 450, content of
// 300 and a keyboard of 150 the raise is only 18.75, and the stop 318.75. A limit can make several
// stops equal, so they must be compared by height, not by index.
std::vector<double> SheetModel::stops() const {
  std::vector<double> out;
  const double first = options_.detents.front() * H_;
  const double topHeight = top();
  for (double f : options_.detents) {
    const double room = L_ < first ? first : std::min(f * H_, L_);
    const double slack = room - std::min(L_, room);
    const double r = K_ - slack, g = slack / 2;
    double raise = 0;
    if (r >= g) raise = r;
    else if (r > -g) raise = (r + g) * (r + g) / (4 * g);
    out.push_back(std::max(std::min(room + raise, topHeight), K_) - K_);
  }
  return out;
}

double SheetModel::stretchExtent() const {
  return std::clamp(ceiling() - K_ - stops().back(), 0.0, 100.0);
}

double SheetModel::rubberBand(double s) const {
  const double X = stretchExtent();
  if (s <= 0 || X <= 0) return 0;
  // Starts at 0.55 px per pixel pulled and approaches X without reaching it: with X = 100, a pull
  // of 100 shows about 35.
  return X * (1 - 1 / (1 + 0.55 * s / X));
}

double SheetModel::stretchFor(double height) const {
  const double X = stretchExtent();
  // Inverse of rubberBand(). The cap at 0.99 * X keeps the divisor X - o above zero.
  const double o = std::min(height - stops().back(), 0.99 * X);
  if (o <= 0 || X <= 0) return 0;
  return (X / 0.55) * o / (X - o);
}

double SheetModel::height() const {
  const auto s = stops();
  if (auto* r = std::get_if<Resting>(&activity_)) return s[std::size_t(r->index)];
  if (auto* st = std::get_if<Settling>(&activity_)) return s[std::size_t(st->index)] + st->offset;
  const auto& h = std::get<Holding>(activity_);
  // Stops can move during a hold, so the held height is clamped to the present ones.
  return std::clamp(h.height, s.front(), std::max(s.front(), s.back())) + rubberBand(h.stretch);
}

// For a settling sheet this is the destination, so isOpen() switches when the movement starts, not
// when it ends.
double SheetModel::heldHeight() const {
  const auto s = stops();
  if (auto* r = std::get_if<Resting>(&activity_)) return s[std::size_t(r->index)];
  if (auto* st = std::get_if<Settling>(&activity_)) return s[std::size_t(st->index)];
  return std::get<Holding>(activity_).height;
}

double SheetModel::reach() const {
  const double first = options_.detents.front(), last = options_.detents.back();
  const double h = height();
  // With a single detent there is no range to divide by, so reach is 1 at the stop and 0 below it.
  if ((last - first) < kEps) return h >= stops().back() - kEps ? 1.0 : 0.0;
  if (H_ <= 0) return 0;
  return std::clamp((h - first * H_) / ((last - first) * H_), 0.0, 1.0);
}

double SheetModel::floatAmount() const { return (1 - reach()) * (1 - std::clamp(K_ / 120.0, 0.0, 1.0)); }

double SheetModel::scale() const { return W_ > 0 ? 1 - 16 * floatAmount() / W_ : 1.0; }

bool SheetModel::isOpen() const { return heldHeight() >= stops().back() - kEps; }

double SheetModel::fingerDown() {
  dragScale_ = scale();
  return *dragScale_;
}

// The pointer distance is converted with the scale fixed at the press, and the unused rest is
// converted back with the present scale. At a scale of 0.96 for both, a step of 10 becomes 9.6; if
// 6 of it is used, 6.25 is reported as consumed.
double SheetModel::dragBy(double delta, bool stretches) {
  const double s0 = dragScale_.value_or(scale());
  const double used = dragByRaw(stretches, s0 * delta);
  const double s = scale();
  return delta - (s0 * delta - used) / s;
}

double SheetModel::dragByRaw(bool stretches, double x) {
  // A closing sheet reports the step as fully used, so nothing is left over for the caller.
  if (route_.closing()) return x;
  hold(true);
  auto s = stops();
  auto& h = std::get<Holding>(activity_);
  h.height = std::clamp(h.height, s.front(), std::max(s.front(), s.back()));
  // B is the pixel distance over which the presentation goes from 0 to 1.
  const double B = s.front() + K_;
  const double v = route_.presentation();
  double c = x;
  if (x > 0) {
    // Upwards the step first brings back a sheet that was dragged out, then raises it, then
    // stretches it. With B = 450 and v = 0.9, a step of 60 spends 45 on the presentation and 15 on
    // the height. Downwards the order is reversed.
    if (v < 1 && B > 0) {
      const double d = std::min(x / B, 1 - v);
      route_.dragPresentation(v + d);
      c = x - d * B;
    }
    const double up = std::min(c, std::max(s.back() - h.height, 0.0));
    h.height += up;
    c -= up;
    if (stretches && stretchExtent() > 0) {
      h.stretch += c;
      c = 0;
    }
  } else if (x < 0) {
    const double unstretch = std::max(x, -h.stretch);
    h.stretch += unstretch;
    c -= unstretch;
    const double down = std::max(c, s.front() - h.height);
    h.height += down;
    c -= down;
    if (c < 0 && B > 0) {
      draggedOut_ = true;
      route_.dragPresentation(std::max(v + c / B, 0.0));
      c = 0;
    }
  }
  changed();
  return x - c;
}

void SheetModel::dragEnd(double velocity) { dragEndRaw(velocity * dragScale_.value_or(scale())); }

void SheetModel::dragEndRaw(double velocity) {
  auto* h = std::get_if<Holding>(&activity_);
  if (!h || !h->dragging) return;
  if (route_.closing()) {
    h->dragging = false;
    changed();
    return;
  }
  const auto s = stops();
  const double B = s.front() + K_;
  const double v = route_.presentation();
  // The projected height is compared with the stops and with 0, which stands for closed. Held at
  // 500 with stops at 450 and 720, a velocity of 1000 projects to 599 and picks 720; one of -4000
  // projects to 104 and closes. A tie with 0 closes, and among equal stops the lowest index wins.
  const double P = (v >= 1 ? K_ + height() : B * v) + kProjection * velocity;
  int winner = -1;
  double best = std::abs(P);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double d = std::abs(s[i] + K_ - P);
    if (d < best) {
      best = d;
      winner = int(i);
    }
  }
  if (winner < 0) {
    closeAt(velocity, B);
  } else if (v >= 1) {
    settleTo(winner, velocity);
  } else {
    // A sheet that was partly dragged out returns to the first stop whichever stop won.
    rest(0);
    route_.restorePresentation(B > 0 ? velocity / B : 0.0);
  }
}

void SheetModel::closeAt(double velocity, double B) {
  // The move to the first stop must start before closeSheet(): if the dismissal is refused the
  // sheet lands there, and if it goes through startPop() freezes it on the way.
  if (route_.presentation() >= 1 && height() > stops().front() + kEps) settleTo(0, 0);
  else rest(0);
  route_.closeSheet(B > 0 ? velocity / B : 0.0);
}

void SheetModel::settleTowards(double direction) {
  const auto s = stops();
  const double h = height();
  int pick = 0;
  if (direction > 0) {
    pick = int(s.size()) - 1;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] > h + kEps) {
        pick = int(i);
        break;
      }
    }
  } else if (direction < 0) {
    pick = 0;
    for (std::size_t i = s.size(); i-- > 0;) {
      if (s[i] < h - kEps) {
        pick = int(i);
        break;
      }
    }
  }
  // Nothing to do when the sheet already rests on, or heads for, a stop of the same height.
  if (auto idx = stopIndex(); idx && s[std::size_t(*idx)] == s[std::size_t(pick)]) return;
  settleTo(pick, 0);
}

void SheetModel::stop() {
  if (!isSettling()) return;
  // Held without dragging, so that a later dragEnd() ignores it.
  hold(false);
  changed();
}

double SheetModel::toContent(double delta) const { return delta * dragScale_.value_or(scale()) / scale(); }

double SheetModel::slackFor(double x) const {
  const double a = options_.resizeContentForKeyboard ? floatAmount() : 1 - reach();
  const double c = W_ > 0 ? 1 - 16 * a / W_ : 1.0;
  // Chosen so that (x + slack) * c equals x - 8 * a: for x = 450, W = 400 and a = 1 the slack is
  // about 10.4, and 460.4 * 0.96 gives the 442 px the floating sheet shows.
  return std::max((x * (1 - c) - 8 * a) / c, 0.0);
}

void SheetModel::settleTo(int index, double velocity) {
  // The offset is kept relative to the stop, so a settling sheet follows its stop when a layout
  // moves it.
  const double offset = height() - stops()[std::size_t(index)];
  if (std::abs(offset) < kSettleTolX && std::abs(velocity) < kSettleTolV) {
    rest(index);
    return;
  }
  const SheetLaunch l = sheetLaunch(true, -offset, velocity);
  activity_ = Settling{index, offset, l.velocity, l.damping};
  setSettling(true);
  if (!ticker_.isActive()) {
    lastTick_ = Duration(0);
    ticker_.start();
  }
  changed();
}

void SheetModel::tick(Duration elapsed) {
  auto* st = std::get_if<Settling>(&activity_);
  if (!st) {
    stopTicker();
    return;
  }
  const double dt = lastTick_ ? toSeconds(elapsed - *lastTick_) : 0.0;
  lastTick_ = elapsed;
  // Each frame continues from the last offset and velocity with a new spring, which lets refit()
  // change them between frames.
  SheetSpring spring(st->damping, 0, st->offset, st->velocity, kSettleTolX, kSettleTolV);
  if (spring.isDone(dt)) {
    rest(st->index);
    return;
  }
  st->offset = spring.offset(dt);
  st->velocity = spring.velocity(dt);
  changed();
}

void SheetModel::stopTicker() {
  ticker_.stop();
  lastTick_.reset();
  setSettling(false);
}

void SheetModel::rest(int index) {
  stopTicker();
  activity_ = Resting{index};
  changed();
}

void SheetModel::hold(bool dragging) {
  if (auto* h = std::get_if<Holding>(&activity_); h && h->dragging == dragging) return;
  // The height is read before the activity changes, and any part above the last stop is turned
  // back into a pull, so the sheet does not jump when caught. Callers announce the change
  // themselves.
  const double current = height();
  stopTicker();
  const double last = stops().back();
  activity_ = Holding{std::min(current, last), current > last ? stretchFor(current) : 0.0, dragging};
}

bool SheetModel::refit(double limit) {
  if (limit == L_) return false;
  const double before = height();
  L_ = limit;
  if (auto* st = std::get_if<Settling>(&activity_)) {
    // The offset is taken anew from the old height, so the sheet stays where it is while its stop
    // moves.
    st->offset = before - stops()[std::size_t(st->index)];
    const SheetLaunch l = sheetLaunch(true, -st->offset, st->velocity);
    st->damping = l.damping;
    st->velocity = l.velocity;
  }
  return true;
}

double SheetModel::beginLayout(double viewportHeight, double viewportWidth, double keyboardInset) {
  H_ = viewportHeight;
  W_ = viewportWidth;
  K_ = keyboardInset;
  const auto s = stops();
  const double h = height();
  std::optional<int> ref;
  if (h >= s.back() - kEps) ref = int(s.size()) - 1;
  else if (auto* r = std::get_if<Resting>(&activity_)) ref = r->index;
  double target = std::max(h, s.front());
  if (ref && options_.fitsContent) {
    // Fitting content is offered the detent's full room, not the limited stop: with H 800, a
    // detent of 0.9 and a stop limited to 600 it gets 720.
    target = std::max(h, std::min(options_.detents[std::size_t(*ref)] * H_, top() - K_));
  }
  targetHeight_ = target;
  // While the content leaves part of the smaller height unfilled, the earlier height is kept;
  // releaseLimit() moves on to the target once it is filled.
  if (options_.fitsContent && contentExtent_ < std::min(target, contentHeight_) - kEps) return contentHeight_;
  contentHeight_ = target;
  return contentHeight_;
}

bool SheetModel::releaseLimit() {
  if (contentHeight_ != targetHeight_ && contentExtent_ >= std::min(contentHeight_, targetHeight_) - kEps) {
    contentHeight_ = targetHeight_;
    return true;
  }
  return false;
}

bool SheetModel::measured(double contentHeight, double room) {
  if (contentHeight >= room - kEps) return refit(kInfinity);
  return refit(contentHeight);
}

// Notifies the open listeners directly instead of calling changed(), whose listeners run the
// layout this call belongs to.
void SheetModel::endLayout(double displayRadius) {
  syncLift();
  const bool open = isOpen();
  if (open != open_) {
    open_ = open;
    openListeners_.notify();
  }
  corners_ = floatingSheetRadius(displayRadius, floatAmount());
}

void SheetModel::syncLift() {
  if (route_.closing()) return;
  const double v = route_.presentation();
  // Stays 0 during the opening and counts only after a drag out: at v = 0.8 and a travel of 450
  // the overhang is 90.
  const double next = draggedOut_ ? (1 - v) * (stops().front() + K_) : 0.0;
  if (next != overhang_) {
    overhang_ = next;
    overhangListeners_.notify();
  }
}

void SheetModel::changed() {
  const bool open = isOpen();
  if (open != open_) {
    open_ = open;
    openListeners_.notify();
  }
  listeners_.notify();
}

void SheetModel::setSettling(bool value) {
  if (settling_ == value) return;
  settling_ = value;
  settlingListeners_.notify();
}

}  // namespace orvia
