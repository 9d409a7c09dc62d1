// The program's Win32 frame exercised for real (run under Wine by the cross-check, with its
// null graphics driver and a prefix whose screen reads 144 DPI): the class's life by live
// count, hidden creation scaled by DPI, the theme, the content window on size and
// activation, the DPI change and the quit on close. Prints "N passed, N failed".

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "runner/startup_handoff_win.h"
#include "runner/win32_window_win.h"
#include "tests/windows/check_tally.h"

using namespace veldra::runner::win;

using veldra::wine_check::check;

namespace {

std::string text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top) + ")";
}

bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool classExists() {
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  return GetClassInfoExW(GetModuleHandleW(nullptr), kHostWindowClass, &info) != FALSE;
}

// What the frame asked of the dark-mode attribute (Wine cannot read it back).
std::vector<BOOL> darkModeCalls;
void recordDarkMode(HWND, BOOL dark) { darkModeCalls.push_back(dark); }

constexpr wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

void setLightTheme(const DWORD* value) {
  if (!value) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
    return;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof(*value));
    RegCloseKey(key);
  }
}

// True when a quit message with `code` is waiting (it is taken from the queue).
bool quitPosted(WPARAM code) {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) return message.wParam == code;
    DispatchMessageW(&message);
  }
  return false;
}

class RefusingWindow : public Win32Window {
 protected:
  bool onCreated() override { return false; }
};

void scaling() {
  struct Case {
    UINT dpi;
    RECT expected;
  };
  for (const Case& c : {Case{96, {10, 10, 1290, 730}}, Case{120, {12, 12, 1612, 912}}, Case{144, {15, 15, 1935, 1095}}}) {
    const RECT r = scaledFrame({10, 10}, {1280, 720}, c.dpi);
    check(sameRect(r, c.expected), "at " + std::to_string(c.dpi) + " DPI the frame is " + text(r));
  }
  check(sameRect(scaledFrame({3, 3}, {101, 101}, 144), RECT{4, 4, 155, 155}), "scaled values are truncated toward zero");
}

void classLife() {
  check(!classExists(), "no class before the first frame");
  auto first = std::make_unique<Win32Window>();
  auto second = std::make_unique<Win32Window>();
  check(first->openWindow(L"VELDRA", {10, 10}, {1280, 720}), "the first frame opens");
  check(classExists() && Win32Window::classRegistered(), "the class is registered with it");
  check(second->openWindow(L"VELDRA", {10, 10}, {640, 480}), "a second frame opens");
  check(FindWindowW(kHostWindowClass, nullptr) != nullptr, "a later start finds the frame by its class");
  first.reset();
  check(classExists(), "the class stays while a frame object lives");
  second->closeWindow();
  check(classExists(), "a closed frame whose object lives keeps the class");
  second.reset();
  check(!classExists() && !Win32Window::classRegistered(), "the class goes with the last frame object");
  RefusingWindow refusing;
  check(!refusing.openWindow(L"VELDRA", {10, 10}, {1280, 720}), "a frame that its hook refuses fails the open");
}

