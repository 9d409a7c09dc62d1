#pragma once
// Results whose answer depends on the route traffic takes (outbound address, service
// reachability): one result per key, stamped with the route it was taken on. Results of a
// route that moved are dropped and probed again once the route settled; results taken while
// the route version moved are held back until one batched route check confirms them. Keys
// are probed only while somebody watches (or a refresh forces them), while the route watch
// is live and the window visible, and at most once per cooldown unless forced.

#include <QString>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "base/common_print.h"
#include "lifetime/lifetime.h"
#include "core/core_method.h"
#include "models/network_probe.h"
#include "state/container/provider.h"
#include "state/providers/route_tracker.h"
#include "state/providers/runtime_providers.h"

namespace veldra::state {

enum class ProbePhase { empty, probing, fresh, failed };

struct RouteStamp {
  qint64 coreEpoch = 0;
  qint64 routeVersion = 0;
  qint64 hostEpoch = 0;
  bool proxied = false;
  std::vector<RouteHit> hits;
  bool operator==(const RouteStamp&) const = default;
  bool matches(const RouteState& r) const {
    return coreEpoch == r.coreEpoch && hostEpoch == r.hostEpoch && proxied == r.proxied;
  }
  bool matchesFully(const RouteState& r) const { return matches(r) && routeVersion == r.routeVersion; }
};

template <typename V>
struct ProbeEntry {
  ProbePhase phase = ProbePhase::empty;
  std::optional<V> value;
  std::optional<RouteStamp> stamp;
  bool operator==(const ProbeEntry&) const = default;
};

template <typename V>
struct ProbeAnswer {
  std::optional<V> value;
  std::optional<qint64> coreEpoch;
  std::optional<qint64> routeVersion;
  std::vector<RouteHit> hits;
};

template <typename K, typename V>
struct RoutedProbeState {
  std::map<K, ProbeEntry<V>> entries;
  bool operator==(const RoutedProbeState&) const = default;
  ProbeEntry<V> entryOf(const K& key) const {
    auto it = entries.find(key);
    return it == entries.end() ? ProbeEntry<V>{} : it->second;
  }
  bool isLoading(const K& key) const { return entryOf(key).phase == ProbePhase::probing; }
};

struct ProbeRequest {
  bool forced = false;
  bool keepValue = false;
  bool settle = false;
  bool supersede = false;
};

inline constexpr Millis kProbeCooldown{5000};
inline constexpr Millis kRouteSettleDelay{300};
inline constexpr Millis kRouteCheckDelay{1500};

template <typename K, typename V>
class RoutedProbe : public Notifier<RoutedProbeState<K, V>> {
 public:
  using State = RoutedProbeState<K, V>;
  using Entries = std::map<K, ProbeEntry<V>>;
  using Answers = std::map<K, ProbeAnswer<V>>;

  // The entry points are defined below the class, out of line: with a probe's explicit
  // instantiation in its own unit, a screen that watches a key compiles none of the probe
  // machinery.
  State build() override;
  void watch(const K& key);
  void unwatch(const K& key);
  void refresh(const std::vector<K>& keys);

  bool watched(const K& key) const { return watchers_.count(key) != 0; }

 protected:
  // One probe call for `key`; the answer may hold further keys.
  virtual QCoro::Task<Answers> probe(K key, RouteState route) = 0;
  virtual bool countsFailed(const std::optional<V>& value) const { return !value.has_value(); }

  CoreController& controller() { return *this->ref().read(coreHandlerProvider); }

  State buildProbe() {
    Ref r = this->ref();
    r.onDispose([this] {
      settleTimer_.cancel();
      settling_ = false;
      for (auto& [key, timer] : cooldowns_) timer.cancel();
      cooldowns_.clear();
    });
    route_ = r.read(routeTrackerProvider);
    r.listen(routeTrackerProvider, [this](const std::optional<RouteState>& prev, const RouteState& next) {
      onRoute(prev, next);
    });
    r.listen(appVisibleProvider, [this](const auto&, const bool& visible) {
      if (!visible) return;
      if (!requests_.empty()) schedule();
      if (!verifyKeys_.empty()) verifyTask();
    });
    return State{};
  }

 private:
  using Requests = std::vector<std::pair<K, ProbeRequest>>;

  RouteTracker& tracker() { return this->ref().notifier(routeTrackerProvider); }
  bool visible() { return this->ref().read(appVisibleProvider); }
  typename Requests::iterator findRequest(const K& key) {
    return std::find_if(requests_.begin(), requests_.end(), [&](const auto& p) { return p.first == key; });
  }
  void publish(const Entries& entries) {
    if (!this->mounted() || entries == this->state().entries) return;
    this->setState(State{entries});
  }

