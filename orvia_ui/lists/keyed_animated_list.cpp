/*
 * Turns a new list of keys into an animated change of the rows on screen. A diff against the
 * current entries decides what enters, leaves or stays, and leaving entries remain in the list
 * until the transition settles. One shared controller drives how far entering and leaving rows are
 * open, through layout, while each sliding row has a controller of its own that shifts it at paint
 * time. A slide needs three steps in order: painting records a row's offset, the offset is held
 * before the entries change, and the next paint compares the two. The key index must match the
 * entries before the view is told, because rows look themselves up by key.
 */
#include "orvia_ui/lists/keyed_animated_list.h"

#include <algorithm>
#include <cmath>

#include "orvia_ui/runtime/curves.h"

namespace orvia {

KeyedDiff diffKeyedEntries(const std::vector<KeyedEntry>& previous, const std::vector<ItemKey>& next,
                           std::size_t bulkLimit) {
  // The lookup is built for this one call. With a key twice in `previous`, `emplace` keeps the
  // first place.
  std::unordered_map<ItemKey, std::size_t> index;
  index.reserve(previous.size() * 2);
  for (std::size_t i = 0; i < previous.size(); ++i) index.emplace(previous[i].key, i);
  return diffKeyedEntries(
      previous, next,
      [&](ItemKey k) -> std::optional<std::size_t> {
        auto it = index.find(k);
        if (it == index.end()) return std::nullopt;
        return it->second;
      },
      bulkLimit);
}

// Works in two passes: the first matches new keys to old entries and counts the changes, the
// second weaves the leaving entries in among the survivors. `entries` and `previousIndex` stay
// parallel throughout.
KeyedDiff diffKeyedEntries(const std::vector<KeyedEntry>& previous, const std::vector<ItemKey>& next,
                           const std::function<std::optional<std::size_t>(ItemKey)>& previousIndexOf,
                           std::size_t bulkLimit) {
  KeyedDiff diff;
  // Leaving entries of an unfinished change are gone already.
  std::vector<char> kept(previous.size(), 0);
  std::vector<std::ptrdiff_t> nextOld(next.size(), -1);
  for (std::size_t i = 0; i < next.size(); ++i) {
    const auto o = previousIndexOf(next[i]);
    // An old entry is matched once, so a key listed twice in `next` survives at its first place
    // and counts as added at the second.
    if (o && *o < previous.size() && previous[*o].phase != EntryPhase::leaving && !kept[*o]) {
      kept[*o] = 1;
      nextOld[i] = std::ptrdiff_t(*o);
    } else {
      ++diff.added;
    }
  }
  for (std::size_t i = 0; i < previous.size(); ++i) {
    if (!kept[i] && previous[i].phase != EntryPhase::leaving) ++diff.removed;
  }
  // Additions and removals count together: 30 added and 21 removed make 51, which is over a limit
  // of 50, while exactly 50 still animates. Pure moves count for nothing here.
  if (diff.added + diff.removed > bulkLimit) {
    diff.bulk = true;
    diff.entries.reserve(next.size());
    for (std::size_t i = 0; i < next.size(); ++i) {
      diff.entries.push_back({next[i], EntryPhase::settled});
      // Survivors keep their old index even in bulk, so `reordered` can still find the rows that
      // stayed in order.
      diff.previousIndex.push_back(nextOld[i]);
    }
    return diff;
  }
  // A leaving entry keeps its place before the survivor that followed it: the group before
  // survivor o is previous[groupStart[o] .. o) minus the survivors and old leavers.
  std::vector<std::ptrdiff_t> groupStart(previous.size(), -1);
  // `pending` is the first leaver since the last survivor. With A B C D becoming A D, it is 1 when
  // D is reached, so groupStart[3] is 1 and the result is A, B leaving, C leaving, D.
  std::ptrdiff_t pending = -1;
  for (std::size_t i = 0; i < previous.size(); ++i) {
    if (previous[i].phase == EntryPhase::leaving) continue;
    if (!kept[i]) {
      if (pending < 0) pending = std::ptrdiff_t(i);
    } else if (pending >= 0) {
      groupStart[i] = pending;
      pending = -1;
    }
  }
  const auto appendGroup = [&](std::size_t from, std::size_t to) {
    for (std::size_t j = from; j < to; ++j) {
      if (kept[j] || previous[j].phase == EntryPhase::leaving) continue;
      diff.entries.push_back({previous[j].key, EntryPhase::leaving});
      diff.previousIndex.push_back(std::ptrdiff_t(j));
    }
  };
  diff.entries.reserve(next.size() + diff.removed);
  diff.previousIndex.reserve(next.size() + diff.removed);
  for (std::size_t i = 0; i < next.size(); ++i) {
    if (nextOld[i] < 0) {
      diff.entries.push_back({next[i], EntryPhase::entering});
      diff.previousIndex.push_back(-1);
      continue;
    }
    const auto o = std::size_t(nextOld[i]);
    // The leavers go in just before their survivor wherever it now stands: if A B C D becomes D A,
    // the entries are B, C, D, A.
    if (groupStart[o] >= 0) appendGroup(std::size_t(groupStart[o]), o);
    // A survivor carries its phase over, so one that was still entering does not become settled
    // here.
    diff.entries.push_back({next[i], previous[o].phase});
    diff.previousIndex.push_back(nextOld[i]);
  }
  // Leavers after the last survivor have no row to precede and end the list: A B becoming A C
  // gives A, C entering, B leaving.
  if (pending >= 0) appendGroup(std::size_t(pending), previous.size());
  return diff;
}

// The opacity of a row at presence p: it fades as it folds.
static double fadeOf(double presence) { return std::clamp(presence, 0.0, 1.0); }

// One row on screen: the content cut to its presence and faded ahead of it, drawn shifted by
// its slide.
class KeyedRowItem : public ListItem {
 public:
  KeyedRowItem(KeyedAnimatedList* list, ItemKey key, EntryPhase phase, std::unique_ptr<ListItem> content)
      : list_(list), key_(key), phase_(phase), content_(std::move(content)) {}
  // Must run before `bind`, which compares the remembered pointer with what the builder returns.
  // The pointer serves for that comparison and is not dereferenced.
  std::unique_ptr<ListItem> takeContent() {
    taken_ = content_.get();
    return std::move(content_);
  }
  const ListItem* content() const { return content_.get(); }
  // Rebound to a key (the same one after a data change keeps its cached look).
  void bind(ItemKey key, EntryPhase phase, std::unique_ptr<ListItem> content) {
    const bool same = key == key_ && phase == phase_;
    // The cached look stays valid only if key and phase are the same, the builder gave back the
    // very content it was handed, and that content did not ask for paint.
    if (!same || content.get() != taken_ || (content && content->needsPaint())) markNeedsPaint();
    taken_ = nullptr;
    key_ = key;
    phase_ = phase;
    content_ = std::move(content);
    // -1 lies outside 0..1, so the next `layout` sees a changed presence and marks the row for
    // paint.
    if (!same) presence_ = -1;  // the same row keeps its presence, and so its cached look
  }

