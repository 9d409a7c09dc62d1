#include "base/search.h"

#include <QRegularExpression>
#include <QSet>

namespace veldra {

SearchQuery::SearchQuery(const QString& raw) {
  // Any Unicode white space separates terms, as QString::trimmed() sees it.
  static const QRegularExpression separator(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  // A pasted text can hold a million terms, each tested against every element on every
  // pass: the first 64 distinct ones are kept.
  QSet<QString> seen;
  for (const QString& term : raw.toLower().split(separator, Qt::SkipEmptyParts)) {
    if (terms_.size() == kMaxTerms) break;
    if (!seen.contains(term)) {
      seen.insert(term);
      terms_.push_back(term);
    }
  }
}

bool SearchQuery::matchesText(const QString& text) const {
  for (const QString& term : terms_) {
    if (!text.contains(term)) return false;
  }
  return true;
}

bool SearchQuery::matches(const std::vector<std::optional<QString>>& texts) const {
  return terms_.isEmpty() || matchesText(textOf(texts));
}

bool SearchQuery::matches(const QStringList& texts) const { return terms_.isEmpty() || matchesText(textOf(texts)); }

QString SearchQuery::textOf(const std::vector<std::optional<QString>>& texts) {
  QStringList present;
  for (const auto& t : texts) {
    if (t) present.push_back(*t);
  }
  return present.join('\n').toLower();
}

QString SearchQuery::textOf(const QStringList& texts) { return texts.join('\n').toLower(); }

}  // namespace veldra
