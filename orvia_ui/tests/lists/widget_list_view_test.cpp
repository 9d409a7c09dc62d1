// The virtualised list of widget rows: only the rows near the view exist as widgets, each at
// its own measured height; any row can be reached, rows that leave are deleted, and rows given
// anew replace the old ones.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include "orvia_ui/lists/widget_list_view.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace orvia {
namespace {

struct WidgetRowsRig {
  explicit WidgetRowsRig(std::size_t count) : override(clock) {
    view.resize(320, 300);
    view.setRows(
        count,
        [this](std::size_t i) {
          ++made;
          auto* row = new QLabel(QStringLiteral("row %1").arg(i));
          row->setObjectName(QStringLiteral("row-%1").arg(i));
          row->setFixedHeight(i % 3 == 0 ? 60 : 30);  // rows of two heights, estimated at 40
          return row;
        },
        40);
    view.show();
    settle();
  }
  void settle() {
    for (int i = 0; i < 4; ++i) {
      view.placeNow();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  int widgets() const { return int(view.findChildren<QLabel*>().size()); }
  QLabel* row(std::size_t i) const { return view.findChild<QLabel*>(QStringLiteral("row-%1").arg(i)); }
  FakeFrameClock clock;
  FrameClockOverride override;
  WidgetListView view;
  int made = 0;
};

TEST(WidgetListView, OnlyTheRowsNearTheViewExistAndEachIsReachable) {
  WidgetRowsRig rig(5000);
  EXPECT_EQ(rig.view.rowCount(), 5000u);
  ASSERT_NE(rig.row(0), nullptr);
  EXPECT_TRUE(rig.row(0)->isVisible());
  EXPECT_EQ(rig.row(0)->geometry(), QRect(0, 0, 320, 60));
  EXPECT_EQ(rig.row(1)->geometry(), QRect(0, 60, 320, 30));
  EXPECT_LT(rig.widgets(), 40) << "a screenful and the cache window, not 5,000";
  // The last row, by a jump to the end of the measured extent.
  for (int i = 0; i < 10 && !(rig.row(4999) && rig.row(4999)->isVisible()); ++i) {
    rig.view.position().jumpTo(rig.view.position().metrics().maxScrollExtent);
    rig.settle();
  }
  ASSERT_NE(rig.row(4999), nullptr);
  EXPECT_TRUE(rig.row(4999)->isVisible());
  EXPECT_EQ(rig.row(4999)->geometry().bottom(), 299) << "the last row ends at the view's bottom";
  EXPECT_EQ(rig.row(0), nullptr) << "rows that left the window are deleted";
  EXPECT_LT(rig.widgets(), 40);
  // A row in the middle, through the list's controller.
  rig.view.controller().jumpToItem(2500, rig.view.position());
  rig.settle();
  ASSERT_NE(rig.row(2500), nullptr);
  EXPECT_TRUE(rig.row(2500)->isVisible());
  for (QLabel* label : rig.view.findChildren<QLabel*>()) {
    if (!label->isVisible()) continue;
    EXPECT_TRUE(label->geometry().intersects(rig.view.rect())) << label->objectName().toStdString() << " shown out of sight";
  }
}

TEST(WidgetListView, NewRowsReplaceTheOld) {
  WidgetRowsRig rig(100);
  rig.view.setRows(2, [](std::size_t i) { return new QLabel(QStringLiteral("new %1").arg(i)); }, 30);
  rig.settle();
  EXPECT_EQ(rig.view.rowCount(), 2u);
  EXPECT_EQ(rig.row(0), nullptr);
  EXPECT_EQ(rig.view.builtRows().size(), 2u);
  rig.view.setRows(0, {}, 30);
  rig.settle();
  EXPECT_TRUE(rig.view.builtRows().empty());
  EXPECT_EQ(rig.widgets(), 0);
}

}  // namespace
}  // namespace orvia