  // Measures the content at full height and returns the share of it that is open. Content of 40
  // with a separator of 8 at presence 0.25 takes 48 * 0.25 = 12, so the rows below move as this
  // one folds.
  double layout(double crossAxisExtent) override {
    contentExtent_ = content_ ? content_->layout(crossAxisExtent) : 0;
    const auto* separator = list_->separator_ ? &*list_->separator_ : nullptr;
    const bool separated = separator && list_->carriesSeparator(key_);
    if (separated != separated_) {
      separated_ = separated;
      markNeedsPaint();
    }
    full_ = contentExtent_ + (separated ? separator->extent : 0);
    const double p = phase_ == EntryPhase::settled ? 1.0 : list_->presenceOf({key_, phase_});
    // Each transition tick that changes the presence changes clip and opacity too, so the cached
    // look has to be drawn again.
    if (p != presence_) {
      presence_ = p;
      markNeedsPaint();
    }
    if (content_ && content_->needsPaint()) markNeedsPaint();
    return full_ * std::clamp(presence_, 0.0, 1.0);
  }
  void paint(QPainter& p, const QRectF& rect) const override {
    if (!content_) return;
    p.save();
    if (phase_ != EntryPhase::settled) {
      // The content is still painted at its full height from the top; the clip to the folded
      // `rect` hides the rest instead of squashing it.
      p.setClipRect(rect, Qt::IntersectClip);
      p.setOpacity(p.opacity() * fadeOf(presence_));
    }
    // The list view marks this row; the content draws the ring.
    content_->setKeyboardFocused(keyboardFocused());
    content_->paint(p, QRectF(rect.left(), rect.top(), rect.width(), contentExtent_));
    // Left set, the content's mark would make the next `layout` mark this row for paint again.
    content_->clearNeedsPaint();
    if (separated_ && list_->separator_->paint) {
      list_->separator_->paint(p, QRectF(rect.left(), rect.top() + contentExtent_, rect.width(), full_ - contentExtent_));
    }
    p.restore();
  }
  // This call does more than return a shift: it also records the row's offset and may start its
  // slide.
  double paintShift(double contentOffset) override { return list_->placeRow(key_, contentOffset); }

