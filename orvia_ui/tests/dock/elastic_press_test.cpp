// The elastic press: its transform numbers, the pull's rubber band, the settle after a short
// tap, hover counting, and presses on the swollen edge outside the layout box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/tests/dock/dock_test_support.h"

namespace orvia {
namespace {

TEST(ElasticPressTest, GrowthIsCappedAtAQuarterOfTheLongerSide) {
  struct Case {
    QSizeF size;
    double lift;
    double expectedScale;
  } cases[] = {{QSizeF(40, 40), 1, 1.25}, {QSizeF(200, 60), 1, 1.08}, {QSizeF(40, 40), 0.4, 1.1}, {QSizeF(40, 40), 0, 1}};
  for (const auto& c : cases) {
    const QTransform t = elasticTransformOf(QRectF(QPointF(0, 0), c.size), c.lift, QPointF(), 16);
    EXPECT_NEAR(t.m11(), c.expectedScale, 1e-12);
    EXPECT_NEAR(t.m22(), c.expectedScale, 1e-12);
    // About the centre: the centre stays put.
    const QPointF centre(c.size.width() / 2, c.size.height() / 2);
    EXPECT_NEAR(QLineF(t.map(centre), centre).length(), 0, 1e-9);
  }
  // A pull moves by the pull and stretches along it by half its share of the extent.
  const QTransform pulled = elasticTransformOf(QRectF(0, 0, 40, 40), 0, QPointF(4, 0), 16);
  EXPECT_NEAR(pulled.m11(), 1.05, 1e-12);
  EXPECT_NEAR(pulled.map(QPointF(20, 20)).x(), 24, 1e-12);
}

TEST(ElasticPressTest, PullIsRubberBandedBelowItsReach) {
  const QPointF pull = elasticPullOf(QPointF(40, 20), QPointF(20, 20), 8.75);
  EXPECT_NEAR(pull.x(), 8.75 * (1 - 1 / (20 * 0.55 / 8.75 + 1)), 1e-12);
  EXPECT_NEAR(pull.x(), 4.87, 0.01);
  EXPECT_DOUBLE_EQ(pull.y(), 0);
  EXPECT_LT(elasticPullOf(QPointF(1e9, 0), QPointF(), 8.75).x(), 8.75);
}

TEST(ElasticPressTest, HitPointsOutsideTheBoxNeedThePaintedArea) {
  const QSizeF size(40, 40);
  const QTransform t = elasticTransformOf(QRectF(QPointF(0, 0), size), 1, QPointF(), 16);  // 50 × 50 about the centre
  EXPECT_EQ(elasticHitPoint(QPointF(10, 10), size, 1, QPointF(), t), QPointF(10, 10));
  const auto edge = elasticHitPoint(QPointF(-4.5, 20), size, 1, QPointF(), t);
  ASSERT_TRUE(edge.has_value());
  EXPECT_DOUBLE_EQ(edge->x(), 0);
  EXPECT_EQ(elasticHitPoint(QPointF(-5.5, 20), size, 1, QPointF(), t), std::nullopt);
  EXPECT_EQ(elasticHitPoint(QPointF(-2, 20), size, 0, QPointF(), QTransform()), std::nullopt);  // at rest: a miss
}

struct PressRig {
  docktest::DockHost host{QSize(300, 300)};
  QPushButton* button = new QPushButton();
  ElasticPress* press = nullptr;
  int clicks = 0;
  PressRig() {
    press = new ElasticPress(button, {}, host.host.get());
    press->setLayoutGeometry(QRect(100, 100, 40, 40));
    QObject::connect(button, &QPushButton::clicked, [this]() { ++clicks; });
    host.show();
  }
};

TEST(ElasticPressTest, ShortTapReachesFullSwellBeforeShrinking) {
  PressRig rig;
  QTest::mousePress(rig.button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  rig.host.clock.pump();
  QTest::mouseRelease(rig.button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  EXPECT_EQ(rig.clicks, 1);
  double peak = 0;
  for (int i = 0; i < 300 && rig.host.clock.frameRequested(); ++i) {
    rig.host.clock.pump();
    peak = std::max(peak, rig.press->pressValue());
  }
  EXPECT_GE(peak, 0.975);
  EXPECT_DOUBLE_EQ(rig.press->lift(), 0);
  EXPECT_FALSE(rig.press->isTransformed());
}

TEST(ElasticPressTest, PressOnTheSwollenEdgeHitsTheButtonOutsideThePaintedAreaDoesNot) {
  PressRig rig;
  rig.press->hover(true);
  rig.host.settle();
  ASSERT_NEAR(rig.press->lift(), 0.4, 1e-6);  // 40 px grows to 44: 2 px past each edge
  QWindow* window = rig.host.host->windowHandle();
  ASSERT_NE(window, nullptr);
  // 1 px left of the layout box, inside the painted area.
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(99, 120));
  EXPECT_EQ(rig.clicks, 1);
  rig.host.settle();
  // 3 px left: outside what is painted.
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(97, 120));
  EXPECT_EQ(rig.clicks, 1);
  // The painted bounds of the button reach past its box.
  const QRectF painted = ElasticPress::paintBoundsOf(rig.button);
  EXPECT_NEAR(painted.left(), -2, 0.1);
  EXPECT_NEAR(painted.width(), 44, 0.1);
}

TEST(ElasticPressTest, HoverCountsDescendantsAndDisabledPressesOnlyDrag) {
  PressRig rig;
  rig.press->hover(true);
  rig.press->hover(true);
  rig.press->hover(false);
  rig.host.settle();
  EXPECT_NEAR(rig.press->lift(), 0.4, 1e-6);
  rig.press->hover(false);
  rig.press->hover(false);  // extra exits never go below zero
  rig.host.settle();
  EXPECT_DOUBLE_EQ(rig.press->lift(), 0);
  rig.press->hover(true);
  rig.host.settle();
  EXPECT_NEAR(rig.press->lift(), 0.4, 1e-6);

  rig.press->setConfig(ElasticPressConfig{.enabled = false});
  rig.press->press(rig.press->mapToGlobal(QPointF(120, 120)));
  rig.host.settle();
  EXPECT_DOUBLE_EQ(rig.press->pressValue(), 0);
  rig.press->drag(rig.press->mapToGlobal(QPointF(150, 120)));
  rig.host.settle();
  EXPECT_GT(rig.press->pull().x(), 0);
  int follows = 0;
  Subscription follow = ElasticPress::followPresses(rig.button, [&follows]() { ++follows; });
  rig.press->release();
  rig.host.settle();
  EXPECT_GT(follows, 0);
  EXPECT_DOUBLE_EQ(rig.press->pull().x(), 0);
}

// A solid block, so that the grab shows exactly where the swollen content paints.
class SolidBlock : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(20, 40, 220)); }
};

