#include "orvia_ui/indicators/indicator_painters.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

#include "orvia_ui/indicators/empty_illustration.h"
#include "orvia_ui/indicators/line_chart.h"

namespace orvia {
namespace {

QImage indicatorCanvas(QSize logical, int dpr) {
  QImage image(logical * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  return image;
}

TEST(IndicatorPaintersTest, ArcKeepsACalmPulsingRingWithAnimationsDisabled) {
  for (double t : {0.0, 0.1, 0.37}) {
    QImage moving = indicatorCanvas({48, 48}, 1), calm = indicatorCanvas({48, 48}, 1);
    {
      QPainter p(&moving);
      paintArcIndicator(p, QSizeF(48, 48), t, Qt::black, false);
    }
    {
      QPainter p(&calm);
      paintArcIndicator(p, QSizeF(48, 48), t, Qt::black, true);
    }
    // Calm: every point of the ring (radius 18, width 4) has the same alpha: track 0.2 plus the
    // pulse (0.3 + 0.5 e) composited over it.
    const double e = 0.5 - 0.5 * std::cos(4 * M_PI * t);
    const double expected = 255 * (1 - (1 - 0.2) * (1 - (0.3 + 0.5 * e)));
    for (double angle = 0; angle < 2 * M_PI; angle += M_PI / 4) {
      const int x = static_cast<int>(24 + 18 * std::cos(angle)), y = static_cast<int>(24 + 18 * std::sin(angle));
      EXPECT_NEAR(qAlpha(calm.pixel(x, y)), expected, 3) << t << " " << angle;
    }
    EXPECT_NE(moving, calm);
  }
  // Too small to draw.
  QImage tiny = indicatorCanvas({2, 2}, 1);
  {
    QPainter p(&tiny);
    paintArcIndicator(p, QSizeF(1.8, 1.8), 0.3, Qt::black, false);
  }
  EXPECT_EQ(qAlpha(tiny.pixel(0, 0)), 0);
}

TEST(IndicatorPaintersTest, RelayAndBarPulseInPlaceWithAnimationsDisabled) {
  // Disabled: the shapes do not hop, so nothing rises above their row, but their alpha pulses
  // between 0.4 and 1.0 with the phase.
  auto relayAt = [](double t) {
    QImage image = indicatorCanvas({160, 160}, 1);
    QPainter p(&image);
    paintRelayIndicator(p, QSizeF(160, 160), t, 1.0, std::nullopt, Qt::black, true);
    return image;
  };
  const QImage a = relayAt(0.1), b = relayAt(0.6);
  for (int x : {28, 80, 132}) {
    EXPECT_GT(qAlpha(a.pixel(x, 86)), 0);
    EXPECT_EQ(qAlpha(a.pixel(x, 50)), 0);  // nothing hops up
    EXPECT_EQ(qAlpha(b.pixel(x, 50)), 0);
  }
  // The first shape (phase t): 0.4 + 0.6 × (0.5 − 0.5 cos 2πt) of full alpha.
  auto pulse = [](double p) { return (0.5 - 0.5 * std::cos(2 * M_PI * p)) * 0.6 + 0.4; };
  EXPECT_NEAR(qAlpha(a.pixel(28, 86)), 255 * pulse(0.1), 4);
  EXPECT_NEAR(qAlpha(b.pixel(28, 86)), 255 * pulse(0.6), 4);

  auto barAt = [](double t) {
    QImage bar = indicatorCanvas({100, 3}, 1);
    QPainter p(&bar);
    paintLoadingBar(p, QSizeF(100, 3), 1.0, t, Qt::black, true);
    return bar;
  };
  // A full-width pulse: both ends equal, brighter mid-loop than at its start.
  const QImage start = barAt(0.0), middle = barAt(0.5);
  EXPECT_EQ(qAlpha(middle.pixel(0, 1)), qAlpha(middle.pixel(99, 1)));
  EXPECT_GT(qAlpha(middle.pixel(50, 1)), qAlpha(start.pixel(50, 1)));
  EXPECT_GT(qAlpha(start.pixel(0, 1)), 0);
}

TEST(IndicatorPaintersTest, RightToLeftProgressFillsFromTheRight) {
  QImage image = indicatorCanvas({200, 4}, 1);
  {
    QPainter p(&image);
    paintLinearProgress(p, QSizeF(200, 4), Qt::transparent, Qt::black, 0.25, 0, true);
  }
  EXPECT_EQ(qAlpha(image.pixel(140, 2)), 0);
  EXPECT_EQ(qAlpha(image.pixel(175, 2)), 255);
}

TEST(LineChartTest, SeriesSmoothingAndSlopes) {
  std::vector<double> samples(20, 0.0);
  samples[10] = 4096;
  const auto series = LineSeries::of(samples, 35);
  EXPECT_NEAR(series->smoothed()[25], 4096 / 3.7513, 1.0);  // about 1092: the kernel's weights sum to about 3.75
  const auto slopes = LineSeries::slopesOf({0, 0, 5, 1, 0});
  EXPECT_EQ(slopes, (std::vector<double>{0, 0, 0.5, -2.5, 0}));
  // A version step of 3 appends exactly the last three samples.
  LineChartModel model;
  model.update({1, 2, 3}, 3, 2);
  const auto before = model.series();
  model.update({1, 2, 3, 4, 5, 6}, 6, 2);
  EXPECT_NE(model.series().get(), before.get());
  EXPECT_EQ(model.series()->values(), (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
  model.update({9}, 2, 2);  // went back: rebuilt
  EXPECT_EQ(model.series()->values(), (std::vector<double>{0, 0, 0, 0, 0, 0, 9}));
}

TEST(LineChartTest, ConstantLevelLineLiesOnPixelCentres) {
  // A constant level of 1 000 000 peaks 2 below the top: the 2-wide line spans y 1 … 3, so the
  // pixel rows 1 and 2 are fully covered and rows 0 and 3 are not touched by the line.
  for (int dpr : {1, 2}) {
    const auto series = LineSeries::of(std::vector<double>(40, 1e6), 35);
    QImage image = indicatorCanvas({60, 40}, dpr);
    {
      QPainter p(&image);
      paintLineChart(p, QSizeF(60, 40), *series, 30, Qt::black);
    }
    for (int x = 2; x < 58; x += 5) {
      EXPECT_NEAR(qAlpha(image.pixel(x * dpr, 1 * dpr)), 255, 2) << dpr;
      EXPECT_NEAR(qAlpha(image.pixel(x * dpr, 2 * dpr + dpr - 1)), 255, 2) << dpr;
      EXPECT_EQ(qAlpha(image.pixel(x * dpr, 0)), 0) << dpr;
      // Below the line: the fill at 0.14.
      EXPECT_NEAR(qAlpha(image.pixel(x * dpr, 20 * dpr)), 0.14 * 255, 2) << dpr;
    }
  }
}

TEST(EmptyIllustrationTest, PosesAtTheStartAndAtRest) {
  const IllustrationPose spin0 = illustrationPoseAt(IllustrationEntrance::spin, 0);
  EXPECT_NEAR(spin0.scale, 0.6, 1e-9);
  EXPECT_NEAR(spin0.turn, -M_PI / 3, 1e-9);
  EXPECT_EQ(spin0.glyphOpacity, 0.0);
  EXPECT_NEAR(spin0.glyphScale, 0.5, 1e-9);
  EXPECT_EQ(illustrationPoseAt(IllustrationEntrance::orbit, 0).glyphScale, 0.0);
  EXPECT_NEAR(illustrationPoseAt(IllustrationEntrance::orbit, 0).scale, 0.3, 1e-9);
  const IllustrationPose morph = illustrationPoseAt(IllustrationEntrance::morph, 0.35);
  EXPECT_NEAR(morph.morph, 0.5, 0.03);  // about halfway
  EXPECT_NEAR(morph.turn, M_PI / 4, 0.04);  // about 45°
  for (auto e : {IllustrationEntrance::spin, IllustrationEntrance::morph, IllustrationEntrance::orbit}) {
    const IllustrationPose rest = illustrationPoseAt(e, 1);
    EXPECT_EQ(rest.morph, 1.0);
    EXPECT_NEAR(rest.scale, 1.0, 1e-9);
    EXPECT_NEAR(rest.turn, 0.0, 1e-12);
    EXPECT_EQ(rest.glyphFill, 1.0);
    EXPECT_NEAR(rest.glyphScale, 1.0, 1e-9);
  }
  EXPECT_EQ(illustrationAccentSets().size(), 8u);
}

}  // namespace
}  // namespace orvia
