#pragma once
// Streaming SHA-256 (OpenSSL on Linux, CNG on Windows).

#include <cstddef>
#include <memory>
#include <string>

namespace veldra::helper {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, size_t size);
  // 64 lowercase hexadecimal characters.
  std::string finishHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string sha256Hex(const std::string& bytes);

}  // namespace veldra::helper
