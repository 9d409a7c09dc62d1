// The card page: the push spring's settling time, the card geometry, snapshots while moving,
// and presses that land where a transformed page is painted.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

#include "orvia_ui/navigation/blurred_transform_box.h"
#include "orvia_ui/navigation/paint_transform.h"
#include "orvia_ui/tests/navigation/nav_test_support.h"

namespace orvia {
namespace {

using navtest::NavHarness;

TEST(CardTransitionTest, PushSpringSettlesAt449Milliseconds) {
  EXPECT_NEAR(cardPushSpring().stiffness, 438.649, 0.001);
  EXPECT_NEAR(cardPushSpring().damping, 41.888, 0.001);
  EXPECT_EQ(settlingTimeOf(cardPushSpring(), kCardSettleSpeed), 449);
  CardPageRoute route([](QWidget* parent) { return new QWidget(parent); });
  EXPECT_EQ(route.transitionDuration(), milliseconds(449));
  EXPECT_EQ(route.reverseTransitionDuration(), milliseconds(449));
}

TEST(CardTransitionTest, APushedCardArrivesWhenItsStopRuleSays) {
  NavHarness h;
  h.clock.setRefreshInterval(milliseconds(1));
  h.navigator->push(h.card(QStringLiteral("second")));
  Route* route = h.navigator->current();
  h.clock.pump();  // the frame that builds the page; the push is released after it
  ASSERT_FALSE(route->isPushHeld());
  h.clock.pump();  // the first tick of the run: already one frame interval in
  const Duration started = h.clock.now();
  const Duration lead = route->animation().leadOf();
  EXPECT_EQ(lead, milliseconds(2));
  Duration arrived{0};
  while (h.clock.pump()) {
    if (route->animation().isCompleted() && arrived.count() == 0) arrived = h.clock.now();
  }
  ASSERT_GT(arrived.count(), 0);
  EXPECT_EQ(arrived - started + lead, milliseconds(449));
}

TEST(CardTransitionTest, CardOffsetSnapsToDevicePixelsAndMirrors) {
  struct Case {
    double animation, overdrag, covered;
    bool recedes, rtl;
    double dpr, expected;
  } cases[] = {
      {1.0, 0.0, 0.0, false, false, 2.0, 0.0},     // settled
      {0.5, 0.0, 0.0, false, false, 2.0, 200.0},   // half way in
      {1.0, 0.0, 1.0, false, false, 1.0, -120.0},  // covered: parallax 0.3 of the width
      {1.0, 0.0, 1.0, true, false, 1.0, 0.0},      // receding pages do not slide
      {0.5, 0.0, 0.0, false, true, 2.0, -200.0},   // right to left enters from the left
      {0.3333, 0.0, 0.0, false, false, 2.0, 266.5},
      {1.0, 0.0, 1.5, false, false, 1.0, -180.0},  // parallax keeps growing past 1
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(cardOffset(400, c.animation, c.overdrag, c.covered, c.recedes, c.dpr, c.rtl), c.expected)
        << c.animation << " " << c.covered;
  }
}

TEST(CardTransitionTest, RecedeShrinkIsCappedOnNarrowBoxes) {
  EXPECT_DOUBLE_EQ(recededShrinkOf(QSizeF(100, 100)), 0.19999999999999996);
  EXPECT_DOUBLE_EQ(recededShrinkOf(QSizeF(346.67, 100)), 34.667 / 346.67);
  const QRectF box(0, 0, 400, 600);
  const QRectF shrunk = recededRect(box, box.size(), 1.0);
  EXPECT_LT(shrunk.width(), 400);
  const QRectF back = unrecededRect(shrunk, box.size(), 1.0);
  EXPECT_NEAR(back.width(), 400, 1e-9);
  EXPECT_NEAR(back.left(), 0, 1e-9);
}

TEST(CardTransitionTest, MeasureAtRestNestsAndRestoresAfterAThrow) {
  EXPECT_FALSE(measuringAtRest());
  measureAtRest([]() {
    measureAtRest([]() { EXPECT_TRUE(measuringAtRest()); });
    EXPECT_TRUE(measuringAtRest());
  });
  EXPECT_FALSE(measuringAtRest());
  EXPECT_THROW(measureAtRest([]() { throw std::runtime_error("measure"); }), std::runtime_error);
  EXPECT_FALSE(measuringAtRest());
}

TEST(CardTransitionTest, TheCoveredPageMovesAsASnapshotAndIsNeverRebuilt) {
  NavHarness h;
  Route* home = h.navigator->current();
  const int builds = h.builds;
  h.navigator->push(h.card(QStringLiteral("second")));
  EXPECT_EQ(h.builds, builds + 1);
  h.clock.pump();
  h.clock.pump();
  h.clock.pump();
  auto* homeCard = dynamic_cast<CardPageRoute*>(home);
  ASSERT_NE(homeCard, nullptr);
  EXPECT_TRUE(homeCard->snapshotAllowed());
  EXPECT_TRUE(home->box()->isTransformed());  // the live page is off the box while it moves
  QImage frame(400, 600, QImage::Format_ARGB32_Premultiplied);
  h.navigator->render(&frame);
  EXPECT_TRUE(home->box()->hasSnapshot());
  const int snapshots = home->box()->snapshotCount();
  h.clock.pump();
  h.navigator->render(&frame);
  EXPECT_EQ(home->box()->snapshotCount(), snapshots);  // one image for the whole motion
  h.settle();
  EXPECT_FALSE(homeCard->snapshotAllowed());
  EXPECT_FALSE(h.navigator->current()->box()->isTransformed());
  h.navigator->pop();
  h.settle();
  EXPECT_EQ(h.builds, builds + 1);
  EXPECT_FALSE(home->box()->isTransformed());
}

TEST(PaintTransformTest, PressesLandWhereTheControlIsPainted) {
  NavHarness h;
  PaintTransformBox box(h.host.get());
  box.setGeometry(0, 0, 400, 300);
  auto* content = new QWidget;
  auto* button = new QPushButton(QStringLiteral("go"), content);
  box.setContent(content);
  button->setGeometry(10, 10, 80, 30);
  box.show();
  QSignalSpy clicks(button, &QPushButton::clicked);

  box.setPaintTransform(QTransform::fromTranslate(200, 50));
  EXPECT_EQ(box.hitTarget(QPointF(250, 75)), button);
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(50, 25));  // the layout box: nothing there now
  EXPECT_EQ(clicks.count(), 0);
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(250, 75));  // where it is painted
  EXPECT_EQ(clicks.count(), 1);

