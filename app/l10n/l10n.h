#pragma once
// Loading a language: the delegate the interface toolkit is given for AppLocalizations,
// and the two entry points the shell calls (the start-up load before the first frame, and
// the load of each locale the toolkit resolves from the setting or the system's list).

#include <QList>

#include <optional>

#include "l10n/app_localizations.h"
#include "l10n/locale.h"

namespace veldra {

class AppLocalizationDelegate {
 public:
  AppLocalizations load(const Locale& locale) const { return AppLocalizations::load(locale); }
  bool isSupported(const Locale& locale) const { return isSupportedLocale(locale); }
  bool shouldReload(const AppLocalizationDelegate&) const { return false; }
  static const QList<Locale>& supportedLocales() { return veldra::supportedLocales(); }
};

// Start-up: loads the stored locale, or the system's primary one, without resolution; a
// locale without a table still becomes the default locale (texts then read English).
AppLocalizations loadStartupLocale(const std::optional<Locale>& stored, const Locale& systemPrimary);

// What the toolkit does on each change of the setting or of the system's preferred
// locales: resolves the setting's locale (or, without one, the preferred list) against
// the supported list and loads it for both application delegates and for Qt's own texts.
// Returns the locale.
Locale loadResolvedLocale(const std::optional<Locale>& stored, const QList<Locale>& systemPreferred);

}  // namespace veldra
