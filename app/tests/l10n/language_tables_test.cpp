// The Spanish, Russian, Korean, Japanese and French tables: plural forms per language for
// the counts their rules tell apart, wordings that rest on each language's typography, the
// corrected wordings, the character rules and the keys no accessor reads.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "l10n/accessor_calls.h"
#include "l10n/app_localizations.h"
#include "l10n/intl/messages_all.h"

namespace veldra {
namespace {

using namespace intl;

// The counts sit on the borders of the plural rules. Russian uses one form for 1 and 21, another
// for 2, 3 and 22, and a third for 0, 5, 11 and 25; 11 ends in 1 and still takes the third. French
// needs 0 because it goes with 1 there, and Spanish needs it because it does not.
constexpr qint64 kCounts[] = {0, 1, 2, 3, 5, 11, 21, 22, 25};

// expected runs parallel to kCounts, so expected[4] is the text for the count 5. A new count needs
// a new text in every row: a shorter list still compiles and leaves null pointers at its end,
// which read as empty text.
struct PluralRow {
  const char* locale;
  const char* what;
  std::function<QString(const AppLocalizations&, qint64)> call;
  std::array<const char*, std::size(kCounts)> expected;
};

// Marks the preformatted count with a "c", so the result shows which argument a plural form
// prints. Spanish gives "1 proxy" from the number itself, while Russian gives "c1 правило" from
// the formatted text.
QString compact(qint64 n) { return QStringLiteral("c%1").arg(n); }

// The rows are built on the first call and kept for the rest of the run.
const std::vector<PluralRow>& pluralRows() {
  static const std::vector<PluralRow> rows{
      {"es", "daysAgo", [](const AppLocalizations& l, qint64 n) { return l.daysAgo(n); },
       {"hace 0 días", "hace 1 día", "hace 2 días", "hace 3 días", "hace 5 días", "hace 11 días", "hace 21 días",
        "hace 22 días", "hace 25 días"}},
      {"es", "proxiesCount", [](const AppLocalizations& l, qint64 n) { return l.proxiesCount(n, compact(n)); },
       {"c0 proxies", "1 proxy", "c2 proxies", "c3 proxies", "c5 proxies", "c11 proxies", "c21 proxies",
        "c22 proxies", "c25 proxies"}},
      {"es", "zavedoPlanDaysLeft", [](const AppLocalizations& l, qint64 n) { return l.zavedoPlanDaysLeft(n); },
       {"Vigencia restante: 0 días", "Vigencia restante: 1 día", "Vigencia restante: 2 días",
        "Vigencia restante: 3 días", "Vigencia restante: 5 días", "Vigencia restante: 11 días",
        "Vigencia restante: 21 días", "Vigencia restante: 22 días", "Vigencia restante: 25 días"}},
      {"ru", "daysAgo", [](const AppLocalizations& l, qint64 n) { return l.daysAgo(n); },
       {"0 дней назад", "1 день назад", "2 дня назад", "3 дня назад", "5 дней назад", "11 дней назад",
        "21 день назад", "22 дня назад", "25 дней назад"}},
      {"ru", "rulesCount", [](const AppLocalizations& l, qint64 n) { return l.rulesCount(n, compact(n)); },
       {"c0 правил", "c1 правило", "c2 правила", "c3 правила", "c5 правил", "c11 правил", "c21 правило",
        "c22 правила", "c25 правил"}},
      {"ru", "zavedoDays", [](const AppLocalizations& l, qint64 n) { return l.zavedoDays(n); },
       {"0 дней", "1 день", "2 дня", "3 дня", "5 дней", "11 дней", "21 день", "22 дня", "25 дней"}},
      {"ru", "proxiesCount", [](const AppLocalizations& l, qint64 n) { return l.proxiesCount(n, compact(n)); },
       {"c0 прокси", "c1 прокси", "c2 прокси", "c3 прокси", "c5 прокси", "c11 прокси", "c21 прокси",
        "c22 прокси", "c25 прокси"}},
      {"ko", "daysAgo", [](const AppLocalizations& l, qint64 n) { return l.daysAgo(n); },
       {"0일 전", "1일 전", "2일 전", "3일 전", "5일 전", "11일 전", "21일 전", "22일 전", "25일 전"}},
      {"ko", "rulesCount", [](const AppLocalizations& l, qint64 n) { return l.rulesCount(n, compact(n)); },
       {"규칙 c0개", "규칙 c1개", "규칙 c2개", "규칙 c3개", "규칙 c5개", "규칙 c11개", "규칙 c21개", "규칙 c22개",
        "규칙 c25개"}},
      {"ja", "daysAgo", [](const AppLocalizations& l, qint64 n) { return l.daysAgoShort(n); },
       {"0 日前", "1 日前", "2 日前", "3 日前", "5 日前", "11 日前", "21 日前", "22 日前", "25 日前"}},
      {"ja", "proxiesCount", [](const AppLocalizations& l, qint64 n) { return l.proxiesCount(n, compact(n)); },
       {"プロキシ c0 件", "プロキシ c1 件", "プロキシ c2 件", "プロキシ c3 件", "プロキシ c5 件", "プロキシ c11 件",
        "プロキシ c21 件", "プロキシ c22 件", "プロキシ c25 件"}},
      // French puts 0 with 1; a one form shows the real count.
      {"fr", "daysAgo", [](const AppLocalizations& l, qint64 n) { return l.daysAgo(n); },
       {"il y a 0 jour", "il y a 1 jour", "il y a 2 jours", "il y a 3 jours", "il y a 5 jours", "il y a 11 jours",
        "il y a 21 jours", "il y a 22 jours", "il y a 25 jours"}},
      {"fr", "proxiesCount", [](const AppLocalizations& l, qint64 n) { return l.proxiesCount(n, compact(n)); },
       {"0 proxy", "1 proxy", "c2 proxys", "c3 proxys", "c5 proxys", "c11 proxys", "c21 proxys", "c22 proxys",
        "c25 proxys"}},
      {"fr", "rulesCount", [](const AppLocalizations& l, qint64 n) { return l.rulesCount(n, compact(n)); },
       {"0 règle", "1 règle", "c2 règles", "c3 règles", "c5 règles", "c11 règles", "c21 règles", "c22 règles",
        "c25 règles"}},
  };
  return rows;
}

TEST(LanguageTables, PluralFormsPerLanguage) {
  ScopedMessageRegistry registry;
  const AppLocalizations l;
  int checked = 0;
  for (const PluralRow& row : pluralRows()) {
    if (!tableDocument(row.locale)) continue;  // that language's table is not built in yet
    ASSERT_TRUE(initializeMessages(row.locale));
    // Loading a table does not select it. The accessors answer in the current default locale, so
    // it has to be set before the calls below.
    setCurrentDefaultLocale(row.locale);
    for (std::size_t i = 0; i < std::size(kCounts); ++i) {
      EXPECT_EQ(row.call(l, kCounts[i]), QString::fromUtf8(row.expected[i]))
          << row.locale << " " << row.what << " " << kCounts[i];
    }
    ++checked;
  }
  // Rows of a language without a table are skipped, so without this floor the test would pass
  // having checked nothing. It counts rows, not languages.
  EXPECT_GE(checked, 3);
}

// The call is stored as a function and not as a ready text, because it may run only after the
// locale of its case has been loaded and selected.
struct WordingCase {
  const char* locale;
  std::function<QString(const AppLocalizations&)> call;
  const char* expected;
};

TEST(LanguageTables, WordingIsExact) {
  ScopedMessageRegistry registry;
  const AppLocalizations l;
  // The expected texts include the characters that are easy to lose, such as the no-break space
  // before the French question mark and colon or the full-width colon in Japanese. The counts also
  // pin the singular: 1 in Spanish and 0 in French.
  const WordingCase cases[] = {
      {"es", [](const AppLocalizations& l) { return l.zavedoTrafficLowHint(); },
       "Has usado al menos el 95 % de tus datos. Considera restablecerlos antes de agotarlos."},
      {"es", [](const AppLocalizations& l) { return l.stopUpdateDownloadDesc(); }, "Se borra lo ya descargado"},
      {"es", [](const AppLocalizations& l) { return l.customIssueDialerLoop("A", "B"); },
       "A marca a través de B, que lleva de vuelta a A, por lo que la marcación entra en bucle"},
      {"es", [](const AppLocalizations& l) { return l.profileExpiresIn("D", 1); }, "Vence el D, queda 1 día"},
      {"es", [](const AppLocalizations& l) { return l.zavedoResetCountdown(4); },
       "El tráfico se restablecerá en 4 días"},
      // Mended: a future where the reset is still to come, and the day in the singular.
      {"es", [](const AppLocalizations& l) { return l.zavedoResetDaysLeft(1); },
       "El tráfico se restablecerá en 1 día"},
      {"es", [](const AppLocalizations& l) { return l.zavedoActivationSuccessHint(); },
       "Tu plan está activo. ¡Empieza a usarlo! 🎉"},
      {"ru", [](const AppLocalizations& l) { return l.more(); }, "Ещё"},
      {"ru", [](const AppLocalizations& l) { return l.customIssueDialerLoop("A", "B"); },
       "A подключается через B, а B снова ведёт к A, поэтому подключение зацикливается"},
      {"ru", [](const AppLocalizations& l) { return l.profileExpiresIn("D", 5); }, "Истекает D, осталось дней: 5"},
      {"ru", [](const AppLocalizations& l) { return l.zavedoTrafficLowHint(); },
       "Использовано не менее 95% трафика. Можно заранее приобрести сброс трафика."},
      {"ko", [](const AppLocalizations& l) { return l.usedShort(); }, "사용"},
      {"ko", [](const AppLocalizations& l) { return l.profileExpiresIn("D", 1); }, "D 만료, 1일 남음"},
      {"ko", [](const AppLocalizations& l) { return l.numberRangeTip("P", "1", "10"); }, "P은(는) 1에서 10 사이여야 합니다"},
      {"ja", [](const AppLocalizations& l) { return l.confirm(); }, "OK"},
      {"ja", [](const AppLocalizations& l) { return l.failedItem("n", "e"); }, "n：e"},
      {"ja", [](const AppLocalizations& l) { return l.customIssueDialerLoop("A", "B"); },
       "A は B 経由で接続しますが、B から再び A に戻るため、ループになります"},
      {"fr", [](const AppLocalizations& l) { return l.resetTip(); }, "Voulez-vous vraiment réinitialiser\u00a0?"},
      {"fr", [](const AppLocalizations& l) { return l.zavedoCouponHint(); }, "Vous avez un code promo ?"},
      {"fr", [](const AppLocalizations& l) { return l.failedItem("n", "e"); }, "n\u00a0: e"},
      {"fr", [](const AppLocalizations& l) { return l.groupCount(0); }, "0 groupe"},
      {"fr", [](const AppLocalizations& l) { return l.profileExpiresIn("D", 0); }, "Expire le D, 0 jour restant"},
      {"fr", [](const AppLocalizations& l) { return l.zavedoResendCode(30); }, "30 s"},
  };
  int checked = 0;
  for (const WordingCase& c : cases) {
    if (!tableDocument(c.locale)) continue;
    ASSERT_TRUE(initializeMessages(c.locale));
    setCurrentDefaultLocale(c.locale);
    EXPECT_EQ(c.call(l), QString::fromUtf8(c.expected)) << c.locale << " " << c.expected;
    ++checked;
  }
  // No language has more than seven cases here, so reaching eight takes the tables of at least two
  // languages.
  EXPECT_GE(checked, 8);
}

// Each table answers every key in its own language; only the keys its language keeps as in
// English (acronyms, names, untranslated words, and templates without a word) give the
// English text.
TEST(LanguageTables, OnlyTheKeptKeysReadAsInEnglish) {
  // The lists are exact in both directions. A key that reads as in English but is not listed
  // fails, and so does a listed key that has since been translated. Translating one of these keys
  // therefore means removing it here.
  const std::map<QString, QStringList> kept{
      {"es", {"app", "color", "error", "failedItem", "general", "global", "hex", "host", "ipAsn", "ipFlagProxy",
              "ipFlagTor", "ipFlagVpn", "ipQualityNormal", "liquidGlass", "local", "matchTarget", "no", "proxies",
              "proxiesCount", "script", "sniffer", "total", "tun", "ultra", "url", "zavedoPlan", "zavedoYuanAmount"}},
      {"ru", {"failedItem", "hex", "ipAsn", "ipFlagTor", "ipFlagVpn", "matchTarget", "tun", "url", "zavedoYuanAmount"}},
      {"ko", {"failedItem", "fakeipTtl", "ipAsn", "ipFlagTor", "ipFlagVpn", "liquidGlass", "matchTarget", "tun", "url",
              "zavedoYuanAmount"}},
      {"ja", {"fakeipTtl", "ipAsn", "ipFlagTor", "ipFlagVpn", "matchTarget", "tun", "url", "zavedoYuanAmount"}},
      {"fr", {"action",   "app",         "auto",       "cache",   "compact",     "destination", "direct",
              "global",   "hex",         "ipAsn",      "ipFlagProxy", "ipFlagTor", "ipFlagVpn",  "ipQualitySources",
              "ipType",   "liquidGlass", "local",      "matchTarget", "minutes",  "mitmModule", "monochromeScheme",
              "options",  "port",        "portValue",  "ports",   "regex",       "saturation", "script",
              "sniffer",  "source",      "standard",   "style",   "total",       "trafficTotal", "tun",
              "ultra",    "url",         "zavedoEmailCode", "zavedoYuanAmount"}},
  };
  int checked = 0;
  for (const auto& [locale, keys] : kept) {
    if (!tableDocument(locale)) continue;
    // A fresh registry for each language keeps the tables loaded for the previous one out of this
    // round.
    ScopedMessageRegistry registry;
    // English is loaded beside the language under test because every accessor is called once in
    // each of them.
    initializeMessages("en");
    ASSERT_TRUE(initializeMessages(locale));
    const AppLocalizations l;
    QStringList same;
    // The arguments are made up from the declared types: "<0>" or "<1>" for a text, by its
    // position, and 7 for a number. Both languages get the same list, so a difference in the
    // result comes from the tables alone.
    for (const auto& call : test::accessorCalls()) {
      MessageArgs args;
      for (std::size_t i = 0; i < call.types.size(); ++i) {
        if (call.types[i] == ArgType::text) args.push_back(QStringLiteral("<%1>").arg(i));
        else if (call.types[i] == ArgType::integer) args.push_back(qint64{7});
        else args.push_back(7.0);
      }
      // The default locale is shared state that the accessor reads when called, so it is switched
      // before each of the two calls and for every accessor.
      setCurrentDefaultLocale("en");
      const QString english = call.call(l, args);
      setCurrentDefaultLocale(locale);
      if (call.call(l, args) == english) same << QString::fromLatin1(call.key);
    }
    // Both lists are sorted before they are compared, so the order in the table above and the
    // order of the accessors do not matter. The copy is needed because the map is const.
    QStringList expected = keys;
    expected.sort();
    same.sort();
    // Joining the keys into one string makes a failure print both whole lists, from which the odd
    // key can be read.
    EXPECT_EQ(same.join(",").toStdString(), expected.join(",").toStdString()) << locale.toStdString();
    ++checked;
  }
  EXPECT_GE(checked, 3);
}

// The product word keeps its form: French never elides before it.
TEST(LanguageTables, FrenchProductWordIsNotElided) {
  // Without a French table there is nothing to check, so the test reports itself as skipped
  // instead of passing.
  if (!tableDocument("fr")) GTEST_SKIP() << "no French table built in";
  ScopedMessageRegistry registry;
  ASSERT_TRUE(initializeMessages("fr"));
  setCurrentDefaultLocale("fr");
  const AppLocalizations l;
  EXPECT_TRUE(l.tunRequiresProtectedFolder().contains("de VELDRA"));
  // The elided form is searched with the typographic apostrophe, the one that the French table
  // uses.
  EXPECT_FALSE(l.tunRequiresProtectedFolder().contains(QString::fromUtf8("d’VELDRA")));
  // The count 0 takes the French singular, hence "règle" without an s.
  EXPECT_TRUE(l.customImportDroppedSubRules(0, "0").startsWith(QString::fromUtf8("0 règle SUB-RULE")));
}

// Each language's character rules, run on its real table with one text replaced: the
// verification names the key and what breaks the rule.
TEST(LanguageTables, CharacterRulesNameTheTextThatBreaksThem) {
  // problems holds the full messages in the order in which the verification reports them. One text
  // can break a rule twice, as the Spanish quotation marks do with one message for the opening
  // sign and one for the closing sign.
  struct Case {
    const char* locale;
    const char* key;
    const char* text;
    std::vector<const char*> problems;
  };
  // A rule can depend on the key as well as on the language. "Save…" fails because saving is not a
  // text of work in progress, while "Loading" fails for lacking the same sign. In French, resetTip
  // must not have an ordinary space before its question mark and zavedoCouponHint must not have a
  // no-break one. Two paragraphs fail where three are required, while "close" may not hold a line
  // break at all.
  const Case cases[] = {
      {"en", "about", "About VELDRA", {"en about: the product word"}},
      {"en", "mitmEnableTip", "Decrypts HTTPS for the listed hosts.", {"en mitmEnableTip: no product word"}},
      {"en", "loading", "Loading", {"en loading: no \"…\" at the end"}},
      {"en", "save", "Save…", {"en save: \"…\" at the end of a text of no work in progress"}},
      {"en", "disclaimerPrivacyContent", "One.\n\nTwo.", {"en disclaimerPrivacyContent: not 3 paragraphs"}},
      {"en", "close", "Close\nnow", {"en close: a line break"}},
      {"en", "entries", "entries ", {"en entries: a trailing blank"}},
      {"es", "trayUnavailableMinimized", "Desactiva «Minimizar al salir».", {"es trayUnavailableMinimized: \"«\"",
                                                                             "es trayUnavailableMinimized: \"»\""}},
      {"es", "resetTip", "Seguro que quieres restablecer?", {"es resetTip: a question without its opening sign"}},
      {"es", "about", "Acerca d'esto", {"es about: the character U+0027"}},
      {"fr", "trayUnavailableMinimized", "Ce bureau n'a pas de zone de notification.",
       {"fr trayUnavailableMinimized: \"'\""}},
      {"fr", "resetTip", "Voulez-vous vraiment réinitialiser ?", {"fr resetTip: an ordinary space at \"?\""}},
      {"fr", "zavedoCouponHint", "Vous avez un code promo\u00a0?", {"fr zavedoCouponHint: a no-break space at \"?\""}},
      {"fr", "saveChanges", "Enregistrer les modifications?", {"fr saveChanges: no space before \"?\""}},
      {"ru", "about", "О программе , версия", {"ru about: a blank before \",\""}},
      {"ru", "about", "О \"программе\"", {"ru about: the character U+0022"}},
      {"ko", "trayUnavailableMinimized", "시스템 설정에서 \"종료 시 최소화\"를 끄세요.",
       {"ko trayUnavailableMinimized: \"\"\""}},
      {"ko", "about", "정보!", {"ko about: \"!\""}},
      {"ko", "about", "정보  보기", {"ko about: two blanks in a row"}},
      {"ja", "ageSecretKeyInvalidTip", "有効な age 秘密鍵ではありません (AGE-SECRET-KEY-1…)",
       {"ja ageSecretKeyInvalidTip: \"(\"", "ja ageSecretKeyInvalidTip: \")\""}},
      {"ja", "about", "情報.", {"ja about: a final \".\""}},
      {"zh_CN", "trayUnavailableMinimized", "请在系统设置中关闭“退出时最小化”。",
       {"zh_CN trayUnavailableMinimized: \"“\"", "zh_CN trayUnavailableMinimized: \"”\""}},
      {"zh_CN", "about", "关于?", {"zh_CN about: \"?\""}},
  };
  for (const Case& c : cases) {
    // The document is copied, so the replaced text lasts for this case only and the next case
    // starts from the real table. The table of each listed locale has to be built in, because the
    // result is dereferenced directly.
    Json doc = *tableDocument(c.locale);
    doc["messages"][c.key] = c.text;
    const auto table = MessageLookup::fromJson(doc);
    QStringList expected;
    for (const char* p : c.problems) expected << QString::fromUtf8(p);
    // The whole report is compared, not just searched for the expected message. The case thus also
    // fails if any untouched text of the real table breaks a rule.
    EXPECT_EQ(verifyMessageTable(*table).join("\n").toStdString(), expected.join("\n").toStdString()) << c.text;
  }
}

// The notice of a desktop without a tray names the settings page by its title, and French
// writes it with the typographic apostrophe.
TEST(LanguageTables, TrayNoticeNamesTheSettingsPageByItsTitle) {
  ScopedMessageRegistry registry;
  const AppLocalizations l;
  // The text is fetched by its key through message(). Wrapping it in a lambda makes each use read
  // it again in the locale that is current at that moment.
  const auto tray = [] { return message(QString(), QStringLiteral("trayUnavailableMinimized")); };
  // Both tables are loaded up front; after that, setting the default locale is enough to change
  // between them.
  ASSERT_TRUE(initializeMessages("es") && initializeMessages("fr"));
  setCurrentDefaultLocale("es");
  // The title is taken from its own accessor, so renaming the settings page in the Spanish table
  // without changing the notice fails here. The next check pins the title itself.
  EXPECT_TRUE(tray().contains(l.generalSettings())) << tray().toStdString();
  EXPECT_EQ(l.generalSettings(), QString::fromUtf8("Configuración del sistema"));
  setCurrentDefaultLocale("fr");
  EXPECT_TRUE(tray().contains(QString::fromUtf8("n’a"))) << tray().toStdString();
  // Finding the typographic apostrophe once does not rule out a straight one elsewhere in the
  // notice, so that is checked separately.
  EXPECT_FALSE(tray().contains(u'\''));
}

// The keys that no accessor reads still answer in every language, with the texts and the
// plural forms each language gives them.
TEST(LanguageTables, KeysWithoutAccessorsAnswerInEachLanguage) {
  // args are filled in by position and must have the types that the message expects, which is why
  // the counts are written as qint64.
  struct Case {
    const char* locale;
    const char* key;
    MessageArgs args;
    const char* expected;
  };
  // Several rows show what a translation may do with the same arguments. Korean invalidOfCount
  // gets 3 and 10 but names the 10 first, so placeholders go by index and not by order of
  // appearance. The Spanish and Russian "entries" begin with a blank and the Korean one does not,
  // so the spacing after a count belongs to the text. Russian secondsCount takes different forms
  // for 5 and 22.
  const Case cases[] = {
      {"en", "accessControlSelectedCount", {qint64{1}}, "1 selected"},  // English has no one form here
      {"en", "secondsCount", {qint64{1}}, "1 second"},
      {"es", "accessControlSelectedCount", {qint64{1}}, "1 seleccionada"},
      {"es", "accessControlSelectedCount", {qint64{2}}, "2 seleccionadas"},
      {"es", "entries", {}, " entradas"},
      {"es", "disclaimerSoftwareTitle", {}, "Naturaleza del software"},
      {"es", "interfaceNameModeCustom", {}, "Personalizada"},
      {"fr", "accessControlSelectedCount", {qint64{0}}, "0 sélectionnée"},
      {"fr", "mitmExcludeHostTip", {QStringLiteral("h")},
       "Ajouter -h en tête de la liste des noms d’hôte ? L’hôte ne sera alors plus jamais déchiffré."},
      {"fr", "hotkeyConflictWith", {QStringLiteral("A")}, "Déjà utilisé par «\u00a0A\u00a0». L’enregistrer le déplace ici."},
      {"ru", "agree", {}, "Согласен"},
      {"ru", "entries", {}, " записей"},
      {"ru", "secondsCount", {qint64{5}}, "5 секунд"},
      {"ru", "secondsCount", {qint64{22}}, "22 секунды"},
      {"ru", "accessControlSelectedCount", {qint64{1}}, "Выбрано: 1"},
      {"ko", "accessControlNotAllowDesc", {}, "선택한 앱은 VPN에서 제외됩니다"},
      {"ko", "entries", {}, "개 항목"},
      {"ko", "invalidOfCount", {qint64{3}, qint64{10}}, "10개 중 3개 무효"},
      {"ko", "secondsCount", {qint64{1}}, "1초"},
      {"ja", "secondsCount", {qint64{1}}, "1 秒"},
      {"zh_CN", "secondsCount", {qint64{1}}, "1 秒"},
  };
  for (const Case& c : cases) {
    // Each case gets its own registry and loads just its own language, so a text cannot come from
    // a table that an earlier case loaded.
    ScopedMessageRegistry registry;
    ASSERT_TRUE(initializeMessages(c.locale));
    setCurrentDefaultLocale(c.locale);
    // The entry is read from the table of exactly this locale, since there is no accessor to call
    // for these keys.
    const auto table = findExact(c.locale);
    // Both the table and the entry are checked before the next line dereferences them. The ASSERT
    // ends the test at a missing key and names it.
    ASSERT_TRUE(table && table->entry(c.key)) << c.locale << " " << c.key;
    EXPECT_EQ(table->entry(c.key)->evaluate(c.args), QString::fromUtf8(c.expected)) << c.locale << " " << c.key;
  }
}

}  // namespace
}  // namespace veldra
