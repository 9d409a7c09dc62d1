// The sidebar: pane geometry by rail width and expansion, label fade, row height by text
// scale, the sliding indicator, tooltips, and the toggle with and without an owner.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include "orvia_ui/dock/navigation_sidebar.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/tests/dock/dock_test_support.h"

namespace orvia {
namespace {

// Calls the layout functions directly, with no widget. The expected columns depend on each other:
// a rail of 0 still gives a collapsed width of 48, the pane runs linearly from the collapsed width
// to 220, and the row is 220 less the inset on both sides, as in 220 - 2 × 12 = 196.
TEST(SidebarGeometryTest, PaneGeometryByRailAndExpansion) {
  struct Case {
    double rail, t;
    SidebarPaneGeometry expected;
  } cases[] = {
      {0, 0, {48, 4, 48, 212, 8, 156}},
      {0, 0.4, {48, 4, 48 + 0.4 * 172, 212, 8, 156}},  // 116.8
      {0, 1, {48, 4, 220, 212, 8, 156}},
      {64, 0, {64, 12, 64, 196, 8, 140}},
      {100, 0.5, {100, 12, 160, 196, 26, 122}},
  };
  for (const auto& c : cases) {
    const SidebarPaneGeometry g = sidebarPaneGeometry(c.rail, c.t);
    EXPECT_DOUBLE_EQ(g.collapsedWidth, c.expected.collapsedWidth) << c.rail << " " << c.t;
    EXPECT_DOUBLE_EQ(g.inset, c.expected.inset) << c.rail;
    EXPECT_NEAR(g.paneWidth, c.expected.paneWidth, 1e-12) << c.rail << " " << c.t;
    EXPECT_DOUBLE_EQ(g.rowWidth, c.expected.rowWidth) << c.rail;
    // The gap and the label share what the row has left after 48: 26 + 122 = 196 - 48 at rail 100,
    // and 8 + 156 = 212 - 48 at rail 0. A wider gap therefore shortens the label.
    EXPECT_DOUBLE_EQ(g.leadGap, c.expected.leadGap) << c.rail;
    EXPECT_DOUBLE_EQ(g.labelLimit, c.expected.labelLimit) << c.rail;
  }
  // The label stays hidden until 0.4 and then fades in over the remaining 0.6, so 0.7 gives 0.3 /
  // 0.6 = 0.5.
  EXPECT_DOUBLE_EQ(sidebarLabelOpacity(0.4), 0);
  EXPECT_NEAR(sidebarLabelOpacity(0.7), 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(sidebarLabelOpacity(1), 1);
  const double size = metricsOf(AppTextStyle::subheadline).size;
  EXPECT_DOUBLE_EQ(sidebarRowHeight(1.0), 40);
  EXPECT_DOUBLE_EQ(sidebarRowHeight(1.5), 40 + 0.5 * size);
}

TEST(SidebarGeometryTest, IndicatorLeadsWithOneEdgeAndSettlesAtSixteen) {
  // One step of the list: a 40 high row plus a gap of 4. A 16 high indicator centred in it starts
  // at (44 - 16) / 2 = 14.
  const double extent = 44;
  const SidebarIndicatorSpan start = sidebarIndicatorAt(0, 3, 0, extent);
  EXPECT_DOUBLE_EQ(start.top, 14);
  EXPECT_DOUBLE_EQ(start.height, 16);
  const SidebarIndicatorSpan early = sidebarIndicatorAt(0, 3, 0.3, extent);
  EXPECT_DOUBLE_EQ(early.top, 14);  // the top waits
  EXPECT_GT(early.top + early.height, 14 + 16 + 60);  // the bottom races ahead
  const SidebarIndicatorSpan mid = sidebarIndicatorAt(0, 3, 0.6, extent);
  EXPECT_DOUBLE_EQ(mid.top + mid.height, 162);  // bottom reached 3 × 44 + 14 + 16
  const SidebarIndicatorSpan end = sidebarIndicatorAt(0, 3, 1, extent);
  EXPECT_DOUBLE_EQ(end.top, 146);
  EXPECT_DOUBLE_EQ(end.height, 16);
  // Moving up the top leads.
  const SidebarIndicatorSpan up = sidebarIndicatorAt(3, 0, 0.3, extent);
  // Row 3 rests at 3 × 44 + 14 = 146, so by 0.3 the top has already travelled more than 60 upward.
  EXPECT_LT(up.top, 146 - 60);
  EXPECT_GT(up.height, 16);
}

struct SidebarRig {
  docktest::DockHost host{QSize(600, 500)};
  NavigationSidebar* sidebar = nullptr;
  std::vector<int> chosen;
  int toggles = 0;
  explicit SidebarRig(int selected = 0, bool expanded = false) {
    std::vector<SidebarDestination> d;
    for (const char* label : {"Dashboard", "Proxies", "Profiles", "A destination label far too long to fit"}) {
      d.push_back({nullptr, QString::fromLatin1(label)});
    }
    // No expansion callback is set here, so a test gets the sidebar that handles its toggle alone
    // unless it installs an owner itself.
    sidebar = new NavigationSidebar(std::move(d), selected, expanded, host.host.get());
    sidebar->setGeometry(0, 0, sidebar->sizeHint().width(), 500);
    sidebar->setOnDestinationSelected([this](int i) { chosen.push_back(i); });
    host.show();
  }
};

TEST(NavigationSidebarTest, ExpandsBetweenRailAndPaneOver250Milliseconds) {
  SidebarRig rig;
  EXPECT_EQ(rig.sidebar->width(), 48);
  rig.sidebar->setExpanded(true);
  rig.host.clock.pump(milliseconds(16));
  rig.host.clock.pump(milliseconds(100));
  // At most 116 of the 250 milliseconds have passed, so the width must lie strictly between both
  // ends.
  EXPECT_GT(rig.sidebar->width(), 48);
  EXPECT_LT(rig.sidebar->width(), 220);
  rig.host.settle();
  EXPECT_EQ(rig.sidebar->width(), 220);
  EXPECT_DOUBLE_EQ(rig.sidebar->expansion(), 1);
}

TEST(NavigationSidebarTest, TooltipsOnlyWhereTheLabelIsHidden) {
  SidebarRig collapsed;
  EXPECT_EQ(collapsed.sidebar->pane()->rowTooltip(0), QStringLiteral("Dashboard"));
  SidebarRig expanded(0, true);
  EXPECT_TRUE(expanded.sidebar->pane()->rowTooltip(0).isEmpty());
  EXPECT_FALSE(expanded.sidebar->pane()->rowTooltip(3).isEmpty());  // wider than 156
}

TEST(NavigationSidebarTest, NoIndicatorForASelectionPastTheRows) {
  // Four destinations have the indexes 0 to 3, so 4 is the first one past the rows.
  SidebarRig rig(4);
  EXPECT_TRUE(rig.sidebar->pane()->indicatorRect().isNull());
  rig.sidebar->setSelectedIndex(1);
  rig.host.settle();
  const QRectF r = rig.sidebar->pane()->indicatorRect();
  const double extent = rig.sidebar->pane()->rowHeight() + 4;
  // Row 1 begins one extent down; with a 40 high row that gives 44 + 14 = 58.
  EXPECT_DOUBLE_EQ(r.top(), extent + (extent - 16) / 2);
  EXPECT_DOUBLE_EQ(r.height(), 16);
  EXPECT_DOUBLE_EQ(r.left(), 4);
}

TEST(NavigationSidebarTest, WithAnOwnerTheToggleOnlyReports) {
  SidebarRig rig;
  rig.sidebar->setOnExpandedChanged([&rig]() { ++rig.toggles; });
  QTest::mouseClick(rig.sidebar->pane()->toggleButton(), Qt::LeftButton);
  rig.host.settle();
  EXPECT_EQ(rig.toggles, 1);
  EXPECT_FALSE(rig.sidebar->overlayShown());
  // The click changes nothing by itself: an owner that wants the pane open has to call
  // setExpanded.
  EXPECT_DOUBLE_EQ(rig.sidebar->expansion(), 0);
}

TEST(NavigationSidebarTest, OverlayOpensReversesAndHidesOnlyWhenDismissed) {
  SidebarRig rig;
  rig.sidebar->toggle();
  EXPECT_TRUE(rig.sidebar->overlayShown());
  rig.host.clock.pump(milliseconds(16));
  rig.host.clock.pump(milliseconds(80));
  rig.sidebar->toggle();  // quickly again: reverses
  rig.host.clock.pump(milliseconds(16));
  // A reversed overlay must stay visible while it runs back; hiding it on the toggle would cut the
  // animation off.
  EXPECT_TRUE(rig.sidebar->overlayShown());
  rig.host.settle();
  EXPECT_FALSE(rig.sidebar->overlayShown());

  // Open fully, choose in the overlay: reported and closed.
  rig.sidebar->toggle();
  rig.host.settle();
  ASSERT_NE(rig.sidebar->overlayPane(), nullptr);
  EXPECT_EQ(rig.sidebar->overlayPane()->width(), 220);
  QTest::mouseClick(rig.sidebar->overlayPane()->row(2), Qt::LeftButton);
  rig.host.settle();
  // The braces make a list holding the single value 2, not two zeros.
  EXPECT_EQ(rig.chosen, std::vector<int>{2});
  EXPECT_FALSE(rig.sidebar->overlayShown());

  // Escape closes.
  rig.sidebar->toggle();
  rig.host.settle();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // The key goes to the overlay pane's parent widget, which is where the closing is handled from.
  QApplication::sendEvent(rig.sidebar->overlayPane()->parentWidget(), &escape);
  rig.host.settle();
  EXPECT_FALSE(rig.sidebar->overlayShown());
}

TEST(NavigationSidebarTest, AnOwnerTakingOverRemovesTheOverlayAtTheNextFrame) {
  SidebarRig rig;
  rig.sidebar->toggle();
  rig.host.settle();
  ASSERT_TRUE(rig.sidebar->overlayShown());
  rig.sidebar->setOnExpandedChanged([]() {});
  // The progress drops to 0 inside the call, while the overlay itself goes only with the next
  // frame, hence the pump before the last check.
  EXPECT_DOUBLE_EQ(rig.sidebar->overlayProgress(), 0);
  rig.host.clock.pump();
  EXPECT_FALSE(rig.sidebar->overlayShown());
}

}  // namespace
}  // namespace orvia
