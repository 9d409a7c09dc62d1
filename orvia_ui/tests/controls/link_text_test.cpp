// The wrapping link: more lines as it narrows (never wider than the window), the whole text in
// a box layout that gives height for width, and activation by pointer and keys only when enabled.
#include <gtest/gtest.h>

#include <QHBoxLayout>

#include "orvia_ui/controls/checkbox.h"
#include "orvia_ui/controls/link_text.h"
#include "orvia_ui/tests/controls/controls_test_support.h"

namespace orvia {
namespace {

using controls_test::activateForFocus;
using controls_test::ControlsRig;

const QString kTerms = QStringLiteral("I have read and agree to the terms of service");

TEST(LinkText, WrapsAsItNarrowsAndGivesItsHeightToABoxLayout) {
  ControlsRig rig;
  LinkText link({.text = kTerms, .onPressed = [] {}}, &rig.host);
  const int oneLine = link.heightForWidth(link.sizeHint().width());
  EXPECT_EQ(oneLine, link.sizeHint().height());
  const int half = link.heightForWidth(link.sizeHint().width() / 2);
  EXPECT_GT(half, oneLine);
  EXPECT_GE(link.heightForWidth(link.minimumSizeHint().width()), half);
  EXPECT_LT(link.minimumSizeHint().width(), link.sizeHint().width() / 3) << "a narrow window wraps between words";

  // Beside a checkbox in a row narrower than the text: the row grows in height, not in width.
  QWidget row(&rig.host);
  auto* layout = new QHBoxLayout(&row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new Checkbox({.value = false}, &row));
  auto* inRow = new LinkText({.text = kTerms, .onPressed = [] {}}, &row);
  layout->addWidget(inRow, 1);
  const int narrow = link.sizeHint().width() / 2;
  ASSERT_TRUE(row.hasHeightForWidth());
  row.setGeometry(0, 0, narrow, row.heightForWidth(narrow));
  row.show();
  layout->activate();
  EXPECT_LE(inRow->geometry().right(), narrow);
  EXPECT_GE(inRow->height(), inRow->heightForWidth(inRow->width()));
  EXPECT_GT(inRow->height(), oneLine);
}

TEST(LinkText, ActsOnClickEnterAndSpaceOnlyWhenEnabled) {
  ControlsRig rig;
  int pressed = 0;
  LinkText link({.text = kTerms, .onPressed = [&] { ++pressed; }}, &rig.host);
  link.resize(link.sizeHint());
  link.show();
  activateForFocus(&rig.host);
  EXPECT_EQ(link.focusPolicy(), Qt::StrongFocus);
  QTest::mouseClick(&link, Qt::LeftButton, {}, link.rect().center());
  link.setFocus(Qt::TabFocusReason);
  QTest::keyClick(&link, Qt::Key_Return);
  QTest::keyClick(&link, Qt::Key_Space);
  EXPECT_EQ(pressed, 3);
  // Released outside: no press, as with any button.
  QTest::mousePress(&link, Qt::LeftButton, {}, link.rect().center());
  QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(-5, -5));
  EXPECT_EQ(pressed, 3);

  link.setConfig({.text = kTerms});
  EXPECT_EQ(link.focusPolicy(), Qt::NoFocus);
  QTest::mouseClick(&link, Qt::LeftButton, {}, link.rect().center());
  QTest::keyClick(&link, Qt::Key_Return);
  EXPECT_EQ(pressed, 3);
  EXPECT_TRUE(link.accessibleNode().disabled);
}

}  // namespace
}  // namespace orvia
