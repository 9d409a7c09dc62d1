/*
 * Shows a column of rows of one common extent inside a scrolling page, with widgets built just for
 * the rows in or near the visible part. Since a row's place follows from its index, the extent and
 * the fold shares, the full height is known without building the rest. Changes of rows, folds,
 * size or scroll position end in `sync`, which drops far rows and builds missing ones. A drag
 * holds one row out of that layout until it is dropped or cancelled; a drop is reported to the
 * owner, who supplies the new order through `setRows`.
 */
#include "orvia_ui/lists/inline_widget_list.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "orvia_ui/lists/animated_entries.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/runtime/frame_clock.h"

namespace orvia {

namespace {

// The unchecked cast holds because the factory passed on in `setRows` wraps each row in a
// `SortableItem`.
SortableItem* itemOf(QWidget* row) { return static_cast<SortableItem*>(row); }

}  // namespace

// Exists from the press until `cancelDrag`, so a non-null `drag_` does not yet mean that the row
// is lifted.
struct InlineWidgetList::Drag {
  QPointF global;  // the pointer's last place on the screen
  std::unique_ptr<RowDrag> row;
};

// `leastExtent` must be above 0, as the span and drop arithmetic divide by it. The extent only
// grows from there.
InlineWidgetList::InlineWidgetList(OnReorder onReorder, int leastExtent, QWidget* parent)
    : QWidget(parent), onReorder_(std::move(onReorder)), rows_(this), extent_(leastExtent) {
  ReorderableList::provide(this, this);
  setFixedHeight(0);
  scroller_ = new QTimer(this);
  scroller_->setInterval(16);
  connect(scroller_, &QTimer::timeout, this, [this] { autoScroll(); });
}

InlineWidgetList::~InlineWidgetList() {
  drag_.reset();
  // An ancestor destroyed earlier reads as null here.
  for (const QPointer<QObject>& w : watched_)
    if (w) w->removeEventFilter(this);
}

// Null also for a valid index whose row is not built at the moment.
QWidget* InlineWidgetList::rowAt(std::size_t index) const {
  QWidget* row = rows_.at(index);
  return row ? itemOf(row)->child() : nullptr;
}

// The order matters: the drag ends while the old indexes still hold, the focused index is read
// before the rows are replaced, and the count and folds are set before the height and the span are
// computed from them.
void InlineWidgetList::setRows(std::size_t count, Builder build, KeyOf keyOf, bool rebuild, Folds folds, Folds unfolds) {
  cancelDrag();
  // The row with the keyboard: found again under its key, or on the moved row's new place.
  // The window's focus child, also while the window is not the active one.
  QPointer<QWidget> had = window()->focusWidget();
  const std::optional<std::size_t> focused = rows_.indexOf(had);
  count_ = count;
  folds_ = std::move(folds);
  unfolds_ = std::move(unfolds);
  fitHeight();
  // Rows without keys of their own are kept by their place.
  if (!keyOf) keyOf = [](std::size_t i) { return QString::number(i); };
  rows_.setRows(
      count, [this, build = std::move(build)](std::size_t i) { return new SortableItem(i, build(i), this); },
      std::move(keyOf), rebuild, buildSpan());
  // Kept rows go to their new places; `sync` drops those now far from the view and builds
  // what is missing.
  for (const auto& [index, row] : rows_.rows()) {
    // A row kept under its key may have a new index, so its index, group position and place are
    // all renewed.
    SortableItem* item = itemOf(row);
    item->setIndex(index);
    setPosition(index, item);
    place(index, item);
  }
  sync();
  // If the focused row 2 was just moved to 5, the keyboard goes to row 5; without a move it keeps
  // its index.
  std::optional<std::size_t> target = focused;
  if (focused && pendingMove_ && pendingMove_->first == *focused) target = pendingMove_->second;
  pendingMove_.reset();
  // A row that now leaves hands the keyboard to the row that takes its place, else the one above.
  if (target && folds_.count(*target)) {
    // With rows 2 and 3 of 0 to 4 leaving and the focus on 2, row 4 gets it; if 4 leaves too, row
    // 1 does. When all rows leave there is no target.
    std::optional<std::size_t> next;
    for (std::size_t i = *target + 1; i < count_ && !next; ++i)
      if (!folds_.count(i)) next = i;
    for (std::size_t i = *target; i > 0 && !next; --i)
      if (!folds_.count(i - 1)) next = i - 1;
    target = next;
  }
  // The focus stays where it is while its widget is still on a row that stays.
  QWidget* now = window()->focusWidget();
  bool stays = now && now == had;
  if (stays)
    if (const std::optional<std::size_t> at = rows_.indexOf(now); at && folds_.count(*at)) stays = false;
  if (target && !stays) {
    if (QWidget* row = rowAt(*target)) {
      // The focus goes to the row's sort handle if it has one, else to the row's content. A target
      // outside the built span leaves the focus alone.
      QWidget* handle = nullptr;
      for (QWidget* w : row->findChildren<QWidget*>())
        if (dynamic_cast<SortHandle*>(w)) handle = w;
      (handle ? handle : row)->setFocus(Qt::OtherFocusReason);
    }
  }
}

// A half-open range with a margin of one view height, at least one row, on both sides. With extent
// 56 and 560 to 1120 visible, the margin is 560 and the range is 0 to 31, cut to the count. Folds
// move rows up only, so the first index needs no allowance for them.
BuiltRows::Span InlineWidgetList::buildSpan() const {
  const auto [top, bottom] = visibleSpan();
  if (bottom <= top) return {0, 0};
  const int margin = std::max(extent_, bottom - top);
  // Folded rows take less than a row's extent: as many more rows fit.
  return {std::size_t(std::max(0, (top - margin) / extent_)),
          std::min(count_, std::size_t((bottom + margin) / extent_ + 1) + folds_.size() + unfolds_.size())};
}

std::pair<int, int> InlineWidgetList::visibleSpan() const {
  if (!isVisible()) {
    // Not shown yet: the first screenful, so the first paint has its rows.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return {0, screen ? screen->geometry().height() : 1000};
  }
  // Cuts the list's own rectangle by each ancestor up to the window, all in list coordinates. A
  // long list scrolled by 300 in a 600 px view gives 300 to 900.
  QRect clip = rect();
  for (const QWidget* p = parentWidget(); p; p = p->parentWidget()) {
    clip &= QRect(mapFrom(p, QPoint(0, 0)), p->size());
    if (p->isWindow()) break;
  }
  if (clip.isEmpty()) return {0, 0};
  // `QRect::bottom()` is the last row of pixels inside; one more makes the end exclusive.
  return {clip.top(), clip.bottom() + 1};
}

void InlineWidgetList::watchAncestors() {
  for (const QPointer<QObject>& w : watched_)
    if (w) w->removeEventFilter(this);
  watched_.clear();
  // Scrolling moves the scroll area's content; a resized view shows more rows.
  for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
    p->installEventFilter(this);
    watched_.emplace_back(p);
    if (p->isWindow()) break;
  }
}

