#pragma once
// A locale as the interface resolves it: a language, an optional script and an optional
// region. Reading the language or region gives a deprecated subtag's preferred value.

#include <QList>
#include <QString>

#include <optional>

namespace veldra {

struct Locale {
  QString language;
  std::optional<QString> script;
  std::optional<QString> region;  // present but empty is not the same as absent

  // Language and region with deprecated subtags replaced ("iw" -> "he", "DD" -> "DE").
  QString languageCode() const;
  std::optional<QString> regionCode() const;
  // "zh_CN", "sr_Latn_RS", "en": subtags joined by "_", empty ones left out.
  QString toString() const;

  bool operator==(const Locale& other) const {
    return languageCode() == other.languageCode() && script == other.script && regionCode() == other.regionCode();
  }
};

// The locales that have a table, in the order the system lists them: en, es, fr, ja, ko,
// ru without a region, then zh with region CN.
const QList<Locale>& supportedLocales();

// True when the locale's language is the language of a supported locale.
bool isSupportedLocale(const Locale& locale);

// The locale to load: the first preferred locale matched, in this order, exactly, by
// language and script, by language and region, by language alone; else one matched by
// region alone; else the first supported locale.
Locale resolveLocale(const QList<Locale>& preferred, const QList<Locale>& supported = supportedLocales());

// The locale name a load registers ("zh_CN", "en"); a present but empty region gives the
// language alone.
QString localeNameFor(const Locale& locale);

}  // namespace veldra
