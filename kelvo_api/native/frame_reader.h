#pragma once
// The pipe's framing, apart from the server so that it can be read and tested on its own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvo::native {

// The frames of one connection's byte stream: a 4-byte length in host order, then that many
// bytes. A length over the limit is an error; the connection is then dropped, since
// waiting for its bytes would buffer without bound.
class FrameReader {
 public:
  explicit FrameReader(uint32_t maxFrame) : maxFrame_(maxFrame) {}
  void append(const char* data, size_t size);
  // The next whole frame; none when more bytes are needed or after an error.
  std::optional<std::string> next();
  const std::optional<std::string>& error() const { return error_; }
  // True when bytes of an unfinished frame are held.
  bool midFrame() const { return buffer_.size() != offset_; }

 private:
  uint32_t maxFrame_;
  std::string buffer_;
  size_t offset_ = 0;
  std::optional<std::string> error_;
};

}  // namespace kelvo::native
