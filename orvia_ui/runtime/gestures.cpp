/*
 * Turns a widget's mouse and touch events into tap and drag callbacks, letting recognizers compete
 * for each pointer. An event filter converts Qt events to PointerEvents and hands them to
 * dispatch, which on a down lets every recognizer join that pointer's arena and then closes it.
 * Later events go to the recognizers, which claim or give up the pointer through resolve; the
 * arena answers through acceptGesture or rejectGesture, sometimes inside that same call. After an
 * up, a still undecided arena is swept. Drags also feed a ring buffer of samples, from which a
 * quadratic fit yields the release velocity.
 */
#include "orvia_ui/runtime/gestures.h"

#include <QMouseEvent>
#include <QObject>
#include <QTouchEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace orvia {

double hitSlopFor(PointerKind kind) {
  return kind == PointerKind::mouse ? kPrecisePointerHitSlop : kTouchSlop;
}
double panSlopFor(PointerKind kind) {
  return kind == PointerKind::mouse ? kPrecisePointerPanSlop : kPanSlop;
}

// ---- Velocity ----

namespace {

// Weighted least squares fit of a polynomial of `degree` (≤ 2) to (t, y); the coefficients and
// the fit's confidence (R²), or nothing when the system is singular.
std::optional<std::pair<std::array<double, 3>, double>> fitPolynomial(const std::vector<double>& t,
                                                                      const std::vector<double>& y,
                                                                      int degree) {
  const int n = degree + 1;
  const std::size_t m = t.size();
  if (m < static_cast<std::size_t>(n)) return std::nullopt;
  // Gram–Schmidt QR of the Vandermonde matrix, as the classic velocity trackers do.
  std::vector<std::array<double, 3>> a(m);  // a[row][col] = t^col
  for (std::size_t h = 0; h < m; ++h) {
    a[h][0] = 1.0;
    for (int i = 1; i < n; ++i) a[h][static_cast<std::size_t>(i)] = a[h][static_cast<std::size_t>(i - 1)] * t[h];
  }
  std::vector<std::vector<double>> q(static_cast<std::size_t>(n), std::vector<double>(m));
  std::array<std::array<double, 3>, 3> r{};
  for (int j = 0; j < n; ++j) {
    auto& qj = q[static_cast<std::size_t>(j)];
    for (std::size_t h = 0; h < m; ++h) qj[h] = a[h][static_cast<std::size_t>(j)];
    // Removes from this column what the earlier, already normalized columns explain. Each dot
    // product uses the partly reduced qj, which loses less precision than using the original
    // column.
    for (int i = 0; i < j; ++i) {
      const auto& qi = q[static_cast<std::size_t>(i)];
      double dot = 0;
      for (std::size_t h = 0; h < m; ++h) dot += qj[h] * qi[h];
      for (std::size_t h = 0; h < m; ++h) qj[h] -= dot * qi[h];
    }
    double norm = 0;
    for (double v : qj) norm += v * v;
    norm = std::sqrt(norm);
    // A column that nearly vanishes depends on the earlier ones, for example when all times are
    // equal; dividing by its norm would blow up the result.
    if (norm < 1e-6) return std::nullopt;
    for (double& v : qj) v /= norm;
    for (int i = 0; i < n; ++i) {
      double dot = 0;
      for (std::size_t h = 0; h < m; ++h) dot += qj[h] * a[h][static_cast<std::size_t>(i)];
      r[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = i < j ? 0.0 : dot;
    }
  }
  std::array<double, 3> coefficients{};
  // Back substitution: r is upper triangular, so the highest coefficient is found first and each
  // lower one subtracts the terms already known.
  for (int i = n - 1; i >= 0; --i) {
    double dot = 0;
    for (std::size_t h = 0; h < m; ++h) dot += q[static_cast<std::size_t>(i)][h] * y[h];
    for (int j = n - 1; j > i; --j) dot -= r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * coefficients[static_cast<std::size_t>(j)];
    coefficients[static_cast<std::size_t>(i)] = dot / r[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)];
  }
  double mean = 0;
  for (double v : y) mean += v;
  mean /= static_cast<double>(m);
  double sumSquaredError = 0, sumSquaredTotal = 0;
  for (std::size_t h = 0; h < m; ++h) {
    double term = 1, err = y[h];
    for (int i = 0; i < n; ++i) {
      err -= term * coefficients[static_cast<std::size_t>(i)];
      term *= t[h];
    }
    sumSquaredError += err * err;
    sumSquaredTotal += (y[h] - mean) * (y[h] - mean);
  }
  // When y hardly varies the ratio would divide by almost zero, so an axis at rest counts as a
  // perfect fit.
  const double confidence = sumSquaredTotal <= 1e-6 ? 1.0 : 1.0 - sumSquaredError / sumSquaredTotal;
  return std::make_pair(coefficients, confidence);
}

}  // namespace

