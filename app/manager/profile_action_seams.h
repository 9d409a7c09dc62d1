#pragma once
// The profile actions' reach into the running program's interface: the file picker and the
// QR-code image picker of the add menu, and the prompt for an encrypted profile's age key.
#include "state/container/provider.h"

namespace veldra::manager {

// Fills `actions::profileActionSeamsProvider` for the container it is given to.
state::Override programProfileActionSeams();

}  // namespace veldra::manager
