#include "state/providers/runtime_providers.h"

#include <map>

// The runtime buffers, the delay-test state and the view state (the flags and lists are in
// runtime_providers.cpp: one unit for all of them compiled slowly).

namespace veldra::state {

void Requests::updateTraffic(const QHash<QString, std::pair<qint64, qint64>>& updates) {
  if (!mounted() || updates.isEmpty()) return;
  auto working = updates;
  const FixedList<TrackerInfo>& buffer = state();
  std::map<qsizetype, TrackerInfo> replacements;
  for (qsizetype i = buffer.size() - 1; i >= 0 && !working.isEmpty(); --i) {
    const TrackerInfo& item = buffer[i];
    auto it = working.find(item.id);
    if (it == working.end()) continue;
    TrackerInfo changed = item;
    changed.download = it->first;
    changed.upload = it->second;
    working.erase(it);
    replacements.emplace(i, std::move(changed));
  }
  if (replacements.empty()) return;
  setState(FixedList<TrackerInfo>(buffer).replace(replacements));
}

void DelayDataSource::setDelays(const QList<Delay>& delays) {
  DelayMap next = state();  // shared until the first write
  bool changed = false;
  for (const Delay& d : delays) {
    auto outer = next.constFind(d.url);
    if (outer != next.constEnd()) {
      auto inner = outer->constFind(d.name);
      if (inner != outer->constEnd() && *inner == d.value) continue;
    }
    next[d.url][d.name] = d.value;
    changed = true;
  }
  if (changed) setState(std::move(next));
}

void PendingDelayTests::apply(const QStringList& acquired, const QStringList& started, const QStringList& finished,
                              const QStringList& released) {
  QSet<QString> touched;
  auto decrement = [](QHash<QString, int>& counts, const QString& key) {
    auto it = counts.find(key);
    if (it == counts.end()) return;
    if (*it <= 1) {
      counts.erase(it);
    } else {
      --*it;
    }
  };
  for (const auto& key : acquired) {
    ++acquiredCount_[key];
    touched.insert(key);
  }
  for (const auto& key : started) {
    if (!acquiredCount_.contains(key)) continue;
    ++startedCount_[key];
    touched.insert(key);
  }
  for (const auto& key : finished) {
    decrement(startedCount_, key);
    decrement(acquiredCount_, key);
    touched.insert(key);
  }
  for (const auto& key : released) {
    decrement(acquiredCount_, key);
    touched.insert(key);
  }
  bool changed = false;
  for (const auto& key : touched) {
    std::optional<DelayTestPhase> phase;
    if (acquiredCount_.contains(key)) {
      phase = startedCount_.contains(key) ? DelayTestPhase::running : DelayTestPhase::queued;
    }
    auto it = phases_.find(key);
    const std::optional<DelayTestPhase> before = it == phases_.end() ? std::nullopt : std::optional(*it);
    if (before == phase) continue;
    if (phase) {
      phases_[key] = *phase;
    } else {
      phases_.erase(it);
    }
    changed = true;
  }
  if (changed) setState(phases_);
}

void PendingDelayTests::clear() {
  if (acquiredCount_.isEmpty()) return;
  acquiredCount_.clear();
  startedCount_.clear();
  phases_.clear();
  setState(phases_);
}

bool DelayTestingGroups::start(const QString& groupName) {
  if (state().contains(groupName)) return false;
  QSet<QString> next = state();
  next.insert(groupName);
  setState(std::move(next));
  return true;
}

void DelayTestingGroups::stop(const QString& groupName) {
  if (!state().contains(groupName)) return;
  QSet<QString> next = state();
  next.remove(groupName);
  setState(std::move(next));
}

const NotifierProvider<Logs> logsProvider("logsProvider", Lifespan::keepAlive);
const NotifierProvider<Requests> requestsProvider("requestsProvider", Lifespan::keepAlive);
const NotifierProvider<DnsQueries> dnsQueriesProvider("dnsQueriesProvider", Lifespan::keepAlive);
const NotifierProvider<Traffics> trafficsProvider("trafficsProvider", Lifespan::keepAlive);
const NotifierProvider<TotalTraffic> totalTrafficProvider("totalTrafficProvider", Lifespan::keepAlive);
const NotifierProvider<RequestCount> requestCountProvider("requestCountProvider", Lifespan::keepAlive);
const NotifierProvider<DnsQueryCount> dnsQueryCountProvider("dnsQueryCountProvider", Lifespan::keepAlive);
const NotifierProvider<DelayDataSource> delayDataSourceProvider("delayDataSourceProvider", Lifespan::keepAlive);
const NotifierProvider<PendingDelayTests> pendingDelayTestsProvider("pendingDelayTestsProvider", Lifespan::keepAlive);
const NotifierProvider<DelayTestingGroups> delayTestingGroupsProvider("delayTestingGroupsProvider",
                                                                      Lifespan::keepAlive);
const NotifierProvider<SortNum> sortNumProvider("sortNumProvider", Lifespan::keepAlive);
const NotifierProvider<CurrentPageLabel> currentPageLabelProvider("currentPageLabelProvider", Lifespan::keepAlive);
const NotifierProvider<ViewSize> viewSizeProvider("viewSizeProvider", Lifespan::keepAlive);
const NotifierProvider<SideWidth> sideWidthProvider("sideWidthProvider", Lifespan::keepAlive);

}  // namespace veldra::state
