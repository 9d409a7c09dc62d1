/*
 * Checks one language table against the generated key lists and the typography of its language,
 * and returns the problems as text instead of stopping at the first. verifyMessageTable first
 * walks the catalogue for missing keys and wrong message shapes, then walks the table for unknown
 * keys, arity and order. Where languageRules() has an entry for the table's locale name,
 * verifyCharacters then examines the fixed texts. It applies the checks shared by these languages,
 * then the data in LanguageRules, and last the language's `extra` function.
 */
#include <QHash>
#include <QSet>

#include <algorithm>

#include "l10n/intl/message_lookup.h"
#include "l10n/message_keys.h"

namespace veldra::intl {

namespace {

// Passes the size along because a string_view need not end in a null character.
QString q(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

using Keys = QSet<QString>;

// The legal texts: paragraphs, one empty line between them (the privacy text has three).
const Keys& legalTexts() {
  // Membership changes two checks in verifyCharacters: these texts must split into the expected
  // number of paragraphs, and the ban on line breaks applies to the others.
  static const Keys keys{"disclaimerLicenseContent", "disclaimerPrivacyContent", "disclaimerResponsibilityContent",
                         "disclaimerThirdPartyContent", "disclaimerUsageContent", "disclaimerWarrantyContent"};
  return keys;
}
// The texts of work in progress, the only ones that end with "…".
const Keys& progressTexts() {
  // Checked in both directions: a text listed here must end with "…", and one not listed must not.
  static const Keys keys{"connecting", "loading",        "mitmTrustChecking", "startVpn",
                         "stopVpn",    "suspended",      "zavedoConnecting",  "zavedoStarting",
                         "zavedoSupportLoading", "zavedoVerifying"};
  return keys;
}
// The texts that name the product, in every language the same.
const Keys& productTexts() {
  static const Keys keys{"coreBlockedBySmartAppControlTip", "disclaimerDesc",  "helperCorruptTip",
                         "initFailedTip",                   "mitmEnableTip",   "mitmInstallSystemCaTip",
                         "regenerateCertificateTip",        "sendFromPhonePageTitle",
                         "sendFromPhonePermissionDenied",   "shareQrcodeTip",  "tunRequiresProtectedFolder",
                         "updateRestartTip"};
  return keys;
}
// Rule descriptions whose "?" is the wildcard character, not a question.
const Keys& wildcardTexts() {
  static const Keys keys{"ruleActionDomainWildcardDesc", "ruleActionProcessNameWildcardDesc",
                         "ruleActionProcessPathWildcardDesc"};
  return keys;
}

constexpr char32_t kPartyPopper = 0x1F389;
constexpr QChar kNoBreakSpace(0x00A0);

// What one language's fixed texts may hold beyond the rules every table keeps.
struct LanguageRules {
  // Characters a text may hold besides line feeds (none: any).
  bool (*allowed)(char32_t c) = nullptr;
  // A character that only the listed keys may hold.
  struct Reserved {
    // Each character of the string is reserved on its own, so a pair of quotation marks is written
    // as one two-character string.
    QString characters;
    Keys keys;
  };
  // Narrows `allowed` and does not widen it: where `allowed` is set, a reserved character must be
  // accepted there too, or its listed keys are reported as well.
  QList<Reserved> reserved;
  QString forbidden;          // characters no text holds
  bool lineFeedsOutsideLegalTexts = false;
  Keys moreLineFeeds;         // keys that may break lines besides the legal texts
  bool noFinalFullStop = false;  // the language ends its sentences with its own full stop
  int maxLength = 0;          // in UTF-16 code units; 0: any
  void (*extra)(const QString& key, const QString& text, QStringList& problems) = nullptr;
};

// The upper bound leaves out 0x7F, the delete control character.
bool isPrintableAscii(char32_t c) { return c >= 0x20 && c < 0x7F; }

bool spanishCharacter(char32_t c) {
  static const QString more = QString::fromUtf8("áéíóúñÁÚ¿¡«»“”…→·＋");
  if (isPrintableAscii(c)) return !QStringLiteral("\"'\\$").contains(QChar(c));
  // The emoji lies above 0xFFFF and does not fit in a QChar, so it is compared as a code point;
  // the range test keeps larger values from being cut down to 16 bits in the lookup.
  return c == kPartyPopper || (c < 0x10000 && more.contains(QChar(c)));
}

bool russianCharacter(char32_t c) {
  static const QString more = QString::fromUtf8("«»…—·→＋");
  if (isPrintableAscii(c)) return c != U'"' && c != U'\'';
  // Accepts the whole Cyrillic block, so letters of other Cyrillic alphabets pass too.
  if (c >= 0x0400 && c <= 0x04FF) return true;
  return c == kPartyPopper || (c < 0x10000 && more.contains(QChar(c)));
}

bool koreanCharacter(char32_t c) {
  static const QString more = QString::fromUtf8("‘’“”…→·＋");
  if (isPrintableAscii(c)) return true;
  // Text in decomposed form, built from separate jamo, falls outside this range and is reported
  // character by character.
  if (c >= 0xAC00 && c <= 0xD7A3) return true;  // precomposed syllables only
  return c == kPartyPopper || (c < 0x10000 && more.contains(QChar(c)));
}

// Spanish opens every question and exclamation; a wildcard "?" stands alone.
void spanishSigns(const QString& key, const QString& text, QStringList& problems) {
  // A wildcard text is expected to hold one "?" with no partner: with two "?" and one "¿", 1
  // equals 2 - 1 and the text passes.
  const int wildcard = wildcardTexts().contains(key) ? 1 : 0;
  if (text.count(u'¿') != text.count(u'?') - wildcard) problems << key + ": a question without its opening sign";
  if (text.count(u'¡') != text.count(u'!')) problems << key + ": an exclamation without its opening sign";
}

// French puts a no-break space before ; ? : ! and inside guillemets, except in the texts that
// keep an ordinary one there; ; ? and ! always have a space before them.
void frenchSpaces(const QString& key, const QString& text, QStringList& problems) {
  // Maps a sign to the keys that must have an ordinary space there. Both guillemets are filed
  // under "«", so an exception covers the opening and the closing one.
  static const QHash<QChar, Keys> plain{
      {u'?', {"mitmScriptRiskTitle", "stopUpdateDownloadTip", "zavedoCancelOrderConfirm", "zavedoChangePlanConfirm",
              "zavedoCouponHint", "zavedoForgotPassword", "zavedoLogoutConfirm"}},
      {u':', {"httpBodyProtobufGuess", "mitmRuleCopiedForStash"}},
      {u'!', {"zavedoActivationSuccessHint"}},
      {u'«', {"onDemandHelpSetupDetail"}},
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    QChar sign;
    QChar space;
    if (QStringLiteral(";?:!").contains(c)) {
      sign = c;
      space = i > 0 ? text[i - 1] : QChar();
      // A colon may stand directly after a character, as in "12:30", and so may the wildcard "?";
      // the other signs need one of the two spaces. At the start of a text `space` is a null
      // QChar, so a leading "?" is reported.
      if (c != u':' && space != u' ' && space != kNoBreakSpace && !(c == u'?' && wildcardTexts().contains(key))) {
        problems << key + ": no space before \"" + c + "\"";
        continue;
      }
    } else if (c == u'«') {
      sign = c;
      space = i + 1 < text.size() ? text[i + 1] : QChar();
    } else if (c == u'»') {
      // Looks up the exceptions under the opening guillemet, the key that `plain` uses for both.
      sign = u'«';
      space = i > 0 ? text[i - 1] : QChar();
    } else if (c == kNoBreakSpace) {
      const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
      const QChar before = i > 0 ? text[i - 1] : QChar();
      // Catches the opposite mistake, a no-break space with no sign to hold on to. One after "«"
      // is accepted, since it belongs to the sign before it.
      if (!QStringLiteral(";?:!»").contains(next) && before != u'«') {
        problems << key + ": a no-break space that stands before no sign";
      }
      continue;
    } else {
      continue;
    }
    // Signs with no space beside them end here without a report, which covers a colon inside a
    // time and guillemets set tight against their text.
    if (space != u' ' && space != kNoBreakSpace) continue;
    // A sign without an entry in `plain`, such as ";", yields an empty set and so wants the
    // no-break space.
    const QChar wanted = plain.value(sign).contains(key) ? QChar(u' ') : kNoBreakSpace;
    if (space != wanted) {
      problems << key + (wanted == u' ' ? ": a no-break space at \"" : ": an ordinary space at \"") + c + "\"";
    }
  }
}

// No blank before a closing sign or after an opening one; the wildcard "?" has one.
void russianSpaces(const QString& key, const QString& text, QStringList& problems) {
  // Starts at 1 because each test also reads the character before; a blank at the very start is
  // reported by verifyCharacters.
  for (qsizetype i = 1; i < text.size(); ++i) {
    const QChar c = text[i];
    const QChar before = text[i - 1];
    if (before == u' ' && QStringLiteral(",.:;!?)»").contains(c) && !(c == u'?' && wildcardTexts().contains(key))) {
      problems << key + ": a blank before \"" + c + "\"";
    }
    if (c == u' ' && (before == u'(' || before == u'«')) problems << key + ": a blank after \"" + before + "\"";
  }
}

void koreanSpaces(const QString& key, const QString& text, QStringList& problems) {
  if (text.contains(QStringLiteral("  "))) problems << key + ": two blanks in a row";
}

// Keyed by the table's locale name, so Chinese is found under "zh_CN" and not under "zh".
const QHash<QString, LanguageRules>& languageRules() {
  static const QHash<QString, LanguageRules> rules = [] {
    QHash<QString, LanguageRules> r;
    // English adds no rules of its own, but needs the entry: verifyMessageTable runs the shared
    // checks only for locales found here.
    r.insert("en", {});
    LanguageRules es;
    es.allowed = spanishCharacter;
    // spanishCharacter accepts these quotation marks in any text; this limits them to the listed
    // keys.
    es.reserved = {{QString::fromUtf8("«»"), {"disclaimerDesc", "mitmInstallSystemCaTip", "onDemandHelpSetupDetail"}},
                   {QString::fromUtf8("“”"), {"locationPermissionDesc", "disclaimerWarrantyContent"}}};
    es.extra = spanishSigns;
    r.insert("es", es);
    LanguageRules fr;
    fr.reserved = {{QStringLiteral("'"), {"httpRequestCleared", "httpRequestsMissing", "mitmScriptRisk", "originalUrl",
                                          "updateInstallFailed", "updateNotVerified"}}};
    // The last character is the narrow no-break space. frenchSpaces knows only U+00A0 and the
    // ordinary space, so the narrow one is ruled out here.
    fr.forbidden = QString::fromUtf8("\"“”\u202F");
    fr.extra = frenchSpaces;
    r.insert("fr", fr);
    LanguageRules ru;
    ru.allowed = russianCharacter;
    ru.extra = russianSpaces;
    r.insert("ru", ru);
    LanguageRules ko;
    ko.allowed = koreanCharacter;
    ko.reserved = {{QStringLiteral("\""), {"mitmInstallSystemCaTip", "disclaimerDesc"}},
                   {QStringLiteral("'"), {"sendFromPhonePermissionDenied"}},
                   {QString::fromUtf8("‘’"), {"addedRulesHelpProcessNote", "onDemandHelpSetupDetail"}},
                   {QString::fromUtf8("“”"), {"locationPermissionDesc", "disclaimerWarrantyContent"}}};
    // koreanCharacter lets through all printable ASCII, so these two signs have to be excluded
    // separately.
    ko.forbidden = QStringLiteral("!;");
    ko.maxLength = 269;
    ko.extra = koreanSpaces;
    r.insert("ko", ko);
    // Japanese and Chinese: full-width brackets, question marks and colons; a half-width "?"
    // is only ever the wildcard.
    LanguageRules ja;
    ja.reserved = {{QStringLiteral("?"), wildcardTexts()}};
    ja.forbidden = QString::fromUtf8("\"“”()!！");
    ja.noFinalFullStop = true;
    r.insert("ja", ja);
    LanguageRules zh;
    zh.reserved = {{QStringLiteral("?"), wildcardTexts()},
                   {QString::fromUtf8("“”"), {"qrcodeTooLongTip", "locationPermissionDesc"}}};
    zh.forbidden = QStringLiteral("\"()!");
    zh.moreLineFeeds = {"zavedoOutboundGlobalDescription", "zavedoOutboundRuleDescription"};
    zh.noFinalFullStop = true;
    r.insert("zh_CN", zh);
    return r;
  }();
  return rules;
}

// The rules of a language's fixed texts: what every table keeps (the legal texts' paragraphs,
// the progress texts' ellipsis, the product word, the blanks of the two fragments) and what
// the language's own typography allows.
void verifyCharacters(const MessageLookup& table, const LanguageRules& rules, QStringList& problems) {
  const QString where = table.localeName() + " ";
  const QString partyPopper = QString::fromUcs4(&kPartyPopper, 1);
  for (const QString& key : table.keys()) {
    const MessageEntry* entry = table.entry(key);
    // Messages with arguments are skipped, since their text depends on the values passed in.
    if (!entry->isFixedText()) continue;
    const QString text = entry->evaluate({});
    QStringList found;
    if (text.contains(u'\t') || text.contains(u'\r')) found << "a tab or carriage return";
    if (text.contains(u'{') || text.contains(u'}')) found << "a brace";
    if (legalTexts().contains(key)) {
      // Three line feeds in a row leave one at the start of the next paragraph, and a trailing
      // pair leaves an empty paragraph; `clean` is false for both even when the count is right.
      const QStringList paragraphs = text.split(QStringLiteral("\n\n"));
      const qsizetype wanted = key == QLatin1String("disclaimerPrivacyContent") ? 3 : 2;
      const bool clean = std::none_of(paragraphs.begin(), paragraphs.end(),
                                      [](const QString& p) { return p.isEmpty() || p.contains(u'\n'); });
      if (paragraphs.size() != wanted || !clean) found << QString("not %1 paragraphs").arg(wanted);
    } else if (text.contains(u'\n') && !rules.moreLineFeeds.contains(key)) {
      found << "a line break";
    }
    if (text.startsWith(u' ') && key != QLatin1String("entries")) found << "a leading blank";
    if (text.endsWith(u' ') && key != QLatin1String("connectivity")) found << "a trailing blank";
    if (text.contains(QStringLiteral("..."))) found << "three full stops";
    // Comparing two booleans with != reports both mistakes, an ellipsis that should not be there
    // and one that is missing; the message then tells which it was.
    if (text.endsWith(u'…') != progressTexts().contains(key)) {
      found << (text.endsWith(u'…') ? "\"…\" at the end of a text of no work in progress" : "no \"…\" at the end");
    }
    if (text.contains(QStringLiteral("VELDRA")) != productTexts().contains(key)) {
      found << (text.contains(QStringLiteral("VELDRA")) ? "the product word" : "no product word");
    }
    if (text.contains(partyPopper) && key != QLatin1String("zavedoActivationSuccessHint")) found << "the emoji";
    // French is left out because frenchSpaces checks where its no-break spaces stand.
    if (table.localeName() != QLatin1String("fr") && text.contains(kNoBreakSpace)) found << "a no-break space";
    for (const QChar c : rules.forbidden) {
      if (text.contains(c)) found << QStringLiteral("\"%1\"").arg(c);
    }
    for (const auto& [characters, keys] : rules.reserved) {
      for (const QChar c : characters) {
        if (text.contains(c) && !keys.contains(key)) found << QStringLiteral("\"%1\"").arg(c);
      }
    }
    if (rules.allowed) {
      // Goes by code points, not QChars, so the emoji reaches `allowed` as one value instead of
      // two surrogates.
      for (const char32_t c : text.toUcs4()) {
        if (c != U'\n' && !rules.allowed(c)) found << QStringLiteral("the character U+%1").arg(uint(c), 4, 16, QChar(u'0'));
      }
    }
    if (rules.noFinalFullStop && text.endsWith(u'.')) found << "a final \".\"";
    // size() counts UTF-16 units, so a character above 0xFFFF such as the emoji counts as two.
    if (rules.maxLength > 0 && text.size() > rules.maxLength) found << QString("more than %1 code units").arg(rules.maxLength);
    // A disallowed character that occurs several times in a text is reported once.
    found.removeDuplicates();
    for (const QString& f : found) problems << where + key + ": " + f;
    // These messages already begin with the key, so they are collected apart and only the locale
    // name is put in front.
    if (rules.extra) {
      QStringList more;
      rules.extra(key, text, more);
      for (const QString& m : more) problems << where + m;
    }
  }
}

}  // namespace

QStringList verifyMessageTable(const MessageLookup& table) {
  QStringList problems;
  const QString where = table.localeName() + " ";
  // Holds each key's index in the catalogue for the order check and its arity for the argument
  // check in the second loop.
  QHash<QString, std::pair<int, int>> catalogue;  // key -> (position, arity)
  int position = 0;
  for (const CatalogueKey& k : catalogueKeys()) catalogue.insert(q(k.key), {position++, k.arity});
  // The values point into the array that messageKeys() returns by reference, so nothing is copied
  // and the array must stay in place while `read` is used.
  QHash<QString, const MessageKeyShape*> read;
  for (const MessageKeyShape& keyInfo : messageKeys()) read.insert(q(keyInfo.key), &keyInfo);

  for (const CatalogueKey& k : catalogueKeys()) {
    const QString key = q(k.key);
    const MessageEntry* entry = table.entry(key);
    if (!entry) {
      problems << where + key + ": missing";
      continue;
    }
    const MessageKeyShape* shape = read.value(key);
    if (!shape) continue;  // no accessor: its arity is checked below
    const MessageKeyShape& keyInfo = *shape;
    if (keyInfo.form == MessageForm::plain) {
      if (!entry->isFixedText()) problems << where + key + ": expected a fixed text";
      continue;
    }
    QStringList expected;
    for (int i = 0; i < keyInfo.argCount; ++i) expected << q(keyInfo.args[i].name);
    // Compares the names as ordered lists: arguments are passed by position, so the right names in
    // another order would put values in the wrong places.
    if (entry->isFixedText() || entry->argNames() != expected) {
      problems << where + key + ": expected arguments (" + expected.join(", ") + "), found (" +
                      entry->argNames().join(", ") + ")";
      continue;
    }
    for (const QString& driver : entry->pluralArgs()) {
      const auto index = expected.indexOf(driver);
      // A text cannot serve as a count: evaluate would throw MessageArgumentError when the message
      // is shown, so the mismatch is reported here.
      if (keyInfo.args[index].type == ArgType::text) problems << where + key + ": plural by the text " + driver;
    }
  }
  int previous = -1;
  for (const QString& key : table.keys()) {
    const auto it = catalogue.constFind(key);
    if (it == catalogue.constEnd()) {
      problems << where + key + ": not a key of the catalogue";
      continue;
    }
    const auto [at, arity] = it.value();
    if (table.entry(key)->arity() != arity) {
      problems << where + key + ": takes " + QString::number(table.entry(key)->arity()) +
                      " arguments, the catalogue says " + QString::number(arity);
    }
    // Tables keep the catalogue's order so that they compare line by line.
    if (at < previous) problems << where + key + ": out of the catalogue's order";
    // Keeps the highest position seen so far. For positions 0, 5, 1, 2 both 1 and 2 are reported;
    // taking over the latest position instead would let 2 pass after 1.
    previous = std::max(previous, at);
  }
  // A table whose locale name has no rules gets the key, argument and order checks alone.
  if (const auto rules = languageRules().constFind(table.localeName()); rules != languageRules().constEnd()) {
    verifyCharacters(table, *rules, problems);
  }
  return problems;
}

}  // namespace veldra::intl
