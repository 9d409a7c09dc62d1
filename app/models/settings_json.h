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
#include "models/settings_containers.h"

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

// Object of strings; a non-string value fails at its key.
StringMap stringMapFromJson(const Json& value);
Json stringMapJson(const StringMap& map);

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
