#include "orvia_ui/navigation/navigator_resizable.h"

#include <QEvent>
#include <QLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "orvia_ui/navigation/navigator.h"

namespace orvia {

namespace {

QSizeF lerpSize(QSizeF a, QSizeF b, double t) { return a + (b - a) * t; }

bool sameSize(QSizeF a, QSizeF b) { return a.width() == b.width() && a.height() == b.height(); }

// How far a route has come: nothing while its push is held or it is not shown yet.
double progressOf(const Route* route) {
  if (route->isOffstage() || route->isPushHeld()) return 0.0;
  return route->animation().value();
}

}  // namespace

// RouteSizes --------------------------------------------------------------------------------

QSizeF RouteSizes::unknown() {
  return QSizeF(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
}

bool RouteSizes::isFinite(QSizeF size) { return std::isfinite(size.width()) && std::isfinite(size.height()); }

QSizeF RouteSizes::lerpEnd(QSizeF a, QSizeF v, double t) {
  return QSizeF((v.width() - a.width() * (1 - t)) / t, (v.height() - (1 - t) * a.height()) / t);
}

void RouteSizes::add(Route* route) { sizes_.emplace(route, unknown()); }

void RouteSizes::forget(Route* route) {
  sizes_.erase(route);
  if (current_ == route) current_ = nullptr;
}

QSizeF RouteSizes::sizeOf(const Route* route) const {
  auto it = sizes_.find(route);
  return it == sizes_.end() ? unknown() : it->second;
}

void RouteSizes::report(Route* route, QSizeF size) {
  auto it = sizes_.find(route);
  if (it == sizes_.end() || sameSize(it->second, size)) return;
  const QSizeF old = value();
  it->second = size;
  notifyIfChanged(old);
}

QSizeF RouteSizes::value() const {
  std::optional<QSizeF> v;
  if (tween_) v = tween_();
  else if (current_ && sizes_.count(current_)) v = sizeOf(current_);
  if (v && isFinite(*v)) {
    last_ = *v;
    return *v;
  }
  return last_.value_or(unknown());
}

void RouteSizes::settle(Route* route) {
  const QSizeF old = value();
  tween_ = nullptr;
  current_ = route;
  notifyIfChanged(old);
}

void RouteSizes::interpolate(Tween tween) {
  tween_ = std::move(tween);
  changed_.notify();
}

void RouteSizes::notifyIfChanged(QSizeF old) {
  if (!sameSize(value(), old)) changed_.notify();
}

// NavigatorResizable ------------------------------------------------------------------------

NavigatorResizable::NavigatorResizable(QWidget* parent) : QWidget(parent), navigator_(new Navigator(this)) {
  ticker_ = std::make_unique<Ticker>(FrameClock::of(this), [this](Duration) { follow(); });
  subscriptions_.add(navigator_->listenRoutes([this]() { sync(); }));
  subscriptions_.add(navigator_->listenGesture([this]() { gestureChanged(); }));
  subscriptions_.add(sizes_.listen([this]() { follow(); }));
  layoutNavigator();
}

NavigatorResizable::~NavigatorResizable() {
  subscriptions_.end();
  for (const auto& w : watched_) {
    if (w) w->removeEventFilter(this);
  }
  ticker_.reset();
}

void NavigatorResizable::setBounds(std::optional<QSize> bounds) {
  bounds_ = bounds;
  layoutNavigator();
}

QSize NavigatorResizable::bounds() const {
  if (bounds_) return *bounds_;
  if (parentWidget()) return parentWidget()->size();
  return QSize(400, 10000);
}

QSizeF NavigatorResizable::currentSize() const {
  const QSizeF v = sizes_.value();
  const QSize b = bounds();
  // Nothing measured yet: as large as the bounds allow.
  const double w = std::isfinite(v.width()) ? std::min(v.width(), double(b.width())) : b.width();
  const double h = std::isfinite(v.height()) ? std::min(v.height(), double(b.height())) : b.height();
  return QSizeF(std::max(w, 0.0), std::max(h, 0.0));
}

QSize NavigatorResizable::sizeHint() const {
  const QSizeF s = currentSize();
  return QSize(static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height())));
}

int NavigatorResizable::heightForWidth(int width) const {
  Route* resting = sizes_.current();
  if (sizes_.interpolating() || !resting || !resting->page()) return sizeHint().height();
  QSize b = bounds();
  b.setWidth(std::min(b.width(), width));
  const QSizeF s = contentSizeAt(resting, b);
  if (!RouteSizes::isFinite(s)) return sizeHint().height();
  return static_cast<int>(std::ceil(std::min(s.height(), double(b.height()))));
}

