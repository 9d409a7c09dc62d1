#pragma once
// Entries of short, non-virtualised lists that unfold when they appear and fold away at their
// place when they disappear: one animation controller per animated key (0 folded, 1 shown), the
// keys that are leaving, and each key's place in its group. `keepLeaving` keeps leaving entries
// where they stood in a new list. UI thread only.

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "lifetime/lifetime.h"

namespace orvia {

// `previous` with the entries that `next` lost kept before the survivor that followed them
// (or at the end), and the rest in `next`'s order.
template <typename T, typename KeyOf>
std::vector<T> keepLeaving(const std::vector<T>& previous, const std::vector<T>& next, KeyOf keyOf) {
  using K = std::decay_t<decltype(keyOf(next.front()))>;
  std::unordered_set<K> nextKeys;
  for (const T& e : next) nextKeys.insert(keyOf(e));
  std::unordered_map<K, std::vector<T>> before;
  std::vector<T> pending;
  for (const T& e : previous) {
    if (!nextKeys.count(keyOf(e))) {
      pending.push_back(e);
    } else if (!pending.empty()) {
      before.emplace(keyOf(e), std::move(pending));
      pending.clear();
    }
  }
  std::vector<T> out;
  for (const T& e : next) {
    if (auto it = before.find(keyOf(e)); it != before.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    out.push_back(e);
  }
  out.insert(out.end(), pending.begin(), pending.end());
  return out;
}

template <typename K>
class EntryTransitions {
 public:
  EntryTransitions(FrameClock& clock, std::function<void(const K&)> onLeft) : clock_(clock), onLeft_(std::move(onLeft)) {}
  ~EntryTransitions() { dispose(); }
  EntryTransitions(const EntryTransitions&) = delete;
  EntryTransitions& operator=(const EntryTransitions&) = delete;

  AnimationController* animationOf(const K& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.controller.get();
  }
  bool isLeaving(const K& key) const { return leaving_.count(key) > 0; }
  ItemPosition positionOf(const K& key) const {
    auto it = positions_.find(key);
    return it == positions_.end() ? ItemPosition::middle : it->second;
  }

  // Places the keys that are not leaving; `trailing` rows follow them in the same group.
  void place(const std::vector<K>& keys, int trailing = 0) {
    std::vector<K> shown;
    for (const K& k : keys) {
      if (!isLeaving(k)) shown.push_back(k);
    }
    const int n = int(shown.size());
    for (int i = 0; i < n; ++i) {
      ItemPosition p = ItemPosition::middle;
      if (n + trailing == 1) {
        p = ItemPosition::startAndEnd;
      } else if (i == n + trailing - 1) {
        p = ItemPosition::end;
      } else if (i == 0) {
        p = ItemPosition::start;
      }
      positions_[shown[std::size_t(i)]] = p;
    }
  }

  void leave(const K& key, Duration duration) {
    if (!leaving_.insert(key).second) return;
    AnimationController& c = controllerFor(key, 1.0);
    c.setDuration(duration);
    c.reverse();
  }

  // Starts the folds and unfolds from `previous` to `next`; returns the list to show.
  template <typename T, typename KeyOf>
  std::vector<T> sync(const std::vector<T>& previous, const std::vector<T>& next, KeyOf keyOf, Duration duration) {
    std::unordered_set<K> nextKeys, previousKeys;
    for (const T& e : next) nextKeys.insert(keyOf(e));
    for (const T& e : previous) {
      if (!isLeaving(keyOf(e))) previousKeys.insert(keyOf(e));
    }
    for (const T& e : previous) {
      const K k = keyOf(e);
      if (previousKeys.count(k) && !nextKeys.count(k)) leave(k, duration);
    }
    for (const T& e : next) {
      const K k = keyOf(e);
      if (previousKeys.count(k)) continue;
      // New, or coming back while it folds: it unfolds from where it is.
      leaving_.erase(k);
      AnimationController& c = controllerFor(k, 0.0);
      c.setDuration(duration);
      c.forward();
    }
    return keepLeaving(previous, next, keyOf);
  }

  void dispose() {
    for (auto id : pending_) clock_.cancelPostFrameCallback(id);
    pending_.clear();
    for (auto& [k, e] : entries_) e.status = Subscription();
    entries_.clear();
  }

 private:
  struct Entry {
    std::unique_ptr<AnimationController> controller;
    Subscription status;
  };
  AnimationController& controllerFor(const K& key, double initial) {
    auto it = entries_.find(key);
    if (it != entries_.end()) return *it->second.controller;
    Entry e;
    e.controller = std::make_unique<AnimationController>(clock_, Duration{});
    e.controller->setValue(initial);
    e.status = e.controller->listenStatus([this, key](AnimationStatus s) {
      if (s != AnimationStatus::dismissed || !leaving_.erase(key)) return;
      // Not inside the status notification: after the frame, when the owner may change lists.
      auto id = std::make_shared<FrameClock::CallbackId>(0);
      *id = clock_.addPostFrameCallback([this, key, id]() {
        pending_.erase(*id);
        entries_.erase(key);
        positions_.erase(key);
        if (onLeft_) onLeft_(key);
      });
      pending_.insert(*id);
      clock_.scheduleFrame();
    });
    return *entries_.emplace(key, std::move(e)).first->second.controller;
  }

  FrameClock& clock_;
  std::function<void(const K&)> onLeft_;
  std::unordered_map<K, Entry> entries_;
  std::unordered_set<K> leaving_;
  std::unordered_map<K, ItemPosition> positions_;
  std::unordered_set<FrameClock::CallbackId> pending_;
};

}  // namespace orvia