bool InlineWidgetList::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
      // Both events can come with a different chain of ancestors, so the filters are set anew
      // first.
      watchAncestors();
      sync();
      break;
    case QEvent::Move:
      sync();
      break;
    default:
      break;
  }
  return QWidget::event(e);
}

bool InlineWidgetList::eventFilter(QObject*, QEvent* e) {
  if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show) sync();
  // The ancestors must still handle their own events.
  return false;
}

void InlineWidgetList::resizeEvent(QResizeEvent*) {
  // The held row follows the pointer; placing it would pull it back to its slot.
  for (const auto& [index, row] : rows_.rows())
    if (!(drag_ && drag_->row->index() == index)) place(index, itemOf(row));
  sync();
}

// Moves and resizes rows only. Group positions stay as they were last set, though they depend on
// which rows are leaving.
void InlineWidgetList::setFolds(Folds folds, Folds unfolds) {
  if (folds == folds_ && unfolds == unfolds_) return;
  folds_ = std::move(folds);
  unfolds_ = std::move(unfolds);
  fitHeight();
  for (const auto& [index, row] : rows_.rows())
    if (!(drag_ && drag_->row->index() == index)) place(index, itemOf(row));
  sync();
}

// With extent 56 and row 1 at share 0.25, 42 px are folded away, so row 3 starts at 168 - 42 =
// 126. The early break relies on ascending indexes. An index must not be in both maps, as both
// shares would count here while `place` uses the leaving one. For `count_` the result is the
// list's height, capped at Qt's widget limit.
int InlineWidgetList::topOf(std::size_t index) const {
  double folded = 0;
  for (const Folds* shares : {&folds_, &unfolds_})
    for (const auto& [i, share] : *shares) {
      if (i >= index) break;
      folded += (1.0 - share) * extent_;
    }
  return int(std::min<double>(double(index) * extent_ - std::lround(folded), QWIDGETSIZE_MAX));
}

