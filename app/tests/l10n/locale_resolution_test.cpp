// The stored language and the system's locales turned into the loaded language.
#include <gtest/gtest.h>

#include "system/error_texts.h"
#include "l10n/intl/messages_all.h"
#include "l10n/l10n.h"

namespace veldra {
namespace {

// The region comes before the script here because most cases need no script, while Locale itself
// is built as language, script, region. So loc("sr", "RS", "Latn") builds Locale{"sr", "Latn",
// "RS"}, which prints as sr_Latn_RS.
Locale loc(const QString& language, std::optional<QString> region = std::nullopt,
           std::optional<QString> script = std::nullopt) {
  return Locale{language, std::move(script), std::move(region)};
}

TEST(Locale, DeprecatedSubtagsAndTextForm) {
  EXPECT_EQ(loc("de", "DD").toString(), "de_DE");
  EXPECT_EQ(loc("iw").languageCode(), "he");
  EXPECT_EQ(loc("in", "ZR").toString(), "id_CD");
  EXPECT_EQ(loc("sr", "RS", "Latn").toString(), "sr_Latn_RS");
  // An empty region counts as no region, so the text has no trailing underscore.
  EXPECT_EQ(loc("fr", "").toString(), "fr");
  EXPECT_EQ(loc("zh", "CN"), loc("zh", "CN"));
}

// A table is registered and looked up under this name, so replaced subtags must already be in it:
// DD gives de_DE.
TEST(Locale, NameALoadRegisters) {
  EXPECT_EQ(localeNameFor(loc("zh", "CN")), "zh_CN");
  EXPECT_EQ(localeNameFor(loc("en")), "en");
  EXPECT_EQ(localeNameFor(loc("fr", "")), "fr");
  EXPECT_EQ(localeNameFor(loc("de", "DD")), "de_DE");
}

TEST(Locale, SupportCountsTheLanguageOnly) {
  // zh_TW passes although zh_CN is the one Chinese entry in the supported list, because region and
  // script are ignored here. Picking the entry is resolveLocale's job.
  for (const Locale& l : {loc("zh", "TW"), loc("zh"), loc("en", "GB"), loc("es", "MX"), loc("ru", "RU")}) {
    EXPECT_TRUE(isSupportedLocale(l)) << l.toString().toStdString();
  }
  EXPECT_FALSE(isSupportedLocale(loc("de")));
  EXPECT_FALSE(isSupportedLocale(loc("pt", "BR")));
  const AppLocalizationDelegate delegate;
  EXPECT_FALSE(delegate.shouldReload(AppLocalizationDelegate()));
  EXPECT_EQ(AppLocalizationDelegate::supportedLocales().size(), 7);
  EXPECT_EQ(AppLocalizationDelegate::supportedLocales().last(), loc("zh", "CN"));
}

// A language match anywhere in the preferred list beats a region match. For pt_BR, de_CN, ko the
// region CN would give zh_CN, but ko matches by language later in the list and wins. With de_CN
// alone the region decides. English is the result for an empty list or when nothing matches, as
// with iw, which turns into he.
TEST(Locale, ResolutionAgainstTheSupportedList) {
  struct Case {
    QList<Locale> preferred;
    Locale expected;
  };
  const Case cases[] = {
      {{loc("zh", "TW")}, loc("zh", "CN")},
      {{loc("de", "DE")}, loc("en")},
      {{loc("es", "MX")}, loc("es")},
      {{loc("de", "CN")}, loc("zh", "CN")},           // region alone
      {{loc("zh", "CN")}, loc("zh", "CN")},           // exact
      {{loc("zh", "CN", "Hans")}, loc("zh", "CN")},
      {{}, loc("en")},
      {{loc("de"), loc("ja", "JP")}, loc("ja")},      // a later language match
      {{loc("fr", "CA"), loc("ja")}, loc("fr")},      // the first locale's language match wins
      {{loc("pt", "BR"), loc("de", "CN"), loc("ko")}, loc("ko")},
      {{loc("iw")}, loc("en")},
  };
  for (const Case& c : cases) {
    // The cases carry no names, so a failure is labelled with the preferred list.
    QStringList names;
    for (const Locale& l : c.preferred) names << l.toString();
    EXPECT_EQ(resolveLocale(c.preferred), c.expected) << names.join(",").toStdString();
  }
}

// Two parts are language and region, three are language, script and region. Four parts, or no
// stored text, give no locale, and the caller then follows the system.
TEST(Locale, StoredLanguageText) {
  EXPECT_EQ(getLocaleForString(QStringLiteral("zh_CN")), loc("zh", "CN"));
  EXPECT_EQ(getLocaleForString(QStringLiteral("en")), loc("en"));
  EXPECT_EQ(getLocaleForString(QStringLiteral("sr_Latn_RS")), loc("sr", "RS", "Latn"));
  EXPECT_EQ(getLocaleForString(QStringLiteral("a_b_c_d")), std::nullopt);
  EXPECT_EQ(getLocaleForString(std::nullopt), std::nullopt);
}

TEST(Locale, StoredSettingOrSystemLocalesPickTheLanguage) {
  intl::ScopedMessageRegistry registry;
  // The accessor is created before any load and reused throughout, so the changing texts show that
  // it reads the current language at the moment of the call.
  const AppLocalizations l;
  // A stored unsupported language resolves to English; four parts follow the system.
  EXPECT_EQ(loadResolvedLocale(getLocaleForString(QStringLiteral("de")), {loc("zh", "CN")}), loc("en"));
  EXPECT_EQ(l.cancel(), "Cancel");
  EXPECT_EQ(loadResolvedLocale(getLocaleForString(QStringLiteral("a_b_c_d")), {loc("zh", "TW")}), loc("zh", "CN"));
  EXPECT_EQ(l.cancel(), QString::fromUtf8("取消"));
  EXPECT_EQ(intl::currentDefaultLocale(), "zh_CN");
  // The stored language wins over the system's zh_CN.
  EXPECT_EQ(loadResolvedLocale(getLocaleForString(QStringLiteral("en")), {loc("zh", "CN")}), loc("en"));
  EXPECT_EQ(l.cancel(), "Cancel");
}

TEST(Locale, StartupWithALanguageWithoutATable) {
  intl::ScopedMessageRegistry registry;
  // Asking for the accessors before a locale is loaded is an error, not a silent fallback to
  // English.
  EXPECT_THROW(currentAppLocalizations(), std::logic_error);
  // Startup takes the system locale as it is, without resolving it against the supported list. The
  // default locale becomes de_DE and lookups fall back to English, whereas loadResolvedLocale
  // below turns the same locale into en.
  loadStartupLocale(std::nullopt, loc("de", "DE"));
  EXPECT_EQ(intl::currentDefaultLocale(), "de_DE");
  EXPECT_EQ(currentAppLocalizations().cancel(), "Cancel");
  loadResolvedLocale(std::nullopt, {loc("de", "DE")});
  EXPECT_EQ(intl::currentDefaultLocale(), "en");
}

TEST(Locale, TheKeptAccessorFollowsTheLanguage) {
  intl::ScopedMessageRegistry registry;
  loadStartupLocale(loc("en"), loc("de"));
  // This is a copy, yet it follows the later switch to Chinese because it holds no texts of its
  // own.
  const AppLocalizations kept = currentAppLocalizations();
  EXPECT_EQ(kept.close(), "Close");
  loadResolvedLocale(getLocaleForString(QStringLiteral("zh_CN")), {});
  EXPECT_EQ(kept.close(), QString::fromUtf8("关闭"));
  EXPECT_EQ(currentAppLocalizations().close(), QString::fromUtf8("关闭"));
}

}  // namespace
}  // namespace veldra
