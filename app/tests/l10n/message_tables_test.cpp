// The compiled-in tables against the key list and the accessors, and the exact English and
// Chinese wording that the product's texts rely on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "system/error_texts.h"
#include "l10n/accessor_calls.h"
#include "l10n/intl/messages_all.h"
#include "l10n/l10n.h"
#include "l10n/message_keys.h"

namespace veldra {
namespace {

using intl::ArgType;
using intl::MessageArgs;

// Returns null when no table is compiled in, so callers assert on the result before using it.
// Entries that cannot be read fail the test here, but the table is still returned, so the caller's
// own checks run as well.
std::shared_ptr<const intl::MessageLookup> loadTable(const QString& name) {
  const auto doc = intl::tableDocument(name);
  if (!doc) return nullptr;
  QStringList problems;
  auto table = intl::MessageLookup::fromJson(*doc, &problems);
  EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
  return table;
}

// Arguments for an accessor: texts that name themselves, and the given count everywhere a
// number goes.
MessageArgs sampleArgs(const std::vector<ArgType>& types, qint64 count) {
  MessageArgs args;
  // The count goes into integer and number places alike, and a text names its position. For the
  // types integer and text with count 5 the arguments are 5 and "<arg1>", so swapped or dropped
  // arguments show up in the evaluated text.
  for (std::size_t i = 0; i < types.size(); ++i) {
    switch (types[i]) {
      case ArgType::integer: args.push_back(count); break;
      case ArgType::number: args.push_back(static_cast<double>(count)); break;
      case ArgType::text: args.push_back(QStringLiteral("<arg%1>").arg(i)); break;
    }
  }
  return args;
}

TEST(MessageTables, EveryTableHoldsEveryCatalogueKeyWithItsKind) {
  QStringList names;
  for (const QString& file : QDir(":/l10n").entryList({"messages_*.json"}, QDir::Files, QDir::Name)) {
    // Cuts the nine characters of "messages_" and the five of ".json": messages_zh_CN.json becomes
    // zh_CN.
    names << file.mid(9).chopped(5);
  }
  // The names come from the resource folder, so without this check an empty folder would skip the
  // loop and pass.
  EXPECT_TRUE(names.contains("en") && names.contains("zh_CN")) << names.join(",").toStdString();
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(intl::supportedLocaleNames().contains(name));
    const auto table = loadTable(name);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->localeName(), name);
    EXPECT_EQ(intl::verifyMessageTable(*table).join("\n").toStdString(), "");
    // The whole catalogue, in its order: fixed texts, and the functions with their arity.
    ASSERT_EQ(table->keys().size(), intl::kCatalogueKeyCount);
    // Counts the entries that take arguments. The total must be the same in each table, since a
    // key that is a function in one language cannot be a fixed text in another.
    int functions = 0;
    for (std::size_t i = 0; i < intl::kCatalogueKeyCount; ++i) {
      const auto& k = intl::catalogueKeys()[i];
      // Order matters as well as presence: position i of the table must hold key i of the
      // catalogue. A mismatch stops the test, because the comparisons below would then set
      // different keys against each other.
      ASSERT_EQ(table->keys()[qsizetype(i)].toStdString(), k.key);
      const intl::MessageEntry* entry = table->entry(table->keys()[qsizetype(i)]);
      EXPECT_EQ(entry->isFixedText(), k.arity == 0) << k.key;
      EXPECT_EQ(entry->arity(), k.arity) << k.key;
      functions += !entry->isFixedText();
    }
    EXPECT_EQ(functions, 112);
  }
}

// A supported locale whose table is missing from the build would silently show English.
TEST(MessageTables, EverySupportedLocaleHasACompleteTableCompiledIn) {
  // The list is compared whole and in order, so adding a language means changing this line and
  // compiling in a complete table for it.
  ASSERT_EQ(intl::supportedLocaleNames(), (QStringList{"en", "es", "fr", "ja", "ko", "ru", "zh_CN"}));
  for (const QString& name : intl::supportedLocaleNames()) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/l10n/messages_%1.json").arg(name)));
    const auto table = loadTable(name);
    ASSERT_TRUE(table) << "no table compiled in";
    EXPECT_EQ(table->localeName(), name);
    EXPECT_EQ(intl::verifyMessageTable(*table).join("\n").toStdString(), "");
    // A new registry holds no tables yet, so messagesExistFor has to find the compiled-in table
    // itself.
    intl::ScopedMessageRegistry fresh;
    EXPECT_TRUE(intl::messagesExistFor(name));
  }
}