  void forget(const K& key) {
    if (!this->mounted() || watched(key) || findRequest(key) != requests_.end() || running_.count(key) ||
        held_.count(key)) {
      return;
    }
    auto entries = this->state().entries;
    auto it = entries.find(key);
    if (it == entries.end() || it->second.phase != ProbePhase::probing) return;
    entries.erase(it);
    publish(entries);
  }

  void mark(const K& key, bool forced, bool keepValue) {
    if (running_.count(key)) return;
    auto it = findRequest(key);
    ProbeRequest next;
    if (it != requests_.end()) {
      next.forced = forced || it->second.forced;
      next.keepValue = keepValue || it->second.keepValue;
      next.supersede = it->second.supersede;
      it->second = next;
    } else {
      next.forced = forced;
      next.keepValue = keepValue;
      requests_.emplace_back(key, next);
    }
    schedule();
  }

  void schedule() {
    if (launchScheduled_) return;
    launchScheduled_ = true;
    postMicrotask([this, alive = lifetime_.watch()] {
      if (alive) launch();
    });
  }

  void launch() {
    launchScheduled_ = false;
    if (!this->mounted() || !route_.live || !visible()) return;
    const RouteState launchRoute = route_;
    Entries entries = this->state().entries;
    Requests pending;
    std::vector<K> launched;
    for (const auto& [key, request] : requests_) {
      if (!request.forced && !watched(key)) continue;
      if (running_.count(key) && !request.supersede) continue;
      if ((request.settle && settling_) || (cooldowns_.count(key) && !request.forced && !request.supersede)) {
        pending.emplace_back(key, request);
        continue;
      }
      held_.erase(key);
      verifyKeys_.erase(key);
      ProbeEntry<V> entry{ProbePhase::probing, std::nullopt, std::nullopt};
      if (request.keepValue) {
        auto old = entries.find(key);
        if (old != entries.end()) entry.value = old->second.value;
      }
      entries[key] = entry;
      launched.push_back(key);
    }
    requests_ = std::move(pending);
    if (launched.empty()) return;
    publish(entries);
    const quint64 launch = ++launchCount_;
    for (const K& key : launched) {
      running_[key] = launch;
      cool(key);
    }
    for (const K& key : launched) run(key, launchRoute, launch);
  }

  void cool(const K& key) {
    auto it = cooldowns_.find(key);
    if (it != cooldowns_.end()) {
      it->second.cancel();
      cooldowns_.erase(it);
    }
    cooldowns_[key] = appClock().schedule(kProbeCooldown, [this, alive = lifetime_.watch(), key] {
      if (!alive) return;
      cooldowns_.erase(key);
      if (this->mounted() && findRequest(key) != requests_.end()) schedule();
    });
  }

  RouteStamp stampOf(const ProbeAnswer<V>& answer, const RouteState& launchRoute) const {
    return RouteStamp{answer.coreEpoch.value_or(launchRoute.coreEpoch), answer.routeVersion.value_or(launchRoute.routeVersion),
                      launchRoute.hostEpoch, launchRoute.proxied, answer.hits};
  }
  ProbeEntry<V> settledEntry(const std::optional<V>& value, const RouteStamp& stamp) const {
    return ProbeEntry<V>{countsFailed(value) ? ProbePhase::failed : ProbePhase::fresh, value, stamp};
  }

