#pragma once
// The Windows start roads before any window exists: the startup mutex shared by every start
// of this user, and the hand-off of a launch to the instance whose window is up. Qt-free.

#include <windows.h>

#include <string>
#include <vector>

namespace veldra::runner::win {

// The class name of the program's top-level window: how a later start finds it.
inline constexpr wchar_t kHostWindowClass[] = L"UI_HOST_WIN32_WINDOW";
// Set on the window while its instance shuts down.
inline constexpr wchar_t kExitingProperty[] = L"VELDRA.exiting";
// WM_COPYDATA tag of a handed-over launch (its arguments, UTF-8, each ended by a zero byte).
inline constexpr ULONG_PTR kLaunchCopyTag = 0x56454C44;  // "VELD"

// The mutex, held once the wait ends by acquisition or abandonment; null when unavailable.
HANDLE acquireStartupMutex();
void releaseStartupMutex(HANDLE mutex);

HWND findRunningWindow();
bool activateWindow(HWND window);
bool isWindowExiting(HWND window);
bool sendLaunch(HWND window, const std::vector<std::string>& arguments);

// The hand-off loop: -1 when no instance runs (start one), else the exit code (0 handed
// over, 1 failed).
int handOffToRunningInstance(const std::vector<std::string>& arguments);

// The arguments of a WM_COPYDATA launch received by the running instance.
std::vector<std::string> launchArgumentsOf(const COPYDATASTRUCT& data);

}  // namespace veldra::runner::win
