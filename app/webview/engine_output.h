#pragma once
// The web engine's own log lines ("[pid:tid:MMDD/hhmmss.micro:LEVEL:file.cc(n)] text", with the
// further lines of the same message) are written straight to the process's error output, by the
// program and by the engine's child processes. Once captured, they go to `engineLine` instead,
// and everything else written there goes on to the terminal. Qt-free.

#include <functional>
#include <string>
#include <string_view>

namespace veldra::platform {

// Whether `line` starts one of the engine's log messages.
bool isEngineLogLine(std::string_view line);

// From now on, for this process and the children it starts later; once. `engineLine` is called on
// a thread of its own. Returns a descriptor of the terminal's error output for writing past the
// capture, or -1 when nothing is captured.
int captureEngineOutput(std::function<void(std::string)> engineLine);
// Writes `text` whole to `fd` (the terminal's descriptor from above).
void writeToTerminal(int fd, std::string_view text);

// While one lives (on any thread), what Qt reports in this process comes from the engine: its
// start, a page or a view being made.
class EngineSpeaking {
 public:
  EngineSpeaking();
  ~EngineSpeaking();
  EngineSpeaking(const EngineSpeaking&) = delete;
  EngineSpeaking& operator=(const EngineSpeaking&) = delete;
  static bool now();
};

}  // namespace veldra::platform
