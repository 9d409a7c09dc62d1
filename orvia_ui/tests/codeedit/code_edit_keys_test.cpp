// Keystroke scripts through the code editor: the text and caret after typing, standard
// editing keys, smart Home, indentation, word moves and deletes, and undo grouping.

#include <gtest/gtest.h>

#include "orvia_ui/tests/codeedit/codeedit_test_support.h"

namespace orvia {
namespace {

using codeedit_test::markText;
using codeedit_test::ScriptRig;

// One table row: `before` and `after` are marked texts, `keys` is a script for ScriptRig::play,
// and `name` labels a failure. The strings are read as UTF-8.
struct KeyScript {
  const char* name;
  const char* before;
  const char* keys;
  const char* after;
};

class EditorKeyScripts : public ::testing::TestWithParam<KeyScript> {};

// Each row gets a fresh rig, so no undo history or clock time carries over. Comparing marked text
// checks the text, the caret and the anchor in one go; an `after` without "^" also demands a
// collapsed selection.
TEST_P(EditorKeyScripts, LeaveTheExpectedTextAndCaret) {
  const KeyScript& script = GetParam();
  ScriptRig rig(QString::fromUtf8(script.before));
  rig.play(QString::fromUtf8(script.keys));
  EXPECT_EQ(markText(rig.controller), QString::fromUtf8(script.after)) << script.name;
}

// The rows assume an indent of two: Tab at column 1 adds a single space to reach column 2. Down
// from column 4 through the one-character line "x" must land on column 4 again, so the wanted
// column outlives the short line. Typing "abc def" makes two undo steps: the first undo removes "
// def", the second "abc". Two Backspaces in a row come back with one undo.
const KeyScript kScripts[] = {
    {"typing", "|", "abc", "abc|"},
    {"typing replaces the selection", "a^bc|d", "x", "ax|d"},
    {"enter keeps the indentation", "  foo|", "<Enter>x", "  foo\n  x|"},
    {"enter after a colon indents one level", "key:|", "<Enter>", "key:\n  |"},
    {"enter between brackets opens a block", "f() {|}", "<Enter>", "f() {\n  |\n}"},
    {"smart home goes to the first character", "   abc|", "<Home>", "   |abc"},
    {"smart home twice goes to the line start", "   abc|", "<Home><Home>", "|   abc"},
    {"shift end selects to the line end", "a|bc", "<S-End>x", "ax|"},
    {"left collapses a selection to its start", "a^bc|d", "<Left>", "a|bcd"},
    {"tab inserts spaces to the next stop", "a|", "<Tab>", "a |"},
    {"tab over lines indents them", "^a\nb|", "<Tab>", "  ^a\n  b|"},
    {"shift tab outdents the caret line", "    a|", "<BT>", "  a|"},
    {"shift tab outdents every selected line", "^  a\n  b\nc|", "<BT>", "^a\nb\nc|"},
    {"a selection ending at a line start leaves that line", "^a\n|b", "<Tab>", "  ^a\n|b"},
    {"backspace in the indentation goes back one stop", "    |x", "<BS>", "  |x"},
    {"backspace at a line start joins the lines", "a\n|b", "<BS>", "a|b"},
    {"delete at a line end joins the lines", "a|\nb", "<Del>", "a|b"},
    {"backspace removes a whole surrogate pair", "x\xF0\x9F\x98\x80|", "<BS>", "x|"},
    {"ctrl left moves by word", "foo bar|", "<C-Left>", "foo |bar"},
    {"ctrl right moves over a word and its space", "|foo bar", "<C-Right>", "foo |bar"},
    {"ctrl backspace deletes a word", "foo bar|", "<C-BS>", "foo |"},
    {"up and down keep the column", "abcd|\nx\nabcd", "<Down><Down>", "abcd\nx\nabcd|"},
    {"ctrl end goes to the document end", "|ab\ncd", "<C-End>", "ab\ncd|"},
    {"select all then type", "ab|\ncd", "<C-A>z", "z|"},
    {"undo takes back a word and its space separately", "|", "abc def<C-Z>", "abc|"},
    {"undo twice takes back everything", "|", "abc def<C-Z><C-Z>", "|"},
    {"a pause starts a new undo step", "|", "ab<wait>c<C-Z>", "ab|"},
    {"redo after undo", "|", "abc<C-Z><C-S-Z>", "abc|"},
    {"undo restores the selection", "^abc|", "x<C-Z>", "^abc|"},
    {"undo of an indentation is one step", "^a\nb\nc|", "<Tab><C-Z>", "^a\nb\nc|"},
    {"backspaces group into one step", "abc|", "<BS><BS><C-Z>", "abc|"},
};

// Every row runs as a separate test numbered by its index, so inserting a row renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Table, EditorKeyScripts, ::testing::ValuesIn(kScripts));

// Of these keys only Left may act, taking the caret from column 2 to 1. The empty history shows
// that the refused edits left no undo step behind.
TEST(EditorKeys, ReadOnlyEditorMovesButNeverEdits) {
  ScriptRig rig("ab|c");
  rig.editor.setReadOnly(true);
  rig.play("x<BS><Del><Enter><Tab><Left>");
  EXPECT_EQ(markText(rig.controller), "a|bc");
  EXPECT_FALSE(rig.history.canUndo());
}

TEST(EditorKeys, ModifiedFollowsTheTextNotTheHistory) {
  ScriptRig rig("ab|");
  EXPECT_FALSE(rig.controller.modified());
  rig.play("c");
  EXPECT_TRUE(rig.controller.modified());
  rig.play("<BS>");
  // The same text as loaded: not modified, though there is history.
  EXPECT_FALSE(rig.controller.modified());
  EXPECT_TRUE(rig.history.canUndo());
  // Composing text counts as a modification even though the committed text still equals the loaded
  // one.
  rig.controller.setComposing("x");
  EXPECT_TRUE(rig.controller.modified());
}

// A single undo brings both lines back and empties the history, which also shows that loading the
// rig's text recorded no step of its own.
TEST(EditorKeys, ReplaceDocumentIsOneUndoStep) {
  ScriptRig rig("one\ntwo|");
  rig.controller.replaceDocument("three");
  EXPECT_EQ(rig.controller.text(), "three");
  rig.history.undo();
  EXPECT_EQ(rig.controller.text(), "one\ntwo");
  EXPECT_FALSE(rig.history.canUndo());
}

}  // namespace
}  // namespace orvia
