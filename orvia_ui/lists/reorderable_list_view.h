#pragma once
// `OrviaReorderableListView`: the scroll view of editing lists whose order the user changes by
// dragging. The rows are laid out by the virtualised list (rows whose heights are not known in
// advance scroll smoothly), a footnote follows the last row, and padding surrounds both. A
// lifted row is drawn through the proxy decorator; the drop reports (old index, final index)
// once, and owners remove the row at the old index and insert it at the new one on a copy of
// their list. UI thread only.

#include <QMarginsF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/orvia_list.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

// The rows of a reorderable list plus its footnote as one delegate of the virtualised list; a
// fixed item extent is the estimate of every row.
class SliverOrviaReorderableList : public ListChildDelegate {
 public:
  struct Options {
    std::size_t itemCount = 0;
    SliverOrviaList::Builder itemBuilder;
    // Every row carries a key, so a moved row keeps its look; by default the index.
    SliverOrviaList::KeyOf keyOf;
    SliverOrviaList::IndexOfKey indexOfKey;
    std::optional<double> itemExtent;
    double estimatedItemExtent = 64;
    std::optional<QString> footer;
    TextStyle footerStyle;
    // The rows mark their own changes (`markNeedsPaint`): a data change keeps the others' look.
    bool rowsMarkChanges = false;
  };
  explicit SliverOrviaReorderableList(Options options);
  void setOptions(Options options);
  const Options& options() const { return o_; }
  bool hasFooter() const { return o_.footer.has_value(); }

  std::size_t itemCount() const override;
  ItemKey keyOf(std::size_t index) const override;
  std::optional<std::size_t> indexOfKey(ItemKey key) const override;
  std::unique_ptr<ListItem> build(std::size_t index, std::unique_ptr<ListItem> recycled) override;
  bool rebuildRepaints() const override { return !o_.rowsMarkChanges; }
  double estimateExtent(std::optional<std::size_t> index, double crossAxisExtent) override;

 private:
  Options o_;
  SliverOrviaList rows_;
};

class OrviaReorderableListView : public QWidget {
 public:
  struct Options {
    std::size_t itemCount = 0;
    SliverOrviaList::Builder itemBuilder;
    SliverOrviaList::KeyOf keyOf;
    SliverOrviaList::IndexOfKey indexOfKey;
    std::function<void(std::size_t oldIndex, std::size_t newIndex)> onReorderItem;
    // Draws the lifted row; the kit's common proxy when absent.
    std::function<void(QPainter&, ListItem& row, const QRectF& rect, std::size_t index, double animation)> proxyDecorator;
    std::optional<QString> footer;
    std::optional<double> itemExtent;
    double estimatedItemExtent = 64;
    QMarginsF padding;
    double cacheExtent = 250;
    // Whether rows can be dragged: none follows the page's `SortModeScope` (off without one);
    // true for screens whose rows always show their handles.
    std::optional<bool> sorting;
    // The rows mark their own changes: a data change repaints only the rows that changed.
    bool rowsMarkChanges = false;
  };

  explicit OrviaReorderableListView(Options options, QWidget* parent = nullptr);
  ~OrviaReorderableListView() override;
  // New rows (count, builder, footer...): built again, keeping the scroll position.
  void setOptions(Options options);
  const Options& options() const { return o_; }

  OrviaListView& view() { return *view_; }
  SliverOrviaReorderableList& sliver() { return *sliver_; }
  bool sorting() const { return view_->sorting(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  SliverOrviaReorderableList::Options sliverOptions() const;
  void applySorting();
  Options o_;
  WidgetThemeContext theme_;
  std::unique_ptr<SliverOrviaReorderableList> sliver_;
  std::unique_ptr<OrviaListView> view_;
  Subscription sortMode_;
};

}  // namespace orvia
