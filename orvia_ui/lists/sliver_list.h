#pragma once
// The virtualised sliver list: builds only the items inside the viewport's cache window, keeps a
// stored extent for every item (extent_list.h) so that its scroll extent covers all of them,
// recycles the row objects of items that leave the window, and keeps the visible rows where
// they are while estimated extents are replaced by measured ones or rows above change. It can
// compute the offset that centres an item that was never built, and corrects the position once
// the item has really been laid out.
//
// The layout is a pure computation over a `ListChildDelegate`; `OrviaListView` (list_view.h)
// drives it from a scroll position and paints the children. UI thread only.

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/lists/extent_list.h"

namespace orvia {

// One built item. Row objects are recycled: `bind` gives an existing object a new index.
class ListItem {
 public:
  virtual ~ListItem() = default;
  // Main-axis extent for the given cross-axis extent.
  virtual double layout(double crossAxisExtent) = 0;
  virtual void paint(QPainter& painter, const QRectF& rect) const = 0;
  // Whether the painted look may be cached between frames (the item marks itself dirty
  // through `markNeedsPaint` otherwise).
  bool needsPaint() const { return needsPaint_; }
  void markNeedsPaint() { needsPaint_ = true; }
  void clearNeedsPaint() { needsPaint_ = false; }
  // Told the item's place in the scroll content as it is painted; returns a vertical shift to
  // draw it with (a row sliding from its old place).
  virtual double paintShift(double contentOffset) {
    (void)contentOffset;
    return 0;
  }

  // Whether the list view is dragging this row (drawn lifted, without its separator).
  bool dragged() const { return dragged_; }
  void setDragged(bool on) {
    if (on == dragged_) return;
    dragged_ = on;
    markNeedsPaint();
  }

  // Whether the row holds the list's keyboard focus with the ring shown (the row draws it).
  bool keyboardFocused() const { return keyboardFocused_; }
  void setKeyboardFocused(bool on) {
    if (on == keyboardFocused_) return;
    keyboardFocused_ = on;
    markNeedsPaint();
  }

  // The row's raster when the list caches rows (a repaint boundary per row).
  QImage raster;

 private:
  bool needsPaint_ = true;
  bool dragged_ = false;
  bool keyboardFocused_ = false;
};

using ItemKey = std::uint64_t;

class ListChildDelegate {
 public:
  virtual ~ListChildDelegate() = default;
  virtual std::size_t itemCount() const = 0;
  // The key of the item at `index` (identity across data changes).
  virtual ItemKey keyOf(std::size_t index) const = 0;
  // The current index of a key, or none when the item is gone.
  virtual std::optional<std::size_t> indexOfKey(ItemKey key) const = 0;
  // Builds the item at `index`, reusing `recycled` when given (it came from the same delegate).
  virtual std::unique_ptr<ListItem> build(std::size_t index, std::unique_ptr<ListItem> recycled) = 0;
  // Whether an item rebuilt by a data change must repaint; a delegate that marks its own
  // changed items keeps the others' cached look.
  virtual bool rebuildRepaints() const { return true; }
  // Estimated extent; with no index one value for all items, or 0 when they differ.
  virtual double estimateExtent(std::optional<std::size_t> index, double crossAxisExtent) = 0;
  // An extent every item takes whatever its own layout answers, or none.
  virtual std::optional<double> fixedExtent() const { return std::nullopt; }
};

struct SliverConstraints {
  double scrollOffset = 0;
  double viewportExtent = 0;
  double crossAxisExtent = 0;
  double cacheExtent = 250;  // before and after the viewport
  // With several lists in one viewport: the scroll extent of the content before this list, and
  // the part of the viewport left for it (none: all of it).
  double precedingScrollExtent = 0;
  std::optional<double> remainingPaintExtent;
};

struct SliverGeometry {
  double scrollExtent = 0;
  double paintExtent = 0;
  double scrollOffsetCorrection = 0;
  bool underflow = false;
};

struct ListChild {
  std::size_t index = 0;
  ItemKey key = 0;
  std::optional<double> layoutOffset;
  double extent = 0;
  std::unique_ptr<ListItem> item;
};

class SuperSliverList : public ExtentManagerDelegate {
 public:
  explicit SuperSliverList(ListChildDelegate& delegate);
  ~SuperSliverList() override;

  SliverGeometry layout(const SliverConstraints& constraints);
  // The delegate's data changed: children are re-indexed by key, gone ones dropped, all rebuilt.
  // The row that stays put is the first in view that `mayAnchor` accepts (any by default): a
  // list that moves rows names the ones that kept their order.
  void dataChanged(const std::function<bool(ItemKey)>& mayAnchor = {});

  const std::deque<ListChild>& children() const { return children_; }
  ListChildDelegate& delegate() const { return delegate_; }
  ExtentManager& extentManager() { return manager_; }
  double totalExtent() const { return manager_.totalExtent(); }
  // The scroll extent as the children stand (equal to the total once every offset agrees).
  double scrollExtent();

  // Row objects alive now (children plus the recycling pool), and built over the list's life.
  std::size_t liveItemObjects() const { return children_.size() + pool_.size(); }
  std::size_t createdItemObjects() const { return created_; }

  // The scroll offset that centres the item, estimated when it is not built; the next layout
  // corrects the position once it is measured. Not clamped.
  double offsetToReveal(std::size_t index) override;
  double estimateExtentForItem(std::optional<std::size_t> index) override;
  // The position moved away from a revealed offset: a pending estimation is dropped.
  void sanitizeEstimation(double pixels);
  bool hasPendingEstimation() const { return estimation_.has_value(); }
  // A jump to another list of the viewport: this one stops estimating.
  void dropEstimation() { estimation_.reset(); }
  // Set after a layout that built only the visible part; the owner lays out again next frame.
  bool wantsDelayedRelayout() const { return wantsDelayedRelayout_; }

 private:
  struct Estimation {
    std::size_t index;
    double offset;
    double extent;
    std::optional<double> revealedOffset;
    double precedingScrollExtent = 0;
  };

  static constexpr std::size_t kPoolSize = 8;
  SliverGeometry layoutInner(const SliverConstraints& constraints);
  std::unique_ptr<ListItem> obtain(std::size_t index);
  void release(ListChild& child);
  double layoutChild(ListChild& child);
  void shiftFrom(std::size_t from, double delta);

  ListChildDelegate& delegate_;
  ExtentManager manager_;
  std::deque<ListChild> children_;
  std::vector<std::unique_ptr<ListItem>> pool_;
  std::size_t created_ = 0;
  std::optional<double> lastCrossAxis_;
  double crossAxis_ = 0;
  double viewportExtent_ = 0;
  double precedingScrollExtent_ = 0;
  double maxScrollExtent_ = 0;
  std::optional<Estimation> estimation_;
  std::optional<ItemKey> anchorKey_;
  double lastScrollOffset_ = 0;
  bool rebuildAll_ = false;
  bool wantsDelayedRelayout_ = false;
};

// Item-level control over a list: jumps so that an item is centred, even when never built.
class ScrollPosition;
class ListController {
 public:
  void attach(SuperSliverList* list) { list_ = list; }
  void detach(SuperSliverList* list) {
    if (list_ == list) list_ = nullptr;
  }
  bool isAttached() const { return list_ != nullptr; }
  void jumpToItem(std::size_t index, ScrollPosition& position);

 private:
  SuperSliverList* list_ = nullptr;
};

}  // namespace orvia