TEST(MessageTables, KeyListsAgreeWithTheCatalogue) {
  const auto& keys = intl::messageKeys();
  const auto& catalogue = intl::catalogueKeys();
  // Keys near both ends pin the order of the generated list, which the position checks in the
  // other tests build on.
  EXPECT_EQ(catalogue.front().key, "about");
  EXPECT_EQ(catalogue.back().key, "zhCN");
  EXPECT_EQ(catalogue[5].key, "accessControlSelectedCount");
  EXPECT_EQ(catalogue[catalogue.size() - 3].key, "yearsAgoShort");
  int functions = 0, withArgs = 0;
  // The two totals count different things: 112 catalogue keys are functions, while 87 accessor
  // keys take arguments.
  for (const auto& k : catalogue) functions += k.arity > 0;
  for (const auto& k : keys) withArgs += k.argCount > 0;
  EXPECT_EQ(functions, 112);
  EXPECT_EQ(withArgs, 87);
  // The catalogue file that other tables are checked against holds the same list.
  QFile file(":/l10n/catalogue.json");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const Json doc = parseJson(file.readAll());
  ASSERT_EQ(doc.at("keys").size(), catalogue.size());
  // Functions are numbered from 0 without gaps, and fixed texts take no number, so the last
  // function is 111 and the counter ends at 112.
  int nextFunction = 0;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    EXPECT_EQ(doc.at("keys")[i].at("key").get<std::string>(), catalogue[i].key);
    // An entry without an arity in the file counts as a fixed text with arity 0.
    EXPECT_EQ(doc.at("keys")[i].value("arity", 0), catalogue[i].arity);
    // Functions are numbered in key order, the same number for the same key in every table.
    if (catalogue[i].arity > 0) EXPECT_EQ(doc.at("keys")[i].value("function", -1), nextFunction++) << catalogue[i].key;
  }
  EXPECT_EQ(nextFunction, 112);
}

TEST(MessageTables, VerificationNamesWhatIsWrong) {
  // This is a copy, so the damage done below stays out of the compiled-in English table.
  Json doc = *intl::tableDocument("en");
  doc["localeName"] = "xx";
  auto& m = doc["messages"];
  m.erase("about");
  // This one change is reported twice: the accessor list expects a fixed text, and the catalogue
  // gives an arity of 0.
  m["close"] = Json{{"args", {"item"}}, {"text", "{item}"}};
  // The number of arguments is still right, so the name of the argument alone gives this away.
  m["deleteTip"] = Json{{"args", {"name"}}, {"text", "{name}"}};
  // A plural with just the "other" form is valid, since a language may need no more. No line is
  // expected for this key.
  m["daysAgo"] = Json{{"args", {"count"}}, {"plural", "count"}, {"other", "{count}"}};
  // The plural has to be chosen by the numeric count; countText is the formatted text meant for
  // display.
  m["rulesCount"] = Json{{"args", {"count", "countText"}}, {"plural", "countText"}, {"other", "{countText}"}};
  m["noSuchKey"] = "x";
  // Assigning to an existing key would keep its place. Erasing it first moves it to the end,
  // behind zhCN.
  m.erase("accessControl");
  m["accessControl"] = "Access control";  // a catalogue key, but appended after "zhCN"
  QStringList problems;
  const auto table = intl::MessageLookup::fromJson(doc, &problems);
  // The entries are all well formed, so reading them reports nothing. The faults show only when
  // the table is verified against the key lists.
  EXPECT_TRUE(problems.isEmpty());
  // The expected order is part of the check: faults found by going through the accessor keys come
  // first, then those found by going through the table's own entries.
  EXPECT_EQ(intl::verifyMessageTable(*table).join("\n").toStdString(),
            QStringList({"xx about: missing", "xx close: expected a fixed text",
                         "xx deleteTip: expected arguments (item), found (name)",
                         "xx rulesCount: plural by the text countText",
                         "xx close: takes 1 arguments, the catalogue says 0",
                         "xx noSuchKey: not a key of the catalogue",
                         "xx accessControl: out of the catalogue's order"})
                .join("\n")
                .toStdString());
}

