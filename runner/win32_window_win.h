#pragma once
// The program's top-level frame on Windows: a plain Win32 window that registers its class
// while any frame object lives, is created hidden and scaled for its monitor's DPI, follows
// the user's light or dark application theme, keeps one content window sized to its client
// area and focused, and can end the message loop when it is destroyed. Qt-free.

#include <windows.h>

#include <string>

namespace veldra::runner::win {

struct LogicalPoint {
  int x = 0;
  int y = 0;
};
struct LogicalSize {
  int width = 0;
  int height = 0;
};

// The frame in physical pixels: each of origin and size times dpi / 96, truncated toward zero.
RECT scaledFrame(LogicalPoint origin, LogicalSize size, UINT dpi);

class Win32Window {
 public:
  Win32Window();
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Destroys an earlier frame of this object, then creates the frame hidden at `origin` with
  // `size` (logical pixels, scaled for the monitor nearest the origin) and the user's theme.
  // False when the frame cannot be created or `onCreated` refuses it.
  bool openWindow(const std::wstring& title, LogicalPoint origin, LogicalSize size);
  // Runs `onDestroyed` and destroys the frame; the class goes with the last frame object.
  void closeWindow();
  // The child becomes the frame's, sized to its whole client area and focused.
  void setContentWindow(HWND content);
  void setExitOnClose(bool exitOnClose) { exitOnClose_ = exitOnClose; }
  RECT clientRect() const;
  HWND window() const { return window_; }
  HWND contentWindow() const { return content_; }
  // Whether the frame asked the system to scale its non-client area with the DPI (a system
  // without that function is not asked, and the frame works without it).
  bool askedForNonClientDpiScaling() const { return askedForNonClientDpiScaling_; }

  // "AppsUseLightTheme" of the current user: 0 makes the frame dark, any other value light;
  // a value that cannot be read leaves the frame as it is.
  static void applySystemTheme(HWND window);
  // How the immersive dark-mode attribute is set (the desktop window manager's by default).
  using DarkModeSetter = void (*)(HWND window, BOOL dark);
  static DarkModeSetter darkModeSetter;
  static bool classRegistered() { return classRegistered_; }

  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 protected:
  virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // True keeps the new frame.
  virtual bool onCreated() { return true; }
  virtual void onDestroyed() {}

 private:
  HWND window_ = nullptr;
  HWND content_ = nullptr;
  bool exitOnClose_ = false;
  bool askedForNonClientDpiScaling_ = false;
  static int liveWindows_;
  static bool classRegistered_;
};

}  // namespace veldra::runner::win
