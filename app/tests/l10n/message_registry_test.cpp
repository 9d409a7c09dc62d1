// Registration, locale verification and lookup of the message registry.
#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "l10n/intl/locale_names.h"
#include "l10n/intl/messages_all.h"

namespace veldra {
namespace {

using namespace intl;

// The three functions differ in how much they repair. For en-us, canonicalizedLocale gives en_US,
// languageAndRegionLocale leaves the text alone and languageOnlyLocale gives en. For zh_Hans_CN
// the second drops the script and gives zh_CN. In sr-Latn-rs the canonical form replaces just the
// first separator.
TEST(LocaleNames, FormsOfALocaleName) {
  struct Case {
    QString name, canonical, languageAndRegion, language;
  };
  const Case cases[] = {
      {"en", "en", "en", "en"},
      {"C", "en_ISO", "C", "C"},
      {"en-us", "en_US", "en-us", "en"},
      {"zh_cn", "zh_CN", "zh_cn", "zh"},
      {"EN_US", "EN_US", "EN_US", "en"},
      {"fil_PH", "fil_PH", "fil_PH", "fil"},
      {"zh_Hans_CN", "zh_Hans_CN", "zh_CN", "zh"},
      {"sr-Latn-rs", "sr_Latn-rs", "sr_RS", "sr"},
      {"invalid", "invalid", "invalid", "in"},
      {"english", "english", "english", "english"},
      {"x", "x", "x", "x"},
      {"ENG", "ENG", "ENG", "eng"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canonicalizedLocale(c.name), c.canonical) << c.name.toStdString();
    EXPECT_EQ(languageAndRegionLocale(c.name), c.languageAndRegion) << c.name.toStdString();
    EXPECT_EQ(languageOnlyLocale(c.name), c.language) << c.name.toStdString();
  }
  // The mapping runs both ways for iw and he, so a table stored under either code can be found
  // from the other. A code without a counterpart comes back unchanged.
  EXPECT_EQ(deprecatedLocale("iw"), "he");
  EXPECT_EQ(deprecatedLocale("he"), "iw");
  EXPECT_EQ(deprecatedLocale("tl"), "fil");
  EXPECT_EQ(deprecatedLocale("in"), "id");
  EXPECT_EQ(deprecatedLocale("nb"), "no");
  EXPECT_EQ(deprecatedLocale("de"), "de");
}

// Fallback goes from the specific name to the general one. en_GB has no table and finds en, but zh
// does not find zh_CN, and zh_TW falls back to zh, which has no table either.
TEST(MessageRegistry, RegistersTheTableAFallbackFormFinds) {
  struct Case {
    QString name;
    bool registered;
    QString tableName;  // of the table stored under the name; empty: none
  };
  const Case cases[] = {
      {"en_US", true, "en"}, {"en_GB", true, "en"}, {"en-US", true, "en"},  {"zh_CN", true, "zh_CN"},
      {"zh_cn", true, "zh_CN"}, {"zh-CN", true, "zh_CN"}, {"zh", false, {}},   {"zh_TW", false, {}},
      {"zh_HK", false, {}},  {"pt_BR", false, {}},  {"de", false, {}},      {"", false, {}},
  };
  for (const Case& c : cases) {
    // A fresh registry per case keeps a table registered by an earlier name from answering for a
    // later one.
    ScopedMessageRegistry registry;
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(initializeMessages(c.name), c.registered);
    // A failed registration leaves the composite unset, so a later lookup still sees an empty
    // registry.
    EXPECT_EQ(currentMessageRegistry().composite != nullptr, c.registered);
    if (!c.registered) continue;
    setCurrentDefaultLocale(c.name);
    // The default text passed in is "English", which no table holds for this key. Getting "About"
    // therefore proves that the table answered and not the default.
    EXPECT_EQ(message("English", "about"), c.tableName == "en" ? "About" : QString::fromUtf8("关于"));
  }
}

// A Spanish table given by the test stands for the tables other builds compile in.
std::optional<Json> tablesWithSpanish(const QString& name) {
  // Other names still reach the compiled-in tables, so English can be registered beside this one.
  if (name != "es") return tableDocument(name);
  return parseJson(QByteArray(R"({"localeName": "es", "messages": {
      "about": "Acerca de",
      "itemsCount": {"args": ["count"], "plural": "count", "one": "1 elemento", "other": "{count} elementos"}}})"));
}

TEST(MessageRegistry, RegionalNamesFindTheirLanguagesTable) {
  ScopedMessageRegistry registry(tablesWithSpanish);
  EXPECT_TRUE(initializeMessages("es_MX"));
  setCurrentDefaultLocale("es_MX");
  EXPECT_EQ(AppLocalizations().about(), "Acerca de");
  // A key the table lacks falls back to English, and so does a plural it lacks.
  EXPECT_EQ(AppLocalizations().account(), "Account");
  // The English default applies its own plural rule: 1 gives "1 group".
  EXPECT_EQ(AppLocalizations().groupCount(1), "1 group");
  // The count 5 selects "other" of the Spanish entry, and {count} is filled in.
  EXPECT_EQ(AppLocalizations().itemsCount(5), "5 elementos");
}

TEST(MessageRegistry, LookupsBeforeAnyRegistrationAreEnglish) {
  ScopedMessageRegistry registry;
  EXPECT_FALSE(currentMessageRegistry().defaultLocale.has_value());
  const AppLocalizations l;
  EXPECT_EQ(l.close(), "Close");
  EXPECT_EQ(l.itemsCount(1), "1 item");
  EXPECT_EQ(l.itemsCount(0), "0 items");
  // With no default set, reading it gives en_US instead of failing.
  EXPECT_EQ(currentDefaultLocale(), "en_US");
}

TEST(MessageRegistry, SwitchingTheDefaultLocaleSwitchesEveryText) {
  ScopedMessageRegistry registry;
  ASSERT_TRUE(initializeMessages("en"));
  ASSERT_TRUE(initializeMessages("zh_CN"));
  const AppLocalizations l;
  // The second round repeats both switches, so a lookup remembered in the first round must not
  // leak into the other language.
  for (int round = 0; round < 2; ++round) {
    setCurrentDefaultLocale("zh_CN");
    EXPECT_EQ(l.cancel(), QString::fromUtf8("取消"));
    EXPECT_EQ(l.itemsCount(1), QString::fromUtf8("1 项"));
    setCurrentDefaultLocale("en");
    EXPECT_EQ(l.cancel(), "Cancel");
    EXPECT_EQ(l.itemsCount(1), "1 item");
  }
  // No table is registered as en_US, so the lookup falls back to the registered en.
  setCurrentDefaultLocale("en_US");
  EXPECT_EQ(l.cancel(), "Cancel");
  setCurrentDefaultLocale("de_DE");  // no table: English
  EXPECT_EQ(l.cancel(), "Cancel");
}

TEST(MessageRegistry, ALanguageLookedUpBeforeItsRegistrationIsFoundAfterIt) {
  ScopedMessageRegistry registry;
  ASSERT_TRUE(initializeMessages("en"));
  setCurrentDefaultLocale("zh_CN");
  EXPECT_EQ(AppLocalizations().cancel(), "Cancel");  // cached: no table for zh_CN
  // Registration has to drop the remembered miss for zh_CN, otherwise the next text would stay
  // English.
  ASSERT_TRUE(initializeMessages("zh_CN"));
  EXPECT_EQ(AppLocalizations().cancel(), QString::fromUtf8("取消"));
  // Registering again changes nothing.
  const auto tables = currentMessageRegistry().composite->tables;
  EXPECT_TRUE(initializeMessages("zh_CN"));
  EXPECT_EQ(currentMessageRegistry().composite->tables.keys(), tables.keys());
}

TEST(MessageRegistry, ATableIsCreatedOnceAndKept) {
  int reads = 0;
  ScopedMessageRegistry registry([&](const QString& name) {
    ++reads;
    return tableDocument(name);
  });
  const auto first = findExact("en");
  // The same pointer comes back, so callers may compare and share tables.
  EXPECT_EQ(findExact("en"), first);
  EXPECT_TRUE(messagesExistFor("en"));
  // Two exact lookups and one existence check cost a single read.
  EXPECT_EQ(reads, 1);
  // Exact lookup does no case folding and no fallback, unlike initializeMessages.
  EXPECT_EQ(findExact("EN"), nullptr);
  EXPECT_EQ(findExact("zh"), nullptr);
  EXPECT_FALSE(messagesExistFor("fr"));  // a supported language without a table here
}

TEST(MessageRegistry, APluralCountThatIsNoNumberFails) {
  ScopedMessageRegistry registry;
  initializeMessages("en");
  setCurrentDefaultLocale("en");
  // A count given as text is refused, even when the text reads as a number.
  EXPECT_THROW(message("x", "itemsCount", {QStringLiteral("3")}), MessageArgumentError);
}

}  // namespace
}  // namespace veldra
