#pragma once
// The requests page: the live connections (polled each second, ranked by speed, closable one
// by one or all at once) and the recent requests (the application's bounded request list,
// following its newest end), sharing one search, one set of filters and one grouping, shown
// as a table on wide windows and as cards on narrow ones. A connection and a request are one
// record here, a `TrackerInfo` (the core tracks them); this folder's split units carry
// requests_view_ and its records' pieces tracker_info_.
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "components/record/record_filter.h"
#include "components/record/record_rows.h"
#include "components/record/record_sort.h"
#include "enum/request_feed.h"
#include "models/tracker_info.h"
#include "state/container/provider.h"

namespace orvia {
class ContextMenuRegion;
class KeyedAnimatedList;
class OrviaListView;
class SheetScrollController;
class RouteMotionHold;
class NullStatus;
class ActivityIndicator;
}  // namespace orvia

namespace veldra {

class ActivePolling;
class RecordFeedList;
class RecordGroupedList;
struct RecordTable;
class RecordTableFrame;
class Scaffold;
class TrackerSpeedRanker;
struct TrackerRankChange;

// The observable list state of one feed.
class TrackerInfoListController {
 public:
  static constexpr int kRetainLimit = 4000;
  const TrackerInfosState& state() const { return state_; }
  // Following: the list as given; reading: dropped head records stay (up to 4000).
  void setTrackerInfos(const QList<TrackerInfo>& list);
  void search(const QString& query);
  void resumeAutoScrollToEnd(const QList<TrackerInfo>& list);
  void setAutoScrollToEnd(bool value);
  Subscription listen(std::function<void()> listener) { return changed_.listen(std::move(listener)); }

 private:
  void set(TrackerInfosState next);
  TrackerInfosState state_;
  ChangeNotifier changed_;
};

std::unique_ptr<RecordFilterController<TrackerInfo>> trackerInfoFilterController(state::Container& container);

class RequestsView : public QWidget {
 public:
  // `scroll`: a sheet's scroll controller the list couples to (none outside a sheet).
  RequestsView(state::Container& container, RequestFeed feed, QWidget* parent = nullptr,
               orvia::SheetScrollController* scroll = nullptr);
  ~RequestsView() override;

  RequestFeed feed() const { return feed_; }
  void selectFeed(RequestFeed feed);
  void search(const QString& query);
  void showLatestRequests();
  void closeAll();
  void closeConnection(const TrackerInfo& record);
  // Reads the connections now and shows them (after a close).
  QCoro::Task<void> refreshConnections();

