#pragma once
// The service control handler (Windows): only the stop request does anything.

#include <windows.h>

namespace veldra::helper {

// `context` is the ShutdownSignal the stop request sets.
DWORD WINAPI handleServiceControl(DWORD control, DWORD eventType, LPVOID eventData, LPVOID context);

}  // namespace veldra::helper
