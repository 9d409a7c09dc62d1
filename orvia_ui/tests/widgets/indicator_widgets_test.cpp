// The indicator and glyph widgets on a fake frame clock: phase-locked loops, calm forms with
// animations disabled (and then no frames), the loading bar's presence, linear progress
// switching between sweep and value, skeleton pills in phase, icon-theme defaults, the
// animated glyph's fill and pop, and the expand icon's half turn.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPaintEvent>

#include <chrono>
#include <cmath>
#include <set>
#include <numbers>

#include "orvia_ui/icons/glyph_raster_cache.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/indicators/indicator_painters.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/runtime/text_scale.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/glyph_icon.h"

namespace orvia {
namespace {

// Gives a test a clock it advances by hand, a light theme and a 300 by 300 host that publishes
// that theme to the widgets placed inside it. Tests that need motion pump the clock and then read
// a widget's reported state, its painted pixels or whether the clock still has a frame requested.
// Widgets made with new belong to their parent and go when it does. Whether animations run is a
// separate switch, so a test that depends on it sets a scoped override before building the rig.
// The final two tests work without the rig and compare rendered images pixel by pixel.
struct IndicatorRig {
  IndicatorRig() {
    host.resize(300, 300);
    host.show();
  }
  // The member order matters. The override needs the clock and the host needs the theme, so each
  // must be declared after what it uses. Destruction runs backwards, so the host and its child
  // widgets go while the override and the clock still exist.
  FakeFrameClock clock;
  FrameClockOverride installed{clock};
  ThemeDataPtr theme = ThemeData::create({.brightness = Brightness::light});
  Theme host{theme};
  const ColorScheme& scheme() const { return theme->colorScheme(); }
};

TEST(IndicatorWidgets, ArcSpinnersCreatedApartShowTheSamePhase) {
  const ScopedAnimationsDisabled enabled(false);
  IndicatorRig rig;
  auto* first = new ActivityIndicator(false, &rig.host);
  first->show();
  rig.clock.pump(milliseconds(16));
  // The second spinner is created 1616 ms after the first, so equal progress is only possible if
  // the phase comes from the shared clock and not from each widget's own creation time.
  rig.clock.pump(milliseconds(1600));
  auto* second = new ActivityIndicator(false, &rig.host);
  second->show();
  rig.clock.pump(milliseconds(300));
  EXPECT_DOUBLE_EQ(first->progress(), second->progress());
  // The three pumps add up to 1916 ms, and one loop lasts 3200 ms, so both spinners stand at
  // 0.59875.
  EXPECT_NEAR(first->progress(), (16 + 1600 + 300) / 3200.0, 1e-9);
  EXPECT_EQ(first->effectiveColor(), rig.scheme().primary.toQColor());
  // Hidden indicators stop asking for frames.
  first->hide();
  second->hide();
  // A frame requested before the hide may still be pending. This pump uses it up, so the check
  // below sees only whether a hidden spinner asks again.
  rig.clock.pump();
  EXPECT_FALSE(rig.clock.frameRequested());
}

// A colour given to the arc is the one it draws in; taking it back returns to the primary.
TEST(IndicatorWidgets, AnArcDrawsInTheColourGivenAndElseInThePrimary) {
  IndicatorRig rig;
  auto* arc = new ActivityIndicator(false, &rig.host);
  arc->resize(48, 48);
  arc->show();
  rig.clock.pump(milliseconds(400));
  // Looks for one pixel of exactly this colour. Blended edge pixels do not match, so a hit means
  // some part of the arc is covered fully. The conversion to ARGB32 gives pixels in the same
  // unpremultiplied form as QColor::rgba().
  const auto drawsIn = [&](const QColor& colour) {
    const QImage image = arc->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) == colour.rgba()) return true;
      }
    }
    return false;
  };
  const QColor own(200, 30, 40);
  const QColor primary = rig.scheme().primary.toQColor();
  // An assertion and not an expectation, because the later check that the primary is absent proves
  // nothing unless it could be found here first.
  ASSERT_TRUE(drawsIn(primary));
  arc->setColor(own);
  EXPECT_EQ(arc->effectiveColor(), own);
  EXPECT_TRUE(drawsIn(own));
  EXPECT_FALSE(drawsIn(primary));
  arc->setColor(std::nullopt);
  EXPECT_EQ(arc->effectiveColor(), primary);
  EXPECT_TRUE(drawsIn(primary));
}