QSizeF NavigatorResizable::contentSizeOf(const Route* route) const { return contentSizeAt(route, bounds()); }

QSizeF NavigatorResizable::contentSizeAt(const Route* route, QSize b) const {
  const QWidget* page = route->page();
  if (!page) return RouteSizes::unknown();
  const int w = std::clamp(std::min(page->maximumWidth(), b.width()), std::min(page->minimumWidth(), b.width()), b.width());
  int h = page->hasHeightForWidth() ? page->heightForWidth(w) : -1;
  if (h < 0) {
    // A page that reports no height (it lays itself out in whatever it gets, like a scrolling
    // list or a text editor) takes all the room there is; measured as its minimum it showed as
    // an empty sheet.
    const int hint = page->sizeHint().height();
    h = std::max(hint >= 0 ? hint : b.height(), page->minimumHeight());
  }
  h = std::min(h, page->maximumHeight());
  return QSizeF(w, h);
}

void NavigatorResizable::measure(Route* route) {
  if (sizes_.knows(route)) sizes_.report(route, contentSizeOf(route));
}

void NavigatorResizable::contentChanged() {
  for (int i = 0; i < navigator_->depth(); ++i) measure(navigator_->routeAt(i));
  for (int i = 0; i < navigator_->leavingCount(); ++i) measure(navigator_->leavingAt(i));
  follow();
}

// A page asks for another layout: it reports its size again. A page's own size request goes to
// its parent, a change inside it to the page itself, so both are watched.
bool NavigatorResizable::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) {
    for (int i = 0; i < navigator_->depth(); ++i) {
      Route* r = navigator_->routeAt(i);
      if (r->page() && (r->page() == watched || r->page()->parentWidget() == watched)) measure(r);
    }
  }
  return false;
}

// Follows the navigator's stack: new routes register and measure, a push moves from where the
// box is to the new page, a pop back to the uncovered page along the leaving route.
void NavigatorResizable::sync() {
  std::vector<Route*> now;
  for (int i = 0; i < navigator_->depth(); ++i) now.push_back(navigator_->routeAt(i));
  std::vector<Route*> leaving;
  for (int i = 0; i < navigator_->leavingCount(); ++i) leaving.push_back(navigator_->leavingAt(i));
  auto contains = [](const std::vector<Route*>& v, const Route* r) { return std::find(v.begin(), v.end(), r) != v.end(); };

  Route* top = navigator_->current();
  Route* previousTop = lastTop_;
  bool removedTop = false;
  bool uncoveringGone = false;
  for (Route* r : known_) {
    if (contains(now, r) || contains(leaving, r)) continue;
    sizes_.forget(r);
    if (dragged_ == r) dragged_ = nullptr;
    if (pushing_ == r) pushing_ = nullptr;
    if (uncovering_ == r) {
      uncovering_ = nullptr;
      uncoveringGone = true;
    }
    if (previousTop == r) {
      previousTop = nullptr;
      removedTop = true;
    }
  }
  std::vector<Route*> added;
  for (Route* r : now) {
    if (contains(known_, r)) continue;
    sizes_.add(r);
    added.push_back(r);
    for (QWidget* w : {r->page(), r->page() ? r->page()->parentWidget() : nullptr}) {
      if (!w) continue;
      w->installEventFilter(this);
      watched_.emplace_back(w);
    }
    measure(r);
  }
  std::erase_if(watched_, [](const QPointer<QWidget>& w) { return w.isNull(); });
  known_ = now;
  known_.insert(known_.end(), leaving.begin(), leaving.end());
  lastTop_ = top;
  if (!top) {
    follow();
    return;
  }

  RouteSizes* sizes = &sizes_;
  if (top != previousTop && contains(added, top) && !top->animation().isCompleted() && navigator_->depth() > 1) {
    // A push: from wherever the box is to the new page's size, along its progress.
    pushing_ = top;
    uncovering_ = nullptr;
    const QSizeF start = sizes_.value();
    sizes_.interpolate([sizes, start, top]() -> std::optional<QSizeF> {
      if (!sizes->knows(top)) return std::nullopt;
      const QSizeF end = sizes->sizeOf(top);
      if (!RouteSizes::isFinite(end) || !RouteSizes::isFinite(start)) return std::nullopt;
      return lerpSize(start, end, progressOf(top));
    });
  } else if (Route* gone = uncoveredBy(top, previousTop, removedTop, leaving); gone && top != previousTop) {
    // A pop: from where the box is now to the uncovered page, along the leaving route (after
    // removals, the newest route still leaving above them).
    pushing_ = nullptr;
    uncovering_ = gone;
    const double t0 = gone->animation().value();
    const QSizeF s0 = sizes_.value();
    sizes_.interpolate([sizes, t0, s0, top, gone]() -> std::optional<QSizeF> {
      if (!sizes->knows(gone) || !sizes->knows(top)) return std::nullopt;
      const QSizeF a = sizes->sizeOf(top);
      if (!RouteSizes::isFinite(a) || !RouteSizes::isFinite(s0)) return std::nullopt;
      const QSizeF end = t0 != 1.0 ? RouteSizes::lerpEnd(a, s0, t0) : s0;
      return lerpSize(a, end, gone->animation().value());
    });
  } else if (top != previousTop && !dragged_) {
    // Shown at once (the first page), or the routes above went without a motion.
    pushing_ = uncovering_ = nullptr;
    sizes_.settle(top);
  } else if (pushing_ == top && top->animation().isCompleted() && !top->isOffstage()) {
    pushing_ = nullptr;
    sizes_.settle(top);
  } else if (uncoveringGone || (uncovering_ && uncovering_->animation().isDismissed())) {
    uncovering_ = nullptr;
    if (!dragged_) sizes_.settle(top);
  }
  follow();
}

