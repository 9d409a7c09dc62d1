#include "orvia_ui/lists/sliver_list.h"

#include <algorithm>
#include <cmath>

#include "orvia_ui/runtime/scroll_position.h"

namespace orvia {
namespace {

constexpr double kEpsilon = 1e-10;
// Items between two retained rows that a data change may add before the rows past the gap are
// dropped instead (they are rebuilt by the fill when they come into the window again).
constexpr std::size_t kMaxGapFill = 32;

}  // namespace

SuperSliverList::SuperSliverList(ListChildDelegate& delegate) : delegate_(delegate), manager_(*this) {}

SuperSliverList::~SuperSliverList() = default;

double SuperSliverList::estimateExtentForItem(std::optional<std::size_t> index) {
  return delegate_.estimateExtent(index, crossAxis_);
}

std::unique_ptr<ListItem> SuperSliverList::obtain(std::size_t index) {
  std::unique_ptr<ListItem> recycled;
  if (!pool_.empty()) {
    recycled = std::move(pool_.back());
    pool_.pop_back();
  }
  const bool fresh = !recycled;
  auto item = delegate_.build(index, std::move(recycled));
  if (fresh && item) ++created_;
  if (item) item->markNeedsPaint();
  return item;
}

void SuperSliverList::release(ListChild& child) {
  // Pooled during the layout (a jump releases every row and builds as many), trimmed after it.
  if (child.item) pool_.push_back(std::move(child.item));
}

double SuperSliverList::layoutChild(ListChild& child) {
  const double laidOut = child.item->layout(crossAxis_);
  child.extent = std::max(0.0, delegate_.fixedExtent().value_or(laidOut));
  manager_.setExtent(child.index, child.extent);
  return child.extent;
}

void SuperSliverList::shiftFrom(std::size_t from, double delta) {
  for (std::size_t i = from; i < children_.size(); ++i) {
    if (children_[i].layoutOffset) *children_[i].layoutOffset += delta;
  }
}

void SuperSliverList::dataChanged(const std::function<bool(ItemKey)>& mayAnchor) {
  const std::size_t count = delegate_.itemCount();
  std::optional<ItemKey> anchorKey;
  for (const ListChild& c : children_) {
    if (c.layoutOffset && *c.layoutOffset >= lastScrollOffset_ && (!mayAnchor || mayAnchor(c.key))) {
      anchorKey = c.key;
      break;
    }
  }
  std::deque<ListChild> kept;
  for (ListChild& c : children_) {
    const auto index = delegate_.indexOfKey(c.key);
    if (!index || *index >= count) {
      release(c);
      continue;
    }
    c.index = *index;
    kept.push_back(std::move(c));
  }
  children_.clear();
  std::stable_sort(kept.begin(), kept.end(), [](const ListChild& a, const ListChild& b) { return a.index < b.index; });
  // Keep one contiguous run around the anchor; fill small gaps, drop rows past large ones.
  std::size_t anchor = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (anchorKey && kept[i].key == *anchorKey) anchor = i;
  }
  std::size_t lo = anchor, hi = anchor;
  while (lo > 0 && kept[lo].index > kept[lo - 1].index && kept[lo].index - kept[lo - 1].index <= kMaxGapFill + 1) --lo;
  while (hi + 1 < kept.size() && kept[hi + 1].index > kept[hi].index &&
         kept[hi + 1].index - kept[hi].index <= kMaxGapFill + 1)
    ++hi;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i < lo || i > hi) {
      release(kept[i]);
      continue;
    }
    ListChild& c = kept[i];
    c.item = delegate_.build(c.index, std::move(c.item));
    if (delegate_.rebuildRepaints()) c.item->markNeedsPaint();
    if (!children_.empty()) {
      for (std::size_t gap = children_.back().index + 1; gap < c.index; ++gap) {
        ListChild filler;
        filler.index = gap;
        filler.key = delegate_.keyOf(gap);
        filler.item = obtain(gap);
        if (!filler.item) break;
        children_.push_back(std::move(filler));
      }
    }
    children_.push_back(std::move(c));
  }
  anchorKey_ = anchorKey;
}

SliverGeometry SuperSliverList::layout(const SliverConstraints& c) {
  SliverGeometry g = layoutInner(c);
  if (pool_.size() > kPoolSize) pool_.resize(kPoolSize);
  return g;
}

