#include "service/hub/log_ring.h"

namespace veldra::helper {

void LogRing::append(std::string line) {
  std::lock_guard lock(mutex_);
  while (lines_.size() >= kCapacity) lines_.pop_front();
  lines_.push_back(std::move(line));
}

std::string LogRing::snapshot() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) out.push_back('\n');
    out += lines_[i];
  }
  return out;
}

std::vector<std::string> LogRing::lines() const {
  std::lock_guard lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

}  // namespace veldra::helper
