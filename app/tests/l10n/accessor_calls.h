#pragma once
// Every accessor of AppLocalizations as a callable over an argument list (generated).

#include <vector>

#include "l10n/app_localizations.h"
#include "l10n/intl/message_lookup.h"
#include "l10n/message_keys.h"

namespace veldra::test {

struct AccessorCall {
  const char* key;
  std::vector<intl::ArgType> types;
  // A plain function: each of the thousand calls as a std::function was a template of its own,
  // most of the unit's compile time.
  QString (*call)(const AppLocalizations&, const intl::MessageArgs&);
};

const std::vector<AccessorCall>& accessorCalls();

}  // namespace veldra::test
