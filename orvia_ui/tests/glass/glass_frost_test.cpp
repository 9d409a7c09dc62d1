// The CPU frost's helpers: shadows are blurred once per shape, size, blur, colour and pixel
// ratio (repaints blit them), and a neutral tint keeps its text legible over any backdrop.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <iterator>

#include "orvia_ui/glass/glass_frost.h"

namespace orvia {
namespace {

QPainterPath roundedBox(QRectF r, double radius) {
  QPainterPath p;
  p.addRoundedRect(r, radius, radius);
  return p;
}

QImage paintShadow(const QPainterPath& shape, QColor colour, double blur, double dpr = 2) {
  QImage image(QSize(400, 400) * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::white);
  QPainter p(&image);
  paintBlurredShape(p, shape, colour, blur, dpr);
  return image;
}

TEST(BlurredShapeCache, RepaintsBlurOnlyWhatChanged) {
  clearBlurredShapeCache();
  // The count runs over the whole process: shadows painted by earlier tests are in it.
  const int start = blurredShapeRenderCount();
  const QPainterPath base = roundedBox(QRectF(60, 60, 140, 200), 16);
  const QColor shade(0, 0, 0, 90);
  const QImage first = paintShadow(base, shade, 24);
  ASSERT_EQ(blurredShapeRenderCount() - start, 1);

  struct Case {
    const char* what;
    QPainterPath shape;
    QColor colour;
    double blur;
    double dpr;
    bool blurs;
  };
  const Case cases[] = {
      {"unchanged", base, shade, 24, 2, false},
      {"moved by whole device pixels", base.translated(10.5, -3), shade, 24, 2, false},
      {"fading (only the alpha differs)", base, QColor(0, 0, 0, 30), 24, 2, false},
      {"another size", roundedBox(QRectF(60, 60, 150, 200), 16), shade, 24, 2, true},
      {"another radius", roundedBox(QRectF(60, 60, 140, 200), 8), shade, 24, 2, true},
      {"another colour", base, QColor(40, 0, 0, 90), 24, 2, true},
      {"another blur", base, shade, 12, 2, true},
      {"another pixel ratio", base, shade, 24, 1, true},
      {"moved by a fraction of a device pixel", base.translated(0.25, 0), shade, 24, 2, true},
  };
  for (const Case& c : cases) {
    const int before = blurredShapeRenderCount();
    paintShadow(c.shape, c.colour, c.blur, c.dpr);
    EXPECT_EQ(blurredShapeRenderCount() - before, c.blurs ? 1 : 0) << c.what;
  }

  // The cached blit is the first paint: unchanged in place, moved along with the shape.
  EXPECT_EQ(paintShadow(base, shade, 24), first);
  const QImage moved = paintShadow(base.translated(10.5, -3), shade, 24);
  for (const QPoint at : {QPoint(130, 130), QPoint(100, 500), QPoint(420, 300), QPoint(60, 60)}) {
    EXPECT_EQ(moved.pixel(at + QPoint(21, -6)), first.pixel(at)) << at.x() << "," << at.y();
  }
  // A faded shadow is lighter than the full one, and still there.
  const QImage faded = paintShadow(base, QColor(0, 0, 0, 30), 24);
  const QPoint rim(100, 540);  // just below the box, in the blur
  EXPECT_GT(qRed(faded.pixel(rim)), qRed(first.pixel(rim)));
  EXPECT_LT(qRed(faded.pixel(rim)), 255);
}

double contrastOf(QRgb a, QRgb b) {
  auto lum = [](QRgb c) {
    auto ch = [](int v) {
      const double x = v / 255.0;
      return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(qRed(c)) + 0.7152 * ch(qGreen(c)) + 0.0722 * ch(qBlue(c));
  };
  const double x = lum(a), y = lum(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

TEST(GlassTextContrast, ANeutralTintKeepsItsTextLegibleOverASaturatedBackdrop) {
  // A saturated, boosted backdrop as the menu glass sees it behind bright list rows.
  const QRgb backdrop[] = {qRgb(229, 57, 53), qRgb(30, 136, 229), qRgb(142, 36, 170), qRgb(0, 137, 123),
                           qRgb(251, 140, 0), qRgb(20, 20, 20), qRgb(250, 250, 250)};
  struct Case {
    const char* what;
    Color tint;
    QRgb text;
  };
  const Case cases[] = {
      {"light menu", Color::fromArgb(0xFFFDF8FD).withAlpha(0.55), qRgb(0x1D, 0x1B, 0x20)},
      {"dark menu", Color::fromArgb(0xFF2B2930).withAlpha(0.63), qRgb(0xE6, 0xE0, 0xE9)},
  };
  for (const Case& c : cases) {
    QImage image(int(std::size(backdrop)), 1, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, 0, backdrop[x]);
    layColoursOver(image, Color::fromArgb(0), c.tint);
    keepTextContrast(image, c.tint);
    for (int x = 0; x < image.width(); ++x) EXPECT_GE(contrastOf(image.pixel(x, 0), c.text), 4.5) << c.what << " " << x;
  }
  // An accent tint carries its own content colour: left as it is.
  const Color accent = Color::fromArgb(0xFF6750A4).withAlpha(0.82);
  EXPECT_FALSE(keepsTextContrast(accent));
  QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
  image.setPixel(0, 0, qRgb(30, 136, 229));
  layColoursOver(image, Color::fromArgb(0), accent);
  const QRgb before = image.pixel(0, 0);
  keepTextContrast(image, accent);
  EXPECT_EQ(image.pixel(0, 0), before);
}

}  // namespace
}  // namespace orvia