// The route a newly uncovered top page follows down: the popped top route while it leaves, or,
// when the old top was removed at once, the route the top page follows now if it is leaving.
Route* NavigatorResizable::uncoveredBy(Route* top, Route* previousTop, bool removedTop,
                                       const std::vector<Route*>& leaving) const {
  auto contains = [&leaving](const Route* r) { return std::find(leaving.begin(), leaving.end(), r) != leaving.end(); };
  Route* candidate = nullptr;
  if (previousTop && contains(previousTop)) candidate = previousTop;
  else if (removedTop && top && top->next() && contains(top->next())) candidate = top->next();
  if (!candidate || candidate == dragged_ || candidate->animation().isDismissed()) return nullptr;
  if (candidate != previousTop && candidate->animation().status() != AnimationStatus::reverse) return nullptr;
  return candidate;
}

// A drag back: the size follows the finger between the page below and the size at its start.
void NavigatorResizable::gestureChanged() {
  Route* top = navigator_->current();
  if (navigator_->userGestureInProgress()) {
    if (dragged_ || !top || !top->dragBackActive()) return;
    Route* below = navigator_->below(top);
    if (!below) return;
    dragged_ = top;
    const QSizeF s0 = sizes_.value();
    RouteSizes* sizes = &sizes_;
    sizes_.interpolate([sizes, s0, below, top]() -> std::optional<QSizeF> {
      if (!sizes->knows(below) || !sizes->knows(top)) return std::nullopt;
      const QSizeF a = sizes->sizeOf(below);
      if (!RouteSizes::isFinite(a) || !RouteSizes::isFinite(s0)) return std::nullopt;
      return lerpSize(a, s0, top->animation().value());
    });
  } else if (dragged_) {
    dragged_ = nullptr;
    // Popped: the page below; sprung back: the dragged page.
    if (top) sizes_.settle(top);
  }
  follow();
}

void NavigatorResizable::follow() {
  const QSizeF s = currentSize();
  if (!sameSize(s, shown_)) {
    shown_ = s;
    updateGeometry();
    if (!parentWidget() || !parentWidget()->layout()) {
      resize(static_cast<int>(std::round(s.width())), static_cast<int>(std::round(s.height())));
    }
    resized_.notify();
  }
  const bool moving = navigator_->isMoving() || sizes_.interpolating();
  if (moving && !ticker_->isActive()) ticker_->start();
  else if (!navigator_->isMoving() && ticker_->isActive()) ticker_->stop();
}

void NavigatorResizable::layoutNavigator() {
  const QSize b = bounds();
  if (navigator_->geometry() == QRect(QPoint(0, 0), b)) return;
  navigator_->setGeometry(QRect(QPoint(0, 0), b));
  contentChanged();
}

void NavigatorResizable::resizeEvent(QResizeEvent*) { layoutNavigator(); }

}  // namespace orvia
