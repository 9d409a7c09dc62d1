#pragma once
// Every accessor of AppLocalizations as a callable over an argument list (generated).

#include <functional>
#include <vector>

#include "l10n/app_localizations.h"
#include "l10n/intl/message_lookup.h"
#include "l10n/message_keys.h"

namespace veldra::test {

struct AccessorCall {
  const char* key;
  std::vector<intl::ArgType> types;
  std::function<QString(const AppLocalizations&, const intl::MessageArgs&)> call;
};

const std::vector<AccessorCall>& accessorCalls();

}  // namespace veldra::test
