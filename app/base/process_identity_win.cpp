#include "base/process_identity.h"

namespace veldra::platform {

// The engine's sandbox there makes no such demand of the account.
bool runsAsSuperuserOrWithMixedIds() { return false; }

}  // namespace veldra::platform