  QCoro::Task<void> run(K key, RouteState launchRoute, quint64 launch) {
    const LifeWatch alive = lifetime_.watch();
    Answers answers;
    try {
      answers = co_await probe(key, launchRoute);
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      commonPrint().log(QStringLiteral("probe failed: ") + compactError(error), coreFailureLogLevel(error));
    }
    if (!alive || !this->mounted()) co_return;
    auto runningIt = running_.find(key);
    if (runningIt == running_.end() || runningIt->second != launch) co_return;
    running_.erase(runningIt);

    const RouteState route = route_;
    Entries entries = this->state().entries;
    ProbeAnswer<V> answer;
    if (auto it = answers.find(key); it != answers.end()) answer = it->second;
    const RouteStamp stamp = stampOf(answer, launchRoute);
    if (route.synced && stamp.matches(route)) {
      lastMiss_.erase(key);
      const ProbeEntry<V> entry = settledEntry(answer.value, stamp);
      if (stamp.routeVersion == route.routeVersion) {
        entries[key] = entry;
      } else {
        held_[key] = entry;
        verifyKeys_.insert(key);
      }
    } else {
      auto miss = lastMiss_.find(key);
      if (miss != lastMiss_.end() && miss->second == route) {
        if (watched(key)) {
          entries[key] = ProbeEntry<V>{ProbePhase::failed, std::nullopt, stamp};
        } else {
          entries.erase(key);
        }
      } else {
        lastMiss_[key] = route;
        invalidate(key, entries);
      }
    }
    for (const auto& [other, otherAnswer] : answers) {
      if (other == key || countsFailed(otherAnswer.value)) continue;
      const RouteStamp otherStamp = stampOf(otherAnswer, launchRoute);
      if (!route.synced || !otherStamp.matchesFully(route)) continue;
      running_.erase(other);
      if (auto req = findRequest(other); req != requests_.end()) requests_.erase(req);
      held_.erase(other);
      verifyKeys_.erase(other);
      entries[other] = ProbeEntry<V>{ProbePhase::fresh, otherAnswer.value, otherStamp};
    }
    publish(entries);
    if (route_.coreEpoch < stamp.coreEpoch || route_.routeVersion < stamp.routeVersion) tracker().subscribe();
    if (!requests_.empty()) schedule();
    if (!held_.empty()) verifyTask();
  }

  void invalidate(const K& key, Entries& entries) {
    held_.erase(key);
    verifyKeys_.erase(key);
    if (watched(key)) {
      entries[key] = ProbeEntry<V>{ProbePhase::probing, std::nullopt, std::nullopt};
      ProbeRequest request{false, false, true, true};
      if (auto it = findRequest(key); it != requests_.end()) {
        it->second = request;
      } else {
        requests_.emplace_back(key, request);
      }
      settleWithin(kRouteSettleDelay);
    } else {
      running_.erase(key);
      entries.erase(key);
    }
  }

  void reprobe(const K& key, Entries& entries) {
    if (watched(key)) {
      entries[key] = ProbeEntry<V>{ProbePhase::probing, std::nullopt, std::nullopt};
      if (auto it = findRequest(key); it != requests_.end()) {
        it->second = ProbeRequest{};
      } else {
        requests_.emplace_back(key, ProbeRequest{});
      }
    } else {
      entries.erase(key);
    }
  }

  void settleWithin(Millis duration) {
    if (settling_ && duration >= settleDuration_) return;
    settleTimer_.cancel();
    settleDuration_ = duration;
    settling_ = true;
    settleTimer_ = appClock().schedule(duration, [this, alive = lifetime_.watch()] {
      if (alive) settled();
    });
  }

  void settled() {
    settling_ = false;
    if (!this->mounted()) return;
    if (!verifyKeys_.empty()) verifyTask();
    if (!requests_.empty()) schedule();
  }

  void onRoute(const std::optional<RouteState>& previous, const RouteState& next) {
    route_ = next;
    Entries entries = this->state().entries;
    const bool resumed = previous && previous->resumes != next.resumes;
    const bool moved = previous && (previous->coreEpoch != next.coreEpoch || previous->hostEpoch != next.hostEpoch ||
                                    previous->proxied != next.proxied);
    std::vector<K> heldKeys;
    for (const auto& [key, entry] : held_) {
      if (!entry.stamp || !entry.stamp->matches(next)) heldKeys.push_back(key);
    }
    for (const K& key : heldKeys) invalidate(key, entries);
    std::vector<K> keys;
    for (const auto& [key, entry] : entries) keys.push_back(key);
    for (const K& key : keys) {
      auto it = entries.find(key);
      if (it == entries.end()) continue;
      const ProbeEntry<V> entry = it->second;
      if (!running_.count(key)) {
        if (!entry.stamp) continue;
        if (entry.stamp->matches(next)) {
          if (resumed && entry.phase == ProbePhase::failed && watched(key)) {
            if (auto req = findRequest(key); req != requests_.end()) {
              req->second = ProbeRequest{};
            } else {
              requests_.emplace_back(key, ProbeRequest{});
            }
          } else if (entry.stamp->routeVersion != next.routeVersion) {
            verifyKeys_.insert(key);
          }
        } else {
          invalidate(key, entries);
        }
      } else if (moved) {
        invalidate(key, entries);
      }
    }
    if (moved && settling_) settleWithin(kRouteSettleDelay);
    if (!verifyKeys_.empty()) settleWithin(kRouteCheckDelay);
    publish(entries);
    if (!requests_.empty()) schedule();
  }

