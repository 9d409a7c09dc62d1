#pragma once
// The search of every filterable list: lower-case terms split at white space (the first 64
// distinct ones), all of which must occur (as substrings, in any order) in an element's joined texts.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace veldra {

class SearchQuery {
 public:
  static constexpr qsizetype kMaxTerms = 64;

  SearchQuery() = default;
  explicit SearchQuery(const QString& raw);

  const QStringList& terms() const { return terms_; }
  bool isNotEmpty() const { return !terms_.isEmpty(); }

  // True with no terms; else every term occurs in textOf(texts).
  bool matches(const std::vector<std::optional<QString>>& texts) const;
  bool matches(const QStringList& texts) const;
  // Every term occurs in `text` (expected lower-cased already).
  bool matchesText(const QString& text) const;

  // The present texts joined with "\n", lower-cased.
  static QString textOf(const std::vector<std::optional<QString>>& texts);
  static QString textOf(const QStringList& texts);

  bool operator==(const SearchQuery&) const = default;

 private:
  QStringList terms_;
};

// A text derived once from an immutable record and kept with that record object: copies
// start empty (a changed copy may have other texts), moves keep it, and it takes no part in
// the record's equality.
class CachedText {
 public:
  CachedText() = default;
  CachedText(const CachedText&) {}
  CachedText(CachedText&&) noexcept = default;
  CachedText& operator=(const CachedText&) {
    value_.reset();
    return *this;
  }
  CachedText& operator=(CachedText&&) noexcept = default;
  bool operator==(const CachedText&) const { return true; }

  template <typename Compute>
  const QString& get(Compute compute) const {
    if (!value_) value_ = std::make_shared<QString>(compute());
    return *value_;
  }

 private:
  mutable std::shared_ptr<QString> value_;
};

// The elements whose texts match; with no terms the list itself (shared, not copied).
template <typename T, typename TextsOf>
QList<T> whereMatches(const QList<T>& items, const SearchQuery& query, TextsOf textsOf) {
  if (!query.isNotEmpty()) return items;
  QList<T> out;
  for (const T& item : items) {
    if (query.matchesText(SearchQuery::textOf(textsOf(item)))) out.push_back(item);
  }
  return out;
}

}  // namespace veldra
