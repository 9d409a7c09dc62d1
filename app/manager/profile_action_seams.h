#pragma once
// The profile actions' reach into the running program: the file picker and the QR-code image
// picker of the add menu, the prompt for an encrypted profile's age key, the root navigator,
// and the provider actions (re-applying a custom profile that uses a changed profile as a
// proxy provider, fetching and storing rule providers).
#include "state/container/provider.h"

namespace veldra::manager {

// Set on the widget that shows the profiles page: returning to the first route after adding
// a profile keeps the route that holds it.
inline constexpr char kProfilesPageProperty[] = "veldraProfilesPage";

// Fills `actions::profileActionSeamsProvider` for the container it is given to.
state::Override programProfileActionSeams();

}  // namespace veldra::manager
