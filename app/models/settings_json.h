#pragma once
// Reading rules shared by the settings records: numbers truncated toward zero, lists of
// them, port lists in text form, insertion-ordered maps and override-key sets.

#include <QString>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/text_form.h"

namespace veldra {

// Any JSON number, the fraction dropped toward zero; JsonError (empty path) otherwise.
qint64 numberAsInt(const Json& value);
// Missing or null gives `fallback`; a number is truncated; another type fails at `key`.
qint64 optNumberInt(const JsonIn& in, const char* key, qint64 fallback);
std::optional<qint64> maybeNumberInt(const JsonIn& in, const char* key);
// A list of numbers, each truncated.
std::vector<qint64> numberIntList(const Json& value);
std::vector<qint64> optNumberIntList(const JsonIn& in, const char* key);
// Every element in its text form: 443 -> "443", "8000-9000" unchanged; absent -> empty.
QStringList portListFromJson(const Json* value);
Json intListJson(const std::vector<qint64>& list);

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

// Object of strings; a non-string value fails at its key.
StringMap stringMapFromJson(const Json& value);
Json stringMapJson(const StringMap& map);
QString stringMapText(const StringMap& map);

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

// A stored key list: names that no key carries (and non-text elements) are skipped,
// repeats collapse; a value that is not a list fails.
template <WireEnum E>
KeySet<E> keySetFromJson(const Json& value) {
  if (!value.is_array()) throw JsonError({}, "expected a list, found " + jsonTypeName(value));
  KeySet<E> out;
  for (const auto& item : value) {
    if (!item.is_string()) continue;
    if (auto k = enumFromWire<E>(std::string_view(item.get_ref<const std::string&>()))) out.insert(*k);
  }
  return out;
}

template <WireEnum E>
Json keySetJson(const KeySet<E>& set) {
  Json out = Json::array();
  for (E k : set) out.push_back(std::string(wireName(k)));
  return out;
}

// Missing or null gives the empty set.
template <WireEnum E>
KeySet<E> optKeySet(const JsonIn& in, const char* key) {
  const Json* v = in.find(key);
  if (v == nullptr || v->is_null()) return {};
  try {
    return keySetFromJson<E>(*v);
  } catch (const JsonError& e) {
    throw e.within(QString::fromUtf8(key));
  }
}

// Reads a member with a custom reader, prefixing its failures with the key.
template <typename F>
auto readMember(const char* key, const Json& value, F reader) -> decltype(reader(value)) {
  try {
    return reader(value);
  } catch (const JsonError& e) {
    throw e.within(QString::fromUtf8(key));
  }
}

}  // namespace veldra
