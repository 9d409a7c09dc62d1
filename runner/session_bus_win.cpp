#include "runner/session_bus.h"

namespace veldra::runner {

// Windows has no session bus to launch: nothing to settle.
bool settleSessionBus(const std::string&, const std::string&) { return true; }
bool settleSessionBus() { return true; }

}  // namespace veldra::runner