  QCoro::Task<void> verifyTask() {
    if (verifying_) {
      verifyAgain_ = true;
      co_return;
    }
    if (!this->mounted() || !route_.live || !visible()) co_return;
    std::vector<std::pair<K, RouteStamp>> candidates;
    const std::vector<K> waiting(verifyKeys_.begin(), verifyKeys_.end());
    for (const K& key : waiting) {
      if (!held_.count(key) && settling_) continue;
      verifyKeys_.erase(key);
      std::optional<ProbeEntry<V>> entry;
      if (auto h = held_.find(key); h != held_.end()) {
        entry = h->second;
      } else if (auto s = this->state().entries.find(key); s != this->state().entries.end()) {
        entry = s->second;
      }
      if (!entry || !entry->stamp || running_.count(key)) continue;
      candidates.emplace_back(key, *entry->stamp);
    }
    if (candidates.empty()) co_return;
    verifying_ = true;
    verifyAgain_ = false;
    CheckRoutesParams params;
    for (const auto& [key, stamp] : candidates) params.routes.push_back(stamp.hits);
    const LifeWatch alive = lifetime_.watch();
    std::optional<RouteCheck> check;
    try {
      check = co_await controller().core().checkRoutes(params);
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      commonPrint().log(QStringLiteral("route check failed: ") + compactError(error), coreFailureLogLevel(error));
    }
    if (!alive) co_return;
    verifying_ = false;
    if (!this->mounted()) co_return;
    const RouteState route = route_;
    Entries entries = this->state().entries;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const auto& [key, stamp] = candidates[i];
      std::optional<ProbeEntry<V>> entry;
      if (auto h = held_.find(key); h != held_.end()) {
        entry = h->second;
      } else if (auto s = entries.find(key); s != entries.end()) {
        entry = s->second;
      }
      if (!entry || entry->stamp != stamp || running_.count(key)) continue;
      held_.erase(key);
      if (!stamp.matches(route)) {
        invalidate(key, entries);
      } else if (check && check->coreEpoch == stamp.coreEpoch && i < check->held.size() && check->held[i]) {
        ProbeEntry<V> confirmed = *entry;
        confirmed.stamp->routeVersion = std::max(stamp.routeVersion, check->routeVersion);
        entries[key] = confirmed;
        if (confirmed.stamp->routeVersion != route.routeVersion && confirmed.stamp->routeVersion > stamp.routeVersion) {
          verifyKeys_.insert(key);
        }
      } else {
        reprobe(key, entries);
      }
    }
    publish(entries);
    if (check && (check->coreEpoch > route_.coreEpoch || check->routeVersion > route_.routeVersion)) tracker().subscribe();
    if (!requests_.empty()) schedule();
    if (verifyAgain_) {
      verifyTask();
    } else if (!verifyKeys_.empty()) {
      settleWithin(kRouteCheckDelay);
    }
  }

  std::map<K, int> watchers_;
  Requests requests_;
  std::map<K, quint64> running_;
  quint64 launchCount_ = 0;
  std::map<K, RouteState> lastMiss_;
  std::set<K> verifyKeys_;
  std::map<K, ProbeEntry<V>> held_;
  std::map<K, TimerHandle> cooldowns_;
  bool launchScheduled_ = false;
  bool verifying_ = false;
  bool verifyAgain_ = false;
  TimerHandle settleTimer_;
  bool settling_ = false;
  Millis settleDuration_{0};
  RouteState route_;
  Lifetime lifetime_;  // last: its watches end first
};

template <typename K, typename V>
typename RoutedProbe<K, V>::State RoutedProbe<K, V>::build() {
  return buildProbe();
}

template <typename K, typename V>
void RoutedProbe<K, V>::watch(const K& key) {
  if (watchers_[key]++ >= 1) return;
  if (watchers_.size() == 1) tracker().attach();
  if (this->state().entryOf(key).phase != ProbePhase::fresh && !held_.count(key)) mark(key, false, false);
}

template <typename K, typename V>
void RoutedProbe<K, V>::unwatch(const K& key) {
  auto it = watchers_.find(key);
  if (it == watchers_.end()) return;
  if (it->second >= 2) {
    --it->second;
    return;
  }
  watchers_.erase(it);
  auto req = findRequest(key);
  if (req != requests_.end() && !req->second.forced) {
    requests_.erase(req);
    postMicrotask([this, alive = lifetime_.watch(), key] {
      if (alive) forget(key);
    });
  }
  if (watchers_.empty() && this->mounted()) tracker().detach();
}

template <typename K, typename V>
void RoutedProbe<K, V>::refresh(const std::vector<K>& keys) {
  for (const K& key : keys) mark(key, true, true);
}

}  // namespace veldra::state
