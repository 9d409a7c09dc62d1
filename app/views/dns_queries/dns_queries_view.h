#pragma once
// The DNS queries page: the lookups the core reports, newest first, live; searchable,
// filterable by type, initiator, cache and response code, sortable in a resizable table on
// wide windows and as cards on narrow ones; a query opens its detail; the page asks the core
// to clear its DNS cache.
#include <QPointer>
#include <QWidget>

#include <memory>

#include <qcoro/qcorotask.h>


#include "lifetime/lifetime.h"
#include "components/record/record_filter.h"
#include "components/record/record_rows.h"
#include "components/record/record_sort.h"
#include "components/record/record_table.h"
#include "models/dns_query.h"
#include "state/container/provider.h"

namespace orvia {
class ContextMenuRegion;
class SheetScrollController;
class NullStatus;
class RouteMotionHold;
}  // namespace orvia

namespace veldra {

class RecordFeedList;
class Scaffold;

class DnsQueryListController {
 public:
  static constexpr int kRetainLimit = 6000;
  const DnsQueriesState& state() const { return state_; }
  void setDnsQueries(const QList<DnsQuery>& list);
  void search(const QString& text);
  void setAutoScrollToEnd();
  void resumeAutoScrollToEnd(const QList<DnsQuery>& list);
  Subscription listen(std::function<void()> listener) { return changed_.listen(std::move(listener)); }

 private:
  void set(DnsQueriesState next);
  DnsQueriesState state_;
  ChangeNotifier changed_;
};

// Keys of the shown queries: each query's identity, so equal queries are distinct rows.
QStringList dnsQueryKeys(const QList<DnsQuery>& list);
std::vector<RecordColumnDef> dnsQueryColumns(const QWidget* context, bool wide);
std::vector<RecordCell> dnsQueryCells(const RecordTable& table, const DnsQuery& query);
RecordCardItem::Data dnsQueryCard(const DnsQuery& query);
RecordSortKey dnsQuerySortKey(const QString& columnId, const DnsQuery& query);

class DnsQueriesView : public QWidget {
 public:
  // `scroll`: a sheet's scroll controller the list couples to (none outside a sheet).
  DnsQueriesView(state::Container& container, QWidget* parent = nullptr, orvia::SheetScrollController* scroll = nullptr);
  ~DnsQueriesView() override;

  void search(const QString& text);
  QCoro::Task<void> clearDnsCache();
  void showLatest();

  Scaffold* scaffold() const { return scaffold_; }
  RecordTableFrame* frame() const { return frame_; }
  RecordFeedList* list() const { return list_; }
  DnsQueryListController& queries() { return queries_; }
  RecordFilterController<DnsQuery>& filter() { return *filter_; }
  // Top first.
  const QList<DnsQuery>& shownRecords() const { return shown_; }
  void openDetail(const DnsQuery& query);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void setDnsQueries(const QList<DnsQuery>& list);
  void rebuildBar();
  void rebuildRows();
  void updateBody();
  std::unique_ptr<orvia::ListItem> buildRow(qsizetype index, std::unique_ptr<orvia::ListItem> recycled);

  state::Container& container_;
  DnsQueryListController queries_;
  std::unique_ptr<RecordFilterController<DnsQuery>> filter_;
  RecordSorter<DnsQuery> sorter_;
  Scaffold* scaffold_ = nullptr;
  QWidget* body_ = nullptr;
  RecordTableFrame* frame_ = nullptr;
  RecordFeedList* list_ = nullptr;
  orvia::ContextMenuRegion* menuRegion_ = nullptr;
  orvia::NullStatus* empty_ = nullptr;
  RecordLook look_;
  std::unique_ptr<orvia::WidgetThemeContext> theme_;  // retakes look_ on a theme change
  QList<DnsQuery> ordered_;  // oldest first, as the feed list holds them
  QList<DnsQuery> shown_;    // top first
  std::vector<bool> striped_;
  QString query_;
  Lifetime callbacks_;
  // Updates wait while the page's route moves; the newest runs once it settles.
  orvia::RouteMotionHold* hold_ = nullptr;
  Lifetime lifetime_;
  Subscription dnsSub_;
};


}  // namespace veldra
