// Review shots of the indicator widgets after the fake clock has run for a while (so the
// relay has risen and the sweeps have moved), light and dark at DPR 2, written next to the
// test program (gallery/kit_widgets_<theme>.png). The checks only confirm that each widget
// inked its box in its theme colours; no text is compared.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/null_status.h"

namespace orvia {
namespace {

int kitShotInkedPixels(const QImage& image, const QRect& logical, QRgb background) {
  const QImage device = image.copy(QRect(logical.topLeft() * 2, logical.size() * 2));
  int inked = 0;
  for (int y = 0; y < device.height(); ++y)
    for (int x = 0; x < device.width(); ++x) inked += device.pixel(x, y) != background;
  return inked;
}

TEST(KitWidgetsShot, LightAndDarkAtDpr2AfterTheClockRan) {
  const ScopedAnimationsDisabled enabled(false);
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    FakeFrameClock clock;
    FrameClockOverride installed(clock);
    const ThemeDataPtr theme = ThemeData::create({.brightness = brightness});
    Theme host(theme);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.resize(640, 420);
    auto* arc = new ActivityIndicator(false, &host);
    arc->setIndicatorSize(40.0);
    arc->setGeometry(20, 20, 40, 40);
    auto* relay = new ActivityIndicator(true, &host);
    relay->setGeometry(80, 0, 128, 128);
    auto* bar = new LoadingBar(true, &host);
    bar->setGeometry(20, 140, 280, 3);
    auto* sweep = new LinearProgressIndicator(std::nullopt, &host);
    sweep->setGeometry(20, 156, 280, 4);
    auto* value = new LinearProgressIndicator(0.6, &host);
    value->setGeometry(20, 172, 280, 4);
    auto* pill = new SkeletonPill(200, 14, &host);
    pill->setGeometry(20, 190, 200, 14);
    auto* chart = new LineChart(20, &host);
    std::vector<double> samples{0, 2000, 9000, 12000, 7000, 3000, 8000, 15000, 9000, 4000, 0, 0, 5000, 11000};
    chart->setValues(samples, 14);
    chart->setGeometry(20, 220, 280, 80);
    auto* animated = new AnimatedGlyph(Glyphs::heart(), false, &host);
    animated->setGeometry(240, 20, 24, 24);
    auto* empty = new NullStatus(Illustration{Glyphs::inbox(), false});
    empty->illustration()->setPicks(2, 5, IllustrationEntrance::orbit);
    empty->setTitle(QStringLiteral("Nothing here yet"));
    empty->setDescription(QStringLiteral("Requests show up as traffic flows."));
    auto* switcher = new NullStatusSwitcher({.isLoading = true}, false,
                                            {new ActivityIndicator(true), empty, new QWidget}, &host);
    switcher->setGeometry(320, 0, 320, 420);
    host.show();
    {
      // The first frame on screen: the relays start rising when first painted.
      QImage first(host.size(), QImage::Format_ARGB32_Premultiplied);
      host.render(&first, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    clock.pump();
    animated->setSelected(true);
    for (int i = 0; i < 20; ++i) clock.pump();  // about 330 ms: the relays have risen
    switcher->setState(false, true, false);     // mid cross-fade: loading leaving, empty arriving
    for (int i = 0; i < 3; ++i) clock.pump();

    QImage image(host.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    const QRgb background = theme->scaffoldBackgroundColor().toQColor().rgba();
    image.fill(background);
    host.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
    QDir().mkpath(dir);
    const QString name = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
    EXPECT_TRUE(image.save(dir + QStringLiteral("/kit_widgets_") + name + QStringLiteral(".png")));
    image.setDevicePixelRatio(1.0);
    for (const QRect& box : {arc->geometry(), relay->geometry(), bar->geometry(), sweep->geometry(),
                             value->geometry(), pill->geometry(), chart->geometry(), animated->geometry(),
                             switcher->geometry()})
      EXPECT_GT(kitShotInkedPixels(image, box, background), 0) << name.toStdString();
    host.hide();
  }
}

}  // namespace
}  // namespace orvia
