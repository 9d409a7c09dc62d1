#pragma once
// Operating-system questions around a core launch, Qt-free: is a process still alive, and
// the child-side set-up of a directly launched core.

#include <cstdint>

namespace veldra {

namespace platform {
// Ids of 0 or less are never alive; a process that cannot be queried for other reasons
// than "no such process" counts as alive.
bool isProcessAlive(std::int64_t pid);
// Runs in the child between fork and exec: the core dies with the application.
void prepareCoreChild();
}  // namespace platform

}  // namespace veldra
