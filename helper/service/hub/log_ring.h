#pragma once
// The helper's in-memory log: at most 100 lines, oldest first, never written to disk.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace veldra::helper {

class LogRing {
 public:
  static constexpr size_t kCapacity = 100;

  void append(std::string line);
  // The lines joined by single line feeds, none after the last.
  std::string snapshot() const;
  std::vector<std::string> lines() const;

 private:
  mutable std::mutex mutex_;  // the log lock
  std::deque<std::string> lines_;
};

}  // namespace veldra::helper
