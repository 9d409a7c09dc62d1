#pragma once
// `InlineWidgetList`: the widget list placed inline in a page that scrolls as a whole, a
// reorderable card of rows of one height among the page's other content (`WidgetListView` is
// the same list in a viewport of its own; both keep their rows in `BuiltRows`). The list is as
// tall as all its rows; it builds the rows inside what the enclosing scroll area shows plus one
// view's height around it, keeps built rows by their key while the list changes (a drop moves
// the rows it already has) and drops the ones that leave. A lifted row follows the pointer and
// the page scrolls while it is held near an edge; the drop reports (old index, final index)
// once. Rows that are leaving fold to a share of their height and the rows below follow them
// up; rows that arrive open from none of their height and push the rows below down. UI thread
// only.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "orvia_ui/lists/built_rows.h"
#include "orvia_ui/lists/sortable_items.h"

class QAbstractScrollArea;
class QTimer;

namespace orvia {

class InlineWidgetList : public QWidget, public ReorderableList {
 public:
  using OnReorder = std::function<void(std::size_t oldIndex, std::size_t newIndex)>;
  using Builder = BuiltRows::Build;
  using KeyOf = BuiltRows::KeyOf;
  static constexpr int kEstimatedExtent = 64;

  // Rows are `leastExtent` tall, or as tall as the tallest built row.
  explicit InlineWidgetList(OnReorder onReorder, int leastExtent = kEstimatedExtent, QWidget* parent = nullptr);
  ~InlineWidgetList() override;
  // Rows of the same card that follow the list (the add row): the last row is not the card's end.
  void setRowsBelow(int count) { rowsBelow_ = count; }
  // The rows now: their number, how to build one and its key. Built rows whose key is still
  // listed are kept and moved to their new place unless `rebuild` asks for every row anew.
  // `folds`: the rows that are leaving, with the share of their height still shown;
  // `unfolds`: the rows that are arriving, with the share of their height already open.
  using Folds = std::map<std::size_t, double>;
  void setRows(std::size_t count, Builder build, KeyOf keyOf, bool rebuild, Folds folds = {}, Folds unfolds = {});
  // New shares for the rows that leave and arrive (an animation frame): the rows are placed again.
  void setFolds(Folds folds, Folds unfolds = {});
  // The top of the row at `index`, what the rows above it have not open taken off.
  int topOf(std::size_t index) const;
  std::size_t rowCount() const { return count_; }
  // The row at `index` when it is built, else none.
  QWidget* rowAt(std::size_t index) const;
  std::size_t builtRowCount() const { return rows_.builtCount(); }
  int rowExtent() const { return extent_; }
  // The place a drag of `index` would drop at with the lifted row's centre at `y`.
  std::size_t dropIndexAt(std::size_t index, double y) const;

  void startItemDragReorder(std::size_t index, const PointerEvent& down) override;
  void reorderPointer(const PointerEvent& event) override;
  std::size_t reorderItemCount() const override { return count_; }
  void reorderItem(std::size_t oldIndex, std::size_t newIndex) override;
  void revealItem(std::size_t index, bool atEnd) override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Drag;
  // The part of the list the user can see now, in the list's coordinates.
  std::pair<int, int> visibleSpan() const;
  // The rows built now: those in view and one view's height around it.
  BuiltRows::Span buildSpan() const;
  void watchAncestors();
  void sync();
  void place(std::size_t index, SortableItem* item);
  void fitHeight();
  void setPosition(std::size_t index, SortableItem* item);
  void cancelDrag();
  void followPointer();
  void autoScroll();
  QAbstractScrollArea* scrollArea() const;

  OnReorder onReorder_;
  BuiltRows rows_;
  std::size_t count_ = 0;
  int extent_ = kEstimatedExtent;
  int rowsBelow_ = 0;
  Folds folds_;
  Folds unfolds_;
  std::vector<QPointer<QObject>> watched_;
  std::unique_ptr<Drag> drag_;
  QTimer* scroller_ = nullptr;
  // A keyboard move in flight: the focus goes with the moved row once the owner sets the rows.
  std::optional<std::pair<std::size_t, std::size_t>> pendingMove_;
  bool syncing_ = false;
};

}  // namespace orvia
