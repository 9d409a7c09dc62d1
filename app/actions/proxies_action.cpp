/*
 * Carries out what the proxy pages ask for: refreshing groups, choosing a proxy, measuring delays
 * and updating external providers. Choices are written to the current profile at once and sent to
 * the core after a debounce, with a rollback if the core refuses. Delay requests are resolved to
 * distinct targets, run through a shared pool as one job, and their results and progress are
 * buffered and published together by a timed flush. Losing the core connection cancels the jobs
 * and empties those buffers. Coroutines take a lifetime watch before suspending and consult it
 * before they change state again.
 */
#include "actions/proxies_action.h"

#include "actions/provider_action.h"

#include "base/common_print.h"
#include "base/exceptions.h"
#include "base/search.h"
#include "base/text_utils.h"
#include "base/timing.h"
#include "core/core_controller.h"
#include "core/core_handler.h"
#include "core/core_method.h"
#include "l10n/app_localizations.h"
#include "models/proxy_sorting.h"
#include "state/collections/profiles.h"
#include "system/error_texts.h"
#include "state/global_state.h"
#include "state/providers/core_params.h"
#include "state/providers/group_views.h"
#include "state/providers/progress.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra::actions {

namespace {

void logCoreFailure(const QString& text, std::exception_ptr error) {
  commonPrint().log(text + compactError(error), coreFailureLogLevel(error));
}

// An exception_ptr can be inspected only by rethrowing it. The three codes mean the core cannot be
// reached, so further calls would fail too; any other error counts as a failure of the single
// call.
bool connectionLost(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const CoreMethodException& e) {
    return e.code() == "transport_disconnected" || e.code() == "transport_error" || e.code() == "core_unavailable";
  } catch (...) {
    return false;
  }
}

}  // namespace

bool ProxiesAction::build() {
  Ref r = ref();
  // Any status other than connected ends the running delay tests, since their answers can no
  // longer be expected.
  lifetime_ += r.container().listen(coreStatusProvider, [this](const std::optional<CoreStatus>&, const CoreStatus& next) {
    if (next != CoreStatus::connected) cancelDelayTests();
  });
  r.onDispose([this] { cancelFlushTimer(); });
  return false;
}

// ---- groups

QCoro::Task<void> ProxiesAction::updateGroups() {
  // Settings, delays and selections are read once up front, so repeated attempts work with the
  // same inputs. Errors are logged here and do not reach the caller.
  LifeWatch alive = lifetime_.watch();
  try {
    Container& c = container();
    const ProxiesSortType sortType = c.read(proxiesStyleSettingProvider).sortType;
    const DelayMap delays = c.read(delayDataSourceProvider);
    const QString testUrl = c.read(patchClashConfigProvider).testUrl;
    const std::optional<Profile> profile = c.read(currentProfileProvider);
    const SelectedMap selected = profile ? profile->selectedMap : SelectedMap{};
    CoreController* controller = env().controller;
    std::function<QCoro::Task<Groups>()> fetch = [controller, testUrl, delays, selected, sortType]() -> QCoro::Task<Groups> {
      try {
        co_return co_await controller->getProxiesGroups(testUrl, delays, selected, sortType);
      } catch (...) {
        logCoreFailure(QStringLiteral("updateGroups error: "), std::current_exception());
        // A failed fetch becomes an empty result, which the retry condition below treats like a
        // core that has no groups to show yet.
        co_return Groups{};
      }
    };
    const Groups groups = co_await retry<Groups>(fetch, [](const Groups& g) { return g.isEmpty(); });
    if (!alive || !mounted()) co_return;
    // Whatever the retries end with is published, even an empty list.
    container().notifier(groupsProvider).setState(groups);
  } catch (...) {
    logCoreFailure(QStringLiteral("updateGroups failed: "), std::current_exception());
  }
}

void ProxiesAction::updateGroupsDebounce() {
  LifeWatch alive = lifetime_.watch();
  // The watch is checked when the debounced call fires, as the action may have been disposed while
  // it waited.
  env().debouncerRef().call(FunctionTag::updateGroups, [this, alive]() -> QCoro::Task<void> {
    if (alive) co_await updateGroups();
  });
}

