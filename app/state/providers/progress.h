#pragma once
// Progress keys (resources being updated) and loading flags (one per LoadingTag).

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

#include "base/clock.h"
#include "enum/loading_tag.h"
#include "state/container/provider.h"
#include "state/providers/runtime_providers.h"

namespace veldra::state {

enum class UpdatingScope { core, local };

class UpdatingKeys : public Notifier<QSet<QString>> {
 public:
  QSet<QString> build() override;
  // Registers one run of `key`; the token ends it.
  qint64 start(const QString& key, UpdatingScope scope = UpdatingScope::local);
  void stop(const QString& key, qint64 token);
  void stopKeys(const QStringList& keys);
  std::optional<UpdatingScope> scopeOf(const QString& key) const;

 private:
  void discard(const QStringList& keys);
  QHash<QString, QSet<qint64>> tokens_;
  QHash<QString, UpdatingScope> scopes_;
  qint64 counter_ = 0;
};

// True while any run of the operations sharing the tag is under way; once on, the flag stays
// on for at least one second after the latest start.
class Loading : public Notifier<bool> {
 public:
  ~Loading() override { stopTimer_.cancel(); }
  bool build() override { return false; }
  void start();
  void stop();

 protected:
  void onUnmount() override { stopTimer_.cancel(); }

 private:
  std::optional<qint64> startedAt_;
  TimerHandle stopTimer_;
  int running_ = 0;
};

inline const NotifierProvider<UpdatingKeys> updatingKeysProvider("updatingKeysProvider", Lifespan::keepAlive);
inline const Family<QString, Provider<bool>> isUpdatingProvider("isUpdatingProvider", [](QString name, const QString& key) {
  return std::make_unique<Provider<bool>>(std::move(name), Lifespan::autoDispose, [key](Ref& ref) {
    return ref.watch(select(updatingKeysProvider, [key](const QSet<QString>& keys) { return keys.contains(key); }));
  });
});
inline const Family<LoadingTag, NotifierProvider<Loading>> loadingProvider("loadingProvider",
                                                                           [](QString name, const LoadingTag&) {
  return std::make_unique<NotifierProvider<Loading>>(std::move(name), Lifespan::keepAlive);
});

}  // namespace veldra::state
