#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/glass/goo_surface.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace orvia {
namespace {

class GooWhite : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

struct GooRig {
  QWidget window;
  LiquidGlassHost* host;
  GooSurface* surface;
  GooPane* left;
  GooPane* right;
  explicit GooRig(double gap) {
    window.resize(400, 120);
    host = new LiquidGlassHost(&window);
    host->setGeometry(0, 0, 400, 120);
    auto* backdrop = new GooWhite(host);
    backdrop->setGeometry(host->rect());
    surface = new GooSurface(host);
    surface->setGeometry(20, 20, 360, 80);
    left = new GooPane(surface);
    left->setGeometry(10, 20, 100, 40);
    right = new GooPane(surface);
    right->setGeometry(static_cast<int>(110 + gap), 20, 100, 40);
  }
  QImage shot() {
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    window.render(&image);
    window.render(&image);  // the surface places its pane in the first pass
    return image;
  }
};

LiquidGlassStyle gooInk() {
  LiquidGlassStyle s = LiquidGlassStyle::neutral();
  s.tint = Color{1, 0, 0, 0};
  s.highlight = 0;
  return s;
}

TEST(GooSurface, GlassFollowsTheMergedOutline) {
  // Apart (gap 12, k 8): the glass stops between the pills.
  GooRig apart(12);
  apart.surface->setGlass(gooInk());
  QImage image = apart.shot();
  EXPECT_EQ(apart.surface->items().size(), 2u);
  EXPECT_EQ(apart.surface->blends(), (std::vector<double>{8}));
  EXPECT_EQ(qRed(image.pixel(20 + 60, 60)), 0);         // inside the left pill
  EXPECT_EQ(qRed(image.pixel(20 + 116, 60)), 255);      // the gap's middle
  EXPECT_EQ(qRed(image.pixel(20 + 116, 42)), 255);
  // Pressing the right pill (lift 1, k 16) closes a gap of 6 on the axis.
  GooRig close(6);
  close.surface->setGlass(gooInk());
  close.right->setLift(1);
  image = close.shot();
  EXPECT_EQ(close.surface->blends(), (std::vector<double>{16}));
  EXPECT_LT(qRed(image.pixel(20 + 113, 60)), 40);
  EXPECT_EQ(close.surface->glassPane()->lastDrawn(), LiquidGlass::Drawn::frostOverCapture);
  EXPECT_EQ(close.surface->glassPane()->paneGeometry().kind, GlassOutlineKind::goo);
}

TEST(GooSurface, PlainFillAndOutlineCache) {
  GooRig rig(4);
  rig.surface->setColor(Color{1, 0, 0, 1});
  QImage image = rig.shot();
  EXPECT_EQ(image.pixel(20 + 60, 60), qRgb(0, 0, 255));
  EXPECT_EQ(qBlue(image.pixel(20 + 112, 60)), 255);  // the neck of gap 4 (k 8) at its middle
  const int builds = rig.surface->outlineBuilds();
  rig.shot();
  EXPECT_EQ(rig.surface->outlineBuilds(), builds);  // same rectangles and blends: cached
  rig.right->move(130, 20);
  rig.shot();
  EXPECT_GT(rig.surface->outlineBuilds(), builds);
  EXPECT_TRUE(GooSurface::of(rig.left));
  EXPECT_FALSE(GooSurface::of(rig.surface));
  // Panes of zero width are no items; with none left the glass is cleared.
  rig.left->resize(0, 40);
  rig.right->resize(0, 40);
  rig.surface->setGlass(gooInk());
  image = rig.shot();
  EXPECT_TRUE(rig.surface->items().empty());
  EXPECT_EQ(qRed(image.pixel(20 + 60, 60)), 255);
}

// Shadows lie outside the outline only and are blurred past the moved outline's edge.
TEST(GooSurface, ShadowsAreBlurredAndStayOutsideTheOutline) {
  GooRig rig(40);
  rig.surface->setColor(Color{1, 1, 0, 0});
  rig.surface->setShadows({GlassShadow{Color{1, 0, 0, 0}, QPointF(0, 6), 8, 0}});
  const QImage image = rig.shot();
  EXPECT_EQ(image.pixel(20 + 60, 60), qRgb(255, 0, 0));  // inside the pill: no shadow
  EXPECT_LT(qGray(image.pixel(20 + 60, 83)), 200);      // under the moved pill
  const int beyond = qGray(image.pixel(20 + 60, 92));    // 6 px past the moved outline
  EXPECT_LT(beyond, 250);
  EXPECT_GT(beyond, qGray(image.pixel(20 + 60, 83)));
}

// Pills held by elastic presses: a press lifts its item, swells the neck and widens the item to
// where the press paints the pill; released, it settles back.
TEST(GooSurface, PillsInElasticPressesFollowThePress) {
  FakeFrameClock clock;
  FrameClockOverride installed{clock};
  ScopedAnimationsDisabled animations{false};
  QWidget window;
  window.resize(400, 120);
  window.setAttribute(Qt::WA_DontShowOnScreen);
  auto* surface = new GooSurface(&window);
  surface->setGeometry(20, 20, 360, 80);
  surface->setColor(Color{1, 0, 0, 1});
  ElasticPress* presses[2];
  for (int i = 0; i < 2; ++i) {
    presses[i] = new ElasticPress(new GooPane, {}, surface);
    presses[i]->setLayoutGeometry(QRect(10 + i * 106, 20, 100, 40));
  }
  window.show();
  auto items = [&] {
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&image);
    return surface->items();
  };
  ASSERT_EQ(items().size(), 2u);
  EXPECT_EQ(surface->items()[1].rect, QRectF(116, 20, 100, 40));
  EXPECT_EQ(surface->blends(), (std::vector<double>{8}));

  presses[1]->press(presses[1]->mapToGlobal(QPointF(presses[1]->contentRect().center())));
  clock.pumpUntilIdle();
  const auto pressed = items();
  EXPECT_NEAR(pressed[1].lift, 1.0, 1e-6);
  EXPECT_NEAR(surface->blends()[0], 16, 1e-5);
  // 16 / 100 of growth about the pill's centre.
  EXPECT_NEAR(pressed[1].rect.width(), 116, 0.01);
  EXPECT_NEAR(pressed[1].rect.left(), 108, 0.01);
  EXPECT_DOUBLE_EQ(pressed[0].lift, 0);

  presses[1]->release();
  clock.pumpUntilIdle();
  EXPECT_EQ(items()[1].rect, QRectF(116, 20, 100, 40));
  EXPECT_DOUBLE_EQ(surface->items()[1].lift, 0);
}

}  // namespace
}  // namespace orvia