void VelocityTracker::addPosition(Duration time, QPointF position) {
  // A second sample at the same time replaces the first (a release where the last move was).
  auto& newest = samples_[static_cast<std::size_t>(index_)];
  if (newest && newest->time == time) {
    newest->point = position;
    return;
  }
  // The index advances before the write, so index_ stays on the newest sample; once the ring is
  // full the oldest one is overwritten.
  index_ = (index_ + 1) % kHistory;
  samples_[static_cast<std::size_t>(index_)] = Sample{time, position};
}

void VelocityTracker::reset() {
  samples_.fill(std::nullopt);
  index_ = 0;
}

// Walks the ring backwards from the newest sample until a limit is passed. With samples at 0, 10,
// 20 and 70 ms, the 50 ms gap before the newest leaves one usable sample, so the velocity is zero.
std::optional<VelocityEstimate> VelocityTracker::estimate() const {
  constexpr double kHorizonMs = 100, kStoppedMs = 40;
  const auto& newest = samples_[static_cast<std::size_t>(index_)];
  if (!newest) return std::nullopt;
  std::vector<double> xs, ys, ts;
  int index = index_;
  Sample previous = *newest;
  Sample oldest = *newest;
  int count = 0;
  do {
    const auto& sample = samples_[static_cast<std::size_t>(index)];
    if (!sample) break;
    const double age = static_cast<double>((newest->time - sample->time).count()) / 1000.0;
    const double delta = std::abs(static_cast<double>((sample->time - previous.time).count())) / 1000.0;
    previous = *sample;
    if (age > kHorizonMs || delta > kStoppedMs) break;
    oldest = *sample;
    xs.push_back(sample->point.x());
    ys.push_back(sample->point.y());
    // Times are negative ages in milliseconds, which puts the newest sample at t = 0, so the
    // linear coefficient is the slope at that moment.
    ts.push_back(-age);
    index = (index == 0 ? kHistory : index) - 1;
    ++count;
  } while (count < kHistory);
  VelocityEstimate out;
  out.duration = newest->time - oldest.time;
  out.offset = newest->point - oldest.point;
  out.confidence = 1.0;
  if (count >= 3) {
    const auto fx = fitPolynomial(ts, xs, 2);
    const auto fy = fx ? fitPolynomial(ts, ys, 2) : std::nullopt;
    if (fx && fy) {
      // The slope is in pixels per millisecond: a steady 5 px every 10 ms fits 0.5 and is reported
      // as 500 px/s. If either axis cannot be fitted, both stay zero.
      out.pixelsPerSecond = QPointF(fx->first[1] * 1000.0, fy->first[1] * 1000.0);
      out.confidence = fx->second * fy->second;
    }
  }
  return out;
}

QPointF VelocityTracker::velocity() const {
  const auto e = estimate();
  return e ? e->pixelsPerSecond : QPointF();
}

QPointF clampFlingVelocity(QPointF v, double minVelocity, double maxVelocity) {
  const double speed = std::hypot(v.x(), v.y());
  if (speed < minVelocity) return QPointF();
  // Scaling both components keeps the direction: (6000, 8000) has speed 10000 and becomes (4800,
  // 6400) under a maximum of 8000.
  if (speed > maxVelocity) return v * (maxVelocity / speed);
  return v;
}

// ---- Arena ----

GestureRecognizer::~GestureRecognizer() {
  // The arena holds raw pointers, so a recognizer must leave it before it dies. reset() keeps
  // arena_ for this, hence the arena must outlive the recognizers that joined it.
  if (arena_) arena_->release(this);
}

