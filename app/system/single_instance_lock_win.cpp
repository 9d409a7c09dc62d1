/*
 * Implements the file locks with LockFileEx on a handle from CreateFileW, passed around as an
 * integer in which -1 equals INVALID_HANDLE_VALUE. Opening with read and write sharing lets a
 * second process get as far as the lock call, where a held lock can be told from a file that
 * cannot be opened. Failing paths close the handle themselves; a successful one is closed by
 * releaseFileLock.
 */
#include "system/single_instance_lock_platform.h"

#include <windows.h>

#include <algorithm>

#include "base/windows_text.h"

namespace veldra::platform {
namespace {

// The system allocates the text, so it is freed with LocalFree after copying. Its closing line
// break is cut to keep log messages on one line; a code without a text gives, for example, "error
// 5".
std::string errorText(DWORD code) {
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = text ? text : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

FileLockResult lockFileExclusive(const std::string& path) {
  FileLockResult r;
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    r.message = "cannot open " + path + ": " + errorText(GetLastError());
    return r;
  }
  // The zeroed structure sets the start of the locked range to offset 0, and the two MAXDWORD
  // halves stretch it far past the real end, so an empty file can be locked too.
  OVERLAPPED whole{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    // Read before CloseHandle, which may change the last error.
    const DWORD code = GetLastError();
    CloseHandle(h);
    r.heldElsewhere = code == ERROR_LOCK_VIOLATION;
    r.message = r.heldElsewhere ? "the lock file " + path + " is held by another instance"
                                : "cannot lock " + path + ": " + errorText(code);
    return r;
  }
  // Emptied only once the lock is held, so a refused attempt leaves the holder's content alone.
  // The fresh handle stands at position 0, which becomes the new end.
  SetEndOfFile(h);
  r.handle = reinterpret_cast<std::intptr_t>(h);
  return r;
}

void releaseFileLock(std::intptr_t handle) {
  if (handle == -1) return;
  HANDLE h = reinterpret_cast<HANDLE>(handle);
  OVERLAPPED whole{};
  // Unlocking must name the same range that was locked.
  UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &whole);
  CloseHandle(h);
}

FileLockResult lockFileForAppend(const std::string& path) {
  FileLockResult r;
  // Append access without general write access makes each write land at the end of the file;
  // LockFileEx needs the read access.
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    r.message = "cannot open " + path + ": " + errorText(GetLastError());
    return r;
  }
  OVERLAPPED whole{};
  // Without the fail-immediately flag this call blocks until the other holder lets go.
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    const DWORD code = GetLastError();
    CloseHandle(h);
    r.message = "cannot lock " + path + ": " + errorText(code);
    return r;
  }
  r.handle = reinterpret_cast<std::intptr_t>(h);
  return r;
}

std::int64_t lockedFileSize(std::intptr_t handle) {
  LARGE_INTEGER size{};
  if (handle == -1 || !GetFileSizeEx(reinterpret_cast<HANDLE>(handle), &size)) return -1;
  return size.QuadPart;
}

bool appendToLockedFile(std::intptr_t handle, const char* data, std::size_t size) {
  if (handle == -1) return false;
  HANDLE h = reinterpret_cast<HANDLE>(handle);
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    // WriteFile counts in 32 bits, so large data goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three rounds.
    const DWORD chunk = DWORD(std::min<std::size_t>(size - done, 1u << 30));
    // A write of zero bytes counts as failure, since the loop could otherwise run forever.
    if (!WriteFile(h, data + done, chunk, &n, nullptr) || n == 0) return false;
    done += n;
  }
  return FlushFileBuffers(h) != 0;
}

}  // namespace veldra::platform
