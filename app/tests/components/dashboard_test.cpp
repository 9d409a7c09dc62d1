// The dashboard: the registry's save rule and the card rules (status, blocks, probe hold,
// throttled counts, memory, services, profile, intranet IP, network speed, outbound guide). The
// editor and the view are in dashboard_editor_test.cpp, the cards over state in
// dashboard_cards_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "actions/actions_test_support.h"
#include "base/local_config_encryption.h"
#include "components/components_test_support.h"
#include "components/dashboard_test_support.h"
#include "components/record/record_feed_list.h"
#include "components/record/record_grouped_list.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/lists/keyed_animated_list.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/sheets/sheet_scroll.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "views/connection/requests_view.h"
#include "views/dns_queries/dns_queries_view.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/shapes/material_shapes.h"
#include "state/collections/profiles.h"
#include "state/global_state.h"
#include "state/providers/core_params.h"
#include "state/providers/route_tracker.h"
#include "state/providers/routed_probes.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"
#include "orvia_ui/runtime/typography.h"
#include "views/dashboard/cards/config_counts.h"
#include "views/dashboard/cards/current_outbound_card.h"
#include "views/dashboard/cards/live_cards.h"
#include "views/dashboard/cards/outbound_mode_guide.h"
#include "views/dashboard/cards/profile_cards.h"
#include "views/dashboard/cards/service_status_card.h"
#include "views/dashboard/cards/simple_cards.h"
#include "views/dashboard/dashboard_blocks.h"
#include "views/dashboard/dashboard_registry.h"
#include "views/dashboard/dashboard_view.h"
#include "views/dashboard/probe_start_hold.h"

using namespace veldra;
using W = DashboardWidget;
using dashboard_tests::kOffered;

// The saved order has to combine two lists: what the editor showed, with unavailable kinds left
// out, and the previous order that still holds them. A plain save of the shown list would lose the
// hidden kinds, and their places with them, for the day they are offered again.
TEST(DashboardRegistry, UnavailableKindsKeepTheirPlaces) {
  // vpnButton (X) and networkTakeover (Y) are not offered under unified proxy control.
  const W A = W::networkSpeed, B = W::profiles, C = W::memoryInfo, X = W::vpnButton, Y = W::networkTakeover;
  struct Case {
    std::vector<W> previous, shown, saved;
    const char* what;
  };
  // Columns are the order stored before, the order left on screen, and the order to store. In the
  // first row X followed A; the user swaps A and B, so X travels with A and the result is B, A, X.
  // In the fourth row Y follows X, which itself follows A, so the run stays together behind A.
  const std::vector<Case> cases{
      {{A, X, B}, {B, A}, {B, A, X}, "after the kind that preceded it"},
      {{A, X, B}, {B}, {X, B}, "its predecessor removed: at the front"},
      {{X, A, B}, {B, A}, {X, B, A}, "leading unavailable stays first"},
      {{A, X, Y, B}, {A, B}, {A, X, Y, B}, "a run of unavailable kinds keeps its order"},
      {{A, X}, {}, {X}, "everything removed keeps the hidden kinds"},
      {{A, X, B}, {A, B, C}, {A, X, B, C}, "an added card goes after"},
  };
  for (const auto& c : cases) EXPECT_EQ(keepingUnavailableWidgets(c.previous, c.shown, kOffered), c.saved) << c.what;
}

TEST(DashboardRegistry, OfferedKindsLabelsAndDescriptions) {
  EXPECT_EQ(std::count(kOffered.begin(), kOffered.end(), W::vpnButton), 0);
  EXPECT_EQ(std::count(kOffered.begin(), kOffered.end(), W::networkTakeover), 0);
  // The count is pinned, so offering another kind or withdrawing one fails here until the number
  // is updated on purpose.
  EXPECT_EQ(dashboardOfferedWidgets(false).size(), 11u);
  EXPECT_EQ(DashboardWidgetView::label(W::vpnButton), QStringLiteral("VPN"));
  EXPECT_EQ(DashboardWidgetView::label(W::currentOutbound), AppLocalizations().status());
  // A description is optional: callers must handle a kind without one, as profiles shows.
  EXPECT_TRUE(DashboardWidgetView::description(W::currentOutbound).has_value());
  EXPECT_FALSE(DashboardWidgetView::description(W::profiles).has_value());
}

TEST(DashboardStatusCard, ChipRunTimeExitTextAndNodeLayout) {
  const AppLocalizations t;
  // The first flag separates the active texts from the inactive ones, the second turns an active
  // state into suspended, and the third swaps the running wording for the connected one. With the
  // first flag off, the third also changes the tone: a missing connection warns, while a plain
  // stop is idle.
  EXPECT_EQ(outboundStatusChip(true, true, false), (OutboundChip{t.suspended(), DashboardChipTone::warn}));
  EXPECT_EQ(outboundStatusChip(true, false, true), (OutboundChip{t.connected(), DashboardChipTone::ok}));
  EXPECT_EQ(outboundStatusChip(true, false, false), (OutboundChip{t.running(), DashboardChipTone::ok}));
  EXPECT_EQ(outboundStatusChip(false, false, true), (OutboundChip{t.notConnected(), DashboardChipTone::warn}));
  EXPECT_EQ(outboundStatusChip(false, false, false), (OutboundChip{t.notRunning(), DashboardChipTone::idle}));
  EXPECT_EQ(runTimeText(0), QStringLiteral("00:00:00"));
  // The input is in milliseconds: 3,723,000 ms is 3,723 s, which is 1 h (3,600) + 2 min (120) + 3
  // s.
  EXPECT_EQ(runTimeText(3723000), QStringLiteral("01:02:03"));
  // Hours are not wrapped at 24 and may take more than two digits, so a run of several days still
  // reads as a plain hour count.
  EXPECT_EQ(runTimeText(qint64(150) * 3600000), QStringLiteral("150:00:00"));
  const QString v6 = QStringLiteral("2001:0db8:85a3:0000:0000:8a2e:0370:7334");
  // Eight groups of four digits and seven colons give 39 characters, the longest plain IPv6 form,
  // so the cut below is tested on the widest address.
  ASSERT_EQ(v6.size(), 39);
  // The second argument asks for the short form: the first 20 characters and three dots. The third
  // hides the address behind a fixed five stars, so not even its length shows.
  EXPECT_EQ(exitIpText(v6, true, false), v6.left(20) + QStringLiteral("..."));
  EXPECT_EQ(exitIpText(v6, false, false), v6);
  EXPECT_EQ(exitIpText(QStringLiteral("1.2.3.4"), false, true), QStringLiteral("*****"));
  const auto wide = OutboundMetrics::nodeLayoutFor(300);
  EXPECT_DOUBLE_EQ(wide.size, 290);
  EXPECT_NEAR(wide.intrusion, 102, 1);
  const auto narrow = OutboundMetrics::nodeLayoutFor(100);
  EXPECT_NEAR(narrow.size, 119, 1);
  EXPECT_EQ(narrow.intrusion, 0);
  // The inputs include 0, where a size that merely scaled with its input would collapse to
  // nothing; the floor of 104 has to hold there too.
  for (double x : {0.0, 50.0, 112.0}) EXPECT_GE(OutboundMetrics::nodeLayoutFor(x).size, 104) << "never below the control's size";
}

