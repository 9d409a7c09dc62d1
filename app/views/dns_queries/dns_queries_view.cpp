/*
 * Shows the DNS lookups held by dnsQueriesProvider as a live list, drawn as table rows or as
 * cards. A provider change passes through a 300 ms throttle and the route hold into
 * DnsQueryListController, whose notification makes the view filter, sort and hand new keys to the
 * feed list. The feed list works oldest first by index and asks buildRow for items from ordered_,
 * so ordered_ and the keys have to change together. Leaving the end of the list stops following
 * new records, and reaching it again starts from the provider's current list. The free functions
 * that turn a query into columns, cells, sort keys and cards are tied together by the column ids.
 */
#include "views/dns_queries/dns_queries_view.h"

#include "actions/core_commands.h"
#include "base/common_print.h"
#include "base/timing.h"
#include "components/app_glyphs.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/record/detail_rows.h"
#include "components/record/record_copy.h"
#include "components/record/record_feed_list.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/frame/scaffold.h"
#include "l10n/date_format.h"
#include "manager/dialogs.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/route_motion_hold.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/sheets/sheet_scroll.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/providers/core_reads.h"
#include "state/providers/runtime_providers.h"

namespace veldra {

// The equality test keeps an unchanged state silent, so listeners don't rebuild rows for nothing.
// A caller that needs a first build can't rely on the notification.
void DnsQueryListController::set(DnsQueriesState next) {
  if (next == state_) return;
  state_ = std::move(next);
  changed_.notify();
}

// While following, the new list simply replaces the held one. Otherwise both go through
// retainTrimmedHead, matched by identity and bounded by kRetainLimit, because the reader is
// looking at older rows.
void DnsQueryListController::setDnsQueries(const QList<DnsQuery>& list) {
  DnsQueriesState next = state_;
  next.dnsQueries = state_.autoScrollToEnd ? list : retainTrimmedHead<DnsQuery, quint64>(state_.dnsQueries, list, kRetainLimit,
                                                                                  [](const DnsQuery& q) { return q.identity; });
  set(std::move(next));
}

void DnsQueryListController::search(const QString& text) {
  DnsQueriesState next = state_;
  next.query = text;
  set(std::move(next));
}

// Turns following off, in spite of the name: the list calls it through onLeaveEnd.
// resumeAutoScrollToEnd is the way back.
void DnsQueryListController::setAutoScrollToEnd() {
  DnsQueriesState next = state_;
  next.autoScrollToEnd = false;
  set(std::move(next));
}

// Builds the whole state at once, so listeners get one notification with the list and the flag
// already in agreement. The search text is carried over.
void DnsQueryListController::resumeAutoScrollToEnd(const QList<DnsQuery>& list) {
  set(DnsQueriesState{list, state_.query, true});
}

QStringList dnsQueryKeys(const QList<DnsQuery>& list) {
  QStringList out;
  out.reserve(list.size());
  for (const DnsQuery& q : list) out.push_back(QString::number(q.identity));
  return out;
}

// The ids set here are what dnsQueryCells and dnsQuerySortKey compare against. A column added here
// without a branch there shows an empty cell and sorts as a constant.
std::vector<RecordColumnDef> dnsQueryColumns(const QWidget* context, bool wide) {
  const AppLocalizations l10n;
  std::vector<RecordColumnDef> out{
      {{QStringLiteral("time"), l10n.time(), recordTimeColumnWidth(context), 0, false}, true, true},
      {{QStringLiteral("domain"), l10n.domain(), std::nullopt, 1.3, false}, true, false},
      {{QStringLiteral("type"), l10n.ipType(), 72, 0, false}, true, false},
      {{QStringLiteral("initiator"), l10n.initiatorShort(), 72, 0, false}, true, false},
      {{QStringLiteral("result"), l10n.result(), std::nullopt, 1, false}, true, false},
  };
  // Inserted before elapsed is appended, so elapsed stays the last column in both layouts.
  if (wide) out.push_back({{QStringLiteral("upstream"), l10n.source(), std::nullopt, 0.8, false}, true, false});
  out.push_back({{QStringLiteral("elapsed"), l10n.elapsed(), 76, 0, true}, true, true});
  return out;
}

namespace {

RecordRun keyword(const RecordFilter& f, RecordTone tone = RecordTone::neutral) { return RecordRun::label(f.value, tone, f); }

// `look` may be null: the cell then has the same text but no error colour set on the summary,
// which is enough for copying text. Painted rows pass the view's look.
RecordCell resultCell(const DnsQuery& q, const RecordLook* look) {
  RecordCell cell;
  for (const auto& f : q.resultFilters()) {
    // The initiator has a column of its own in the table, so its filter would appear twice in the
    // row.
    if (f.kind == RecordFacetKind::initiator) continue;
    cell.push_back(keyword(f, f.kind == RecordFacetKind::rcode ? RecordTone::error : RecordTone::neutral));
  }
  const QString summary = q.summary();
  if (!summary.isEmpty()) {
    RecordRun run = RecordRun::plain(summary, !q.isFailed());
    if (q.isFailed() && look) run.colour = look->error;
    run.stretch = true;
    cell.push_back(run);
  }
  return cell;
}

}  // namespace

// Returns one cell for each table column, in the table's order. Callers index the result by column
// position, so a branch without a value still has to push an empty cell.
std::vector<RecordCell> dnsQueryCells(const RecordTable& table, const DnsQuery& q) {
  std::vector<RecordCell> out;
  for (const auto& c : table.columns) {
    const QString& id = c.column.id;
    if (id == QLatin1String("time")) {
      out.push_back({RecordRun::plain(q.time.toLocalTime().toString(QStringLiteral("HH:mm:ss")), true)});
    } else if (id == QLatin1String("domain")) {
      out.push_back({RecordRun::plain(q.domain)});
    } else if (id == QLatin1String("type")) {
      out.push_back({keyword({RecordFacetKind::type, q.type})});
    } else if (id == QLatin1String("initiator")) {
      if (q.initiator) {
        out.push_back({keyword({RecordFacetKind::initiator, dnsQueryInitiatorLabel(*q.initiator)})});
      } else {
        out.push_back({});
      }
    } else if (id == QLatin1String("result")) {
      // There is no look at hand here; buildRow swaps this cell for a coloured one.
      out.push_back(resultCell(q, nullptr));
    } else if (id == QLatin1String("upstream")) {
      out.push_back({RecordRun::plain(q.upstream, true)});
    } else if (id == QLatin1String("elapsed")) {
      out.push_back({RecordRun::plain(QString::number(q.delay) + QStringLiteral(" ms"), true)});
    } else {
      out.push_back({});
    }
  }
  return out;
}

// Compares raw values where the shown text would mislead: as text "100 ms" sorts before "20 ms",
// as numbers 20 comes first. Time uses milliseconds, finer than the seconds in the cell, and
// lower-cased text makes domain, result and upstream ignore case.
RecordSortKey dnsQuerySortKey(const QString& id, const DnsQuery& q) {
  if (id == QLatin1String("time")) return q.time.toMSecsSinceEpoch();
  if (id == QLatin1String("domain")) return q.domain.toLower();
  if (id == QLatin1String("type")) return q.type;
  if (id == QLatin1String("initiator")) return q.initiator ? dnsQueryInitiatorLabel(*q.initiator) : QString();
  if (id == QLatin1String("result")) return q.summary().toLower();
  if (id == QLatin1String("upstream")) return q.upstream.toLower();
  if (id == QLatin1String("elapsed")) return q.delay;
  // An unknown id gives equal keys, so it ranks no query above another.
  return qint64(0);
}

// Lays the summary, if there is one, as the first line and the tags after it. buildRow counts on
// that order when it colours lines[0]. Unlike the result cell, the tags keep the initiator filter,
// as a card has no column for it.
RecordCardItem::Data dnsQueryCard(const DnsQuery& q) {
  RecordCardItem::Data d;
  d.header = {RecordRun::plain(showFull(q.time), true), keyword({RecordFacetKind::type, q.type})};
  d.trailing = QString::number(q.delay) + QStringLiteral(" ms");
  d.title = {RecordRun::plain(q.domain)};
  if (!q.summary().isEmpty()) {
    RecordRun s = RecordRun::plain(q.summary(), !q.isFailed());
    d.lines.push_back({s});
    d.linesMaxLines = {2};
  }
  RecordCell tags;
  for (const auto& f : q.resultFilters()) {
    tags.push_back(keyword(f, f.kind == RecordFacetKind::rcode ? RecordTone::error : RecordTone::neutral));
  }
  if (!q.upstream.isEmpty()) tags.push_back(RecordRun::plain(q.upstream, true));
  d.lines.push_back(tags);
  return d;
}

DnsQueriesView::DnsQueriesView(state::Container& container, QWidget* parent, orvia::SheetScrollController* scroll)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("dnsQueriesView"));
  hold_ = new orvia::RouteMotionHold(this);
  filter_ = std::make_unique<RecordFilterController<DnsQuery>>(
      RecordFilterController<DnsQuery>::Config{.facets = dnsQueryFacets()});
  // Rows paint with look_; a theme change retakes it and repaints them, the header too.
  theme_ = followRecordLook(this, look_, [this] {
    rebuildRows();
    update();
  });
  auto* bodyHost = new RecordBodyHost;
  bodyHost->onResize = [this] { updateBody(); };
  body_ = bodyHost;
  // The width picks the columns: at 999 there are six, from 1000 on upstream joins as the seventh.
  // A change reported by the frame rebuilds the rows, since they may have to switch between table
  // rows and cards.
  frame_ = new RecordTableFrame(
      container_,
      RecordTableFrame::Config{.tableId = QStringLiteral("dns"),
                               .columnsOf = [this](double w) { return dnsQueryColumns(this, w >= 1000); },
                               .onChanged = [this] { rebuildRows(); }},
      body_);
  list_ = new RecordFeedList(RecordFeedList::Config{
      .build = [this](qsizetype i, bool, std::unique_ptr<orvia::ListItem> r) { return buildRow(i, std::move(r)); },
      .onTap =
          [this](qsizetype i, QPointF point) {
            if (i < 0 || i >= ordered_.size()) return;
            // The feed index counts from the oldest record, the inner list's children from the
            // top. With 10 records the newest has i = 9 and row 10 - 1 - 9 = 0.
            const std::size_t row = std::size_t(ordered_.size() - 1 - i);
            // A point with a negative x is not looked up among the keywords and goes straight to
            // the detail.
            if (point.x() >= 0) {
              for (const auto& child : list_->view().list().children()) {
                if (child.index != row || !child.item) continue;
                if (auto* item = dynamic_cast<RecordRowItem*>(child.item.get())) {
                  // A tap on a keyword adds it as a filter and stops there; a tap elsewhere in the
                  // row falls through to the detail.
                  if (const auto f = item->filterAt(point)) {
                    filter_->add(*f);
                    return;
                  }
                }
              }
            }
            openDetail(ordered_[i]);
          },
      .onContextMenu =
          [this](qsizetype i, QPoint global) {
            if (i < 0 || i >= ordered_.size()) return;
            const DnsQuery q = ordered_[i];
            // The menu entry runs later, when the view may be gone, so it holds a guarded pointer
            // and its own copy of the text.
            QPointer<QWidget> self(this);
            QString text = q.domain;
            if (const auto& table = frame_->table()) {
              // In the table the text of the cell under the pointer is copied; for cards, or a
              // point outside the columns, the domain stays the choice.
              if (const auto column = table->columnAt(list_->mapFromGlobal(global).x())) {
                text = recordCellText(dnsQueryCells(*table, q)[*column]);
              }
            }
            std::vector<orvia::PopupMenuItemPtr> items{orvia::PopupMenuItem::make(
                {.label = AppLocalizations().copy(), .onSelected = [self, text] { copyCapturedText(self, text); }})};
            menuRegion_->setItems(std::move(items));
            menuRegion_->openAt(QPointF(global), false);
          },
      .estimatedItemExtent = 100,
      .onLeaveEnd = [this] { queries_.setAutoScrollToEnd(); },
      .onReachEnd = [this] { showLatest(); },
      // The top of the bar is the newest end.
      .scrollLabel = [this](double f) -> std::optional<QString> {
        if (ordered_.isEmpty()) return std::nullopt;
        // The fraction runs from the top, where the newest record is, while ordered_ starts with
        // the oldest. A fraction of 0 therefore becomes 1, the far end of ordered_.
        return showFull(ordered_[qsizetype(recordRowAtFraction(1 - f, std::size_t(ordered_.size())))].time);
      }});
  if (scroll) scroll->attach(&list_->view(), list_->view().position());
  menuRegion_ = new orvia::ContextMenuRegion({}, list_);
  frame_->setBody(menuRegion_);
  empty_ = new orvia::NullStatus(illustrationOf(NullStatusIllustration::dns), body_);
  empty_->hide();
  scaffold_ = new Scaffold(ScaffoldConfig{.body = body_}, this);

  // A changed filter alters both the rows and the keywords shown in the bar, while changed options
  // touch the bar alone.
  lifetime_.add(filter_->listen([this] {
    rebuildRows();
    rebuildBar();
  }));
  lifetime_.add(filter_->listenOptions([this] { rebuildBar(); }));
  lifetime_.add(queries_.listen([this] {
    // The following mode is set before rebuildRows passes new keys, so the list takes them in with
    // the right mode.
    list_->setFollowing(queries_.state().autoScrollToEnd);
    rebuildRows();
  }));
  // The first list is taken directly, without the throttle, so the page doesn't open empty for 300
  // ms when records exist.
  setDnsQueries(container_.read(state::dnsQueriesProvider).list());
  dnsSub_ = container_.listen(state::dnsQueriesProvider, [this](const auto&, const auto&) {
    // The throttled call can fire after the view is destroyed. The watch is taken now and tested
    // before `this` is touched.
    const LifeWatch alive = callbacks_.watch();
    throttler().call(
        FunctionTag::dnsQueries,
        [this, alive] {
          if (!alive) return;
          // The provider is read again when the update runs, so one that waited for the throttle
          // or the route brings the latest list and not the one that triggered it.
          hold_->updateWhenRouteSettled([this] { setDnsQueries(container_.read(state::dnsQueriesProvider).list()); });
        },
        Millis(300));
  });
  // Needed even after setDnsQueries above: an empty first list may equal the initial state, in
  // which case no notification comes and the empty status would not be set up.
  rebuildBar();
  rebuildRows();
}

