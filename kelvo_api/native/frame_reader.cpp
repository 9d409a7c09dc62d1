#include "kelvo_api/native/frame_reader.h"

#include <cstring>

namespace kelvo::native {

void FrameReader::append(const char* data, size_t size) {
  if (error_) return;
  // Consumed bytes are dropped once they are most of the buffer, not on every frame.
  if (offset_ == buffer_.size()) {
    buffer_.clear();
    offset_ = 0;
  } else if (offset_ > (1u << 20)) {
    buffer_.erase(0, offset_);
    offset_ = 0;
  }
  buffer_.append(data, size);
}

std::optional<std::string> FrameReader::next() {
  if (error_ || buffer_.size() - offset_ < 4) return std::nullopt;
  uint32_t n = 0;
  std::memcpy(&n, buffer_.data() + offset_, 4);
  if (n > maxFrame_) {
    error_ = "frame of " + std::to_string(n) + " bytes is too large";
    return std::nullopt;
  }
  if (buffer_.size() - offset_ - 4 < n) return std::nullopt;
  std::string frame = buffer_.substr(offset_ + 4, n);
  offset_ += 4 + size_t(n);
  return frame;
}

}  // namespace kelvo::native
