// The chunk tree against a plain text model: random edits across chunk boundaries, with
// every query, the indentation analyses and snapshots compared after each step.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

#include "kelvo_api/native/rope.h"

namespace kelvo::native {
namespace {

// Gives one line more than there are line breaks, so empty text is one empty line, the count the
// rope must report too.
std::vector<std::u32string> splitLines(const std::u32string& t) {
  std::vector<std::u32string> out(1);
  for (char32_t c : t) {
    if (c == U'\n') {
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  return out;
}

// The plain analyses over a vector of lines, rescanning from every line.
int indentOf(const std::u32string& line, uint64_t tab) {
  int cols = 0;
  for (char32_t c : line) {
    if (c == U' ') {
      ++cols;
    } else if (c == U'\t') {
      // A tab advances to the next tab stop: with a width of 4, column 3 goes to 4 and column 4 to
      // 8. The width must not be zero because of the remainder.
      cols += static_cast<int>(tab) - (cols % static_cast<int>(tab));
    } else {
      return cols;
    }
  }
  // Empty and whitespace-only lines have no indentation, which differs from an indentation of 0.
  return -1;
}
// Both line numbers are inclusive, and last is never a blank line.
struct Block {
  int start;
  int last;
  int indent;
};
std::vector<Block> plainBlocks(const std::vector<std::u32string>& lines, uint64_t tab) {
  const int n = static_cast<int>(lines.size());
  std::vector<int> indent(n);
  for (int i = 0; i < n; ++i) indent[i] = indentOf(lines[i], tab);
  std::vector<Block> out;
  for (int i = 0; i < n; ++i) {
    if (indent[i] < 0) continue;
    int last = -1;
    for (int j = i + 1; j < n; ++j) {
      if (indent[j] < 0) continue;
      if (indent[j] <= indent[i]) break;
      last = j;
    }
    if (last > i) out.push_back({i, last, indent[i]});
  }
  return out;
}
// The viewport includes its last line. A block counts when it reaches past first and starts no
// later than last, so a header far above the viewport is still reported.
std::vector<GuideBlock> plainGuides(const std::vector<std::u32string>& lines, uint64_t first, uint64_t last,
                                    uint64_t tab) {
  std::vector<GuideBlock> out;
  for (const auto& b : plainBlocks(lines, tab)) {
    const uint64_t endExclusive = static_cast<uint64_t>(b.last) + 1;
    if (endExclusive <= first || static_cast<uint64_t>(b.start) > last) continue;
    // The level rounds down while the columns stay exact: an indent of 5 with a tab of 2 gives
    // level 2 and 5 columns.
    out.push_back({b.start, static_cast<int32_t>(endExclusive), static_cast<int32_t>(b.indent / tab), b.indent});
  }
  return out;
}
// Only the kind of bracket found at index is counted and others are ignored, so in "([)]" the
// bracket at 0 matches the one at 2. The scan starts on the bracket itself, which brings the depth
// to 1 before any partner can lower it.
std::optional<uint64_t> plainMatch(const std::u32string& text, uint64_t index) {
  if (index >= text.size()) return std::nullopt;
  const char32_t c = text[index];
  const std::u32string opens = U"([{", closes = U")]}";
  const auto o = opens.find(c), k = closes.find(c);
  if (o == std::u32string::npos && k == std::u32string::npos) return std::nullopt;
  int depth = 0;
  if (o != std::u32string::npos) {
    for (uint64_t i = index; i < text.size(); ++i) {
      if (text[i] == c) ++depth;
      else if (text[i] == closes[o] && --depth == 0) return i;
    }
  } else {
    // Testing before the decrement visits index down to 0 and then stops, although the counter is
    // unsigned.
    for (uint64_t i = index + 1; i-- > 0;) {
      if (text[i] == c) ++depth;
      else if (text[i] == opens[k] && --depth == 0) return i;
    }
  }
  return std::nullopt;
}

bool sameGuides(const std::vector<GuideBlock>& a, const std::vector<GuideBlock>& b) {
  // The sizes are compared first because std::equal here reads as many elements from b as a holds.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const GuideBlock& x, const GuideBlock& y) {
           return x.startLine == y.startLine && x.endLine == y.endLine && x.indentLevel == y.indentLevel &&
                  x.leadingColumns == y.leadingColumns;
         });
}

// One generator serves the texts, the edits and the random queries in expectSame, so an added or
// removed draw changes everything that follows it for the same seed.
class RandomText {
 public:
  explicit RandomText(uint32_t seed) : rng_(seed) {}
  std::u32string make(size_t length) {
    // Indented lines, blank lines, tabs, brackets and characters of every UTF-8 length.
    static const std::u32string alphabet = U"aaaaabcd  \n\n\t:-([{}])\u00e9\u4e2d\U0001F600";
    std::u32string out;
    for (size_t i = 0; i < length; ++i) {
      // The extra indentation is not counted in length, so the result may be longer than asked
      // for.
      if (!out.empty() && out.back() == U'\n' && pick(3) == 0) out.append(pick(8), U' ');
      out.push_back(alphabet[pick(alphabet.size())]);
    }
    return out;
  }
  // Gives 0 to bound - 1. The bound must be at least 1, since 0 would wrap to the full range;
  // callers add 1 where a size may be zero.
  size_t pick(size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(rng_); }