// The order matters: ending callbacks_ first makes pending throttled calls return early, before
// hold_ goes. As a child widget's object hold_ would otherwise outlive the members, and a parked
// update could reach queries_ after its destruction. The listeners end while filter_ and queries_
// still exist.
DnsQueriesView::~DnsQueriesView() {
  callbacks_.end();
  delete hold_;  // drops a parked update
  hold_ = nullptr;
  lifetime_.end();
}

void DnsQueriesView::showEvent(QShowEvent*) { hold_->didChangeDependencies(); }

void DnsQueriesView::resizeEvent(QResizeEvent*) {
  // The scaffold is in no layout, so its geometry follows the view by hand.
  scaffold_->setGeometry(rect());
  updateBody();
}

void DnsQueriesView::setDnsQueries(const QList<DnsQuery>& list) {
  queries_.setDnsQueries(list);
  // Offers the list the controller kept, not the incoming one, so that the filter options match
  // the records held while following is off.
  filter_->offer(queries_.state().dnsQueries);
}

void DnsQueriesView::showLatest() {
  queries_.resumeAutoScrollToEnd(container_.read(state::dnsQueriesProvider).list());
  filter_->offer(queries_.state().dnsQueries);
}

// query_ keeps the text for the next rebuildBar, which puts it back into the search field. The
// search itself rebuilds the rows and leaves the bar alone.
void DnsQueriesView::search(const QString& text) {
  query_ = text;
  queries_.search(text);
}

