#pragma once
// Little-endian value encoding shared by requests and answers.

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::native::wire {

class Writer {
 public:
  std::string out;
  void u8(uint8_t v) { out.push_back(static_cast<char>(v)); }
  void boolean(bool v) { u8(v ? 1 : 0); }
  void u32(uint32_t v) { raw(&v, 4); }
  void i32(int32_t v) { raw(&v, 4); }
  void u64(uint64_t v) { raw(&v, 8); }
  void bytes(std::string_view b) {
    u32(static_cast<uint32_t>(b.size()));
    out.append(b);
  }
  void text(std::string_view t) { bytes(t); }
  void raw(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
};

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  uint8_t u8() { return *take(1); }
  bool boolean() { return u8() != 0; }
  uint32_t u32() { uint32_t v; std::memcpy(&v, take(4), 4); return v; }
  int32_t i32() { int32_t v; std::memcpy(&v, take(4), 4); return v; }
  uint64_t u64() { uint64_t v; std::memcpy(&v, take(8), 8); return v; }
  std::string bytes() {
    const int32_t n = i32();
    if (n < 0) throw std::runtime_error("negative length");
    const uint8_t* p = take(static_cast<size_t>(n));
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
  }
  std::string text() { return bytes(); }
  bool atEnd() const { return pos_ == n_; }

 private:
  const uint8_t* take(size_t k) {
    if (n_ - pos_ < k) throw std::runtime_error("request is truncated");
    const uint8_t* p = p_ + pos_;
    pos_ += k;
    return p;
  }
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

}  // namespace kelvo::native::wire
