// The fade-through switcher and the resizable navigator box on a fake frame clock.
#include <gtest/gtest.h>

#include <QLabel>

#include "orvia_ui/navigation/fade_through.h"
#include "orvia_ui/navigation/navigator_resizable.h"
#include "orvia_ui/tests/navigation/nav_test_support.h"

namespace orvia {
namespace {

using navtest::NavHarness;

// Arrival and departure each have a 30 % mark. Up to 0.3 of its arrival the new child stays
// invisible at scale 0.92, and by 0.3 of its departure the old one has faded out, still at full
// scale.
TEST(FadeThroughTest, ValuesAlongOneSwitch) {
  struct Case {
    double arrival;
    bool completed;
    double departure;
    double opacity, scale;
  } cases[] = {
      {0.0, false, 0.0, 0.0, 0.92},  // the new child waits, small
      {0.3, false, 0.0, 0.0, 0.92},
      {1.0, true, 0.0, 1.0, 1.0},
      {1.0, true, 0.3, 0.0, 1.0},    // the old child is gone after 30 %
      {1.0, true, 0.0, 1.0, 1.0},
  };
  for (const auto& c : cases) {
    const FadeThroughValues v = fadeThroughAt(c.arrival, c.completed, c.departure);
    EXPECT_NEAR(v.opacity, c.opacity, 1e-9) << c.arrival << " " << c.departure;
    EXPECT_NEAR(v.scale, c.scale, 1e-9);
  }
  // 0.65 is the middle of the 0.3 to 1.0 stretch in which the new child appears, so both values
  // must lie between their ends.
  const FadeThroughValues mid = fadeThroughAt(0.65, false, 0.0);
  EXPECT_GT(mid.opacity, 0.0);
  EXPECT_LT(mid.opacity, 1.0);
  EXPECT_GT(mid.scale, 0.92);
  EXPECT_GT(fadeThroughAt(1.0, true, 0.15).opacity, 0.0);
}

TEST(FadeThroughTest, SwitchesOverlapAndOldChildrenLeave) {
  NavHarness h;
  // Declared after the harness so that it is destroyed first. A stack widget still parented to the
  // host when the host goes would be deleted twice.
  FadeThroughBox box(h.host.get());
  box.setGeometry(0, 0, 300, 200);
  auto* first = new QLabel(QStringLiteral("first"));
  box.setChild(first);
  EXPECT_EQ(box.entryCount(), 1);
  EXPECT_FALSE(box.boxAt(0)->isTransformed());  // the first child just appears
  // Setting the child already shown must not start a switch or add an entry.
  box.setChild(first);
  EXPECT_EQ(box.entryCount(), 1);

  box.setChild(new QLabel(QStringLiteral("second")));
  h.clock.pump();
  h.clock.pump();
  box.setChild(new QLabel(QStringLiteral("third")));  // interrupts: three entries at once
  EXPECT_EQ(box.entryCount(), 3);
  h.settle();
  EXPECT_EQ(box.entryCount(), 1);
  EXPECT_EQ(box.child()->property("text").toString(), QStringLiteral("third"));
  EXPECT_FALSE(box.boxAt(0)->isTransformed());
}

TEST(NavigatorResizableTest, TheBoxFollowsTheTopPagesHeight) {
  NavHarness h;
  NavigatorResizable sheet(h.host.get());
  // The starting height of 10 differs from both pages, so the 100 read after the first push can
  // only come from the page. It is read without a frame: the first page sets the height at once.
  sheet.resize(300, 10);
  sheet.show();
  auto pageOf = [](int height) {
    return std::make_unique<CardPageRoute>([height](QWidget* parent) {
      auto* page = new QWidget(parent);
      page->setMinimumHeight(height);
      page->setMaximumHeight(height);
      return page;
    });
  };
  sheet.navigator()->push(pageOf(100));
  EXPECT_DOUBLE_EQ(sheet.currentHeight(), 100);
  sheet.navigator()->push(pageOf(300));
  // Eight frames land inside the motion, where the height must lie strictly between the two pages.
  for (int i = 0; i < 8; ++i) h.clock.pump();
  EXPECT_GT(sheet.currentHeight(), 100);
  EXPECT_LT(sheet.currentHeight(), 300);
  h.settle();
  EXPECT_DOUBLE_EQ(sheet.currentHeight(), 300);
  EXPECT_EQ(sheet.height(), 300);
  sheet.navigator()->pop();
  for (int i = 0; i < 8; ++i) h.clock.pump();
  EXPECT_GT(sheet.currentHeight(), 100);
  EXPECT_LT(sheet.currentHeight(), 300);
  h.settle();
  EXPECT_EQ(sheet.height(), 100);
}

}  // namespace
}  // namespace orvia
