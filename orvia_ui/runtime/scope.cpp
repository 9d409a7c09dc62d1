#include "orvia_ui/runtime/scope.h"

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace orvia::detail {

class ScopeWatcher;

// One event filter shared by every watcher: each tracked widget (a watcher's widget and its
// ancestors) is filtered once, however many watchers sit below it. A filter per watcher per
// ancestor made a long list's rows quadratic to build (every install scans the ancestor's list)
// and every event to a shared ancestor ran through all of them.
class AncestorTracker : public QObject {
 public:
  static AncestorTracker& get() {
    static auto* tracker = new AncestorTracker();  // lives until the process ends
    return *tracker;
  }
  void add(QWidget* widget, ScopeWatcher* watcher);
  void remove(QWidget* widget, ScopeWatcher* watcher);
  // Calls `visit` for each watcher whose widget is `widget` or lies below it, in order of
  // arrival (latest first when `latestFirst`); a watcher cancelled meanwhile is skipped.
  void forEachBelow(const QObject* widget, bool latestFirst, const std::function<void(ScopeWatcher*)>& visit);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Node {
    std::unordered_map<ScopeWatcher*, quint64> watchers;  // watcher -> order of arrival
    QMetaObject::Connection gone;
  };
  void widgetGone(QObject* widget);
  std::unordered_map<const QObject*, Node> nodes_;
  quint64 next_ = 0;
};

class ScopeWatcher {
 public:
  ScopeWatcher(QWidget* widget, const void* key, AspectMask aspects,
               std::function<void(ScopeProviderBase*, AspectMask)> onChange)
      : widget_(widget), key_(key), aspects_(aspects), onChange_(std::move(onChange)) {
    destroyed_ = QObject::connect(widget, &QObject::destroyed, [this]() { detach(); });
    track();
    attachTo(detail::findProvider(widget, key_));
  }
  ~ScopeWatcher() {
    QObject::disconnect(destroyed_);
    attachTo(nullptr);
    untrack();
  }

  const void* key() const { return key_; }
  QWidget* widget() const { return widget_; }
  ScopeProviderBase* provider() const { return provider_; }

  // The provider's value changed.
  void valueChanged(AspectMask changed) {
    if ((changed & aspects_) != 0) onChange_(provider_, changed & aspects_);
  }
  // Looks the provider up again; calls back when it is another one.
  void lookUpAgain() {
    if (!widget_) return;
    ScopeProviderBase* found = detail::findProvider(widget_, key_);
    if (found == provider_) return;
    attachTo(found);
    onChange_(provider_, aspects_);
  }
  // The provider's host is being destroyed, and so is this watcher's widget.
  void dropQuietly(ScopeProviderBase* gone) {
    if (provider_ == gone) attachTo(nullptr);
  }
  // The provider was removed.
  void providerGone(ScopeProviderBase* gone) {
    if (provider_ != gone) return;
    provider_ = nullptr;
    if (!widget_) return;
    attachTo(findSkipping(widget_, key_, gone));
    onChange_(provider_, aspects_);
  }
  // The widget or one of its ancestors has a new parent.
  void pathChanged() {
    if (!widget_) return;
    untrack();
    track();
    lookUpAgain();
  }
  // A tracked ancestor is being destroyed: it is no longer on the path.
  void forget(const QObject* gone) { std::erase(tracked_, gone); }

 private:
  static ScopeProviderBase* findSkipping(const QWidget* widget, const void* key,
                                         ScopeProviderBase* skip);
  void attachTo(ScopeProviderBase* provider) {
    if (provider_) std::erase(provider_->watchers_, this);
    provider_ = provider;
    if (provider_) provider_->watchers_.push_back(this);
  }
  void track() {
    auto& tracker = AncestorTracker::get();
    for (QWidget* w = widget_; w; w = w->parentWidget()) {
      tracker.add(w, this);
      tracked_.push_back(w);
    }
  }
  void untrack() {
    auto& tracker = AncestorTracker::get();
    for (QWidget* w : tracked_) tracker.remove(w, this);
    tracked_.clear();
  }
  void detach() {
    attachTo(nullptr);
    untrack();
    widget_ = nullptr;
  }

  QWidget* widget_;
  const void* key_;
  AspectMask aspects_;
  std::function<void(ScopeProviderBase*, AspectMask)> onChange_;
  ScopeProviderBase* provider_ = nullptr;
  std::vector<QWidget*> tracked_;
  QMetaObject::Connection destroyed_;
};

void AncestorTracker::add(QWidget* widget, ScopeWatcher* watcher) {
  auto [it, created] = nodes_.try_emplace(widget);
  if (created) {
    widget->installEventFilter(this);
    it->second.gone = QObject::connect(widget, &QObject::destroyed, this, [this, widget]() { widgetGone(widget); });
  }
  it->second.watchers.emplace(watcher, next_++);
}

void AncestorTracker::remove(QWidget* widget, ScopeWatcher* watcher) {
  const auto it = nodes_.find(widget);
  if (it == nodes_.end()) return;
  it->second.watchers.erase(watcher);
  if (!it->second.watchers.empty()) return;
  QObject::disconnect(it->second.gone);
  widget->removeEventFilter(this);
  nodes_.erase(it);
}

void AncestorTracker::widgetGone(QObject* widget) {
  const auto it = nodes_.find(widget);
  if (it == nodes_.end()) return;
  const Node node = std::move(it->second);
  nodes_.erase(it);
  for (const auto& [watcher, order] : node.watchers) watcher->forget(widget);
}

void AncestorTracker::forEachBelow(const QObject* widget, bool latestFirst, const std::function<void(ScopeWatcher*)>& visit) {
  const auto it = nodes_.find(widget);
  if (it == nodes_.end()) return;
  std::vector<std::pair<quint64, ScopeWatcher*>> order;
  order.reserve(it->second.watchers.size());
  for (const auto& [watcher, arrival] : it->second.watchers) order.emplace_back(arrival, watcher);
  std::sort(order.begin(), order.end(), [latestFirst](const auto& a, const auto& b) {
    return latestFirst ? a.first > b.first : a.first < b.first;
  });
  for (const auto& [arrival, watcher] : order) {
    // A callback may have cancelled a later watcher.
    const auto now = nodes_.find(widget);
    if (now == nodes_.end()) break;
    const auto still = now->second.watchers.find(watcher);
    if (still == now->second.watchers.end() || still->second != arrival) continue;
    visit(watcher);
  }
}

bool AncestorTracker::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ParentChange) return false;
  // Latest first, as the filters of separate watchers used to run.
  forEachBelow(watched, true, [](ScopeWatcher* watcher) { watcher->pathChanged(); });
  return false;
}

