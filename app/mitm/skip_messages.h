#pragma once
// The user's text for a skipped module line, from the message tables.

#include <QString>

#include "l10n/app_localizations.h"
#include "mitm/module_translator.h"

namespace veldra {

QString mitmSkipMessage(const AppLocalizations& l10n, const MitmModuleSkip& skip);

}  // namespace veldra
