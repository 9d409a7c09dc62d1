// The editor widget: clicks place the caret, the context menu offers what the selection and
// read-only state allow, completion accepted by keyboard and by the popup, and the find panel
// hook shown above the text.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include "orvia_ui/tests/codeedit/codeedit_test_support.h"
#include "orvia_ui/textinput/text_selection_menu.h"

namespace orvia {
namespace {

using codeedit_test::markText;
using codeedit_test::ScriptRig;

struct ShownRig : ScriptRig {
  explicit ShownRig(const QString& text) : ScriptRig(text) {
    editor.resize(400, 300);
    editor.show();
    setTextMenuPresenter([this](const TextMenuRequest& r) {
      menus.push_back(r);
      return true;
    });
  }
  ~ShownRig() { setTextMenuPresenter({}); }
  std::vector<TextMenuRequest> menus;
};

std::vector<TextMenuAction> kindsOf(const TextMenuRequest& r) {
  std::vector<TextMenuAction> out;
  for (const TextMenuItem& item : r.items) out.push_back(item.kind);
  return out;
}

TEST(CodeEditorWidget, ClickPlacesTheCaretAndShiftClickSelects) {
  ShownRig rig("|first line\nsecond line\nthird");
  const QRectF second = *rig.editor.positionRect({1, 3});
  QTest::mouseClick(rig.editor.viewport(), Qt::LeftButton, {}, second.center().toPoint());
  EXPECT_EQ(rig.controller.selection().caret, (TextPos{1, 3}));
  const QRectF third = *rig.editor.positionRect({2, 5});
  QTest::mouseClick(rig.editor.viewport(), Qt::LeftButton, Qt::ShiftModifier, third.center().toPoint() + QPoint(40, 0));
  EXPECT_EQ(markText(rig.controller), "first line\nsec^ond line\nthird|");
}

TEST(CodeEditorWidget, ContextMenuFollowsSelectionAndReadOnly) {
  ShownRig rig("ab|c");
  rig.editor.showContextMenu(QPoint(5, 5));
  ASSERT_EQ(rig.menus.size(), 1u);
  EXPECT_EQ(kindsOf(rig.menus[0]), (std::vector{TextMenuAction::paste, TextMenuAction::selectAll}));
  rig.controller.setSelection({{0, 0}, {0, 1}});
  rig.editor.showContextMenu(QPoint(5, 5));
  EXPECT_EQ(kindsOf(rig.menus[1]),
            (std::vector{TextMenuAction::cut, TextMenuAction::copy, TextMenuAction::paste, TextMenuAction::selectAll}));
  rig.editor.setReadOnly(true);
  rig.controller.selectAll();
  rig.editor.showContextMenu(QPoint(5, 5));
  EXPECT_EQ(kindsOf(rig.menus[2]), (std::vector{TextMenuAction::copy}));
}

std::optional<CodeCompletion> wordsSource(const CodeEditController& c) {
  const TextPos caret = c.selection().caret;
  const QString before = c.line(caret.line).left(caret.column);
  qsizetype start = before.size();
  while (start > 0 && isWordChar(before[start - 1])) --start;
  const QString prefix = before.mid(start);
  if (prefix.isEmpty()) return std::nullopt;
  CodeCompletion out{prefix, {}};
  for (const char* word : {"mixed-port", "mode", "proxies"})
    if (QString::fromLatin1(word).startsWith(prefix)) out.suggestions.push_back({word, "detail", std::nullopt});
  out.suggestions.push_back({"snip", {}, QStringLiteral("snip(\\$$0)")});
  return out;
}

TEST(CodeEditorWidget, CompletionAcceptedByKeyboardAndByThePopup) {
  ShownRig rig("|");
  rig.editor.setCompletionSource(wordsSource);
  std::vector<SuggestionDetails> shown;
  rig.editor.setSuggestionPopupBuilder([&](QWidget* parent, const SuggestionDetails& details) {
    shown.push_back(details);
    return new QLabel(QStringLiteral("popup"), parent);
  });
  rig.play("m");
  ASSERT_TRUE(rig.editor.suggestions().has_value());
  EXPECT_EQ(rig.editor.suggestions()->suggestions.size(), 3u);
  EXPECT_NE(rig.editor.suggestionPopup(), nullptr);
  rig.play("<Down><Enter>");
  EXPECT_EQ(markText(rig.controller), "mode|");
  EXPECT_FALSE(rig.editor.suggestions().has_value());

  // The popup's select action, as a tap on its row calls it; a snippet places the caret.
  rig.play("<Enter>s");
  ASSERT_FALSE(shown.empty());
  shown.back().select(0);
  EXPECT_EQ(markText(rig.controller), "mode\nsnip($|)");
  // Escape closes without inserting; typing a space ends the completion.
  rig.play("<End><Enter>m<Esc>");
  EXPECT_FALSE(rig.editor.suggestions().has_value());
  EXPECT_EQ(rig.controller.line(2), "m");
  // Read-only editors offer no completion.
  rig.editor.setReadOnly(true);
  rig.play("o");
  EXPECT_FALSE(rig.editor.suggestions().has_value());
}

TEST(CodeEditorWidget, KeysInOneBurstShowOnePopup) {
  ShownRig rig("|");
  rig.editor.setCompletionSource(wordsSource);
  rig.editor.setSuggestionPopupBuilder([](QWidget* parent, const SuggestionDetails&) { return new QLabel(QStringLiteral("popup"), parent); });
  // Before the event loop deletes the replaced popups, only the newest may show.
  rig.play("mo");
  const auto popups = rig.editor.findChildren<QLabel*>();
  EXPECT_EQ(popups.size(), 2);
  EXPECT_EQ(std::count_if(popups.begin(), popups.end(), [](QLabel* l) { return l->isVisible(); }), 1);
  EXPECT_TRUE(rig.editor.suggestionPopup()->isVisible());
}

TEST(CodeEditorWidget, FindPanelSitsAboveTheTextWhileOpen) {
  ShownRig rig("|alpha beta alpha");
  rig.editor.setFindPanelBuilder([](FindController*, QWidget* parent) {
    auto* panel = new QLabel(QStringLiteral("find"), parent);
    panel->setMinimumHeight(40);
    return panel;
  });
  EXPECT_EQ(rig.editor.findPanel(), nullptr);
  rig.find.show(false);
  ASSERT_NE(rig.editor.findPanel(), nullptr);
  EXPECT_TRUE(rig.editor.findPanel()->isVisible());
  EXPECT_GE(rig.editor.viewport()->y(), 40);
  rig.find.setQuery("alpha");
  EXPECT_EQ(rig.find.matches().size(), 2u);
  rig.editor.setFocus();
  rig.play("<Esc>");
  EXPECT_FALSE(rig.find.isOpen());
  EXPECT_FALSE(rig.editor.findPanel()->isVisible());
  EXPECT_EQ(rig.editor.viewport()->y(), 0);
}

TEST(CodeEditorWidget, LargeDocumentPaintsOnlyTheLinesInView) {
  QStringList lines;
  for (int i = 0; i < 100000; ++i) lines << QStringLiteral("key%1: value").arg(i);
  ScriptRig rig(lines.join(u'\n') + u'|');
  rig.editor.setLanguage(CodeLanguage::yaml);
  rig.editor.resize(600, 400);
  QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
  rig.editor.viewport()->render(&image);
  rig.editor.scrollToLine(50000);
  rig.editor.viewport()->render(&image);
  EXPECT_EQ(rig.editor.topLine(), 50000);
  // The caret at the end: keys keep it in view.
  rig.play("<C-End>x");
  EXPECT_GT(rig.editor.topLine(), 99000);
  EXPECT_EQ(rig.controller.line(99999), "key99999: valuex");
}

// A line of 10 MB (a pasted blob), with word wrap off and on: it opened in minutes (and Qt cut
// it short without wrap) and each key took seconds, as the whole line was laid out. Now only the
// part in view is: the line opens, takes keys at its end and in its middle, scrolls sideways
// to the caret, and clicks land on the column under the pointer. The figures are the code
// editor benchmark's; the bound only catches the whole-line layout.
TEST(CodeEditorWidget, ATenMegabyteLineIsLaidOutOnlyWhereItIsInView) {
  QString blob = QStringLiteral("blob: ");
  while (blob.size() < 10'000'000) blob += QStringLiteral("lorem ipsum ");
  for (const bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "wrap on" : "wrap off");
    ShownRig rig(QStringLiteral("first\n|") + blob + QStringLiteral("\nlast"));
    rig.editor.setWordWrap(wrap);
    QElapsedTimer clock;
    clock.start();
    rig.editor.viewport()->repaint();
    rig.play("<End>xyz");
    rig.editor.viewport()->repaint();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(rig.controller.line(1).endsWith(QStringLiteral("lorem ipsum xyz")));
    EXPECT_EQ(rig.controller.line(2), QStringLiteral("last"));
    // The caret at the far end is in view, and a click there lands on it.
    const auto caret = rig.editor.positionRect(rig.controller.selection().caret);
    ASSERT_TRUE(caret.has_value());
    EXPECT_GE(caret->left(), 0);
    EXPECT_LE(caret->right(), rig.editor.viewport()->width());
    EXPECT_GE(rig.editor.horizontalScrollBar()->value(), 1'000'000);
    const TextPos back = rig.editor.positionAt(QPointF(caret->left() - 1, caret->center().y()));
    EXPECT_EQ(back.line, 1);
    EXPECT_NEAR(back.column, static_cast<int>(blob.size()) + 3, 1);
    // Back at the start, the first columns are where a short line has them.
    rig.play("<Home>");
    rig.editor.viewport()->repaint();
    EXPECT_EQ(rig.editor.horizontalScrollBar()->value(), 0);
    const QRectF start = *rig.editor.positionRect({1, 4});
    const QRectF shortLine = *rig.editor.positionRect({0, 4});
    EXPECT_NEAR(start.left(), shortLine.left(), 1);
    EXPECT_EQ(rig.editor.positionAt(start.center() + QPointF(1, 0)), (TextPos{1, 4}));
    // A key in the middle of the line.
    rig.controller.setSelection({{1, 5'000'000}, {1, 5'000'000}});
    rig.editor.ensureCaretVisible();
    rig.play("Q");
    rig.editor.viewport()->repaint();
    EXPECT_EQ(rig.controller.line(1)[5'000'000], u'Q');
    EXPECT_LT(clock.elapsed(), 8000);
  }
}

}  // namespace
}  // namespace orvia