void creation() {
  Win32Window frame;
  check(frame.openWindow(L"VELDRA", {10, 10}, {1280, 720}), "the frame opens");
  HWND window = frame.window();
  check(!IsWindowVisible(window), "the frame is created hidden");
  wchar_t title[32] = {};
  GetWindowTextW(window, title, 32);
  check(std::wstring(title) == L"VELDRA", "the frame has its title");
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  check((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW && !(style & WS_VISIBLE), "the overlapped-window style");
  RECT placed{};
  GetWindowRect(window, &placed);
  // The null driver's screen is 1024 x 768, which bounds the size; the origin is as scaled.
  check(placed.left == 15 && placed.top == 15, "at 144 DPI the frame stands at (15,15): " + text(placed));
  check(frame.askedForNonClientDpiScaling(), "the frame asked for non-client DPI scaling as it was created");
}

void theme() {
  Win32Window::darkModeSetter = &recordDarkMode;
  const DWORD dark = 0, light = 1;
  struct Case {
    const DWORD* value;
    std::vector<BOOL> calls;
    const char* name;
  };
  for (const Case& c : {Case{&dark, {TRUE}, "AppsUseLightTheme 0 makes the frame dark"},
                        Case{&light, {FALSE}, "AppsUseLightTheme 1 keeps it light"},
                        Case{nullptr, {}, "a missing value leaves the frame unchanged"}}) {
    setLightTheme(c.value);
    darkModeCalls.clear();
    Win32Window frame;
    frame.openWindow(L"VELDRA", {10, 10}, {1280, 720});
    check(darkModeCalls == c.calls, c.name);
  }
  Win32Window frame;
  frame.openWindow(L"VELDRA", {10, 10}, {1280, 720});
  setLightTheme(&dark);
  darkModeCalls.clear();
  SendMessageW(frame.window(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
  check(darkModeCalls == std::vector<BOOL>{TRUE}, "switching to dark turns the frame dark at the colourisation change");
  setLightTheme(nullptr);
  darkModeCalls.clear();
  SendMessageW(frame.window(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
  check(darkModeCalls.empty(), "without the value the colourisation change changes nothing");
}

void content() {
  Win32Window frame;
  frame.openWindow(L"VELDRA", {10, 10}, {1280, 720});
  HWND window = frame.window();
  HWND holder = CreateWindowExW(0, L"STATIC", L"holder", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND view = CreateWindowExW(0, L"STATIC", L"view", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, holder, nullptr, nullptr,
                              nullptr);
  frame.setContentWindow(view);
  const auto childRect = [&] {
    RECT r{};
    GetWindowRect(view, &r);
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  check(GetParent(view) == window, "the content window becomes the frame's child");
  check(sameRect(childRect(), frame.clientRect()), "it fills the client area: " + text(childRect()));
  check(GetFocus() == view, "it has the keyboard focus");

  SetWindowPos(window, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT client = frame.clientRect();
  check(client.right > 0 && sameRect(childRect(), client), "a resized frame resizes it to " + text(client));

  SetFocus(window);
  check(GetFocus() == window, "the focus moved away");
  SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
  check(GetFocus() == view, "activating the frame puts the focus back on it");

  const HWND active = GetActiveWindow();
  RECT suggested{100, 120, 100 + 640, 120 + 480};
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
  RECT placed{};
  GetWindowRect(window, &placed);
  check(sameRect(placed, suggested), "a DPI change takes the suggested rectangle: " + text(placed));
  check(GetActiveWindow() == active && !IsWindowVisible(window), "without activating or showing the frame");
  check(sameRect(childRect(), frame.clientRect()), "and the content follows");
  DestroyWindow(holder);
}

void closing() {
  quitPosted(0);  // nothing left from before
  {
    Win32Window frame;
    frame.openWindow(L"VELDRA", {10, 10}, {1280, 720});
    DestroyWindow(frame.window());
    check(frame.window() == nullptr, "a destroyed frame forgets its handle");
    check(!quitPosted(0), "without exit-on-close the loop goes on");
  }
  Win32Window frame;
  frame.setExitOnClose(true);
  frame.openWindow(L"VELDRA", {10, 10}, {1280, 720});
  SendMessageW(frame.window(), WM_CLOSE, 0, 0);
  check(frame.window() == nullptr, "closing destroys the frame");
  check(quitPosted(0), "with exit-on-close the loop ends with code 0");
}

}  // namespace

int main() {
  // As the program's manifest makes it: aware of each monitor's DPI.
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  if (auto set = reinterpret_cast<SetContextFn>(
          reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")))) {
    set(reinterpret_cast<HANDLE>(-4) /* per monitor, version 2 */);
  }
  scaling();
  classLife();
  creation();
  theme();
  content();
  closing();
  return veldra::wine_check::tally();
}
