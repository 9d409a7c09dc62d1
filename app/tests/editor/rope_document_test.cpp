/*
 * RopeDocument is checked here against a plain list of lines that receives the same edits. A
 * LineEdit gives a first line, the number of old lines and the number of new lines that replace
 * them, and combineLineEdits merges two consecutive ones. Each real edit raises the revision by
 * one, and editsSince answers with one edit that covers everything changed since an older
 * revision. The native library has to be loaded before a rope is created.
 */
#include <gtest/gtest.h>

#include <random>

#include "editor/rope_document.h"
#include "editor/editor_test_support.h"

namespace veldra {
namespace {

TEST(CombineLineEditsTest, TheUnionOfTwoEdits) {
  // Line 2 split in two, then lines 5..6 of the result joined.
  EXPECT_EQ(combineLineEdits({2, 1, 2}, {5, 2, 1}), (LineEdit{2, 4, 4}));
  // The second edit inside what the first wrote.
  EXPECT_EQ(combineLineEdits({2, 1, 3}, {3, 1, 1}), (LineEdit{2, 1, 3}));
  // The second edit before the first.
  EXPECT_EQ(combineLineEdits({10, 2, 1}, {1, 1, 3}), (LineEdit{1, 11, 12}));
}

// Random edits against a plain list of lines: the cached lines, the line count, and for
// every older revision an edit that covers all changed lines.
TEST(RopeDocumentTest, LinesAndEditsFollowTheBuffer) {
  test::ensureKelvo();
  // A fixed seed repeats the same edits on each run with the same standard library, so a failing
  // step can be reproduced.
  std::mt19937 rng(11);
  // Gives 0 to bound - 1, so bound must be at least 1. That is why column picks pass the line size
  // plus one.
  auto pick = [&rng](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(rng); };
  QStringList model;
  for (int i = 0; i < 600; ++i) model.push_back(QStringLiteral("line %1 ü").arg(i));
  RopeDocument doc(kelvo::RopeBridge::create(model.join(u'\n')));
  // The index is the revision: entry 0 is the text before any edit, and one entry is added per
  // counted step.
  std::vector<QStringList> versions{model};
  auto charIndex = [&](int line, int column) {
    qint64 at = 0;
    for (int i = 0; i < line; ++i) at += model[i].size() + 1;  // the texts are in the BMP
    return at + column;
  };
  for (int step = 0; step < 120;) {
    // Read a few lines first so that edits meet cached ones.
    for (int k = 0; k < 3; ++k) doc.line(pick(doc.lineCount()));
    const int line = pick(static_cast<int>(model.size()));
    const int column = pick(static_cast<int>(model[line].size()) + 1);
    if (pick(2) == 0) {
      const QString add = pick(3) == 0 ? QStringLiteral("a\nb\n") : QStringLiteral("x");
      doc.insert(charIndex(line, column), add);
      const QString joined = model[line].left(column) + add + model[line].mid(column);
      model.removeAt(line);
      const QStringList parts = joined.split(u'\n');
      for (int i = 0; i < parts.size(); ++i) model.insert(line + i, parts[i]);
    } else {
      const int lastLine = std::min(static_cast<int>(model.size()) - 1, line + pick(3));
      const int lastColumn = lastLine == line ? column + pick(static_cast<int>(model[line].size()) - column + 1)
                                              : pick(static_cast<int>(model[lastLine].size()) + 1);
      if (charIndex(lastLine, lastColumn) == charIndex(line, column)) continue;  // no edit, no revision
      doc.remove(charIndex(line, column), charIndex(lastLine, lastColumn));
      const QString joined = model[line].left(column) + model[lastLine].mid(lastColumn);
      // The same index is removed again and again, because the following lines move up after each
      // removal.
      for (int i = line; i <= lastLine; ++i) model.removeAt(line);
      model.insert(line, joined);
    }
    versions.push_back(model);
    ++step;
    ASSERT_EQ(doc.revision(), step);
    ASSERT_EQ(doc.lineCount(), model.size());
    for (int i = 0; i < model.size(); i += 7) ASSERT_EQ(doc.line(i), model[i]) << "step " << step << " line " << i;
    ASSERT_EQ(doc.line(line), model[line]);
    for (qint64 since : {qint64(step - 1), qint64(step / 2), qint64(0)}) {
      const auto edit = doc.editsSince(since);
      ASSERT_TRUE(edit.has_value());
      const QStringList& old = versions[static_cast<size_t>(since)];
      // Lines outside the edit must be equally many in both versions. The two loops below then
      // compare those before the edit from the top and those after it from the bottom, as their
      // indexes can differ.
      ASSERT_EQ(old.size() - edit->oldLines, model.size() - edit->newLines)
          << "step " << step << " since " << since;
      for (int i = 0; i < edit->firstLine; ++i) ASSERT_EQ(old[i], model[i]);
      for (int i = 0; i < old.size() - edit->firstLine - edit->oldLines; ++i) {
        ASSERT_EQ(old[old.size() - 1 - i], model[model.size() - 1 - i]);
      }
    }
  }
  EXPECT_EQ(doc.editsSince(doc.revision()), LineEdit{});
  EXPECT_FALSE(doc.editsSince(doc.revision() + 1).has_value());
  EXPECT_EQ(doc.rope().getText(), model.join(u'\n'));
}

TEST(RopeDocumentTest, OldRevisionsLeaveTheHistory) {
  test::ensureKelvo();
  RopeDocument doc(kelvo::RopeBridge::create(QStringLiteral("a\nb")));
  for (int i = 0; i < 300; ++i) doc.insert(0, QStringLiteral("x"));
  EXPECT_FALSE(doc.editsSince(0).has_value());
  EXPECT_EQ(doc.editsSince(290), (LineEdit{0, 1, 1}));
  EXPECT_EQ(doc.line(0), QString(300, u'x') + u'a');
  const auto request = doc.request(1, 1, {QStringLiteral("w")});
  EXPECT_EQ(request.caretLineText, "b");
  EXPECT_EQ(request.revision, 300);
  EXPECT_EQ(request.editsSince(299), (LineEdit{0, 1, 1}));
}

}  // namespace
}  // namespace veldra
