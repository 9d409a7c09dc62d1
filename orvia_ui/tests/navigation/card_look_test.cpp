// How a card looks under the theme: the settled page stands on the page surface, the backdrop
// beside a moving card is the scheme's lowest container (dark under a dark scheme), the card's
// corners follow the display's corners while it moves, and each page sits in a glass host.
#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/navigation/paint_transform.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/tests/navigation/nav_test_support.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_data.h"

namespace orvia {
namespace {

// A navigator under a Theme of the given brightness, with see-through pages.
struct ThemedNav {
  FakeFrameClock clock;
  FrameClockOverride override_{clock};
  ScopedAnimationsDisabled animations{false};
  ThemeDataPtr data;
  std::unique_ptr<Theme> host;
  Navigator* navigator = nullptr;

  explicit ThemedNav(Brightness brightness, std::optional<shapes::CornerRadii> corners = std::nullopt)
      : data(ThemeData::create({.brightness = brightness})), host(std::make_unique<Theme>(data)) {
    setFrameClockOf(host.get(), &clock);
    host->resize(400, 600);
    host->setAttribute(Qt::WA_DontShowOnScreen);
    if (corners) DisplayCorners::provide(host.get(), *corners);
    navigator = new Navigator(host.get());
    navigator->setGeometry(host->rect());
    host->show();
    navigator->push(page());
  }
  static std::unique_ptr<CardPageRoute> page() {
    return std::make_unique<CardPageRoute>([](QWidget* parent) { return new QWidget(parent); });
  }
  const ColorScheme& scheme() const { return data->colorScheme(); }
  QImage frame() const {
    QImage image(400, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    navigator->render(&image);
    return image;
  }
};

QColor dimmed(QColor c, double alpha) {
  return QColor::fromRgbF(static_cast<float>(c.redF() * (1 - alpha)), static_cast<float>(c.greenF() * (1 - alpha)),
                          static_cast<float>(c.blueF() * (1 - alpha)));
}

void expectNear(QColor actual, QColor expected, const char* what) {
  EXPECT_NEAR(actual.red(), expected.red(), 2) << what;
  EXPECT_NEAR(actual.green(), expected.green(), 2) << what;
  EXPECT_NEAR(actual.blue(), expected.blue(), 2) << what;
}

class CardLookTest : public ::testing::TestWithParam<Brightness> {};

TEST_P(CardLookTest, SettledFillAndBackdropComeFromTheScheme) {
  ThemedNav nav(GetParam());
  const QColor surface = colorOf(SurfaceLevel::page, nav.scheme()).toQColor();
  const QColor backdrop = nav.scheme().surfaceContainerLowest.toQColor();
  expectNear(nav.frame().pixelColor(200, 300), surface, "a settled page stands on the page surface");

  nav.navigator->push(ThemedNav::page());
  nav.clock.pumpUntilIdle();
  Route* top = nav.navigator->current();
  // Pulled past its rest toward the start edge: the page below shows its backdrop at the end
  // edge, under the dimming of a fully covered page.
  top->startDragBack(QPointF(10, 10), QSizeF(400, 600));
  top->updateDragBack(QPointF(-400, 0));
  nav.clock.pumpUntilIdle();
  ASSERT_GT(top->dragBackOverdrag(), 0.1);
  const QImage image = nav.frame();
  expectNear(image.pixelColor(396, 300), dimmed(backdrop, 0.1), "backdrop beside the covered card");
  expectNear(image.pixelColor(200, 300), surface, "the pulled card itself");
  if (GetParam() == Brightness::dark) EXPECT_LT(image.pixelColor(396, 300).lightnessF(), 0.2);
  else EXPECT_GT(image.pixelColor(396, 300).lightnessF(), 0.8);
  top->endDragBack(QPointF());
  nav.clock.pumpUntilIdle();
  EXPECT_EQ(nav.navigator->depth(), 2);
}

TEST_P(CardLookTest, OnlyLightSchemesThrowAShadow) {
  ThemedNav nav(GetParam());
  nav.navigator->push(ThemedNav::page());
  auto* top = dynamic_cast<CardPageRoute*>(nav.navigator->current());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->colors().shadow, GetParam() == Brightness::light);
  EXPECT_EQ(top->colors().backdrop, nav.scheme().surfaceContainerLowest.toQColor());
}

INSTANTIATE_TEST_SUITE_P(Schemes, CardLookTest, ::testing::Values(Brightness::light, Brightness::dark),
                         [](const auto& info) { return info.param == Brightness::dark ? "dark" : "light"; });

TEST(CardLookTest, AMovingCardIsClippedToTheDisplayCorners) {
  struct Case {
    const char* name;
    double radius;
    bool cornerShowsBelow;
  } cases[] = {{"square display", 0, false}, {"rounded display", 40, true}};
  for (const auto& c : cases) {
    ThemedNav nav(Brightness::light, shapes::CornerRadii{c.radius, c.radius, c.radius, c.radius});
    nav.navigator->push(ThemedNav::page());
    nav.clock.pumpUntilIdle();
    Route* top = nav.navigator->current();
    top->animation().setValue(0.5);  // half way: the card's left edge at x = 200
    const QImage image = nav.frame();
    const QColor inside = image.pixelColor(260, 300);
    const QColor corner = image.pixelColor(201, 1);
    // Outside the rounded corner lies the page below, dimmed by half its cover.
    EXPECT_EQ(corner != inside, c.cornerShowsBelow) << c.name;
    if (c.cornerShowsBelow) expectNear(corner, dimmed(inside, 0.05), c.name);
  }
}

TEST(CardLookTest, ANewThemeRecoloursTheCards) {
  ThemedNav nav(Brightness::light);
  auto* card = dynamic_cast<CardPageRoute*>(nav.navigator->current());
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->colors().shadow);
  const ThemeDataPtr dark = ThemeData::create({.brightness = Brightness::dark});
  nav.host->setData(dark);
  EXPECT_FALSE(card->colors().shadow);
  EXPECT_EQ(card->colors().surface, colorOf(SurfaceLevel::page, dark->colorScheme()).toQColor());
  expectNear(nav.frame().pixelColor(200, 300), card->colors().surface, "the settled page after the switch");
}

TEST(CardLookTest, EachCardPageSitsInItsOwnGlassHost) {
  ThemedNav nav(Brightness::light);
  LiquidGlassScope::provide(nav.host.get(), true, LiquidGlassQuality::ultra);
  nav.navigator->push(ThemedNav::page());
  QWidget* page = nav.navigator->current()->page();
  auto* holder = dynamic_cast<LiquidGlassHost*>(page->parentWidget());
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(holder->glassEnabled());
  EXPECT_EQ(nav.navigator->current()->box()->content(), holder);
  nav.clock.pumpUntilIdle();
  EXPECT_EQ(page->size(), QSize(400, 600));
}

// A page that remembers what it was asked to paint.
class PaintedArea : public QWidget {
 public:
  using QWidget::QWidget;
  QRect painted;

