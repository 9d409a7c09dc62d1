#pragma once
// The proxies screen's actions: group reloads, the debounced proxy choice with roll-back,
// bulk delay tests through a bounded pool with results published in batches, the view state
// kept in the current profile, and the core's external providers.

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <qcoro/qcorotask.h>

#include "actions/action_env.h"
#include "base/clock.h"
#include "lifetime/lifetime.h"
#include "base/task_pool.h"
#include "models/core_messages.h"
#include "models/group.h"
#include "state/container/provider.h"

namespace veldra::actions {

// How many "proxy.testDelay" calls wait on the core at once, across all jobs.
inline constexpr int kDelayTestPoolSize = 32;
// Results and phases of a burst are published at most once per window.
inline constexpr Millis kDelayFlushWindow{300};

struct DelayTestRequest {
  std::vector<Proxy> proxies;
  std::optional<QString> testUrl;
};

class ProxiesAction : public Notifier<bool> {
 public:
  bool build() override;

  // Never fails.
  QCoro::Task<void> updateGroups();
  void updateGroupsDebounce();
  void changeProxyDebounce(const QString& groupName, const QString& proxyName);
  // Never fails: a failure rolls the selection back and shows a banner.
  QCoro::Task<void> changeProxy(QString groupName, QString proxyName);

  QCoro::Task<void> proxyDelayTest(Proxy proxy, std::optional<QString> testUrl = std::nullopt);
  QCoro::Task<void> delayTest(std::vector<Proxy> proxies, std::optional<QString> testUrl = std::nullopt);
  QCoro::Task<void> delayTestGroups(Groups groups);
  QCoro::Task<void> delayTestPageGroup(QString groupName);
  void cancelDelayTests();
  void setDelay(const Delay& delay);

  void updateCurrentGroupName(const QString& name);
  void updateCurrentUnfoldSet(const QSet<QString>& unfoldSet);

  QCoro::Task<void> updateProvider(ExternalProvider provider);
  QCoro::Task<void> sideLoadExternalProvider(ExternalProvider provider, QString data);

  int activeDelayJobs() const { return static_cast<int>(jobs_.size()); }

 private:
  struct Target {
    QString proxyName;
    QString testUrl;
    QString key;
  };
  struct Job {
    QSet<QString> unfinished;
    qint64 timeoutMs = 0;
    QSet<QString> started;
    bool cancelled = false;
  };

  Container& container() { return ref().container(); }
  ActionEnv& env() { return *container().read(actionEnvProvider); }
  QCoro::Task<void> runDelayJob(QList<DelayTestRequest> requests);
  QCoro::Task<void> testTarget(std::shared_ptr<Job> job, Target target, LifeWatch alive);
  QList<Target> resolveTargets(const QList<DelayTestRequest>& requests);
  void writeSelection(const QString& groupName, const QString& proxyName);
  QString storedSelection(const QString& groupName);
  void scheduleFlush();
  void flush();
  void cancelFlushTimer();

  TaskPool pool_{kDelayTestPoolSize};
  std::vector<std::shared_ptr<Job>> jobs_;
  QList<Delay> pendingDelays_;
  QStringList pendingStarted_;
  QStringList pendingFinished_;
  std::optional<TimerHandle> flushTimer_;
  QMap<QString, QString> previousSelections_;
  Lifetime lifetime_;
};

extern const NotifierProvider<ProxiesAction> proxiesActionProvider;

}  // namespace veldra::actions
