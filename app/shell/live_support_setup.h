#pragma once
// Live support in the program: the web engine's platform (the engine itself starts only when
// support is first needed) and the exit step that shuts the clients and then the engine down.

#include <memory>

#include "state/container/provider.h"

namespace veldra {
struct ZAvedoSupportPlatform;
class LibrarySupportEngine;
}  // namespace veldra

namespace veldra::shell {

// The process's engine (made on first call; its library is loaded when a page load needs it).
std::shared_ptr<LibrarySupportEngine> programSupportEngine();
// The override of the platform provider for the program's container.
state::Override liveSupportPlatformOverride();
// The engine takes the container's theme (light or dark) when it starts.
void followThemeInSupportEngine(state::Container& container);
// Shuts every live-support client of the container down, then the engine (the exit's step).
QCoro::Task<void> shutdownLiveSupport(state::Container& container);

}  // namespace veldra::shell
