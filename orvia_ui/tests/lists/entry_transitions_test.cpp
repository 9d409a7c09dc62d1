/*
 * Drives EntryTransitions through successive key lists and checks which entries stay, where they
 * sit and how their animations run. The rig feeds each result of sync back in as the previous
 * list, so an entry that is folding away is still in the input of the next call. Time moves as the
 * tests pump the fake clock.
 */
#include <gtest/gtest.h>

#include <QString>

#include "orvia_ui/lists/entry_transitions.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace orvia {
namespace {

struct EntryRig {
  EntryRig() : override(clock), transitions(clock, [this](const QString& k) { left.push_back(k); }) {}
  std::vector<QString> sync(const std::vector<QString>& next, Duration d = milliseconds(300)) {
    shown = transitions.sync(shown, next, [](const QString& s) { return s; }, d);
    return shown;
  }
  void settle() {
    // 40 frames of 16 ms are 640 ms, well past the default 300 ms fold.
    for (int i = 0; i < 40; ++i) clock.pump(std::chrono::milliseconds(16));
  }
  FakeFrameClock clock;
  FrameClockOverride override;
  EntryTransitions<QString> transitions;
  std::vector<QString> shown;
  std::vector<QString> left;
};

TEST(EntryTransitions, PlaceGivesGroupPositions) {
  FakeFrameClock clock;
  EntryTransitions<QString> t(clock, {});
  // With 1 as the second argument the last key is not the end of the group, so b is a middle.
  t.place({"a", "b"}, 1);
  EXPECT_EQ(t.positionOf("a"), ItemPosition::start);
  EXPECT_EQ(t.positionOf("b"), ItemPosition::middle);
  t.place({"a", "b", "c"});
  EXPECT_EQ(t.positionOf("c"), ItemPosition::end);
  t.place({"solo"});
  EXPECT_EQ(t.positionOf("solo"), ItemPosition::startAndEnd);
  EXPECT_EQ(t.positionOf("unknown"), ItemPosition::middle);
}

TEST(EntryTransitions, LeavingEntryFoldsAtItsPlaceAndTheSurvivorIsAlone) {
  EntryRig rig;
  rig.shown = {"a", "b"};
  rig.transitions.place(rig.shown);
  EXPECT_EQ(rig.sync({"b"}), (std::vector<QString>{"a", "b"}));  // a stays before b while it folds
  EXPECT_TRUE(rig.transitions.isLeaving("a"));
  rig.transitions.place(rig.shown);
  // The placed list still holds a, but a leaving entry does not count as a neighbour, so b is
  // alone.
  EXPECT_EQ(rig.transitions.positionOf("b"), ItemPosition::startAndEnd);
  EXPECT_EQ(rig.transitions.positionOf("a"), ItemPosition::start);  // keeps its old place
  rig.sync({"b"});  // told twice while folding: one leave
  rig.settle();
  EXPECT_EQ(rig.left, (std::vector<QString>{"a"}));
  EXPECT_EQ(rig.transitions.animationOf("a"), nullptr);
}

TEST(EntryTransitions, ComingBackWhileFoldingUnfoldsFromWhereItIs) {
  EntryRig rig;
  rig.shown = {"a", "b", "c"};
  rig.sync({"a", "c"});
  // 96 ms of the 300 ms fold, which leaves the value between the two ends.
  for (int i = 0; i < 6; ++i) rig.clock.pump(std::chrono::milliseconds(16));
  AnimationController* fold = rig.transitions.animationOf("b");
  ASSERT_NE(fold, nullptr);
  const double mid = fold->value();
  ASSERT_GT(mid, 0.0);
  ASSERT_LT(mid, 1.0);
  EXPECT_EQ(rig.sync({"a", "b", "c"}), (std::vector<QString>{"a", "b", "c"}));
  EXPECT_FALSE(rig.transitions.isLeaving("b"));
  // The same controller turns round, so the pointer stays good and the value goes on from mid.
  EXPECT_EQ(rig.transitions.animationOf("b"), fold);
  EXPECT_NEAR(fold->value(), mid, 1e-9);
  rig.settle();
  EXPECT_DOUBLE_EQ(fold->value(), 1.0);
  EXPECT_TRUE(rig.left.empty());
}

TEST(EntryTransitions, NewEntriesUnfoldAndZeroDurationStillReportsLeft) {
  EntryRig rig;
  rig.shown = {"a"};
  rig.sync({"a", "n"});
  ASSERT_NE(rig.transitions.animationOf("n"), nullptr);
  EXPECT_DOUBLE_EQ(rig.transitions.animationOf("n")->value(), 0.0);
  rig.settle();
  // An entry that has unfolded keeps its controller, unlike one that has left.
  EXPECT_DOUBLE_EQ(rig.transitions.animationOf("n")->value(), 1.0);
  // Reduced motion: the fold takes no time and the key still leaves.
  rig.sync({"n"}, Duration{});
  rig.settle();
  EXPECT_EQ(rig.left, (std::vector<QString>{"a"}));
}

TEST(EntryTransitions, KeepLeavingTable) {
  struct Case {
    std::vector<int> previous, next, expected;
  };
  const std::vector<Case> cases = {
      {{1, 2, 3, 4}, {1, 4}, {1, 2, 3, 4}},
      {{1, 2, 3}, {1}, {1, 2, 3}},
      {{1, 2, 3}, {3, 9}, {1, 2, 3, 9}},
      {{1, 2}, {}, {1, 2}},
  };
  for (const Case& c : cases) {
    // In the third case 1 and 2 stay ahead of 3, the survivor that followed them, and the new 9
    // comes after it.
    EXPECT_EQ(keepLeaving(c.previous, c.next, [](int v) { return v; }), c.expected);
  }
}

}  // namespace
}  // namespace orvia