TEST(MessageTables, UnreadableEntriesAreLeftOutAndNamed) {
  const Json doc = parseJson(QByteArray(R"({"localeName": "xx", "messages": {
      "ok": "fine",
      "a": {"args": ["name"], "text": "{nmae}"},
      "b": {"args": ["count"], "plural": "count", "one": "1"},
      "c": 5,
      "d": {"args": ["x"], "text": "{x"}}})"));
  QStringList problems;
  const auto table = intl::MessageLookup::fromJson(doc, &problems);
  // One bad entry does not cost the table its good ones.
  EXPECT_EQ(table->keys(), QStringList{"ok"});
  // The problems follow the order of the entries, a to d, so index 3 below belongs to the unclosed
  // brace in d. The bare number in c is covered by this count.
  ASSERT_EQ(problems.size(), 4);
  EXPECT_TRUE(problems[0].contains("unknown placeholder {nmae}")) << problems[0].toStdString();
  EXPECT_TRUE(problems[1].contains("other: missing required key")) << problems[1].toStdString();
  EXPECT_TRUE(problems[3].contains("unmatched")) << problems[3].toStdString();
}

// Every accessor, before any language is registered, gives the English table's text, for
// every count the plural rules tell apart.
TEST(MessageTables, AccessorDefaultsEqualTheEnglishTable) {
  // Nothing is registered in this registry, so the accessors have to answer from their built-in
  // English defaults. The English table is read directly, without the registry, to compare
  // against.
  intl::ScopedMessageRegistry registry;
  const auto english = loadTable("en");
  ASSERT_TRUE(english);
  const AppLocalizations l;
  // Without this, an accessor missing from the call list would go unchecked.
  ASSERT_EQ(test::accessorCalls().size(), intl::kMessageKeyCount);
  for (const auto& call : test::accessorCalls()) {
    // English uses the singular for 1 but not for 11 or 21, although both end in 1. Zero and a
    // negative count must take the same form in the accessor as in the table.
    for (const qint64 count : {0, 1, 2, 5, 11, 21, -3, 12345}) {
      const MessageArgs args = sampleArgs(call.types, count);
      EXPECT_EQ(call.call(l, args), english->entry(call.key)->evaluate(args)) << call.key << " " << count;
      // Without arguments the count changes nothing, so one pass is enough.
      if (call.types.empty()) break;
    }
  }
}

TEST(MessageTables, ChineseAnswersEveryKeyInChinese) {
  intl::ScopedMessageRegistry registry;
  // Locale takes language, script, region, so the empty script has to stand between zh and CN.
  AppLocalizations::load(Locale{"zh", std::nullopt, "CN"});
  const AppLocalizations l;
  const auto english = loadTable("en");
  // Keys whose Chinese text is meant to equal the English one. For the others equality is a
  // failure, since it would mean an untranslated entry or a fallback to English. A new key that
  // reads the same in both languages has to be added here.
  const QStringList sameAsEnglish{"fakeipTtl", "ipAsn", "ipFlagTor", "ipFlagVpn", "matchTarget", "url"};
  for (const auto& call : test::accessorCalls()) {
    const MessageArgs args = sampleArgs(call.types, 7);
    const QString text = call.call(l, args);
    if (sameAsEnglish.contains(call.key)) {
      EXPECT_EQ(text, english->entry(call.key)->evaluate(args)) << call.key;
    } else {
      EXPECT_NE(text, english->entry(call.key)->evaluate(args)) << call.key;
    }
  }
}