void GestureRecognizer::addPointer(GestureArena& arena, const PointerEvent& down) {
  arena_ = &arena;
  pointer_ = down.pointer;
  state_ = State::possible;
  arena.add(down.pointer, this);
}

void GestureRecognizer::resolve(bool accepted) {
  if (arena_ && pointer_ >= 0) arena_->resolve(pointer_, this, accepted);
}

void GestureRecognizer::reset() {
  state_ = State::ready;
  pointer_ = -1;
}

void GestureArena::add(int pointer, GestureRecognizer* member) {
  arenas_[pointer].members.push_back(member);
}

void GestureArena::close(int pointer) {
  const auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  it->second.open = false;
  tryToResolve(pointer);
}

void GestureArena::sweep(int pointer) {
  const auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  // The arena leaves the map before any verdict is delivered, so a callback that calls resolve or
  // sweep for this pointer finds nothing to decide again.
  Arena arena = std::move(it->second);
  arenas_.erase(it);
  if (arena.members.empty()) return;
  arena.members.front()->acceptGesture(pointer);
  for (std::size_t i = 1; i < arena.members.size(); ++i) arena.members[i]->rejectGesture(pointer);
}

void GestureArena::resolve(int pointer, GestureRecognizer* member, bool accepted) {
  const auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  Arena& arena = it->second;
  if (accepted) {
    if (arena.open) {
      // Only the first claim made while the arena is open is remembered; it is settled at close,
      // when everyone has joined.
      if (!arena.eager) arena.eager = member;
      return;
    }
    resolveInFavourOf(pointer, member);
    return;
  }
  std::erase(arena.members, member);
  member->rejectGesture(pointer);
  // A withdrawal can settle a closed arena: with one tap and one drag, the drag giving up makes
  // the tap the winner.
  if (!arena.open) tryToResolve(pointer);
}

void GestureArena::reject(int pointer) {
  const auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  const std::vector<GestureRecognizer*> members = it->second.members;
  arenas_.erase(it);
  for (GestureRecognizer* m : members) m->rejectGesture(pointer);
}

void GestureArena::tryToResolve(int pointer) {
  const auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  Arena& arena = it->second;
  // A sole member wins even if it has claimed nothing. With several members and no eager claim,
  // the arena stays undecided until a later claim, withdrawal or sweep.
  if (arena.members.size() == 1) {
    GestureRecognizer* winner = arena.members.front();
    arenas_.erase(it);
    winner->acceptGesture(pointer);
  } else if (arena.members.empty()) {
    arenas_.erase(it);
  } else if (arena.eager) {
    resolveInFavourOf(pointer, arena.eager);
  }
}

void GestureArena::resolveInFavourOf(int pointer, GestureRecognizer* winner) {
  const auto it = arenas_.find(pointer);
  if (it == arenas_.end()) return;
  Arena arena = std::move(it->second);
  arenas_.erase(it);
  // Losers hear first, so a tap's cancel callback runs before the winning drag's start callback.
  for (auto* member : arena.members) {
    if (member != winner) member->rejectGesture(pointer);
  }
  winner->acceptGesture(pointer);
}

void GestureArena::release(GestureRecognizer* member) {
  for (auto& [pointer, arena] : arenas_) {
    std::erase(arena.members, member);
    if (arena.eager == member) arena.eager = nullptr;
  }
}

// ---- Tap ----

void TapGestureRecognizer::addPointer(GestureArena& arena, const PointerEvent& down) {
  // A recognizer follows one pointer at a time; a second finger going down meanwhile does not
  // join.
  if (state_ != State::ready) return;
  downPosition_ = down.position;
  upPosition_.reset();
  kind_ = down.kind;
  won_ = false;
  GestureRecognizer::addPointer(arena, down);
  if (callbacks_.onTapDown) callbacks_.onTapDown(down.position);
}

