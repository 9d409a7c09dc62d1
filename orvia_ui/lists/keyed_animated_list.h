#pragma once
// `KeyedAnimatedList`: a virtualised list of keyed rows that animates the difference between
// two item lists. New keys grow open and fade in, gone keys shrink and fade at the place where
// they stood, and rows whose place in the content changed slide from their old place to the new
// one; all rows of one change move together. Only rows that are built (in or near the
// viewport) animate: changes elsewhere apply at once, as do changes of more than 50 keys.
// UI thread only.

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/duration.h"

namespace orvia {

enum class EntryPhase { settled, entering, leaving };

struct KeyedEntry {
  ItemKey key = 0;
  EntryPhase phase = EntryPhase::settled;
  bool operator==(const KeyedEntry&) const = default;
};

struct KeyedDiff {
  std::vector<KeyedEntry> entries;  // leaving entries kept where they stood
  std::size_t added = 0;
  std::size_t removed = 0;
  bool bulk = false;  // too many changes: one settled entry per new key
  std::vector<std::ptrdiff_t> previousIndex;  // per entry: its index in `previous`, or -1
};

inline constexpr std::size_t kKeyedBulkLimit = 50;

// The entries that turn `previous` (settled or not: leaving ones are dropped first) into `next`.
KeyedDiff diffKeyedEntries(const std::vector<KeyedEntry>& previous, const std::vector<ItemKey>& next,
                           std::size_t bulkLimit = kKeyedBulkLimit);
// The same with the index of a key in `previous` looked up by the caller.
KeyedDiff diffKeyedEntries(const std::vector<KeyedEntry>& previous, const std::vector<ItemKey>& next,
                           const std::function<std::optional<std::size_t>(ItemKey)>& previousIndexOf,
                           std::size_t bulkLimit = kKeyedBulkLimit);

class KeyedAnimatedList : public ListChildDelegate {
 public:
  // Builds the content row of a key, reusing `recycled` (a content row of this list) when given.
  // A reused row whose look changed marks itself for paint; rows are cached between frames.
  using RowBuilder = std::function<std::unique_ptr<ListItem>(ItemKey key, std::unique_ptr<ListItem> recycled)>;

  KeyedAnimatedList(RowBuilder builder, double estimatedItemExtent, Duration duration, QWidget* parent = nullptr);
  ~KeyedAnimatedList() override;

  OrviaListView& view() { return *view_; }
  // Space below every row but the last, drawn by `paint` (none: left empty). It belongs to the
  // row above it, so it grows, shrinks and slides with that row.
  struct Separator {
    double extent = 0;
    std::function<void(QPainter&, const QRectF&)> paint;
  };
  void setSeparator(std::optional<Separator> separator);
  // The extent assumed for rows not yet built.
  void setEstimatedItemExtent(double extent);
  // Whether the row of `key` carries the separator now (it is not the last entry).
  bool carriesSeparator(ItemKey key) const;
  // A new list of keys in display order. The same keys in the same order only refresh rows.
  void setKeys(const std::vector<ItemKey>& keys);
  // The same keys as now in another order, given as the places whose key changed (index, key
  // now there): what `setKeys` does with the whole list, at the cost of the changed places.
  // The caller vouches that no key came or went.
  void moveKeys(const std::vector<std::pair<std::size_t, ItemKey>>& moved);
  const std::vector<KeyedEntry>& entries() const { return entries_; }
  int generation() const { return generation_; }
  bool transitionRunning() const { return transition_ && transition_->isAnimating(); }
  // The presence (0..1) of an entry's row now: 1 when settled.
  double presenceOf(const KeyedEntry& entry) const;
  // The vertical translation a key's row is drawn with now (0 when it does not slide).
  double slideOf(ItemKey key) const;
  // Keys whose rows started a slide with the last change (for tests).
  const std::unordered_set<ItemKey>& slidKeys() const { return slid_; }
  // Keys that grew or shrank with the last change.
  std::unordered_set<ItemKey> animatedKeys() const;
  // The content row built for a key now (none when the key has no row in the cache window).
  const ListItem* contentOf(ItemKey key) const;

  std::size_t itemCount() const override { return entries_.size(); }
  ItemKey keyOf(std::size_t index) const override { return entries_[index].key; }
  std::optional<std::size_t> indexOfKey(ItemKey key) const override;
  std::unique_ptr<ListItem> build(std::size_t index, std::unique_ptr<ListItem> recycled) override;
  double estimateExtent(std::optional<std::size_t>, double) override { return estimated_; }
  bool rebuildRepaints() const override { return false; }

 private:
  friend class KeyedRowItem;
  struct Slide {
    std::optional<double> lastOffset;
    std::optional<double> pendingFrom;
    double from = 0;
    bool holding = false;
    std::unique_ptr<AnimationController> controller;
    Subscription tick;
  };
  void settle();
  void reindex();
  // Rows painted before a change slide from where they were drawn.
  void holdSlides(const std::unordered_set<ItemKey>& built);
  // After a reorder (`previousIndex` per entry, -1 for a new one): the rows whose old order is
  // kept (the longest run in order) may hold the view; moved rows slide.
  void reordered(const std::vector<std::ptrdiff_t>& previousIndex);
  double translationOf(const Slide& slide) const;
  // Called by a row as it is painted at `contentOffset`; returns its translation.
  double placeRow(ItemKey key, double contentOffset);
  // Keys of rows built now (the list's cache window).
  std::unordered_set<ItemKey> builtKeys() const;

  RowBuilder builder_;
  std::optional<Separator> separator_;
  double estimated_;
  Duration duration_;
  std::unique_ptr<OrviaListView> view_;
  std::vector<KeyedEntry> entries_;
  std::unordered_map<ItemKey, std::size_t> index_;
  std::unique_ptr<AnimationController> transition_;
  Subscription transitionTick_;
  Subscription transitionStatus_;
  std::unordered_map<ItemKey, Slide> slides_;
  std::unordered_set<ItemKey> slid_;
  int generation_ = 0;
  std::unordered_set<FrameClock::CallbackId> slideStarts_;  // after-frame starts not yet run
};

}  // namespace orvia
