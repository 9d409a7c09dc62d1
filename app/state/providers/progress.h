#pragma once
// Progress keys (resources being updated) and loading flags (one per LoadingTag).

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

#include "base/clock.h"
#include "enum/loading_tag.h"
#include "state/container/provider.h"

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

extern const NotifierProvider<UpdatingKeys> updatingKeysProvider;
extern const Family<QString, Provider<bool>> isUpdatingProvider;
extern const Family<LoadingTag, NotifierProvider<Loading>> loadingProvider;

}  // namespace veldra::state
