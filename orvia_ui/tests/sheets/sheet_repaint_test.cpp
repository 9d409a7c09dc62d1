// What a sheet's own repaints cost the page under it: the page is painted again only where the
// sheet lets it show through (the scrim beside the panel), never under the panel's surface.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>

#include <cmath>
#include <QPainter>
#include <QWidget>

#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/side_sheet.h"
#include "orvia_ui/sheets/snap_sheet.h"

namespace orvia {
namespace {

class CountedPaint : public QWidget {
 public:
  using QWidget::QWidget;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter(this).fillRect(rect(), QColor(240, 240, 240));
  }
};

// Counts the paint events a widget is sent (the page's route box paints the page's ground).
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A shown window (its paints really happen) with a page under a side sheet whose content is a
// counted widget that the test repaints.
struct SheetOverPage {
  FakeFrameClock clock;
  FrameClockOverride override_{clock};
  ScopedAnimationsDisabled animations{false};
  QWidget window;
  Navigator* navigator = nullptr;
  CountedPaint* page = nullptr;
  CountedPaint* content = nullptr;
  PaintCounter box;

  explicit SheetOverPage(std::optional<QColor> panelColour = std::nullopt) {
    setFrameClockOf(&window, &clock);
    window.resize(1000, 600);
    navigator = new Navigator(&window);
    navigator->setGeometry(window.rect());
    window.show();
    navigator->push(std::make_unique<CardPageRoute>([this](QWidget* parent) { return page = new CountedPaint(parent); }));
    settle();
    if (Route* route = Route::of(page); route && route->box()) route->box()->installEventFilter(&box);
    showModalSideSheet(page, [this](QWidget* parent) { return content = new CountedPaint(parent); }, panelColour,
                       QColor(0, 0, 0, 80));
    settle();
  }
  void settle() {
    clock.pumpUntilIdle();
    for (int i = 0; i < 3; ++i) {
      QApplication::sendPostedEvents();
      QApplication::processEvents();
    }
  }
};

TEST(SheetRepaint, ThePageUnderASideSheetIsNotPaintedForTheSheetsOwnRepaints) {
  for (const std::optional<QColor> colour : {std::optional<QColor>(), std::optional<QColor>(QColor(250, 250, 255))}) {
    SCOPED_TRACE(colour ? "own colour" : "page colour");
    SheetOverPage s(colour);
    ASSERT_NE(s.content, nullptr);
    ASSERT_TRUE(s.content->isVisible());
    const int pageBefore = s.page->paints;
    const int boxBefore = s.box.paints;
    const int contentBefore = s.content->paints;
    // Idle frames repaint nothing.
    for (int i = 0; i < 30; ++i) s.clock.pump();
    s.settle();
    EXPECT_EQ(s.page->paints, pageBefore) << "idle";
    EXPECT_EQ(s.content->paints, contentBefore) << "idle";
    // The sheet's content changes a few times: only the sheet paints.
    for (int i = 0; i < 5; ++i) {
      s.content->update();
      s.settle();
    }
    EXPECT_EQ(s.content->paints, contentBefore + 5);
    EXPECT_EQ(s.page->paints, pageBefore) << "the page under the panel was painted again";
    EXPECT_EQ(s.box.paints, boxBefore) << "the page's route box under the panel was painted again";
    // Closed, the page is whole again and shows everywhere.
    s.navigator->pop();
    s.settle();
    EXPECT_TRUE(s.page->mask().isEmpty());
    EXPECT_GT(s.page->paints, pageBefore);
  }
}

TEST(SheetRepaint, APanelColourThatShowsThroughStillRepaintsWhatIsUnder) {
  SheetOverPage s(QColor(250, 250, 255, 128));
  ASSERT_NE(s.content, nullptr);
  const int pageBefore = s.page->paints;
  s.content->update();
  s.settle();
  EXPECT_GT(s.page->paints, pageBefore) << "a see-through panel needs the page under it";
}

// A shown window (its paints really happen) with a navigator on a fake frame clock.
struct ShownNavigator {
  FakeFrameClock clock;
  FrameClockOverride override_{clock};
  ScopedAnimationsDisabled animations{false};
  QWidget window;
  Navigator* navigator = nullptr;

