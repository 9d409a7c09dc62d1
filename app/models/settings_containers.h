#pragma once
// Insertion-ordered containers of the settings records, free of the JSON library so that
// headers declaring records stay light.

#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/enum_table.h"
#include "base/text_form.h"

namespace veldra {

// A map that keeps insertion order for writing but compares by entries.
template <typename V>
class OrderedMap {
 public:
  using Entry = std::pair<QString, V>;
  OrderedMap() = default;
  OrderedMap(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) insert(e.first, e.second);
  }

  void insert(const QString& key, V value) {
    if (const qsizetype at = indexOf(key); at >= 0) {
      entries_[static_cast<std::size_t>(at)].second = std::move(value);
      return;
    }
    entries_.emplace_back(key, std::move(value));
    if (!index_.isEmpty()) {
      index_.insert(key, static_cast<qsizetype>(entries_.size()) - 1);
    } else if (entries_.size() > kIndexedFrom) {
      reindex();
    }
  }
  bool remove(const QString& key) {
    const qsizetype at = indexOf(key);
    if (at < 0) return false;
    entries_.erase(entries_.begin() + at);
    index_.clear();
    if (entries_.size() > kIndexedFrom) reindex();
    return true;
  }
  const V* find(const QString& key) const {
    const qsizetype at = indexOf(key);
    return at < 0 ? nullptr : &entries_[static_cast<std::size_t>(at)].second;
  }
  bool contains(const QString& key) const { return find(key) != nullptr; }
  // Room for `count` entries, for a reader that knows how many follow.
  void reserve(std::size_t count) {
    entries_.reserve(count);
    if (count > kIndexedFrom) index_.reserve(qsizetype(count));
  }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<Entry>& entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  bool operator==(const OrderedMap& other) const {
    if (entries_.size() != other.entries_.size()) return false;
    for (const auto& e : entries_) {
      const V* v = other.find(e.first);
      if (v == nullptr || !(*v == e.second)) return false;
    }
    return true;
  }

 private:
  // Stored maps can hold thousands of keys (a column-width table per record view): past a few
  // entries, keys are found through a hash instead of a scan.
  static constexpr std::size_t kIndexedFrom = 16;
  qsizetype indexOf(const QString& key) const {
    if (!index_.isEmpty()) return index_.value(key, -1);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].first == key) return static_cast<qsizetype>(i);
    }
    return -1;
  }
  void reindex() {
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.insert(entries_[i].first, static_cast<qsizetype>(i));
  }

  std::vector<Entry> entries_;
  QHash<QString, qsizetype> index_;
};

using StringMap = OrderedMap<QString>;

template <typename V>
QString toText(const OrderedMap<V>& map) {
  QStringList parts;
  for (const auto& [k, v] : map) parts.push_back(k + ": " + toText(v));
  return "{" + parts.join(QStringLiteral(", ")) + "}";
}

// An insertion-ordered set of enumeration values; equal as sets.
template <typename E>
class KeySet {
 public:
  KeySet() = default;
  KeySet(std::initializer_list<E> keys) {
    for (E k : keys) insert(k);
  }
  bool insert(E key) {
    if (contains(key)) return false;
    keys_.push_back(key);
    return true;
  }
  bool remove(E key) {
    auto it = std::find(keys_.begin(), keys_.end(), key);
    if (it == keys_.end()) return false;
    keys_.erase(it);
    return true;
  }
  bool contains(E key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }
  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  const std::vector<E>& items() const { return keys_; }
  auto begin() const { return keys_.begin(); }
  auto end() const { return keys_.end(); }

  bool operator==(const KeySet& other) const {
    if (keys_.size() != other.keys_.size()) return false;
    return std::all_of(keys_.begin(), keys_.end(), [&](E k) { return other.contains(k); });
  }

 private:
  std::vector<E> keys_;
};

template <WireEnum E>
QString toText(const KeySet<E>& set) {
  QStringList parts;
  for (E k : set) parts.push_back(wireNameQ(k));
  return "{" + parts.join(QStringLiteral(", ")) + "}";
}

}  // namespace veldra
