#include "orvia_ui/focus/focus_coordinator.h"

#include <QApplication>
#include <QHash>
#include <QScrollArea>

#include <algorithm>

#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/navigation/route_focus.h"
#include "orvia_ui/runtime/accessible_node.h"

namespace orvia {

namespace {

constexpr char kFocusIdProperty[] = "orviaFocusId";
constexpr char kFocusGroupProperty[] = "orviaFocusGroup";

QHash<const QWidget*, FocusCoordinator*>& coordinators() {
  static QHash<const QWidget*, FocusCoordinator*> byWindow;
  return byWindow;
}

// Inside a page that is not shown now, or a route that is leaving.
bool outOfTraversal(const QWidget* w) {
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    if (auto* scope = dynamic_cast<const PageFocusScope*>(p); scope && scope->skipsTraversal()) return true;
    if (auto* box = dynamic_cast<const RouteBox*>(p); box && box->route() && !box->route()->isActive()) return true;
  }
  return false;
}

bool isBlock(const QWidget* w) {
  return isFocusGroup(w) || dynamic_cast<const PageFocusScope*>(w) || dynamic_cast<const RouteBox*>(w) ||
         dynamic_cast<const TabStops*>(w) || dynamic_cast<const FocusEntrySource*>(w);
}

// It cannot take the keyboard now: disabled, or under a route or barrier that holds it.
bool blocked(const QWidget* w) { return !w->isEnabled() || isInert(w); }

// Shown, enabled and reachable: a control the keyboard may rest on (a Tab stop or not).
bool usable(const QWidget* w) {
  return w && w->isEnabled() && w->isVisibleTo(w->window()) && !isInert(w) && !outOfTraversal(w);
}

// The place of `control` in the control carrying `id` around it: 0 for itself, else one more than
// its index among that control's focusable controls.
int placeIn(const QWidget* holder, const QWidget* control) {
  if (holder == control) return 0;
  const std::vector<QWidget*> inside = focusableInReadingOrder(holder);
  const auto at = std::find(inside.begin(), inside.end(), control);
  return at == inside.end() ? 0 : int(at - inside.begin()) + 1;
}

QWidget* atPlace(QWidget* holder, int place) {
  if (place <= 0) return holder;
  const std::vector<QWidget*> inside = focusableInReadingOrder(holder);
  return std::size_t(place - 1) < inside.size() ? inside[std::size_t(place - 1)] : holder;
}

// The nearest control carrying an id around `control` (itself included).
QWidget* idHolderOf(QWidget* control) {
  for (QWidget* w = control; w; w = w->parentWidget()) {
    if (!focusIdOf(w).isEmpty()) return w;
    if (w->isWindow()) break;
  }
  return nullptr;
}

}  // namespace

void setFocusId(QWidget* control, const QString& id) {
  if (control) control->setProperty(kFocusIdProperty, id);
}

QString focusIdOf(const QWidget* control) { return control ? control->property(kFocusIdProperty).toString() : QString(); }

void setFocusGroup(QWidget* group, bool on) {
  if (group) group->setProperty(kFocusGroupProperty, on);
}

bool isFocusGroup(const QWidget* widget) { return widget && widget->property(kFocusGroupProperty).toBool(); }

bool isTabStop(const QWidget* w) {
  // A control with a proxy stands as its proxy.
  return w && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && usable(w);
}

void focusAndReveal(QWidget* target, Qt::FocusReason reason) {
  target->setFocus(reason);
  for (QWidget* p = target->parentWidget(); p; p = p->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(p)) {
      area->ensureWidgetVisible(target);
      break;
    }
  }
}

// ---- the focus root

FocusRoot::FocusRoot(QWidget* parent) : QWidget(parent) {}

bool FocusRoot::focusNextPrevChild(bool next) { return FocusCoordinator::of(this).traverse(next); }

// ---- the coordinator

