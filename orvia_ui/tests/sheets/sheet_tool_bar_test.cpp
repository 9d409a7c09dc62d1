// The overhang lift follows the enclosing sheet's overhang; the tool bar's leading slot and its
// hold on presses depend on where it stands.
#include <gtest/gtest.h>

#include <QLabel>

#include "orvia_ui/sheets/sheet.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/sheets/sheet_tool_bar.h"
#include "orvia_ui/tests/sheets/sheet_test_support.h"

namespace orvia {
namespace {

TEST(SheetOverhangLiftTest, ShiftsItsChildUpByTheOverhang) {
  FakeFrameClock clock;
  sheettest::FakeSheetRoute route;
  SheetModel model(route, clock, SheetModelOptions{});
  model.beginLayout(800, 0, 0);
  QWidget sheet;
  sheet.setAttribute(Qt::WA_DontShowOnScreen);
  sheet.resize(400, 800);
  sheet.show();
  Scope<SheetOverhangScope>::provide(&sheet, SheetOverhangScope{&model, false});
  auto* lift = new SheetOverhangLift(&sheet);
  auto* bar = new QLabel(QStringLiteral("foot"));
  lift->setChild(bar);
  lift->setGeometry(0, 700, 400, 60);
  lift->show();
  EXPECT_EQ(bar->geometry(), QRect(0, 0, 400, 60));
  model.fingerDown();
  model.dragBy(-45, true);  // dragged out below the lowest stop
  model.endLayout(0);
  EXPECT_NEAR(lift->lift(), 45, 1e-9);
  EXPECT_EQ(bar->geometry(), QRect(0, -45, 400, 60));
  // Outside any sheet nothing moves.
  QWidget page;
  page.setAttribute(Qt::WA_DontShowOnScreen);
  page.resize(400, 800);
  page.show();
  auto* plain = new SheetOverhangLift(&page);
  auto* other = new QLabel(QStringLiteral("foot"));
  plain->setChild(other);
  plain->setGeometry(0, 0, 400, 60);
  plain->show();
  EXPECT_EQ(plain->lift(), 0);
  EXPECT_EQ(other->geometry(), QRect(0, 0, 400, 60));
}

TEST(SheetToolBarTest, LeadingSlotAndPresses) {
  struct Case {
    bool inBottomSheet;
    bool handle;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    QWidget host;
    auto* bar = new QLabel(QStringLiteral("Title"));
    auto* toolBar = new SheetToolBar(bar, c.inBottomSheet, &host);
    EXPECT_EQ(toolBar->showsHandle(), c.handle);
    EXPECT_EQ(bar->parentWidget(), toolBar);
    toolBar->adjustSize();
    // Handle or spacer above, 10 px below the bar.
    EXPECT_GE(toolBar->height(), bar->sizeHint().height() + 20);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    press.setAccepted(false);
    QCoreApplication::sendEvent(toolBar, &press);
    EXPECT_EQ(press.isAccepted(), c.inBottomSheet);
  }
}

}  // namespace
}  // namespace orvia
