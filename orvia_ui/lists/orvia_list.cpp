/*
 * Presents items and the gaps between them as one run of children. With spacing, even children are
 * items and odd ones gaps, so three items make five children; without it, a child's number is its
 * item's index. Counts, keys, building and estimates all follow this numbering.
 */
#include "orvia_ui/lists/orvia_list.h"

#include <QPainter>

namespace orvia {
namespace {

class SpacingGap : public ListItem {
 public:
  explicit SpacingGap(double extent) : extent_(extent) {}
  double layout(double) override { return extent_; }
  void paint(QPainter&, const QRectF&) const override {}

 private:
  double extent_;
};

// Gaps get keys of their own, apart from item keys.
constexpr ItemKey kGapBit = ItemKey{1} << 63;

}  // namespace

std::optional<std::size_t> SliverOrviaList::itemIndexOf(std::size_t child) const {
  if (o_.spacing == 0) return child;
  if (child % 2 == 1) return std::nullopt;
  return child / 2;
}

std::size_t SliverOrviaList::itemCount() const {
  if (o_.spacing == 0) return o_.itemCount;
  return o_.itemCount == 0 ? 0 : 2 * o_.itemCount - 1;
}

ItemKey SliverOrviaList::keyOf(std::size_t child) const {
  const auto item = itemIndexOf(child);
  // A gap borrows the key of the item before it and adds the top bit, so it follows that item when
  // data moves. Item keys must leave that bit clear.
  if (!item) return kGapBit | keyOf(child - 1);
  return o_.keyOf ? o_.keyOf(*item) : ItemKey(*item);
}

std::optional<std::size_t> SliverOrviaList::indexOfKey(ItemKey key) const {
  const bool gap = (key & kGapBit) != 0;
  const ItemKey itemKey = key & ~kGapBit;
  std::optional<std::size_t> item;
  if (o_.indexOfKey) {
    item = o_.indexOfKey(itemKey);
  } else if (itemKey < o_.itemCount) {
    item = std::size_t(itemKey);
  }
  if (!item || *item >= o_.itemCount) return std::nullopt;
  if (o_.spacing == 0) return gap ? std::nullopt : item;
  // The last item has no gap after it: with three items, the gap key of item 1 gives child 3 and
  // that of item 2 gives none.
  if (gap) return *item + 1 < o_.itemCount ? std::optional<std::size_t>(2 * *item + 1) : std::nullopt;
  return 2 * *item;
}

std::unique_ptr<ListItem> SliverOrviaList::build(std::size_t child, std::unique_ptr<ListItem> recycled) {
  const auto item = itemIndexOf(child);
  if (!item) return std::make_unique<SpacingGap>(o_.spacing);
  // The item builder must not be handed a gap to reuse.
  if (dynamic_cast<SpacingGap*>(recycled.get())) recycled.reset();
  return o_.itemBuilder(*item, std::move(recycled));
}

double SliverOrviaList::estimateExtent(std::optional<std::size_t> child, double) {
  const double base = o_.itemExtent.value_or(o_.estimatedExtent);
  if (o_.spacing == 0) return base;
  if (!child) return 0;  // items and gaps differ: one estimate per child
  return *child % 2 == 1 ? o_.spacing : base;
}

}  // namespace orvia
