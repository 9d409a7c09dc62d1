#pragma once
// Collection helpers that copy rather than mutate (unless their name says otherwise).

#include <QList>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "models/traffic.h"

namespace veldra {

// In place: keeps the last `maxLength` elements; 0 means no limit.
template <typename T>
void truncate(std::vector<T>& list, std::size_t maxLength) {
  if (maxLength != 0 && list.size() > maxLength) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(maxLength));
}

// A copy with the first element passing `test` replaced by `item`, or `item` put first.
template <typename T, typename Test>
std::vector<T> copyAndPut(const std::vector<T>& list, const T& item, Test test) {
  std::vector<T> out = list;
  auto it = std::find_if(out.begin(), out.end(), test);
  if (it != out.end()) {
    *it = item;
  } else {
    out.insert(out.begin(), item);
  }
  return out;
}

// A copy with the element at `oldIndex` moved to `newIndex` (an index into the shortened list).
template <typename T>
std::vector<T> copyAndReorder(const std::vector<T>& list, std::size_t oldIndex, std::size_t newIndex) {
  std::vector<T> out = list;
  if (oldIndex >= out.size()) return out;
  T moved = std::move(out[oldIndex]);
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(oldIndex));
  newIndex = std::min(newIndex, out.size());
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(newIndex), std::move(moved));
  return out;
}

// The last sample, or the empty sample.
template <typename List>
Traffic safeLast(const List& list) {
  if (list.empty()) return Traffic{};
  return list.back();
}

// In place: removes the item when present, adds it otherwise.
template <typename T>
void addOrRemove(QSet<T>& set, const T& item) {
  if (!set.remove(item)) set.insert(item);
}

// In place: stores compute() when the key is absent or holds none; returns the value.
template <typename K, typename V, typename Compute>
V updateCacheValue(QMap<K, std::optional<V>>& map, const K& key, Compute compute) {
  auto it = map.find(key);
  if (it == map.end() || !it.value()) it = map.insert(key, std::optional<V>(compute()));
  return *it.value();
}

// Consecutive pieces of `size` elements (the last may be shorter); a size below 1 is 1.
template <typename T>
std::vector<std::vector<T>> chunks(const std::vector<T>& list, std::ptrdiff_t size) {
  const std::size_t step = static_cast<std::size_t>(std::max<std::ptrdiff_t>(size, 1));
  std::vector<std::vector<T>> out;
  for (std::size_t i = 0; i < list.size(); i += step) {
    out.emplace_back(list.begin() + static_cast<std::ptrdiff_t>(i),
                     list.begin() + static_cast<std::ptrdiff_t>(std::min(i + step, list.size())));
  }
  return out;
}

// The first `length` elements, padded with filler(i) for every missing index i.
template <typename T, typename Filler>
std::vector<T> fill(const std::vector<T>& list, std::size_t length, Filler filler) {
  std::vector<T> out(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(length, list.size())));
  for (std::size_t i = out.size(); i < length; ++i) out.push_back(filler(i));
  return out;
}

}  // namespace veldra