 private:
  KeyedAnimatedList* list_;
  ItemKey key_;
  EntryPhase phase_;
  std::unique_ptr<ListItem> content_;
  const ListItem* taken_ = nullptr;  // the content handed to the builder to reuse
  double contentExtent_ = 0;
  bool separated_ = false;
  double full_ = 0;
  double presence_ = -1;
};

KeyedAnimatedList::KeyedAnimatedList(RowBuilder builder, double estimatedItemExtent, Duration duration,
                                     QWidget* parent)
    : builder_(std::move(builder)), estimated_(estimatedItemExtent), duration_(duration) {
  // The view takes this list as its delegate, so it is made in the body, once all members have
  // been constructed.
  view_ = std::make_unique<OrviaListView>(*this, parent);
}

KeyedAnimatedList::~KeyedAnimatedList() {
  // The clock is reached through the view, so the waiting slide starts, which capture this list,
  // are cancelled before the view goes.
  FrameClock& clock = FrameClock::of(view_.get());
  for (auto id : slideStarts_) clock.cancelPostFrameCallback(id);
  // The view's rows call back into this list; they go first.
  view_.reset();
}

void KeyedAnimatedList::setSeparator(std::optional<Separator> separator) {
  separator_ = std::move(separator);
  view_->dataChanged();
}

void KeyedAnimatedList::setEstimatedItemExtent(double extent) {
  if (extent == estimated_) return;
  estimated_ = extent;
  view_->markNeedsLayout();
}

bool KeyedAnimatedList::carriesSeparator(ItemKey key) const {
  if (!separator_) return false;
  const auto index = indexOfKey(key);
  // Leaving entries count as entries: with A and a leaving B, A keeps its separator until `settle`
  // removes B.
  return index && *index + 1 < entries_.size();
}

void KeyedAnimatedList::reindex() {
  index_.clear();  // keeps its buckets
  index_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].key] = i;
}

