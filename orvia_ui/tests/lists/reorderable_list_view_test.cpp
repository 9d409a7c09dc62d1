#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <QTouchEvent>

#include <chrono>
#include <vector>

#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/tests/lists/list_test_support.h"

namespace orvia {
namespace {

using ReorderReports = std::vector<std::pair<std::size_t, std::size_t>>;

struct ReorderableViewRig {
  explicit ReorderableViewRig(std::optional<QString> footer, std::optional<bool> sorting = true) : override(clock) {
    OrviaReorderableListView::Options o;
    o.itemCount = 40;
    o.itemBuilder = [this](std::size_t, std::unique_ptr<ListItem> recycled) {
      std::unique_ptr<listtest::FixedRow> row(static_cast<listtest::FixedRow*>(recycled.release()));
      if (!row) row = std::make_unique<listtest::FixedRow>(&alive);
      row->extent = 64;
      return row;
    };
    o.onReorderItem = [this](std::size_t from, std::size_t to) { reports.emplace_back(from, to); };
    o.footer = std::move(footer);
    o.padding = QMarginsF(12, 8, 12, 16);
    o.sorting = sorting;
    view = std::make_unique<OrviaReorderableListView>(o, &host);
    host.resize(360, 640);
    view->resize(360, 640);
    host.show();
    view->view().layoutIfNeeded();
  }
  OrviaListView& list() { return view->view(); }
  void mouse(QEvent::Type type, QPointF at) { listtest::sendListMouse(&list(), type, at); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) clock.pump(milliseconds(16));
  }
  FakeFrameClock clock;
  FrameClockOverride override;
  QWidget host;
  int alive = 0;
  std::unique_ptr<OrviaReorderableListView> view;
  ReorderReports reports;
};

TEST(OrviaReorderableListView, FootnoteScrollsWithTheRowsAndTakesNoRow) {
  ReorderableViewRig plain(std::nullopt);
  EXPECT_EQ(plain.view->sliver().itemCount(), 40u);

  ReorderableViewRig rig(QStringLiteral("Drag rows to change their order"));
  EXPECT_EQ(rig.view->sliver().itemCount(), 41u);
  EXPECT_EQ(rig.list().reorderItemCount(), 40u);
  const auto first = rig.list().itemRect(0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, QRectF(12, 8, 336, 64));  // inside the padding
  ScrollPosition& position = rig.list().position();
  position.jumpTo(position.metrics().maxScrollExtent);
  const auto last = rig.list().itemRect(39);
  const auto footer = rig.list().itemRect(40);
  ASSERT_TRUE(last && footer);
  EXPECT_DOUBLE_EQ(footer->top(), last->bottom());
  EXPECT_GT(footer->height(), 8);
  EXPECT_DOUBLE_EQ(footer->bottom(), 640 - 16);

  // The footnote lifts nothing, and a row dropped on it lands last.
  rig.mouse(QEvent::MouseButtonPress, footer->center());
  rig.mouse(QEvent::MouseMove, footer->center() - QPointF(0, 30));
  EXPECT_EQ(rig.list().draggedIndex(), std::nullopt);
  rig.mouse(QEvent::MouseButtonRelease, footer->center() - QPointF(0, 30));
  const QPointF row37 = rig.list().itemRect(37)->center();
  rig.mouse(QEvent::MouseButtonPress, row37);
  rig.mouse(QEvent::MouseMove, row37 + QPointF(0, 10));
  rig.mouse(QEvent::MouseMove, footer->center() + QPointF(0, 10));
  EXPECT_EQ(rig.list().reorderTarget(), std::optional<std::size_t>(39));
  rig.mouse(QEvent::MouseButtonRelease, footer->center() + QPointF(0, 10));
  EXPECT_EQ(rig.reports, (ReorderReports{{37, 39}}));
}

TEST(OrviaReorderableListView, DragWithEdgeScrollReportsOnceAndEscapeRestores) {
  ReorderableViewRig rig(QStringLiteral("Footnote"));
  // Row 0 below row 1 is (0, 1).
  rig.mouse(QEvent::MouseButtonPress, QPointF(100, 40));
  for (double y = 50; y <= 110; y += 10) rig.mouse(QEvent::MouseMove, QPointF(100, y));
  EXPECT_EQ(rig.list().draggedIndex(), std::optional<std::size_t>(0));
  rig.frames(20);
  EXPECT_DOUBLE_EQ(rig.list().liftAnimation(), 1.0);
  rig.mouse(QEvent::MouseButtonRelease, QPointF(100, 110));
  EXPECT_EQ(rig.reports, (ReorderReports{{0, 1}}));
  rig.reports.clear();

  // Near the bottom edge the view scrolls under the held row.
  rig.mouse(QEvent::MouseButtonPress, QPointF(100, 100));  // row 1
  rig.mouse(QEvent::MouseMove, QPointF(100, 300));
  rig.mouse(QEvent::MouseMove, QPointF(100, 630));
  rig.frames(30);
  const double scrolled = rig.list().position().pixels();
  EXPECT_GT(scrolled, 100);
  const std::size_t target = *rig.list().reorderTarget();
  EXPECT_GT(target, 9u);
  EXPECT_TRUE(rig.reports.empty());
  // Escape puts the row back: nothing lifted, nothing shifted aside, no report on release.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&rig.list(), &escape);
  EXPECT_EQ(rig.list().draggedIndex(), std::nullopt);
  rig.frames(5);
  EXPECT_DOUBLE_EQ(rig.list().position().pixels(), scrolled);
  rig.mouse(QEvent::MouseButtonRelease, QPointF(100, 630));
  EXPECT_TRUE(rig.reports.empty());

  // Once more, dropped after the scroll: one report with the final index.
  rig.list().position().jumpTo(0);
  rig.mouse(QEvent::MouseButtonPress, QPointF(100, 100));
  rig.mouse(QEvent::MouseMove, QPointF(100, 630));
  rig.frames(30);
  const std::size_t dropAt = *rig.list().reorderTarget();
  rig.mouse(QEvent::MouseButtonRelease, QPointF(100, 630));
  rig.frames(5);
  EXPECT_EQ(rig.reports, (ReorderReports{{1, dropAt}}));
}

// The platform input path stamps events with the wall clock, while the test moves the finger
// on the fake frame clock: under load a stall before the release reads as a sharp slowdown and
// the release velocity (fitted from the stamps) may even point back. Restamped with the fake
// clock's time as they reach the list, the events keep the pace of the test's frames.
class FakeClockStamps : public QObject {
 public:
  FakeClockStamps(QWidget* target, const FakeFrameClock& clock) : target_(target), clock_(clock) {
    target_->installEventFilter(this);  // installed last, so it runs before the list's own filters
  }
  ~FakeClockStamps() override { target_->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
        // The event's own stamp only: the points' stamps are the device's record of them.
        static_cast<QInputEvent*>(event)->QInputEvent::setTimestamp(
            quint64(std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now()).count()));
        break;
      default:
        break;
    }
    return false;
  }

 private:
  QWidget* target_;
  const FakeFrameClock& clock_;
};

