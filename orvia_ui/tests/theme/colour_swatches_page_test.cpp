// The gallery page of the colour schemes: its swatches are the schemes' colours, and its
// cross-fade is stepped on a fake clock. Writes the page to PNG files beside the test
// program (gallery/colour_swatches.png and gallery/colour_swatches_fading.png) for review.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "orvia_ui/gallery_pages/colours/colour_swatches_page.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace orvia {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

QString galleryDir() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
  QDir().mkpath(dir);
  return dir;
}

QColor at(const QImage& image, const QPoint& p) { return image.pixelColor(p); }

TEST(ColourSwatchesPage, SwatchesAreTheSchemesColours) {
  ColourSwatchesPage page;
  ASSERT_EQ(page.rows().size(), 5);
  const QImage image = page.renderToImage();
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(galleryDir() + "/colour_swatches.png"));

  const auto roles = ColorScheme::roles();
  for (int row = 0; row < page.rows().size(); ++row) {
    const auto& r = page.rows()[row];
    for (Brightness b : {Brightness::light, Brightness::dark}) {
      const ColorScheme scheme = seededColorScheme(b, r.seed, r.style);
      for (int i = 0; i < int(roles.size()); ++i) {
        const QRect cell = page.swatchRect(row, b, i);
        // The bottom-right corner of a swatch holds no text.
        const QColor px = at(image, cell.bottomRight() - QPoint(2, 2));
        EXPECT_EQ(px.rgba(), (scheme.*roles[size_t(i)].field).toArgb())
            << "row " << row << (b == Brightness::dark ? " dark " : " light ") << roles[size_t(i)].name;
      }
    }
  }
}

TEST(ColourSwatchesPage, FadeStripIsSteppedOnTheClock) {
  ColourSwatchesPage page;
  const QImage image = page.renderToImage();
  const auto& first = page.rows().front();
  const Color light = ThemeData::pageColorOf(seededColorScheme(Brightness::light, first.seed, first.style));
  const Color dark = ThemeData::pageColorOf(seededColorScheme(Brightness::dark, first.seed, first.style));
  const auto times = ColourSwatchesPage::fadeStripTimes();
  ASSERT_EQ(times.size(), 5);
  for (int i = 0; i < times.size(); ++i) {
    const double p = double(times[i].count()) / 200.0;
    const QColor px = at(image, page.fadeStripFrameRect(i).topLeft() + QPoint(2, 2));
    EXPECT_NEAR(px.redF(), p * dark.r + (1 - p) * light.r, 2.5 / 255) << times[i].count();
    EXPECT_NEAR(px.greenF(), p * dark.g + (1 - p) * light.g, 2.5 / 255) << times[i].count();
    EXPECT_NEAR(px.blueF(), p * dark.b + (1 - p) * light.b, 2.5 / 255) << times[i].count();
  }
}

TEST(ColourSwatchesPage, ThePageItselfCrossFadesToANewTheme) {
  // Stepped by hand here; the clock only keeps the page's ticker off the process clock.
  FakeFrameClock clock;
  const FrameClockOverride installed(clock);
  const ScopedAnimationsDisabled enabled(false);
  ColourSwatchesPage page;
  const ThemeDataPtr lightTheme = page.theme();
  const Color lightPage = lightTheme->scaffoldBackgroundColor();
  const ThemeDataPtr darkTheme = ThemeData::create({.brightness = Brightness::dark});
  const Color darkPage = darkTheme->scaffoldBackgroundColor();

  page.setTheme(darkTheme);
  EXPECT_TRUE(page.crossFade().isFading());
  microseconds now(1'000'000);
  EXPECT_TRUE(page.onFrame(now));
  const QPoint corner(3, 3);
  EXPECT_EQ(at(page.renderToImage(), corner).rgba(), lightPage.toArgb());  // p = 0: the old frame
  now += milliseconds(100);
  EXPECT_TRUE(page.onFrame(now));
  const QImage mid = page.renderToImage();
  EXPECT_TRUE(mid.save(galleryDir() + "/colour_swatches_fading.png"));
  const QColor px = at(mid, corner);
  EXPECT_NEAR(px.redF(), 0.5 * darkPage.r + 0.5 * lightPage.r, 2.5 / 255);
  EXPECT_NEAR(px.greenF(), 0.5 * darkPage.g + 0.5 * lightPage.g, 2.5 / 255);
  now += milliseconds(100);
  EXPECT_FALSE(page.onFrame(now));
  EXPECT_FALSE(page.crossFade().isFading());
  EXPECT_EQ(at(page.renderToImage(), corner).rgba(), darkPage.toArgb());

  // Setting the same theme object again starts nothing.
  page.setTheme(darkTheme);
  EXPECT_FALSE(page.crossFade().isFading());
}

}  // namespace
}  // namespace orvia
