// Quick edit: the list and map text formats the user types, the issue lines reported (first
// three, with line numbers), and the leave question that saves only changed text.

#include <gtest/gtest.h>

#include <QTest>

#include <yaml-cpp/yaml.h>

#include "l10n/app_localizations.h"
#include "pages/quick_edit.h"
#include "support/test_support.h"

namespace veldra {
namespace {

TEST(QuickEditList, SplitsCleansAndKeepsRuleLinesWhole) {
  const ListReadResult r = readListText(QStringLiteral("- a, b\uFF0C c,\n\"DOMAIN-SUFFIX,example.com,DIRECT\"\n"
                                                       "domain-keyword,x\n'q'\n\n a \n") + QString(40, u'v'),
                                        36);
  // The second "a" is dropped without an issue. 'q' loses its quotes, but the rule line keeps both
  // its quotes and its commas; at 34 characters it also stays within the limit.
  EXPECT_EQ(r.values, (QStringList{"a", "b", "c", "\"DOMAIN-SUFFIX,example.com,DIRECT\"", "domain-keyword,x", "q"}));
  ASSERT_EQ(r.issues.size(), 1u);
  EXPECT_EQ(r.issues[0], (QuickEditIssue{7, QuickEditIssueKind::tooLong, QString(40, u'v')}));
}

TEST(QuickEditList, ValidatorIssuesAndTheFirstThreeLines) {
  // With no length limit, only the validator can reject a line. front() needs a non-empty string,
  // which each line here supplies.
  const ListReadResult r = readListText(QStringLiteral("1\nx\n2\ny\nz\nw"), std::nullopt,
                                        [](const QString& v) { return v.front().isDigit(); });
  EXPECT_EQ(r.values, (QStringList{"1", "2"}));
  ASSERT_EQ(r.issues.size(), 4u);
  EXPECT_EQ(issueLines(r.issues, [](const QuickEditIssue& i) { return i.raw; }), "Line 2: x\nLine 4: y\nLine 5: z");
}

TEST(QuickEditMap, SeparatorsQuotesDuplicatesAndIssues) {
  // Keys are compared ignoring case, with at most 8 characters for a key and 6 for a value. "="
  // separates without spaces, while the colon in "e:5" does not.
  const MapReadResult r = readMapText(QStringLiteral("a: 1\nb=2\nc = 3\n\"d\" '4'\ne:5\nA: dup\nf\n"
                                                     "verylongkey: v\ng: toolongvalue"),
                                      true, 8, 6);
  const std::vector<std::pair<QString, QString>> expected{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}};
  EXPECT_EQ(r.entries, expected);
  // The raw text is the whole line when no value was found, but only the offending key or value
  // when a length is exceeded.
  const std::vector<QuickEditIssue> issues{{5, QuickEditIssueKind::missingValue, "e:5"},
                                           {7, QuickEditIssueKind::missingValue, "f"},
                                           {8, QuickEditIssueKind::keyTooLong, "verylongkey"},
                                           {9, QuickEditIssueKind::tooLong, "toolongvalue"}};
  EXPECT_EQ(r.issues, issues);
  // Without ignoring case both keys stay.
  EXPECT_EQ(readMapText(QStringLiteral("a 1\nA 2"), false, 8, 8).entries.size(), 2u);
}

TEST(QuickEditLeave, UnchangedTextLeavesWithoutSavingAndASavedTextLeaves) {
  int saves = 0;
  QuickEditSave save = [&](QString) -> QCoro::Task<void> {
    ++saves;
    co_return;
  };
  // Empty means the coroutine has not finished, so a wait that times out fails the comparison with
  // true below.
  std::optional<bool> answer;
  auto run = [&](QString edited) -> QCoro::Task<void> { answer = co_await quickEditLeave("a", edited, save, std::nullopt, nullptr); };
  run("a");
  (void)QTest::qWaitFor([&] { return answer.has_value(); }, 2000);
  EXPECT_EQ(answer, true);
  EXPECT_EQ(saves, 0);
  // Without this reset the second wait would return at once on the first run's answer.
  answer.reset();
  run("b");
  (void)QTest::qWaitFor([&] { return answer.has_value(); }, 2000);
  EXPECT_EQ(answer, true);
  EXPECT_EQ(saves, 1);
}

TEST(QuickEditLeave, AFailedSaveReportsItsLinesAndLeavesOnlyOnDiscard) {
  const QString discard = AppLocalizations().discardChanges();
  int listChanges = 0, mapChanges = 0;
  const QuickEditSave list = listQuickEditSave([&](QStringList) { ++listChanges; }, 3);
  // "Host" is a name already taken; because case is ignored, "HOST" in the case below collides
  // with it.
  const QuickEditSave map = mapQuickEditSave([&](auto) { ++mapChanges; }, 8, 8, true, {QStringLiteral("Host")});
  // YAML::Load throws on malformed text, and the exception leaves through the task, so this stands
  // in for a save that fails with a library error.
  const QuickEditSave yaml = [](QString text) -> QCoro::Task<void> {
    (void)YAML::Load(text.toStdString());
    co_return;
  };
  struct Case {
    QuickEditSave save;
    QString edited;
    std::optional<QString> invalidMessage;
    // What the question returns: true discards, false stays, and nullopt is a question closed
    // without an answer, which must also stay.
    std::optional<bool> answer;
    QString message;
    bool leaves;
  };
  const std::vector<Case> cases{
      {list, "ok\nwaytoolong", std::nullopt, false, "Line 2: Value must be at most 3 characters", false},
      {list, "ok\nwaytoolong", std::nullopt, std::nullopt, "Line 2: Value must be at most 3 characters", false},
      {list, "ok\nwaytoolong", std::nullopt, true, "Line 2: Value must be at most 3 characters", true},
      {map, "a: 1\nHOST: x", std::nullopt, false, "HOST already exists", false},
      {yaml, "a: [1", QStringLiteral("Not a valid group"), false, "Not a valid group", false},
  };
  for (const Case& c : cases) {
    QStringList asked;
    // The closure refers to asked and c, so the task has to finish within this loop pass; runSync
    // below sees to that.
    const QuickEditAsk ask = [&](QString message, QWidget*) -> QCoro::Task<std::optional<bool>> {
      asked << message;
      co_return c.answer;
    };
    const bool leaves = test::runSync(quickEditLeave("ok", c.edited, c.save, c.invalidMessage, nullptr, ask));
    EXPECT_EQ(leaves, c.leaves) << c.edited.toStdString();
    // Comparing the whole list also proves the question was asked exactly once.
    EXPECT_EQ(asked, QStringList{c.message + "\n\n" + discard}) << c.edited.toStdString();
  }
  EXPECT_EQ(listChanges, 0) << "a text with a bad line changes nothing, stay or discard";
  // "a: 1" is valid by itself, yet the clash on "HOST" keeps the whole map from being applied.
  EXPECT_EQ(mapChanges, 0);
  // A YAML error without an invalid message shows the reader's own text.
  QStringList asked;
  (void)test::runSync(quickEditLeave("ok", "a: [1", yaml, std::nullopt, nullptr,
                                     [&](QString message, QWidget*) -> QCoro::Task<std::optional<bool>> {
                                       asked << message;
                                       co_return false;
                                     }));
  // ASSERT stops the test here, since asked[0] below would be out of range on an empty list.
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].contains("yaml-cpp") || asked[0].contains("end of sequence")) << asked[0].toStdString();
  // A text that parses whole reaches the form.
  EXPECT_TRUE(test::runSync(quickEditLeave("ok", "a\nb", list, std::nullopt, nullptr, {})));
  // The count was still 0 after the failed cases, so this one call comes from the valid text
  // alone.
  EXPECT_EQ(listChanges, 1);
}

}  // namespace
}  // namespace veldra
