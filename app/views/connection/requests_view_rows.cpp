// The requests page's rows: the list or the groups of the shown records, the scroll label,
// and what a row opens (the detail sheet, the menu).
#include "views/connection/requests_view.h"
#include "views/connection/tracker_info_detail_view.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include <variant>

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
  const auto grouping = filter_->grouping();
  if (live && !grouping && followRanking(sorted)) return;
  rowsRanking_ = 0;
  std::vector<Row> rows;
  std::vector<RecordGroup<TrackerInfo>> groupsShown;
  if (auto groups = filter_->groupsOf(sorted, !live)) {
    groupsShown = std::move(*groups);
  } else if (live) {
    rows.reserve(std::size_t(sorted.size()));
    int j = 0;
    for (const auto& r : std::as_const(sorted)) rows.push_back(Row{.record = &r, .striped = (j++ % 2) == 1});
  } else {
    // Oldest first: the newest shows at the top.
    rows.reserve(std::size_t(sorted.size()));
    for (auto i = sorted.size(); i-- > 0;) rows.push_back(Row{.record = &sorted.at(i)});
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
      const auto known = animatedIds_.constFind(rows_[i].record->id);
      quint64 id = 0;
      if (known != animatedIds_.constEnd()) {
        id = *known;
      } else {
        id = nextAnimatedId_++;
        sameConnections = false;
      }
      animatedRows_.insert(id, i);
      rows_[i].item = id;
      keys.push_back(id);
    }
    if (!sameConnections) {
      QHash<QString, quint64> ids;
      ids.reserve(qsizetype(rows_.size()));
      for (std::size_t i = 0; i < rows_.size(); ++i) ids.insert(rows_[i].record->id, keys[i]);
      animatedIds_ = std::move(ids);
    }
    orvia::OrviaListView& view = animated_->view();
    view.setPadding(top, 16);
    // A card carries its 8 of space above; table rows touch.
    animated_->setEstimatedItemExtent(table ? table->rowHeight : 100);
    animated_->setKeys(keys);
    if (pendingRanking_ && rowRecords_.constData() == pendingRanking_->list.constData() &&
        rowRecords_.size() == pendingRanking_->list.size()) {
      rowsRanking_ = pendingRanking_->change->call;
    }
  } else {
    QStringList keys;
    keys.reserve(qsizetype(rows_.size()));
    for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) keys.push_back(it->record->id);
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

// The flat live rows from the ranking before to this one (`shown`, when it is the ranking as
// it is): the places that changed take their new connection, the others only their new record.
bool RequestsView::followRanking(const QList<TrackerInfo>& shown) {
  if (!pendingRanking_ || rowsRanking_ == 0) return false;
  const TrackerRankChange& change = *pendingRanking_->change;
  const QList<TrackerInfo>& ranked = pendingRanking_->list;
  if (!change.sameConnections || change.call != rowsRanking_ + 1 || shown.constData() != ranked.constData() ||
      shown.size() != ranked.size() || std::size_t(shown.size()) != rows_.size() ||
      animated_->entries().size() != rows_.size()) {
    return false;
  }
  rowsRanking_ = change.call;
  rowRecords_ = shown;
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].record = &rowRecords_.at(qsizetype(i));
  // A moved connection keeps the row key of the place it came from.
  std::vector<std::pair<std::size_t, orvia::ItemKey>> moved;
  moved.reserve(change.moved.size());
  for (const auto& [place, from] : change.moved) moved.emplace_back(std::size_t(place), rows_[std::size_t(from)].item);
  for (const auto& [place, key] : moved) {
    rows_[place].item = key;
    animatedRows_.insert(key, place);
  }
  const auto& table = frame_->table();
  animated_->view().setPadding(table ? 4 : orvia::appBarInsetOf(body_), 16);
  animated_->setEstimatedItemExtent(table ? table->rowHeight : 100);
  animated_->moveKeys(moved);
  attachSheetScroll();
  updateBody();
  return true;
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
    // Each feed has its own picture; a search or filter without results the kit's magnifier.
    const orvia::Illustration picture =
        filtered ? orvia::Illustration::search()
                 : illustrationOf(live ? NullStatusIllustration::connections : NullStatusIllustration::requests);
    if (!(empty_->illustration()->subject() == picture)) empty_->illustration()->setIllustration(picture);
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
// A recent card is built from what it shows, so a traffic update of its record rebuilds none.
struct RowInputs {
  std::variant<TrackerInfo, ShownInList> record;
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
      ++rowBuilds_;
    }
    return std::move(out);
  }
  auto [out, item] = reusedRow<TrackerCardItem>(std::move(recycled), &look_);
  const QString clock = live ? trackerInfoCardAge(record) : QString();
  RowInputs inputs{shownInList(record), false, lookGeneration_, 0, clock};
  if (live) inputs.record = record;  // a live card shows its speeds
  if (item->takeInputs(std::move(inputs))) {
    item->set(trackerInfoCard(record, live, now), false);
    ++rowBuilds_;
  }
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

}  // namespace veldra
