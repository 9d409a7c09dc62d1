#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "orvia_ui/glass/goo_surface.h"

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

}  // namespace
}  // namespace orvia
