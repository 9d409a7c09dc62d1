#pragma once
// Merging an edited list back into the stored one without losing the entries the editor never
// saw: each such entry stays right after the entry that preceded it in the stored list (or at
// the front, after earlier hidden entries, when none did), whatever the editor did with the rest.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace veldra {

template <class T, class Visible>
std::vector<T> keepingHiddenInPlace(const std::vector<T>& previous, const std::vector<T>& edited, Visible visible) {
  std::vector<T> result = edited;
  std::size_t at = 0;
  for (const T& item : previous) {
    if (!visible(item)) {
      result.insert(result.begin() + std::ptrdiff_t(std::min(at, result.size())), item);
      ++at;
      continue;
    }
    const auto it = std::find(result.begin(), result.end(), item);
    if (it != result.end()) at = std::size_t(it - result.begin()) + 1;
  }
  return result;
}

}  // namespace veldra
