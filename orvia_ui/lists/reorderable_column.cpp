/*
 * Wraps each row in a SortableItem, stacks the wrappers in a group widget and lets the user drag
 * one to a new place. A drag starts in startItemDragReorder, reorderPointer feeds it through a
 * RowDrag, and the drop reports two indexes to the callback without changing the order here. The
 * owner then applies the move with moveRow or setRows, which end a running drag before they touch
 * the rows. The vector and the layout must keep the same order, since one index addresses both.
 */
#include "orvia_ui/lists/reorderable_column.h"

#include <QVBoxLayout>

#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/runtime/frame_clock.h"

namespace orvia {

struct ReorderableColumn::Drag {
  QRect home;  // the row's place when the drag began
  std::unique_ptr<RowDrag> row;
};

ReorderableColumn::ReorderableColumn(OnReorder onReorder, QWidget* parent) : QWidget(parent), onReorder_(std::move(onReorder)) {
  ReorderableList::provide(this, this);
}

ReorderableColumn::~ReorderableColumn() { drag_.reset(); }

void ReorderableColumn::setRows(std::vector<QWidget*> rows) {
  // Has to run while the old items are still listed, because it puts the dragged one back.
  cancelDrag();
  if (group_) {
    group_->hide();
    // The owner may set rows from inside the reorder callback, while an old row is still handling
    // the pointer, so the old card is only hidden now and deleted later.
    group_->deleteLater();
  }
  items_.clear();
  // Each row is wrapped while it is still on its own, then the wrappers go into the card:
  // moving rows out of a built card walked the card's whole focus chain per row.
  const int n = int(rows.size());
  group_ = new QWidget;
  auto* layout = new QVBoxLayout(group_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int i = 0; i < n; ++i) items_.push_back(new SortableItem(std::size_t(i), rows[std::size_t(i)]));
  for (std::size_t i = 0; i < items_.size(); ++i) {
    setPosition(i);
    layout->addWidget(items_[i]);
  }
  group_->setParent(this);
  group_->show();
  place();
  updateGeometry();
}

void ReorderableColumn::setPosition(std::size_t index) {
  auto* row = dynamic_cast<DecorationListItem*>(items_[index]->child());
  if (!row) return;
  DecorationListItemConfig c = row->config();
  // Rows below count towards the card: with three rows here and one below, index 2 is the third of
  // four and not the end.
  const ItemPosition position = itemPositionIn(int(index), int(items_.size()) + rowsBelow_);
  if (c.position == position) return;
  c.position = position;
  row->setConfig(c);
}

void ReorderableColumn::moveRow(std::size_t from, std::size_t to) {
  if (from >= items_.size() || to >= items_.size() || from == to) return;
  cancelDrag();
  SortableItem* moved = items_[from];
  items_.erase(items_.begin() + std::ptrdiff_t(from));
  // `to` is the index in the finished order: moving 0 to 2 in A B C D gives B C A D. Only the rows
  // from 0 to 2 then need a new index and position.
  items_.insert(items_.begin() + std::ptrdiff_t(to), moved);
  auto* layout = static_cast<QVBoxLayout*>(group_->layout());
  layout->removeWidget(moved);
  layout->insertWidget(int(to), moved);
  for (std::size_t i = std::min(from, to); i <= std::max(from, to); ++i) {
    items_[i]->setIndex(i);
    setPosition(i);
  }
  place();
}

QWidget* ReorderableColumn::rowAt(std::size_t index) const { return index < items_.size() ? items_[index]->child() : nullptr; }

QSize ReorderableColumn::sizeHint() const {
  if (!group_) return {0, 0};
  const int w = width() > 0 ? width() : group_->sizeHint().width();
  return {group_->sizeHint().width(), heightForWidth(w)};
}

int ReorderableColumn::heightForWidth(int width) const {
  if (!group_) return 0;
  return group_->hasHeightForWidth() ? group_->heightForWidth(width) : group_->sizeHint().height();
}

void ReorderableColumn::resizeEvent(QResizeEvent*) { place(); }

void ReorderableColumn::place() {
  if (group_) group_->setGeometry(0, 0, width(), heightForWidth(width()));
}

// Counts the other rows whose centre lies above `y`, which is the dragged row's index in the
// finished order. With three rows 40 high, dragging row 0 with `y` at 90 passes row 1 but not row
// 2 and gives 1. During a drag `y` is the centre of the dragged row, not the pointer.
std::size_t ReorderableColumn::dropIndexAt(std::size_t index, double y) const {
  if (items_.empty()) return 0;
  const QRect home = items_[std::min(index, items_.size() - 1)]->geometry();
  const double centre = y;
  std::size_t target = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i == index) continue;
    const QRect r = items_[i]->geometry();
    if (centre > r.center().y()) ++target;
  }
  (void)home;
  return std::min(target, items_.size() - 1);
}

void ReorderableColumn::startItemDragReorder(std::size_t index, const PointerEvent& down) {
  cancelDrag();
  if (index >= items_.size()) return;
  auto d = std::make_unique<Drag>();
  d->home = items_[index]->geometry();
  PointerEvent start = down;
  // RowDrag works in column coordinates, here and in reorderPointer, so its results compare with
  // row geometry.
  start.position = mapFromGlobal(down.position);
  drag_ = std::move(d);
  drag_->row = std::make_unique<RowDrag>(FrameClock::of(this), index, start, drag_->home.top(), [this, index]() {
    items_[index]->raise();
  });
}

void ReorderableColumn::reorderPointer(const PointerEvent& event) {
  if (!drag_) return;
  const QPointF local = mapFromGlobal(event.position);
  const std::size_t from = drag_->row->index();
  switch (drag_->row->pointer(event.type, local)) {
    case RowDrag::Step::none:
      return;
    case RowDrag::Step::follow: {
      // Keeps the row inside the column: 40 high in a column of 200, it stops at 160. The inner
      // max keeps the upper bound from falling below 0, which std::clamp requires.
      const double top = std::clamp(drag_->row->topAt(local.y()), 0.0, double(std::max(0, height() - drag_->home.height())));
      items_[from]->move(drag_->home.left(), int(top));
      return;
    }
    case RowDrag::Step::drop: {
      // These are read before cancelDrag destroys the drag. The report comes last, since the owner
      // may replace the rows in it.
      const bool lifted = drag_->row->lifted();
      const std::size_t to = dropIndexAt(from, drag_->row->topAt(local.y()) + drag_->home.height() / 2.0);
      cancelDrag();
      if (lifted && from != to) reorderItem(from, to);
      return;
    }
    case RowDrag::Step::putBack:
      cancelDrag();
      return;
  }
}

void ReorderableColumn::cancelDrag() {
  if (!drag_) return;
  // Copied out first, as the drag is gone by the time the row is put back.
  const std::size_t index = drag_->row->index();
  const QRect home = drag_->home;
  drag_->row->cancel();
  drag_.reset();
  if (index < items_.size()) items_[index]->setGeometry(home);
}

void ReorderableColumn::reorderItem(std::size_t oldIndex, std::size_t newIndex) {
  if (oldIndex >= items_.size() || newIndex >= items_.size() || oldIndex == newIndex) return;
  if (onReorder_) onReorder_(oldIndex, newIndex);
}

}  // namespace orvia
