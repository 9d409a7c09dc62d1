// Plural categories per interface language and the choice among a message's forms.
#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "l10n/intl/messages_all.h"
#include "l10n/intl/plural_rules.h"

namespace veldra {
namespace {

using namespace intl;
using C = PluralCategory;

// A table test: a row holds a locale and its expected category for the count at the same index in
// counts, so both arrays must keep the same length and order. A count added to one needs an entry
// in the other.
TEST(PluralRules, CategoriesOfWholeCounts) {
  // The counts separate rules that look alike. 21 and 22 end in 1 and 2 and are one and few in
  // Russian, while 11 and 112 are many because their last two digits are 11 and 12. 1000000 is the
  // one value here where Spanish and French give many.
  const double counts[] = {0, 1, 2, 5, 11, 21, 22, 101, 112, 1000000};
  struct Row {
    QString locale;
    std::array<C, 10> expected;
  };
  // en and en_US expect the same row, so a region suffix must not change the rules. The rows of
  // ja, ko, zh_CN and de are other throughout, even for 1.
  const Row rows[] = {
      {"en", {C::other, C::one, C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::other}},
      {"en_US", {C::other, C::one, C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::other}},
      {"es", {C::other, C::one, C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::many}},
      {"fr", {C::one, C::one, C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::many}},
      {"ru", {C::many, C::one, C::few, C::many, C::many, C::one, C::few, C::one, C::many, C::many}},
      {"ja", {C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::other}},
      {"ko", {C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::other}},
      {"zh_CN", {C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::other}},
      {"de", {C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::other, C::other}},
  };
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < std::size(counts); ++i) {
      // The locale and count are streamed into the message because the 100 checks share this line
      // and a failure could not be told apart otherwise.
      EXPECT_EQ(pluralCategory(row.locale, counts[i]), row.expected[i]) << row.locale.toStdString() << " " << counts[i];
    }
  }
  // Russian 3, 4, 12, 14 and 25 (few, few, many, many, many); the negative sign is ignored.
  EXPECT_EQ(pluralCategory("ru", 3), C::few);
  EXPECT_EQ(pluralCategory("ru", 4), C::few);
  EXPECT_EQ(pluralCategory("ru", 12), C::many);
  EXPECT_EQ(pluralCategory("ru", 14), C::many);
  EXPECT_EQ(pluralCategory("ru", 25), C::many);
  // The sign is dropped first, so -21 is judged as 21, which ends in 1 but not in 11 and gives
  // one. The tag ru_RU has to reach the plain Russian rules.
  EXPECT_EQ(pluralCategory("ru_RU", -21), C::one);
}

TEST(PluralRules, FractionalCounts) {
  // French gives one for both 0 and 1, so 0.5 is one whichever way it rounds. 1.4 rounds to 1 and
  // stays one, while 1.5 rounds to 2 and becomes other.
  EXPECT_EQ(pluralCategory("fr", 0.5), C::one);
  EXPECT_EQ(pluralCategory("fr", 1.4), C::one);
  EXPECT_EQ(pluralCategory("fr", 1.5), C::other);  // integer digits by rounding
  EXPECT_EQ(pluralCategory("en", 1.5), C::other);
  // A fraction is what takes Russian to other. The whole counts in the table above land in one,
  // few or many.
  EXPECT_EQ(pluralCategory("ru", 1.5), C::other);
  // A double that holds a whole number counts as whole, so 1.0 is one just as 1 is.
  EXPECT_EQ(pluralCategory("es", 1.0), C::one);
  EXPECT_EQ(pluralCategory("en", 2.0), pluralCategory("en", 2));
}

// The rule picks a category and the message may lack a form for it; other is the form that has to
// be present, because the missing ones fall back to it.
TEST(PluralRules, ChoiceFallsBackToOther) {
  ScopedMessageRegistry registry;
  const PluralForms withOne{.one = "one", .few = std::nullopt, .many = std::nullopt, .other = "other"};
  const PluralForms otherOnly{.one = std::nullopt, .few = std::nullopt, .many = std::nullopt, .other = "other"};
  // Russian without its many form, so that 5, which is many under the rules, has to fall back.
  const PluralForms russian{.one = "one", .few = "few", .many = std::nullopt, .other = "other"};
  setCurrentDefaultLocale("ja");
  // Japanese puts 1 in other, so the category alone would give "other" here. The exact count 1 is
  // therefore matched apart from the locale's rules, while 21 gets no such treatment.
  EXPECT_EQ(choosePlural(1, withOne), "one");  // exactly 1 takes one wherever it is given
  EXPECT_EQ(choosePlural(21, withOne), "other");
  EXPECT_EQ(choosePlural(1, otherOnly), "other");
  setCurrentDefaultLocale("fr");
  // Here one comes from the French rule for 0, not from an exact match on 1.
  EXPECT_EQ(choosePlural(0, withOne), "one");
  EXPECT_EQ(choosePlural(1000000, withOne), "other");  // many has no form
  setCurrentDefaultLocale("ru");
  EXPECT_EQ(choosePlural(21, russian), "one");
  EXPECT_EQ(choosePlural(22, russian), "few");
  // 5 is many, russian has no such form, and the result is other rather than few or an empty text.
  EXPECT_EQ(choosePlural(5, russian), "other");
}

