// The CPU frost's helpers: a neutral tint keeps its text legible over any backdrop.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <iterator>

#include "orvia_ui/glass/glass_frost.h"

namespace orvia {
namespace {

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