TEST(IndicatorWidgets, ArcSizeFollowsTheIconThemeElse24AndTheRelayTheIllustration) {
  IndicatorRig rig;
  auto* inner = new QWidget(&rig.host);
  auto* arc = new ActivityIndicator(false, inner);
  EXPECT_DOUBLE_EQ(arc->effectiveSize(), rig.theme->iconTheme().size.value_or(24.0));
  // Provided on the inner widget, this is nearer to the arc than the icon theme of the host, so 18
  // wins. The arc already exists by then, so the size has to follow a later change.
  Scope<IconThemeData>::provide(inner, IconThemeData{rig.scheme().onSurface, 18.0});
  EXPECT_DOUBLE_EQ(arc->effectiveSize(), 18.0);
  // An icon theme without a size ends the search: the arc takes 24 and does not look further up to
  // the host's theme.
  Scope<IconThemeData>::provide(inner, IconThemeData{rig.scheme().onSurface, std::nullopt});
  EXPECT_DOUBLE_EQ(arc->effectiveSize(), 24.0);
  // The arc's own size comes before any icon theme.
  arc->setIndicatorSize(30.0);
  EXPECT_DOUBLE_EQ(arc->effectiveSize(), 30.0);
  auto* relay = new ActivityIndicator(true, inner);
  // The relay sits under the same icon theme as the arc but takes 0.8 of the illustration
  // dimension instead.
  EXPECT_DOUBLE_EQ(relay->effectiveSize(), 0.8 * illustrationDimensionOf(relay));
}

TEST(IndicatorWidgets, TheRelayRisesOverItsFirst240Ms) {
  const ScopedAnimationsDisabled enabled(false);
  IndicatorRig rig;
  auto* relay = new ActivityIndicator(true, &rig.host);
  relay->resize(128, 128);
  relay->show();
  // This pump comes before the first paint and must not count towards the rise, which is why the
  // value is still 0 after the grab.
  rig.clock.pump();
  (void)relay->grab();  // the first paint starts the rise
  EXPECT_DOUBLE_EQ(relay->rise(), 0.0);
  // 120 of 240 ms is half the rise, so the expected value is the curve at 0.5.
  rig.clock.pump(milliseconds(120));
  EXPECT_NEAR(relay->rise(), curves::easeOutCubic().transform(0.5), 1e-9);
  // The total is now 250 ms, just past the 240 ms, so the rise must have stopped at exactly 1.
  rig.clock.pump(milliseconds(130));
  EXPECT_DOUBLE_EQ(relay->rise(), 1.0);
}

// Calm forms with animations disabled: the arc, relay and bar pulse in place (their loops keep
// running and each frame repaints another opacity); the sweep and the skeleton stand still and
// ask for no frames.
TEST(IndicatorWidgets, WithAnimationsDisabledIndicatorsPulseInPlaceAndTheRestStandStill) {
  const ScopedAnimationsDisabled disabled(true);
  IndicatorRig rig;
  auto* sweep = new LinearProgressIndicator(std::nullopt, &rig.host);
  auto* pill = new SkeletonPill(80, 12, &rig.host);
  sweep->resize(200, 4);
  pill->resize(80, 12);
  sweep->show();
  pill->show();
  // This has to be checked before the arc, relay and bar are created. They share the clock and
  // keep it busy, which would hide a request made by the sweep or the pill.
  EXPECT_FALSE(rig.clock.frameRequested());
  EXPECT_DOUBLE_EQ(pill->opacity(), 1.0);
  EXPECT_FALSE(pill->isPulsing());

  auto* arc = new ActivityIndicator(false, &rig.host);
  auto* relay = new ActivityIndicator(true, &rig.host);
  auto* bar = new LoadingBar(true, &rig.host);
  arc->resize(24, 24);
  relay->resize(128, 128);
  bar->resize(200, 3);
  for (QWidget* w : {static_cast<QWidget*>(arc), static_cast<QWidget*>(relay), static_cast<QWidget*>(bar)}) w->show();
  EXPECT_TRUE(rig.clock.frameRequested());
  // With animations disabled the relay is fully risen at once, without waiting for a first paint.
  EXPECT_DOUBLE_EQ(relay->rise(), 1.0);
  auto shot = [](QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); };
  rig.clock.pump();
  std::vector<QImage> before;
  // Keeps one picture per widget, in the same order as the loop further down, which pairs them by
  // index. The ink count makes sure that a widget drawing nothing is noticed, since two blank
  // pictures could not show a pulse.
  for (QWidget* w : {static_cast<QWidget*>(arc), static_cast<QWidget*>(relay), static_cast<QWidget*>(bar)}) {
    before.push_back(shot(w));
    int inked = 0;
    for (int y = 0; y < before.back().height(); ++y)
      for (int x = 0; x < before.back().width(); ++x) inked += qAlpha(before.back().pixel(x, y)) > 40;
    EXPECT_GT(inked, 0) << w->metaObject()->className();
  }
  // A quarter of each loop later every pulse stands at another opacity.
  rig.clock.pump(milliseconds(450));
  int i = 0;
  for (QWidget* w : {static_cast<QWidget*>(arc), static_cast<QWidget*>(relay), static_cast<QWidget*>(bar)}) {
    // The index is advanced inside the comparison, so a failure message prints the widget's
    // position counted from one.
    EXPECT_NE(shot(w), before[i++]) << i;
  }
  EXPECT_TRUE(rig.clock.frameRequested());
}

