#pragma once
// Time in the kit runtime: frame timestamps, elapsed ticker time and animation durations are
// microseconds (one 60 Hz frame is 16 666 µs).

#include <chrono>

namespace orvia {

using Duration = std::chrono::microseconds;

inline double toSeconds(Duration d) { return static_cast<double>(d.count()) / 1e6; }
inline Duration fromSeconds(double seconds) {
  return Duration(static_cast<std::chrono::microseconds::rep>(seconds * 1e6));
}
constexpr Duration milliseconds(long long ms) { return Duration(ms * 1000); }

}  // namespace orvia