// ---- proxy choice

QString ProxiesAction::storedSelection(const QString& groupName) {
  // Gives an empty string both without a current profile and for a group with no stored choice.
  const std::optional<Profile> profile = container().read(currentProfileProvider);
  return profile ? profile->selectedMap.value(groupName) : QString();
}

void ProxiesAction::writeSelection(const QString& groupName, const QString& proxyName) {
  const std::optional<Profile> profile = container().read(currentProfileProvider);
  if (!profile) return;
  // The change is made on the profile passed in, not on the copy read above, so other fields keep
  // their current values.
  container().notifier(profilesProvider).updateProfile(profile->id, [groupName, proxyName](const Profile& p) {
    Profile next = p;
    next.selectedMap.insert(groupName, proxyName);
    return next;
  });
}

// Shows the choice at once and tells the core after the debounce. The key includes the group, so
// picks in two groups do not cancel each other.
void ProxiesAction::changeProxyDebounce(const QString& groupName, const QString& proxyName) {
  // Must run before the write below, which overwrites the stored choice. Just the first pick of a
  // burst is remembered: with "A" stored and quick picks of "B" and then "C", the entry stays "A",
  // and a refused "C" goes back to "A", which the core last accepted, not to "B".
  if (!previousSelections_.contains(groupName)) previousSelections_.insert(groupName, storedSelection(groupName));
  writeSelection(groupName, proxyName);
  LifeWatch alive = lifetime_.watch();
  env().debouncerRef().call(TimingKey(FunctionTag::changeProxy, groupName),
                            [this, alive, groupName, proxyName]() -> QCoro::Task<void> {
                              if (!alive) co_return;
                              co_await changeProxy(groupName, proxyName);
                              if (alive) updateGroupsDebounce();
                            });
}

QCoro::Task<void> ProxiesAction::changeProxy(QString groupName, QString proxyName) {
  LifeWatch alive = lifetime_.watch();
  // Taking the entry ends the burst, so the next pick records a fresh starting point. A direct
  // call has no entry and falls back to the stored choice, which must be read before the next
  // write replaces it.
  const QString rollBack = previousSelections_.contains(groupName) ? previousSelections_.take(groupName)
                                                                   : storedSelection(groupName);
  writeSelection(groupName, proxyName);
  CoreHandlerInterface* core = env().core;
  ChangeProxyResult result;
  try {
    result = co_await core->changeProxy(groupName, proxyName);
    // The core can also refuse with a message instead of an exception; throwing sends both through
    // the same rollback.
    if (!result.message.isEmpty()) throw MessageException(result.message);
  } catch (...) {
    logCoreFailure(QStringLiteral("changeProxy(%1 -> %2) failed: ").arg(groupName, proxyName), std::current_exception());
    if (!alive) co_return;
    writeSelection(groupName, rollBack);
    state::GlobalState::instance().report(
        std::make_exception_ptr(MessageException(currentAppLocalizations().changeProxyFailedTip())), std::nullopt, true);
    co_return;
  }
  // Existing connections are touched only if the core reports a real change. A failure in this
  // step is logged and the new choice stays, because the core has already accepted it.
  if (!result.changed || !alive) co_return;
  try {
    if (container().read(appSettingProvider).closeConnections) {
      co_await core->closeConnections();
    } else {
      co_await core->resetConnections();
    }
  } catch (...) {
    logCoreFailure(QStringLiteral("changeProxy(%1 -> %2) connection reset failed: ").arg(groupName, proxyName),
                   std::current_exception());
  }
}

// ---- delay tests

