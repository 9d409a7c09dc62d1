#pragma once
// The desktop's session bus, looked for before anything of Qt's connects to it. Without one,
// D-Bus's own fallback runs `dbus-launch` for every connection (the accessibility bridge, the
// tray, the colour-scheme portal each asked: four launches a start, each leaving a bus
// behind); marked disabled instead, each of those connections fails at once.

#include <string>

namespace veldra::runner {

// Whether a session bus is there: an address given, or the user's bus socket in the runtime
// folder. When there is none the address is set to "disabled:" for this process and the
// programs it starts. `address` and `runtimeFolder` are the environment's values (empty when unset).
bool settleSessionBus(const std::string& address, const std::string& runtimeFolder);
// The same with this process's environment.
bool settleSessionBus();

}  // namespace veldra::runner
