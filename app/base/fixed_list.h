#pragma once
// FixedList: the bounded list behind the rolling buffers (connections, log lines, DNS
// queries, traffic points). It drops its oldest entries beyond maxLength. Values derived by
// append/replace share the entries and differ only by version, so a state record holding
// one sees a change without copying entries: equality is "same underlying list, same
// version", never an entry comparison.

#include <QHashFunctions>
#include <QList>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "contract/contract.h"

namespace veldra {

template <typename T>
class FixedList {
 public:
  // Takes `entries` as its own, trimmed to maxLength (0: no limit); version 0.
  explicit FixedList(int maxLength, QList<T> entries = {}) : maxLength_(maxLength), store_(std::make_shared<Store>()) {
    store_->entries.assign(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    trim();
  }

  int maxLength() const { return maxLength_; }
  int version() const { return version_; }
  qsizetype size() const { return static_cast<qsizetype>(store_->entries.size()); }
  bool isEmpty() const { return store_->entries.empty(); }

  // Appends in place; the value stays equal to itself.
  void add(T entry) {
    store_->entries.push_back(std::move(entry));
    trim();
    store_->readOnly.reset();
  }
  // `add`, then a new value (same entries, version + 1).
  FixedList append(T entry) {
    add(std::move(entry));
    return derived();
  }
  // Puts each entry at its index of the shared entries, then a new value as `append`.
  FixedList replace(const std::map<qsizetype, T>& changes) {
    for (const auto& [index, entry] : changes) {
      contract::expects<std::out_of_range>(index >= 0 && index < size(), "FixedList index out of range");
    }
    for (const auto& [index, entry] : changes) store_->entries[static_cast<std::size_t>(index)] = entry;
    store_->readOnly.reset();
    return derived();
  }
  // Empties the shared entries; the version stays.
  void clear() {
    store_->entries.clear();
    store_->readOnly.reset();
  }
  // An independent value with a copy of the entries, version 0.
  FixedList copyWith() const {
    FixedList out(maxLength_);
    out.store_->entries = store_->entries;
    return out;
  }

  // The entries, oldest first, as a read-only copy made at most once per change.
  QList<T> list() const {
    if (!store_->readOnly) store_->readOnly.emplace(store_->entries.begin(), store_->entries.end());
    return *store_->readOnly;
  }
  const T& operator[](qsizetype index) const { return store_->entries.at(static_cast<std::size_t>(index)); }

  bool operator==(const FixedList& other) const { return store_ == other.store_ && version_ == other.version_; }

  friend size_t qHash(const FixedList& list, size_t seed = 0) {
    return qHashMulti(seed, static_cast<const void*>(list.store_.get()), list.version_);
  }

 private:
  struct Store {
    std::deque<T> entries;
    std::optional<QList<T>> readOnly;
  };

  FixedList derived() const {
    FixedList out(*this);
    ++out.version_;
    return out;
  }
  void trim() {
    if (maxLength_ == 0) return;
    while (store_->entries.size() > static_cast<std::size_t>(maxLength_)) store_->entries.pop_front();
  }

  int maxLength_;
  std::shared_ptr<Store> store_;
  int version_ = 0;
};

// Merges a fresh snapshot into the shown list, keeping in front the shown entries that the
// snapshot has dropped from its head. Entries match by `keyOf` when given, else by ==
// (for shared pointers that is identity). The result is cut to its first maxLength entries.
template <typename T, typename K = int>
QList<T> retainTrimmedHead(const QList<T>& previous, const QList<T>& fresh, int maxLength,
                           std::function<K(const T&)> keyOf = nullptr) {
  if (previous.isEmpty() || fresh.isEmpty()) return fresh;
  qsizetype position = -1;
  for (qsizetype i = 0; i < previous.size(); ++i) {
    const bool same = keyOf ? keyOf(previous[i]) == keyOf(fresh.first()) : previous[i] == fresh.first();
    if (same) {
      position = i;
      break;
    }
  }
  if (position == 0) return fresh;
  QList<T> out = position < 0 ? previous : previous.first(position);
  out.append(fresh);
  if (out.size() > maxLength) out = out.first(std::max(0, maxLength));
  return out;
}

}  // namespace veldra

template <typename T>
struct std::hash<veldra::FixedList<T>> {
  size_t operator()(const veldra::FixedList<T>& list) const { return qHash(list); }
};