  QTransform scaled;
  scaled.translate(100, 0);
  scaled.scale(2, 2);
  box.setPaintTransform(scaled);
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(100 + 2 * 50, 2 * 25));
  EXPECT_EQ(clicks.count(), 2);
  EXPECT_EQ(box.hitTarget(QPointF(100 + 2 * 95, 2 * 25)), content);  // just right of the button

  box.setPaintTransform(QTransform());  // back at rest: the button takes presses itself
  EXPECT_FALSE(box.isTransformed());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 3);
}

// Content that takes a press but leaves the release (and a double click) to its parents:
// handed on by a transformed box, what it leaves goes on to the box's own parent once. It came
// back up through the stage before, and the release was handed to the same target again
// without end.
TEST(PaintTransformTest, AnIgnoredForwardedEventGoesOnToTheBoxsParent) {
  NavHarness h;
  PaintTransformBox box(h.host.get());
  box.setGeometry(0, 0, 400, 300);
  struct PressOnly : QWidget {
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->ignore(); }
  };
  auto* content = new PressOnly;
  box.setContent(content);
  box.show();
  box.setPaintTransform(QTransform::fromTranslate(20, 10));
  ASSERT_TRUE(box.isTransformed());
  struct Count : QObject {
    int presses = 0, releases = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      presses += e->type() == QEvent::MouseButtonPress;
      releases += e->type() == QEvent::MouseButtonRelease;
      return false;
    }
  } count;
  h.host->installEventFilter(&count);
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(count.presses, 0) << "the content took the press";
  EXPECT_EQ(count.releases, 1);
}

// A blurred content spreads past its edges and softens its inside; under 0.1 it is sharp.
TEST(PaintTransformTest, ABlurredBoxSpreadsItsContentAndOffIsSharp) {
  NavHarness h;
  BlurredTransformBox box(h.host.get());
  box.setGeometry(0, 0, 100, 100);
  auto* content = new QWidget;
  auto* square = new QWidget(content);
  square->setAutoFillBackground(true);
  QPalette pal = square->palette();
  pal.setColor(QPalette::Window, Qt::black);
  square->setPalette(pal);
  square->setGeometry(40, 40, 20, 20);
  box.setContent(content);
  box.show();
  // A fade in progress, as when pieces blur in: the box paints its content.
  box.setContentOpacity(0.999);
  const auto alphaAt = [&](int x, int y) {
    QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    box.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return qAlpha(image.pixel(x, y));
  };
  EXPECT_EQ(alphaAt(36, 50), 0);
  EXPECT_GT(alphaAt(50, 50), 250);
  box.setContentBlur(6);
  EXPECT_GT(alphaAt(36, 50), 20) << "nothing spread past the edge";
  EXPECT_LT(alphaAt(50, 50), 245);
  EXPECT_EQ(alphaAt(5, 50), 0);
  box.setContentBlur(0.05);
  EXPECT_EQ(box.contentBlur(), 0.0);
  EXPECT_EQ(alphaAt(36, 50), 0);
}

TEST(PaintTransformTest, AMovingCardTakesPressesWhereItIsPainted) {
  NavHarness h;
  h.navigator->push(h.card(QStringLiteral("second")));
  Route* route = h.navigator->current();
  auto* button = route->page()->findChild<QPushButton*>(QStringLiteral("second-button"));
  ASSERT_NE(button, nullptr);
  h.settle();
  const QPoint layoutCentre = button->mapTo(route->page(), button->rect().center());
  route->animation().setValue(0.5);  // half way in: painted 200 px toward the end edge
  ASSERT_TRUE(route->box()->isTransformed());
  QSignalSpy clicks(button, &QPushButton::clicked);
  QTest::mouseClick(route->box(), Qt::LeftButton, {}, layoutCentre + QPoint(200, 0));
  EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
}  // namespace orvia
