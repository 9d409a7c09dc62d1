#pragma once
// Live support in the program: the web engine's platform (the engine itself starts only when
// support is first needed) and the exit step that shuts the clients and then the engine down.

#include <memory>

#include "state/container/provider.h"

namespace veldra {
struct ZAvedoSupportPlatform;
class WebEngineSupportEngine;
}  // namespace veldra

namespace veldra::shell {

// The process's engine (made on first call; nothing of it runs until a page is needed).
std::shared_ptr<WebEngineSupportEngine> programSupportEngine();
// The override of the platform provider for the program's container.
state::Override liveSupportPlatformOverride();
// Shuts every live-support client of the container down, then the engine (the exit's step).
QCoro::Task<void> shutdownLiveSupport(state::Container& container);

}  // namespace veldra::shell
