#pragma once
// The machinery every overridable section shares: the override JSON (the selected fields
// of a section as a partial section) and the application of an edited document to a
// section JSON, reporting which keys it set.

#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "base/exceptions.h"
#include "base/json.h"
#include "models/override_keys.h"
#include "models/settings_json.h"

namespace veldra {

// A section edit whose document has the wrong shape (its message is shown to the user).
class FormatException : public AppException {
 public:
  using AppException::AppException;
};

namespace detail {
inline bool isEmptyOverrideValue(const Json& v) {
  if (v.is_string()) return v.get_ref<const std::string&>().empty();
  if (v.is_array() || v.is_object()) return v.empty();
  return false;
}
}  // namespace detail

// The selected fields of `json`, in the enumeration's declaration order. Empty texts,
// lists and maps are left out unless `keepEmpty` holds their key; a missing entry is null.
template <WireEnum E>
Json overrideJson(const Json& json, const KeySet<E>& keys, const KeySet<E>& keepEmpty = {}) {
  Json result = Json::object();
  for (const auto& [key, name] : EnumNames<E>::table) {
    if (!keys.contains(key)) continue;
    const std::string parent(overrideKeyParent(key));
    const std::string field(overrideKeyField(key));
    Json value;
    if (parent.empty()) {
      if (auto it = json.find(field); it != json.end()) value = *it;
    } else if (auto p = json.find(parent); p != json.end() && p->is_object()) {
      if (auto it = p->find(field); it != p->end()) value = *it;
    }
    if (detail::isEmptyOverrideValue(value) && !keepEmpty.contains(key)) continue;
    if (parent.empty()) {
      result[field] = std::move(value);
    } else {
      if (!result.contains(parent)) result[parent] = Json::object();
      result[parent][field] = std::move(value);
    }
  }
  return result;
}

// Applies a parsed plain document to `json` (updated in place). None (no YAML value)
// gives none and leaves `json` alone; otherwise the keys the document set, in the order
// first met. Shape errors throw FormatException with the fixed texts.
template <WireEnum E>
std::optional<KeySet<E>> applyOverrideDocument(const std::optional<Json>& document, Json& json, const QString& label,
                                               const std::function<QString(const QString&)>& normalizeField = {}) {
  if (!document || document->is_null()) return std::nullopt;
  if (!document->is_object()) throw FormatException("The override must be a map of " + label + " keys");

  std::vector<std::string> parents;
  for (const auto& [key, name] : EnumNames<E>::table) {
    const std::string p(overrideKeyParent(key));
    if (!p.empty() && std::find(parents.begin(), parents.end(), p) == parents.end()) parents.push_back(p);
  }
  std::vector<std::pair<std::string, Json>> working;
  for (const auto& p : parents) {
    Json map = Json::object();
    if (auto it = json.find(p); it != json.end() && it->is_object()) map = *it;
    working.emplace_back(p, std::move(map));
  }

  KeySet<E> result;
  auto take = [&](const QString& name, const Json& value) {
    const auto key = enumFromWire<E>(name);
    if (!key) throw FormatException("Unknown " + label + " key: " + name);
    result.insert(*key);
    const std::string parent(overrideKeyParent(*key));
    const std::string field(overrideKeyField(*key));
    if (parent.empty()) {
      json[field] = value;
      return;
    }
    for (auto& [p, map] : working) {
      if (p == parent) map[field] = value;
    }
  };

  for (const auto& [rawName, value] : document->items()) {
    const QString name = QString::fromStdString(rawName);
    if (std::find(parents.begin(), parents.end(), rawName) == parents.end()) {
      take(name, value);
      continue;
    }
    if (!value.is_object()) throw FormatException(name + " must be a map");
    for (const auto& [rawSub, subValue] : value.items()) {
      QString sub = QString::fromStdString(rawSub);
      if (normalizeField) sub = normalizeField(sub);
      take(name + "." + sub, subValue);
    }
  }
  for (auto& [p, map] : working) json[p] = std::move(map);
  return result;
}

}  // namespace veldra
