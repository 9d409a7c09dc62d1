#pragma once
// Insertion-ordered containers of the settings records, free of the JSON library so that
// headers declaring records stay light.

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
    for (auto& e : entries_) {
      if (e.first == key) {
        e.second = std::move(value);
        return;
      }
    }
    entries_.emplace_back(key, std::move(value));
  }
  bool remove(const QString& key) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
  }
  const V* find(const QString& key) const {
    for (const auto& e : entries_) {
      if (e.first == key) return &e.second;
    }
    return nullptr;
  }
  bool contains(const QString& key) const { return find(key) != nullptr; }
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
  std::vector<Entry> entries_;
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
