// The selection area: every label inside it, also one added later, is selectable by mouse in
// the kit's selection colour, and its menu offers copy and select all as the selection allows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "orvia_ui/tests/textinput/textinput_test_support.h"
#include "orvia_ui/textinput/selection_area.h"

namespace orvia {
namespace {

using textinput_test::TextInputRig;

TEST(SelectionAreaTest, LabelsInsideBecomeSelectableAlsoLaterOnes) {
  TextInputRig rig(TargetPlatform::windows, Brightness::dark);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  auto* first = new QLabel(QStringLiteral("Rule set updated"), content);
  layout->addWidget(first);
  auto* area = new SelectionArea(content, &rig.host);
  area->resize(300, 200);
  rig.host.show();
  auto* later = new QLabel(QStringLiteral("Later"), content);
  layout->addWidget(later);
  later->show();
  ASSERT_EQ(area->selectableLabels().size(), 2u);
  for (QLabel* label : {first, later}) {
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(label->palette().color(QPalette::Highlight), textSelectionColorOf(rig.host.data()->colorScheme()));
  }
  // A double click selects a word, as in any text.
  QTest::mouseDClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(4, first->height() / 2));
  EXPECT_EQ(first->selectedText(), QStringLiteral("Rule"));
}

// Laid out at a width, the area is as tall as the wrapped label's lines there, so a layout gives
// it no spare height for the label to centre its text in.
TEST(SelectionAreaTest, AWrappedLabelSetsTheHeightAtEachWidth) {
  auto* note = new QLabel(QStringLiteral("Core 1.19 started on port 7890; the rule set was updated."));
  note->setWordWrap(true);
  SelectionArea area(note);
  ASSERT_TRUE(area.hasHeightForWidth());
  for (int width : {120, 240, 480}) EXPECT_EQ(area.heightForWidth(width), note->heightForWidth(width)) << width;
  EXPECT_GT(area.heightForWidth(120), area.heightForWidth(480));
}

TEST(SelectionAreaTest, MenuFollowsTheSelectionTable) {
  TextInputRig rig;
  auto* label = new QLabel(QStringLiteral("hello world"));
  label->setTextFormat(Qt::PlainText);
  auto* area = new SelectionArea(label, &rig.host);
  area->resize(200, 40);
  rig.host.show();
  struct Case {
    const char* name;
    QString text;
    int start;
    int length;
    QStringList items;
  };
  const std::vector<Case> cases = {
      {"nothing selected", "hello world", -1, 0, {"Select all"}},
      {"a word", "hello world", 0, 5, {"Copy", "Select all"}},
      {"all of it", "hello world", 0, 11, {"Copy"}},
      {"empty text", "", -1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    label->setText(c.text);
    if (c.start >= 0) label->setSelection(c.start, c.length);
    EXPECT_EQ(textinput_test::menuLabelsOf(area->menuItemsFor(label)), c.items);
  }
  // The actions: select all, then copy what is selected; a secondary click asks for the menu.
  label->setText(QStringLiteral("hello world"));
  label->setSelection(6, 5);
  std::vector<TextMenuItem> items = area->menuItemsFor(label);
  items[0].action();
  EXPECT_EQ(textinput_test::clipboardText(), QStringLiteral("world"));
  items[1].action();
  EXPECT_EQ(label->selectedText(), QStringLiteral("hello world"));
  QContextMenuEvent secondary(QContextMenuEvent::Mouse, QPoint(3, 3), label->mapToGlobal(QPoint(3, 3)));
  QCoreApplication::sendEvent(label, &secondary);
  ASSERT_EQ(rig.menus.size(), 1u);
  EXPECT_EQ(rig.menus[0].host, label);
  EXPECT_EQ(rig.menus[0].globalAnchor, label->mapToGlobal(QPoint(3, 3)));
  EXPECT_EQ(textinput_test::menuLabelsOf(rig.menus[0].items), QStringList{"Copy"});
}

}  // namespace
}  // namespace orvia