TEST(IndicatorWidgets, TheLoadingBarShrinksAwayAndGrowsBackFromItsHeight) {
  const ScopedAnimationsDisabled enabled(false);
  IndicatorRig rig;
  auto* bar = new LoadingBar(true, &rig.host);
  bar->show();
  EXPECT_DOUBLE_EQ(bar->heightFactor(), 1.0);  // created active: no grow-in
  EXPECT_TRUE(bar->isLooping());
  EXPECT_TRUE(rig.clock.frameRequested());
  bar->setActive(false);
  // The first pump after a change starts the animation's time, and the next one moves it on. The
  // same pair of pumps is used for the glyph and expand icon tests.
  rig.clock.pump();
  rig.clock.pump(milliseconds(100));
  const double shrinking = bar->heightFactor();
  EXPECT_GT(shrinking, 0.0);
  EXPECT_LT(shrinking, 1.0);
  bar->setActive(true);  // back on before it has shrunk: grows from where it is
  rig.clock.pump();
  // The bar was about halfway through shrinking, so its height is near the curve at 0.5. A restart
  // from 0 or a jump to 1 would fall outside the tolerance, while the small movement of one more
  // frame stays within it.
  EXPECT_NEAR(bar->heightFactor(), curves::easeOutCubic().transform(0.5), 0.05);
  // An active bar keeps looping and asking for frames, so it does not become idle. The limit of 40
  // steps of 16 ms, 640 ms in all, is what ends the pumping.
  rig.clock.pumpUntilIdle(milliseconds(16), 40);
  EXPECT_DOUBLE_EQ(bar->heightFactor(), 1.0);
  bar->setActive(false);
  // Twenty frames outlast the shrink. Only when it has ended does the bar hide and its loop stop,
  // so the checks below would be too early right after setActive(false).
  for (int i = 0; i < 20; ++i) rig.clock.pump();
  EXPECT_TRUE(bar->isHiddenBar());
  EXPECT_FALSE(bar->isLooping());
  EXPECT_FALSE(rig.clock.frameRequested());
}

TEST(IndicatorWidgets, LinearProgressStopsTheSweepForAValueAndResumesWithout) {
  const ScopedAnimationsDisabled enabled(false);
  IndicatorRig rig;
  auto* bar = new LinearProgressIndicator(std::nullopt, &rig.host);
  // Sweeping describes the mode, which follows from having no value. Frames are a separate matter
  // and are requested only once the bar is shown.
  EXPECT_TRUE(bar->isSweeping());
  EXPECT_FALSE(rig.clock.frameRequested());  // not on screen yet
  bar->show();
  EXPECT_TRUE(rig.clock.frameRequested());
  bar->setValue(0.4);
  EXPECT_FALSE(bar->isSweeping());
  // Lets the frame requested by the sweep run out, after which a bar with a fixed value must not
  // ask for another.
  rig.clock.pump();
  EXPECT_FALSE(rig.clock.frameRequested());
  bar->setValue(std::nullopt);
  EXPECT_TRUE(bar->isSweeping());
  EXPECT_TRUE(rig.clock.frameRequested());
  bar->hide();
  rig.clock.pump();
  EXPECT_FALSE(rig.clock.frameRequested());
}

