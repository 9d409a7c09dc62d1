/*
 * Picks the wording for a count: the number is broken into operands, a language's rule maps them
 * to a category, and choosePlural maps the category to one of the given forms. pluralCategory
 * takes its locale as an argument, whereas choosePlural reads the default locale from the message
 * registry, so its result follows setCurrentDefaultLocale.
 */
#include "l10n/intl/plural_rules.h"

#include "l10n/intl/locale_names.h"
#include "l10n/intl/messages_all.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace veldra::intl {

namespace {

struct Operands {
  double n = 0;     // absolute value
  qint64 i = 0;     // integer digits: n rounded, halves away from zero
  int v = 0;        // visible fraction digits, at most 3
};

Operands operandsOf(double value) {
  Operands o;
  o.n = std::fabs(value);
  // Rounds instead of cutting off: 0.5 gives 1 and 1.4 gives 1, but 1.5 gives 2.
  o.i = static_cast<qint64>(std::llround(o.n));
  if (o.n != std::floor(o.n)) {
    // Digits after the point in the shortest decimal text of the value.
    const QString shortest = QString::number(o.n, 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = shortest.indexOf(u'.');
    // 1.25 has two digits after the point, so v is 2; a whole number skips this block and keeps v
    // at 0.
    if (dot >= 0) o.v = static_cast<int>(std::min<qsizetype>(3, shortest.size() - dot - 1));
  }
  return o;
}

using Rule = PluralCategory (*)(const Operands&);

PluralCategory englishRule(const Operands& o) {
  return o.i == 1 && o.v == 0 ? PluralCategory::one : PluralCategory::other;
}
// Tests n, not the rounded i, so 1.2 is other; 2000000 is many, and i != 0 keeps zero out of that
// case.
PluralCategory spanishRule(const Operands& o) {
  if (o.n == 1) return PluralCategory::one;
  if (o.i != 0 && o.i % 1000000 == 0 && o.v == 0) return PluralCategory::many;
  return PluralCategory::other;
}
// The rounded i decides, so 0, 0.5 and 1.4 are one, while 1.5 rounds to 2 and is other.
PluralCategory frenchRule(const Operands& o) {
  if (o.i == 0 || o.i == 1) return PluralCategory::one;
  if (o.i != 0 && o.i % 1000000 == 0 && o.v == 0) return PluralCategory::many;
  return PluralCategory::other;
}
// 21 is one but 11 is many; 22 is few but 12 and 112 are many, as the last two digits override the
// last one.
PluralCategory russianRule(const Operands& o) {
  if (o.v != 0) return PluralCategory::other;
  const qint64 d = o.i % 10, dd = o.i % 100;
  if (d == 1 && dd != 11) return PluralCategory::one;
  if (d >= 2 && d <= 4 && !(dd >= 12 && dd <= 14)) return PluralCategory::few;
  return PluralCategory::many;
}
PluralCategory otherRule(const Operands&) { return PluralCategory::other; }

std::optional<Rule> rulesFor(const QString& name) {
  if (name == u"en") return englishRule;
  if (name == u"es") return spanishRule;
  if (name == u"fr") return frenchRule;
  if (name == u"ru") return russianRule;
  if (name == u"ja" || name == u"ko" || name == u"zh") return otherRule;
  return std::nullopt;
}

}  // namespace

PluralCategory pluralCategory(const QString& localeName, double n) {
  const auto verified = verifiedLocale(
      localeName, [](const QString& name) { return rulesFor(name).has_value(); },
      [](const QString&) { return std::optional<QString>(); });
  const Rule rule = verified ? *rulesFor(*verified) : otherRule;
  return rule(operandsOf(n));
}

QString choosePlural(double count, const PluralForms& forms) {
  // Comes before the rules so that 1 reads `one` even in a language whose rule puts it in other,
  // such as Japanese.
  if (count == 1 && forms.one) return *forms.one;
  switch (pluralCategory(currentDefaultLocale(), count)) {
    case PluralCategory::one:
      return forms.one.value_or(forms.other);
    case PluralCategory::two:
    case PluralCategory::few:
      return forms.few.value_or(forms.other);
    case PluralCategory::many:
      return forms.many.value_or(forms.other);
    case PluralCategory::zero:
    case PluralCategory::other:
      break;
  }
  return forms.other;
}

}  // namespace veldra::intl