// Touch goes through the platform input path, so the points carry widget positions.
void sendTouch(QWidget* w, QPointingDevice* device, QEvent::Type type, QEventPoint::State, QPointF at) {
  const QPoint p = at.toPoint();
  if (type == QEvent::TouchBegin) {
    QTest::touchEvent(w, device).press(0, p, w);
  } else if (type == QEvent::TouchEnd) {
    QTest::touchEvent(w, device).release(0, p, w);
  } else {
    QTest::touchEvent(w, device).move(0, p, w);
  }
}

TEST(OrviaReorderableListView, TouchLiftsAfterRestingAndScrollsWhenItMovesFirst) {
  ReorderableViewRig rig(std::nullopt);
  // The test makes the device, so it deletes it (which also unregisters it).
  const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
  QPointingDevice* touch = device.get();
  OrviaListView& list = rig.list();
  FakeClockStamps stamps(&list, rig.clock);
  // A finger that moves at once scrolls the list and lifts nothing.
  sendTouch(&list, touch, QEvent::TouchBegin, QEventPoint::Pressed, QPointF(100, 300));
  rig.frames(2);
  for (double y = 290; y >= 150; y -= 20) {
    sendTouch(&list, touch, QEvent::TouchUpdate, QEventPoint::Updated, QPointF(100, y));
    rig.frames(1);
  }
  rig.frames(40);
  EXPECT_EQ(list.draggedIndex(), std::nullopt);
  EXPECT_GT(list.position().pixels(), 50);
  sendTouch(&list, touch, QEvent::TouchEnd, QEventPoint::Released, QPointF(100, 150));
  rig.clock.pumpUntilIdle();
  EXPECT_TRUE(rig.reports.empty());

  // A finger that rests half a second lifts the row; the drop reports it.
  list.position().jumpTo(0);
  sendTouch(&list, touch, QEvent::TouchBegin, QEventPoint::Pressed, QPointF(100, 40));  // row 0
  rig.frames(20);
  EXPECT_EQ(list.draggedIndex(), std::nullopt);
  rig.frames(15);
  ASSERT_EQ(list.draggedIndex(), std::optional<std::size_t>(0));
  for (double y = 60; y <= 240; y += 30) sendTouch(&list, touch, QEvent::TouchUpdate, QEventPoint::Updated, QPointF(100, y));
  EXPECT_DOUBLE_EQ(list.position().pixels(), 0);  // the lift took the finger from the scroll
  sendTouch(&list, touch, QEvent::TouchEnd, QEventPoint::Released, QPointF(100, 240));
  EXPECT_EQ(rig.reports, (ReorderReports{{0, 3}}));
  EXPECT_EQ(list.position().activity(), ScrollPosition::Activity::idle);
  EXPECT_EQ(list.pressedIndex(), std::nullopt);
  // The next finger scrolls as usual.
  sendTouch(&list, touch, QEvent::TouchBegin, QEventPoint::Pressed, QPointF(100, 400));
  rig.frames(2);
  for (double y = 380; y >= 250; y -= 20) {
    sendTouch(&list, touch, QEvent::TouchUpdate, QEventPoint::Updated, QPointF(100, y));
    rig.frames(1);
  }
  sendTouch(&list, touch, QEvent::TouchEnd, QEventPoint::Released, QPointF(100, 250));
  rig.clock.pumpUntilIdle();
  EXPECT_GT(list.position().pixels(), 50);
  EXPECT_EQ(rig.reports.size(), 1u);
}