TEST(DashboardBlocks, FitTextShrinksToThreeQuartersThenCuts) {
  // The arguments are the text's natural width and the room for it; the result is the scale and
  // whether the text must also be cut. A text of 100 in a room of 80 shrinks to 0.8 and stays
  // whole. The limit is inclusive: 75 still fits at 0.75, while 74 would need 0.74, so the scale
  // stops and cutting takes over.
  EXPECT_EQ(DashboardFitText::fitFor(100, 200), (std::pair<double, bool>(1.0, false)));
  EXPECT_EQ(DashboardFitText::fitFor(100, 80), (std::pair<double, bool>(0.8, false)));
  EXPECT_EQ(DashboardFitText::fitFor(100, 75), (std::pair<double, bool>(0.75, false)));
  EXPECT_EQ(DashboardFitText::fitFor(100, 74), (std::pair<double, bool>(0.75, true))) << "a cut text stays at three quarters";
}

// A long node name is cut after whole words where a word beyond the first fits, else within
// its word, and a leading flag is never dropped or split.
TEST(DashboardBlocks, FitTextCutsAfterWholeWordsAndKeepsTheFlag) {
  const orvia::TextStyle style{.fontSize = 20, .fontWeight = 700};
  const QString name = QStringLiteral("🇭🇰 Hong Kong 01 Premium");
  // The flag is one visible character made of two code points, four UTF-16 units in a QString. A
  // cut by index could fall between them and leave half a flag.
  const QString flag = QStringLiteral("🇭🇰");
  const QString dots(QChar(0x2026));
  // Widths are measured with the same style that is passed to the elision, so the expectations
  // hold for whatever font the machine provides.
  const auto width = [&](const QString& t) { return orvia::textLineWidth(t, style); };
  EXPECT_EQ(DashboardFitText::elided(name, style, width(name)), name) << "whole when it fits";
  // Each room is given as a text and turned into a width later. Where only part of "Kong" would
  // fit, the cut steps back to the end of "Hong". Where not even "Hong" fits there is no whole
  // word to step back to, so the letters that fit are kept instead of leaving the flag alone.
  const struct {
    QString room;  // the widest text the width holds
    QString shown;
  } cases[] = {
      {flag + QStringLiteral(" Hong Kong 01 Pre") + dots, flag + QStringLiteral(" Hong Kong 01") + dots},
      {flag + QStringLiteral(" Hong Kong") + dots, flag + QStringLiteral(" Hong Kong") + dots},
      {flag + QStringLiteral(" Hong K") + dots, flag + QStringLiteral(" Hong") + dots},
      {flag + QStringLiteral(" Hon") + dots, flag + QStringLiteral(" Hon") + dots},
      {flag + QStringLiteral(" H") + dots, flag + QStringLiteral(" H") + dots},
      {flag + dots, flag + dots},
  };
  for (const auto& c : cases) {
    // The extra half pixel keeps rounding in the text measurement from rejecting a text that is
    // exactly as wide as the room.
    const QString shown = DashboardFitText::elided(name, style, width(c.room) + 0.5);
    EXPECT_EQ(shown, c.shown) << c.room.toStdString();
    EXPECT_LE(width(shown), width(c.room) + 0.5) << c.room.toStdString();
  }
  // A name that is a single word, with no flag, follows the same fallback: it is cut inside the
  // word, not reduced to the bare ellipsis.
  EXPECT_EQ(DashboardFitText::elided(QStringLiteral("Premium"), style, width(QStringLiteral("Prem") + dots) + 0.5),
            QStringLiteral("Prem") + dots);
  EXPECT_EQ(DashboardFitText::elided(name, style, 1), dots) << "nothing fits but the ellipsis";
}

TEST(DashboardBlocks, ConnectedButtonCornersFollowTheEnds) {
  DashboardConnectedButtonConfig c;
  c.isFirst = true;
  c.outerRadius = 26;
  c.innerRadius = 12;
  // Of the four radii, the first and last belong to one side of the button and the middle two to
  // the other. The first button in a row has its outer radius at the row's end and the inner one
  // towards its neighbour. Mirroring swaps the sides; at position 1 the outer radius applies to
  // every corner, so mirroring no longer matters.
  EXPECT_EQ(DashboardConnectedButton::radiiAt(c, 0, false), (std::array<double, 4>{26, 12, 12, 26}));
  EXPECT_EQ(DashboardConnectedButton::radiiAt(c, 0, true), (std::array<double, 4>{12, 26, 26, 12})) << "mirrored";
  EXPECT_EQ(DashboardConnectedButton::radiiAt(c, 1, false), (std::array<double, 4>{26, 26, 26, 26})) << "selected";
}

