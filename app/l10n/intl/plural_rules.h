#pragma once
// Cardinal plural categories of the interface languages (CLDR rules for whole counts, the
// operands taken as the message tables define them) and the choice among a message's forms.

#include <QString>

#include <optional>

namespace veldra::intl {

enum class PluralCategory { zero, one, two, few, many, other };

// Category of `n` under the rules found for `localeName` (the name, then its fallback
// forms); a locale without rules puts every count in other.
PluralCategory pluralCategory(const QString& localeName, double n);

struct PluralForms {
  std::optional<QString> one;
  std::optional<QString> few;
  std::optional<QString> many;
  QString other;
};

// A count of exactly 1 takes `one` where given; otherwise the category under the rules of
// the current default locale picks the form, falling back to `other`.
QString choosePlural(double count, const PluralForms& forms);

}  // namespace veldra::intl
