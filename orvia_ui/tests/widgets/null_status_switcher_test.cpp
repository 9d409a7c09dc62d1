// The null-status switcher on a fake frame clock: the slot views cross-fade with a small scale,
// a held arrival hides fast loads, a loaded switcher never returns to loading, and with
// animations disabled the views swap at once. Idle switchers ask for no frames.
#include <gtest/gtest.h>

#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/null_status.h"

namespace orvia {
namespace {

class SwitcherTestTexts : public UiLocalizations {
 public:
  QString back() const override { return QStringLiteral("back"); }
  QString cancel() const override { return QStringLiteral("cancel"); }
  QString clearSearch() const override { return QStringLiteral("clearSearch"); }
  QString close() const override { return QStringLiteral("close"); }
  QString copy() const override { return QStringLiteral("copy"); }
  QString cut() const override { return QStringLiteral("cut"); }
  QString dialog() const override { return QStringLiteral("dialog"); }
  QString hidePassword() const override { return QStringLiteral("hidePassword"); }
  QString more() const override { return QStringLiteral("more"); }
  QString paste() const override { return QStringLiteral("paste"); }
  QString reset() const override { return QStringLiteral("reset"); }
  QString search() const override { return QStringLiteral("search"); }
  QString select() const override { return QStringLiteral("select"); }
  QString selectAll() const override { return QStringLiteral("selectAll"); }
  QString showLess() const override { return QStringLiteral("showLess"); }
  QString showMore() const override { return QStringLiteral("showMore"); }
  QString showPassword() const override { return QStringLiteral("showPassword"); }
  QString sort() const override { return QStringLiteral("sort"); }
  QString submit() const override { return QStringLiteral("submit"); }
  QString noSearchResults() const override { return QStringLiteral("No matching results"); }
};

struct SwitcherRig {
  explicit SwitcherRig(bool isLoading, bool holdsArrival) {
    host.resize(400, 500);
    setUiLocalizationsOf(&host, &texts);
    loading = new ActivityIndicator(true);
    empty = new NullStatus(Illustration{searchIllustrationGlyph(), false});
    content = new QWidget;
    switcher = new NullStatusSwitcher({.isLoading = isLoading}, holdsArrival, {loading, empty, content}, &host);
    host.setChild(switcher);
    host.show();
  }
  FakeFrameClock clock;
  FrameClockOverride installed{clock};
  SwitcherTestTexts texts;
  Theme host{ThemeData::create({.brightness = Brightness::light})};
  ActivityIndicator* loading;
  NullStatus* empty;
  QWidget* content;
  NullStatusSwitcher* switcher;
};

TEST(NullStatusSwitcher, CrossFadesLoadingThenEmptyThenContentOnTheFakeClock) {
  const ScopedAnimationsDisabled enabled(false);
  SwitcherRig rig(true, false);
  NullStatusSwitcher& s = *rig.switcher;
  FadeSwitcher& fader = *s.fader();
  // Without a held arrival the loading view shows at once, without a transition.
  ASSERT_EQ(s.slot(), NullStatusSlot::loading);
  EXPECT_EQ(fader.current(), rig.loading);
  EXPECT_FALSE(fader.isSwitching());
  EXPECT_DOUBLE_EQ(fader.presenceOf(rig.loading), 1.0);

  s.setState(false, true, false);
  EXPECT_EQ(s.slot(), NullStatusSlot::empty);
  EXPECT_TRUE(s.loaded());
  EXPECT_TRUE(fader.isSwitching());
  ASSERT_TRUE(rig.clock.pump());  // the transition's first frame
  ASSERT_TRUE(rig.clock.pump(milliseconds(75)));
  // Half of the 150 ms way out, a quarter of the 300 ms way in.
  const double loadingHalf = fader.presenceOf(rig.loading);
  const double emptyQuarter = fader.presenceOf(rig.empty);
  EXPECT_NEAR(loadingHalf, curves::easeIn().transform(0.5), 1e-6);
  EXPECT_NEAR(emptyQuarter, Curve::cubic(0.05, 0.7, 0.1, 1.0).transform(0.25), 1e-6);
  EXPECT_GT(emptyQuarter, 0.5);  // the emphasized curve decelerates
  EXPECT_NEAR(fader.scaleOf(rig.empty), 0.92 + 0.08 * emptyQuarter, 1e-9);
  // The relay in the leaving loading view shrinks with the slot.
  ASSERT_TRUE(rig.loading->presence().has_value());
  EXPECT_NEAR(*rig.loading->presence(), loadingHalf, 1e-9);
  // Both views are painted from renders meanwhile; the holders are hidden.
  EXPECT_FALSE(rig.empty->isVisible());

  ASSERT_TRUE(rig.clock.pump(milliseconds(100)));  // 175 ms: the loading view is gone
  EXPECT_DOUBLE_EQ(fader.presenceOf(rig.loading), 0.0);
  rig.clock.pumpUntilIdle();
  EXPECT_FALSE(fader.isSwitching());
  EXPECT_DOUBLE_EQ(fader.presenceOf(rig.empty), 1.0);
  EXPECT_TRUE(rig.empty->isVisible());
  EXPECT_FALSE(rig.loading->isVisible());

  s.setState(false, false, false);
  EXPECT_EQ(s.slot(), NullStatusSlot::content);
  ASSERT_TRUE(rig.clock.pump());
  ASSERT_TRUE(rig.clock.pump(milliseconds(150)));
  EXPECT_GT(fader.presenceOf(rig.content), 0.9);
  EXPECT_LT(fader.presenceOf(rig.content), 1.0);
  rig.clock.pumpUntilIdle();
  EXPECT_EQ(fader.current(), rig.content);
  EXPECT_TRUE(rig.content->isVisible());
  EXPECT_FALSE(rig.empty->isVisible());
  // At rest nothing asks for frames (the relay stopped with its hidden view).
  EXPECT_FALSE(rig.clock.frameRequested());
  EXPECT_EQ(rig.clock.pumpUntilIdle(), 0);
}

TEST(NullStatusSwitcher, AHeldArrivalHidesAFastLoadAndShowsASlowOneAfter400Ms) {
  const ScopedAnimationsDisabled enabled(false);
  {
    SwitcherRig fast(true, true);
    int released = 0;
    const Subscription s = fast.switcher->onLoaded([&] { ++released; });
    EXPECT_FALSE(fast.switcher->slot().has_value());
    fast.clock.pump();
    fast.clock.pump(milliseconds(300));
    EXPECT_FALSE(fast.switcher->slot().has_value());
    fast.switcher->setState(false, false, false);
    EXPECT_EQ(released, 1);
    // Blank straight to content: the first view appears without a transition.
    EXPECT_EQ(fast.switcher->slot(), NullStatusSlot::content);
    EXPECT_FALSE(fast.switcher->fader()->isSwitching());
    fast.clock.pumpUntilIdle();
    EXPECT_EQ(fast.switcher->slot(), NullStatusSlot::content);  // the cancelled timer stays quiet
  }
  SwitcherRig slow(true, true);
  slow.clock.pump();
  slow.clock.pump(milliseconds(390));
  EXPECT_FALSE(slow.switcher->slot().has_value());
  slow.clock.pump(milliseconds(20));
  EXPECT_EQ(slow.switcher->slot(), NullStatusSlot::loading);
}

TEST(NullStatusSwitcher, NoResultsShowsTheMagnifierAndLoadingNeverReturns) {
  const ScopedAnimationsDisabled enabled(false);
  SwitcherRig rig(false, false);
  NullStatusSwitcher& s = *rig.switcher;
  EXPECT_EQ(s.slot(), NullStatusSlot::content);
  s.setState(false, true, true);
  EXPECT_EQ(s.slot(), NullStatusSlot::noResults);
  auto* noResults = dynamic_cast<NullStatus*>(s.viewOf(NullStatusSlot::noResults));
  ASSERT_NE(noResults, nullptr);
  EXPECT_EQ(noResults->enterDelays().size(), 2u);  // the picture and the title, nothing else
  EXPECT_EQ(noResults->title(), QStringLiteral("No matching results"));
  EXPECT_EQ(noResults->illustration()->effectiveColor(), rig.host.data()->colorScheme().primary.toQColor());
  rig.clock.pumpUntilIdle();
  s.setState(false, false, true);  // the search cleared: back to the content, with the transition
  EXPECT_EQ(s.slot(), NullStatusSlot::content);
  EXPECT_TRUE(s.fader()->isSwitching());
  rig.clock.pumpUntilIdle();
  s.setState(true, false, false);  // a reload keeps the last view
  EXPECT_EQ(s.slot(), NullStatusSlot::content);
  EXPECT_FALSE(s.fader()->isSwitching());
}

TEST(NullStatusSwitcher, WithAnimationsDisabledTheViewsSwapAtOnce) {
  const ScopedAnimationsDisabled disabled(true);
  SwitcherRig rig(true, false);
  rig.switcher->setState(false, true, false);
  EXPECT_EQ(rig.switcher->fader()->current(), rig.empty);
  rig.clock.pumpUntilIdle();
  EXPECT_FALSE(rig.switcher->fader()->isSwitching());
  EXPECT_TRUE(rig.empty->isVisible());
  EXPECT_FALSE(rig.clock.frameRequested());
}

TEST(NullStatusSwitcher, CreatedLoadedShowsItsSlotAtOnce) {
  const ScopedAnimationsDisabled enabled(false);
  FakeFrameClock clock;
  FrameClockOverride installed(clock);
  QWidget host;
  auto* empty = new QWidget;
  NullStatusSwitcher s({.isLoading = false, .isEmpty = true}, true, {new QWidget, empty, new QWidget}, &host);
  EXPECT_EQ(s.slot(), NullStatusSlot::empty);
  EXPECT_EQ(s.fader()->current(), empty);
  EXPECT_FALSE(s.fader()->isSwitching());
  EXPECT_FALSE(clock.frameRequested());  // loaded already: no loading timer
}

TEST(NullStatusSwitcher, ANewViewForTheShownSlotReplacesItWithoutATransition) {
  const ScopedAnimationsDisabled enabled(false);
  SwitcherRig rig(false, false);
  auto* replacement = new QWidget;
  rig.switcher->setContent(replacement);
  EXPECT_EQ(rig.switcher->fader()->current(), replacement);
  EXPECT_FALSE(rig.switcher->fader()->isSwitching());
  EXPECT_FALSE(rig.clock.frameRequested());
}

}  // namespace
}  // namespace orvia
