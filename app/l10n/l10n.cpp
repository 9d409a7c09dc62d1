#include "l10n/l10n.h"

#include "l10n/intl/messages_all.h"
#include "l10n/qt_translations.h"

namespace veldra {

AppLocalizations AppLocalizations::load(const Locale& locale) {
  const QString name = localeNameFor(locale);
  // A name without a table still proceeds: its texts fall back to English.
  intl::initializeMessages(name);
  intl::setCurrentDefaultLocale(name);
  intl::currentMessageRegistry().instanceLoaded = true;
  return AppLocalizations();
}

AppLocalizations loadStartupLocale(const std::optional<Locale>& stored, const Locale& systemPrimary) {
  return AppLocalizations::load(stored.value_or(systemPrimary));
}

Locale loadResolvedLocale(const std::optional<Locale>& stored, const QList<Locale>& systemPreferred) {
  const Locale resolved = resolveLocale(stored ? QList<Locale>{*stored} : systemPreferred);
  const AppLocalizationDelegate delegate;
  // The accessor's delegate and the UI kit's texts delegate each load the locale, then the
  // toolkit's own texts (Qt's dialogs and buttons) follow it.
  for (int i = 0; i < 2; ++i) {
    if (delegate.isSupported(resolved)) delegate.load(resolved);
  }
  loadQtTranslations(resolved);
  return resolved;
}

}  // namespace veldra
