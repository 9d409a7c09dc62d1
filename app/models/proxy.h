#pragma once
// A member of a proxy group as the core lists it: a proxy or another group.

#include <QString>
#include <QStringList>

#include <optional>

#include "base/json.h"
#include "base/search.h"
#include "base/text_form.h"

namespace veldra {

struct Proxy {
  QString name;
  QString type;
  std::optional<QString> now;
  std::optional<QString> providerName;
  CachedText searchTextCache;  // no part of equality
  bool operator==(const Proxy&) const = default;

  // What a search of the proxies page looks at.
  QStringList searchFields() const { return {name, type}; }
  // Those texts as a search matches them, made once per record: each keystroke of a search
  // over a large profile tests every proxy again.
  const QString& searchText() const {
    return searchTextCache.get([this] { return SearchQuery::textOf(searchFields()); });
  }

  static Proxy fromJson(const Json& j);
  Json toJson() const;
  QString toString() const {
    return TextForm("Proxy").field("name", name).field("type", type).field("now", now).field("providerName", providerName).str();
  }
};

}  // namespace veldra
