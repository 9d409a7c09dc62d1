/*
 * Normalises locales and picks the supported one that best fits a preference list. Comparisons and
 * names go through languageCode() and regionCode(), so a deprecated subtag matches its
 * replacement. resolveLocale indexes the supported locales under progressively looser keys, then
 * walks the preferred ones in rank order. localeNameFor turns a locale into the name used to
 * register and select a table.
 */
#include "l10n/locale.h"

#include <QHash>

#include "l10n/intl/locale_names.h"

namespace veldra {

namespace {

QString preferredSubtag(const QString& subtag, const QHash<QString, QString>& replacements) {
  return replacements.value(subtag, subtag);
}

}  // namespace

QString Locale::languageCode() const {
  static const QHash<QString, QString> deprecated{{"in", "id"}, {"iw", "he"}, {"mo", "ro"}};
  return preferredSubtag(language, deprecated);
}

std::optional<QString> Locale::regionCode() const {
  static const QHash<QString, QString> deprecated{{"BU", "MM"}, {"DD", "DE"}, {"ZR", "CD"}};
  // An absent region stays absent, while an empty one passes through as an empty string;
  // localeNameFor depends on the difference.
  if (!region) return std::nullopt;
  return preferredSubtag(*region, deprecated);
}

QString Locale::toString() const {
  QString out = languageCode();
  if (script && !script->isEmpty()) out += u'_' + *script;
  if (const auto r = regionCode(); r && !r->isEmpty()) out += u'_' + *r;
  return out;
}

const QList<Locale>& supportedLocales() {
  static const QList<Locale> locales{{"en"}, {"es"}, {"fr"}, {"ja"}, {"ko"}, {"ru"},
                                     {"zh", std::nullopt, QStringLiteral("CN")}};
  return locales;
}

// Script and region are ignored: zh_TW counts as supported because zh_CN is in the list.
bool isSupportedLocale(const Locale& locale) {
  const QString language = locale.languageCode();
  for (const Locale& s : supportedLocales()) {
    if (s.languageCode() == language) return true;
  }
  return false;
}

Locale resolveLocale(const QList<Locale>& preferred, const QList<Locale>& supported) {
  if (supported.isEmpty()) return Locale{"en"};
  if (preferred.isEmpty()) return supported.first();
  // Missing parts keep their place as empty strings: zh_CN has the full key "zh__CN", so a region
  // cannot be mistaken for a script.
  auto key = [](std::initializer_list<QString> parts) { return QStringList(parts).join(u'_'); };
  // The first supported locale wins each key.
  QHash<QString, Locale> all, byLanguageScript, byLanguageRegion, byLanguage, byRegion;
  for (const Locale& s : supported) {
    const QString script = s.script.value_or(QString());
    const QString region = s.regionCode().value_or(QString());
    if (!all.contains(key({s.languageCode(), script, region}))) all.insert(key({s.languageCode(), script, region}), s);
    if (!byLanguageScript.contains(key({s.languageCode(), script}))) byLanguageScript.insert(key({s.languageCode(), script}), s);
    if (!byLanguageRegion.contains(key({s.languageCode(), region}))) byLanguageRegion.insert(key({s.languageCode(), region}), s);
    if (!byLanguage.contains(s.languageCode())) byLanguage.insert(s.languageCode(), s);
    if (!region.isEmpty() && !byRegion.contains(region)) byRegion.insert(region, s);
  }
  std::optional<Locale> languageMatch, regionMatch;
  for (qsizetype i = 0; i < preferred.size(); ++i) {
    const Locale& user = preferred[i];
    const QString language = user.languageCode();
    const QString script = user.script.value_or(QString());
    const QString region = user.regionCode().value_or(QString());
    if (const auto it = all.constFind(key({language, script, region})); it != all.constEnd()) return it.value();
    // Without this guard an absent script would give the key "zh_" and match a supported locale
    // that has no script, ahead of the region test.
    if (user.script) {
      if (const auto it = byLanguageScript.constFind(key({language, script})); it != byLanguageScript.constEnd()) {
        return it.value();
      }
    }
    if (user.region) {
      if (const auto it = byLanguageRegion.constFind(key({language, region})); it != byLanguageRegion.constEnd()) {
        return it.value();
      }
    }
    // A language match of a higher-ranked locale beats anything this one could add.
    if (languageMatch) return *languageMatch;
    if (const auto it = byLanguage.constFind(language); it != byLanguage.constEnd()) {
      languageMatch = it.value();
      // The first locale's language match counts at once unless the next locale has the
      // same language and may match better.
      const bool nextSameLanguage = i + 1 < preferred.size() && preferred[i + 1].languageCode() == language;
      // For en_GB followed by fr, English is returned at once. For two locales of the same
      // language, the second is first tried for a closer match.
      if (i == 0 && !nextSameLanguage) return *languageMatch;
    }
    if (!regionMatch && user.region) {
      // Weakest match, kept from the highest-ranked locale that has one and used only if no
      // language matches: de_CN alone resolves to zh_CN.
      if (const auto it = byRegion.constFind(region); it != byRegion.constEnd()) regionMatch = it.value();
    }
  }
  if (languageMatch) return *languageMatch;
  if (regionMatch) return *regionMatch;
  return supported.first();
}

QString localeNameFor(const Locale& locale) {
  const auto region = locale.regionCode();
  // toString() would leave out an empty region but keep the script, so zh with script Hant and an
  // empty region would become "zh_Hant"; this branch gives "zh".
  const QString name = region && region->isEmpty() ? locale.languageCode() : locale.toString();
  return intl::canonicalizedLocale(name);
}

}  // namespace veldra
