/*
 * Reads Windows error codes and turns them into UTF-8 message text without the line end and final
 * full stop that system messages carry.
 */
#include <windows.h>

#include "helper_error.h"
#include "text_win.h"

namespace veldra::helper {

std::string osErrorMessage(int32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring(L"Unknown error");
  if (buffer) LocalFree(buffer);
  // Stops after one full stop: "Access is denied." with its line end becomes "Access is denied",
  // and an earlier dot would stay.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.')) {
    if (text.back() == L'.') { text.pop_back(); break; }
    text.pop_back();
  }
  return toUtf8(text);
}

int32_t lastOsError() { return static_cast<int32_t>(GetLastError()); }

}  // namespace veldra::helper