void TapGestureRecognizer::handleEvent(const PointerEvent& event) {
  if (state_ != State::possible || event.pointer != pointer_) return;
  switch (event.type) {
    case PointerEvent::Type::move: {
      const QPointF d = event.position - downPosition_;
      if (std::hypot(d.x(), d.y()) > hitSlopFor(kind_)) resolve(false);
      break;
    }
    case PointerEvent::Type::up:
      upPosition_ = event.position;
      finishIfReady();
      break;
    case PointerEvent::Type::cancel:
      resolve(false);
      break;
    case PointerEvent::Type::down:
      break;
  }
}

void TapGestureRecognizer::acceptGesture(int pointer) {
  if (pointer != pointer_) return;
  won_ = true;
  finishIfReady();
}

void TapGestureRecognizer::rejectGesture(int pointer) {
  if (pointer != pointer_ || state_ == State::ready) return;
  state_ = State::defunct;
  if (callbacks_.onTapCancel) callbacks_.onTapCancel();
  reset();
}

void TapGestureRecognizer::finishIfReady() {
  // The win and the release come in either order: a lone tap wins at close, before the release,
  // while one competing with a drag may win only during the release.
  if (!won_ || !upPosition_) return;
  state_ = State::accepted;
  const QPointF up = *upPosition_;
  reset();
  if (callbacks_.onTapUp) callbacks_.onTapUp(up);
  if (callbacks_.onTap) callbacks_.onTap();
}

// ---- Drag ----

double DragGestureRecognizer::slop() const {
  // A touch that moved 30 px sideways is past the slop of a horizontal drag (18) but not of a free
  // one (36).
  return axis_ == DragAxis::free ? panSlopFor(kind_) : hitSlopFor(kind_);
}

double DragGestureRecognizer::along(QPointF d) const {
  // Movement across the axis does not count: (40, 5) measures 5 for a vertical drag.
  switch (axis_) {
    case DragAxis::vertical: return std::abs(d.y());
    case DragAxis::horizontal: return std::abs(d.x());
    case DragAxis::free: return std::hypot(d.x(), d.y());
  }
  return 0;
}

QPointF DragGestureRecognizer::project(QPointF d) const {
  switch (axis_) {
    case DragAxis::vertical: return QPointF(0, d.y());
    case DragAxis::horizontal: return QPointF(d.x(), 0);
    case DragAxis::free: return d;
  }
  return d;
}

void DragGestureRecognizer::addPointer(GestureArena& arena, const PointerEvent& down) {
  if (state_ != State::ready) return;
  kind_ = down.kind;
  tracker_ = VelocityTracker(down.kind);
  tracker_.addPosition(down.time, down.position);
  initial_ = last_ = down.position;
  dragging_ = false;
  GestureRecognizer::addPointer(arena, down);
  if (callbacks_.onDown) callbacks_.onDown(down.position);
}

void DragGestureRecognizer::handleEvent(const PointerEvent& event) {
  if (event.pointer != pointer_ || state_ == State::ready || state_ == State::defunct) return;
  switch (event.type) {
    case PointerEvent::Type::move: {
      tracker_.addPosition(event.time, event.position);
      if (dragging_) {
        const QPointF delta = project(event.position - last_);
        last_ = event.position;
        if (callbacks_.onUpdate && !delta.isNull()) callbacks_.onUpdate(delta, event.position);
      } else if (along(event.position - initial_) > slop()) {
        // This must be set before resolve, since acceptGesture may run inside that call and
        // reports last_ - initial_. A touch that goes from y = 100 to y = 125 on a vertical drag
        // gets onStart at 100, then onUpdate with (0, 25).
        last_ = event.position;
        resolve(true);  // the arena calls acceptGesture (now, or when it closes)
      }
      break;
    }
    case PointerEvent::Type::up: {
      // The release is a sample too: a pause before it means the pointer stopped.
      tracker_.addPosition(event.time, event.position);
      if (dragging_) {
        // Projection comes before clamping, so speed across the axis neither helps to reach the
        // minimum nor uses up the maximum.
        const QPointF v = clampFlingVelocity(project(tracker_.velocity()));
        dragging_ = false;
        reset();
        if (callbacks_.onEnd) callbacks_.onEnd(v);
      } else {
        // No drag began, so this withdraws at once and can let another member, such as a tap, win
        // before the sweep.
        resolve(false);
      }
      break;
    }
    case PointerEvent::Type::cancel:
      resolve(false);
      break;
    case PointerEvent::Type::down:
      break;
  }
}

