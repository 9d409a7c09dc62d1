// Glyphs and indicators: glyphs at fill 0, 0.5 and 1 (and translucent), the arc spinner, the
// relay, the loading bar and linear progress (moving and with animations disabled), skeleton
// pills, the line chart and the empty-state illustration.
#include <QPainter>

#include <cmath>

#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/indicators/empty_illustration.h"
#include "orvia_ui/indicators/indicator_painters.h"
#include "orvia_ui/indicators/line_chart.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Paints a fixed sheet of glyphs and indicators by calling the painter functions directly, with no
// child widgets or timers. Animation phases are passed as constants, so moving indicators appear
// stopped at chosen instants. In paintEvent() y is a cursor: each section draws relative to it and
// then advances it, so changing one section's height shifts those below. The chart series is the
// one thing prepared beforehand, in the constructor.
class IndicatorsPage : public LookedWidget {
 public:
  explicit IndicatorsPage(QWidget* parent) : LookedWidget(parent) {
    std::vector<double> samples;
    // The two sines can add up to less than zero; the clamp turns those stretches into a flat zero
    // line.
    for (int i = 0; i < 60; ++i) samples.push_back(std::max(0.0, 9000 * std::sin(i / 6.0) + 6000 * std::sin(i / 2.3)));
    // The 30 is the same number paintEvent() passes to paintLineChart(), with five added here.
    series_ = LineSeries::of(samples, 30 + 5);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    // Only the brightness of the look is carried over; the indicators take their colours from the
    // default scheme, while background, header and cards use the look itself.
    const ColorScheme& scheme = defaultColorScheme(look.dark ? Brightness::dark : Brightness::light);
    const QColor primary = scheme.primary.toQColor();
    const QColor onSurface = scheme.onSurface.toQColor();
    p.fillRect(rect(), look.background());
    double y = paintPageHeader(p, look, QStringLiteral("Glyphs and indicators"),
                               QStringLiteral("Fill 0 / 0.5 / 1, spinners, bars, skeletons, chart, illustration"));
    p.setRenderHint(QPainter::Antialiasing);
    // Glyphs: one row per fill, plus a translucent row.
    const GlyphPtr glyphs[] = {Glyphs::check(), Glyphs::search(), Glyphs::pin(),   Glyphs::globe(),
                               Glyphs::graph(), Glyphs::clock(),  Glyphs::inbox(), Glyphs::bolt(),
                               Glyphs::heart(), Glyphs::info(),   Glyphs::warning(), Glyphs::chevronDown(),
                               Glyphs::sidebar(0), Glyphs::sidebar(1)};
    y += 12;
    const double fills[] = {0.0, 0.5, 1.0};
    for (int row = 0; row < 4; ++row) {
      // The count must match the glyphs array. The last column starts at 24 + 13 * 60 = 804 and
      // ends at 840, inside the 900 wide page.
      for (int i = 0; i < 14; ++i) {
        // The painters take only a size and draw from the origin, so each item gets its own
        // translation, undone by restore() before the next.
        p.save();
        p.translate(24 + i * 60, y);
        QColor c = row == 3 ? primary : onSurface;
        if (row == 3) c.setAlphaF(0.5);
        // The row == 3 test also guards the array: fills has three entries, so the translucent row
        // must not index it.
        paintGlyph(p, QSizeF(36, 36), *glyphs[i], row == 3 ? 0.0 : fills[row], c);
        p.restore();
      }
      y += 52;
    }
    y += 8;
    // Spinners: moving (frozen at one instant) and calm.
    for (int i = 0; i < 4; ++i) {
      p.save();
      p.translate(24 + i * 64, y);
      // Sizes are 24, 32, 40 and 48 at phases 0.13, 0.33, 0.53 and 0.73, so each arc is caught at
      // a different point.
      paintArcIndicator(p, QSizeF(i == 3 ? 48 : 24 + i * 8, i == 3 ? 48 : 24 + i * 8), 0.13 + 0.2 * i, primary, false);
      p.restore();
    }
    p.save();
    p.translate(296, y);
    paintArcIndicator(p, QSizeF(48, 48), 0.2, primary, true);
    p.restore();
    p.save();
    p.translate(380, y - 24);
    // The relays are taller than the spinners, so they start 24 pixels higher and end at y + 104,
    // which the later step of 112 clears by 8.
    paintRelayIndicator(p, QSizeF(128, 128), 0.1, 1.0, std::nullopt, primary, false);
    p.restore();
    p.save();
    p.translate(540, y - 24);
    paintRelayIndicator(p, QSizeF(128, 128), 0.3, 1.0, std::nullopt, primary, true);
    p.restore();
    p.save();
    p.translate(700, y - 24);
    // Same phase as the first relay; only the optional 0.5 differs, so the two can be compared
    // directly.
    paintRelayIndicator(p, QSizeF(128, 128), 0.1, 1.0, 0.5, primary, false);
    p.restore();
    y += 112;
    // Bars.
    const double barWidth = 400;
    for (int i = 0; i < 3; ++i) {
      p.save();
      p.translate(24, y + i * 14);
      paintLoadingBar(p, QSizeF(barWidth, 3), 1.0, 0.25 + 0.25 * i, primary, false);
      p.restore();
    }
    p.save();
    // 42 is 3 * 14, the next slot after the three bars drawn by the loop.
    p.translate(24, y + 42);
    paintLoadingBar(p, QSizeF(barWidth, 3), 1.0, 0.3, primary, true);
    p.restore();
    const QColor track = scheme.secondaryContainer.toQColor();
    for (int i = 0; i < 4; ++i) {
      p.save();
      p.translate(460, y + i * 14);
      // Bars 0 and 1 have a set value; 2 and 3 pass none, which leaves the phase argument, 0.9 and
      // 1.25, to position them.
      const std::optional<double> value = i == 0 ? std::optional<double>(0.426) : (i == 1 ? std::optional<double>(0.25) : std::nullopt);
      paintLinearProgress(p, QSizeF(barWidth, 4), track, primary, value, 0.2 + 0.35 * i, i == 1);
      p.restore();
    }
    y += 72;
    // Skeletons.
    const QColor skeleton = scheme.surfaceContainerHighest.toQColor();
    for (int i = 0; i < 3; ++i) {
      // Works on a copy, so each pill's alpha is applied to the unchanged base colour.
      QColor c = skeleton;
      c.setAlphaF(skeletonPulse(i * 0.2));
      // The pills shrink by 70 each time: 320, 250 and 180 wide.
      p.fillPath(AppShape::pill().toPath(QRectF(24, y + i * 26, 320 - i * 70, 16)), c);
    }
    // Chart.
    paintCard(p, QRectF(380, y - 8, 480, 100), look, 16);
    p.save();
    // Insets the chart by 12 pixels on every side of the card: 456 by 76 inside 480 by 100.
    p.translate(392, y + 4);
    paintLineChart(p, QSizeF(456, 76), *series_, 30, primary);
    p.restore();
    y += 112;
    // Illustrations: the three entrances mid-way and at rest, and an error one.
    const auto& shapes = illustrationShapes();
    const auto& sets = illustrationAccentSets();
    const IllustrationEntrance entrances[] = {IllustrationEntrance::spin, IllustrationEntrance::morph,
                                              IllustrationEntrance::orbit};
    for (int i = 0; i < 5; ++i) {
      p.save();
      p.translate(24 + i * 170, y);
      const bool error = i == 4;
      // The first three are drawn at 0.45, one per entrance, and the last two at 1.0. Shapes wrap
      // after four, so the error picture reuses shape 0; accent sets go 0, 2, 4, 6, 0. The tables
      // therefore need at least four shapes and seven accent sets.
      paintIllustration(p, QSizeF(160, 160), shapes[static_cast<std::size_t>(i % 4)],
                        error ? *Glyphs::warning() : (i == 3 ? *searchIllustrationGlyph() : *Glyphs::inbox()),
                        error ? scheme.error.toQColor() : primary, sets[static_cast<std::size_t>(i * 2 % 8)],
                        entrances[i % 3], i < 3 ? 0.45 : 1.0);
      p.restore();
    }
  }

 private:
  LineSeriesPtr series_;
};

}  // namespace

ORVIA_GALLERY_PAGE(indicators, "Glyphs and indicators", "Surfaces", QSize(900, 820),
                   [](QWidget* parent) { return new IndicatorsPage(parent); });

}  // namespace orvia::gallery
