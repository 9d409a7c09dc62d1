#pragma once
// UTF-8 ↔ UTF-16 for the Qt-free Windows units (include it from *_win.cpp files only).

#include <windows.h>

#include <string>
#include <string_view>

namespace veldra::platform {

inline std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// UTF-16 → UTF-8. With `strict`, text that is not valid UTF-16 (an unpaired surrogate) gives
// the empty string instead of replacement characters.
inline std::string narrow(std::wstring_view w, bool strict = false) {
  if (w.empty()) return {};
  const DWORD flags = strict ? WC_ERR_INVALID_CHARS : 0;
  const int n = WideCharToMultiByte(CP_UTF8, flags, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, flags, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace veldra::platform
