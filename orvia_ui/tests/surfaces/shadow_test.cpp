// The kit's shadow: blurred once per shape, size, blur, colour and pixel ratio (repaints blit
// them), and a rounded rectangle drawn from nine pieces of one small copy looks as the whole
// shape blurred.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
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

QImage paintRoundedShadow(QRectF rect, double radius, QColor colour, double blur, double dpr) {
  QImage image(QSize(400, 400) * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::white);
  QPainter p(&image);
  paintBlurredRoundedRect(p, rect, radius, [radius](const QRectF& r) { return roundedBox(r, radius); }, colour, blur, dpr);
  return image;
}

int largestDifference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  return most;
}

TEST(BlurredRoundedRect, NinePiecesLookAsTheWholeShapeBlurred) {
  struct Case {
    const char* what;
    QRectF rect;
    double radius;
    double blur;
    double dpr;
  };
  const Case cases[] = {
      {"whole pixels", QRectF(60, 50, 260, 300), 16, 24, 1},
      {"fractional place and size", QRectF(60.3, 49.6, 251.7, 288.2), 12.5, 30, 1},
      {"pixel ratio 2", QRectF(40, 40, 300, 280), 20, 40, 2},
      {"pixel ratio 1.5, square corners", QRectF(70.5, 60, 240, 250), 0, 10, 1.5},
      {"too small for the pieces", QRectF(150, 150, 60, 40), 16, 24, 2},
  };
  const QColor shade(0, 0, 0, 110);
  for (const Case& c : cases) {
    const QImage pieces = paintRoundedShadow(c.rect, c.radius, shade, c.blur, c.dpr);
    const QImage whole = paintShadow(roundedBox(c.rect, c.radius), shade, c.blur, c.dpr);
    // A few levels apart at most: the pieces' edges sit on the target's device grid, the whole
    // image's on its own (a fractional pixel ratio puts them a sub-pixel apart).
    EXPECT_LE(largestDifference(pieces, whole), 4) << c.what;
  }
}

TEST(BlurredRoundedRect, AGrowingCardBlursOnlyItsCornerPiece) {
  clearBlurredShapeCache();
  const int start = blurredShapeRenderCount();
  const QColor shade(0, 0, 0, 110);
  for (int step = 0; step < 5; ++step) {
    paintRoundedShadow(QRectF(50 - step * 3, 50 - step * 2, 200 + step * 17, 180 + step * 11), 16, shade, 24, 2);
  }
  EXPECT_EQ(blurredShapeRenderCount() - start, 1) << "one small copy for every size";
  paintRoundedShadow(QRectF(50, 50, 200, 180), 18, shade, 24, 2);
  EXPECT_EQ(blurredShapeRenderCount() - start, 2) << "another corner is blurred anew";
}

}  // namespace
}  // namespace orvia