// Sets the complete bar configuration anew. Desktop shows the offered keywords, mobile just the
// removable ones.
void DnsQueriesView::rebuildBar() {
  const AppLocalizations l10n;
  const bool desktop = !orvia::ViewScope::isMobileOf(this);
  ScaffoldConfig config{
      .body = body_,
      .title = l10n.dnsQueries(),
      .actions = {orvia::IconButtonData{.glyph = AppGlyphs::broom(),
                                        .onPressed = [this] { clearDnsCache(); },
                                        .tooltip = l10n.clearDnsCache()}},
      .menuItems = filter_->menuItems(desktop),
      .searchState = AppBarSearchState{.onChanged = [this](const QString& q) { search(q); },
                                       .query = query_.isEmpty() ? std::nullopt : std::optional<QString>(query_)},
      .keywords = desktop ? filter_->offeredKeywords() : filter_->removableKeywords()};
  scaffold_->setConfig(std::move(config));
}

void DnsQueriesView::rebuildRows() {
  const QList<DnsQuery> records = filter_->apply(queries_.state().list());
  QList<DnsQuery> sorted = records;
  const auto& table = frame_->table();
  // Sorting belongs to the table. Cards keep the order that filtering leaves, even if the frame
  // still holds a sort.
  if (table && frame_->sort()) {
    std::vector<RecordSorter<DnsQuery>::Column> columns;
    for (const auto& c : table->columns) {
      const QString id = c.column.id;
      columns.push_back({id, [id](const DnsQuery& q) { return dnsQuerySortKey(id, q); }});
    }
    sorted = sorter_.sort(records, columns, frame_->sort(), true);
  }
  ordered_ = sorted;
  shown_.clear();
  // Walks backwards, so [a, b, c] in ordered_ becomes [c, b, a] in shown_; the test before the
  // decrement also covers an empty list.
  for (auto i = sorted.size(); i-- > 0;) shown_.push_back(sorted[i]);
  // ordered_ has to be in place by now, since the list's callbacks use it by index.
  list_->setKeys(dnsQueryKeys(ordered_));
  // In table mode updateBody gives the app bar's inset to the frame, above the header, so the list
  // needs just 4. Cards have no header and take the inset as their own padding.
  list_->setPadding(table ? 4 : orvia::appBarInsetOf(body_), 16);
  updateBody();
}

