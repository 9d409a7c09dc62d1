#pragma once
// The operating-system error code behind a failed core launch, for the texts that explain
// a launch Windows refused by application-control policy.

#include <QString>

#include <exception>
#include <optional>

namespace veldra {

// A lifecycle failure: its cause's code; a refused process start: its code when not 0; the
// helper's "processLaunchFailed": details' "osError", else "os error N" in its message.
std::optional<qint64> launchOsError(const std::exception& error);
std::optional<qint64> launchOsError(std::exception_ptr error);
// The code is one that Windows gives a launch blocked by policy (225, 577, 1260).
bool isPolicyBlockedLaunch(std::exception_ptr error);
// Hands launchOsError to the user-facing error texts.
void installCoreLaunchPolicy();

}  // namespace veldra