QList<ProxiesAction::Target> ProxiesAction::resolveTargets(const QList<DelayTestRequest>& requests) {
  // Follows each requested name through the current selections to the proxy that would really be
  // used, and drops names that lead nowhere. Targets are unique by address and proxy: if two
  // groups both resolve to node "N" with the same test address, "N" is tested once.
  Container& c = container();
  const Groups groups = c.read(groupsProvider);
  const std::optional<Profile> profile = c.read(currentProfileProvider);
  const SelectedMap selected = profile ? profile->selectedMap : SelectedMap{};
  const GroupIndex index(groups);
  QList<Target> targets;
  QSet<QString> seen;
  for (const DelayTestRequest& request : requests) {
    // A blank address counts as none, so the provider then picks the address to use.
    const QString requestUrl = c.read(realTestUrlProvider(request.testUrl.has_value() && !request.testUrl->trimmed().isEmpty()
                                                              ? request.testUrl
                                                              : std::nullopt));
    for (const Proxy& proxy : request.proxies) {
      const SelectedProxyState real = getRealSelectedProxyState(SelectedProxyState{proxy.name}, index, selected);
      if (real.proxyName.isEmpty()) continue;
      // An address found while resolving the proxy takes precedence over the one from the request.
      const QString url = takeFirstValid(real.testUrl, {requestUrl}).trimmed();
      const QString key = state::delayTestKey(url, real.proxyName);
      if (seen.contains(key)) continue;
      seen.insert(key);
      targets.push_back({real.proxyName, url, key});
    }
  }
  return targets;
}

// Runs one batch from start to finish. All keys are announced as pending at the beginning, and
// each must be taken back as finished or released by the end, or it would stay marked as under
// test.
QCoro::Task<void> ProxiesAction::runDelayJob(QList<DelayTestRequest> requests) {
  const QList<Target> targets = resolveTargets(requests);
  if (targets.isEmpty()) co_return;
  LifeWatch alive = lifetime_.watch();
  auto job = std::make_shared<Job>();
  QStringList keys;
  for (const Target& t : targets) {
    job->unfinished.insert(t.key);
    keys << t.key;
  }
  job->timeoutMs = container().read(appSettingProvider).delayTestTimeout;
  jobs_.push_back(job);
  // Targets that fit into free pool slots are announced as started in the same update. With 4 idle
  // slots and 10 targets, the first 4 are marked now and the other 6 when a slot reaches them.
  const int idle = pool_.idleSlots();
  QStringList started;
  for (int i = 0; i < idle && i < targets.size(); ++i) {
    job->started.insert(targets[i].key);
    started << targets[i].key;
  }
  container().notifier(pendingDelayTestsProvider).apply(keys, started);

  std::exception_ptr waitFailure;
  try {
    std::vector<QCoro::Task<void>> runs;
    runs.reserve(targets.size());
    // QCoro tasks start when they are created, so the whole batch is submitted here and the pool
    // sets how many run at once; the loop below just collects the endings.
    for (const Target& t : targets) runs.push_back(testTarget(job, t, alive));
    for (auto& run : runs) co_await run;
  } catch (...) {
    waitFailure = std::current_exception();
  }
  if (!alive) co_return;
  std::erase(jobs_, job);
  // Buffered starts and finishes have to be published before the leftovers are settled below.
  flush();
  QStringList finished;
  QStringList released;
  for (const QString& key : keys) {
    // Keys remain here when their target was skipped, for example after a lost connection. Those
    // announced as started are reported finished and the rest released. After cancelDelayTests the
    // set is already empty, so nothing is taken back twice.
    if (!job->unfinished.contains(key)) continue;
    (job->started.contains(key) ? finished : released) << key;
  }
  job->unfinished.clear();
  if (!finished.isEmpty() || !released.isEmpty()) {
    container().notifier(pendingDelayTestsProvider).apply({}, {}, finished, released);
  }
  if (waitFailure) std::rethrow_exception(waitFailure);
}

QCoro::Task<void> ProxiesAction::testTarget(std::shared_ptr<Job> job, Target target, LifeWatch alive) {
  std::function<QCoro::Task<void>()> run = [this, job, target, alive]() -> QCoro::Task<void> {
    // Checked once a pool slot is granted, so targets still queued in a cancelled job end without
    // calling the core.
    if (!alive || job->cancelled) co_return;
    try {
      // Targets announced with the first batch are already marked, so a second start would count
      // them twice.
      if (!job->started.contains(target.key)) {
        pendingStarted_ << target.key;
        scheduleFlush();
      }
      CoreHandlerInterface* core = env().core;
      const Delay delay = co_await core->testDelay(target.proxyName, target.testUrl, job->timeoutMs);
      if (alive && !job->cancelled) setDelay(delay);
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      // A lost connection stops the remaining targets of this job, while another error affects
      // this proxy alone. No delay is recorded for a failed test.
      if (connectionLost(error)) job->cancelled = true;
      logCoreFailure(QStringLiteral("Delay test failed for %1: ").arg(target.proxyName), error);
    }
    // The removal succeeds once per key, so a finish is reported at most once, and not at all if
    // cancelDelayTests has emptied the set in the meantime.
    if (alive && job->unfinished.remove(target.key)) {
      pendingFinished_ << target.key;
      scheduleFlush();
    }
  };
  co_await pool_.run<void>(std::move(run));
}