SliverGeometry SuperSliverList::layoutInner(const SliverConstraints& c) {
  wantsDelayedRelayout_ = false;
  crossAxis_ = c.crossAxisExtent;
  viewportExtent_ = c.viewportExtent;
  const double scrollOffset = c.scrollOffset;
  lastScrollOffset_ = scrollOffset;
  const double remaining = c.remainingPaintExtent.value_or(c.viewportExtent);
  precedingScrollExtent_ = c.precedingScrollExtent;
  const std::size_t count = delegate_.itemCount();
  manager_.resize(count);
  // A jump to an item the data no longer holds has nothing left to reveal.
  if (estimation_ && estimation_->index >= count) estimation_.reset();
  const bool crossAxisChanged = lastCrossAxis_ && *lastCrossAxis_ != c.crossAxisExtent;
  lastCrossAxis_ = c.crossAxisExtent;
  const double previousTotal = manager_.totalExtent();
  // Content before the list is scrolled away and the list's end is on screen.
  const bool anchoredAtEnd = (c.precedingScrollExtent > c.viewportExtent - remaining || scrollOffset > 0) &&
                             previousTotal <= scrollOffset + remaining + kEpsilon && !estimation_;

  double cacheStart = scrollOffset - std::min(c.cacheExtent, std::max(0.0, scrollOffset));
  double cacheExtent = remaining + (scrollOffset - cacheStart) + c.cacheExtent;

  // Drop children whose items are gone (the count shrank without a data change).
  while (!children_.empty() && children_.back().index >= count) {
    release(children_.back());
    children_.pop_back();
  }

  // Re-lay out the retained children, stacked from the anchor (the row the data change kept,
  // else the first wholly visible one), so rows in view stay put when rows around them change.
  std::size_t anchor = children_.size();
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (anchorKey_ && children_[i].key == *anchorKey_ && children_[i].layoutOffset) {
      anchor = i;
      break;
    }
  }
  if (anchor == children_.size()) {
    for (std::size_t i = 0; i < children_.size(); ++i) {
      if (children_[i].layoutOffset && *children_[i].layoutOffset >= scrollOffset) {
        anchor = i;
        break;
      }
    }
  }
  if (anchor == children_.size()) {
    for (std::size_t i = 0; i < children_.size(); ++i) {
      if (children_[i].layoutOffset) {
        anchor = i;
        break;
      }
    }
  }
  anchorKey_.reset();
  bool collected = false;
  if (anchor == children_.size()) {
    collected = !children_.empty();
    for (ListChild& child : children_) release(child);
    children_.clear();
  } else {
    double y = *children_[anchor].layoutOffset;
    for (std::size_t i = anchor; i < children_.size(); ++i) {
      children_[i].layoutOffset = y;
      y += layoutChild(children_[i]);
    }
    y = *children_[anchor].layoutOffset;
    for (std::size_t i = anchor; i-- > 0;) {
      y -= layoutChild(children_[i]);
      children_[i].layoutOffset = y;
    }
    // Garbage: children wholly outside the cache window.
    const double cacheEnd = cacheStart + cacheExtent;
    while (!children_.empty() && *children_.front().layoutOffset + children_.front().extent < cacheStart) {
      release(children_.front());
      children_.pop_front();
      collected = true;
    }
    while (!children_.empty() && *children_.back().layoutOffset > cacheEnd) {
      release(children_.back());
      children_.pop_back();
      collected = true;
    }
  }

  bool startedFromScratch = false;
  if (children_.empty()) {
    startedFromScratch = true;
    const std::size_t first = manager_.indexForOffset(cacheStart).value_or(count);
    if (count == 0 || (!estimation_ && (first >= count || cacheExtent <= 0))) {
      SliverGeometry g;
      g.scrollExtent = manager_.totalExtent();
      g.underflow = count == 0;
      return g;
    }
    std::size_t initial = count - 1;
    if (!anchoredAtEnd) {
      if (const auto at = manager_.indexForOffset(scrollOffset)) initial = *at;
    }
    ListChild child;
    child.index = initial;
    child.key = delegate_.keyOf(initial);
    child.layoutOffset = manager_.offsetForIndex(initial);
    child.item = obtain(initial);
    if (!child.item) return SliverGeometry{};
    layoutChild(child);
    children_.push_back(std::move(child));
    if (collected && (cacheStart != scrollOffset || cacheExtent != remaining)) {
      // After a jump build only what is visible; the cache window fills in the next frame.
      cacheStart = scrollOffset;
      cacheExtent = remaining;
      wantsDelayedRelayout_ = true;
    }
  }

  double correction = 0;
  double target = cacheStart + correction;
  while ((children_.front().index > 0 && *children_.front().layoutOffset > target) ||
         (estimation_ && children_.front().index > estimation_->index)) {
    const double firstOffset = *children_.front().layoutOffset;
    const std::size_t index = children_.front().index - 1;
    const double assumed = manager_[index];
    ListChild child;
    child.index = index;
    child.key = delegate_.keyOf(index);
    child.item = obtain(index);
    if (!child.item) break;
    const double measured = layoutChild(child);
    child.layoutOffset = firstOffset - assumed;
    children_.push_front(std::move(child));
    const double delta = measured - assumed;
    shiftFrom(1, delta);
    // Only while nothing before the list is on screen: the rows in view are this list's.
    if ((!anchoredAtEnd || !startedFromScratch) && std::abs(remaining - c.viewportExtent) < kEpsilon) correction += delta;
    if (cacheStart > 0) target += delta;
  }
  // Rows put before the first child while it stands at the content's start have no room above
  // it: move the children down by the room those rows take and the position with them, so the
  // rows in view stay put and the rows before them are built when scrolled to.
  if (children_.front().index > 0 && cacheStart <= kEpsilon && *children_.front().layoutOffset <= kEpsilon) {
    const double shift = manager_.offsetForIndex(children_.front().index) - *children_.front().layoutOffset;
    if (shift > kEpsilon) {
      shiftFrom(0, shift);
      SliverGeometry g;
      g.scrollOffsetCorrection = correction + shift;
      return g;
    }
  }
  if (children_.front().index == 0 && *children_.front().layoutOffset != 0) {
    const double shift = -*children_.front().layoutOffset;
    shiftFrom(0, shift);
    correction += shift;
  }

  const double cacheEnd = cacheStart + cacheExtent;
  while (children_.back().index + 1 < count) {
    const ListChild& last = children_.back();
    if (*last.layoutOffset + last.extent >= cacheEnd && !(estimation_ && estimation_->index > last.index)) break;
    ListChild child;
    child.index = last.index + 1;
    child.key = delegate_.keyOf(child.index);
    child.layoutOffset = *last.layoutOffset + last.extent;
    child.item = obtain(child.index);
    if (!child.item) break;
    layoutChild(child);
    children_.push_back(std::move(child));
  }

  if (estimation_) {
    for (const ListChild& child : children_) {
      if (child.index != estimation_->index) continue;
      const Estimation e = *estimation_;
      estimation_.reset();
      double k = (*child.layoutOffset - e.offset) + (c.precedingScrollExtent - e.precedingScrollExtent) +
                 (child.extent - e.extent) * 0.5;
      const double pixels = scrollOffset + c.precedingScrollExtent - std::max(0.0, c.viewportExtent - remaining);
      const double targetPixels = pixels + k;
      const double limit = std::max(0.0, c.precedingScrollExtent + manager_.totalExtent() - c.viewportExtent);
      if (targetPixels < 0) {
        k -= targetPixels;
      } else if (targetPixels > limit) {
        k -= targetPixels - limit;
      }
      if (std::abs(k) > kEpsilon) {
        SliverGeometry g;
        g.scrollOffsetCorrection = k;
        return g;
      }
      correction = 0;
      break;
    }
  }

  if (anchoredAtEnd && (crossAxisChanged || startedFromScratch) && manager_.totalExtent() != previousTotal) {
    correction += manager_.totalExtent() - previousTotal;
  }
  if (std::abs(correction) > kEpsilon) {
    SliverGeometry g;
    g.scrollOffsetCorrection = correction;
    return g;
  }

  SliverGeometry g;
  g.scrollExtent = scrollExtent();
  const double from = std::max(*children_.front().layoutOffset, scrollOffset);
  const double to = std::min(g.scrollExtent, scrollOffset + remaining);
  g.paintExtent = std::clamp(to - from, 0.0, remaining);
  if (std::abs(remaining - g.paintExtent) < kEpsilon) g.paintExtent = remaining;
  g.underflow = g.paintExtent < remaining;
  return g;
}

