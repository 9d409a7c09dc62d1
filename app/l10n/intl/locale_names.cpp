/*
 * Rewrites a locale name into less and less specific forms until one is known. verifiedLocale
 * drives the other functions, which are pure text transformations and do not check that a language
 * exists.
 */
#include "l10n/intl/locale_names.h"

#include "l10n/intl/messages_all.h"

namespace veldra::intl {

namespace {

// Position of the "-" or "_" after the language subtag (2 or 3 letters), or -1.
qsizetype separatorIndex(const QString& name) {
  // The size test comes first, so short or empty names are never read past their end.
  auto isSeparator = [&](qsizetype i) { return i < name.size() && (name[i] == u'-' || name[i] == u'_'); };
  if (isSeparator(2)) return 2;
  if (isSeparator(3)) return 3;
  return -1;
}

// Regions such as "us" become "US", while a script such as "Hans" has four letters and keeps its
// case.
QString upperIfShort(const QString& region) { return region.size() < 4 ? region.toUpper() : region; }

}  // namespace

QString canonicalizedLocale(const QString& name) {
  if (name == u"C") return QStringLiteral("en_ISO");
  if (name.size() <= 4) return name;
  const qsizetype sep = separatorIndex(name);
  if (sep < 0) return name;
  return name.left(sep) + u'_' + upperIfShort(name.mid(sep + 1));
}

QString languageAndRegionLocale(const QString& name) {
  if (name.size() <= 9) return name;
  const qsizetype sep = separatorIndex(name);
  if (sep < 0) return name;
  QString rest = name.mid(sep + 1);
  // Index 4 is the separator after a four-letter script: "Hans_CN" becomes "CN".
  if (rest.size() > 4 && (rest[4] == u'-' || rest[4] == u'_')) rest = rest.mid(5);
  return name.left(sep) + u'_' + upperIfShort(rest);
}

QString languageOnlyLocale(const QString& name) {
  if (name == u"invalid") return QStringLiteral("in");
  if (name.size() < 2) return name;
  const qsizetype sep = separatorIndex(name);
  // Without a separator only names of two or three letters count as a language code and are
  // lowered, "EN" to "en"; longer ones stay.
  if (sep < 0) return name.size() > 3 ? name : name.toLower();
  return name.left(sep).toLower();
}

QString deprecatedLocale(const QString& name) {
  static const QList<std::pair<QString, QString>> pairs{
      {QStringLiteral("iw"), QStringLiteral("he")},
      {QStringLiteral("fil"), QStringLiteral("tl")},
      {QStringLiteral("id"), QStringLiteral("in")},
      {QStringLiteral("no"), QStringLiteral("nb")}};
  for (const auto& [a, b] : pairs) {
    // Whole names are compared, so "iw_IL" passes through unchanged.
    if (name == a) return b;
    if (name == b) return a;
  }
  return name;
}

std::optional<QString> verifiedLocale(const std::optional<QString>& name,
                                      const std::function<bool(const QString&)>& isKnown,
                                      const std::function<std::optional<QString>(const QString&)>& onFailure) {
  const QString locale = name ? *name : currentDefaultLocale();
  if (isKnown(locale)) return locale;
  // The order is the preference, from most to least specific. The combined forms catch what a
  // single step misses: with only "he" known, "iw_IL" fails until it is cut to "iw" and then
  // swapped to "he".
  const QString candidates[] = {
      canonicalizedLocale(locale),
      languageAndRegionLocale(locale),
      languageOnlyLocale(locale),
      deprecatedLocale(locale),
      deprecatedLocale(languageOnlyLocale(locale)),
      deprecatedLocale(canonicalizedLocale(locale)),
      QStringLiteral("fallback"),
  };
  for (const QString& candidate : candidates) {
    if (isKnown(candidate)) return candidate;
  }
  // Receives the name as requested, not one of the rewritten forms.
  return onFailure(locale);
}

}  // namespace veldra::intl
