#pragma once
// `WidgetListView`: the virtualised list view over rows that are ordinary widgets. Only the rows
// inside the list's cache window exist; each is built when it comes near the viewport, measured
// at the list's width (its height for that width) and placed over the view, and deleted once it
// leaves the window. The list's extent bookkeeping covers every row, so a list of any length
// scrolls at its full height while holding a screenful of widgets. A row whose size hint
// changes (one that folds away) is measured again. Rows given with keys keep their widgets
// across updates: a row whose key is still listed moves to its new place with its state and
// focus. The built rows are kept in `BuiltRows`, as `InlineWidgetList` keeps its own (the same
// list inline in a page that scrolls as a whole). The arrow keys and Tab go on from a row's
// controls to the next row's, which is built and scrolled into view first; Page Down and Page
// Up scroll a view's height. UI thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/lists/built_rows.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/orvia_list.h"
#include "orvia_ui/lists/scroll_column.h"
#include "lifetime/lifetime.h"

namespace orvia {

namespace detail {
// Owns the delegate ahead of the view that reads it.
struct WidgetListHolder {
  std::unique_ptr<SliverOrviaList> sliver = std::make_unique<SliverOrviaList>(SliverOrviaList::Options{});
};
}  // namespace detail

class WidgetListView : private detail::WidgetListHolder, public OrviaListView, public TabStops {
 public:
  using Build = BuiltRows::Build;
  using KeyOf = BuiltRows::KeyOf;
  explicit WidgetListView(QWidget* parent = nullptr);
  ~WidgetListView() override;

  // The rows: `count` of them, row i made by `build(i)` when needed (parented to the view),
  // estimated at `estimate` until measured. Rows built before are dropped.
  void setRows(std::size_t count, Build build, double estimate = 64);
  // The rows with a key each: built rows whose key is still listed are kept and moved to their
  // new places, the others dropped; `build` makes only the rows that are new. A key listed twice
  // names its first row; the later ones are rows of their own.
  void setRows(std::size_t count, Build build, KeyOf keyOf, double estimate = 64);
  std::size_t rowCount() const { return count_; }
  // The row widgets that exist now, in row order.
  std::vector<QWidget*> builtRows();
  // Lays the list out and moves the built rows to their places now.
  void placeNow();
  // The built row that holds `widget` (a row or anything inside one).
  std::optional<std::size_t> rowOf(const QWidget* widget);
  // The widget of row `index` when it is built.
  QWidget* rowWidget(std::size_t index);
  // Builds row `index` and scrolls the least that shows it whole between the insets.
  void revealRow(std::size_t index);
  // Insets as a scroll column takes them: the app-bar inset above (or a given top), `bottom`
  // above the page's bottom inset, `sides` left and right; followed as they change.
  void followInsets(ScrollColumn::Padding padding);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 public:
  // Tab from a row's last control goes on to the next row's, which is built first.
  bool moveTabStop(QWidget* focused, bool forward) override;

 private:
  class Row;
  void assignRows(std::size_t count, double estimate);
  void place();
  // Gives the keyboard to the nearest row after (or before) `from` that has a control; whether
  // one took it.
  bool focusNeighbour(std::size_t from, bool forward, Qt::FocusReason reason);
  void applyInsets();
  std::optional<ScrollColumn::Padding> insets_;
  QMarginsF applied_;  // the insets in effect
  Lifetime watching_;
  std::size_t count_ = 0;
  BuiltRows rows_;
  bool placing_ = false;
  Subscription moved_;
};

}  // namespace orvia
