/*
 * Checks the steps of the frosted-glass effect on small images whose results can be worked out by
 * hand: box downsampling, blur and tint, then the whole recipe at once.
 */
#include "orvia_ui/runtime/frost.h"

#include <gtest/gtest.h>

namespace orvia {
namespace {

TEST(FrostTest, DownsampleAveragesBlocksIncludingPartialOnes) {
  QImage image(10, 6, QImage::Format_ARGB32_Premultiplied);
  image.fill(qRgba(0, 0, 0, 255));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) image.setPixel(x, y, qRgba(200, 100, 40, 255));
  // Sizes round up: 10 x 6 in blocks of 4 gives 3 x 2. A partial block is averaged over its own
  // pixels; dividing by a full 16 would leave the last corner with an alpha near 64 instead of
  // 255.
  const QImage small = downsampleBox(image, 4);
  ASSERT_EQ(small.size(), QSize(3, 2));
  const QRgb first = small.pixel(0, 0);  // half of the 4×4 block is coloured
  EXPECT_NEAR(qRed(first), 100, 1);
  EXPECT_NEAR(qGreen(first), 50, 1);
  EXPECT_NEAR(qBlue(first), 20, 1);
  EXPECT_EQ(qAlpha(first), 255);
  EXPECT_EQ(small.pixel(2, 1), qRgba(0, 0, 0, 255));  // a 2×2 partial block
}

TEST(FrostTest, BlurKeepsAFlatImageFlatAndSpreadsAnEdge) {
  QImage flat(40, 30, QImage::Format_ARGB32_Premultiplied);
  flat.fill(qRgba(30, 60, 90, 255));
  boxBlur(flat, 4, 3);
  // The samples include the image's border, where a blur that counted outside pixels as black
  // would darken the result.
  for (int y = 0; y < 30; y += 7)
    for (int x = 0; x < 40; x += 9) EXPECT_EQ(flat.pixel(x, y), qRgba(30, 60, 90, 255));

  QImage edge(40, 8, QImage::Format_ARGB32_Premultiplied);
  edge.fill(qRgba(0, 0, 0, 255));
  for (int y = 0; y < 8; ++y)
    for (int x = 20; x < 40; ++x) edge.setPixel(x, y, qRgba(255, 255, 255, 255));
  boxBlur(edge, 3, 3);
  // The outermost columns lie beyond the reach of the edge at column 20 and keep their exact
  // values, while the pixels around the edge form a rising ramp.
  EXPECT_EQ(qRed(edge.pixel(0, 4)), 0);
  EXPECT_EQ(qRed(edge.pixel(39, 4)), 255);
  EXPECT_GT(qRed(edge.pixel(20, 4)), 64);
  EXPECT_LT(qRed(edge.pixel(20, 4)), 192);
  EXPECT_LT(qRed(edge.pixel(18, 4)), qRed(edge.pixel(21, 4)));
}

TEST(FrostTest, TintMixesTowardTheColour) {
  QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
  image.fill(qRgba(0, 0, 0, 255));
  applyTint(image, QColor(255, 255, 255), 0.5);
  EXPECT_NEAR(qRed(image.pixel(1, 1)), 128, 1);
  // The result is the reduced image, not one of the input's size: the default recipe turns 4 x 4
  // pixels into one.
  const QImage frosted = frost(image, FrostRecipe{});
  EXPECT_EQ(frosted.size(), QSize(1, 1));
}

}  // namespace
}  // namespace orvia