void DnsQueriesView::updateBody() {
  // The body's resize callback is connected before these widgets are created, so a resize during
  // construction ends here.
  if (frame_ == nullptr || empty_ == nullptr || list_ == nullptr) return;
  const AppLocalizations l10n;
  const bool empty = ordered_.isEmpty();
  frame_->setTopInset(frame_->table() ? orvia::appBarInsetOf(body_) : 0);
  frame_->setGeometry(body_->rect());
  frame_->setVisible(!empty);
  empty_->setVisible(empty);
  if (empty) {
    // Tells a search or filter that matched nothing from a page that has no queries yet.
    const bool filtered = queries_.state().isSearching() || filter_->isFiltering();
    empty_->setTitle(filtered ? l10n.noSearchResults() : l10n.nullTip(l10n.dnsQueries()));
    empty_->setGeometry(body_->rect());
  }
}

// Reuses the recycled item if it has the type the current mode needs. After a switch between table
// and cards the cast gives null, a new item is made and the old one is freed with `recycled`. The
// raw pointer stays valid across the move, which transfers ownership and not the object.
std::unique_ptr<orvia::ListItem> DnsQueriesView::buildRow(qsizetype i, std::unique_ptr<orvia::ListItem> recycled) {
  const DnsQuery& q = ordered_[i];
  const auto& table = frame_->table();
  const bool striped = list_->index().striped(i);
  if (table) {
    auto* item = dynamic_cast<RecordTableRowItem*>(recycled.get());
    std::unique_ptr<orvia::ListItem> out;
    if (item == nullptr) {
      out = std::make_unique<RecordTableRowItem>(&look_);
      item = static_cast<RecordTableRowItem*>(out.get());
    } else {
      out = std::move(recycled);
    }
    auto cells = dnsQueryCells(*table, q);
    for (std::size_t c = 0; c < table->columns.size(); ++c) {
      // Replaces the uncoloured result cell; the index fits because cells follow the table's
      // columns.
      if (table->columns[c].column.id == QLatin1String("result")) cells[c] = resultCell(q, &look_);
    }
    item->set({std::move(cells), table->widths, table->alignEnd(), table->rowHeight, striped}, false);
    return out;
  }
  auto* item = dynamic_cast<RecordCardItem*>(recycled.get());
  std::unique_ptr<orvia::ListItem> out;
  if (item == nullptr) {
    out = std::make_unique<RecordCardItem>(&look_);
    item = static_cast<RecordCardItem*>(out.get());
  } else {
    out = std::move(recycled);
  }
  auto data = dnsQueryCard(q);
  // lines[0] is the summary line just when the summary is not empty. Without that test this would
  // colour the first tag, or index into an empty tag line.
  if (q.isFailed() && !data.lines.empty() && !q.summary().isEmpty()) data.lines[0][0].colour = look_.error;
  item->set(std::move(data), false);
  return out;
}

