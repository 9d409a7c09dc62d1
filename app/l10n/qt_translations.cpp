#include "l10n/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

#include "l10n/intl/locale_names.h"

namespace veldra {

namespace {

struct InstalledTranslations {
  QString name;  // the table name they were loaded for
  std::unique_ptr<QTranslator> translator;
};

InstalledTranslations& installed() {
  static InstalledTranslations state;
  return state;
}

}  // namespace

bool loadQtTranslations(const Locale& locale) {
  InstalledTranslations& current = installed();
  // The table's name ("zh_CN", "ja"), so that Chinese reads the simplified translations.
  const QString name = intl::canonicalizedLocale(localeNameFor(locale));
  if (name == current.name) return current.translator != nullptr;
  auto next = std::make_unique<QTranslator>();
  const bool found = name != QLatin1String("en") &&
                     next->load(QLocale(name), QStringLiteral("qtbase"), QStringLiteral("_"),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  // The new translations go in before the old ones leave, so no text passes through English.
  if (found) QCoreApplication::installTranslator(next.get());
  if (current.translator) QCoreApplication::removeTranslator(current.translator.get());
  current.translator = found ? std::move(next) : nullptr;
  current.name = name;
  return found;
}

}  // namespace veldra