void InlineWidgetList::fitHeight() { setFixedHeight(topOf(count_)); }

void InlineWidgetList::place(std::size_t index, SortableItem* item) {
  double share = 1.0;
  if (const auto fold = folds_.find(index); fold != folds_.end()) share = fold->second;
  else if (const auto unfold = unfolds_.find(index); unfold != unfolds_.end()) share = unfold->second;
  const int extent = share < 1.0 ? int(std::lround(share * extent_)) : extent_;
  item->setGeometry(0, topOf(index), width(), extent);
}

void InlineWidgetList::setPosition(std::size_t index, SortableItem* item) {
  QWidget* child = item->child();
  // An arriving row is drawn inside its unfold.
  if (auto* unfold = dynamic_cast<EntryTransition*>(child)) child = unfold->child();
  auto* row = dynamic_cast<DecorationListItem*>(child);
  if (!row) return;
  DecorationListItemConfig c = row->config();
  // Leaving rows keep their look; the others close up as if those were gone.
  if (folds_.count(index)) return;
  // With row 0 of 5 leaving and no rows below, row 1 is placed as index 0 of 4 and so takes over
  // the start of the group.
  std::size_t above = 0;
  for (const auto& [i, share] : folds_) above += i < index ? 1 : 0;
  const ItemPosition position =
      itemPositionIn(int(index - above), int(count_ - folds_.size()) + rowsBelow_);
  if (c.position == position) return;
  c.position = position;
  row->setConfig(c);
}

void InlineWidgetList::sync() {
  // Building, showing and resizing can send events that lead back here, so nested calls return at
  // once.
  if (syncing_) return;
  syncing_ = true;
  const auto [first, last] = buildSpan();
  rows_.keepOnly([&](std::size_t index, QWidget*) {
    // The held row stays alive even when scrolling takes its slot far from the view.
    return (drag_ && drag_->row->index() == index) || (index >= first && index < last);
  });
  int tallest = extent_;
  for (std::size_t i = first; i < last; ++i) {
    bool built = false;
    QWidget* row = rows_.obtain(i, &built);
    // Rows that were already there have been set up and measured before.
    if (!built || !row) continue;
    SortableItem* item = itemOf(row);
    setPosition(i, item);
    place(i, item);
    item->show();
    tallest = std::max(tallest, BuiltRows::measure(item, width()));
  }
  syncing_ = false;
  // A larger text makes taller rows: every row takes the new extent.
  if (tallest > extent_) {
    extent_ = tallest;
    fitHeight();
    for (const auto& [index, row] : rows_.rows()) place(index, itemOf(row));
    // The flag is cleared by now, so this call does run. A further round follows only if a newly
    // built row is taller still.
    sync();
  }
}

// `y` is the centre of the lifted row. With extent 56 and row 1 dragged to top 130, y is 158 and v
// about 2.32, so three centres lie above; one is the lifted row's own, which leaves index 2.
std::size_t InlineWidgetList::dropIndexAt(std::size_t index, double y) const {
  if (count_ == 0) return 0;
  // The rows other than the lifted one whose centre lies above `y`.
  const double v = (y - extent_ / 2.0) / extent_;
  std::size_t above = std::size_t(std::clamp(std::ceil(v), 0.0, double(count_)));
  if (index < above) --above;
  return std::min(above, count_ - 1);
}

void InlineWidgetList::startItemDragReorder(std::size_t index, const PointerEvent& down) {
  cancelDrag();
  if (!rows_.at(index) || folds_.count(index)) return;
  auto d = std::make_unique<Drag>();
  // Kept in screen coordinates because scrolling moves the list under a resting pointer;
  // `followPointer` maps it again each time.
  d->global = down.position;
  PointerEvent start = down;
  start.position = mapFromGlobal(down.position);
  drag_ = std::move(d);
  drag_->row = std::make_unique<RowDrag>(FrameClock::of(this), index, start, double(topOf(index)), [this, index]() {
    // Raised so that the row is drawn over its siblings.
    if (QWidget* held = rows_.at(index)) held->raise();
    scroller_->start();
  });
}

