// Find and replace: the match table for each option, replace one and replace all as one undo
// step, group references in regular-expression replacements, and matches following edits.

#include <gtest/gtest.h>

#include "orvia_ui/tests/codeedit/codeedit_test_support.h"

namespace orvia {
namespace {

using codeedit_test::markText;
using codeedit_test::ScriptRig;

// Runs the search first as a plain function over a text store, then through a rig that joins the
// find controller to an editor, its selection and an undo history. The table checks how many
// matches come back, not where they lie. The controller tests share one order: show, set the
// query, step or replace, then read back the text or the marked selection. In marked text `|` is
// the caret and `^` the other end of the selection.
struct FindCase {
  const char* name;
  const char* text;
  const char* query;
  FindOptions options;
  int count;
};

// Ignoring case, "proxy" occurs five times; "proxies" is not one of them, as it has an "i" where
// the "y" would be. Matching case drops "Proxy" and "PROXY", leaving 3. Whole word drops
// "proxy_group", since the underscore counts as part of the word, leaving 4.
const char* kFindText = "Proxy proxy proxies\nproxy_group: [proxy]\n# PROXY";

TEST(FindAll, CountsMatchesForEveryOption) {
  const FindCase cases[] = {
      {"plain ignores case", kFindText, "proxy", {}, 5},
      {"case sensitive", kFindText, "proxy", {.caseSensitive = true}, 3},
      {"whole word", kFindText, "proxy", {.wholeWord = true}, 4},
      {"whole word and case", kFindText, "proxy", {.caseSensitive = true, .wholeWord = true}, 2},
      {"regex", kFindText, "prox(y|ies)", {.regex = true}, 6},
      {"invalid regex finds nothing", kFindText, "prox(", {.regex = true}, 0},
      {"regex metacharacters are plain without regex", "a.b axb", "a.b", {}, 1},
      {"empty query", kFindText, "", {}, 0},
      {"empty regex matches are skipped", "abc", "x*", {.regex = true}, 0},
  };
  for (const FindCase& c : cases) {
    LineTextStore store(QString::fromUtf8(c.text));
    EXPECT_EQ(static_cast<int>(findAll(store, c.query, c.options).size()), c.count) << c.name;
  }
}

TEST(FindController, NextSelectsMatchesInTurnAndWraps) {
  ScriptRig rig("|a x a x a");
  rig.find.show(false);
  rig.find.setQuery("a");
  ASSERT_EQ(rig.find.matches().size(), 3u);
  rig.find.next();
  EXPECT_EQ(markText(rig.controller), "^a| x a x a");
  rig.find.next();
  // Two more steps reach index 2, the last match. The step after it wraps to 0, and previous()
  // from there wraps back to the end.
  rig.find.next();
  EXPECT_EQ(*rig.find.current(), 2);
  rig.find.next();
  EXPECT_EQ(*rig.find.current(), 0);
  rig.find.previous();
  EXPECT_EQ(markText(rig.controller), "a x a x ^a|");
}

TEST(FindController, ReplaceCurrentMovesToTheNextMatch) {
  ScriptRig rig("|cat cat cat");
  rig.find.show(true);
  rig.find.setQuery("cat");
  rig.find.setReplacement("dog");
  rig.find.next();
  rig.find.replaceCurrent();
  EXPECT_EQ(rig.controller.text(), "dog cat cat");
  EXPECT_EQ(rig.find.matches().size(), 2u);
  EXPECT_EQ(markText(rig.controller), "dog ^cat| cat");
}

TEST(FindController, ReplaceAllIsOneUndoStep) {
  ScriptRig rig("|x: 1\ny: 1\nz: 11");
  rig.find.show(true);
  rig.find.setQuery("1");
  // Without whole word, "11" on the last line would give two more matches and become "22".
  rig.find.toggleWholeWord();
  rig.find.setReplacement("2");
  rig.find.replaceAll();
  EXPECT_EQ(rig.controller.text(), "x: 2\ny: 2\nz: 11");
  EXPECT_TRUE(rig.find.matches().empty());
  rig.history.undo();
  EXPECT_EQ(rig.controller.text(), "x: 1\ny: 1\nz: 11");
  EXPECT_FALSE(rig.history.canUndo());
}

TEST(FindController, RegexReplacementUsesGroups) {
  ScriptRig rig("|key=value\nname=veldra");
  rig.find.show(true);
  rig.find.toggleRegex();
  rig.find.setQuery("(\\w+)=(\\w+)");
  // $1 and $2 take the captured groups and $$ gives one literal dollar, so "key=value" turns into
  // "value: key $".
  rig.find.setReplacement("$2: $1 $$");
  rig.find.replaceAll();
  EXPECT_EQ(rig.controller.text(), "value: key $\nveldra: name $");
}

TEST(FindController, MatchesFollowEditsAndReadOnlyRefusesReplace) {
  ScriptRig rig("ab|");
  rig.find.show(false);
  rig.find.setQuery("ab");
  EXPECT_EQ(rig.find.matches().size(), 1u);
  rig.play(" ab");
  EXPECT_EQ(rig.find.matches().size(), 2u);
  rig.editor.setReadOnly(true);
  rig.find.setReplacement("x");
  rig.find.replaceAll();
  EXPECT_EQ(rig.controller.text(), "ab ab");
  rig.find.hide();
  EXPECT_TRUE(rig.find.matches().empty());
}

}  // namespace
}  // namespace orvia