// A widget with state of its own beside the label: nothing of it is taken for a dashboard line.
class StatefulPart : public QWidget {
 public:
  // A known pattern in the whole block makes a stray write visible: any changed byte fails
  // untouched().
  StatefulPart() { std::fill(std::begin(bytes), std::end(bytes), '\x5a'); }
  bool untouched() const { return std::all_of(std::begin(bytes), std::end(bytes), [](char b) { return b == '\x5a'; }); }
  // This block sits directly behind the QWidget base, where a DashboardLine would keep members of
  // its own. Code that took this widget for a line and set a field on it would most likely write
  // here.
  char bytes[512];
};

// The button is read by its own name: its content's dashboard lines are left out of the
// accessibility tree, and the content's other widgets are left as they are.
TEST(DashboardBlocks, ConnectedButtonMutesOnlyItsContentsDashboardLines) {
  StatefulPart* part = nullptr;
  DashboardLine* line = nullptr;
  DashboardConnectedButtonConfig c;
  c.semanticLabel = QStringLiteral("Rule");
  // The builder hands its widgets out through the two pointers above. It captures them by
  // reference, so they are declared before the button and outlive it.
  c.builder = [&](const QColor&) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->addWidget(part = new StatefulPart);
    row->addWidget(line = new DashboardLine(QStringLiteral("Rule"), DashboardText::label));
    return content;
  };
  DashboardConnectedButton button(c);
  // Both pointers are set by the same builder call, so this one check covers them. It also
  // requires the builder to have run by the end of the button's constructor.
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->accessibleNode().excluded) << "the label is not read a second time";
  EXPECT_TRUE(part->untouched()) << "the other widget is no dashboard line";
}

TEST(DashboardBlocks, ShapeBadgePaintsTheShapeRotatedInItsSquare) {
  QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
  // A white ground gives untouched pixels a known colour, so a pixel outside the shape can be told
  // from a painted one.
  image.fill(Qt::white);
  {
    // The painter lives in its own block so that it has finished with the image before the pixels
    // are read.
    QPainter p(&image);
    ShapeBadge::paintShape(p, QSizeF(48, 48), {orvia::shapes::MaterialShapes::circle(), Qt::red, 48, 0, {}});
  }
  EXPECT_EQ(image.pixelColor(24, 24), QColor(Qt::red));
  // The circle has a radius of 24 around the centre. This pixel is about 32 away from it, well
  // outside, so antialiasing at the edge cannot tint it.
  EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white)) << "the circle leaves the corners";
}

TEST(DashboardProbeHold, HoldsFailuresForFiveSecondsAfterTheRouteTurnsProxied) {
  FakeClock clock;
  state::Container c;
  int changes = 0;
  // The hold reports through the callback and takes its time from the fake clock, so the five
  // seconds pass without waiting. The container and the clock are declared first because the hold
  // must not outlive them.
  ProbeStartHold hold(c, [&] { ++changes; }, &clock);
  EXPECT_FALSE(hold.armed()) << "a card made while proxied starts without a hold";
  hold.rearm(true);
  clock.advance(Millis(4000));
  // During the hold a failure is presented as still probing; the other phases pass through
  // unchanged, so a good result appears at once.
  EXPECT_EQ(hold.shown(state::ProbePhase::failed), state::ProbePhase::probing);
  EXPECT_EQ(hold.shown(state::ProbePhase::fresh), state::ProbePhase::fresh);
  EXPECT_EQ(hold.shown(state::ProbePhase::empty), state::ProbePhase::empty);
  // Stop and start again within the 5 s: a fresh hold from the start.
  hold.rearm(false);
  // Leaving the proxied route ends the hold immediately, and a failure is shown as such again.
  EXPECT_EQ(hold.shown(state::ProbePhase::failed), state::ProbePhase::failed);
  hold.rearm(true);
  // The clock now stands at 8.5 s. The first hold would have ended at 5 s, the second, armed at 4
  // s, ends at 9 s. A timer left over from the first would already have disarmed it here.
  clock.advance(Millis(4500));
  EXPECT_TRUE(hold.armed()) << "the first hold's timer was cancelled";
  // The count is taken just before the hold runs out, so callbacks made by the earlier steps do
  // not affect the expected single change.
  const int before = changes;
  clock.advance(Millis(600));
  EXPECT_FALSE(hold.armed());
  EXPECT_EQ(hold.shown(state::ProbePhase::failed), state::ProbePhase::failed);
  EXPECT_EQ(changes, before + 1) << "the card rebuilds when the hold ends";
}

TEST(DashboardConnectionStats, ThrottledCountShowsTheNewestOncePer300Ms) {
  FakeClock clock;
  std::vector<qint64> shown;
  ThrottledCount count(5, [&](qint64 n) { shown.push_back(n); }, &clock);
  // Ten pushes arrive at 0, 10 ... 90 ms and the loop ends at 100 ms, still inside the first 300
  // ms window, so nothing has been reported yet.
  for (int i = 1; i <= 10; ++i) {
    count.push(i * 10);
    clock.advance(Millis(10));
  }
  EXPECT_TRUE(shown.empty());
  // This reaches 300 ms. The window is counted from the first push and not restarted by later
  // ones: a restarting timer would not fire before 390 ms, and a steady stream of events could
  // then hold back the display for ever.
  clock.advance(Millis(200));
  EXPECT_EQ(shown, (std::vector<qint64>{100})) << "one redraw 300 ms after the first event, with the tenth value";
  count.push(110);
  // Going inactive with a value pending suppresses the report but keeps the value, which is why
  // 110 can still be delivered on return without another push.
  count.setActive(false);
  clock.advance(Millis(400));
  EXPECT_EQ(shown.size(), 1u) << "no redraw while out of the tree";
  count.setActive(true);
  EXPECT_EQ(shown.back(), 110) << "back in the tree: the newest at once";
}

