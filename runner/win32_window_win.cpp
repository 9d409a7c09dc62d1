#include "runner/win32_window_win.h"

#include <dwmapi.h>

#include "runner/startup_handoff_win.h"

namespace veldra::runner::win {

namespace {

constexpr int kIconResource = 101;
constexpr UINT kDefaultDpi = 96;
// Not in every SDK's headers.
constexpr DWORD kImmersiveDarkModeAttribute = 20;
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

void setDarkModeAttribute(HWND window, BOOL dark) {
  DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark));
}

// The monitor's DPI from the system's per-monitor query where it exists (Windows 8.1 on),
// else the screen's.
UINT monitorDpi(HMONITOR monitor) {
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  if (HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
    auto query = reinterpret_cast<GetDpiForMonitorFn>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    UINT x = 0, y = 0;
    const bool read = query && SUCCEEDED(query(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && x > 0;
    FreeLibrary(shcore);
    if (read) return x;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? UINT(dpi) : kDefaultDpi;
}

// Looked up by name: systems before Windows 10 1607 have no such function. True when it
// was there and called.
bool enableNonClientDpiScaling(HWND window) {
  using EnableFn = BOOL(WINAPI*)(HWND);
  HMODULE user32 = LoadLibraryW(L"User32.dll");
  if (!user32) return false;
  auto enable = reinterpret_cast<EnableFn>(
      reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
  if (enable) enable(window);
  FreeLibrary(user32);
  return enable != nullptr;
}

void fillWithContent(HWND frame, HWND content) {
  RECT client{};
  GetClientRect(frame, &client);
  MoveWindow(content, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
}

}  // namespace

int Win32Window::liveWindows_ = 0;
bool Win32Window::classRegistered_ = false;
Win32Window::DarkModeSetter Win32Window::darkModeSetter = &setDarkModeAttribute;

RECT scaledFrame(LogicalPoint origin, LogicalSize size, UINT dpi) {
  const double scale = double(dpi) / kDefaultDpi;
  const int x = int(origin.x * scale);
  const int y = int(origin.y * scale);
  return RECT{x, y, x + int(size.width * scale), y + int(size.height * scale)};
}

Win32Window::Win32Window() { ++liveWindows_; }

Win32Window::~Win32Window() {
  --liveWindows_;
  closeWindow();
}

bool Win32Window::openWindow(const std::wstring& title, LogicalPoint origin, LogicalSize size) {
  closeWindow();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!classRegistered_) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &Win32Window::windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    windowClass.lpszClassName = kHostWindowClass;
    RegisterClassExW(&windowClass);
    classRegistered_ = true;
  }
  const HMONITOR monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
  const RECT frame = scaledFrame(origin, size, monitorDpi(monitor));
  HWND window = CreateWindowExW(0, kHostWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, frame.left, frame.top,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, this);
  if (!window) return false;
  applySystemTheme(window);
  return onCreated();
}

void Win32Window::closeWindow() {
  onDestroyed();
  if (window_) {
    HWND window = window_;
    window_ = nullptr;
    DestroyWindow(window);
  }
  // Refused while a frame of the class is still on its way out (inside its destroy message);
  // the destroying call comes back here once it is gone.
  if (liveWindows_ == 0 && classRegistered_ && UnregisterClassW(kHostWindowClass, GetModuleHandleW(nullptr))) {
    classRegistered_ = false;
  }
}

void Win32Window::setContentWindow(HWND content) {
  content_ = content;
  SetParent(content, window_);
  fillWithContent(window_, content);
  SetFocus(content);
}

RECT Win32Window::clientRect() const {
  RECT client{};
  if (window_) GetClientRect(window_, &client);
  return client;
}

void Win32Window::applySystemTheme(HWND window) {
  DWORD light = 0;
  DWORD size = sizeof(light);
  if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light,
                   &size) != ERROR_SUCCESS) {
    return;
  }
  darkModeSetter(window, light == 0 ? TRUE : FALSE);
}

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->askedForNonClientDpiScaling_ = enableNonClientDpiScaling(window);
    self->window_ = window;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    return self->handleMessage(window, message, wparam, lparam);
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      // The frame is already going: it is not destroyed a second time.
      window_ = nullptr;
      closeWindow();
      if (exitOnClose_) PostQuitMessage(0);
      return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE:
      if (content_) fillWithContent(window, content_);
      return 0;
    case WM_ACTIVATE:
      if (content_) SetFocus(content_);
      return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
      applySystemTheme(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace veldra::runner::win
