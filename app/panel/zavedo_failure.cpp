/*
 * Maps each failure kind to the localised text shown for it.
 */
#include "panel/zavedo_failure.h"

#include "l10n/app_localizations.h"

namespace veldra {

QString zavedoFailureLabel(const AppLocalizations& l10n, ZAvedoFailure failure) {
  switch (failure) {
    case ZAvedoFailure::credentials: return l10n.zavedoCredentialsError();
    case ZAvedoFailure::unauthorized: return l10n.zavedoSessionExpired();
    case ZAvedoFailure::network: return l10n.zavedoNetworkError();
    case ZAvedoFailure::response: return l10n.zavedoResponseError();
    case ZAvedoFailure::storage: return l10n.zavedoStorageError();
    case ZAvedoFailure::profile: return l10n.zavedoProfileError();
    case ZAvedoFailure::uncertain: return l10n.zavedoUncertain();
  }
  // Reached only by a value outside the enumeration. Without a default case, compilers can warn
  // when a new kind lacks a label.
  return l10n.zavedoResponseError();
}

}  // namespace veldra