TEST(DashboardMemory, SnapshotSharesAndOther) {
  const qint64 mb = 1024 * 1024;
  // Shares are whole percentages of the sum: 300 of 400 MB is 75. With both parts at 0 there is no
  // sum to divide by, and the shares are 0 as well.
  EXPECT_EQ(memoryBarShares({300 * mb, 100 * mb}), (std::vector<int>{75, 25}));
  EXPECT_EQ(memoryBarShares({300 * mb, 0}), (std::vector<int>{100, 0}));
  EXPECT_EQ(memoryBarShares({0, 0}), (std::vector<int>{0, 0}));
  // Without core statistics the core part counts as 0, so the card can be drawn before the core
  // has answered.
  EXPECT_EQ(MemorySnapshot::resolve(std::nullopt, 10).core, 0);
  const auto s = MemorySnapshot::resolve(CoreMemoryStats{100, 40, 20, 10, 5}, 7);
  EXPECT_EQ(s.core, 100);
  // What the named parts leave over: 100 - (40 + 20 + 10 + 5) = 25.
  EXPECT_EQ(s.coreOther(), 25);
  // Here the parts add up to 75 against a total of 50. The remainder of -25 is raised to 0, since
  // a negative size could not be shown.
  EXPECT_EQ(MemorySnapshot::resolve(CoreMemoryStats{50, 40, 20, 10, 5}, 7).coreOther(), 0) << "never negative";
}

TEST(DashboardServices, StatusTextsDotsAndSummary) {
  const AppLocalizations t;
  using S = ServiceProbeStatus;
  // Builds a check with just the two fields the texts depend on; leaving out the delay gives the
  // case of a reachable service without a measured time.
  auto check = [](S s, std::optional<qint64> delay = {}) {
    ServiceCheck c;
    c.status = s;
    c.delay = delay;
    return c;
  };
  struct Case {
    ServiceView view;
    QString text;
    ServiceTone tone;
    std::optional<ServiceTone> dot;
  };
  // A fresh probe is judged by its check: the delay if there is one, else a text for the status.
  // Without a check the phase decides. Probing and empty have no dot because there is no verdict
  // yet, whereas a failed probe is itself a verdict and gets the error dot.
  const std::vector<Case> cases{
      {{ServiceTarget::google, state::ProbePhase::fresh, check(S::available, 120)}, QStringLiteral("120 ms"), ServiceTone::muted, ServiceTone::success},
      {{ServiceTarget::google, state::ProbePhase::fresh, check(S::available)}, t.serviceAvailable(), ServiceTone::muted, ServiceTone::success},
      {{ServiceTarget::google, state::ProbePhase::fresh, check(S::blocked)}, t.serviceBlocked(), ServiceTone::warning, ServiceTone::warning},
      {{ServiceTarget::google, state::ProbePhase::fresh, check(S::timeout)}, t.timeout(), ServiceTone::error, ServiceTone::error},
      {{ServiceTarget::google, state::ProbePhase::probing, std::nullopt}, t.loading(), ServiceTone::muted, std::nullopt},
      {{ServiceTarget::google, state::ProbePhase::failed, std::nullopt}, t.serviceFailed(), ServiceTone::error, ServiceTone::error},
      {{ServiceTarget::google, state::ProbePhase::empty, std::nullopt}, t.servicePending(), ServiceTone::muted, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.view.status(), std::make_pair(c.text, c.tone)) << c.text.toStdString();
    EXPECT_EQ(c.view.dot(), c.dot) << c.text.toStdString();
  }
  // A held failure shows as probing without its old value.
  const state::ProbeEntry<ServiceCheck> failed{state::ProbePhase::failed, check(S::unavailable), std::nullopt};
  // The entry still carries the check of an earlier probe. While held, that check is dropped along
  // with the failed phase, otherwise the row would show an old result next to a probe said to be
  // running.
  EXPECT_EQ(serviceViewOf(ServiceTarget::github, failed, true).phase, state::ProbePhase::probing);
  EXPECT_FALSE(serviceViewOf(ServiceTarget::github, failed, true).check.has_value());
  EXPECT_TRUE(serviceViewOf(ServiceTarget::github, failed, false).check.has_value());
  const ServiceView ok{ServiceTarget::google, state::ProbePhase::fresh, check(S::available)};
  const ServiceView bad{ServiceTarget::github, state::ProbePhase::fresh, check(S::blocked)};
  const ServiceView pending{ServiceTarget::youtube, state::ProbePhase::empty, std::nullopt};
  // The second value says whether the chip reports a problem. A blocked service counts as
  // abnormal, while an unchecked one suppresses the chip altogether, so that "all available" is
  // not claimed too early.
  EXPECT_EQ(serviceSummaryOf({ok, ok}), std::make_pair(t.serviceAllAvailable(), false));
  EXPECT_EQ(serviceSummaryOf({ok, bad}), std::make_pair(t.serviceAbnormalCount(1), true));
  EXPECT_EQ(serviceSummaryOf({ok, pending}), std::nullopt) << "no chip while some are unchecked";
}

TEST(DashboardServices, EveryServiceHasItsOwnIconInTheInk) {
  // Every asset is bundled, readable, drawn only in the ink, and no two look alike.
  const QColor ink(0x33, 0x66, 0x99);
  std::vector<QImage> seen;
  // The loop runs over the enum's name table, so a target added there is covered without touching
  // this test.
  for (const auto& [target, name] : EnumNames<ServiceTarget>::table) {
    const QString tag = serviceTargetIconAsset(target);
    // The prefix addresses the Qt resource system, so this checks that the asset is compiled into
    // the program and not merely present in the source tree.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + tag)) << tag.toStdString();
    const QImage icon = serviceIconImage(target, QSize(48, 48), ink);
    ASSERT_FALSE(icon.isNull()) << tag.toStdString();
    int inked = 0;
    bool otherColour = false;
    for (int y = 0; y < icon.height(); ++y) {
      for (int x = 0; x < icon.width(); ++x) {
        const QColor c = QColor::fromRgba(icon.pixel(x, y));
        // Fully transparent pixels have no meaningful colour and would otherwise count as ink.
        if (c.alpha() == 0) continue;
        ++inked;
        // Colours are compared at full opacity alone. At soft edges the colour may be off by
        // rounding once it has been scaled by its alpha, which would look like a foreign colour.
        if (c.alpha() == 255 && c.rgb() != ink.rgb()) otherColour = true;
      }
    }
    // With 48 x 48 = 2,304 pixels the ink must cover more than 115 and fewer than 1,728. An asset
    // that renders empty fails the first bound, one with a filled background the second.
    EXPECT_GT(inked, 48 * 48 / 20) << tag.toStdString() << ": a visible mark";
    EXPECT_LT(inked, 48 * 48 * 3 / 4) << tag.toStdString() << ": a mark, not a filled tile";
    EXPECT_FALSE(otherColour) << tag.toStdString();
    // Every icon is drawn at the same size in the same ink, so two images can be equal only if the
    // marks themselves are; this catches one asset used for two services.
    for (const QImage& other : seen) EXPECT_NE(icon, other) << tag.toStdString();
    seen.push_back(icon);
  }
}