// The swell reaches past the layout box on every side, the top and left ones included (the
// press's stage sits one overflow in from the press's edge).
TEST(ElasticPressTest, ASwollenContentPaintsPastEveryEdgeOfItsBox) {
  docktest::DockHost host(QSize(400, 300));
  auto* press = new ElasticPress(new SolidBlock(), {}, host.host.get());
  press->setLayoutGeometry(QRect(100, 100, 200, 60));
  host.show();
  press->press(press->mapToGlobal(QPointF(press->overflow() + 100, press->overflow() + 30)));
  host.settle();
  ASSERT_NEAR(press->lift(), 1.0, 1e-6);  // 200 × 60 swells by 8 % to 216 × 64.8 about its centre
  const QImage image = host.host->grab().toImage();
  auto blue = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.blue() > 180 && c.red() < 80;
  };
  EXPECT_TRUE(blue(93, 130));   // left: painted from x 92
  EXPECT_TRUE(blue(306, 130));  // right: to x 308
  EXPECT_TRUE(blue(200, 98));   // top: from y 97.6
  EXPECT_TRUE(blue(200, 161));  // bottom: to y 162.4
  EXPECT_FALSE(blue(90, 130));
  EXPECT_FALSE(blue(200, 96));
  press->release();
  host.settle();
}

// Hover lifts a press only through an `ElasticHover` inside it; leaving, or the hover going,
// takes the count back, and a press going away with a hover inside is safe.
TEST(ElasticPressTest, AnElasticHoverInsideLiftsThePressToFourTenths) {
  PressRig rig;
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(rig.press, &enter);
  rig.host.settle();
  EXPECT_DOUBLE_EQ(rig.press->lift(), 0);

  auto* hover = new ElasticHover(rig.button);
  QApplication::sendEvent(rig.button, &enter);
  rig.host.settle();
  EXPECT_TRUE(hover->hovering());
  EXPECT_NEAR(rig.press->lift(), 0.4, 1e-6);
  QApplication::sendEvent(rig.button, &leave);
  rig.host.settle();
  EXPECT_DOUBLE_EQ(rig.press->lift(), 0);
  QApplication::sendEvent(rig.button, &enter);
  delete hover;
  rig.host.settle();
  EXPECT_DOUBLE_EQ(rig.press->lift(), 0);

  QWidget lone;
  auto* loneHover = new ElasticHover(&lone);
  QApplication::sendEvent(&lone, &enter);
  EXPECT_FALSE(loneHover->hovering());

  new ElasticHover(rig.button);
  QApplication::sendEvent(rig.button, &enter);
  delete rig.press;
  rig.host.settle();
}

}  // namespace
}  // namespace orvia
