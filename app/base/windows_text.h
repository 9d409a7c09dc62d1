#pragma once
// UTF-8 ↔ UTF-16 for the Qt-free Windows units (include it from *_win.cpp files only).

#include <windows.h>

#include <string>

namespace veldra::platform {

inline std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

}  // namespace veldra::platform