void DnsQueriesView::openDetail(const DnsQuery& q) {
  const AppLocalizations l10n;
  const QString title = l10n.details(QStringLiteral("DNS"));
  // The reference usually points into ordered_, which live updates replace while the sheet is
  // open, so the sheet works on its own copy.
  const DnsQuery copy = q;
  orvia::showSheet([title, copy](QWidget* parent) -> QWidget* {
    const AppLocalizations l10n;
    std::vector<QWidget*> sections;
    std::vector<QWidget*> basic;
    const auto add = [&](const QString& label, const QString& value) {
      // Empty values add no row, so a query without an initiator, for example, has no such line.
      if (!value.isEmpty()) basic.push_back(detailRow(detailText(label, value)));
    };
    add(l10n.time(), showFull(copy.time));
    add(l10n.domain(), copy.domain);
    add(l10n.recordType(), copy.type);
    add(l10n.initiator(), copy.initiator ? dnsQueryInitiatorLabel(*copy.initiator) : QString());
    add(l10n.source(), copy.upstream);
    add(l10n.cache(), copy.cached ? l10n.yes() : l10n.no());
    add(l10n.responseCode(), copy.rcode);
    add(l10n.delay(), QString::number(copy.delay) + QStringLiteral(" ms"));
    sections.push_back(detailSection(l10n.basicInfo(), std::move(basic)));
    if (!copy.error.isEmpty()) {
      DetailRowData e{QString(), copy.error, copy.error};
      e.error = true;
      sections.push_back(detailSection(l10n.error(), {detailRow(e)}));
    }
    std::vector<QWidget*> answers;
    for (const QString& a : copy.answers) answers.push_back(detailRow(DetailRowData{a, QString(), a}));
    // Added even when there are no answers, unlike the error section.
    sections.push_back(detailSection(l10n.answers(), std::move(answers)));
    return new DetailPage(title, std::move(sections), parent);
  }, this);
}

// The view can be destroyed while the request is awaited, so after it both paths test the guarded
// pointer before showing a banner. A hidden page shows none, but a failure is logged in either
// case.
QCoro::Task<void> DnsQueriesView::clearDnsCache() {
  QPointer<QWidget> self(this);
  const AppLocalizations l10n;
  try {
    co_await actions::clearDnsCache(container_);
    if (self && self->isVisible()) manager::dialogs().showBanner(l10n.dnsCacheCleared(), orvia::BannerLevel::success);
  } catch (...) {
    const auto error = std::current_exception();
    state::logCoreFailure(QStringLiteral("clearDnsCache error: ") + compactError(error), error);
    if (self && self->isVisible()) manager::dialogs().showBanner(l10n.clearDnsCacheFailed(), orvia::BannerLevel::error);
  }
}

}  // namespace veldra
