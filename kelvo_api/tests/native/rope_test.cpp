/*
 * Exercises the rope on small fixed texts: line and character queries, edits, snapshots, the
 * indentation and bracket analyses that read it, then UTF-8 checking and charset conversion.
 * Positions count characters, not bytes, and slices and removals exclude their end. Edits within a
 * test build on each other, so the expected values depend on their order.
 */
#include <gtest/gtest.h>

#include "kelvo_api/native/rope.h"

namespace kelvo::native {
namespace {

TEST(RopeTest, LinesCharsAndEdits) {
  Rope empty("");
  EXPECT_EQ(empty.lenChars(), 0u);
  EXPECT_EQ(empty.lenLines(), 1u);
  EXPECT_EQ(empty.line(0), "");
  EXPECT_EQ(empty.text(), "");

  Rope a("a\n");
  EXPECT_EQ(a.lenLines(), 2u);
  EXPECT_EQ(a.lineToChar(1), 2u);
  EXPECT_EQ(a.line(1), "");

  Rope astral("\xF0\x9F\x98\x80");  // one character outside the Basic Multilingual Plane
  EXPECT_EQ(astral.lenChars(), 1u);
  EXPECT_EQ(astral.slice(0, 1), "\xF0\x9F\x98\x80");

  Rope r("héllo\nwörld\nend");
  EXPECT_EQ(r.lenChars(), 15u);
  EXPECT_EQ(r.charToLine(6), 1u);
  EXPECT_EQ(r.charToLine(5), 0u);
  EXPECT_EQ(r.slice(3, 8), "lo\nwö");
  r.insert(6, "new\nline ");
  EXPECT_EQ(r.text(), "héllo\nnew\nline wörld\nend");
  EXPECT_EQ(r.lenLines(), 4u);
  // Takes out characters 5 to 14, which are the first line break and the nine characters just
  // inserted.
  r.remove(5, 15);
  EXPECT_EQ(r.text(), "héllowörld\nend");
  EXPECT_EQ(r.linesRange(0, 5), (std::vector<std::string>{"héllowörld", "end"}));
  r.insert(r.lenChars(), "!");
  EXPECT_EQ(r.line(1), "end!");
}

TEST(RopeTest, SnapshotsAndSameText) {
  Rope r("key: 1\nother: 2");
  auto snap = r.snapshot();
  r.insert(0, "x");
  EXPECT_EQ(snap->text(), "key: 1\nother: 2");
  EXPECT_FALSE(r.sameText(*snap, 0, 0, ""));
  // The splice applies to the rope, not the snapshot: dropping one character at 0 removes the "x"
  // and leaves the saved text.
  EXPECT_TRUE(r.sameText(*snap, 0, 1, ""));
  Rope same("key: 1\nother: 2");
  EXPECT_TRUE(same.sameText(*snap, 0, 0, ""));
  // Replacing the pending line's characters with the same text answers true.
  EXPECT_TRUE(same.sameText(*snap, 7, 8, "other: 2"));
}

TEST(RopeTest, FoldsGuidesBracketsAndWords) {
  Rope r("a:\n  b:\n    c: 1\n\n  d: [1, {x: 2}]\ne: 3");
  const auto folds = foldsComputeAll(r, 2);
  ASSERT_EQ(folds.size(), 2u);
  EXPECT_EQ(folds[0].startLine, 0);
  EXPECT_EQ(folds[0].endLine, 4);
  EXPECT_EQ(folds[1].startLine, 1);
  EXPECT_EQ(folds[1].endLine, 2);
  const auto guides = guidesComputeViewport(r, 2, 3, 2);
  ASSERT_EQ(guides.size(), 2u);
  EXPECT_EQ(guides[1].startLine, 1);
  EXPECT_EQ(guides[1].endLine, 3);
  EXPECT_EQ(guides[1].indentLevel, 1);
  EXPECT_EQ(guides[1].leadingColumns, 2);
  EXPECT_TRUE(guidesComputeViewport(r, 5, 5, 2).empty());
  const uint64_t open = r.text().find('[');  // ASCII before it, so bytes equal chars here
  const uint64_t close = r.text().find(']');
  EXPECT_EQ(foldsFindMatchingBracket(r, open), close);
  EXPECT_EQ(foldsFindMatchingBracket(r, close), open);
  EXPECT_FALSE(foldsFindMatchingBracket(r, 0).has_value());
  const auto words = wordsExtract(r);
  EXPECT_EQ(words.front(), "a");
  EXPECT_NE(std::find(words.begin(), words.end(), "d"), words.end());
}

TEST(RopeTest, Utf8Validation) {
  EXPECT_TRUE(isValidUtf8("plain ü \xF0\x9F\x98\x80"));
  // In order: a two-byte and a three-byte sequence cut short, a byte UTF-8 never uses, an overlong
  // "/", and an encoded surrogate.
  for (const char* bad : {"\xC3", "\xE4\xB8", "\xFF", "\xC0\xAF", "\xED\xA0\x80"}) {
    EXPECT_FALSE(isValidUtf8(bad)) << bad;
  }
}

TEST(CharsetTest, GbkConvertsToUtf8AndUnknownLabelsGiveNothing) {
  EXPECT_EQ(transcodeCharset("\xD6\xD0\xCE\xC4", "gbk", false), std::optional<std::string>("中文"));
  EXPECT_FALSE(transcodeCharset("abc", "no-such-charset", false).has_value());
  // A body cut inside its last character converts only when lossy.
  EXPECT_FALSE(transcodeCharset("\xD6\xD0\xCE", "gbk", false).has_value());
  EXPECT_TRUE(transcodeCharset("\xD6\xD0\xCE", "gbk", true).has_value());
}

}  // namespace
}  // namespace kelvo::native
