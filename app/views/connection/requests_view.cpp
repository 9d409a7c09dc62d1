/*
 * Shows requests in one of two feeds, live or recent, as a grouped, an animated or a plain
 * following list. TrackerInfoListController holds entries, query and follow flag and notifies on a
 * change; the view then rebuilds its rows, but only for the feed in feed_. New recent entries
 * travel from requestsProvider through a throttle and a wait for the route to settle into
 * setRequests(), then recent_, then rebuildRows(). Taps and menus come back from the lists as
 * positions and are mapped to records again. selectFeed() swaps the feed and its table frame while
 * the lists stay.
 */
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
  // While following, the new list is taken as it is. Once following is off, the entries already
  // held go into the merge as well, matched by id and bounded by kRetainLimit.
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

// List and flag change in one step, giving one notification at most. Entries held from before are
// replaced; only the query is carried over.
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
    : QWidget(parent), container_(container), feed_(feed) {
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
        // Scrolling away from the end stops following, so later lists are merged with the shown
        // one instead of replacing it. Coming back reads the list afresh and follows again. The
        // live feed ignores both.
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
            // Position in the flat list of headers and rows: with the group's header at 7, its
            // record j = 2 is at 7 + 1 + 2 = 10. Without a header no index is passed.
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
        // animatedRows_ gives an index into rows_, used without a range check, so the two must be
        // rebuilt together.
        const auto row = animatedRows_.constFind(key);
        if (row != animatedRows_.constEnd()) {
          const Row& r = rows_[*row];
          return buildRecordRow(*r.record, r.striped, std::move(recycled));
        }
        // A row on its way out keeps its look.
        if (recycled) return recycled;
        // With no current row and nothing to reuse, a bare item in the present shape, table row or
        // card, fills the place.
        if (frame_->table()) return std::make_unique<RecordTableRowItem>(&look_);
        return std::make_unique<RecordCardItem>(&look_);
      },
      100, orvia::milliseconds(300), lists_);
  // Each row keeps its picture: a row that slides to its new rank is drawn again, not painted
  // again, and only the rows that move are repainted.
  animated_->view().installEventFilter(this);
  // The rows stand on the scaffold's fill, nothing between: the view fills it itself, so that
  // the rows' repaints as they move do not repaint the page under them.
  animated_->view().setBackground([this] {
    // The check covers calls made before scaffold_ is created further down; they get an invalid
    // colour.
    return scaffold_ && scaffold_->frame() ? scaffold_->frame()->backgroundColor() : QColor();
  });
  animated_->view().onTap = [this](std::size_t index) {
    const auto& entries = animated_->entries();
    // A leaving entry stays in entries() while it animates out, though it is no longer a current
    // row, so a tap on it opens nothing.
    if (index >= entries.size() || entries[index].phase == orvia::EntryPhase::leaving) return;
    const auto row = animatedRows_.constFind(entries[index].key);
    if (row == animatedRows_.constEnd()) return;
    const auto rect = animated_->view().itemRect(index);
    // lastPress_ is in view coordinates, so the row's origin is taken off: a press at y = 250 on a
    // row starting at y = 200 becomes y = 50.
    openRecord(*rows_[*row].record, rect ? lastPress_ - rect->topLeft() : QPointF(), animated_->view(), index);
  };
  animated_->view().onActivate = [this](std::size_t index) {
    const auto& entries = animated_->entries();
    if (index >= entries.size()) return;
    const auto row = animatedRows_.constFind(entries[index].key);
    if (row != animatedRows_.constEnd()) openRecord(*rows_[*row].record, QPointF(-1, -1), animated_->view(), std::nullopt);
  };
  animated_->view().hide();
  // Comes after filter_ and the three lists are made, since shownView() picks among them.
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

  // A filter change alters both the rows and the bar; a change of the options alone touches only
  // the bar.
  lifetime_.add(filter_->listen([this] {
    rebuildRows();
    rebuildBar();
  }));
  lifetime_.add(filter_->listenOptions([this] { rebuildBar(); }));
  lifetime_.add(live_.listen([this] {
    // search() also reaches the feed that is not shown; its change is kept but draws nothing until
    // selectFeed() rebuilds.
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
    // Taken now because the throttled call can come after the view is gone; the watch is tested
    // before any member is read.
    const LifeWatch alive = callbacks_.watch();
    throttler().call(
        FunctionTag::requests,
        [this, alive] {
          if (!alive || feed_ != RequestFeed::recent) return;
          hold_->updateWhenRouteSettled([this] {
            // The feed is tested again since it may have changed while the update was parked. The
            // provider is read here rather than at the notification, so the newest list is taken.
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
  // Built explicitly, because starting the feed may leave an equal state, and then set() notifies
  // nobody.
  rebuildBar();
  rebuildRows();
}

RequestsView::~RequestsView() {
  // Comes first, so that throttled calls still pending find their watch ended before anything they
  // use is freed.
  callbacks_.end();
  if (animated_) animated_->view().removeEventFilter(this);
  animated_.reset();  // its view calls back into the rows
  delete hold_;  // drops a parked update
  hold_ = nullptr;
  polling_.reset();
  lifetime_.end();
}

void RequestsView::resizeEvent(QResizeEvent*) {
  scaffold_->setGeometry(rect());
  updateBody();
}

bool RequestsView::eventFilter(QObject* watched, QEvent* event) {
  if (animated_ && watched == &animated_->view()) {
    if (event->type() == QEvent::MouseButtonPress) {
      // Only recorded; the event goes on to the view, whose onTap later uses the point.
      lastPress_ = static_cast<QMouseEvent*>(event)->position();
    } else if (event->type() == QEvent::ContextMenu) {
      auto* e = static_cast<QContextMenuEvent*>(event);
      const auto index = animated_->view().indexAt(e->pos());
      const auto& entries = animated_->entries();
      if (index && *index < entries.size()) {
        const auto row = animatedRows_.constFind(entries[*index].key);
        if (row != animatedRows_.constEnd()) {
          openRecordMenu(*rows_[*row].record, e->globalPos());
          // Consumed only over a row with a current record; elsewhere, as on a row that is
          // leaving, the event takes its normal way.
          return true;
        }
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

orvia::OrviaListView& RequestsView::shownView() const {
  // Grouping wins over the feed: either feed uses the grouped list while a grouping is set.
  if (filter_->grouping()) return grouped_->view();
  if (feed_ == RequestFeed::live) return animated_->view();
  return list_->view();
}

void RequestsView::attachSheetScroll() {
  if (!scroll_) return;
  orvia::OrviaListView& view = shownView();
  // Repeated calls for the same list change nothing; a new attach happens only when shownView()
  // has moved to another list.
  if (scroll_->position() != &view.position()) scroll_->attach(&view, view.position());
}

void RequestsView::showEvent(QShowEvent*) {
  // The page may have moved into a route since it was made.
  hold_->didChangeDependencies();
}

// Builds the whole configuration from the current state, so after a change of feed_ it has to run
// again for title, check mark and actions to agree.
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
  // Runs while feed_ still names the old feed, so the recent_ listener stays quiet and the rows
  // are not rebuilt against the frame about to be deleted.
  if (feed == RequestFeed::recent) showLatestRequests();
  feed_ = feed;
  if (feed_ == RequestFeed::live) {
    startLive();
  } else {
    stopLive();
  }
  // Widths are kept per table: a new frame for the other feed.
  menuRegion_->setParent(nullptr);
  // Deleting a QWidget deletes its children, so menuRegion_, which is needed again below, had to
  // be taken out first.
  delete frame_;
  frame_ = new RecordTableFrame(container_,
                                RecordTableFrame::Config{
                                    .tableId = feed_ == RequestFeed::live ? QStringLiteral("connections")
                                                                          : QStringLiteral("requests"),
                                    .columnsOf = [this](double w) { return trackerInfoColumns(this, feed_ == RequestFeed::live, w); },
                                    .onChanged = [this] { rebuildRows(); }},
                                body_);
  frame_->setBody(menuRegion_);
  // A newly made child lies on top of its siblings, here empty_ and spinner_, so it is put back
  // under them. Added to a parent already visible, it also needs its own show().
  frame_->lower();
  frame_->show();
  list_->setFollowing(feed_ == RequestFeed::live || recent_.state().autoScrollToEnd);
  rebuildBar();
  updateBody();
  rebuildRows();
}

void RequestsView::search(const QString& query) {
  // Both feeds get the query so that it survives a switch; query_ keeps it for the next
  // rebuildBar().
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
  // Offers the entries recent_ now holds, not the argument, as they can include ones kept from
  // before; therefore the update comes first.
  filter_->offer(recent_.state().trackerInfos);
}

void RequestsView::toggleGroup(const QString& key) { grouped_->toggle(key); }

}  // namespace veldra
