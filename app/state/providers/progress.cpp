#include "state/providers/progress.h"

#include "state/providers/runtime_providers.h"

namespace veldra::state {

QSet<QString> UpdatingKeys::build() {
  // Work inside the core ends with its connection: drop those keys whatever runs remain.
  ref().listen(coreStatusProvider, [this](const std::optional<CoreStatus>& previous, const CoreStatus& next) {
    if (!mounted() || next == CoreStatus::connected || previous == next) return;
    QStringList coreKeys;
    for (auto it = scopes_.cbegin(); it != scopes_.cend(); ++it) {
      if (*it == UpdatingScope::core && state().contains(it.key())) coreKeys << it.key();
    }
    discard(coreKeys);
  });
  return {};
}

qint64 UpdatingKeys::start(const QString& key, UpdatingScope scope) {
  const qint64 token = ++counter_;
  tokens_[key].insert(token);
  scopes_[key] = scope;
  if (!state().contains(key)) {
    QSet<QString> next = state();
    next.insert(key);
    setState(std::move(next));
  }
  return token;
}

void UpdatingKeys::stop(const QString& key, qint64 token) {
  auto it = tokens_.find(key);
  if (it == tokens_.end()) return;
  it->remove(token);
  if (it->isEmpty()) discard({key});
}

void UpdatingKeys::stopKeys(const QStringList& keys) { discard(keys); }

std::optional<UpdatingScope> UpdatingKeys::scopeOf(const QString& key) const {
  auto it = scopes_.constFind(key);
  return it == scopes_.cend() ? std::nullopt : std::optional(*it);
}

void UpdatingKeys::discard(const QStringList& keys) {
  if (keys.isEmpty()) return;
  QSet<QString> next = state();
  for (const auto& key : keys) {
    tokens_.remove(key);
    scopes_.remove(key);
    next.remove(key);
  }
  if (next.size() != state().size()) setState(std::move(next));
}

void Loading::start() {
  stopTimer_.cancel();
  stopTimer_ = {};
  startedAt_ = appClock().monotonicMs();
  ++running_;
  setState(true);
}

void Loading::stop() {
  // Overlapping runs share the flag: it stays on until the last of them ends.
  if (running_ > 0) --running_;
  if (running_ > 0) return;
  if (startedAt_) {
    const qint64 elapsed = appClock().monotonicMs() - *startedAt_;
    if (elapsed < 1000) {
      const qint64 startedAt = *startedAt_;
      stopTimer_.cancel();
      stopTimer_ = appClock().schedule(Millis(1000 - elapsed), [this, startedAt] {
        if (startedAt_ == startedAt && running_ == 0) setState(false);
      });
      return;
    }
  }
  setState(false);
}

const NotifierProvider<UpdatingKeys> updatingKeysProvider("updatingKeysProvider", Lifespan::keepAlive);
const Family<QString, Provider<bool>> isUpdatingProvider("isUpdatingProvider", [](QString name, const QString& key) {
  return std::make_unique<Provider<bool>>(std::move(name), Lifespan::autoDispose, [key](Ref& ref) {
    return ref.watch(select(updatingKeysProvider, [key](const QSet<QString>& keys) { return keys.contains(key); }));
  });
});
const Family<LoadingTag, NotifierProvider<Loading>> loadingProvider("loadingProvider", [](QString name,
                                                                                          const LoadingTag&) {
  return std::make_unique<NotifierProvider<Loading>>(std::move(name), Lifespan::keepAlive);
});

}  // namespace veldra::state
