// The sheet's shape clips its content when painted, with anti-aliased corners.
#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "orvia_ui/sheets/sheet_clip.h"

namespace orvia {
namespace {

class ClipTestFill : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(200, 0, 0)); }
};

class SheetClipPixels : public ::testing::TestWithParam<int> {};

TEST_P(SheetClipPixels, CornersAreCutSmoothlyAndTheMiddleIsKept) {
  const int dpr = GetParam();
  QWidget root;
  root.setAttribute(Qt::WA_DontShowOnScreen);
  root.resize(120, 120);
  auto* card = new QWidget(&root);
  card->setGeometry(10, 10, 100, 100);
  card->setGraphicsEffect(new SheetShapeClip(
      [](const QRectF& bounds) {
        QPainterPath path;
        path.addRoundedRect(bounds, 30, 30);
        return path;
      },
      card));
  auto* child = new ClipTestFill(card);  // content that would fill the corners
  child->setGeometry(card->rect());
  root.show();
  QImage image(root.size() * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  root.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);  // no window background
  const auto at = [&](double x, double y) { return image.pixel(int(x * dpr), int(y * dpr)); };
  EXPECT_EQ(qAlpha(at(11, 11)), 0);                  // outside the rounded corner
  EXPECT_EQ(at(60, 60), qRgb(200, 0, 0));            // the middle
  EXPECT_EQ(qAlpha(at(60, 10.5)), 255);              // the straight top edge is whole
  // Somewhere along the corner's arc the coverage is partial (anti-aliased, not a mask).
  int partial = 0;
  for (int y = 10 * dpr; y < 40 * dpr; ++y) {
    for (int x = 10 * dpr; x < 40 * dpr; ++x) {
      const int a = qAlpha(image.pixel(x, y));
      if (a > 0 && a < 255) ++partial;
    }
  }
  EXPECT_GT(partial, 0);
}

INSTANTIATE_TEST_SUITE_P(Dpr, SheetClipPixels, ::testing::Values(1, 2));

}  // namespace
}  // namespace orvia