  Scaffold* scaffold() const { return scaffold_; }
  RecordTableFrame* frame() const { return frame_; }
  RecordFeedList* list() const { return list_; }
  RecordGroupedList* groupedList() const { return grouped_; }
  orvia::NullStatus* emptyState() const { return empty_; }
  // The live feed's list without grouping: rows animate in, out and to their new places.
  orvia::KeyedAnimatedList* animatedList() const { return animated_.get(); }
  // The list view that shows the records now.
  orvia::OrviaListView& shownView() const;
  RecordFilterController<TrackerInfo>& filter() { return *filter_; }
  TrackerInfoListController& liveList() { return live_; }
  TrackerInfoListController& recentList() { return recent_; }
  // What the page shows now, top first (records of folded groups left out).
  std::vector<TrackerInfo> shownRecords() const;
  // The floating bar's pill at scroll fraction `f` (0 at the top).
  std::optional<QString> scrollLabel(double f) const;
  bool contentShown() const { return contentShown_; }
  // Folds or unfolds the group of `key` (groups start folded; "" is the group without a key).
  void toggleGroup(const QString& key);
  // The live feed's step after a read: applies the list (held while the route moves).
  void showConnectionsHeld(const std::optional<QList<TrackerInfo>>& list, const QDateTime& now);
  // The live feed's apply step: ranks a read list (none: the read failed) taken at `now`.
  void applyConnections(const std::optional<QList<TrackerInfo>>& list, const QDateTime& now);
  // The recent feed's update step.
  void setRequests(const QList<TrackerInfo>& list);
  // How many rows and cards were built or built again from new inputs.
  int rowBuilds() const { return rowBuilds_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Row {
    const TrackerInfo* record = nullptr;  // in rowRecords_
    bool striped = false;
    quint64 item = 0;  // the live list's row key
  };
  void rebuildBar();
  void rebuildRows();
  void updateBody();
  void startLive();
  void stopLive();
  QCoro::Task<void> poll(std::function<bool()> isCurrent);
  QCoro::Task<std::optional<QList<TrackerInfo>>> readConnections();
  QCoro::Task<void> close(std::function<QCoro::Task<void>()> action);
  std::unique_ptr<orvia::ListItem> buildRow(qsizetype index, std::unique_ptr<orvia::ListItem> recycled);
  std::unique_ptr<orvia::ListItem> buildRecordRow(const TrackerInfo& record, bool striped,
                                                  std::unique_ptr<orvia::ListItem> recycled);
  void openRecord(const TrackerInfo& record, QPointF point, orvia::OrviaListView& view, std::optional<std::size_t> row);
  void openRecordMenu(const TrackerInfo& record, QPoint globalPos);
  bool grouped() const { return !rowGroups_.empty() || filter_->grouping().has_value(); }
  void openRow(qsizetype index, QPointF point);
  void openMenu(qsizetype index, QPoint globalPos);
  TrackerInfoListController& current() { return feed_ == RequestFeed::live ? live_ : recent_; }

  state::Container& container_;
  RequestFeed feed_;
  TrackerInfoListController live_;
  TrackerInfoListController recent_;
  std::unique_ptr<RecordFilterController<TrackerInfo>> filter_;
  std::unique_ptr<TrackerSpeedRanker> ranker_;
  std::unique_ptr<ActivePolling> polling_;
  std::unique_ptr<RecordSorter<TrackerInfo>> sorter_;
  bool contentShown_ = false;
  int liveGeneration_ = 0;
  Scaffold* scaffold_ = nullptr;
  QWidget* body_ = nullptr;
  RecordTableFrame* frame_ = nullptr;
  RecordFeedList* list_ = nullptr;
  RecordGroupedList* grouped_ = nullptr;
  std::unique_ptr<orvia::KeyedAnimatedList> animated_;
  // The sheet's controller follows whichever list is shown (flat, animated or grouped).
  QPointer<orvia::SheetScrollController> scroll_;
  void attachSheetScroll();
  QHash<QString, quint64> animatedIds_;   // record id → row key of the animated list
  // A ranking being applied (its list and what changed since the last one), and the ranking
  // the flat live rows show as it is (0: something else, a search, a filter or a sort): from
  // one ranking to the next only the changed places are updated.
  struct PendingRanking {
    QList<TrackerInfo> list;
    const TrackerRankChange* change = nullptr;
  };
  std::optional<PendingRanking> pendingRanking_;
  quint64 rowsRanking_ = 0;
  quint64 offeredRanking_ = 0;  // the ranking the filter's options were last counted on
  bool followRanking(const QList<TrackerInfo>& shown);
  QHash<quint64, std::size_t> animatedRows_;  // row key → index in rows_
  quint64 nextAnimatedId_ = 1;
  QPointF lastPress_;
  QWidget* lists_ = nullptr;  // holds the flat and the grouped list
  orvia::ContextMenuRegion* menuRegion_ = nullptr;
  orvia::NullStatus* empty_ = nullptr;
  orvia::ActivityIndicator* spinner_ = nullptr;
  RecordLook look_;
  std::unique_ptr<orvia::WidgetThemeContext> theme_;  // retakes look_ on a theme change
  // Counted up whenever the look or the table's columns change: a row built under an older
  // count is built again, one built under this count only when its own inputs changed.
  quint64 lookGeneration_ = 0;
  quint64 tableGeneration_ = 0;
  int rowBuilds_ = 0;
  struct TableShape {
    std::vector<QString> ids;
    std::vector<double> widths;
    double rowHeight = 0;
    bool operator==(const TableShape&) const = default;
  };
  TableShape tableShape_;
  quint64 tableGenerationOf(const RecordTable& table);
  std::vector<Row> rows_;  // flat lists: display order, top first
  // What rows_ point into (shared lists: no record is copied per update).
  QList<TrackerInfo> rowRecords_;
  std::vector<RecordGroup<TrackerInfo>> rowGroups_;  // grouped: in display order
  QString query_;
  bool throttled_ = false;
  Lifetime callbacks_;
  // List updates wait while the page's route moves; the newest runs once it settles.
  orvia::RouteMotionHold* hold_ = nullptr;
  Lifetime lifetime_;
  Subscription requestsSub_;
};


}  // namespace veldra