// Waits for an opener that cannot take the keyboard when its route closed: disabled (busy), or
// under a barrier that is still going (inert); a rebuilt opener is found again by its id.
class FocusCoordinator::EnabledWatch : public QObject {
 public:
  EnabledWatch(FocusCoordinator* owner, QWidget* target) : QObject(owner), owner_(owner) { watch(target); }
  void watch(QWidget* target) {
    if (target_) target_->removeEventFilter(this);
    if (inertRoot_) inertRoot_->removeEventFilter(this);
    QObject::disconnect(gone_);
    target_ = target;
    inertRoot_ = nullptr;
    if (!target) return;
    target->installEventFilter(this);
    for (QWidget* w = target; w; w = w->parentWidget()) {
      if (w->property(kInertProperty).toBool()) inertRoot_ = w;
    }
    if (inertRoot_ && inertRoot_ != target) inertRoot_->installEventFilter(this);
    gone_ = QObject::connect(target, &QObject::destroyed, this, [this] {
      // Built anew meanwhile: the new one is looked for once the screen has made it.
      QMetaObject::invokeMethod(
          this, [this] { if (owner_->waiting_) owner_->returnWhenEnabled(*owner_->waiting_); }, Qt::QueuedConnection);
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool enabled = watched == target_ && event->type() == QEvent::EnabledChange;
    const bool uncovered = watched == inertRoot_ && event->type() == QEvent::DynamicPropertyChange &&
                           static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kInertProperty;
    if ((enabled || uncovered) && owner_->waiting_) {
      owner_->returnWhenEnabled(*owner_->waiting_);  // may delete this watch: nothing after it
    }
    return false;
  }

 private:
  FocusCoordinator* owner_;
  QPointer<QWidget> target_;
  QPointer<QWidget> inertRoot_;
  QMetaObject::Connection gone_;
};

void FocusCoordinator::dropEnabledWatch() {
  if (!enabledWatch_) return;
  // It may be the one calling: it goes once its call is over.
  enabledWatch_->watch(nullptr);
  std::exchange(enabledWatch_, nullptr)->deleteLater();
}

FocusCoordinator& FocusCoordinator::of(const QWidget* widget) {
  QWidget* window = widget->window();
  FocusCoordinator*& slot = coordinators()[window];
  if (!slot) slot = new FocusCoordinator(window);
  return *slot;
}

bool FocusCoordinator::isParked(const QWidget* widget) {
  if (!widget) return false;
  const auto it = coordinators().find(widget->window());
  return it != coordinators().end() && it.value() && it.value()->lost_ && it.value()->parked_.data() == widget;
}

FocusCoordinator::FocusCoordinator(QWidget* window) : QObject(window), window_(window) {
  focusWatch_ = QObject::connect(qApp, &QApplication::focusChanged, this,
                                 [this](QWidget* old, QWidget* now) { focusChanged(old, now); });
  note(QApplication::focusWidget());
}

FocusCoordinator::~FocusCoordinator() {
  QObject::disconnect(focusWatch_);
  for (auto it = coordinators().begin(); it != coordinators().end();) {
    it = it.value() == this ? coordinators().erase(it) : std::next(it);
  }
}

void FocusCoordinator::note(QWidget* now) {
  if (!now || now->window() != window_) return;
  seen_ = Seen{};
  seen_.widget = now;
  if (QWidget* holder = idHolderOf(now)) {
    seen_.holder = holder;
    seen_.id = focusIdOf(holder);
    seen_.place = placeIn(holder, now);
  }
  seen_.rect = readingRectOf(now);
  for (QWidget* p = now->parentWidget(); p; p = p->parentWidget()) {
    seen_.ancestors.emplace_back(p);
    if (!seen_.block && (isBlock(p) || p->isWindow())) seen_.block = p;
  }
}

void FocusCoordinator::focusChanged(QWidget* old, QWidget* now) {
  if (waiting_ && now && now != waitingParked_.data() && now != waitingOn_.data() && now->window() == window_) {
    // The user went elsewhere: nothing to give back any more.
    waiting_.reset();
    dropEnabledWatch();
  }
  if (now) {
    note(now);
    return;
  }
  // The focused control was deleted or disabled: the window keeps no focus of its own. (A
  // window that only stops being active keeps its focus widget.)
  if (old && old == seen_.widget.data() && window_ && !window_->focusWidget()) {
    // Where the keyboard rested meanwhile went too: the first control lost is the one to find.
    if (!(lost_ && old == parked_.data())) lost_ = seen_;
    parked_ = nullptr;
    if (!resolveQueued_) {
      resolveQueued_ = true;
      QMetaObject::invokeMethod(this, [this] { resolveLost(); }, Qt::QueuedConnection);
    }
  }
}

std::vector<QWidget*> FocusCoordinator::tabOrder(const QWidget* scope) {
  if (!scope) return {};
  std::vector<QWidget*> stops;
  for (QWidget* w : scope->findChildren<QWidget*>()) {
    if (isTabStop(w)) stops.push_back(w);
  }
  return sortInReadingOrder(scope, std::move(stops), isBlock);
}

QWidget* FocusCoordinator::wrapScopeOf(const QWidget* control) {
  QWidget* outer = nullptr;
  for (QWidget* p = control ? const_cast<QWidget*>(control) : nullptr; p; p = p->parentWidget()) {
    if (auto* box = dynamic_cast<RouteBox*>(p)) {
      Route* route = box->route();
      if (route && route->isActive() && route->holdsFocus() && !route->isFirst()) return box;
    }
    if (dynamic_cast<FocusRoot*>(p)) outer = p;
    if (p->isWindow()) return outer ? outer : p;
  }
  return outer;
}

bool FocusCoordinator::traverse(bool forward) {
  const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
  QWidget* focused = QApplication::focusWidget();
  if (!focused || focused->window() != window_) focused = window_ ? window_->focusWidget() : nullptr;
  if (!focused) {
    const std::vector<QWidget*> order = tabOrder(window_);
    if (order.empty()) return false;
    focusAndReveal(forward ? order.front() : order.back(), reason);
    return true;
  }
  // A widget with stops of its own moves among them first.
  for (QWidget* p = focused; p && !p->isWindow(); p = p->parentWidget()) {
    if (auto* stops = dynamic_cast<TabStops*>(p)) {
      if (stops->moveTabStop(focused, forward)) return true;
      break;
    }
  }
  // Qt asks for the next control as it hides or disables the focused one.
  if (!focused->isVisibleTo(focused->window()) || !focused->isEnabled()) {
    displaced();
    return true;
  }
  const QWidget* scope = wrapScopeOf(focused);
  const std::vector<QWidget*> order = tabOrder(scope);
  if (order.empty()) return true;  // nowhere else to go: the keyboard stays
  const auto n = static_cast<long>(order.size());
  QWidget* next = nullptr;
  if (const auto at = std::find(order.begin(), order.end(), focused); at != order.end()) {
    next = order[std::size_t(((at - order.begin()) + (forward ? 1 : -1) + n) % n)];
  } else {
    // On no stop: a container that took the keyboard names its entry, or its stops come first.
    if (auto* source = dynamic_cast<FocusEntrySource*>(focused)) {
      if (QWidget* entry = source->focusEntryWidget(); entry && isTabStop(entry)) next = entry;
    }
    if (!next) {
      std::vector<QWidget*> inside;
      for (QWidget* w : order) {
        if (focused->isAncestorOf(w)) inside.push_back(w);
      }
      if (!inside.empty()) next = forward ? inside.front() : inside.back();
    }
    if (!next) {
      // Else the stop that follows (or precedes) where it stands.
      std::vector<QWidget*> with = order;
      with.push_back(focused);
      with = sortInReadingOrder(scope, std::move(with), isBlock);
      const auto at = std::find(with.begin(), with.end(), focused);
      const long i = at == with.end() ? 0 : long(at - with.begin());
      const long m = long(with.size());
      next = with[std::size_t(((i + (forward ? 1 : -1)) % m + m) % m)];
      if (next == focused) next = order.front();
    }
  }
  focusAndReveal(next, reason);
  return true;
}

QWidget* FocusCoordinator::shownWithId(const QString& id, int place, const QWidget* besides, bool blockedToo) const {
  if (id.isEmpty() || !window_) return nullptr;
  QWidget* found = nullptr;
  for (QWidget* w : window_->findChildren<QWidget*>()) {
    if (focusIdOf(w) != id) continue;
    if (besides && (w == besides || besides->isAncestorOf(w))) continue;
    if (!w->isVisibleTo(window_) || (!blockedToo && isInert(w)) || outOfTraversal(w)) continue;
    // A piece on its way out (disabled around the control) stands for nothing; a control that
    // is busy (disabled itself) still stands for its id.
    if (w->parentWidget() && !w->parentWidget()->isEnabled()) continue;
    // Not one: no guess.
    if (found) return nullptr;
    found = w;
  }
  return found ? atPlace(found, place) : nullptr;
}

FocusCoordinator::Opener FocusCoordinator::openerOf(QWidget* control) {
  // The keyboard parked for a control that is busy now stands for that control.
  if (control) {
    const FocusCoordinator& coordinator = of(control);
    if (coordinator.waiting_ && coordinator.waitingParked_ == control) return *coordinator.waiting_;
    // So does the keyboard parked for a control whose screen is being built again.
    if (coordinator.lost_ && coordinator.parked_ == control) {
      return Opener{coordinator.lost_->widget, coordinator.lost_->id, coordinator.lost_->place};
    }
  }
  Opener opener;
  opener.widget = control;
  if (QWidget* holder = control ? idHolderOf(control) : nullptr) {
    opener.id = focusIdOf(holder);
    opener.place = placeIn(holder, control);
  }
  return opener;
}

QWidget* FocusCoordinator::standIn(const Opener& opener) const {
  if (QWidget* w = opener.widget; w && w->isVisibleTo(w->window()) && !outOfTraversal(w)) return w;
  return shownWithId(opener.id, opener.place, nullptr, true);
}

bool FocusCoordinator::giveBack(const Opener& opener) {
  waiting_.reset();
  dropEnabledWatch();
  QWidget* target = standIn(opener);
  if (!target || blocked(target)) return false;
  target->setFocus(Qt::OtherFocusReason);
  return true;
}

void FocusCoordinator::returnWhenEnabled(const Opener& opener) {
  const Opener kept = opener;  // `opener` may be the one held here
  QWidget* focused = QApplication::focusWidget();
  if (waiting_ && focused && focused != waitingParked_.data()) {
    // The keyboard moved on meanwhile.
    waiting_.reset();
    dropEnabledWatch();
    return;
  }
  QWidget* target = standIn(kept);
  if (!target) {
    waiting_.reset();
    dropEnabledWatch();
    return;
  }
  if (waiting_ && !blocked(target)) {
    waiting_.reset();
    dropEnabledWatch();
    target->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (!blocked(target)) return;  // nothing to wait for: it had the keyboard already
  if (!waiting_) waitingParked_ = focused;
  waiting_ = kept;
  waitingOn_ = target;
  if (!enabledWatch_) enabledWatch_ = new EnabledWatch(this, target);
  else enabledWatch_->watch(target);
}

void FocusCoordinator::displaced() {
  if (!(lost_ && seen_.widget == parked_)) lost_ = seen_;
  // The stand-in may be shown already (a row built again before the old one hides).
  if (QWidget* now = shownWithId(lost_->id, lost_->place, lost_->holder); now && now->isEnabled()) {
    lost_.reset();
    now->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Meanwhile the keyboard rests, without a ring, on the nearest container still shown.
  park(*lost_);
  if (!resolveQueued_) {
    resolveQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { resolveLost(); }, Qt::QueuedConnection);
  }
}

void FocusCoordinator::park(const Seen& lost) {
  parked_ = nullptr;
  for (const QPointer<QWidget>& p : lost.ancestors) {
    if (p && p->isVisibleTo(p->window()) && p->isEnabled()) {
      parked_ = p;
      break;
    }
  }
  if (parked_) parked_->setFocus(Qt::OtherFocusReason);
}

void FocusCoordinator::resolveLost() {
  resolveQueued_ = false;
  if (!lost_ || !window_) return;
  const Seen lost = *lost_;
  lost_.reset();
  // A screen or the user put the keyboard somewhere meanwhile: it stays there.
  QWidget* now = window_->focusWidget();
  if (now && now != parked_.data()) return;
  if (!now) {
    park(lost);
    now = parked_;
  }
  if (QWidget* standIn = shownWithId(lost.id, lost.place, nullptr)) {
    if (standIn->isEnabled()) {
      standIn->setFocus(Qt::OtherFocusReason);
    } else {
      // Built again busy (a check that runs): it gets the keyboard once it is enabled.
      returnWhenEnabled(Opener{standIn, lost.id, lost.place});
    }
    return;
  }
  // Its block still there: the stop nearest to where it stood (its neighbours stayed).
  const auto nearestIn = [&lost](QWidget* block) -> QWidget* {
    const std::vector<QWidget*> order = tabOrder(block);
    for (QWidget* w : order) {
      const QRectF r = readingRectOf(w);
      if (r.contains(lost.rect.center()) || r.top() >= lost.rect.top()) return w;
    }
    return order.empty() ? nullptr : order.back();
  };
  if (QWidget* block = lost.block; block && usable(block)) {
    if (QWidget* nearest = nearestIn(block)) {
      nearest->setFocus(Qt::OtherFocusReason);
      return;
    }
    if (dynamic_cast<RouteBox*>(block)) {
      // A route whose content is still coming: its entry once there.
      focusRouteEntry(block);
      return;
    }
  }
  // The whole block went. Built anew (a list made again): the stop nearest to where it stood in
  // the block around it. Its page left (a page switched away) or its piece hidden: the entry of
  // the container around it, else that block, from whose start Tab goes on.
  bool left = false;
  for (const QPointer<QWidget>& p : lost.ancestors) {
    if (!p) continue;
    if (!usable(p)) {
      if (auto* scope = dynamic_cast<PageFocusScope*>(p.data()); scope && scope->skipsTraversal()) left = true;
      if (!p->isEnabled()) left = true;
      continue;
    }
    if (auto* source = dynamic_cast<FocusEntrySource*>(p.data())) {
      if (QWidget* entry = source->focusEntryWidget(); entry && usable(entry)) {
        entry->setFocus(Qt::OtherFocusReason);
        return;
      }
    }
    if (isBlock(p) || p->isWindow()) {
      if (!left) {
        if (QWidget* nearest = nearestIn(p)) {
          nearest->setFocus(Qt::OtherFocusReason);
          return;
        }
      }
      if (now != p.data()) p->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

}  // namespace orvia