 private:
  std::mt19937 rng_;
};

// Compares the rope with the model through every line and a sample of random ranges. A failed
// ASSERT only leaves this function, so a caller that must stop has to check for it.
void expectSame(const Rope& rope, const std::u32string& model, RandomText& random) {
  const auto lines = splitLines(model);
  ASSERT_EQ(rope.lenChars(), model.size());
  ASSERT_EQ(rope.lenLines(), lines.size());
  ASSERT_EQ(rope.text(), u32ToUtf8(model));
  uint64_t start = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(rope.lineToChar(i), start) << "line " << i;
    ASSERT_EQ(rope.line(i), u32ToUtf8(lines[i])) << "line " << i;
    // An empty line has no last character; one position back would fall on the line before it.
    if (!lines[i].empty()) ASSERT_EQ(rope.charToLine(start + lines[i].size() - 1), i);
    ASSERT_EQ(rope.charToLine(start + lines[i].size()), i);  // its line break or the end
    start += lines[i].size() + 1;
  }
  for (int k = 0; k < 20; ++k) {
    const uint64_t a = random.pick(model.size() + 2), b = random.pick(model.size() + 2);
    const uint64_t s = std::min(a, b), e = std::max(a, b);
    // The ends may lie one past the text, which the rope's slice must tolerate. The model clamps
    // first because substr throws when its start is past the end.
    const uint64_t se = std::min<uint64_t>(e, model.size()), ss = std::min(s, se);
    ASSERT_EQ(rope.slice(s, e), u32ToUtf8(model.substr(ss, se - ss)));
    const uint64_t first = random.pick(lines.size() + 1), count = random.pick(40);
    std::vector<std::string> want;
    for (uint64_t i = first; i < std::min<uint64_t>(first + count, lines.size()); ++i) want.push_back(u32ToUtf8(lines[i]));
    ASSERT_EQ(rope.linesRange(first, first + count), want);
    const uint64_t index = random.pick(model.size() + 1);
    ASSERT_EQ(foldsFindMatchingBracket(rope, index), plainMatch(model, index)) << "index " << index;
  }
  for (uint64_t tab : {0, 2, 4}) {
    // The rope's analyses get the raw 0 and must treat it as 2. The model is given 2 directly, as
    // it divides by the width.
    const uint64_t t = tab == 0 ? 2 : tab;
    const auto folds = foldsComputeAll(rope, tab);
    const auto blocks = plainBlocks(lines, t);
    ASSERT_EQ(folds.size(), blocks.size());
    for (size_t i = 0; i < folds.size(); ++i) {
      ASSERT_EQ(folds[i].startLine, blocks[i].start);
      ASSERT_EQ(folds[i].endLine, blocks[i].last);
    }
    for (int k = 0; k < 6; ++k) {
      const uint64_t first = random.pick(lines.size() + 2), last = first + random.pick(30) - 3;
      ASSERT_TRUE(sameGuides(guidesComputeViewport(rope, first, last, tab), plainGuides(lines, first, last, t)))
          << "viewport " << first << ".." << last << " tab " << tab;
    }
  }
}

TEST(RopeTreeTest, RandomEditsMatchThePlainText) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    RandomText random(seed);
    std::u32string model = random.make(random.pick(6000));
    Rope rope(u32ToUtf8(model));
    expectSame(rope, model, random);
    for (int step = 0; step < 60; ++step) {
      // About two steps in three insert, so the text tends to grow; an empty model leaves nothing
      // to remove.
      if (random.pick(3) > 0 || model.empty()) {
        // Mostly short edits (they stay inside one chunk), now and then one past a chunk's size.
        const std::u32string add = random.make(random.pick(4) == 0 ? random.pick(5000) : random.pick(4));
        const uint64_t at = random.pick(model.size() + 1);
        rope.insert(at, u32ToUtf8(add));
        model.insert(at, add);
      } else {
        const uint64_t s = random.pick(model.size() + 1);
        // One removal in four may reach as far as the end of the text. The others take 0 to 2
        // characters and can run past it, which the rope must cut off as the model does.
        const uint64_t len = random.pick(4) == 0 ? random.pick(model.size() - s + 1) : random.pick(3);
        rope.remove(s, s + len);
        model.erase(s, std::min<uint64_t>(len, model.size() - s));
      }
      // Stops the test at the first mismatch, since later steps would only repeat it.
      ASSERT_NO_FATAL_FAILURE(expectSame(rope, model, random)) << "seed " << seed << " step " << step;
    }
  }
}

