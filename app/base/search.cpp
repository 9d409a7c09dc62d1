#include "base/search.h"

#include <QRegularExpression>

namespace veldra {

SearchQuery::SearchQuery(const QString& raw) {
  // Any Unicode white space separates terms, as QString::trimmed() sees it.
  static const QRegularExpression separator(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  terms_ = raw.toLower().split(separator, Qt::SkipEmptyParts);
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
