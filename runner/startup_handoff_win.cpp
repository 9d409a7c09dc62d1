#include "runner/startup_handoff_win.h"

namespace veldra::runner::win {

namespace {

DWORD ownerOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

std::wstring startupMutexName() {
  // One mutex per user session: other users' starts never wait on it.
  return L"Local\\VELDRA-startup";
}

}  // namespace

HANDLE acquireStartupMutex() {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, startupMutexName().c_str());
  if (!mutex) return nullptr;
  const DWORD wait = WaitForSingleObject(mutex, INFINITE);
  if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) return mutex;
  CloseHandle(mutex);  // continue without it
  return nullptr;
}

void releaseStartupMutex(HANDLE mutex) {
  if (!mutex) return;
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

HWND findRunningWindow() { return FindWindowW(kHostWindowClass, nullptr); }

bool activateWindow(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  return SetForegroundWindow(window) != FALSE;
}

bool isWindowExiting(HWND window) { return GetPropW(window, kExitingProperty) != nullptr; }

bool sendLaunch(HWND window, const std::vector<std::string>& arguments) {
  std::string payload;
  for (const std::string& argument : arguments) {
    payload += argument;
    payload.push_back('\0');
  }
  COPYDATASTRUCT data{kLaunchCopyTag, static_cast<DWORD>(payload.size()), payload.data()};
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000, &answer) !=
             0 &&
         answer != 0;
}

std::vector<std::string> launchArgumentsOf(const COPYDATASTRUCT& data) {
  std::vector<std::string> out;
  if (data.dwData != kLaunchCopyTag || !data.lpData) return out;
  const char* bytes = static_cast<const char*>(data.lpData);
  std::string current;
  for (DWORD i = 0; i < data.cbData; ++i) {
    if (bytes[i] == '\0') {
      out.push_back(current);
      current.clear();
    } else {
      current.push_back(bytes[i]);
    }
  }
  return out;
}

int handOffToRunningInstance(const std::vector<std::string>& arguments) {
  for (;;) {
    HWND window = findRunningWindow();
    if (!window) return -1;
    const DWORD owner = ownerOf(window);
    if (owner == 0) continue;  // the window is gone
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, owner);
    if (ownerOf(window) != owner) {  // the handle was reused by another process's window
      if (process) CloseHandle(process);
      continue;
    }
    const bool activated = activateWindow(window);
    const bool sameOwner = ownerOf(window) == owner;
    if (sameOwner && !isWindowExiting(window)) {
      const int code = activated && sendLaunch(window, arguments) ? 0 : 1;
      if (process) CloseHandle(process);
      return code;
    }
    if (process) {
      const DWORD wait = WaitForSingleObject(process, INFINITE);
      CloseHandle(process);
      if (wait != WAIT_OBJECT_0) return 1;
      continue;
    }
    if (sameOwner) return 1;
  }
}

}  // namespace veldra::runner::win