 protected:
  void paintEvent(QPaintEvent* event) override {
    painted |= event->rect();
    QPainter(this).fillRect(event->rect(), QColor(30, 120, 60));
  }
};

TEST(CardLookTest, APageUnderAMovingCardIsPaintedOnlyBesideIt) {
  ThemedNav nav(Brightness::light);
  PaintedArea* below = nullptr;
  nav.navigator->push(std::make_unique<CardPageRoute>([&below](QWidget* parent) { return below = new PaintedArea(parent); }));
  nav.clock.pumpUntilIdle();
  nav.navigator->push(ThemedNav::page());
  nav.clock.pumpUntilIdle();
  ASSERT_NE(below, nullptr);
  // A pop half way: the uncovered page is painted live while the card leaves over it.
  nav.navigator->pop();
  Route* leaving = nav.navigator->leavingAt(0);
  leaving->animation().setValue(0.5);
  nav.navigator->current()->box()->repaint();
  below->painted = QRect();
  const QImage image = nav.frame();
  ASSERT_FALSE(below->painted.isEmpty());
  // The card's edge is at 200; the page below lags 60 px behind its rest (parallax).
  EXPECT_LE(below->painted.right(), 263) << "nothing is painted under the card";
  EXPECT_EQ(image.pixelColor(100, 300).green() > image.pixelColor(100, 300).red(), true) << "the page beside the card";
  expectNear(image.pixelColor(300, 300), colorOf(SurfaceLevel::page, nav.scheme()).toQColor(), "the card itself");
}

// Split fills land on the same pixels as one fill: no seam, no row blended twice.
TEST(CardLookTest, BandedFillsMatchOneFill) {
  struct Case {
    const char* name;
    double dpr;
    QTransform transform;
    QRectF rect;
  } cases[] = {{"DPR 2", 2.0, QTransform(), QRectF(3, 1.5, 120, 391.5)},
               {"DPR 1.5, moved", 1.5, QTransform::fromTranslate(7.25, -3.5), QRectF(0, 0.25, 90, 300)},
               {"DPR 1, scaled", 1.0, QTransform::fromScale(1, 2.5), QRectF(2, 2, 50, 150)}};
  QLinearGradient gradient(QPointF(0, 0), QPointF(60, 0));
  gradient.setColorAt(0, QColor(0, 0, 0, 120));
  gradient.setColorAt(1, QColor(0, 0, 0, 0));
  for (const auto& c : cases) {
    for (const QBrush& brush : {QBrush(QColor(0, 0, 0, 40)), QBrush(gradient)}) {
      auto paint = [&](bool banded) {
        QImage image((QSizeF(200, 420) * c.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(c.dpr);
        image.fill(QColor(240, 240, 240));
        QPainter p(&image);
        p.setTransform(c.transform);
        if (banded) fillRectInBands(p, c.rect, brush);
        else p.fillRect(c.rect, brush);
        return image;
      };
      EXPECT_EQ(paint(true), paint(false)) << c.name;
    }
  }
}

}  // namespace
}  // namespace orvia