std::optional<std::size_t> KeyedAnimatedList::indexOfKey(ItemKey key) const {
  auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

// Wrapper and content are recycled together: the wrapper hands its old content to the builder and
// is bound to whatever comes back. Without a recycled `KeyedRowItem` both are made anew.
std::unique_ptr<ListItem> KeyedAnimatedList::build(std::size_t index, std::unique_ptr<ListItem> recycled) {
  const KeyedEntry& e = entries_[index];
  if (auto* row = dynamic_cast<KeyedRowItem*>(recycled.get())) {
    row->bind(e.key, e.phase, builder_(e.key, row->takeContent()));
    return recycled;
  }
  return std::make_unique<KeyedRowItem>(this, e.key, e.phase, builder_(e.key, nullptr));
}

const ListItem* KeyedAnimatedList::contentOf(ItemKey key) const {
  for (const ListChild& c : view_->list().children()) {
    if (c.key != key || !c.item) continue;
    if (const auto* row = dynamic_cast<const KeyedRowItem*>(c.item.get())) return row->content();
  }
  return nullptr;
}

// Entering and leaving rows read the same controller, so they start and end together; the one runs
// from 0 to 1 while the other runs from 1 to 0.
double KeyedAnimatedList::presenceOf(const KeyedEntry& entry) const {
  if (entry.phase == EntryPhase::settled || !transition_) return 1.0;
  const double t = transition_->value();
  if (entry.phase == EntryPhase::entering) return curves::easeOutCubic().transform(t);
  return 1.0 - curves::easeInCubic().transform(t);
}

std::unordered_set<ItemKey> KeyedAnimatedList::builtKeys() const {
  std::unordered_set<ItemKey> keys;
  for (const ListChild& c : view_->list().children()) {
    // Children without a layout offset do not count as built.
    if (c.layoutOffset) keys.insert(c.key);
  }
  return keys;
}

// Empty again once `settle` has run, since no entry then has another phase.
std::unordered_set<ItemKey> KeyedAnimatedList::animatedKeys() const {
  std::unordered_set<ItemKey> keys;
  for (const KeyedEntry& e : entries_) {
    if (e.phase != EntryPhase::settled) keys.insert(e.key);
  }
  return keys;
}

// Ends a change, whether the transition completed or a new `setKeys` cut it short: leavers go and
// arrivals count as fully open. Removing entries shifts the places after them, so the index is
// rebuilt before the view hears of it.
void KeyedAnimatedList::settle() {
  std::erase_if(entries_, [](const KeyedEntry& e) { return e.phase == EntryPhase::leaving; });
  for (KeyedEntry& e : entries_) e.phase = EntryPhase::settled;
  reindex();
  view_->dataChanged({}, OrviaListView::Repaint::changedRows);
}

void KeyedAnimatedList::setKeys(const std::vector<ItemKey>& keys) {
  // The diff below should start from settled entries, so an unfinished transition is brought to
  // its end state first.
  if (transition_ && transition_->isAnimating()) {
    transition_->stop();
    settle();
  }
  slid_.clear();
  // Taken before the entries change, while the view's children still stand for the old list.
  const std::unordered_set<ItemKey> built = builtKeys();
  KeyedDiff diff = diffKeyedEntries(entries_, keys, [this](ItemKey k) { return indexOfKey(k); });
  if (!diff.bulk) {
    // Only rows in or near the viewport animate; the others apply at once.
    std::optional<std::size_t> lo, hi;
    // `lo` and `hi` are the first and last settled survivors that are built. When there are none,
    // as on the first fill, no entry animates in.
    for (std::size_t i = 0; i < diff.entries.size(); ++i) {
      if (diff.entries[i].phase == EntryPhase::settled && built.count(diff.entries[i].key)) {
        if (!lo) lo = i;
        hi = i;
      }
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < diff.entries.size(); ++i) {
      KeyedEntry e = diff.entries[i];
      // The range is widened by one entry at each end: with `lo` 3 and `hi` 6, arrivals at 2 to 7
      // open and the others are simply there.
      const bool near = lo && i + 1 >= *lo && i <= *hi + 1;
      if (e.phase == EntryPhase::leaving && !built.count(e.key)) continue;
      if (e.phase == EntryPhase::entering && !near) e.phase = EntryPhase::settled;
      // Compacts both vectors in place. `out` never passes `i`, so nothing is overwritten before
      // it is read.
      diff.previousIndex[out] = diff.previousIndex[i];
      diff.entries[out++] = e;
    }
    diff.entries.resize(out);
    diff.previousIndex.resize(out);
  }
  holdSlides(built);
  const bool same = !diff.bulk && diff.entries == entries_;
  entries_ = std::move(diff.entries);
  if (same) {
    // Same keys in the same order: the rows only refresh.
    view_->dataChanged({}, OrviaListView::Repaint::changedRows);
    // The held offsets are dropped, so a later paint at another offset does not start a slide when
    // nothing was reordered.
    for (auto& [k, s] : slides_) s.pendingFrom.reset();
    return;
  }
  ++generation_;
  // Has to precede `reordered`, whose test for each key goes through `indexOfKey`.
  reindex();
  reordered(diff.previousIndex);
  const bool animates = std::any_of(entries_.begin(), entries_.end(), [](const KeyedEntry& e) { return e.phase != EntryPhase::settled; });
  // A pure reorder needs no transition, as slides run on their own controllers.
  if (!animates) return;
  if (!transition_) {
    transition_ = std::make_unique<AnimationController>(FrameClock::of(view_.get()), duration_);
    // Presence changes row heights, so each tick asks for layout; a slide tick only updates the
    // rows.
    transitionTick_ = transition_->listen([this]() { view_->markRowsNeedLayout(); });
    transitionStatus_ = transition_->listenStatus([this](AnimationStatus s) {
      if (s == AnimationStatus::completed) settle();
    });
  }
  transition_->setDuration(duration_);
  transition_->forward(0.0);
}

void KeyedAnimatedList::moveKeys(const std::vector<std::pair<std::size_t, ItemKey>>& moved) {
  const bool settled = !(transition_ && transition_->isAnimating()) &&
                       std::all_of(entries_.begin(), entries_.end(), [](const KeyedEntry& e) { return e.phase == EntryPhase::settled; });
  // With a change unfinished, places in `entries_` may be off because of leavers. The places in
  // `moved` refer to the list without them, so that list is rebuilt, patched and given to
  // `setKeys`.
  if (!settled) {
    std::vector<ItemKey> keys;
    keys.reserve(entries_.size());
    for (const KeyedEntry& e : entries_) {
      if (e.phase != EntryPhase::leaving) keys.push_back(e.key);
    }
    for (const auto& [index, key] : moved) keys[index] = key;
    setKeys(keys);
    return;
  }
  slid_.clear();
  holdSlides(builtKeys());
  if (moved.empty()) {
    view_->dataChanged({}, OrviaListView::Repaint::changedRows);
    for (auto& [k, s] : slides_) s.pendingFrom.reset();
    return;
  }
  ++generation_;
  std::vector<std::ptrdiff_t> previousIndex(entries_.size());
  // Every place starts as unmoved and the moved ones are then corrected: swapping the first two of
  // A B C gives 1, 0, 2.
  for (std::size_t i = 0; i < previousIndex.size(); ++i) previousIndex[i] = std::ptrdiff_t(i);
  // Old places are read before `index_` is updated. `at` throws for a key that was not listed,
  // while the entries are still untouched.
  for (const auto& [index, key] : moved) previousIndex[index] = std::ptrdiff_t(index_.at(key));
  for (const auto& [index, key] : moved) {
    entries_[index].key = key;
    index_[key] = index;
  }
  reordered(previousIndex);
}

// Also the clean-up of `slides_`: a slide whose row is no longer built is erased together with its
// controller.
void KeyedAnimatedList::holdSlides(const std::unordered_set<ItemKey>& built) {
  for (auto it = slides_.begin(); it != slides_.end();) {
    if (!built.count(it->first)) {
      it = slides_.erase(it);
      continue;
    }
    it->second.pendingFrom = it->second.lastOffset;
    ++it;
  }
}

// Finds the longest increasing run of old indices in O(n log n). Moving the first of four rows to
// the end gives 1, 2, 3, 0: the run is 1, 2, 3, so the first three rows count as unmoved and only
// the last as moved. New entries are left out and never count as in order.
void KeyedAnimatedList::reordered(const std::vector<std::ptrdiff_t>& previousIndex) {
  std::vector<std::size_t> oldIndex;
  std::vector<std::size_t> newIndex;
  oldIndex.reserve(previousIndex.size());
  newIndex.reserve(previousIndex.size());
  for (std::size_t i = 0; i < previousIndex.size(); ++i) {
    if (previousIndex[i] >= 0) {
      oldIndex.push_back(std::size_t(previousIndex[i]));
      newIndex.push_back(i);
    }
  }
  std::vector<char> inOrder(entries_.size(), 0);  // by new index
  {
    std::vector<std::size_t> tails;  // positions in oldIndex ending the best run of each length
    std::vector<std::ptrdiff_t> prev(oldIndex.size(), -1);
    for (std::size_t i = 0; i < oldIndex.size(); ++i) {
      auto it = std::lower_bound(tails.begin(), tails.end(), oldIndex[i],
                                 [&](std::size_t t, std::size_t v) { return oldIndex[t] < v; });
      // The link goes to the current end of the run one shorter. Later replacements in `tails` do
      // not disturb links already made, so the walk back below still finds the whole run.
      if (it != tails.begin()) prev[i] = std::ptrdiff_t(*(it - 1));
      if (it == tails.end()) {
        tails.push_back(i);
      } else {
        *it = i;
      }
    }
    for (std::ptrdiff_t i = tails.empty() ? -1 : std::ptrdiff_t(tails.back()); i >= 0; i = prev[std::size_t(i)]) {
      inOrder[newIndex[std::size_t(i)]] = 1;
    }
  }
  view_->dataChanged(
      [&](ItemKey key) {
        const auto index = indexOfKey(key);
        return index && inOrder[*index] != 0;
      },
      OrviaListView::Repaint::changedRows);
}

// A held slide shows its full distance until its animation starts; from then on the distance eases
// to 0.
double KeyedAnimatedList::translationOf(const Slide& s) const {
  if (s.holding) return s.from;
  if (!s.controller || !s.controller->isAnimating()) return 0;
  return s.from * (1.0 - curves::easeOutCubic().transform(s.controller->value()));
}

double KeyedAnimatedList::slideOf(ItemKey key) const {
  // `find` rather than `[]`, so that asking does not create a slide.
  auto it = slides_.find(key);
  return it == slides_.end() ? 0.0 : translationOf(it->second);
}

double KeyedAnimatedList::placeRow(ItemKey key, double contentOffset) {
  // Creates a record for every row painted, moved or not, because the next change needs its
  // offset.
  Slide& s = slides_[key];
  // The held offset is consumed here, so one change starts at most one slide for a row.
  if (auto from = std::exchange(s.pendingFrom, std::nullopt)) {
    // The row must begin where it was last drawn, even halfway through an earlier slide. Old
    // offset 100 drawn at +20, new offset 160: 100 - 160 + 20 = -40, so it starts at 120, exactly
    // where it was seen.
    const double d = *from - contentOffset + translationOf(s);
    if (std::abs(d) >= 1.0) {
      s.from = d;
      // The row is drawn at its old place for this frame, and the animation begins from 0 after
      // it.
      s.holding = true;
      slid_.insert(key);
      if (!s.controller) {
        s.controller = std::make_unique<AnimationController>(FrameClock::of(view_.get()), duration_);
        // A slide repaints the rows that move, not the list.
        s.tick = s.controller->listen([this]() { view_->updateRows(); });
      }
      s.controller->setDuration(duration_);
      FrameClock& clock = FrameClock::of(view_.get());
      // The id is known only after the callback is registered, yet the callback needs it to remove
      // itself from `slideStarts_`; the shared value bridges the two.
      auto id = std::make_shared<FrameClock::CallbackId>(0);
      *id = clock.addPostFrameCallback([this, key, id]() {
        slideStarts_.erase(*id);
        auto it = slides_.find(key);
        if (it == slides_.end()) return;
        it->second.holding = false;
        it->second.controller->forward(0.0);
        view_->updateRows();
      });
      slideStarts_.insert(*id);
      clock.scheduleFrame();
    }
  }
  // Stored without the translation, which the next change adds itself; storing the drawn position
  // would count it twice.
  s.lastOffset = contentOffset;
  return translationOf(s);
}

}  // namespace orvia
