#include "orvia_ui/runtime/scope.h"

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace orvia::detail {

class ScopeWatcher : public QObject {
 public:
  ScopeWatcher(QWidget* widget, const void* key, AspectMask aspects,
               std::function<void(ScopeProviderBase*, AspectMask)> onChange)
      : widget_(widget), key_(key), aspects_(aspects), onChange_(std::move(onChange)) {
    QObject::connect(widget, &QObject::destroyed, this, [this]() { detach(); });
    track();
    attachTo(detail::findProvider(widget, key_));
  }
  ~ScopeWatcher() override {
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ParentChange && widget_) {
      untrack();
      track();
      lookUpAgain();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static ScopeProviderBase* findSkipping(const QWidget* widget, const void* key,
                                         ScopeProviderBase* skip);
  void attachTo(ScopeProviderBase* provider) {
    if (provider_) std::erase(provider_->watchers_, this);
    provider_ = provider;
    if (provider_) provider_->watchers_.push_back(this);
  }
  void track() {
    for (QWidget* w = widget_; w; w = w->parentWidget()) {
      w->installEventFilter(this);
      tracked_.push_back(w);
    }
  }
  void untrack() {
    for (const auto& w : tracked_) {
      if (w) w->removeEventFilter(this);
    }
    tracked_.clear();
  }
  void detach() {
    attachTo(nullptr);
    untrack();
    widget_ = nullptr;
  }

  QPointer<QWidget> widget_;
  const void* key_;
  AspectMask aspects_;
  std::function<void(ScopeProviderBase*, AspectMask)> onChange_;
  ScopeProviderBase* provider_ = nullptr;
  std::vector<QPointer<QWidget>> tracked_;
};

struct ScopeRegistry {
  std::unordered_map<const QWidget*, std::vector<std::unique_ptr<ScopeProviderBase>>> byHost;
  std::unordered_map<const void*, std::vector<ScopeWatcher*>> watchers;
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

  void hostDestroyed(const QWidget* host) {
    const auto it = byHost.find(host);
    if (it == byHost.end()) return;
    auto node = std::move(it->second);
    byHost.erase(it);
    // QWidget emits destroyed() before it deletes its children: the watchers of this
    // provider sit in widgets that are about to go too. They drop the provider quietly.
    for (auto& provider : node) {
      const auto watchers = provider->watchers_;
      for (auto* w : watchers) w->dropQuietly(provider.get());
    }
  }

  std::vector<ScopeWatcher*> watchersCopy(const void* key) const {
    const auto it = watchers.find(key);
    return it == watchers.end() ? std::vector<ScopeWatcher*>{} : it->second;
  }
  bool stillWatching(const void* key, ScopeWatcher* w) const {
    const auto it = watchers.find(key);
    return it != watchers.end() && std::find(it->second.begin(), it->second.end(), w) != it->second.end();
  }
};

ScopeProviderBase* ScopeWatcher::findSkipping(const QWidget* widget, const void* key,
                                              ScopeProviderBase* skip) {
  auto& registry = ScopeRegistry::get();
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
  // Watchers below the new host may now see it instead of a farther one.
  for (auto* w : registry.watchersCopy(key)) {
    if (!registry.stillWatching(key, w)) continue;
    if (w->widget() && host->isAncestorOf(w->widget())) w->lookUpAgain();
  }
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
  const auto watchers = gone->watchers_;
  for (auto* w : watchers) w->providerGone(gone.get());
}

ScopeProviderBase* findProvider(const QWidget* widget, const void* key) {
  if (!widget) return nullptr;
  auto& registry = ScopeRegistry::get();
  if (registry.byHost.empty()) return nullptr;
  for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
    if (ScopeProviderBase* p = registry.at(w, key)) return p;
  }
  return nullptr;
}

Subscription watchProvider(QWidget* widget, const void* key, AspectMask aspects,
                           std::function<void(ScopeProviderBase*, AspectMask)> onChange) {
  auto* watcher = new ScopeWatcher(widget, key, aspects, std::move(onChange));
  ScopeRegistry::get().watchers[key].push_back(watcher);
  return Subscription([watcher, key]() {
    auto& list = ScopeRegistry::get().watchers[key];
    std::erase(list, watcher);
    delete watcher;
  });
}

int watcherCount(const void* key) {
  const auto& registry = ScopeRegistry::get();
  const auto it = registry.watchers.find(key);
  return it == registry.watchers.end() ? 0 : static_cast<int>(it->second.size());
}

}  // namespace orvia::detail