void DragGestureRecognizer::acceptGesture(int pointer) {
  if (pointer != pointer_ || dragging_) return;
  state_ = State::accepted;
  dragging_ = true;
  // A drag alone in its arena is accepted at close, before any movement: onStart then fires on the
  // press, and the null delta skips the first update.
  if (callbacks_.onStart) callbacks_.onStart(initial_);
  // The movement so far (past the slop) is the first update: nothing of it is lost.
  const QPointF delta = project(last_ - initial_);
  if (callbacks_.onUpdate && !delta.isNull()) callbacks_.onUpdate(delta, last_);
}

void DragGestureRecognizer::rejectGesture(int pointer) {
  if (pointer != pointer_) return;
  const bool wasDragging = dragging_;
  dragging_ = false;
  state_ = State::defunct;
  reset();
  if (callbacks_.onCancel && !wasDragging) callbacks_.onCancel();
}

// ---- Detector ----

class GestureDetector::Filter : public QObject {
 public:
  explicit Filter(GestureDetector* owner) : owner_(owner) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A move with no button held is hovering, not part of a gesture.
        if (e->type() == QEvent::MouseMove && e->buttons() == Qt::NoButton) return false;
        PointerEvent p;
        p.type = e->type() == QEvent::MouseButtonPress ? PointerEvent::Type::down
                 : e->type() == QEvent::MouseMove      ? PointerEvent::Type::move
                                                       : PointerEvent::Type::up;
        p.pointer = 0;
        p.kind = PointerKind::mouse;
        p.position = e->position();
        p.time = milliseconds(static_cast<long long>(e->timestamp()));
        owner_->dispatch(p);
        return false;
      }
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel: {
        auto* e = static_cast<QTouchEvent*>(event);
        for (const QEventPoint& point : e->points()) {
          PointerEvent p;
          // The offset keeps touch point 0 apart from the mouse, which uses pointer 0.
          p.pointer = 1 + point.id();
          p.kind = PointerKind::touch;
          p.position = point.position();
          p.time = milliseconds(static_cast<long long>(e->timestamp()));
          if (event->type() == QEvent::TouchCancel) p.type = PointerEvent::Type::cancel;
          else if (point.state() == QEventPoint::Pressed) p.type = PointerEvent::Type::down;
          else if (point.state() == QEventPoint::Released) p.type = PointerEvent::Type::up;
          else p.type = PointerEvent::Type::move;
          owner_->dispatch(p);
        }
        // Accepting the touch begin keeps its updates and end coming, and keeps Qt from
        // synthesizing mouse events that would repeat the gesture as pointer 0.
        event->accept();
        return true;
      }
      default:
        return false;
    }
  }

 private:
  GestureDetector* owner_;
};

GestureDetector::GestureDetector(QWidget* widget) : widget_(widget), filter_(std::make_unique<Filter>(this)) {
  widget_->installEventFilter(filter_.get());
  // Without this attribute Qt does not deliver touch events to the widget.
  widget_->setAttribute(Qt::WA_AcceptTouchEvents);
}

// The recognizers' destructors call into arena_, so they must run while it still exists.
GestureDetector::~GestureDetector() { recognizers_.clear(); }

void GestureDetector::add(std::unique_ptr<GestureRecognizer> recognizer) {
  recognizers_.push_back(std::move(recognizer));
}

void GestureDetector::dispatch(const PointerEvent& event) {
  if (event.type == PointerEvent::Type::down) {
    // Everyone joins before the close; otherwise the first recognizer would win as the sole
    // member.
    for (auto& r : recognizers_) r->addPointer(arena_, event);
    arena_.close(event.pointer);
    return;
  }
  for (auto& r : recognizers_) r->handleEvent(event);
  // The sweep comes after every recognizer has seen the up, so a tap has stored its release
  // position and an undecided drag has withdrawn. If several members remain, the one added first
  // wins.
  if (event.type == PointerEvent::Type::up) arena_.sweep(event.pointer);
}

}  // namespace orvia
