#pragma once
// The editor's text buffer: a balanced tree of immutable chunks of code points. An edit
// copies one path of the tree, so edits, line lookups and indentation queries cost one
// descent; a snapshot shares the whole tree. The root is swapped under a lock, so every
// operation sees the text either before or after an edit. Indices count code points;
// out-of-range indices are clamped.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::native {

bool isValidUtf8(std::string_view bytes);
std::u32string utf8ToU32(std::string_view utf8);
std::string u32ToUtf8(std::u32string_view text);

struct FoldRange {
  int32_t startLine = 0;
  int32_t endLine = 0;
};
struct GuideBlock {
  int32_t startLine = 0;
  int32_t endLine = 0;
  int32_t indentLevel = 0;
  int32_t leadingColumns = 0;
};

namespace rope_detail {
struct Node;
}

class Rope {
 public:
  using NodePtr = std::shared_ptr<const rope_detail::Node>;

  explicit Rope(std::string_view utf8 = {});
  uint64_t lenChars() const;
  uint64_t lenLines() const;
  std::string line(uint64_t index) const;
  uint64_t lineToChar(uint64_t line) const;
  uint64_t charToLine(uint64_t index) const;
  std::string slice(uint64_t start, uint64_t end) const;
  void insert(uint64_t at, std::string_view utf8);
  void remove(uint64_t start, uint64_t end);
  std::string text() const;
  bool sameText(const Rope& other, uint64_t spliceStart, uint64_t spliceLength, std::string_view spliceText) const;
  std::shared_ptr<Rope> snapshot() const;
  std::vector<std::string> linesRange(uint64_t start, uint64_t end) const;
  // A consistent copy of the lines for whole-text work.
  std::vector<std::u32string> lines() const;

  // The tree as of now; it never changes, later edits make new roots.
  NodePtr root() const;

 private:
  mutable std::mutex mutex_;
  NodePtr root_;
};

std::vector<FoldRange> foldsComputeAll(const Rope& rope, uint64_t tabSize);
std::optional<uint64_t> foldsFindMatchingBracket(const Rope& rope, uint64_t index);
std::vector<GuideBlock> guidesComputeViewport(const Rope& rope, uint64_t firstLine, uint64_t lastLine, uint64_t tabSize);
std::vector<std::string> wordsExtract(const Rope& rope);

// Charset conversion to UTF-8; nothing when the label is unknown or the bytes do not convert.
std::optional<std::string> transcodeCharset(std::string_view bytes, const std::string& label, bool lossy);

}  // namespace kelvo::native