  explicit ShownNavigator(QSize size) {
    setFrameClockOf(&window, &clock);
    window.resize(size);
    navigator = new Navigator(&window);
    navigator->setGeometry(window.rect());
    window.show();
  }
  void settle() {
    clock.pumpUntilIdle();
    for (int i = 0; i < 3; ++i) {
      QApplication::sendPostedEvents();
      QApplication::processEvents();
    }
  }
};

// The narrow window's bottom sheet, whose content is cut to its rounded shape by a graphics
// effect: once arrived, its repaints leave the page under its surface alone.
TEST(SheetRepaint, ThePageUnderAnArrivedBottomSheetIsNotPaintedForTheSheetsOwnRepaints) {
  ShownNavigator shown(QSize(400, 700));
  QWidget& window = shown.window;
  Navigator* navigator = shown.navigator;
  const auto settle = [&] { shown.settle(); };
  CountedPaint* page = nullptr;
  CountedPaint* content = nullptr;
  navigator->push(std::make_unique<CardPageRoute>([&](QWidget* parent) { return page = new CountedPaint(parent); }));
  settle();
  auto route = std::make_unique<SnapSheetRoute>(
      [&](QWidget* parent, SheetScrollController*) {
        content = new CountedPaint(parent);
        content->setMinimumHeight(300);
        return content;
      },
      QColor(0, 0, 0, 80), QString());
  SnapSheetRoute* sheet = route.get();
  navigator->push(std::move(route));
  settle();
  ASSERT_NE(content, nullptr);
  ASSERT_TRUE(content->isVisible());
  ASSERT_NE(sheet->viewport(), nullptr);
  EXPECT_EQ(sheet->viewport()->coveredPage(), page);
  const int pageBefore = page->paints;
  struct Painted : QObject {
    QRegion region;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  } painted;
  page->installEventFilter(&painted);
  for (int i = 0; i < 5; ++i) {
    content->update();
    settle();
  }
  EXPECT_GE(content->paints, 5);
  const QRect surface(sheet->viewport()->surface()->mapTo(&window, QPoint(0, 0)), sheet->viewport()->surface()->size());
  // Only the page beside the rounded corners shows through, and only that is painted again.
  const int r = int(std::ceil(std::max(sheet->viewport()->surface()->radius().top, sheet->viewport()->surface()->radius().bottom)));
  const QRegion corners = QRegion(surface) - QRegion(surface.adjusted(0, r, 0, -r)) - QRegion(surface.adjusted(r, 0, -r, 0));
  EXPECT_TRUE((painted.region - corners.translated(-page->mapTo(&window, QPoint(0, 0)))).isEmpty())
      << "the page under the sheet was painted again: " << painted.region.boundingRect().width() << "x"
      << painted.region.boundingRect().height();
  // The page still shows beside the sheet's rounded corners and above it.
  EXPECT_TRUE(page->mask().contains(surface.topLeft()));
  EXPECT_TRUE(page->mask().contains(QPoint(surface.center().x(), surface.top() - 2)));
  EXPECT_FALSE(page->mask().contains(surface.center()));
  // Going, the page is whole again.
  navigator->pop();
  settle();
  EXPECT_TRUE(page->mask().isEmpty());
  EXPECT_GT(page->paints, pageBefore);
}

// A form sheet's card is cut to its rounded shape by a graphics effect; a page in it that
// repaints itself (its bar as the content scrolls) keeps the card's corners.
TEST(SheetRepaint, AScaffoldInAFormSheetLeavesItsCornersToTheCardsClip) {
  ShownNavigator stage(QSize(1000, 800));
  QWidget& window = stage.window;
  Navigator* navigator = stage.navigator;
  const auto settle = [&] { stage.settle(); };
  navigator->push(std::make_unique<CardPageRoute>([&](QWidget* parent) { return new CountedPaint(parent); }));
  settle();
  const QColor fill(200, 30, 30);
  OrviaScaffold* scaffold = nullptr;
  auto route = std::make_unique<FormSheetRoute>(QColor(0, 0, 0, 80), QStringLiteral("Close"), [&](QWidget* parent) {
    auto* paged = new NestedPagedSheet(
        [&](QWidget* p) {
          ScaffoldBar::Config compact;
          compact.compact = true;
          scaffold = new OrviaScaffold(new ScaffoldBar(compact), p);
          auto* body = new QWidget;
          body->setMinimumHeight(400);
          scaffold->setBody(body);
          scaffold->setBackgroundColor(fill);
          return scaffold;
        },
        {}, {}, parent);
    return paged;
  });
  FormSheetRoute* form = route.get();
  navigator->push(std::move(route));
  settle();
  ASSERT_NE(scaffold, nullptr);
  ASSERT_TRUE(scaffold->isVisible());
  QWidget* card = form->viewport()->card();
  const QPoint corner = card->mapTo(&window, QPoint(2, 2));
  const QPoint middle = card->mapTo(&window, card->rect().center());
  const auto shown = [&] { return window.screen()->grabWindow(window.winId()).toImage(); };
  ASSERT_EQ(shown().pixelColor(middle), fill);
  ASSERT_NE(shown().pixelColor(corner), fill);
  // Qt paints a widget that says it is opaque straight, past an ancestor's effect: under the
  // card's rounded clip the scaffold does not say so (a program's form squared its top corners
  // as its bar repainted over scrolled content).
  EXPECT_FALSE(scaffold->testAttribute(Qt::WA_OpaquePaintEvent));
  // Its bar along the top repaints (as the content scrolls under it).
  for (QWidget* w : scaffold->findChildren<QWidget*>()) w->update();
  settle();
  EXPECT_EQ(shown().pixelColor(middle), fill);
  EXPECT_NE(shown().pixelColor(corner), fill) << "the repaint squared the card's corner";
  // The same page outside a sheet still hides what lies under it.
  navigator->pop();
  settle();
  OrviaScaffold* plain = nullptr;
  navigator->push(std::make_unique<CardPageRoute>([&](QWidget* parent) {
    plain = new OrviaScaffold(parent);
    plain->setBackgroundColor(fill);
    return plain;
  }));
  settle();
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->testAttribute(Qt::WA_OpaquePaintEvent));
}

}  // namespace
}  // namespace orvia