TEST(DashboardProfile, UsageExpiryWaveAndCounts) {
  Profile p;
  // Traffic has been used but the total is 0, so there is no share to compute, and dividing by it
  // must be avoided.
  p.subscriptionInfo = SubscriptionInfo{5, 5, 0, 0};
  EXPECT_FALSE(profileUsageOf(p).has_value()) << "a total of 0 shows the counts instead";
  p.subscriptionInfo = SubscriptionInfo{30, 60, 100, 0};
  // Both directions count towards the quota: 30 + 60 = 90 used of 100, a share of 0.9.
  EXPECT_EQ(profileUsageOf(p), (ProfileUsage{0.9, 100, 90}));
  // An expiry of 0 means that none is known, not a date in 1970.
  EXPECT_FALSE(profileExpiryOf(p).has_value());
  const QDateTime now = QDateTime::currentDateTime();
  EXPECT_EQ(profileDaysLeft(now.addSecs(-3600), now), 0) << "an expiry in the past";
  // Whole days are counted and the remainder dropped. The extra hour keeps the span at seven full
  // days or more even if a clock change of one hour falls into the week.
  EXPECT_EQ(profileDaysLeft(now.addDays(7).addSecs(3600), now), 7);
  EXPECT_EQ(profileDaysLeft(now.addDays(8).addSecs(3600), now), 8);
  // At 0 there is no wave and the track takes over together with the dot; at 1 the wave fills the
  // bar and both of the others disappear. Callers must therefore test the track before using it.
  const auto empty = wavyProgressGeometry(100, 12, 0);
  EXPECT_TRUE(empty.wave.empty());
  ASSERT_TRUE(empty.track.has_value());
  EXPECT_EQ(empty.track->first, 2);
  EXPECT_TRUE(empty.dot);
  const auto full = wavyProgressGeometry(100, 12, 1);
  EXPECT_FALSE(full.wave.empty());
  EXPECT_FALSE(full.track.has_value());
  EXPECT_FALSE(full.dot);
  // A section of the wrong type counts as 0 without spoiling the others: the single rule is still
  // counted.
  EXPECT_EQ(countConfig("proxies:\n  a: 1\nrules:\n  - MATCH,DIRECT\n"), (state::AppliedCounts{0, 0, 1})) << "proxies as a map count 0";
  // A document whose top level is not a map yields zeros instead of an error.
  EXPECT_EQ(countConfig("- just a list\n"), (state::AppliedCounts{0, 0, 0}));
  ExternalProvider a, b, r;
  a.type = b.type = QStringLiteral("Proxy");
  a.count = 10;
  b.count = 5;
  r.type = QStringLiteral("Rule");
  r.count = 99;
  // Proxies from providers are added to the profile's own: 3 + 10 + 5 = 18. The rule provider's 99
  // must not enter that sum, so the provider type has to be looked at.
  EXPECT_EQ(profileStatsOf({1, 3, 4}, {a, b, r}), (ProfileStats{1, 3, 18, 4}));
}

// The profile card's counts when the state has none: the sealed configuration is read, opened
// and counted in workers while the UI thread keeps turning; a file that cannot be read fails.
TEST(DashboardProfile, CountsAreReadFromTheSealedConfigurationOffTheUiThread) {
  // Supplies a constant key, so writing and reading agree and the test does not depend on a key
  // stored on the machine.
  class Key : public ConfigKeyLoader {
   public:
    QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, 'k'); }
  };
  LocalConfigEncryption::installKeyLoader(std::make_shared<Key>());
  QTemporaryDir dir;
  // The groups name three members between them, and n0 appears in both. The expected count of 2
  // therefore shows that groups are counted and not their members.
  QString yaml = QStringLiteral("proxy-groups:\n  - {name: P, type: select, proxies: [n0, n1]}\n  - {name: Q, type: url-test, proxies: [n0]}\nproxies:\n");
  // The size is deliberate: the work has to last long enough for a stall of the UI thread to be
  // measurable.
  for (int i = 0; i < 20000; ++i) {
    yaml += QStringLiteral("  - {name: n%1, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: x}\n").arg(i);
  }
  yaml += QStringLiteral("rules:\n  - DOMAIN,a.test,DIRECT\n  - MATCH,P\n");
  const QString path = dir.filePath(QStringLiteral("config.yaml"));
  test::runSync(LocalConfigEncryption::instance().writeYaml(path, yaml));
  QFile sealed(path);
  ASSERT_TRUE(sealed.open(QIODevice::ReadOnly));
  EXPECT_FALSE(sealed.readAll().contains("proxy-groups")) << "the file on disk is sealed";
  // Started, the count hands back at once; the UI thread then keeps turning until it is done.
  std::optional<state::AppliedCounts> counts;
  bool done = false;
  // The coroutine reaches its captures through the lambda object, so the lambda is kept in a
  // variable that outlives the task; a temporary would be gone when the coroutine resumes. The
  // result is stored before the flag, so whoever sees done also sees the counts.
  auto job = [&]() -> QCoro::Task<void> {
    counts = co_await countConfigFile(path);
    done = true;
  };
  QElapsedTimer clock;
  clock.start();
  QCoro::Task<void> running = job();
  // The task starts running when it is created. If all the work were done in that call, done would
  // already be true here.
  EXPECT_FALSE(done) << "the count did not hand back";
  qint64 last = clock.elapsed(), longest = 0;
  ASSERT_TRUE(test::spinUntil([&] {
    // The predicate runs between turns of the event loop, so the time since its last call is how
    // long the loop was held up. The longest such gap is the worst stall.
    longest = std::max(longest, clock.elapsed() - last);
    last = clock.elapsed();
    return done;
  }, 30000));
  const qint64 took = clock.elapsed();
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(*counts, (state::AppliedCounts{2, 20000, 2}));
  // Guards the next check: on a very short run the ratio would say nothing about stalls.
  EXPECT_GT(took, 150) << "a file large enough to show a stall";
  EXPECT_LT(longest, took / 3) << longest << " of " << took << " ms: the UI thread stalled while the file was read, opened and counted";
  // The error from the worker has to travel back through the awaiting coroutine, so that a caller
  // can tell an unreadable file from a configuration with nothing in it.
  EXPECT_THROW(test::runSync(countConfigFile(dir.filePath(QStringLiteral("missing.yaml")))), std::exception);
}

