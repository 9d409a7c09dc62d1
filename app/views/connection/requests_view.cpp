#include "views/connection/requests_view.h"
#include "views/connection/tracker_info_detail_view.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include "base/fixed_list.h"
#include "base/timing.h"
#include "l10n/date_format.h"
#include "components/active_polling.h"
#include "components/app_glyphs.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/record/record_copy.h"
#include "components/record/record_feed_list.h"
#include "components/record/record_grouped_list.h"
#include "components/record/record_table.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/keyed_animated_list.h"
#include "orvia_ui/navigation/route_motion_hold.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/providers/route_tracker.h"
#include "state/providers/runtime_providers.h"
#include "orvia_ui/sheets/sheet_scroll.h"
#include "orvia_ui/theme/theme.h"
#include "views/connection/tracker_info_columns.h"
#include "views/connection/tracker_speed_ranker.h"

namespace veldra {

void TrackerInfoListController::set(TrackerInfosState next) {
  if (next == state_) return;
  state_ = std::move(next);
  changed_.notify();
}

void TrackerInfoListController::setTrackerInfos(const QList<TrackerInfo>& list) {
  TrackerInfosState next = state_;
  if (state_.autoScrollToEnd) {
    next.trackerInfos = list;
  } else {
    next.trackerInfos = retainTrimmedHead<TrackerInfo, QString>(state_.trackerInfos, list, kRetainLimit,
                                                               [](const TrackerInfo& t) { return t.id; });
  }
  set(std::move(next));
}

void TrackerInfoListController::search(const QString& query) {
  TrackerInfosState next = state_;
  next.query = query;
  set(std::move(next));
}

void TrackerInfoListController::resumeAutoScrollToEnd(const QList<TrackerInfo>& list) {
  set(TrackerInfosState{list, state_.query, true});
}

void TrackerInfoListController::setAutoScrollToEnd(bool value) {
  TrackerInfosState next = state_;
  next.autoScrollToEnd = value;
  set(std::move(next));
}

std::unique_ptr<RecordFilterController<TrackerInfo>> trackerInfoFilterController(state::Container& container) {
  state::Container* c = &container;
  return std::make_unique<RecordFilterController<TrackerInfo>>(RecordFilterController<TrackerInfo>::Config{
      .facets = trackerInfoFacets(),
      .groupers = trackerInfoGroupers(),
      .grouping = savedRecordGrouping(container),
      .onGroupingChanged = [c](std::optional<RecordGrouping> g) { saveRecordGrouping(*c, g); }});
}

namespace {
constexpr double kRequestsThrottleMs = 300;

QString feedLabel(RequestFeed feed) {
  const AppLocalizations l10n;
  return feed == RequestFeed::live ? l10n.running() : l10n.recentRequests();
}
}  // namespace

RequestsView::RequestsView(state::Container& container, RequestFeed feed, QWidget* parent, orvia::SheetScrollController* scroll)
    : QWidget(parent), container_(container), feed_(feed), alive_(this) {
  setObjectName(QStringLiteral("requestsView"));
  hold_ = new orvia::RouteMotionHold(this);
  filter_ = trackerInfoFilterController(container_);
  sorter_ = std::make_unique<RecordSorter<TrackerInfo>>();
  // Rows paint with look_; a theme change retakes it and repaints them, the header too.
  theme_ = followRecordLook(this, look_, [this] {
    ++lookGeneration_;
    rebuildRows();
    update();
  });

  auto* bodyHost = new RecordBodyHost;
  bodyHost->onResize = [this] { updateBody(); };
  body_ = bodyHost;
  frame_ = new RecordTableFrame(container_,
                                RecordTableFrame::Config{
                                    .tableId = feed_ == RequestFeed::live ? QStringLiteral("connections")
                                                                          : QStringLiteral("requests"),
                                    .columnsOf = [this](double w) { return trackerInfoColumns(this, feed_ == RequestFeed::live, w); },
                                    .onChanged = [this] { rebuildRows(); }},
                                body_);
  list_ = new RecordFeedList(RecordFeedList::Config{
      .build = [this](qsizetype i, bool, std::unique_ptr<orvia::ListItem> recycled) { return buildRow(i, std::move(recycled)); },
      .onTap = [this](qsizetype i, QPointF p) { openRow(i, p); },
      .onContextMenu = [this](qsizetype i, QPoint g) { openMenu(i, g); },
      .estimatedItemExtent = 100,
      .onLeaveEnd = [this] {
        if (feed_ == RequestFeed::recent) recent_.setAutoScrollToEnd(false);
      },
      .onReachEnd = [this] {
        if (feed_ == RequestFeed::recent) showLatestRequests();
      },
      .scrollLabel = [this](double f) { return scrollLabel(f); }});
  scroll_ = scroll;
  auto* lists = new RecordBodyHost;
  lists_ = lists;
  list_->setParent(lists_);
  grouped_ = new RecordGroupedList(
      RecordGroupedList::Config{
          .build = [this](int g, int j, std::unique_ptr<orvia::ListItem> recycled) {
            return buildRecordRow(rowGroups_[std::size_t(g)].records[j], j % 2 == 1, std::move(recycled));
          },
          .onTap = [this](int g, int j, QPointF point) {
            const auto row = grouped_->groups().headerIndex(rowGroups_[std::size_t(g)].key);
            openRecord(rowGroups_[std::size_t(g)].records[j], point, grouped_->view(),
                       row ? std::optional<std::size_t>(*row + 1 + std::size_t(j)) : std::nullopt);
          },
          .onContextMenu = [this](int g, int j, QPoint global) { openRecordMenu(rowGroups_[std::size_t(g)].records[j], global); },
          .estimatedItemExtent = 100,
          .scrollLabel = [this](double f) { return scrollLabel(f); }},
      &look_, lists_);
  grouped_->hide();
  animated_ = std::make_unique<orvia::KeyedAnimatedList>(
      [this](orvia::ItemKey key, std::unique_ptr<orvia::ListItem> recycled) -> std::unique_ptr<orvia::ListItem> {
        const auto row = animatedRows_.constFind(key);
        if (row != animatedRows_.constEnd()) {
          const Row& r = rows_[*row];
          return buildRecordRow(*r.record, r.striped, std::move(recycled));
        }
        // A row on its way out keeps its look.
        if (recycled) return recycled;
        if (frame_->table()) return std::make_unique<RecordTableRowItem>(&look_);
        return std::make_unique<RecordCardItem>(&look_);
      },
      100, orvia::milliseconds(300), lists_);
  animated_->view().setRowRasters(false);
  animated_->view().installEventFilter(this);
  animated_->view().onTap = [this](std::size_t index) {
    const auto& entries = animated_->entries();
    if (index >= entries.size() || entries[index].phase == orvia::EntryPhase::leaving) return;
    const auto row = animatedRows_.constFind(entries[index].key);
    if (row == animatedRows_.constEnd()) return;
    const auto rect = animated_->view().itemRect(index);
    openRecord(*rows_[*row].record, rect ? lastPress_ - rect->topLeft() : QPointF(), animated_->view(), index);
  };
  animated_->view().onActivate = [this](std::size_t index) {
    const auto& entries = animated_->entries();
    if (index >= entries.size()) return;
    const auto row = animatedRows_.constFind(entries[index].key);
    if (row != animatedRows_.constEnd()) openRecord(*rows_[*row].record, QPointF(-1, -1), animated_->view(), std::nullopt);
  };
  animated_->view().hide();
  attachSheetScroll();
  lists->onResize = [this] {
    list_->setGeometry(lists_->rect());
    grouped_->setGeometry(lists_->rect());
    animated_->view().setGeometry(lists_->rect());
  };
  menuRegion_ = new orvia::ContextMenuRegion({}, lists_);
  frame_->setBody(menuRegion_);
  empty_ = new orvia::NullStatus(illustrationOf(NullStatusIllustration::connections), body_);

  empty_->hide();
  spinner_ = new orvia::ActivityIndicator(false, body_);
  spinner_->hide();

  scaffold_ = new Scaffold(ScaffoldConfig{.body = body_}, this);

  lifetime_.add(filter_->listen([this] {
    rebuildRows();
    rebuildBar();
  }));
  lifetime_.add(filter_->listenOptions([this] { rebuildBar(); }));
  lifetime_.add(live_.listen([this] {
    if (feed_ == RequestFeed::live) rebuildRows();
  }));
  lifetime_.add(recent_.listen([this] {
    if (feed_ == RequestFeed::recent) {
      list_->setFollowing(recent_.state().autoScrollToEnd);
      rebuildRows();
    }
  }));
  // The recent feed reads the requests list at most once per 300 ms.
  requestsSub_ = container_.listen(state::requestsProvider, [this](const auto&, const auto&) {
    QPointer<QObject> alive = alive_;
    throttler().call(
        FunctionTag::requests,
        [this, alive] {
          if (!alive || feed_ != RequestFeed::recent) return;
          hold_->updateWhenRouteSettled([this] {
            if (feed_ == RequestFeed::recent) setRequests(container_.read(state::requestsProvider).list());
          });
        },
        Millis(qint64(kRequestsThrottleMs)));
  });

  if (feed_ == RequestFeed::recent) {
    showLatestRequests();
  } else {
    startLive();
  }
  rebuildBar();
  rebuildRows();
}

RequestsView::~RequestsView() {
  alive_ = nullptr;
  if (animated_) animated_->view().removeEventFilter(this);
  animated_.reset();  // its view calls back into the rows
  delete hold_;  // drops a parked update
  hold_ = nullptr;
  polling_.reset();
  lifetime_.clear();
}

void RequestsView::resizeEvent(QResizeEvent*) {
  scaffold_->setGeometry(rect());
  updateBody();
}

bool RequestsView::eventFilter(QObject* watched, QEvent* event) {
  if (animated_ && watched == &animated_->view()) {
    if (event->type() == QEvent::MouseButtonPress) {
      lastPress_ = static_cast<QMouseEvent*>(event)->position();
    } else if (event->type() == QEvent::ContextMenu) {
      auto* e = static_cast<QContextMenuEvent*>(event);
      const auto index = animated_->view().indexAt(e->pos());
      const auto& entries = animated_->entries();
      if (index && *index < entries.size()) {
        const auto row = animatedRows_.constFind(entries[*index].key);
        if (row != animatedRows_.constEnd()) {
          openRecordMenu(*rows_[*row].record, e->globalPos());
          return true;
        }
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

orvia::OrviaListView& RequestsView::shownView() const {
  if (filter_->grouping()) return grouped_->view();
  if (feed_ == RequestFeed::live) return animated_->view();
  return list_->view();
}

void RequestsView::attachSheetScroll() {
  if (!scroll_) return;
  orvia::OrviaListView& view = shownView();
  if (scroll_->position() != &view.position()) scroll_->attach(&view, view.position());
}

void RequestsView::showEvent(QShowEvent*) {
  // The page may have moved into a route since it was made.
  hold_->didChangeDependencies();
}

void RequestsView::rebuildBar() {
  const AppLocalizations l10n;
  std::vector<orvia::PopupMenuItemPtr> titleMenu;
  for (const RequestFeed f : {RequestFeed::recent, RequestFeed::live}) {
    titleMenu.push_back(orvia::PopupMenuItem::make(
        {.label = feedLabel(f), .onSelected = [this, f] { selectFeed(f); }, .checked = f == feed_}));
  }
  const bool desktop = !orvia::ViewScope::isMobileOf(this);
  std::vector<orvia::IconButtonData> actions;
  if (feed_ == RequestFeed::live) {
    actions.push_back({.glyph = AppGlyphs::closeAll(), .onPressed = [this] { closeAll(); }, .tooltip = l10n.closeConnections()});
  }
  ScaffoldConfig config{
      .body = body_,
      .title = feedLabel(feed_),
      .titleMenu = std::move(titleMenu),
      .actions = std::move(actions),
      .menuItems = filter_->menuItems(desktop),
      .searchState = AppBarSearchState{.onChanged = [this](const QString& q) { search(q); },
                                       .query = query_.isEmpty() ? std::nullopt : std::optional<QString>(query_)},
      .keywords = desktop ? filter_->offeredKeywords() : filter_->removableKeywords()};
  scaffold_->setConfig(std::move(config));
}

void RequestsView::selectFeed(RequestFeed feed) {
  if (feed == feed_) return;
  if (feed == RequestFeed::recent) showLatestRequests();
  feed_ = feed;
  if (feed_ == RequestFeed::live) {
    startLive();
  } else {
    stopLive();
  }
  // Widths are kept per table: a new frame for the other feed.
  menuRegion_->setParent(nullptr);
  delete frame_;
  frame_ = new RecordTableFrame(container_,
                                RecordTableFrame::Config{
                                    .tableId = feed_ == RequestFeed::live ? QStringLiteral("connections")
                                                                          : QStringLiteral("requests"),
                                    .columnsOf = [this](double w) { return trackerInfoColumns(this, feed_ == RequestFeed::live, w); },
                                    .onChanged = [this] { rebuildRows(); }},
                                body_);
  frame_->setBody(menuRegion_);
  frame_->lower();
  frame_->show();
  list_->setFollowing(feed_ == RequestFeed::live || recent_.state().autoScrollToEnd);
  rebuildBar();
  updateBody();
  rebuildRows();
}

void RequestsView::search(const QString& query) {
  query_ = query;
  live_.search(query);
  recent_.search(query);
}

void RequestsView::showLatestRequests() {
  recent_.resumeAutoScrollToEnd(container_.read(state::requestsProvider).list());
  filter_->offer(recent_.state().trackerInfos);
}

void RequestsView::setRequests(const QList<TrackerInfo>& list) {
  recent_.setTrackerInfos(list);
  filter_->offer(recent_.state().trackerInfos);
}

void RequestsView::toggleGroup(const QString& key) { grouped_->toggle(key); }

void RequestsView::rebuildRows() {
  const bool live = feed_ == RequestFeed::live;
  const TrackerInfosState& state = current().state();
  const QList<TrackerInfo> records = filter_->apply(state.list());
  QList<TrackerInfo> sorted = records;
  const auto& table = frame_->table();
  if (table && frame_->sort()) {
    std::vector<RecordSorter<TrackerInfo>::Column> columns;
    for (const auto& c : table->columns) {
      const QString id = c.column.id;
      columns.push_back({id, [id](const TrackerInfo& t) { return trackerInfoSortKey(id, t); }});
    }
    sorted = sorter_->sort(records, columns, frame_->sort(), !live);
  }
  std::vector<Row> rows;
  std::vector<RecordGroup<TrackerInfo>> groupsShown;
  const auto grouping = filter_->grouping();
  if (auto groups = filter_->groupsOf(sorted, !live)) {
    groupsShown = std::move(*groups);
  } else if (live) {
    rows.reserve(std::size_t(sorted.size()));
    int j = 0;
    for (const auto& r : std::as_const(sorted)) rows.push_back(Row{.key = r.id, .record = &r, .striped = (j++ % 2) == 1});
  } else {
    // Oldest first: the newest shows at the top.
    rows.reserve(std::size_t(sorted.size()));
    for (auto i = sorted.size(); i-- > 0;) rows.push_back(Row{.key = sorted.at(i).id, .record = &sorted.at(i)});
  }
  rows_ = std::move(rows);
  rowRecords_ = std::move(sorted);  // moving keeps the elements where the rows point
  rowGroups_ = std::move(groupsShown);
  list_->setVisible(!grouping && !live);
  animated_->view().setVisible(!grouping && live);
  grouped_->setVisible(grouping.has_value());
  const double top = table ? 4 : orvia::appBarInsetOf(body_);
  if (grouping) {
    const QString other = AppLocalizations().other();
    std::vector<orvia::CollapsibleGroup> groups;
    groups.reserve(rowGroups_.size());
    const RecordLook* look = &look_;
    for (const auto& g : rowGroups_) {
      orvia::CollapsibleGroup group{.key = g.key, .title = g.key.isEmpty() ? other : g.key, .count = int(g.records.size())};
      if (live) {
        // The group's total speeds.
        qint64 up = 0, down = 0;
        for (const auto& r : g.records) {
          up += r.uploadSpeed.value_or(0);
          down += r.downloadSpeed.value_or(0);
        }
        const QString text = QStringLiteral("↑ ") + trackerAmountText(up, true) + QStringLiteral("   ↓ ") +
                             trackerAmountText(down, true);
        const QSizeF size(look->textWidth(look->caption, text), look->caption.fontSize.value_or(12) * 1.4);
        group.trailing = orvia::HeaderPart{size, [look, text](QPainter& p, const QRectF& r, const orvia::TextStyle&) {
                                             orvia::TextStyle style = look->caption;
                                             style.color = look->secondaryText;
                                             look->drawText(p, style, text, QPointF(r.left(), r.center().y()));
                                           }};
      }
      groups.push_back(std::move(group));
    }
    grouped_->setGroups(std::move(groups), QString::number(int(*grouping)));
    grouped_->setPadding(top, 16);
    grouped_->refreshRows();
  } else if (live) {
    // Rows keep their key while their connection lives: they slide to a new rank.
    std::vector<orvia::ItemKey> keys;
    keys.reserve(rows_.size());
    animatedRows_.clear();
    animatedRows_.reserve(qsizetype(rows_.size()));
    // The id table is made anew only when connections came or went.
    bool sameConnections = qsizetype(rows_.size()) == animatedIds_.size();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const auto known = animatedIds_.constFind(rows_[i].key);
      quint64 id = 0;
      if (known != animatedIds_.constEnd()) {
        id = *known;
      } else {
        id = nextAnimatedId_++;
        sameConnections = false;
      }
      animatedRows_.insert(id, i);
      keys.push_back(id);
    }
    if (!sameConnections) {
      QHash<QString, quint64> ids;
      ids.reserve(qsizetype(rows_.size()));
      for (std::size_t i = 0; i < rows_.size(); ++i) ids.insert(rows_[i].key, keys[i]);
      animatedIds_ = std::move(ids);
    }
    orvia::OrviaListView& view = animated_->view();
    view.setPadding(top, 16);
    // A card carries its 8 of space above; table rows touch.
    animated_->setEstimatedItemExtent(table ? table->rowHeight : 100);
    animated_->setKeys(keys);
  } else {
    QStringList keys;
    keys.reserve(qsizetype(rows_.size()));
    for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) keys.push_back(it->key);
    list_->setKeys(std::move(keys));
    // Stripes of the recent feed stay on their records when the head is trimmed.
    for (std::size_t d = 0; d < rows_.size(); ++d) rows_[d].striped = list_->index().striped(list_->recordIndexOfRow(d));
    list_->refreshRows();
    list_->setPadding(top, 16);
  }
  // After the lists are set: a new grouping makes the grouped list's view anew.
  attachSheetScroll();
  updateBody();
}

// The start time under the dragged thumb: of the record there (the top is the newest end), or of
// the first record of the group there. The live feed's bar has no label.
std::optional<QString> RequestsView::scrollLabel(double f) const {
  if (feed_ == RequestFeed::live) return std::nullopt;
  if (filter_->grouping()) {
    if (rowGroups_.empty()) return std::nullopt;
    const auto& group = rowGroups_[recordRowAtFraction(f, rowGroups_.size())];
    if (group.records.isEmpty()) return std::nullopt;
    return showFull(group.records.first().start);
  }
  if (rowRecords_.isEmpty()) return std::nullopt;
  return showFull(rowRecords_[qsizetype(recordRowAtFraction(1 - f, std::size_t(rowRecords_.size())))].start);
}

std::vector<TrackerInfo> RequestsView::shownRecords() const {
  std::vector<TrackerInfo> out;
  if (filter_->grouping()) {
    for (const auto& g : rowGroups_) {
      if (!grouped_->isOpen(g.key)) continue;
      for (const auto& r : g.records) out.push_back(r);
    }
    return out;
  }
  for (const Row& row : rows_) out.push_back(*row.record);
  return out;
}

void RequestsView::updateBody() {
  if (frame_ == nullptr || empty_ == nullptr || list_ == nullptr) return;
  const AppLocalizations l10n;
  const bool live = feed_ == RequestFeed::live;
  const bool waiting = live && !contentShown_;
  const bool empty = filter_->grouping() ? rowGroups_.empty() : rows_.empty();
  const bool filtered = current().state().isSearching() || filter_->isFiltering();
  frame_->setTopInset(frame_->table() ? orvia::appBarInsetOf(body_) : 0);
  frame_->setGeometry(body_->rect());
  frame_->setVisible(!waiting && !empty);
  spinner_->setVisible(waiting);
  spinner_->setGeometry(body_->width() / 2 - 16, body_->height() / 2 - 16, 32, 32);
  empty_->setVisible(!waiting && empty);
  if (!waiting && empty) {
    if (filtered) {
      empty_->setTitle(l10n.noSearchResults());
    } else {
      empty_->setTitle(l10n.nullTip(live ? l10n.connections() : l10n.requests()));
    }
    empty_->setGeometry(body_->rect());
  }
}

std::unique_ptr<orvia::ListItem> RequestsView::buildRow(qsizetype index, std::unique_ptr<orvia::ListItem> recycled) {
  const Row& row = rows_[rows_.size() - 1 - std::size_t(index)];
  return buildRecordRow(*row.record, row.striped, std::move(recycled));
}

namespace {

// What a row was built from. A poll passes every row in or near the view again; one whose
// inputs are all the same (the ranker hands unchanged connections over equal) keeps its cells.
struct RowInputs {
  TrackerInfo record;
  bool striped = false;
  quint64 look = 0;
  quint64 table = 0;
  QString clockText;  // what moves with the clock alone: the duration cell, a live card's age
  bool operator==(const RowInputs&) const = default;
};

template <typename Item>
class RememberingRow : public Item {
 public:
  using Item::Item;
  // Whether `next` differs from the inputs last built from (which it then replaces).
  bool takeInputs(RowInputs next) {
    if (inputs_ && *inputs_ == next) return false;
    inputs_ = std::move(next);
    return true;
  }

 private:
  std::optional<RowInputs> inputs_;
};
using TrackerTableRowItem = RememberingRow<RecordTableRowItem>;
using TrackerCardItem = RememberingRow<RecordCardItem>;

template <typename Row>
std::pair<std::unique_ptr<orvia::ListItem>, Row*> reusedRow(std::unique_ptr<orvia::ListItem> recycled, const RecordLook* look) {
  if (auto* row = dynamic_cast<Row*>(recycled.get())) return {std::move(recycled), row};
  auto made = std::make_unique<Row>(look);
  Row* row = made.get();
  return {std::move(made), row};
}

}  // namespace

quint64 RequestsView::tableGenerationOf(const RecordTable& table) {
  const auto sameIds = [&] {
    if (tableShape_.ids.size() != table.columns.size()) return false;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      if (tableShape_.ids[i] != table.columns[i].column.id) return false;
    }
    return true;
  };
  if (tableShape_.widths == table.widths && tableShape_.rowHeight == table.rowHeight && sameIds()) return tableGeneration_;
  tableShape_.ids.clear();
  for (const auto& c : table.columns) tableShape_.ids.push_back(c.column.id);
  tableShape_.widths = table.widths;
  tableShape_.rowHeight = table.rowHeight;
  return ++tableGeneration_;
}

std::unique_ptr<orvia::ListItem> RequestsView::buildRecordRow(const TrackerInfo& record, bool striped,
                                                              std::unique_ptr<orvia::ListItem> recycled) {
  const bool live = feed_ == RequestFeed::live;
  const auto& table = frame_->table();
  const QDateTime now = appClock().now();
  if (table) {
    auto [out, item] = reusedRow<TrackerTableRowItem>(std::move(recycled), &look_);
    const bool timed = live && table->has(QStringLiteral("duration"));
    const QString clock = timed ? trackerDurationText(record.start.secsTo(now)) : QString();
    if (item->takeInputs({record, striped, lookGeneration_, tableGenerationOf(*table), clock})) {
      item->set({trackerInfoCells(*table, record, now), table->widths, table->alignEnd(), table->rowHeight, striped}, false);
    }
    return std::move(out);
  }
  auto [out, item] = reusedRow<TrackerCardItem>(std::move(recycled), &look_);
  const QString clock = live ? trackerInfoCardAge(record) : QString();
  if (item->takeInputs({record, false, lookGeneration_, 0, clock})) item->set(trackerInfoCard(record, live, now), false);
  return std::move(out);
}

void RequestsView::openRow(qsizetype index, QPointF point) {
  const std::size_t d = rows_.size() - 1 - std::size_t(index);
  if (d >= rows_.size()) return;
  openRecord(*rows_[d].record, point, list_->view(), d);
}

void RequestsView::openRecord(const TrackerInfo& shown, QPointF point, orvia::OrviaListView& view,
                              std::optional<std::size_t> row) {
  const TrackerInfo record = shown;  // a rebuild below drops what the row points into
  // A label or chip under the press adds its filter.
  if (point.x() >= 0 && row) {
    for (const auto& child : view.list().children()) {
      if (child.index != *row || !child.item) continue;
      if (auto* item = dynamic_cast<RecordRowItem*>(child.item.get())) {
        if (const auto f = item->filterAt(point)) {
          filter_->add(*f);
          return;
        }
      }
    }
  }
  const AppLocalizations l10n;
  showTrackerInfoDetail(this, container_, record,
                        l10n.details(feed_ == RequestFeed::live ? l10n.connection() : l10n.request()));
}

void RequestsView::openMenu(qsizetype index, QPoint globalPos) {
  const std::size_t d = rows_.size() - 1 - std::size_t(index);
  if (d >= rows_.size()) return;
  openRecordMenu(*rows_[d].record, globalPos);
}

void RequestsView::openRecordMenu(const TrackerInfo& shown, QPoint globalPos) {
  const TrackerInfo record = shown;
  std::function<void(const TrackerInfo&)> closeAction;
  if (feed_ == RequestFeed::live) closeAction = [this](const TrackerInfo& r) { closeConnection(r); };
  auto items = trackerInfoMenuItems(this, record, closeAction);
  // In the table, the cell under the pointer can be copied as shown.
  if (const auto& table = frame_->table()) {
    if (const auto column = table->columnAt(lists_->mapFromGlobal(globalPos).x())) {
      const QString text = recordCellText(trackerInfoCell(table->columns[*column].column.id, record, appClock().now()));
      QPointer<QWidget> self(this);
      items.insert(items.begin(), orvia::PopupMenuItem::make({.label = AppLocalizations().copy(), .onSelected = [self, text] {
                                                                copyCapturedText(self, text);
                                                              }}));
    }
  }
  if (items.empty()) return;
  menuRegion_->setItems(std::move(items));
  menuRegion_->openAt(QPointF(globalPos), false);
}

void showRequestsSheet(QWidget* context, state::Container& container, RequestFeed feed) {
  state::Container* c = &container;
  orvia::showSheet([c, feed](QWidget* parent) -> QWidget* { return new RequestsView(*c, feed, parent); }, context);
}

}  // namespace veldra