TEST(IndicatorWidgets, LinearProgressSemanticsValueRoundsHalfAwayAndIsNotClamped) {
  IndicatorRig rig;
  // A local widget with a parent must be declared after the rig. It is then destroyed first and
  // removes itself from the host, which would otherwise try to delete an object on the stack.
  LinearProgressIndicator bar(std::nullopt, &rig.host);
  EXPECT_EQ(bar.semanticsValue(), QString());
  // The value is multiplied by 100 and rounded, so 0.426 gives 42.6 and reads 43%. 0.005 gives a
  // half and reads 1%, where rounding to even would give 0%. 1.3 and -0.2 keep their size and sign
  // although they lie outside the range of a bar.
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.426, "43%"}, {1.3, "130%"}, {-0.2, "-20%"}, {0.005, "1%"}, {0.0, "0%"}, {1.0, "100%"}};
  for (const auto& c : cases) {
    bar.setValue(c.value);
    EXPECT_EQ(bar.semanticsValue(), QString::fromLatin1(c.text)) << c.value;
  }
}

TEST(IndicatorWidgets, SkeletonPillsCreatedApartPulseInPhase) {
  const ScopedAnimationsDisabled enabled(false);
  IndicatorRig rig;
  auto* a = new SkeletonPill(60, 10, &rig.host);
  a->show();
  rig.clock.pump(milliseconds(500));
  rig.clock.pump(milliseconds(333));
  auto* b = new SkeletonPill(90, 10, &rig.host);
  b->show();
  rig.clock.pump(milliseconds(400));
  EXPECT_DOUBLE_EQ(a->opacity(), b->opacity());
  // The clock stands at 500 + 333 + 400 = 1233 ms, which is 0.770625 of the 1600 ms cycle. The
  // second pill was created at 833 ms and still agrees, so its phase is the clock's.
  EXPECT_NEAR(a->opacity(), skeletonPulse(std::fmod(1233.0, 1600.0) / 1600.0), 1e-9);
}

// A pulsing pill repaints only its own box, and only when its drawn step changes: one cycle
// of 60 frames a second repaints it about twice per step, not on every frame; hidden, it asks
// for no frames.
TEST(IndicatorWidgets, SkeletonPillRepaintsItsBoxOnlyWhenItsStepChanges) {
  const ScopedAnimationsDisabled enabled(false);
  IndicatorRig rig;
  auto* pill = new SkeletonPill(60, 10, &rig.host);
  // The widget is larger than the pill it draws, which separates repainting the box from
  // repainting the whole widget. Centred, the box starts at 40 + (100 - 60) / 2 = 60 across and 50
  // + (20 - 10) / 2 = 55 down, in host coordinates.
  pill->setGeometry(40, 50, 100, 20);
  pill->show();
  // Delivers the paints caused by showing the widgets before the filter is installed, so that they
  // are not counted.
  QCoreApplication::processEvents();
  // Watches the pill and the host together. It counts the pill's paints and collects the region
  // the host paints behind it, and returns false throughout so that painting goes on as usual. The
  // pill pointer must be set before the filter is installed, since it tells the two senders apart.
  struct Paints : QObject {
    QWidget* pill;
    int pillPaints = 0;
    QRegion hostPainted;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() != QEvent::Paint) return false;
      if (o == pill) ++pillPaints;
      else hostPainted += static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  } paints;
  paints.pill = pill;
  pill->installEventFilter(&paints);
  rig.host.installEventFilter(&paints);
  std::set<double> drawn;
  const int frames = int(std::chrono::duration_cast<std::chrono::milliseconds>(SkeletonPill::kPeriod).count() / 16);
  // Runs one frame before the counting base is taken, so the frame requested by showing the pill
  // is not charged to the cycle.
  rig.clock.pump(milliseconds(16));
  QCoreApplication::processEvents();
  const std::uint64_t framesBefore = rig.clock.frameCount();
  for (int i = 0; i < frames; ++i) {
    rig.clock.pump(milliseconds(16));
    // Paint events are delivered after every tick. Without this, several updates would merge into
    // one paint and the count would come out too low.
    QCoreApplication::processEvents();
    drawn.insert(pill->drawnOpacity());
  }
  EXPECT_GE(paints.pillPaints, SkeletonPill::kSteps) << "the pulse is still shown";
  // In one cycle each step is crossed twice, once while fading and once while returning. The extra
  // two allow for where the cycle begins and ends.
  EXPECT_LE(paints.pillPaints, 2 * SkeletonPill::kSteps + 2) << frames << " frames";
  // The clock runs a frame only where a step changes, not on each of the 100 ticks.
  EXPECT_LE(rig.clock.frameCount() - framesBefore, std::uint64_t(2 * SkeletonPill::kSteps + 1));
  EXPECT_FALSE(rig.clock.frameRequested()) << "between steps no frame is asked for";
  // Between steps the pill waits on a single timed callback, and that callback replaces the frame
  // request.
  EXPECT_EQ(rig.clock.timedCallbackCount(), 1);
  // kSteps intervals have kSteps + 1 levels, both ends included. The set compares doubles exactly,
  // which works because the drawn opacity takes only these fixed levels.
  EXPECT_EQ(int(drawn.size()), SkeletonPill::kSteps + 1);
  EXPECT_DOUBLE_EQ(*drawn.begin(), 0.5);
  EXPECT_DOUBLE_EQ(*drawn.rbegin(), 1.0);
  // The pill's box is 60 × 10 in the middle of its 100 × 20.
  EXPECT_TRUE(QRegion(QRect(60, 55, 60, 10)).contains(paints.hostPainted.boundingRect()))
      << "behind the pill only its box is painted again";
  pill->hide();
  EXPECT_FALSE(pill->isPulsing());
  EXPECT_FALSE(rig.clock.frameRequested());
  EXPECT_EQ(rig.clock.timedCallbackCount(), 0) << "hidden, it waits for nothing";
}