TEST(OrviaReorderableListView, FollowsThePageSortMode) {
  ReorderableViewRig rig(std::nullopt, std::nullopt);
  EXPECT_FALSE(rig.view->sorting());
  SortModeScope::provide(&rig.host, true);
  EXPECT_TRUE(rig.view->sorting());
  SortModeScope::provide(&rig.host, false);
  EXPECT_FALSE(rig.view->sorting());
  // Outside sort mode a press drags nothing.
  rig.mouse(QEvent::MouseButtonPress, QPointF(100, 40));
  rig.mouse(QEvent::MouseMove, QPointF(100, 140));
  EXPECT_EQ(rig.list().draggedIndex(), std::nullopt);
}

TEST(OrviaReorderableListView, LiftedRowIsDrawnDraggedWithoutItsSeparator) {
  ReorderableViewRig rig(std::nullopt);
  QImage canvas(360, 640, QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&]() {
    QPainter p(&canvas);
    rig.list().paintRows(p);
  };
  const auto draggedRows = [&]() {
    std::vector<std::size_t> out;
    for (const ListChild& c : rig.list().list().children()) {
      if (c.item && c.item->dragged()) out.push_back(c.index);
    }
    return out;
  };
  rig.mouse(QEvent::MouseButtonPress, QPointF(100, 40));
  for (double y = 50; y <= 110; y += 10) rig.mouse(QEvent::MouseMove, QPointF(100, y));
  rig.frames(20);
  paint();
  EXPECT_EQ(draggedRows(), (std::vector<std::size_t>{0}));
  rig.mouse(QEvent::MouseButtonRelease, QPointF(100, 110));
  paint();
  EXPECT_TRUE(draggedRows().empty());

  // A painted row of a group draws its hairline, but not while dragged.
  ListLook look;
  look.divider = QColor(255, 0, 0);
  look.devicePixelRatio = 1;
  TextListItem row(&look);
  row.set("Title", {}, {}, ItemPosition::start);
  const double extent = row.layout(300);
  const auto painted = [&]() {
    QImage image(300, int(std::ceil(extent)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    row.paint(p, QRectF(0, 0, 300, extent));
    p.end();
    return image;
  };
  const auto hairlinePixels = [&]() {
    const QImage image = painted();
    int red = 0;
    for (int y = image.height() - 3; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) red += image.pixel(x, y) == qRgb(255, 0, 0);
    }
    return red;
  };
  EXPECT_GT(hairlinePixels(), 100);
  row.setDragged(true);
  EXPECT_TRUE(row.needsPaint());
  EXPECT_EQ(hairlinePixels(), 0);

  // Focused by the keyboard, the row draws the ring along its edge and no hairline beside it.
  row.setDragged(false);
  look.focusRing = QColor(0, 0, 255);
  const auto ringPixels = [&]() {
    const QImage image = painted();
    int blue = 0;
    for (int x = 0; x < image.width(); ++x) blue += image.pixel(x, image.height() - 2) == qRgb(0, 0, 255);
    return blue;
  };
  EXPECT_EQ(ringPixels(), 0);
  row.setKeyboardFocused(true);
  EXPECT_TRUE(row.needsPaint());
  EXPECT_GT(ringPixels(), 200);
  EXPECT_EQ(hairlinePixels(), 0);
}

}  // namespace
}  // namespace orvia