TEST(DashboardIntranetIp, CopyText) {
  EXPECT_EQ(intranetCopyText(QStringLiteral("192.168.1.20"), true, 7890), QStringLiteral("192.168.1.20:7890"));
  EXPECT_EQ(intranetCopyText(QStringLiteral("192.168.1.20"), false, 7890), QStringLiteral("192.168.1.20"));
  // An empty address is treated like a missing one. Otherwise the clipboard would receive ":7890",
  // a port without a host.
  EXPECT_EQ(intranetCopyText(QString(), true, 7890), std::nullopt);
  EXPECT_EQ(intranetCopyText(std::nullopt, true, 7890), std::nullopt);
}

TEST(DashboardConnectionStats, EachFeedOpensItsPageInASnapSheetAtItsOffset) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  const auto scheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF));
  auto* theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
  test::installComponentTexts(theme);
  // The sheet and its page take their measurements from the view facts, so these are given the
  // same size as the theme widget.
  orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(400, 800), true, QSizeF()});
  theme->resize(400, 800);
  auto* navigator = new orvia::Navigator(theme);
  theme->setChild(navigator);
  theme->show();
  QWidget* base = nullptr;
  navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) { return base = new QWidget(parent); }));
  ASSERT_TRUE(test::spinUntil([&] { return base && navigator->current() && navigator->current()->page() && base->isVisible(); }));
  // Remembered as the route that every pass of the loop must return to.
  orvia::Route* first = navigator->current();
  struct Case {
    DashboardFeed feed;
    const char* page;
    std::optional<RequestFeed> requests;
    double offset;
  };
  // The live feed opens at its top. The two recorded feeds ask for the largest double, in effect
  // the far end of the list. What is checked below is the requested option, not the position the
  // list finally reaches.
  for (const Case& k : {Case{DashboardFeed::connections, "requestsView", RequestFeed::live, 0.0},
                        Case{DashboardFeed::requests, "requestsView", RequestFeed::recent, std::numeric_limits<double>::max()},
                        Case{DashboardFeed::dns, "dnsQueriesView", std::nullopt, std::numeric_limits<double>::max()}}) {
    const QString tag = dashboardFeedLabel(k.feed);
    openDashboardFeed(base, c, k.feed);
    ASSERT_TRUE(test::spinUntil([&] { return dynamic_cast<orvia::SnapSheetRoute*>(navigator->current()) != nullptr; }, 5000)) << tag.toStdString();
    auto* snap = dynamic_cast<orvia::SnapSheetRoute*>(navigator->current());
    EXPECT_EQ(snap->options().initialScrollOffset, k.offset) << tag.toStdString();
    QWidget* page = nullptr;
    // The page may be built some time after its route has become current, so it is looked up
    // repeatedly by object name until it appears.
    ASSERT_TRUE(test::spinUntil([&] { return snap->page() && (page = snap->page()->findChild<QWidget*>(QString::fromLatin1(k.page))); }, 5000))
        << tag.toStdString();
    orvia::OrviaListView* shown = nullptr;
    RequestsView* requests = nullptr;
    if (k.requests) {
      // The cast relies on the object name found above belonging to this view class, which the
      // table pairs with a request feed.
      requests = static_cast<RequestsView*>(page);
      EXPECT_EQ(requests->feed(), *k.requests) << tag.toStdString();
      // The live feed without grouping shows its animated list, the recorded one the flat list.
      shown = k.requests == RequestFeed::live ? &requests->animatedList()->view() : &requests->list()->view();
    } else {
      shown = &static_cast<DnsQueriesView*>(page)->list()->view();
    }
    EXPECT_GT(page->height(), 300) << tag.toStdString() << ": the page fills the sheet";
    ASSERT_NE(snap->viewport(), nullptr);
    orvia::SheetScrollController* scroll = snap->viewport()->scrollController();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(shown->isHidden()) << tag.toStdString();
    // Addresses are compared, not offsets: the sheet must drive the very position object of the
    // visible list. A hidden list could stand at the same offset, and dragging the sheet would
    // then move nothing on screen.
    EXPECT_EQ(scroll->position(), &shown->position()) << tag.toStdString() << ": the shown list scrolls with the sheet";
    if (requests) {
      // Grouping shows another list: the sheet follows it, and back.
      requests->filter().setGrouping(RecordGrouping::host);
      EXPECT_EQ(scroll->position(), &requests->groupedList()->view().position()) << tag.toStdString();
      requests->filter().setGrouping(std::nullopt);
      EXPECT_EQ(scroll->position(), &shown->position()) << tag.toStdString();
    }
    navigator->pop();
    // Waiting matters for the next pass: with the old sheet still on top, its search for a sheet
    // route would succeed at once with the wrong one.
    ASSERT_TRUE(test::spinUntil([&] { return navigator->current() == first; }, 5000));
  }
  // The widgets hold on to the container's state, so the tree is destroyed before the rig goes out
  // of scope.
  delete theme;
}