TEST(RopeTreeTest, SnapshotsShareTextUntilEditedAndCompareBySplice) {
  RandomText random(7);
  const std::u32string original = random.make(50000);
  Rope rope(u32ToUtf8(original));
  auto saved = rope.snapshot();
  EXPECT_TRUE(rope.sameText(*saved, 0, 0, ""));
  // A pending line buffer that holds the same text as the line it replaces.
  const uint64_t line = rope.lenLines() / 2;
  const uint64_t at = rope.lineToChar(line);
  const std::string lineText = rope.line(line);
  // sameText takes a count of characters, so the line is decoded first; its byte size would be too
  // large wherever it holds non-ASCII text.
  const uint64_t lineChars = utf8ToU32(lineText).size();
  EXPECT_TRUE(rope.sameText(*saved, at, lineChars, lineText));
  EXPECT_FALSE(rope.sameText(*saved, at, lineChars, lineText + "x"));
  rope.insert(at, "x");
  EXPECT_FALSE(rope.sameText(*saved, 0, 0, ""));
  EXPECT_TRUE(rope.sameText(*saved, at, 1, ""));
  EXPECT_EQ(saved->text(), u32ToUtf8(original));
  // Undoing the edit makes the texts equal again, so the answer must depend on content and not on
  // whether an edit took place.
  rope.remove(at, at + 1);
  EXPECT_TRUE(rope.sameText(*saved, 0, 0, ""));
  // Equal texts with different chunking compare equal too.
  Rope rebuilt(u32ToUtf8(original));
  const std::u32string extra = random.make(3000);
  rebuilt.insert(10, u32ToUtf8(extra));
  rebuilt.remove(10, 10 + extra.size());
  EXPECT_TRUE(rebuilt.sameText(*saved, 0, 0, ""));
  // Puts a character that the random alphabet lacks in place of the last one, so the texts differ
  // only at their very end.
  EXPECT_FALSE(rebuilt.sameText(*saved, original.size() - 1, 1, "\xE2\x80\xA6"));
}

TEST(RopeTreeTest, ReadersSeeWholeEditsWhileTheTextChanges) {
  Rope rope("");
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Finding the end and inserting there are two calls, which fit together only because this
    // thread is the sole writer.
    for (int i = 0; i < 3000; ++i) rope.insert(rope.lenChars(), "line of text\n");
    done = true;
  });
  int reads = 0;
  // The second condition guarantees one read even when the writer finishes first.
  while (!done || reads == 0) {
    const std::string text = rope.text();
    // The inserted line is 13 bytes long, so any other remainder would mean that a read saw part
    // of an edit.
    ASSERT_EQ(text.size() % 13, 0u);
    // This is a separate call from text(), and an insert may land between the two, so the count is
    // not compared with the text just read.
    const auto lines = rope.lenLines();
    ASSERT_GE(lines, 1u);
    ++reads;
  }
  writer.join();
  EXPECT_EQ(rope.lenLines(), 3001u);
}

TEST(RopeTreeTest, GuidesOfADeepBlockFarBelowItsHeader) {
  std::string text = "top:\n  items:\n";
  for (int i = 0; i < 20000; ++i) text += "    - entry\n      value: 1\n";
  text += "tail: 1\n";
  Rope rope(text);
  const auto guides = guidesComputeViewport(rope, 30000, 30005, 2);
  // The two headers far above, then each item in view (items on odd lines of the list).
  ASSERT_GE(guides.size(), 2u);
  EXPECT_EQ(guides[0].startLine, 0);
  EXPECT_EQ(guides[0].endLine, 40002);
  EXPECT_EQ(guides[1].startLine, 1);
  EXPECT_EQ(guides[1].indentLevel, 1);
  EXPECT_EQ(guides[1].leadingColumns, 2);
  for (size_t i = 2; i < guides.size(); ++i) {
    // An item covers its own line and the value below: one starting at 30000 ends, exclusively, at
    // 30002.
    EXPECT_EQ(guides[i].endLine, guides[i].startLine + 2);
    EXPECT_EQ(guides[i].leadingColumns, 4);
  }
}

}  // namespace
}  // namespace kelvo::native
