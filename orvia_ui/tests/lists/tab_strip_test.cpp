// The tab strip over a paged view: tab widths, the highlight following a swipe, overflow with
// its fade and more menu, taps, and that only the tabs on screen are built.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QTest>

#include "orvia_ui/lists/tab_strip.h"
#include "orvia_ui/lists/tab_view.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/runtime/scroll_position.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/tests/popups/popups_test_support.h"

namespace orvia {
namespace {

// The names run from "Group 0" to "Group n-1", so a tab's index can be read from its label, which
// the menu test relies on.
QStringList stripLabels(int n) {
  QStringList labels;
  for (int i = 0; i < n; ++i) labels << QStringLiteral("Group %1").arg(i);
  return labels;
}

// One TabController joins a strip to a page view on the popup harness's clock, so a swipe on the
// pages or a tap on the strip reaches the other side through it. The pages are empty widgets, one
// per label, since only their number and position matter.
struct StripHarness {
  popuptest::PopupHarness popups;
  std::unique_ptr<TabController> controller;
  TabStrip* strip = nullptr;
  TabBarView* pages = nullptr;

  // The width given sets both the strip and the pages, so a swipe of that many pixels is one whole
  // page. The window behind them is at least 400 wide.
  StripHarness(QStringList labels, int width, int initial = 0) : popups(QSize(std::max(width, 400), 400)) {
    controller = std::make_unique<TabController>(popups.clock, static_cast<int>(labels.size()), initial);
    strip = new TabStrip({.labels = labels, .moreLabel = QStringLiteral("All tabs")}, popups.home);
    strip->setGeometry(0, 0, width, 36);
    strip->setController(controller.get());
    strip->show();
    std::vector<QWidget*> list;
    for (int i = 0; i < labels.size(); ++i) list.push_back(new QWidget);
    pages = new TabBarView(*controller, list, popups.home);
    pages->setGeometry(0, 40, width, 200);
    pages->show();
    popups.settle();
  }
  // The controller is declared after the popup harness and so is destroyed before it. Deleting the
  // pages and the strip here, with the strip detached first, makes both go while the controller
  // they were given still exists.
  ~StripHarness() {
    strip->setController(nullptr);
    delete pages;
    delete strip;
  }
  // A tab without a card gives null from tabCard, so this counts the cards that exist now, not the
  // labels.
  int builtTabs() const {
    int n = 0;
    for (int i = 0; i < strip->labels().size(); ++i) n += strip->tabCard(i) != nullptr;
    return n;
  }
};

TEST(TabStrip, TabsAreAsWideAsTheirLabelsAndNeverNarrowerThanACard) {
  QFont font;
  font.setPixelSize(15);
  const QFontMetricsF fm(font);
  // The numbers are the minimum width 64, the padding 32 added to the text, and the gap 8 between
  // tabs.
  const TabStripExtents e = TabStripExtents::of({"A", "Streaming", ""}, font, 64, 32, 8);
  ASSERT_EQ(e.widths.size(), 3u);
  EXPECT_EQ(e.widths[0], 64) << "a one-character name still gets the card's minimum width";
  EXPECT_EQ(e.widths[1], std::max(64.0, std::ceil(fm.horizontalAdvance("Streaming")) + 32));
  EXPECT_EQ(e.widths[2], 64);
  EXPECT_EQ(e.starts, (std::vector<double>{0, 64 + 8, 64 + 8 + e.widths[1] + 8}));
  // The total ends at the last tab's right edge with no gap after it, and an empty list gives 0
  // rather than a negative gap.
  EXPECT_EQ(e.total(), e.starts[2] + 64);
  EXPECT_EQ(TabStripExtents::of({}, font, 64, 32, 8).total(), 0);
}

TEST(TabStrip, HighlightFollowsASwipeOnceThePagePassesTheMiddle) {
  StripHarness h(stripLabels(4), 1000, 1);
  ASSERT_EQ(h.strip->selected(), 1);
  h.pages->beginSwipe();
  // The strip is 1000 wide, so the page position goes from 1 to 1.4 here, then to 1.6 and back to
  // 1.3. The highlight changes on crossing 1.5, in both directions.
  h.pages->swipeBy(-0.4 * 1000);
  h.popups.settle();
  EXPECT_EQ(h.strip->selected(), 1) << "before the middle";
  h.pages->swipeBy(-0.2 * 1000);
  h.popups.settle();
  EXPECT_EQ(h.strip->selected(), 2) << "past the middle, while the finger is still down";
  EXPECT_EQ(h.controller->index(), 1) << "the controller moves only when the swipe ends";
  ASSERT_NE(h.strip->tabCard(2), nullptr);
  EXPECT_TRUE(h.strip->tabCard(2)->cardConfig().selected);
  EXPECT_FALSE(h.strip->tabCard(1)->cardConfig().selected);
  h.pages->swipeBy(0.3 * 1000);  // back before the middle
  h.popups.settle();
  EXPECT_EQ(h.strip->selected(), 1);
  // Released at 1.3 with no speed, the view settles back on page 1.
  h.pages->endSwipe(0);
  h.popups.settle();
  EXPECT_EQ(h.controller->index(), 1);
  EXPECT_EQ(h.strip->selected(), 1);
}

TEST(TabStrip, OverflowFadesTheEndAndShowsTheMoreButtonUntilTheTabsFit) {
  {
    StripHarness h(stripLabels(12), 400);
    EXPECT_TRUE(h.strip->overflowing());
    EXPECT_TRUE(h.strip->moreButton()->isVisible());
    EXPECT_EQ(h.strip->fade(), 1);
    const double max = h.strip->position().metrics().maxScrollExtent;
    ASSERT_GT(max, 0);
    // Twelve pixels short of the end the fade is one half, and at the end it is 0: it shrinks with
    // the distance left to scroll instead of switching off at once.
    h.strip->position().jumpTo(max - 12);
    EXPECT_DOUBLE_EQ(h.strip->fade(), 0.5);
    h.strip->position().jumpTo(max);
    EXPECT_EQ(h.strip->fade(), 0) << "at the end nothing fades";
    EXPECT_LT(h.builtTabs(), 12) << "only the tabs on screen are built";
    EXPECT_EQ(h.strip->tabCard(0), nullptr);
  }
  {
    StripHarness h(stripLabels(3), 800);
    EXPECT_FALSE(h.strip->overflowing());
    EXPECT_FALSE(h.strip->moreButton()->isVisible());
    EXPECT_EQ(h.strip->fade(), 0);
    EXPECT_EQ(h.strip->position().metrics().maxScrollExtent, 0);
    EXPECT_EQ(h.strip->tabRect(0).left(), TabStrip::kEdge);
    EXPECT_EQ(h.builtTabs(), 3);
  }
}

TEST(TabStrip, TapsAndTheControllerBringTheShownTabIntoView) {
  StripHarness h(stripLabels(12), 400);
  Card* third = h.strip->tabCard(2);
  ASSERT_NE(third, nullptr);
  // mouseClick takes the position in the card's own coordinates, hence the centre of its rect and
  // not of tabRect.
  QTest::mouseClick(third, Qt::LeftButton, {}, third->rect().center());
  h.popups.settle();
  EXPECT_EQ(h.controller->index(), 2);
  EXPECT_EQ(h.strip->selected(), 2);
  h.controller->animateTo(11);
  h.popups.settle();
  EXPECT_EQ(h.strip->selected(), 11);
  const QRectF last = h.strip->tabRect(11);
  // The more button covers the strip's end, so the room for tabs is 400 less the gap, the button's
  // 36 and the edge. A tab scrolled only to the strip's full width would be partly behind the
  // button.
  const double viewport = 400 - (TabStrip::kGap + 36 + TabStrip::kEdge);
  EXPECT_GE(last.left(), 0);
  EXPECT_LE(last.right(), viewport + 0.5) << "the last tab ends at the strip's end, before the more button";
  ASSERT_NE(h.strip->tabCard(11), nullptr);
  EXPECT_TRUE(h.strip->tabCard(11)->cardConfig().selected);
}

TEST(TabStrip, TheMoreMenuListsEveryTabMarksTheShownOneAndChooses) {
  StripHarness h(stripLabels(12), 400, 4);
  auto* anchor = h.strip->findChild<PopupAnchor*>(QStringLiteral("tabStripMore"));
  ASSERT_NE(anchor, nullptr);
  anchor->open();
  h.popups.settle();
  // Kit widgets have no meta object of their own: looked up by name.
  auto* menu = static_cast<PopupMenu*>(h.popups.host->findChild<QWidget*>(QStringLiteral("tabStripMenu")));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->maxVisibleItems(), 7);
  const std::vector<MenuLevel> levels = menu->levels();
  ASSERT_EQ(levels.front().items.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const PopupMenuItem& item = *levels.front().items[static_cast<std::size_t>(i)];
    EXPECT_EQ(item.label, QStringLiteral("Group %1").arg(i));
    // Each item must hold a value: an unmarked one is checked = false, which differs from an empty
    // optional.
    EXPECT_EQ(item.checked, std::optional<bool>(i == 4)) << i;
  }
  // Runs the item's handler directly in place of a click on the menu row; the choice must reach
  // the controller and, through it, the strip.
  levels.front().items[9]->onSelected();
  h.popups.settle();
  EXPECT_EQ(h.controller->index(), 9);
  EXPECT_EQ(h.strip->selected(), 9);
}

TEST(TabStrip, NewLabelsKeepTheBuiltTabsAndMeasureAsAFreshStrip) {
  StripHarness h(stripLabels(40), 400, 1);
  std::vector<Card*> before;
  for (int i = 0; i < 3; ++i) before.push_back(h.strip->tabCard(i));
  ASSERT_NE(before[0], nullptr);
  // A search drops the first group and renames none: the rest move one place down.
  QStringList next = stripLabels(40).mid(1);
  // This place held "Group 3". The longer text changes its width and the start of each tab after
  // it, so a width kept from the old labels would show against the fresh strip below.
  next[2] = QStringLiteral("A much longer group name");
  h.strip->setLabels(next);
  h.popups.settle();
  for (int i = 0; i < 3; ++i) {
    // Cards are reused by place, not by name: the card at 0 showed "Group 0" and now shows "Group
    // 1".
    EXPECT_EQ(h.strip->tabCard(i), before[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(h.strip->tabCard(i)->accessibleName(), next[i]) << i;
  }
  // The selection also stays with the index: tab 1 is still marked though its label is now "Group
  // 2".
  EXPECT_EQ(h.strip->tabCard(1)->cardConfig().selected, true);
  EXPECT_EQ(h.strip->tabCard(0)->cardConfig().selected, false);
  StripHarness fresh(next, 400, 1);
  EXPECT_EQ(h.strip->extents().widths, fresh.strip->extents().widths);
  EXPECT_EQ(h.strip->extents().starts, fresh.strip->extents().starts);
}

}  // namespace
}  // namespace orvia
