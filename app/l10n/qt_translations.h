#pragma once
// Qt's own texts (the file dialog, standard buttons) in the program's language: the
// translations of Qt's base module that the system ships, swapped on each change of the
// language. English, and a language the system has no translations for, leave Qt's texts
// in English.

#include "l10n/locale.h"

namespace veldra {

// Installs Qt's translations for the locale's table language, in place of the previous
// ones; false when the system has none for it. Needs the application instance.
bool loadQtTranslations(const Locale& locale);

}  // namespace veldra
