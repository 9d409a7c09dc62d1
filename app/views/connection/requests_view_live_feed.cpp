// The live feed of the requests page: the open connections read from the core once a second
// while the feed is shown, ranked by speed, and the close actions. Apart from the page's unit:
// the coroutines cost most of its compile time.
#include "views/connection/requests_view.h"

#include "base/clock.h"
#include "base/common_print.h"
#include "base/timing.h"
#include "actions/core_commands.h"
#include "components/active_polling.h"
#include "orvia_ui/navigation/route_motion_hold.h"
#include "state/guarded_run.h"
#include "state/providers/core_reads.h"
#include "views/connection/tracker_speed_ranker.h"

namespace veldra {

// Each start gets a fresh ranker and goes back to waiting for first content. Raising the
// generation makes reads still under way, and updates still held for the route, drop their result
// instead of applying it to the new run.
void RequestsView::startLive() {
  ranker_ = std::make_unique<TrackerSpeedRanker>();
  rowsRanking_ = 0;  // a new ranker counts its calls anew
  contentShown_ = false;
  ++liveGeneration_;
  polling_ = std::make_unique<ActivePolling>(
      this, ActivePolling::Config{.hostName = QStringLiteral("LiveFeed"),
                                  .interval = Millis(1000),
                                  .poll = [this](ActivePolling::IsCurrent isCurrent) { return poll(std::move(isCurrent)); },
                                  .hostCondition = [this] { return feed_ == RequestFeed::live; }});
}

// Without a ranker, `applyConnections` has nothing to rank with, so the generation moves here too
// and a late read ends before it gets there.
void RequestsView::stopLive() {
  polling_.reset();
  ranker_.reset();
  rowsRanking_ = 0;
  ++liveGeneration_;
}

// No value means the read failed; an empty list means there are no connections. The first keeps
// the rows, the second clears them.
QCoro::Task<std::optional<QList<TrackerInfo>>> RequestsView::readConnections() {
  try {
    co_return co_await state::readConnections(container_);
  } catch (...) {
    const auto error = std::current_exception();
    state::logCoreFailure(QStringLiteral("updateConnections error: ") + compactError(error), error);
    co_return std::nullopt;
  }
}

QCoro::Task<void> RequestsView::poll(std::function<bool()> isCurrent) {
  // Taken before the first suspension: the page may be gone on resuming, so `alive` is tested
  // before any member is touched.
  const LifeWatch alive = callbacks_.watch();
  const int generation = liveGeneration_;
  auto list = co_await readConnections();
  if (!alive || !isCurrent() || generation != liveGeneration_) co_return;
  showConnectionsHeld(list, appClock().now());
}

QCoro::Task<void> RequestsView::refreshConnections() {
  const LifeWatch alive = callbacks_.watch();
  const int generation = liveGeneration_;
  auto list = co_await readConnections();
  if (!alive || generation != liveGeneration_ || feed_ != RequestFeed::live) co_return;
  showConnectionsHeld(list, appClock().now());
}

void RequestsView::showConnectionsHeld(const std::optional<QList<TrackerInfo>>& list, const QDateTime& now) {
  const int generation = liveGeneration_;
  auto apply = [this, list, now, generation] {
    // Tested again because a held update can run after the feed was stopped, restarted or
    // switched.
    if (generation == liveGeneration_ && feed_ == RequestFeed::live) applyConnections(list, now);
  };
  if (!contentShown_) {
    hold_->showFirstContent(std::move(apply));
  } else {
    hold_->updateWhenRouteSettled(std::move(apply));
  }
}

void RequestsView::applyConnections(const std::optional<QList<TrackerInfo>>& list, const QDateTime& now) {
  if (!contentShown_) {
    // Set even when the first read failed, so the spinner gives way to the empty state.
    contentShown_ = true;
    updateBody();
  }
  if (!list || !ranker_) return;  // a failed read keeps the last records on screen
  // Set only around `setTrackerInfos`: a rebuild in that span recognises the ranking by its shared
  // list data. `change` points into the ranker, so it must not be kept past `stopLive`.
  pendingRanking_ = PendingRanking{ranker_->rank(*list, now), &ranker_->lastChange()};
  live_.setTrackerInfos(pendingRanking_->list);
  pendingRanking_.reset();
  const TrackerRankChange& change = ranker_->lastChange();
  // The options count the records' values, which a poll that changed only counters keeps.
  filter_->offer(live_.state().trackerInfos, change.sameDetails && change.call == offeredRanking_ + 1);
  offeredRanking_ = change.call;
}

QCoro::Task<void> RequestsView::close(std::function<QCoro::Task<void>()> action) {
  // The page can be destroyed while the close runs; the actions therefore capture the container
  // and not the page.
  const LifeWatch alive = callbacks_.watch();
  std::function<QCoro::Task<bool>()> job = [action]() -> QCoro::Task<bool> {
    co_await action();
    co_return true;
  };
  co_await state::GlobalState::instance().safeRun<bool>(std::move(job), QStringLiteral("close connections"));
  if (alive && feed_ == RequestFeed::live) co_await refreshConnections();
}

void RequestsView::closeAll() {
  state::Container* c = &container_;
  // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
  close([c]() { return actions::closeConnections(*c); });
}

void RequestsView::closeConnection(const TrackerInfo& record) {
  state::Container* c = &container_;
  // The id is copied because `record` may refer to a row that a poll replaces meanwhile.
  close([c, id = record.id]() { return actions::closeConnection(*c, id); });
}

}  // namespace veldra
