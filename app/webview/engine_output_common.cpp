/*
 * Recognises the engine's log lines by their prefix alone, and keeps a process-wide count of the
 * live EngineSpeaking objects.
 */
#include "webview/engine_output.h"

#include <atomic>

namespace veldra::platform {

namespace {
// A count rather than a flag, so that with two overlapping objects the end of one leaves now()
// true.
std::atomic<int> speaking{0};
}  // namespace

EngineSpeaking::EngineSpeaking() { ++speaking; }
EngineSpeaking::~EngineSpeaking() { --speaking; }
bool EngineSpeaking::now() { return speaking.load() > 0; }

bool isEngineLogLine(std::string_view line) {
  // "[" pid ":" tid ":" MMDD "/" hhmmss "." micro ":" LEVEL ":" where "]"
  std::size_t at = 0;
  const auto digits = [&](std::size_t least) {
    const std::size_t from = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    // Takes all the digits there are, then checks the minimum: "0412" passes digits(4), "041"
    // fails.
    return at - from >= least;
  };
  const auto take = [&](char c) {
    if (at >= line.size() || line[at] != c) return false;
    ++at;
    return true;
  };
  if (!take('[') || !digits(1) || !take(':') || !digits(1) || !take(':') || !digits(4) || !take('/') || !digits(6) ||
      !take('.') || !digits(1) || !take(':'))
    return false;
  const std::size_t level = at;
  while (at < line.size() && line[at] >= 'A' && line[at] <= 'Z') ++at;
  if (at == level || !take(':')) return false;
  return line.find(']', at) != std::string_view::npos;
}

}  // namespace veldra::platform