struct ScopeRegistry {
  std::unordered_map<const QWidget*, std::vector<std::unique_ptr<ScopeProviderBase>>> byHost;
  std::unordered_map<const void*, int> watcherCounts;
  // Providers per key: a lookup of a key that nothing provides (a frame clock outside tests)
  // answers at once instead of walking every ancestor, a hash miss each, at every frame.
  std::unordered_map<const void*, int> providerCounts;
  QObject context;

  static ScopeRegistry& get() {
    static auto* registry = new ScopeRegistry();  // lives until the process ends
    return *registry;
  }

  ScopeProviderBase* at(const QWidget* host, const void* key) const {
    const auto it = byHost.find(host);
    if (it == byHost.end()) return nullptr;
    for (const auto& p : it->second) {
      if (p->key() == key) return p.get();
    }
    return nullptr;
  }

  bool provided(const void* key) const {
    const auto it = providerCounts.find(key);
    return it != providerCounts.end() && it->second > 0;
  }

  void hostDestroyed(const QWidget* host) {
    const auto it = byHost.find(host);
    if (it == byHost.end()) return;
    auto node = std::move(it->second);
    byHost.erase(it);
    for (const auto& provider : node) --providerCounts[provider->key()];
    // QWidget emits destroyed() before it deletes its children: the watchers of this
    // provider sit in widgets that are about to go too. They drop the provider quietly.
    for (auto& provider : node) {
      const auto watchers = provider->watchers_;
      for (auto* w : watchers) w->dropQuietly(provider.get());
    }
  }

};