void ProxiesAction::setDelay(const Delay& delay) {
  pendingDelays_.push_back(delay);
  scheduleFlush();
}

// The first event arms the timer and later ones join it, so a burst of results leads to one update
// instead of one per proxy.
void ProxiesAction::scheduleFlush() {
  if (flushTimer_) return;
  LifeWatch alive = lifetime_.watch();
  flushTimer_ = env().clockRef().schedule(kDelayFlushWindow, [this, alive] {
    if (alive) flush();
  });
}

void ProxiesAction::cancelFlushTimer() {
  if (flushTimer_) flushTimer_->cancel();
  // Clearing the handle is what allows scheduleFlush to arm a new timer.
  flushTimer_.reset();
}

// Also called directly at the end of a job, hence the timer is cancelled first. Delays are
// published before the finish marks, so a proxy that stops being pending already has its new
// value.
void ProxiesAction::flush() {
  cancelFlushTimer();
  if (!mounted()) return;
  Container& c = container();
  if (!pendingDelays_.isEmpty()) {
    // The buffer is emptied before the notifier is called, so entries added during the
    // notification go into a fresh list and are not lost.
    const QList<Delay> delays = std::exchange(pendingDelays_, {});
    c.notifier(delayDataSourceProvider).setDelays(delays);
  }
  if (!pendingStarted_.isEmpty() || !pendingFinished_.isEmpty()) {
    const QStringList started = std::exchange(pendingStarted_, {});
    const QStringList finished = std::exchange(pendingFinished_, {});
    c.notifier(pendingDelayTestsProvider).apply({}, started, finished);
  }
}

QCoro::Task<void> ProxiesAction::proxyDelayTest(Proxy proxy, std::optional<QString> testUrl) {
  co_await runDelayJob({DelayTestRequest{{proxy}, testUrl}});
}

QCoro::Task<void> ProxiesAction::delayTest(std::vector<Proxy> proxies, std::optional<QString> testUrl) {
  LifeWatch alive = lifetime_.watch();
  co_await runDelayJob({DelayTestRequest{std::move(proxies), testUrl}});
  // Signalled once after the whole batch, not after each result.
  if (alive && mounted()) container().notifier(sortNumProvider).add();
}

// All groups go into one job, so a proxy shared by several of them is tested once per address.
QCoro::Task<void> ProxiesAction::delayTestGroups(Groups groups) {
  LifeWatch alive = lifetime_.watch();
  QList<DelayTestRequest> requests;
  for (const Group& g : groups) requests.push_back({g.all, g.testUrl});
  co_await runDelayJob(requests);
  if (alive && mounted()) container().notifier(sortNumProvider).add();
}

QCoro::Task<void> ProxiesAction::delayTestPageGroup(QString groupName) {
  const std::optional<Group> group = getGroup(container().read(groupsProvider), groupName);
  if (!group) co_return;
  // When start refuses, the call ends here, so it never stops a mark that it did not set.
  if (!container().notifier(delayTestingGroupsProvider).start(groupName)) co_return;
  LifeWatch alive = lifetime_.watch();
  const SearchQuery query(container().read(queryProvider(QueryTag::proxies)));
  std::vector<Proxy> proxies;
  for (const Proxy& p : group->all) {
    // Tests just the proxies that match the current search on the proxies page.
    if (query.matches(p.searchFields())) proxies.push_back(p);
  }
  std::exception_ptr failure;
  try {
    co_await delayTest(std::move(proxies), group->testUrl);
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive && mounted()) container().notifier(delayTestingGroupsProvider).stop(groupName);
  if (failure) std::rethrow_exception(failure);
}

