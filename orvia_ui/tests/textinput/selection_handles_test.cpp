// Touch selection handles: shown at the ends of a selection on touch platforms only, placed
// with their anchors on the line's bottom, and dragged to move their end.
#include <gtest/gtest.h>

#include <QTest>

#include "orvia_ui/tests/textinput/textinput_test_support.h"
#include "orvia_ui/textinput/field_line_edit.h"
#include "orvia_ui/textinput/selection_handles.h"
#include "orvia_ui/textinput/text_field.h"

namespace orvia {
namespace {

using textinput_test::TextInputRig;

TEST(SelectionHandles, ShownAtTheSelectionsEndsOnTouchPlatformsAndDragged) {
  TextInputRig rig(TargetPlatform::android);
  TextField field(TextFieldConfig{.decoration = InputDecoration{}}, &rig.host);
  field.resize(360, field.sizeHint().height());
  field.setText(QStringLiteral("alpha beta gamma"));
  rig.showAndFocus(field.editor());
  if (!field.editor()->hasFocus()) GTEST_SKIP() << "no focus on this platform";
  SelectionHandles* handles = field.selectionHandles();
  QWidget* start = handles->handle(SelectionHandleType::start);
  QWidget* end = handles->handle(SelectionHandleType::end);
  QWidget* caret = handles->handle(SelectionHandleType::collapsed);

  field.editor()->setCursorPosition(3);
  EXPECT_FALSE(start->isVisible());
  EXPECT_TRUE(caret->isVisible());  // an invisible touch target over the caret

  field.editor()->setSelection(6, 4);  // "beta"
  ASSERT_TRUE(start->isVisible());
  ASSERT_TRUE(end->isVisible());
  EXPECT_FALSE(caret->isVisible());
  const double line = field.editor()->inputMethodQuery(Qt::ImCursorRectangle).toRectF().height();
  EXPECT_NEAR(start->width(), 16.5, 1.5);
  EXPECT_NEAR(start->height(), line + 13.5, 1.5);
  // The start handle's bottom centre and the end handle's top centre stand on the line's ends.
  const QPointF startPoint = field.editor()->mapTo(&field, handles->anchorPointOf(SelectionHandleType::start));
  const QPointF endPoint = field.editor()->mapTo(&field, handles->anchorPointOf(SelectionHandleType::end));
  EXPECT_NEAR(start->geometry().center().x(), startPoint.x(), 1.5);
  EXPECT_NEAR(start->geometry().bottom() + 1, startPoint.y(), 1.5);
  EXPECT_NEAR(end->geometry().center().x(), endPoint.x(), 1.5);
  EXPECT_NEAR(end->geometry().top(), endPoint.y() - line, 1.5);
  EXPECT_LT(startPoint.x(), endPoint.x());

  // Dragging the end handle to the end of the text selects "beta gamma"; the start stays.
  const QPoint grab = end->rect().center();
  QTest::mousePress(end, Qt::LeftButton, {}, grab);
  QTest::mouseMove(end, grab + QPoint(300, 0));
  QTest::mouseRelease(end, Qt::LeftButton, {}, grab + QPoint(300, 0));
  EXPECT_EQ(field.editor()->selectedText(), QStringLiteral("beta gamma"));
  // The start handle dragged left to the text's start.
  const QPoint grabStart = start->rect().center();
  QTest::mousePress(start, Qt::LeftButton, {}, grabStart);
  QTest::mouseMove(start, grabStart - QPoint(200, 0));
  EXPECT_EQ(field.editor()->selectedText(), QStringLiteral("alpha beta gamma"));

  // Desktop platforms show no handle.
  TextInputRig desk(TargetPlatform::windows);
  TextField plain(TextFieldConfig{.decoration = InputDecoration{}}, &desk.host);
  plain.setText(QStringLiteral("alpha"));
  desk.showAndFocus(plain.editor());
  plain.editor()->setSelection(0, 3);
  for (auto type : {SelectionHandleType::start, SelectionHandleType::end, SelectionHandleType::collapsed}) {
    EXPECT_FALSE(plain.selectionHandles()->handle(type)->isVisible());
  }
}

}  // namespace
}  // namespace orvia
