/*
 * Drives AnimatedEntries on a hand-pumped clock and checks how entries fold away and come back.
 * The rig hands over a whole key list through set, pumps frames, and lays the widget out again
 * before a height or a place is read; without that step the geometry would be that of an earlier
 * frame. Places reach the tests through the applyPosition callback, kept per widget. The last test
 * checks the bare curves and needs no clock.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <map>

#include "orvia_ui/lists/animated_entries.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace orvia {
namespace {

class EntryBlock : public QWidget {
 public:
  QSize sizeHint() const override { return {200, 40}; }
};

// clock is declared before override and both before host, so on teardown the widgets go first,
// while the clock they run on still exists.
struct EntriesRig {
  EntriesRig() : override(clock) {
    entries = new AnimatedEntries(true, &host);
    entries->applyPosition = [this](QWidget* w, ItemPosition p) { positions[w] = p; };
    host.resize(200, 400);
    host.show();
  }
  QWidget* block(const QString& key) {
    // One widget serves a key for as long as the rig lives, so a key that returns mid-fold hands
    // over the block that is still folding.
    if (!widgets.count(key)) widgets[key] = new EntryBlock;
    return widgets[key];
  }
  void set(const std::vector<QString>& keys) {
    std::vector<AnimatedEntries::Entry> list;
    for (const QString& k : keys) list.push_back({k, block(k)});
    entries->setEntries(list);
    settleLayout();
  }
  void settleLayout() {
    // No layout manages entries inside host, so the rig itself gives it the height it asks for at
    // width 200, after the pending events are delivered.
    QCoreApplication::sendPostedEvents();
    entries->resize(200, entries->heightForWidth(200));
  }
  void frames(int n, int ms = 16) {
    for (int i = 0; i < n; ++i) clock.pump(milliseconds(ms));
    settleLayout();
  }
  int heightOf(const QString& key) { return entries->transitionOf(key)->height(); }
  FakeFrameClock clock;
  FrameClockOverride override;
  QWidget host;
  AnimatedEntries* entries;
  std::map<QString, QWidget*> widgets;
  std::map<QWidget*, ItemPosition> positions;
};

TEST(AnimatedEntries, RemovedEntryFoldsAtItsPlaceAndComesBackFromWhereItIs) {
  EntriesRig rig;
  rig.set({"a", "b", "c"});
  // The first entries show fully, with no motion.
  EXPECT_EQ(rig.entries->transitions().animationOf("a"), nullptr);
  EXPECT_EQ(rig.entries->heightForWidth(200), 120);
  EXPECT_EQ(rig.positions[rig.widgets["a"]], ItemPosition::start);

  rig.set({"a", "c"});
  EXPECT_EQ(rig.entries->shownKeys(), (std::vector<QString>{"a", "b", "c"}));  // b stays between
  EXPECT_TRUE(rig.entries->transitionOf("b")->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(rig.positions[rig.widgets["a"]], ItemPosition::start);
  // The leaving b no longer counts for the places: a and c are start and end of a group of two,
  // though b still stands between them.
  EXPECT_EQ(rig.positions[rig.widgets["c"]], ItemPosition::end);
  rig.frames(1);
  rig.frames(6);  // about a third of the fold
  const int midway = rig.heightOf("b");
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 40);
  EXPECT_EQ(rig.entries->transitionOf("c")->y(), 40 + midway);

  // Back before the fold ended: it opens again from its current height and never leaves.
  rig.set({"a", "b", "c"});
  EXPECT_FALSE(rig.entries->transitions().isLeaving("b"));
  rig.frames(1);
  // Equal is allowed because heights are whole pixels and one frame may not add one.
  EXPECT_GE(rig.heightOf("b"), midway);
  rig.clock.pumpUntilIdle();
  rig.settleLayout();
  EXPECT_EQ(rig.heightOf("b"), 40);
  EXPECT_EQ(rig.entries->shownKeys().size(), 3u);

  // Gone for good: dropped after the fold; the survivor alone is the whole group.
  rig.set({"c"});
  EXPECT_EQ(rig.positions[rig.widgets["c"]], ItemPosition::startAndEnd);
  rig.clock.pumpUntilIdle();
  rig.settleLayout();
  EXPECT_EQ(rig.entries->shownKeys(), (std::vector<QString>{"c"}));
  EXPECT_EQ(rig.entries->heightForWidth(200), 40);
}

TEST(AnimatedEntries, SectionHeadsOnlyWhileItHasEntries) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  std::unique_ptr<QWidget> made(generateAnimatedSection({{"a", new EntryBlock}}, QStringLiteral("Members"), QStringLiteral("Note")));
  auto* section = dynamic_cast<AnimatedSection*>(made.get());
  ASSERT_NE(section, nullptr);
  // isHidden reads the widget's own flag; isVisible would be false in any case, as the section is
  // never shown.
  EXPECT_FALSE(section->header()->isHidden());
  EXPECT_FALSE(section->footer()->isHidden());
  EXPECT_EQ(section->entries()->transitions().animationOf("a"), nullptr);  // shown at once
  section->setEntries({});
  EXPECT_TRUE(section->header()->isHidden());
  EXPECT_TRUE(section->footer()->isHidden());
  EXPECT_TRUE(section->entries()->transitions().isLeaving("a"));
}

TEST(AnimatedEntries, EntryShapeAndUnfoldFanOut) {
  EXPECT_DOUBLE_EQ(entryTransitionFade(0.5), 0.0);
  EXPECT_DOUBLE_EQ(entryTransitionFade(0.75), 0.5);
  EXPECT_DOUBLE_EQ(entryTransitionSize(1.0), 1.0);
  // A group of 4: outer rows fade over 0.375..0.875, the middle ones over 0.125..0.625.
  struct Case {
    int index;
    double begin, end;
  };
  // Row 0 is half opaque at 0.625, the middle of 0.375 to 0.875; row 1 is there already at 0.375.
  for (const Case c : {Case{0, 0.375, 0.875}, Case{1, 0.125, 0.625}, Case{2, 0.125, 0.625}, Case{3, 0.375, 0.875}}) {
    EXPECT_DOUBLE_EQ(UnfoldEntryTransition::opacityAt(c.begin, c.index, 4), 0.0) << c.index;
    EXPECT_DOUBLE_EQ(UnfoldEntryTransition::opacityAt((c.begin + c.end) / 2, c.index, 4), 0.5) << c.index;
    EXPECT_DOUBLE_EQ(UnfoldEntryTransition::opacityAt(c.end, c.index, 4), 1.0) << c.index;
  }
  EXPECT_DOUBLE_EQ(UnfoldEntryTransition::shiftAt(0, 0), -0.5);  // half a row above the group
  // Row 3 rests three rows down, so a shift of -3.5 puts it half a row above the group, the same
  // start as row 0.
  EXPECT_DOUBLE_EQ(UnfoldEntryTransition::shiftAt(0, 3), -3.5);
  EXPECT_DOUBLE_EQ(UnfoldEntryTransition::shiftAt(1, 3), 0.0);
}

}  // namespace
}  // namespace orvia