ScopeProviderBase* ScopeWatcher::findSkipping(const QWidget* widget, const void* key,
                                              ScopeProviderBase* skip) {
  auto& registry = ScopeRegistry::get();
  if (!registry.provided(key)) return nullptr;
  for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
    ScopeProviderBase* p = registry.at(w, key);
    if (p && p != skip) return p;
  }
  return nullptr;
}

ScopeProviderBase::~ScopeProviderBase() = default;

void ScopeProviderBase::notifyWatchers(AspectMask changed) {
  const auto watchers = watchers_;
  for (auto* w : watchers) {
    if (std::find(watchers_.begin(), watchers_.end(), w) != watchers_.end()) w->valueChanged(changed);
  }
}

ScopeProviderBase* registerProvider(std::unique_ptr<ScopeProviderBase> provider) {
  auto& registry = ScopeRegistry::get();
  QWidget* host = provider->host();
  const void* key = provider->key();
  ScopeProviderBase* raw = provider.get();
  auto it = registry.byHost.find(host);
  if (it == registry.byHost.end()) {
    it = registry.byHost.emplace(host, std::vector<std::unique_ptr<ScopeProviderBase>>{}).first;
    QObject::connect(host, &QObject::destroyed, &registry.context,
                     [host]() { ScopeRegistry::get().hostDestroyed(host); });
  }
  it->second.push_back(std::move(provider));
  ++registry.providerCounts[key];
  // Watchers below the new host may now see it instead of a farther one: only those watch
  // the host's path (the host's own watchers look above it and find what they had).
  AncestorTracker::get().forEachBelow(host, false, [key](ScopeWatcher* w) {
    if (w->key() == key) w->lookUpAgain();
  });
  return raw;
}

ScopeProviderBase* providerAt(const QWidget* host, const void* key) {
  return ScopeRegistry::get().at(host, key);
}

void removeProvider(QWidget* host, const void* key) {
  auto& registry = ScopeRegistry::get();
  const auto it = registry.byHost.find(host);
  if (it == registry.byHost.end()) return;
  auto& list = it->second;
  const auto pos = std::find_if(list.begin(), list.end(), [key](const auto& p) { return p->key() == key; });
  if (pos == list.end()) return;
  std::unique_ptr<ScopeProviderBase> gone = std::move(*pos);
  list.erase(pos);
  --registry.providerCounts[key];
  const auto watchers = gone->watchers_;
  for (auto* w : watchers) w->providerGone(gone.get());
}

ScopeProviderBase* findProvider(const QWidget* widget, const void* key) {
  if (!widget) return nullptr;
  auto& registry = ScopeRegistry::get();
  if (!registry.provided(key)) return nullptr;
  for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
    if (ScopeProviderBase* p = registry.at(w, key)) return p;
  }
  return nullptr;
}

Subscription watchProvider(QWidget* widget, const void* key, AspectMask aspects,
                           std::function<void(ScopeProviderBase*, AspectMask)> onChange) {
  auto* watcher = new ScopeWatcher(widget, key, aspects, std::move(onChange));
  ++ScopeRegistry::get().watcherCounts[key];
  return Subscription([watcher, key]() {
    --ScopeRegistry::get().watcherCounts[key];
    delete watcher;
  });
}

int watcherCount(const void* key) {
  const auto& registry = ScopeRegistry::get();
  const auto it = registry.watcherCounts.find(key);
  return it == registry.watcherCounts.end() ? 0 : it->second;
}

}  // namespace orvia::detail