// Each wake lands just past a step edge: the step there differs from the step just before it,
// and no edge lies between two wakes. Checked over a whole cycle and from phases that are not
// on the grid of a frame.
TEST(IndicatorWidgets, SkeletonPillWakesAtEveryStepChangeAndNowhereElse) {
  const ScopedAnimationsDisabled enabled(false);
  const long long period = std::chrono::duration_cast<Duration>(SkeletonPill::kPeriod).count();
  // Works out the drawn step independently of the widget: opacity 1.0 is step 0, 0.5 is step
  // kSteps, and 0.75 lies halfway. The remainder in C++ keeps the sign of the time, so a period is
  // added before the second remainder; a start of minus a third of a cycle becomes two thirds.
  const auto stepAt = [&](long long us) {
    const double t = double(((us % period) + period) % period) / double(period);
    return std::lround((1.0 - skeletonPulse(t)) / 0.5 * SkeletonPill::kSteps);
  };
  // The starts cover the beginning of a cycle, one tick after it, an arbitrary phase, five ticks
  // before the end of the third cycle, and a time before zero.
  for (const long long start : {0LL, 1LL, 777'123LL, 3 * period - 5, -period / 3}) {
    SCOPED_TRACE(start);
    long long at = start;
    int changes = 0;
    while (at < start + period) {
      const long long next = SkeletonPill::nextStepChange(Duration(at)).count();
      // Must stop the test when it fails, because a wake that does not move forward would keep
      // this loop running forever.
      ASSERT_GT(next, at);
      ASSERT_LE(next - at, period / 2);
      EXPECT_NE(stepAt(next), stepAt(next - 1)) << "woken where nothing changes, at " << next;
      // Samples the stretch between two wakes and compares it with its first tick, so a step
      // change that was slept through shows up. The stride of 997 ticks keeps this quick, at the
      // price of not looking at every tick.
      for (long long probe = at + 1; probe < next; probe += 997) EXPECT_EQ(stepAt(probe), stepAt(at + 1));
      at = next;
      ++changes;
    }
    // A full cycle crosses each of the kSteps edges twice. Depending on where the start falls, one
    // crossing more or less can lie inside the loop.
    EXPECT_GE(changes, 2 * SkeletonPill::kSteps - 1);
    EXPECT_LE(changes, 2 * SkeletonPill::kSteps + 1);
  }
}

TEST(IndicatorWidgets, SkeletonTextIsAScaledPillInOneLine) {
  IndicatorRig rig;
  QFont font;
  font.setPixelSize(20);
  SkeletonText text(120, font, 1.5, &rig.host);
  // The pill is as high as the font's pixel size times the line height: 20 × 1.5 = 30.
  EXPECT_DOUBLE_EQ(text.pillHeight(), 30.0);
  EXPECT_GE(text.sizeHint().height(), 30);
  EXPECT_EQ(text.sizeHint().width(), 120);

  // It stands in for a text laid out at the frame's text scale, and follows a change of it.
  SkeletonText placeholder(120, font, 1.0, &rig.host);
  const int plain = placeholder.sizeHint().height();
  // The placeholder was built before the scale changed, so this checks that it follows. Its pill
  // goes from 20 to 20 × 1.4 = 28.
  Scope<TextScale>::provide(&rig.host, TextScale{1.4});
  EXPECT_DOUBLE_EQ(placeholder.pillHeight(), 28.0);
  EXPECT_DOUBLE_EQ(placeholder.pill()->sizeHint().height(), 28);
  // The pill grows by 8, and asking for only 7 leaves one pixel for rounding the line height.
  EXPECT_GE(placeholder.sizeHint().height(), plain + 7);
  SkeletonText built(120, font, 1.0, &rig.host);
  EXPECT_EQ(built.sizeHint(), placeholder.sizeHint()) << "as one made at the scale";
  Scope<TextScale>::provide(&rig.host, TextScale{1.0});
  EXPECT_EQ(placeholder.sizeHint().height(), plain);
}

TEST(GlyphWidgets, IconsTakeTheIconThemeDefaults) {
  IndicatorRig rig;
  auto* inner = new QWidget(&rig.host);
  auto* icon = new GlyphIcon(Glyphs::pin(), inner);
  Scope<IconThemeData>::provide(inner, IconThemeData{Color::fromRgb(10, 20, 30, 0.5), 18.0});
  EXPECT_DOUBLE_EQ(icon->effectiveSize(), 18.0);
  // An opacity of 0.5 is 127.5 of 255, which rounds to 128.
  EXPECT_EQ(icon->effectiveColor().rgba(), qRgba(10, 20, 30, 128));
  EXPECT_DOUBLE_EQ(icon->effectiveFill(), 0.0);
  icon->setIconSize(32.0);
  icon->setColor(QColor(Qt::red));
  icon->setFill(0.5);
  EXPECT_DOUBLE_EQ(icon->effectiveSize(), 32.0);
  EXPECT_EQ(icon->effectiveColor(), QColor(Qt::red));
  EXPECT_EQ(icon->sizeHint(), QSize(32, 32));
  // The painter keeps the values it was made with, so a later one with another fill must report
  // that a repaint is needed.
  const GlyphPainter before = icon->painter();
  icon->setFill(1.0);
  EXPECT_TRUE(icon->painter().shouldRepaint(before));
}

// Fill: the icon's own, else the theme's, else 0. Opacity: the theme's, else 1, on the colour
// whichever it comes from.
TEST(GlyphWidgets, FillAndOpacityFromTheIconTheme) {
  struct Case {
    const char* name;
    std::optional<double> own, themeFill, themeOpacity;
    std::optional<QColor> ownColour;
    double fill;
    int alpha;
  } cases[] = {
      {"theme fill", std::nullopt, 1.0, std::nullopt, std::nullopt, 1.0, 255},
      {"own fill wins", 0.25, 1.0, std::nullopt, std::nullopt, 0.25, 255},
      {"neither", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.0, 255},
      {"theme opacity", std::nullopt, std::nullopt, 0.5, std::nullopt, 0.0, 128},
      {"opacity on the own colour", std::nullopt, std::nullopt, 0.5, QColor(255, 0, 0), 0.0, 128},
  };
  for (const Case& c : cases) {
    // A new rig for every case, so no theme or icon setting carries over to the next one.
    IndicatorRig rig;
    auto* inner = new QWidget(&rig.host);
    auto* icon = new GlyphIcon(Glyphs::pin(), inner);
    Scope<IconThemeData>::provide(inner, IconThemeData{Color::fromRgb(10, 20, 30), 24.0, c.themeFill, c.themeOpacity});
    icon->setFill(c.own);
    icon->setColor(c.ownColour);
    EXPECT_DOUBLE_EQ(icon->effectiveFill(), c.fill) << c.name;
    EXPECT_NEAR(icon->effectiveColor().alpha(), c.alpha, 1) << c.name;
    // The theme's colour has red 10, so 255 shows that the icon kept its own colour while taking
    // the theme's opacity.
    if (c.ownColour) EXPECT_EQ(icon->effectiveColor().red(), 255) << c.name;
  }
}

TEST(GlyphWidgets, SelectionCheckIsASolidPrimaryCheck) {
  IndicatorRig rig;
  auto* check = new SelectionCheck(&rig.host);
  check->setColor(rig.scheme().primary.toQColor());
  EXPECT_DOUBLE_EQ(check->effectiveFill(), 1.0);
  EXPECT_DOUBLE_EQ(check->effectiveSize(), 24.0);
  // Compares pointers: the check uses the shared glyph itself and not an equal copy.
  EXPECT_EQ(check->painter().glyph.get(), Glyphs::check().get());
}

TEST(GlyphWidgets, AnimatedGlyphFillsAndPopsOnSelectionOnly) {
  const ScopedAnimationsDisabled enabled(false);
  IndicatorRig rig;
  auto* glyph = new AnimatedGlyph(Glyphs::heart(), false, &rig.host);
  EXPECT_DOUBLE_EQ(glyph->effectiveFill(), 0.0);
  glyph->setSelected(true);
  rig.clock.pump();
  // 175 ms is half of the 350 ms change. The fill is therefore the curve at 0.5, and the pop is at
  // its peak.
  rig.clock.pump(milliseconds(175));
  EXPECT_NEAR(glyph->effectiveFill(), Curve::cubic(0.645, 0.045, 0.355, 1.0).transform(0.5), 1e-6);
  EXPECT_NEAR(glyph->popScale(), 1.1, 1e-6);        // sin(π/2) at the pop's midpoint
  rig.clock.pumpUntilIdle();
  EXPECT_DOUBLE_EQ(glyph->effectiveFill(), 1.0);
  EXPECT_DOUBLE_EQ(glyph->popScale(), 1.0);
  glyph->setSelected(false);
  rig.clock.pump();
  rig.clock.pump(milliseconds(100));
  EXPECT_DOUBLE_EQ(glyph->popScale(), 1.0);  // no pop when deselected
  EXPECT_LT(glyph->effectiveFill(), 1.0);
  rig.clock.pumpUntilIdle();
  EXPECT_DOUBLE_EQ(glyph->effectiveFill(), 0.0);
  EXPECT_FALSE(rig.clock.frameRequested());
}

TEST(GlyphWidgets, ExpandIconTurnsHalfATurnAndStartsTurnedWhenExpanded) {
  const ScopedAnimationsDisabled enabled(false);
  IndicatorRig rig;
  // Created expanded, the icon starts at its end position of half a turn and needs no frame to get
  // there.
  ExpandIcon turned(true, &rig.host);
  EXPECT_DOUBLE_EQ(turned.turns(), 0.5);
  EXPECT_FALSE(rig.clock.frameRequested());
  auto* icon = new ExpandIcon(false, &rig.host);
  EXPECT_DOUBLE_EQ(icon->effectiveFill(), 1.0);
  icon->setExpanded(true);
  rig.clock.pump();
  rig.clock.pump(milliseconds(100));
  // 100 ms is half of the 200 ms turn. The curve at 0.5 is then scaled by the full travel of 0.5
  // turns.
  EXPECT_NEAR(icon->turns(), 0.5 * Curve::cubic(0.4, 0.0, 0.2, 1.0).transform(0.5), 1e-6);
  rig.clock.pumpUntilIdle();
  EXPECT_DOUBLE_EQ(icon->turns(), 0.5);
  icon->setExpanded(false);
  rig.clock.pumpUntilIdle();
  EXPECT_DOUBLE_EQ(icon->turns(), 0.0);
}

TEST(GlyphWidgets, CaptionIconUsesTheIconThemeElseOnSurface) {
  IndicatorRig rig;
  auto* plain = new QWidget(&rig.host);
  auto* caption = new CaptionIcon(CaptionGlyph::close, plain);
  // The Theme host publishes its icon theme; without one the scheme's onSurface is used.
  EXPECT_EQ(caption->effectiveColor(), rig.theme->iconTheme().color.toQColor());
  // This widget has no Theme above it, so Theme::of has to supply a colour scheme by itself. The
  // icon is declared after its parent and is therefore destroyed before it.
  QWidget bare;
  CaptionIcon lone(CaptionGlyph::minimize, &bare);
  EXPECT_EQ(lone.effectiveColor(), Theme::of(WidgetThemeContext(&lone))->colorScheme().onSurface.toQColor());
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

// Icons at rest come from the raster cache and look the same as painted directly.
TEST(GlyphWidgets, RestingIconsAreBlittedFromTheRasterCacheLikeDirectPainting) {
  for (const double dpr : {1.0, 2.0}) {
    // The cache outlives a single widget, so it is emptied for each pixel ratio. Otherwise the
    // count of 1 below could include earlier entries.
    clearGlyphRasterCache();
    QWidget page;
    page.resize(40, 40);
    auto* icon = new GlyphIcon(Glyphs::globe(), &page);
    icon->setColor(QColor(20, 90, 160));
    icon->setFill(0.5);
    icon->setGeometry(8, 8, 24, 24);
    QImage viaWidget(int(40 * dpr), int(40 * dpr), QImage::Format_ARGB32_Premultiplied);
    viaWidget.setDevicePixelRatio(dpr);
    viaWidget.fill(Qt::white);
    // With only DrawChildren set, the page does not paint its own background, and the white fill
    // stays behind the icon as it does in the direct image.
    page.render(&viaWidget, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(glyphRasterCacheSize(), 1) << dpr;
    QImage direct(viaWidget.size(), QImage::Format_ARGB32_Premultiplied);
    direct.setDevicePixelRatio(dpr);
    direct.fill(Qt::white);
    {
      // The inner block ends the painter before the image is read.
      QPainter p(&direct);
      p.setRenderHint(QPainter::Antialiasing);
      // Matches the widget's position on the page. The translation is in logical units, so the
      // same call suits both pixel ratios.
      p.translate(8, 8);
      paintGlyph(p, QSizeF(24, 24), *Glyphs::globe(), 0.5, QColor(20, 90, 160));
    }
    int worst = 0;
    for (int y = 0; y < direct.height(); ++y)
      for (int x = 0; x < direct.width(); ++x) {
        const QRgb a = viaWidget.pixel(x, y), b = direct.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
      }
    // Going through a cached image may round each blend slightly differently, so a channel may
    // differ by up to 2.
    EXPECT_LE(worst, 2) << dpr;
    page.render(&viaWidget, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(glyphRasterCacheSize(), 1) << dpr;  // served again, not re-made
  }
}


// A glyph that follows the text direction is drawn mirrored in right-to-left text; others are not.
TEST(GlyphWidgets, DirectionalGlyphsMirrorInRightToLeftText) {
  // Builds a glyph whose ink lies entirely in its left half, so a mirrored drawing cannot be
  // mistaken for a plain one.
  const auto barOnTheLeft = [](bool matchTextDirection) {
    return std::make_shared<const Glyph>(
        Glyph{{glyph::box(GlyphRole::body, 3, 3, 9, 21, 0, true)}, matchTextDirection});
  };
  const auto render = [](const GlyphPtr& g, Qt::LayoutDirection direction) {
    QWidget page;
    page.setLayoutDirection(direction);
    page.resize(40, 40);
    auto* icon = new GlyphIcon(g, &page);
    icon->setColor(QColor(Qt::black));
    icon->setFill(1.0);
    // The icon is centred, with 8 pixels on each side of its 24. Mirroring the icon is therefore
    // the same as mirroring the whole 40 pixel image, which the comparison relies on.
    icon->setGeometry(8, 8, 24, 24);
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    page.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  // The largest channel difference between `a` and `b`, with `b` read mirrored or not.
  const auto worstDifference = [](const QImage& a, const QImage& b, bool mirrored) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        // Column 14 is paired with 40 - 1 - 14 = 25, the same two columns that are sampled below.
        const QRgb p = a.pixel(x, y), q = b.pixel(mirrored ? b.width() - 1 - x : x, y);
        worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
      }
    return worst;
  };
  const GlyphPtr directional = barOnTheLeft(true);
  const QImage ltr = render(directional, Qt::LeftToRight);
  const QImage rtl = render(directional, Qt::RightToLeft);
  // Pixel 14 is 6 units into the icon, inside the bar that spans 3 to 9. Pixel 25 is its mirror
  // image and must be blank here.
  EXPECT_LT(qGray(ltr.pixel(14, 20)), 60);  // the bar on the left...
  EXPECT_GT(qGray(ltr.pixel(25, 20)), 200);
  EXPECT_GT(qGray(rtl.pixel(14, 20)), 200);  // ...and on the right when mirrored
  EXPECT_LT(qGray(rtl.pixel(25, 20)), 60);
  EXPECT_LE(worstDifference(rtl, ltr, true), 2);
  const GlyphPtr fixed = barOnTheLeft(false);
  // Read without mirroring: a glyph that does not follow the text direction must come out the same
  // in both.
  EXPECT_LE(worstDifference(render(fixed, Qt::RightToLeft), render(fixed, Qt::LeftToRight), false), 2);
}

}  // namespace
}  // namespace orvia
