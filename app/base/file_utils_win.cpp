/*
 * Does the file work of a crash-safe replacement through the Win32 API, turning UTF-8 paths into
 * wide ones for each call. The flushed write comes first and the write-through rename second,
 * which leaves the folder flush nothing to do. Failures carry the GetLastError code.
 */
#include "base/file_utils_platform.h"

#include <windows.h>

#include "base/windows_text.h"

#include <algorithm>
#include <string>

namespace veldra::platform {
namespace {

FileOpResult failure(DWORD code, const char* what, const std::string& path) {
  char* text = nullptr;
  // The system allocates this buffer, hence the LocalFree below; text stays null when the code has
  // no message, and "error <code>" is used.
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = std::string(what) + " " + path + ": " + (text ? text : "error " + std::to_string(code));
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  // Code 0 would read as success, so a failure without a code becomes 1.
  return {static_cast<int>(code == 0 ? 1 : code), message};
}

}  // namespace

FileOpResult writeFileFlushed(const std::string& path, const char* data, std::size_t size, bool) {
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure(GetLastError(), "cannot open", path);
  std::size_t done = 0;
  while (done < size) {
    // WriteFile takes a 32-bit length, so large data goes in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three calls.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, data + done, chunk, &written, nullptr)) {
      // Read before CloseHandle, which may replace the last error.
      const DWORD code = GetLastError();
      CloseHandle(h);
      return failure(code, "cannot write", path);
    }
    done += written;
  }
  if (!FlushFileBuffers(h)) {
    const DWORD code = GetLastError();
    CloseHandle(h);
    return failure(code, "cannot flush", path);
  }
  if (!CloseHandle(h)) return failure(GetLastError(), "cannot close", path);
  return {};
}

FileOpResult replaceFile(const std::string& from, const std::string& to) {
  if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return failure(GetLastError(), "cannot rename onto", to);
  }
  return {};
}

// The write-through rename already reaches the disk.
FileOpResult syncFolderOf(const std::string&) { return {}; }

// The per-user application data folders are protected by their own access lists.
OwnerOnlyResult makeOwnerOnly(const std::string&) { return {}; }

long long currentProcessId() { return static_cast<long long>(GetCurrentProcessId()); }

bool processRuns(long long pid) {
  if (pid <= 0 || pid > 0xFFFFFFFFLL) return false;
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // An unused id gives ERROR_INVALID_PARAMETER; other errors, such as denied access, count as
  // running.
  if (!h) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD exitCode = 0;
  // An ended process can still be opened while someone holds a handle to it, so its exit code
  // decides.
  const bool running = !GetExitCodeProcess(h, &exitCode) || exitCode == STILL_ACTIVE;
  CloseHandle(h);
  return running;
}

}  // namespace veldra::platform
