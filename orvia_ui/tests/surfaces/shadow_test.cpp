// The kit's shadow: blurred once per shape, size, blur, colour and pixel ratio (repaints blit
// them).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "orvia_ui/surfaces/shadow.h"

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
  // The count runs for the whole process (other tests of it paint shadows too): only what
  // this test adds to it counts.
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

}  // namespace
}  // namespace orvia