TEST(DashboardOutboundGuide, StopsAndExplanationsFollowTheMode) {
  // The first stop is a content height as a fraction of the view, dropped where it would not lie
  // below 0.9: 436 / 400 is 1.09, so a single stop remains. Without unified control it is at least
  // 0.38: at 1000, 312 / 1000 = 0.312 is raised to 0.38, while at 600 the fraction 0.52 stands.
  struct Case {
    bool unified;
    double height;
    std::vector<double> detents;
  } cases[] = {
      {true, 800, {436.0 / 800, 0.9}},
      {true, 400, {0.9}},
      {false, 1000, {0.38, 0.9}},
      {false, 600, {312.0 / 600, 0.9}},
  };
  for (const auto& c : cases) EXPECT_EQ(outboundModeHelpDetents(c.unified, c.height), c.detents) << c.height;

  test::ActionsRig rig;
  state::Container& c = *rig.container;
  // Declared after the rig, so the guides it owns are destroyed before the container they listen
  // to.
  QWidget host;
  test::installComponentTexts(&host);
  const AppLocalizations t;
  auto* plain = new OutboundModeHelp(c, false, &host);
  EXPECT_EQ(plain->titlesShown(), (QStringList{t.actionRuleMode(), t.actionGlobalMode()})) << "no entry for direct";
  auto* unified = new OutboundModeHelp(c, true, &host);
  EXPECT_EQ(unified->titlesShown(), (QStringList{t.actionRuleMode(), t.actionGlobalMode(), t.zavedoOutboundTunTitle()}));
  EXPECT_EQ(unified->currentShown(), t.actionRuleMode());
  // The mode is changed through the shared state and not through the guide, which has to notice it
  // by itself.
  c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.mode = Mode::direct;
    return p;
  });
  EXPECT_EQ(unified->currentShown(), QString()) << "direct has no explanation to mark";
  c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.mode = Mode::global;
    return p;
  });
  EXPECT_EQ(unified->currentShown(), t.actionGlobalMode()) << "follows a mode changed elsewhere";
}

