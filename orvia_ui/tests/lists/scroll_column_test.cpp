#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/tests/support/focus_moves.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
namespace {

// Paints the page's surface the way a scaffold does under its body.
class SurfaceHost : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(20, 20, 24)); }
};

TEST(ScrollColumn, LeavesThePageSurfaceVisibleAroundAndBelowItsEntries) {
  SurfaceHost host;
  host.resize(400, 600);
  QPalette light = host.palette();
  light.setColor(QPalette::Window, QColor(239, 239, 239));
  host.setPalette(light);
  auto* column = new ScrollColumn(ScrollColumn::Padding{.top = 8.0, .bottom = 8, .sides = 16}, &host);
  column->setGeometry(host.rect());
  auto* entry = new QWidget;
  entry->setFixedHeight(40);
  column->add(entry);
  host.show();
  const QImage shot = host.grab().toImage();
  EXPECT_EQ(shot.pixelColor(4, 20), QColor(20, 20, 24));     // beside the entry
  EXPECT_EQ(shot.pixelColor(200, 500), QColor(20, 20, 24));  // below the last entry
}

// Scrolled to its end, how far above the viewport's bottom edge the last entry ends.
int clearanceAtEnd(ScrollColumn* column, QWidget* last) {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();  // the column's layout, then the area's range
  column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
  return column->viewport()->height() - (last->mapTo(column->viewport(), QPoint(0, last->height())).y());
}

// Twelve entries of 60 px, more than the view holds; answers the last.
QWidget* fill(ScrollColumn* column) {
  QWidget* last = nullptr;
  for (int i = 0; i < 12; ++i) {
    last = new QWidget;
    last->setFixedHeight(60);
    column->add(last);
  }
  return last;
}

// The dock appears when the window turns narrow, after the page was built: the column takes
// its inset (and a later view padding) at once, and gives it back when the dock goes.
TEST(ScrollColumn, FollowsTheBottomInsetAsItChanges) {
  QWidget host;
  host.resize(400, 300);
  auto* column = new ScrollColumn(ScrollColumn::Padding{.top = 0.0, .bottom = 20}, &host);
  column->setGeometry(host.rect());
  QWidget* last = fill(column);
  host.show();
  EXPECT_EQ(clearanceAtEnd(column, last), 20);
  Scope<BottomInset>::provide(&host, BottomInset{88});
  EXPECT_EQ(clearanceAtEnd(column, last), 108);
  Scope<ViewPadding>::provide(&host, ViewPadding{.padding = QMarginsF(0, 0, 0, 10)});
  EXPECT_EQ(clearanceAtEnd(column, last), 118);
  Scope<BottomInset>::provide(&host, BottomInset{0});
  Scope<ViewPadding>::provide(&host, ViewPadding{});
  EXPECT_EQ(clearanceAtEnd(column, last), 20);

  // A column with a footer below it leaves the inset to the footer.
  auto* above = new ScrollColumn(ScrollColumn::Padding{.top = 0.0, .bottom = 12, .clearsBottomInset = false}, &host);
  above->setGeometry(host.rect());
  QWidget* end = fill(above);
  above->show();
  Scope<BottomInset>::provide(&host, BottomInset{88});
  EXPECT_EQ(clearanceAtEnd(above, end), 12);
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

// A column with no control in it is a stop of its own, so keys can scroll it: reached by Tab it
// shows the kit's ring round its band, never after a click.
TEST(ScrollColumn, AColumnWithoutControlsShowsTheRingWhenTheKeyboardReachesIt) {
  focustest::FocusMoves moves;
  Theme host(ThemeData::create({}));
  host.resize(400, 300);
  auto* before = new QWidget(&host);
  before->setFocusPolicy(Qt::StrongFocus);
  before->setGeometry(0, 0, 40, 20);
  auto* column = new ScrollColumn(ScrollColumn::Padding{.top = 30.0, .bottom = 8}, &host);
  column->setGeometry(0, 30, 400, 270);
  auto* text = new QWidget;
  text->setFixedHeight(600);
  column->add(text);
  host.show();
  host.activateWindow();
  QApplication::setActiveWindow(&host);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host, 1000));
  before->setFocus(Qt::OtherFocusReason);
  const QImage unfocused = host.grab().toImage();
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), column);
  EXPECT_TRUE(column->ringShown());
  const QImage focused = host.grab().toImage();
  // The ring's left side, inside the band below the column's top padding.
  EXPECT_NE(focused.pixelColor(1, 30 + 60), unfocused.pixelColor(1, 30 + 60));
  QTest::mouseClick(column->viewport(), Qt::LeftButton, {}, QPoint(200, 100));
  EXPECT_FALSE(column->ringShown());
}

}  // namespace
}  // namespace orvia