double SuperSliverList::scrollExtent() {
  // The rows after the last child follow it: while rows above changed and the children kept
  // their places, the stored offsets before them differ from where they stand.
  if (children_.empty() || !children_.back().layoutOffset) return manager_.totalExtent();
  const ListChild& last = children_.back();
  return *last.layoutOffset + last.extent + (manager_.totalExtent() - manager_.offsetForIndex(last.index + 1));
}

double SuperSliverList::offsetToReveal(std::size_t index) {
  if (index >= manager_.length()) return std::nan("");
  const double offset = manager_.offsetForIndex(index);
  const double extent = manager_[index];
  const double revealed = precedingScrollExtent_ + offset + extent / 2 - viewportExtent_ / 2;
  estimation_ = Estimation{index, offset, extent, revealed, precedingScrollExtent_};
  return revealed;
}

void SuperSliverList::sanitizeEstimation(double pixels) {
  if (estimation_ && estimation_->revealedOffset && std::abs(*estimation_->revealedOffset - pixels) > 1.0) {
    estimation_.reset();
  }
}

void ListController::jumpToItem(std::size_t index, ScrollPosition& position) {
  if (!list_) return;
  const double offset = list_->offsetToReveal(index);
  if (!std::isfinite(offset)) return;
  const ScrollMetrics& m = position.metrics();
  if (offset <= m.minScrollExtent && m.pixels == m.minScrollExtent) return;
  if (offset >= m.maxScrollExtent && m.pixels == m.maxScrollExtent) return;
  position.jumpTo(offset);
}

}  // namespace orvia