TEST(DashboardServices, ManagerRowsReorderByDraggingWithoutToggling) {
  test::ActionsRig rig;
  state::Container& c = *rig.container;
  QWidget host;
  test::installComponentTexts(&host);
  auto* view = new ServiceManageView(c, &host);
  // The height leaves room for all the rows, so no scrolling shifts them during the drag.
  view->resize(420, 2000);
  host.resize(420, 2000);
  host.show();
  // Delivers the pending layout requests; until then the rows have no final positions to sort or
  // aim by.
  QApplication::sendPostedEvents();
  QWidget* order = view->orderColumn();
  ASSERT_NE(order, nullptr);
  std::vector<QWidget*> rows;
  // The child list follows creation and also holds objects that are not widgets, such as the
  // layout. The visible widgets are picked out and sorted by position to get the order on screen.
  for (QObject* o : order->children()) {
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisibleTo(order)) rows.push_back(w);
  }
  std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
  ASSERT_EQ(rows.size(), 13u);
  auto send = [](QWidget* to, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    // The button argument names the left button throughout, while the held buttons vary: pressed
    // during the moves and none at the release, as in a real drag.
    QMouseEvent e(type, QPointF(local), QPointF(to->mapToGlobal(local)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
  };
  // Drag the first row (google) below the third: google lands at index 2.
  // Pointer positions are the column's, given to the lifted row as its own (it moves along).
  QWidget* first = rows[0];
  const QPoint start(40, first->y() + first->height() / 2);
  // The row moves under the pointer, so its own coordinates change as the drag goes on. The
  // conversion from the fixed column is made anew for each event; a point computed once would
  // drift with the row.
  const auto at = [&](int dy) { return first->mapFrom(order, start + QPoint(0, dy)); };
  send(first, QEvent::MouseButtonPress, at(0), Qt::LeftButton);
  const int down = rows[2]->y() + 4 - start.y();  // the lifted centre just below the third row's top
  // Small steps let the reordering see the row pass its neighbours one at a time, as a hand would
  // move it, instead of in a single jump.
  for (int dy = 4; dy < down; dy += 12) send(first, QEvent::MouseMove, at(dy), Qt::LeftButton);
  // The steps of 12 may stop short of the target, so a last move puts the pointer exactly there
  // before the release.
  send(first, QEvent::MouseMove, at(down), Qt::LeftButton);
  send(first, QEvent::MouseButtonRelease, at(down), Qt::NoButton);
  // The saved order is empty until the user changes it, which makes a non-empty list the sign that
  // the drag was stored.
  ASSERT_TRUE(test::spinUntil([&] { return !c.read(state::appSettingProvider).serviceOrder.isEmpty(); }, 5000));
  const QStringList order1 = c.read(state::appSettingProvider).serviceOrder;
  ASSERT_EQ(order1.size(), 13) << "the new order names every target";
  // From google, github, youtube the first row moves past two others, which each go up by one.
  EXPECT_EQ(order1.mid(0, 3), (QStringList{"github", "youtube", "google"}));
  // The provider the cards read from must follow the stored setting, not just the setting itself.
  EXPECT_EQ(c.read(state::serviceTargetsProvider)[2], ServiceTarget::google);
  EXPECT_TRUE(c.read(state::appSettingProvider).disabledServices.isEmpty()) << "a drag is not a tap on the row";
}

TEST(DashboardBlocks, FadeOutMasksTheChildSoWhatLiesBehindShows) {
  QWidget host;
  // The palette colour is painted only when the widget fills its own background, so both the host
  // and the child need this switched on.
  host.setAutoFillBackground(true);
  QPalette green;
  green.setColor(QPalette::Window, Qt::green);
  host.setPalette(green);
  auto* child = new QWidget;
  child->setAutoFillBackground(true);
  QPalette red;
  red.setColor(QPalette::Window, Qt::red);
  child->setPalette(red);
  auto* fade = new DashboardFadeOut(child, &host);
  host.resize(100, 200);
  // The host has no layout, so the fade is given its geometry by hand, covering the host exactly.
  fade->setGeometry(0, 0, 100, 200);
  const QImage shot = host.grab().toImage();
  EXPECT_EQ(shot.pixelColor(50, 10), QColor(Qt::red)) << "opaque above the fade";
  // Green can come through only if the child's own pixels are made transparent. A gradient painted
  // over the child in some fixed colour would fail here, since the ground behind is an unusual
  // one.
  const QColor last = shot.pixelColor(50, 199);
  EXPECT_LT(last.red(), 8) << "the last row shows what lies behind, not a painted colour";
  EXPECT_GT(last.green(), 245);
  // Row 178 lies inside the fade. The loose bounds ask merely that both colours contribute, so the
  // exact curve stays free to change.
  const QColor middle = shot.pixelColor(50, 200 - 22);
  EXPECT_GT(middle.red(), 40);
  EXPECT_GT(middle.green(), 40) << "half way through the fade both show";
}

TEST(DashboardMemory, BarSegmentsMoveFromTheOldReadingToTheNew) {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override_{clock};
  // Turns animations on for this test whatever the surrounding setting is; without them the bar
  // could jump straight to the new reading and the half-way checks would fail.
  orvia::ScopedAnimationsDisabled animations{false};
  QWidget host;
  orvia::setFrameClockOf(&host, &clock);
  test::installComponentTexts(&host);
  auto* bar = new MemoryBar(&host);
  // Widths are shares of 10,000: a lone part of 300 gets all of it, and the empty part gets
  // neither width nor a gap.
  bar->setParts({{300, Qt::blue}, {0, Qt::red}});
  EXPECT_EQ(bar->flexShown(), (std::vector<double>{10000, 0})) << "a new bar starts at its reading";
  EXPECT_EQ(bar->gapsShown(), (std::vector<double>{0, 0}));
  // The new reading is 300 : 100, so the targets are 7,500 and 2,500. Setting it just starts the
  // movement; the shown values change with the frames.
  bar->setParts({{300, Qt::blue}, {100, Qt::red}});
  EXPECT_EQ(bar->flexShown(), (std::vector<double>{10000, 0})) << "not yet moved";
  clock.pump();
  clock.pump(orvia::milliseconds(150));
  const auto half = bar->flexShown();
  // At 150 ms the bar is under way, so its values must lie strictly between the old and the new
  // reading. No exact number is asked for, which leaves the easing open.
  EXPECT_GT(half[0], 7500);
  EXPECT_LT(half[0], 10000);
  EXPECT_GT(bar->gapsShown()[1], 0);
  EXPECT_LT(bar->gapsShown()[1], 2);
  clock.pumpUntilIdle();
  EXPECT_EQ(bar->flexShown(), (std::vector<double>{7500, 2500}));
  // The gap belongs in front of a segment: the first has nothing before it and keeps 0, the second
  // grows its gap to 2 along with its width.
  EXPECT_EQ(bar->gapsShown(), (std::vector<double>{0, 2}));
}

TEST(DashboardNetworkSpeed, SpeedTextsTotalsAndTheChartFollowTheSamples) {
  // Units step at 1024, not 1000, so 1023 stays in bytes. 1536 / 1024 gives 1.5, while an exact 1
  // is written without a decimal part.
  const struct {
    double bytes;
    const char* shown;
  } speeds[] = {{0, "0 B/s"}, {1023, "1023 B/s"}, {1024, "1 KB/s"}, {1536, "1.5 KB/s"}};
  for (const auto& s : speeds) EXPECT_EQ(speedText(s.bytes), QString::fromLatin1(s.shown)) << s.bytes;

  test::ActionsRig rig;
  state::Container& c = *rig.container;
  QWidget host;
  test::installComponentTexts(&host);
  auto* card = new NetworkSpeedCard(c, true, &host);
  auto* bare = new NetworkSpeedCard(c, false, &host);
  // The chart's window ends with the newest samples; the rest of it is 0.
  const auto newest = [](orvia::LineChart* chart, std::size_t n) {
    const auto& series = chart->series();
    if (!series || series->values().size() < n) return std::vector<double>();
    const auto& v = series->values();
    return std::vector<double>(v.end() - std::ptrdiff_t(n), v.end());
  };
  // A chart without a series counts as flat too, since either form may stand for no traffic.
  const auto flat = [](orvia::LineChart* chart) {
    const auto& series = chart->series();
    return !series || std::all_of(series->values().begin(), series->values().end(), [](double v) { return v == 0; });
  };
  host.resize(560, 400);
  for (auto d : {TrafficDirection::upload, TrafficDirection::download}) {
    EXPECT_EQ(card->speedShown(d), QStringLiteral("0 B/s")) << "no samples yet";
    EXPECT_TRUE(flat(card->chart(d)));
    EXPECT_EQ(bare->totalShown(d), QString()) << "no total line without showTotal";
  }
  // The first number is upload, the second download. Both cards listen to the same state, so a
  // sample added once has to reach the two of them.
  c.notifier(state::trafficsProvider).addTraffic(Traffic{512, 2048});
  c.notifier(state::trafficsProvider).addTraffic(Traffic{1536, 1023});
  // 1.5 x 2^30 bytes is 1.5 GB in the same steps of 1024 as the speeds.
  c.notifier(state::totalTrafficProvider).setState(Traffic{1.5 * (1 << 30), 0});
  const AppLocalizations t;
  EXPECT_EQ(card->speedShown(TrafficDirection::upload), QStringLiteral("1.5 KB/s")) << "the newest sample";
  EXPECT_EQ(card->speedShown(TrafficDirection::download), QStringLiteral("1023 B/s"));
  EXPECT_EQ(card->totalShown(TrafficDirection::upload), t.trafficTotal(QStringLiteral("1.5 GB")));
  // Three values are compared although two samples were added: the leading 0 shows that the
  // samples sit at the end of the window, oldest first, with no others before them.
  EXPECT_EQ(newest(card->chart(TrafficDirection::upload), 3), (std::vector<double>{0, 512, 1536}));
  // The card without totals still draws its chart, and download gets its own series: 2048, then
  // 1023.
  EXPECT_EQ(newest(bare->chart(TrafficDirection::download), 3), (std::vector<double>{0, 2048, 1023}));
}
