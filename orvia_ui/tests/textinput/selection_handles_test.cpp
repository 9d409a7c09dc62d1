// Touch selection handles: shown at the ends of a selection on touch platforms only, placed
// with their anchors on the line's bottom, and dragged to move their end.
#include <gtest/gtest.h>

#include <QTest>

#include "orvia_ui/tests/textinput/textinput_test_support.h"
#include "orvia_ui/textinput/field_line_edit.h"
#include "orvia_ui/textinput/field_text_edit.h"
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

// The multi-line core: a selection over two lines shows its start handle on the first line and
// its end handle on the last; dragging the end handle a line down reaches into the next line.
TEST(SelectionHandles, ShownAndDraggedAcrossTheLinesOfAMultiLineField) {
  TextInputRig rig(TargetPlatform::android);
  TextField field(TextFieldConfig{.decoration = InputDecoration{}, .maxLines = 4}, &rig.host);
  field.resize(360, 200);
  field.setText(QStringLiteral("alpha beta\ngamma delta\nepsilon zeta"));
  ASSERT_TRUE(field.multiLineActive());
  FieldTextEdit* multi = field.multiLineEditor();
  rig.showAndFocus(multi);
  if (!multi->hasFocus()) GTEST_SKIP() << "no focus on this platform";
  field.resize(360, field.sizeHint().height());
  SelectionHandles* handles = field.selectionHandles();
  QWidget* start = handles->handle(SelectionHandleType::start);
  QWidget* end = handles->handle(SelectionHandleType::end);
  QWidget* caret = handles->handle(SelectionHandleType::collapsed);
  EXPECT_EQ(handles->coreSurface(), multi->viewport());

  QTextCursor c = multi->textCursor();
  c.setPosition(2);
  multi->setTextCursor(c);
  EXPECT_TRUE(caret->isVisible());
  EXPECT_FALSE(start->isVisible());

  c.setPosition(6);                                  // "beta…
  c.setPosition(17, QTextCursor::KeepAnchor);        // …gamma d"
  multi->setTextCursor(c);
  ASSERT_TRUE(start->isVisible());
  ASSERT_TRUE(end->isVisible());
  EXPECT_FALSE(caret->isVisible());
  const double line = multi->cursorRect().height();
  const QPointF startPoint = multi->viewport()->mapTo(&field, handles->anchorPointOf(SelectionHandleType::start));
  const QPointF endPoint = multi->viewport()->mapTo(&field, handles->anchorPointOf(SelectionHandleType::end));
  EXPECT_NEAR(endPoint.y() - startPoint.y(), line, 2.0) << "the ends stand on two lines";
  EXPECT_NEAR(start->geometry().center().x(), startPoint.x(), 1.5);
  EXPECT_NEAR(start->geometry().bottom() + 1, startPoint.y(), 1.5);
  EXPECT_NEAR(end->geometry().top(), endPoint.y() - line, 1.5);

  // The end handle dragged one line down and far right: to the end of the third line.
  const QPoint grab = end->rect().center();
  const QPoint to = grab + QPoint(300, int(std::lround(line)));
  QTest::mousePress(end, Qt::LeftButton, {}, grab);
  QTest::mouseMove(end, to);
  QTest::mouseRelease(end, Qt::LeftButton, {}, to);
  EXPECT_EQ(multi->textCursor().selectionStart(), 6);
  EXPECT_EQ(multi->textCursor().selectionEnd(), int(field.text().size()));
  // The start handle dragged to the far left of its line: the whole first line is in.
  const QPoint grabStart = start->rect().center();
  QTest::mousePress(start, Qt::LeftButton, {}, grabStart);
  QTest::mouseMove(start, grabStart - QPoint(300, 0));
  QTest::mouseRelease(start, Qt::LeftButton, {}, grabStart - QPoint(300, 0));
  EXPECT_EQ(multi->textCursor().selectionStart(), 0);
  EXPECT_EQ(multi->textCursor().selectionEnd(), int(field.text().size()));
}

}  // namespace
}  // namespace orvia
