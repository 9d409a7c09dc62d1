#pragma once
// The kit's own texts (back, cancel, copy, …) from the application's message tables, read
// at each call so they follow the loaded language.

#include "orvia_ui/theme/ui_localizations.h"

namespace veldra {

const orvia::UiLocalizations& appUiLocalizations();

}  // namespace veldra