// Jobs stay in the list until their own coroutine removes them. Calls already sent to the core are
// not interrupted, but their answers are dropped through the cancelled flag. The buffers are
// emptied along with the published state, or a later flush would bring back marks for tests that
// are gone.
void ProxiesAction::cancelDelayTests() {
  for (auto& job : jobs_) {
    job->cancelled = true;
    job->unfinished.clear();
  }
  cancelFlushTimer();
  pendingDelays_.clear();
  pendingStarted_.clear();
  pendingFinished_.clear();
  if (mounted()) container().notifier(pendingDelayTestsProvider).clear();
}

// ---- view state kept in the current profile

void ProxiesAction::updateCurrentGroupName(const QString& name) {
  const std::optional<Profile> profile = container().read(currentProfileProvider);
  if (!profile || profile->currentGroupName == name) return;
  container().notifier(profilesProvider).updateProfile(profile->id, [name](const Profile& p) {
    Profile next = p;
    next.currentGroupName = name;
    return next;
  });
}

void ProxiesAction::updateCurrentUnfoldSet(const QSet<QString>& unfoldSet) {
  const std::optional<Profile> profile = container().read(currentProfileProvider);
  if (!profile) return;
  QStringList names(unfoldSet.begin(), unfoldSet.end());
  // A QSet has no fixed order; sorting makes equal sets give equal stored lists.
  names.sort();
  container().notifier(profilesProvider).updateProfile(profile->id, [names](const Profile& p) {
    Profile next = p;
    next.unfoldSet = names;
    return next;
  });
}

// ---- external providers

QCoro::Task<void> ProxiesAction::updateProvider(ExternalProvider provider) {
  const QString key = QStringLiteral("provider_") + provider.name;
  LifeWatch alive = lifetime_.watch();
  // The token from start goes back to stop, which ties the end of the busy mark to this run. The
  // failure is kept until after that, so the mark is also removed on an error.
  const qint64 token = container().notifier(updatingKeysProvider).start(key, UpdatingScope::core);
  std::exception_ptr failure;
  try {
    // A rule set of our own behind it is downloaded and compiled again; when that changed it,
    // re-applying the profiles handed the core the new files, and the core is left alone.
    ClashProvidersAction& ours = container().notifier(clashProvidersActionProvider);
    const std::optional<ClashProvider> remote = co_await ours.remoteProviderOf(provider);
    // Evaluated left to right: without a matching provider, or once the action is gone, nothing is
    // downloaded. syncRemote returns false for a change, hence the negation.
    const bool changed = remote && alive && !(co_await ours.syncRemote(*remote));
    if (!changed && alive) {
      CoreHandlerInterface* core = env().core;
      co_await core->updateExternalProvider(provider.name);
      // Read back from the core after the update so that the list shows its new state.
      const std::optional<ExternalProvider> fresh = co_await core->getExternalProvider(provider.name);
      if (alive && mounted()) container().notifier(providersProvider).setProvider(fresh);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive && mounted()) container().notifier(updatingKeysProvider).stop(key, token);
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> ProxiesAction::sideLoadExternalProvider(ExternalProvider provider, QString data) {
  // The same key as in updateProvider, so both operations on one provider share a busy mark.
  const QString key = QStringLiteral("provider_") + provider.name;
  LifeWatch alive = lifetime_.watch();
  const qint64 token = container().notifier(updatingKeysProvider).start(key, UpdatingScope::core);
  std::exception_ptr failure;
  try {
    CoreHandlerInterface* core = env().core;
    co_await core->sideLoadExternalProvider(data, provider.name);
    const std::optional<ExternalProvider> fresh = co_await core->getExternalProvider(provider.name);
    if (alive && mounted()) container().notifier(providersProvider).setProvider(fresh);
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive && mounted()) container().notifier(updatingKeysProvider).stop(key, token);
  if (failure) std::rethrow_exception(failure);
}

const NotifierProvider<ProxiesAction> proxiesActionProvider("proxiesActionProvider", Lifespan::keepAlive);

}  // namespace veldra::actions
