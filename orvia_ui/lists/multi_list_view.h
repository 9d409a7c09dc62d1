#pragma once
// Several virtualised lists one after another in one scroll view (sections of a settings page,
// a list under a header list). One layout pass per frame lays them out in order: each list
// learns the scroll extent of the content before it and how much of the viewport is left for
// it, so a list corrects the position for rows measured above its visible ones only while
// nothing before it is on screen, and a jump to an item of a later list lands on it.

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/lists/scroll_mixins.h"
#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/lists/sliver_list.h"
#include "orvia_ui/runtime/gestures.h"
#include "lifetime/lifetime.h"

namespace orvia {

class MultiListView : public QWidget {
 public:
  explicit MultiListView(QWidget* parent = nullptr);
  ~MultiListView() override;

  // Appends a list over `delegate` (which the caller keeps alive); returns its number.
  std::size_t addList(ListChildDelegate& delegate);
  SuperSliverList& list(std::size_t n) { return *lists_[n].list; }
  ScrubbableScrollPosition& position() { return *position_; }
  ScrollBehaviorBar& behaviorBar() { return *behaviorBar_; }
  void setCacheExtent(double extent) { cacheExtent_ = extent; markNeedsLayout(); }

  void dataChanged(std::size_t n);
  void markNeedsLayout();
  void layoutIfNeeded();
  // The scroll extent of everything before list `n`, as of the last layout.
  double precedingScrollExtent(std::size_t n) const { return lists_[n].preceding; }
  std::optional<QRectF> itemRect(std::size_t n, std::size_t index);
  // Centres an item of list `n`, even one never built.
  void jumpToItem(std::size_t n, std::size_t index);
  void paintRows(QPainter& painter);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  struct Entry {
    std::unique_ptr<SuperSliverList> list;
    double preceding = 0;
    double extent = 0;  // scroll extent from the last layout
  };
  bool layoutPass(double viewport);

  std::vector<Entry> lists_;
  std::unique_ptr<ScrubbableScrollPosition> position_;
  std::unique_ptr<WheelScrollInput> wheel_;
  std::unique_ptr<GestureDetector> gestures_;
  Subscription positionSub_;
  double cacheExtent_ = 250;
  bool needsLayout_ = true;
  bool inLayout_ = false;
  std::unique_ptr<ScrollBehaviorBar> behaviorBar_;
};

}  // namespace orvia
