#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "webview/engine_output.h"

namespace veldra::platform {

namespace {

void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Reads the captured output for the process's life. The engine writes each message whole, in one
// write: the lines after an engine line in the same read belong to its message.
void relay(int from, int terminal, std::function<void(std::string)> engineLine) {
  std::string pending;
  char buffer[8192];
  bool inMessage = false;
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // A message goes on into this read only when the last one ended inside a line of it.
    if (pending.empty()) inMessage = false;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string_view line(pending.data() + start, end - start);
      if (isEngineLogLine(line)) inMessage = true;
      if (inMessage) {
        if (!line.empty()) engineLine(std::string(line));
      } else {
        writeAll(terminal, line.data(), line.size() + 1);
      }
    }
    pending.erase(0, start);
    // A line longer than the buffer that is no engine line goes on as it is.
    if (pending.size() > sizeof buffer && !isEngineLogLine(pending)) {
      writeAll(terminal, pending.data(), pending.size());
      pending.clear();
    }
  }
}

}  // namespace

void writeToTerminal(int fd, std::string_view text) { writeAll(fd, text.data(), text.size()); }

int captureEngineOutput(std::function<void(std::string)> engineLine) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
  // A sanitizer's report must reach the terminal also when the process ends right after it.
  return -1;
#endif
#endif
  static int terminal = -1;
  if (terminal >= 0) return terminal;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  // The error output itself stays open in children started later (the engine's processes).
  if (saved < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
    if (saved >= 0) ::close(saved);
    ::close(ends[0]);
    ::close(ends[1]);
    return -1;
  }
  ::close(ends[1]);
  terminal = saved;
  std::thread(relay, ends[0], saved, std::move(engineLine)).detach();
  return terminal;
}

}  // namespace veldra::platform
