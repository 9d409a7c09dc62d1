#pragma once
// `ReorderableColumn`: a short list of widget rows, grouped as one card, whose order the user
// changes by dragging a row (in sort mode, through `SortableItem`) or with a row's sort handle.
// It sits inside a page's own scroll column, for lists short enough to keep every row as a
// widget. The lifted row follows the pointer; the drop reports (old index, final index) once and
// the owner reorders its data and sets the rows again. UI thread only.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/lists/sortable_items.h"

namespace orvia {

class ReorderableColumn : public QWidget, public ReorderableList {
 public:
  using OnReorder = std::function<void(std::size_t oldIndex, std::size_t newIndex)>;
  explicit ReorderableColumn(OnReorder onReorder, QWidget* parent = nullptr);
  ~ReorderableColumn() override;
  // Replaces the rows (the column owns them); each is wrapped in a `SortableItem`.
  void setRows(std::vector<QWidget*> rows);
  // Rows of the same card that follow the column (an add row): the last row is then not the
  // card's end. Applies from the next setRows or moveRow.
  void setRowsBelow(int count) { rowsBelow_ = count; }
  // Moves one row, as the owner's data moved, without building the rows again.
  void moveRow(std::size_t from, std::size_t to);
  std::size_t rowCount() const { return items_.size(); }
  QWidget* rowAt(std::size_t index) const;
  // The place a drag of `index` would drop at with the pointer at `y` (column coordinates).
  std::size_t dropIndexAt(std::size_t index, double y) const;

  void startItemDragReorder(std::size_t index, const PointerEvent& down) override;
  void reorderPointer(const PointerEvent& event) override;
  std::size_t reorderItemCount() const override { return items_.size(); }
  void reorderItem(std::size_t oldIndex, std::size_t newIndex) override;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Drag;
  void place();
  void cancelDrag();
  void setPosition(std::size_t index);
  OnReorder onReorder_;
  QWidget* group_ = nullptr;
  std::vector<SortableItem*> items_;
  std::unique_ptr<Drag> drag_;
  int rowsBelow_ = 0;
};

}  // namespace orvia
