#pragma once
// One short user text for a network failure: of the application's HTTP client, of the
// transport beneath it, or of a request the core made for the application.

#include <QString>

#include <exception>
#include <functional>
#include <optional>

#include "base/json.h"
#include "l10n/app_localizations.h"

namespace veldra {

// What a failed core call carries; the core layer reads its own exception type into it.
struct CoreFailureFacts {
  QString code;
  QString message;
  std::optional<Json> details;
};
using CoreFailureReader = std::function<std::optional<CoreFailureFacts>(const std::exception&)>;
void setCoreFailureReader(CoreFailureReader reader);

// The user text of a recognised network failure; none for anything else. Never throws.
std::optional<QString> networkErrorMessage(const std::exception& error, const AppLocalizations& l10n);

// Installs networkErrorMessage as the first rule of userFacingErrorMessage.
void installNetworkErrorTexts();

}  // namespace veldra