TEST(MessageTables, EnglishWordingIsExact) {
  intl::ScopedMessageRegistry registry;
  // The load must come before the table of cases, because the accessors are evaluated while that
  // array is built.
  AppLocalizations::load(Locale{"en"});
  const AppLocalizations l;
  const std::pair<QString, QString> cases[] = {
      {l.connecting(), QString::fromUtf8("Connecting\u2026")},
      {l.addedRulesHelpExampleTitle(), QString::fromUtf8("Example \u00b7 Route Google through the selected node")},
      {l.coreBlockedBySmartAppControlTip(),
       QString::fromUtf8("Windows Smart App Control blocked VELDRACore.exe because it is not signed. Open Windows "
                         "Security \u2192 App & browser control \u2192 Smart App Control settings, choose Off, then "
                         "start VELDRA again. Smart App Control cannot be turned back on without reinstalling "
                         "Windows.")},
      {l.zavedoDismissReminder(), QString::fromUtf8("Don\u2019t remind me again")},
      {l.zavedoCodeSent(), QStringLiteral("Sent. If you haven't received it, check your spam folder.")},
      {l.zavedoYuanAmount("12.50"), QString::fromUtf8("\u00a512.50")},
      {l.locationPermissionDesc(),
       QStringLiteral("The system requires location permission to read the Wi-Fi name. On Android choose \"Allow "
                      "all the time\", otherwise the Wi-Fi name cannot be read while the app is in the background.")},
      {l.checkUpdateError(), QStringLiteral("The app is already up to date")},
      {l.elapsed(), QStringLiteral("Took")},
      {l.matchTarget(), QStringLiteral("MATCH-TARGET")},
      {l.invalidSubRule("x"), QStringLiteral("x is an invalid SUB_RULE")},
      {l.safeModeAppTitle("VELDRA"), QStringLiteral("VELDRA (Safe mode)")},
      {l.customIssueDialerLoop("a", "b"), QStringLiteral("a dials through b, which leads back to a, so the dial loops")},
      {l.failedItem("n", "e"), QStringLiteral("n: e")},
      {l.lineIssueTip(-4, "bad"), QStringLiteral("Line -4: bad")},
      {l.portValue(49151), QStringLiteral("Port 49151")},
      {l.zavedoResendCode(30), QStringLiteral("30s")},
      {l.deleteTip(l.rule()), QStringLiteral("Are you sure you want to delete this Rule?")},
      {l.nameserverDesc(), QStringLiteral("The default DNS servers, such as 223.5.5.5, tls://1.1.1.1 or "
                                          "https://doh.pub/dns-query.")},
      {l.ruleTextInvalid(), QStringLiteral("The rule must start with a supported type, such as DOMAIN,example.com,DIRECT")},
      {l.addedRulesHelpDomainSuffix(), QStringLiteral("Matches a domain and its subdomains, e.g. example.com")},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
  // These characters look much like plain ASCII in an editor, so they are checked by code point: a
  // full-width plus sign here, and curly quotes below.
  EXPECT_TRUE(l.onDemandHelpSetupDetail().contains(QChar(0xFF0B)));
  EXPECT_TRUE(l.onDemandHelpSetupDetail().contains(QChar(0x201C)) && l.onDemandHelpSetupDetail().contains(QChar(0x201D)));
  // The emoji lies outside the 16-bit range, so it takes two QChars and has to be compared as a
  // string.
  EXPECT_TRUE(l.zavedoActivationSuccessHint().endsWith(QString::fromUtf8("\U0001F389")));
  // The text ends in the single ellipsis character, not in three dots.
  EXPECT_TRUE(l.suspended().endsWith(QChar(0x2026)));
  EXPECT_TRUE(l.iconSetsEmptyTip().contains(QChar(0x2192)));
  // The two example values are one host and its domain.
  EXPECT_TRUE(l.addedRulesHelpDomain().endsWith("www.example.com"));
}

// Chinese has one form for all counts, so 1 and 1500 share their wording. Where an accessor takes
// a count and a text, the text is what appears: proxiesCount(1500, "1.5K") shows 1.5K.
TEST(MessageTables, ChineseWordingIsExact) {
  intl::ScopedMessageRegistry registry;
  AppLocalizations::load(Locale{"zh", std::nullopt, "CN"});
  const AppLocalizations l;
  const std::pair<QString, QString> cases[] = {
      {l.zhCN(), QString::fromUtf8("中文简体")},
      {l.rulesCount(1, "1"), QString::fromUtf8("1 条规则")},
      {l.proxiesCount(1500, "1.5K"), QString::fromUtf8("1.5K 个代理")},
      {l.proxyGroupsCount(1, "1"), QString::fromUtf8("1 个策略组")},
      {l.daysAgo(1), QString::fromUtf8("1 天前")},
      {l.daysAgoShort(1), l.daysAgo(1)},
      {l.groupCount(3), QString::fromUtf8("3 个")},
      {l.customIssueDialerLoop("a", "b"), QString::fromUtf8("a 经 b 拨号，而 b 又会回到 a，形成环路")},
      {l.zavedoYuanAmount("30"), QString::fromUtf8("30元")},
      {l.zavedoOutboundGlobalDescription(), QString::fromUtf8("所有流量都使用代理，\n仅特殊场景下使用。")},
      {l.zavedoActivationSuccessHint(), QString::fromUtf8("套餐已生效，开始使用吧🎉")},
      {l.emptyTip(l.name()), QString::fromUtf8("名称不能为空")},
      {l.addedRulesHelpDomain(), QString::fromUtf8("完整匹配一个域名，如 www.example.com")},
  };
  // The comparison does not stop at the first mismatch, so one run lists all wordings that
  // changed.
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace veldra
