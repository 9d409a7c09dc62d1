// fuzz-libs: kelvo_native_core
// Fuzzes the pipe's frame reader: the first byte picks the size of the pieces the stream
// arrives in; the frames read, and the error, are the same however the stream is cut, and
// no frame is longer than the limit.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kelvo_api/native/frame_reader.h"

namespace {

constexpr uint32_t kFuzzMaxFrame = 4096;

struct Read {
  std::vector<std::string> frames;
  std::optional<std::string> error;
  bool midFrame = false;
};

Read readInPieces(const char* data, size_t size, size_t piece) {
  kelvo::native::FrameReader reader(kFuzzMaxFrame);
  Read out;
  for (size_t at = 0; at < size; at += piece) {
    reader.append(data + at, std::min(piece, size - at));
    while (auto frame = reader.next()) out.frames.push_back(std::move(*frame));
  }
  out.error = reader.error();
  out.midFrame = reader.midFrame();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const size_t piece = data[0] % 64 + 1;
  const char* stream = reinterpret_cast<const char*>(data + 1);
  const Read whole = readInPieces(stream, size - 1, size);
  const Read cut = readInPieces(stream, size - 1, piece);
  if (whole.frames != cut.frames || whole.error != cut.error) std::abort();
  if (!whole.error && whole.midFrame != cut.midFrame) std::abort();
  for (const auto& f : whole.frames) {
    if (f.size() > kFuzzMaxFrame) std::abort();
  }
  return 0;
}
