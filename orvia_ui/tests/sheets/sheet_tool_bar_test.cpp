// The overhang lift follows the enclosing sheet's overhang; the tool bar's leading slot depends
// on where it stands, and its handle and bar drag the sheet.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/sheets/sheet.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/sheets/sheet_tool_bar.h"
#include "orvia_ui/sheets/snap_sheet.h"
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

// A sheet dragged out below its lowest stop and let go springs back: the lift follows the
// presentation down to 0 (not only the next layout of the sheet).
TEST(SheetOverhangLiftTest, ComesDownAsTheSheetSpringsBack) {
  sheettest::SheetHarness h;
  auto route = std::make_unique<SnapSheetRoute>(
      [](QWidget* parent, SheetScrollController*) -> QWidget* { return new QWidget(parent); }, QColor(0, 0, 0, 80),
      QStringLiteral("Close"));
  SnapSheetRoute* sheet = route.get();
  h.navigator->push(std::move(route));
  h.settle();
  SheetModel& model = *sheet->model();
  ASSERT_DOUBLE_EQ(model.height(), 450);
  // The pointer moves on the screen; the sheet moves under it.
  SnapSheetSurface* surface = sheet->viewport()->surface();
  QPointF at = surface->mapToGlobal(QPointF(200, 100));
  quint64 t = 1000;
  auto send = [&](QEvent::Type type, quint64 time, Qt::MouseButtons buttons = Qt::LeftButton) {
    sheettest::sendSheetMouse(surface, type, surface->mapFromGlobal(at), time, buttons);
  };
  send(QEvent::MouseButtonPress, t);
  for (int i = 0; i < 10; ++i) {
    at += QPointF(0, 10);
    send(QEvent::MouseMove, t += 16);
    h.clock.pump(milliseconds(16));
  }
  ASSERT_LT(sheet->presentation(), 1);
  EXPECT_GT(model.overhang(), 60);
  // Held still long enough to throw nothing, then let go: far from closing, it springs back.
  h.clock.pump(milliseconds(200));
  send(QEvent::MouseButtonRelease, t += 200, Qt::NoButton);
  h.settle();
  EXPECT_DOUBLE_EQ(sheet->presentation(), 1);
  EXPECT_DOUBLE_EQ(model.overhang(), 0);
}

TEST(SheetToolBarTest, LeadingSlot) {
  for (const bool inBottomSheet : {true, false}) {
    QWidget host;
    auto* bar = new QLabel(QStringLiteral("Title"));
    auto* toolBar = new SheetToolBar(bar, inBottomSheet, &host);
    EXPECT_EQ(toolBar->showsHandle(), inBottomSheet);
    EXPECT_EQ(bar->parentWidget(), toolBar);
    toolBar->adjustSize();
    // Handle or spacer above, 10 px below the bar.
    EXPECT_GE(toolBar->height(), bar->sizeHint().height() + 20);
  }
}

// A drag on the handle or on the bar of a bottom sheet's tool bar moves the sheet, for a bare
// tool bar and for a scaffold's, as a drag on the sheet's empty content does.
TEST(SheetToolBarTest, TheHandleAndTheBarDragTheSheet) {
  struct Case {
    const char* name;
    bool scaffold;
    double y;  // below the sheet's top
  };
  const Case cases[] = {
      {"handle", false, 8}, {"bar", false, 40}, {"scaffold handle", true, 8}, {"scaffold bar", true, 40},
  };
  for (const Case& c : cases) {
    sheettest::SheetHarness h;
    SnapSheetOptions o;
    o.initiallyExpanded = true;
    auto route = std::make_unique<SnapSheetRoute>(
        [&c](QWidget* parent, SheetScrollController*) -> QWidget* {
          if (c.scaffold) {
            auto* scaffold = new OrviaScaffold(parent);
            scaffold->appBar()->setTitle(QStringLiteral("Title"));
            scaffold->setBody(new QWidget);
            return scaffold;
          }
          auto* page = new QWidget(parent);
          auto* toolBar = new SheetToolBar(new QLabel(QStringLiteral("Title")), true, page);
          toolBar->setGeometry(0, 0, 400, toolBar->sizeHint().height());
          return page;
        },
        QColor(0, 0, 0, 80), QStringLiteral("Close"), o);
    SnapSheetRoute* sheet = route.get();
    h.navigator->push(std::move(route));
    h.settle();
    SheetModel& model = *sheet->model();
    ASSERT_DOUBLE_EQ(model.height(), 720) << c.name;
    // Delivered as the window does: to the widget under the press, from there up its parents.
    QWidget* window = h.host.get();
    QPointF at = window->mapToGlobal(
        sheet->viewport()->mapTo(window, sheet->viewport()->sheetRect().topLeft()) + QPointF(200, c.y));
    QWidget* target = window->childAt(window->mapFromGlobal(at).toPoint());
    ASSERT_NE(target, nullptr) << c.name;
    EXPECT_TRUE(dynamic_cast<SheetToolBar*>(target) || target->parentWidget()) << c.name;
    quint64 t = 1000;
    sheettest::sendSheetMouse(target, QEvent::MouseButtonPress, target->mapFromGlobal(at), t);
    for (int i = 0; i < 15; ++i) {
      at += QPointF(0, 10);
      sheettest::sendSheetMouse(target, QEvent::MouseMove, target->mapFromGlobal(at), t += 16);
      h.clock.pump(milliseconds(16));
    }
    EXPECT_NEAR(model.height(), 570, 3) << c.name;
    EXPECT_TRUE(model.isHolding()) << c.name;
    sheettest::sendSheetMouse(target, QEvent::MouseButtonRelease, target->mapFromGlobal(at), t, Qt::NoButton);
    h.settle();
  }
}

}  // namespace
}  // namespace orvia