void InlineWidgetList::reorderPointer(const PointerEvent& event) {
  if (!drag_) return;
  const QPointF local = mapFromGlobal(event.position);
  const std::size_t from = drag_->row->index();
  if (event.type == PointerEvent::Type::move) drag_->global = event.position;
  switch (drag_->row->pointer(event.type, local)) {
    case RowDrag::Step::none:
      return;
    case RowDrag::Step::follow:
      followPointer();
      return;
    case RowDrag::Step::drop: {
      // Both values are read before `cancelDrag`, which frees the drag. The drag is over before
      // the owner hears of the move, so the owner may replace the rows at once.
      const bool lifted = drag_->row->lifted();
      const std::size_t to = dropIndexAt(from, drag_->row->topAt(local.y()) + extent_ / 2.0);
      cancelDrag();
      if (lifted && from != to) reorderItem(from, to);
      return;
    }
    case RowDrag::Step::putBack:
      cancelDrag();
      return;
  }
}

void InlineWidgetList::followPointer() {
  QWidget* held = rows_.at(drag_->row->index());
  if (!held) return;
  const double y = mapFromGlobal(drag_->global).y();
  // The inner `max` keeps the upper bound from falling below 0, which `std::clamp` does not allow.
  const double top = std::clamp(drag_->row->topAt(y), 0.0, double(std::max(0, height() - extent_)));
  held->move(0, int(top));
}

QAbstractScrollArea* InlineWidgetList::scrollArea() const {
  for (QWidget* p = parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QAbstractScrollArea*>(p))
      if (area->viewport()->isAncestorOf(this)) return area;
  return nullptr;
}

void InlineWidgetList::autoScroll() {
  if (!drag_ || !drag_->row->lifted()) {
    scroller_->stop();
    return;
  }
  QAbstractScrollArea* area = scrollArea();
  if (!area) return;
  QWidget* viewport = area->viewport();
  const double y = viewport->mapFromGlobal(drag_->global).y();
  // The scroll zones are one row deep, but at most a quarter of the view each, so a short view
  // keeps a still middle. With a zone of 56, a pointer 28 px from the top gives depth -0.5 and
  // scrolls up 25 px; beyond the edge the depth is capped at 1.
  const double edge = std::min(double(extent_), viewport->height() / 4.0);
  double depth = 0;
  if (y < edge) depth = -(edge - y) / edge;
  else if (y > viewport->height() - edge) depth = (y - (viewport->height() - edge)) / edge;
  if (depth == 0) return;
  // Up to 50 px a frame at the very edge, less the nearer the pointer is to the view.
  QScrollBar* bar = area->verticalScrollBar();
  const int before = bar->value();
  bar->setValue(before + int(std::lround(std::clamp(depth, -1.0, 1.0) * 50)));
  // The bar limits the value to its range, so at either end nothing moved and the row can stay.
  if (bar->value() != before) followPointer();
}

void InlineWidgetList::cancelDrag() {
  scroller_->stop();
  if (!drag_) return;
  const std::size_t index = drag_->row->index();
  drag_->row->cancel();
  // Cleared before placing and syncing, so the row returns to its slot and is dropped like the
  // others if that slot is far from the view.
  drag_.reset();
  if (QWidget* row = rows_.at(index)) place(index, itemOf(row));
  sync();
}

void InlineWidgetList::reorderItem(std::size_t oldIndex, std::size_t newIndex) {
  if (oldIndex >= count_ || newIndex >= count_ || oldIndex == newIndex || folds_.count(oldIndex)) return;
  // Only a `setRows` call made inside the callback sees this pair and moves the keyboard focus
  // along.
  pendingMove_ = std::pair{oldIndex, newIndex};
  if (onReorder_) onReorder_(oldIndex, newIndex);
  pendingMove_.reset();
}

void InlineWidgetList::revealItem(std::size_t index, bool atEnd) {
  (void)atEnd;
  auto* area = qobject_cast<QScrollArea*>(scrollArea());
  if (!area || !area->widget() || index >= count_) return;
  // Computed from the index, so it works for rows not built. The margin of one extent around the
  // centre shows the whole row and half a row on either side.
  const QPoint centre = mapTo(area->widget(), QPoint(width() / 2, topOf(index) + extent_ / 2));
  area->ensureVisible(centre.x(), centre.y(), 0, extent_);
}

}  // namespace orvia
