// The empty state on a fake frame clock: its elements enter after their delays, it shows at rest
// inside a page that is still arriving, and its column scrolls when taller than its box (inside
// a snap sheet the sheet takes the wheel first).
#include <gtest/gtest.h>

#include <QWheelEvent>

#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/tests/sheets/sheet_test_support.h"
#include "orvia_ui/widgets/null_status.h"

namespace orvia {
namespace {

using sheettest::SheetHarness;

void sendNullStatusWheel(QWidget* target, int angleY) {
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &event);
}

TEST(NullStatusTest, ElementsEnterAtTheirDelays) {
  struct Row {
    bool title, description, action;
    std::vector<int> delaysMs;
  };
  const std::vector<Row> rows = {
      {false, false, false, {0}},
      {true, false, false, {0, 60}},
      {true, true, false, {0, 60, 120}},
      {true, false, true, {0, 60, 120}},  // without a description the action comes at 120
      {true, true, true, {0, 60, 120, 180}},
  };
  for (const Row& row : rows) {
    NullStatus status(Illustration::search());
    if (row.title) status.setTitle(QStringLiteral("Nothing here"));
    if (row.description) status.setDescription(QStringLiteral("Add one to begin."));
    if (row.action) status.setAction(new QWidget);
    std::vector<int> delays;
    for (Duration d : status.enterDelays()) delays.push_back(int(d.count() / 1000));
    EXPECT_EQ(delays, row.delaysMs) << row.title << row.description << row.action;
  }
}

TEST(NullStatusTest, APictureAloneHasNoGaps) {
  NullStatus status(Illustration::search());
  const int picture = status.illustration()->sizeHint().height();
  EXPECT_EQ(status.sizeHint().height(), picture + 2 * 24);
}

TEST(NullStatusTest, ShowsAtRestInsideAPageStillArrivingAndEntersOnASettledOne) {
  SheetHarness h;
  NullStatus* arriving = nullptr;
  h.navigator->push(std::make_unique<CardPageRoute>([&](QWidget* parent) {
    auto* page = new QWidget(parent);
    arriving = new NullStatus(Illustration::search(), page);
    arriving->setTitle(QStringLiteral("Nothing here"));
    arriving->resize(400, 500);
    return page;
  }));
  h.clock.pump(milliseconds(16));
  ASSERT_NE(arriving, nullptr);
  ASSERT_TRUE(arriving->isVisible());
  EXPECT_FALSE(arriving->isEntering());
  EXPECT_DOUBLE_EQ(arriving->illustration()->progress(), 1.0);
  h.settle();
  QWidget* page = h.navigator->current()->page();
  ASSERT_FALSE(isRouteArriving(page));
  auto* settled = new NullStatus(Illustration::search(), page);
  settled->setTitle(QStringLiteral("Nothing here"));
  settled->resize(400, 500);
  settled->show();
  EXPECT_TRUE(settled->isEntering());
  EXPECT_LT(settled->illustration()->progress(), 1.0);
  h.settle();
  EXPECT_FALSE(settled->isEntering());
  EXPECT_DOUBLE_EQ(settled->illustration()->progress(), 1.0);
}

TEST(NullStatusTest, ATallColumnScrollsInsideItsBox) {
  const ScopedAnimationsDisabled disabled(true);
  QWidget host;
  host.setAttribute(Qt::WA_DontShowOnScreen);
  auto* status = new NullStatus(Illustration::search(), &host);
  status->setTitle(QStringLiteral("Nothing here"));
  status->setDescription(QString(QStringLiteral("A long explanation. ")).repeated(60));
  status->setGeometry(0, 0, 400, 200);
  host.show();
  ASSERT_NE(status->scrollController(), nullptr);
  EXPECT_EQ(status->scrollController()->model(), nullptr);  // outside a sheet: a plain one
  const double overflow = status->sizeHint().height() - 200.0;
  ASSERT_GT(overflow, 100);
  EXPECT_NEAR(status->scrollPosition().metrics().maxScrollExtent, overflow, 1.0);
  const int pictureTop = status->illustration()->y();
  EXPECT_EQ(pictureTop, 24);  // no room to spare: the column starts at the padding
  sendNullStatusWheel(status, -120);  // one notch toward the end
  const double scrolled = status->scrollPosition().pixels();
  EXPECT_GT(scrolled, 0);
  EXPECT_EQ(status->illustration()->y(), pictureTop - qRound(scrolled));
  for (int i = 0; i < 50; ++i) sendNullStatusWheel(status, -120);
  EXPECT_NEAR(status->scrollPosition().pixels(), overflow, 1.0);  // stops at the end
}

// A status that waits hidden behind its page's content (its title set, its box resized) is
// placed when it shows, as one shown all along: its picture and scroll range are those of its box.
TEST(NullStatusTest, AStatusChangedWhileHiddenIsPlacedWhenItShows) {
  const ScopedAnimationsDisabled disabled(true);
  QWidget host;
  host.setAttribute(Qt::WA_DontShowOnScreen);
  host.resize(400, 600);
  auto* shown = new NullStatus(Illustration::search(), &host);
  auto* hidden = new NullStatus(Illustration::search(), &host);
  host.show();
  hidden->hide();
  for (NullStatus* s : {shown, hidden}) {
    s->setTitle(QStringLiteral("Nothing here"));
    s->setDescription(QString(QStringLiteral("A long explanation. ")).repeated(40));
    s->setGeometry(0, 0, 400, 300);
  }
  hidden->show();
  EXPECT_EQ(hidden->illustration()->geometry(), shown->illustration()->geometry());
  EXPECT_GT(hidden->illustration()->x(), 0);
  EXPECT_EQ(hidden->scrollPosition().metrics().maxScrollExtent, shown->scrollPosition().metrics().maxScrollExtent);
  // Moved again while shown: placed at once.
  hidden->setGeometry(0, 0, 300, 300);
  EXPECT_EQ(hidden->illustration()->x(), (300 - hidden->illustration()->width()) / 2);
}

TEST(NullStatusTest, InsideASnapSheetTheWheelAtTheTopMovesTheSheet) {
  SheetHarness h;
  NullStatus* status = nullptr;
  auto route = std::make_unique<SnapSheetRoute>(
      [&](QWidget* parent, SheetScrollController*) {
        status = new NullStatus(Illustration::search(), parent);
        status->setTitle(QStringLiteral("Nothing here"));
        status->setDescription(QString(QStringLiteral("A long explanation. ")).repeated(60));
        return status;
      },
      QColor(0, 0, 0, 80), QStringLiteral("Close"), SnapSheetOptions{});
  SnapSheetRoute* sheet = route.get();
  h.navigator->push(std::move(route));
  h.settle();
  ASSERT_NE(status, nullptr);
  ASSERT_NE(status->scrollController(), nullptr);
  EXPECT_EQ(status->scrollController()->model(), sheet->model());
  ASSERT_FALSE(sheet->model()->isOpen());
  sendNullStatusWheel(status, -120);
  h.settle();
  EXPECT_TRUE(sheet->model()->isOpen());  // the sheet grew instead of the column scrolling
  EXPECT_DOUBLE_EQ(status->scrollPosition().pixels(), 0);
}

}  // namespace
}  // namespace orvia
