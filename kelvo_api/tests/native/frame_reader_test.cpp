/*
 * Checks how FrameReader cuts a byte stream into frames, each made of four length bytes and then
 * the body. Every case's stream goes to a fresh reader in several piece sizes, and the reader is
 * drained after each piece. The frames collected, the error and the mid-frame state must come out
 * the same whatever the piece size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelvo_api/native/frame_reader.h"

namespace kelvo::native {
namespace {

std::string frameReaderFrameOf(const std::string& body) {
  // The length is copied in the host's byte order, so "ab" becomes six bytes: four of length, two
  // of body.
  const uint32_t n = static_cast<uint32_t>(body.size());
  return std::string(reinterpret_cast<const char*>(&n), 4) + body;
}

std::string frameReaderLength(uint32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); }

// Frames come out whole whatever pieces the stream arrives in; a length over the limit
// stops the reader with its reason instead of waiting for bytes that never end.
TEST(FrameReaderTest, SplitsTheStreamIntoFramesAndRefusesOversizedLengths) {
  struct Case {
    std::string name;
    std::string stream;
    std::vector<std::string> frames;
    std::optional<std::string> error;
    bool midFrame;
  };
  const std::vector<Case> cases = {
      {"two frames", frameReaderFrameOf("ab") + frameReaderFrameOf(""), {"ab", ""}, std::nullopt, false},
      {"partial length", frameReaderFrameOf("x") + "\x01\x00", {"x"}, std::nullopt, true},
      {"partial body", frameReaderFrameOf("x") + frameReaderLength(5) + "abc", {"x"}, std::nullopt, true},
      {"at the limit", frameReaderFrameOf(std::string(16, 'z')), {std::string(16, 'z')}, std::nullopt, false},
      {"over the limit", frameReaderFrameOf("ok") + frameReaderFrameOf(std::string(17, 'z')) + frameReaderFrameOf("late"),
       {"ok"}, "frame of 17 bytes is too large", true},
      {"hostile length", frameReaderLength(0xFFFFFFF0u) + std::string(64, 'x'), {}, "frame of 4294967280 bytes is too large",
       true},
  };
  for (const auto& c : cases) {
    for (size_t piece : {size_t(1), size_t(3), c.stream.size() + 1}) {
      SCOPED_TRACE(c.name + ", pieces of " + std::to_string(piece));
      FrameReader reader(16);
      std::vector<std::string> frames;
      for (size_t at = 0; at < c.stream.size(); at += piece) {
        // Feeding goes on after an error, so the "late" frame must stay unseen. The min shortens
        // the last piece: ten bytes in threes go in as 3, 3, 3 and 1.
        reader.append(c.stream.data() + at, std::min(piece, c.stream.size() - at));
        while (auto f = reader.next()) frames.push_back(*f);
      }
      EXPECT_EQ(frames, c.frames);
      EXPECT_EQ(reader.error(), c.error);
      EXPECT_EQ(reader.midFrame(), c.midFrame);
    }
  }
}

}  // namespace
}  // namespace kelvo::native