// The accessors' plurals in English and Simplified Chinese for the counts the rules tell apart.
TEST(PluralRules, AccessorsChoosePerLanguage) {
  ScopedMessageRegistry registry;
  // Both tables are loaded before the loop because it switches between the two languages for each
  // row.
  initializeMessages("en");
  initializeMessages("zh_CN");
  // One object serves both languages. It is created before a default locale is set here, so the
  // accessors must look up the locale on each call and not keep the one from construction.
  const AppLocalizations l;
  struct Row {
    double count;
    const char* en;
    const char* enShort;
    const char* enExpires;
    // One Chinese text covers both the long and the short accessor, since the two are worded alike
    // there.
    const char* zh;
  };
  const Row rows[] = {
      {0, "0 days ago", "0d ago", "Expires D, 0 days left", "0 天前"},
      {1, "1 day ago", "1d ago", "Expires D, 1 day left", "1 天前"},
      {2, "2 days ago", "2d ago", "Expires D, 2 days left", "2 天前"},
      {5, "5 days ago", "5d ago", "Expires D, 5 days left", "5 天前"},
      {11, "11 days ago", "11d ago", "Expires D, 11 days left", "11 天前"},
      {21, "21 days ago", "21d ago", "Expires D, 21 days left", "21 天前"},
  };
  for (const Row& r : rows) {
    setCurrentDefaultLocale("en");
    EXPECT_EQ(l.daysAgo(r.count), r.en);
    EXPECT_EQ(l.daysAgoShort(r.count), r.enShort);
    // This accessor takes a whole number, hence the cast; the row counts are whole, so nothing is
    // lost. "D" stands in for the date text and is inserted as given.
    EXPECT_EQ(l.profileExpiresIn("D", static_cast<qint64>(r.count)), r.enExpires);
    setCurrentDefaultLocale("zh_CN");
    EXPECT_EQ(l.daysAgo(r.count), QString::fromUtf8(r.zh));
    EXPECT_EQ(l.daysAgoShort(r.count), QString::fromUtf8(r.zh));
  }
  setCurrentDefaultLocale("en");
  // The number selects the form and the second argument is the text shown. For 1 the form is "1
  // proxy" and the passed "1.0K" does not appear; for 1500 the text "1.5K" is used in place of the
  // digits.
  EXPECT_EQ(l.proxiesCount(1, "1.0K"), "1 proxy");
  EXPECT_EQ(l.proxiesCount(1500, "1.5K"), "1.5K proxies");
  EXPECT_EQ(l.customIssuesSummary(1), "1 items have problems, and applying this profile may fail");
  EXPECT_EQ(l.zavedoPlanDaysLeft(1), "Validity remaining: 1 day");
  EXPECT_EQ(l.zavedoResetCountdown(0), "Next traffic reset in 0 days");
  EXPECT_EQ(l.yearsAgoShort(1), "1y ago");
  // A whole double prints without a decimal part, so the text is "2 days ago" and not "2.0 days
  // ago".
  EXPECT_EQ(l.daysAgo(2.0), "2 days ago");
  // Digits are inserted without a grouping separator.
  EXPECT_EQ(l.maxLengthTip("Name", 12345), "Name must be at most 12345 characters");
  setCurrentDefaultLocale("zh_CN");
  EXPECT_EQ(l.rulesCount(1, "1"), QString::fromUtf8("1 条规则"));
  EXPECT_EQ(l.profileExpiresIn("D", 1), QString::fromUtf8("D 到期，剩余 1 天"));
  // A language without a table: English forms under that language's rules.
  setCurrentDefaultLocale("ja");
  // The Japanese rules put 1 in other, so "1 item" depends on the exact match on 1 described for
  // choosePlural.
  EXPECT_EQ(l.itemsCount(1), "1 item");
  EXPECT_EQ(l.groupCount(0), "0 groups");
}

}  // namespace
}  // namespace veldra
