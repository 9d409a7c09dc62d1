#pragma once
// Collapsible groups over the virtualised list: a header per group (title, count, chevron) and,
// when open, its rows. Tapping a header folds or unfolds the group over 240 ms on the frame
// clock; while it moves, the group's rows are one unfolding block whose height follows the
// motion, its rows fanning out from under the header (`UnfoldEntryTransition`). Rows are told
// their place in the group. Rows keep their keys across toggles, so the list keeps the rows in
// view in place.

#include <QSizeF>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "orvia_ui/lists/animated_entries.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/sliver_list.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "lifetime/lifetime.h"

namespace orvia {

// A painted piece of a group header beside its title: its size and how it draws into its rect,
// given the default text style of its place.
struct HeaderPart {
  QSizeF size;
  std::function<void(QPainter&, const QRectF&, const TextStyle&)> paint;
};

struct CollapsibleGroup {
  QString key;
  QString title;
  int count = 0;
  std::optional<HeaderPart> leading;   // before the title (an application icon)
  std::optional<HeaderPart> trailing;  // after the title, before the chevron
};

class SliverCollapsibleGroups : public ListChildDelegate {
 public:
  // Builds row j of group g at its place in the group, reusing `recycled` when given.
  using ItemBuilder = std::function<std::unique_ptr<ListItem>(int group, int row, ItemPosition position,
                                                              std::unique_ptr<ListItem> recycled)>;

  SliverCollapsibleGroups(FrameClock& clock, const ListLook* look, ItemBuilder itemBuilder, double itemExtent = 64,
                          bool collapsible = true);
  ~SliverCollapsibleGroups() override;

  void setGroups(std::vector<CollapsibleGroup> groups);
  // Not collapsible: every group is open and headers do not react.
  void setCollapsible(bool collapsible);
  void setScreenHeight(double height) { screenHeight_ = height; }
  bool isOpen(const QString& key) const { return !collapsible_ || open_.count(key) > 0; }
  bool isMoving(const QString& key) const { return motions_.count(key) > 0; }
  // 0 folded .. 1 open, following the running motion.
  double openness(const QString& key) const;
  void toggle(const QString& key);
  // A tap on list row `index`: toggles the group when it is a header.
  bool handleTap(std::size_t index);
  // Keyboard focus on a row (from the list view): a focused header of collapsible groups shows
  // the focus ring, and Enter or Space on it toggles (`handleTap`).
  void setFocusedRow(std::optional<std::size_t> index);
  bool headerFocusRingShown(std::size_t index) const;
  // What assistive technology hears of a row: a header is a button that expands its group.
  AccessibleNode accessibleNodeOf(std::size_t index) const;
  // The header row's list index of a group, for tests and jumps.
  std::optional<std::size_t> headerIndex(const QString& key) const;
  // The group and the row within it of list row `index` when it is a settled item row (not a
  // header, not a group unfolding).
  std::optional<std::pair<int, int>> itemAt(std::size_t index) const;

  // The rows changed (a toggle, a motion ending): the view calls dataChanged.
  std::function<void()> onRowsChanged;
  // A motion ticked: the view lays out again (the unfolding block changed height).
  std::function<void()> onMotionTick;

  std::size_t itemCount() const override { return rows_.size(); }
  ItemKey keyOf(std::size_t index) const override { return rows_[index].key; }
  std::optional<std::size_t> indexOfKey(ItemKey key) const override;
  std::unique_ptr<ListItem> build(std::size_t index, std::unique_ptr<ListItem> recycled) override;
  double estimateExtent(std::optional<std::size_t> index, double crossAxisExtent) override;

 private:
  enum class Kind { header, item, unfolding };
  struct Row {
    Kind kind;
    int group;
    int item;
    ItemKey key;
  };
  struct Motion {
    std::unique_ptr<AnimationController> controller;
    std::unique_ptr<UnfoldEntryTransition::CurvedMotion> curve;
    Subscription tick;
    Subscription status;
  };
  class HeaderItem;
  class UnfoldingItem;

  void rebuildRows();
  std::unique_ptr<ListItem> buildItem(int group, int row, std::unique_ptr<ListItem> recycled);
  void move(const QString& key, bool open);
  void settle(const QString& key, AnimationStatus status);
  ItemKey rowKey(Kind kind, int group, int item) const;

  FrameClock& clock_;
  const ListLook* look_;
  ItemBuilder itemBuilder_;
  double itemExtent_;
  double screenHeight_ = 900;
  bool collapsible_ = true;
  std::optional<std::size_t> focusedRow_;
  std::vector<CollapsibleGroup> groups_;
  std::set<QString> open_;
  std::map<QString, Motion> motions_;
  std::vector<Row> rows_;
  std::map<ItemKey, std::size_t> index_;
};

// The one-group form: a single titled group whose row builder takes the row index alone.
class SliverCollapsibleSection : public SliverCollapsibleGroups {
 public:
  using RowBuilder =
      std::function<std::unique_ptr<ListItem>(int row, ItemPosition position, std::unique_ptr<ListItem> recycled)>;
  static const QString kKey;

  SliverCollapsibleSection(FrameClock& clock, const ListLook* look, QString title, int count, RowBuilder itemBuilder,
                           bool collapsible = true);
  void setSection(QString title, int count);
  bool isOpen() const { return SliverCollapsibleGroups::isOpen(kKey); }
  void toggle() { SliverCollapsibleGroups::toggle(kKey); }
};

}  // namespace orvia
