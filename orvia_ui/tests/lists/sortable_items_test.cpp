/*
 * Checks how list rows switch into and out of sort mode, from the plain progress and layout
 * functions up to whole rows whose trailing content gives way to a drag handle. Tests with motion
 * install a FakeFrameClock through FrameClockOverride before they create widgets and then pump it
 * by hand, so the animation stands at a known place when it is checked. The reorder list and the
 * sort mode are provided on a host widget, and handles and items placed under that host find them
 * there. The list used here records requests without carrying them out.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <vector>

#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/lists/selectable_row.h"
#include "orvia_ui/lists/sortable_items.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/tests/lists/list_test_support.h"

namespace orvia {
namespace {

// A reorderable list that records what rows ask of it.
class RecordingReorderList : public ReorderableList {
 public:
  // Appends to starts and kinds together, so the same position in both describes the same drag.
  void startItemDragReorder(std::size_t index, const PointerEvent& down) override {
    starts.push_back(index);
    kinds.push_back(down.kind);
  }
  void reorderPointer(const PointerEvent& event) override { pointers.push_back(event.type); }
  std::size_t reorderItemCount() const override { return count; }
  void reorderItem(std::size_t from, std::size_t to) override { moves.emplace_back(from, to); }
  void revealItem(std::size_t index, bool atEnd) override { reveals.emplace_back(index, atEnd); }
  // With three rows the valid indices are 0 to 2; the keyboard test relies on this for its checks
  // at both ends of the list.
  std::size_t count = 3;
  std::vector<std::size_t> starts;
  std::vector<PointerKind> kinds;
  std::vector<PointerEvent::Type> pointers;
  std::vector<std::pair<std::size_t, std::size_t>> moves;
  std::vector<std::pair<std::size_t, bool>> reveals;
};

// Trailing content with a fixed size hint. Its strong focus policy gives the slot something to
// take away and restore, and its solid red makes it recognisable in a grabbed picture.
class FixedBox : public QWidget {
 public:
  explicit FixedBox(QSize size) : size_(size) { setFocusPolicy(Qt::StrongFocus); }
  QSize sizeHint() const override { return size_; }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }

 private:
  QSize size_;
};

TEST(SortableSlot, ProgressOfEnteringAndLeaving) {
  struct Case {
    const char* name;
    bool sorting;
    // Leaving runs t from 1 down to 0, so a share of the way back is 1 - t: 45 % is t = 0.55, and
    // 20 % is t = 0.8.
    double t;
    // A negative number leaves that value unchecked: at t = 0.2 while entering, only the scale is
    // compared.
    double width, scale, handle;
  };
  // Entering: content gone by 20 %, width done by half, handle in at the end. Leaving (t falls):
  // handle out in the first 45 % of the way back, width back between 20 % and 80 %, content
  // back from 40 % on.
  const std::vector<Case> cases = {
      {"entering start", true, 0.0, 0.0, 1.0, 0.0},
      {"entering content shrunk", true, 0.2, -1, 0.0, -1},
      {"entering width done", true, 0.5, 1.0, 0.0, -1},
      {"entering end", true, 1.0, 1.0, 0.0, 1.0},
      {"leaving start", false, 1.0, 1.0, 0.0, 1.0},
      {"leaving handle out", false, 0.55, -1, -1, 0.0},
      {"leaving width unmoved at 20 %", false, 0.8, 1.0, 0.0, -1},
      {"leaving content still hidden at 40 %", false, 0.6, -1, 0.0, -1},
      {"leaving width back at 80 %", false, 0.2, 0.0, -1, 0.0},
      {"leaving end", false, 0.0, 0.0, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    const SortableSlotProgress p = sortableSlotProgress(c.t, c.sorting);
    if (c.width >= 0) EXPECT_NEAR(p.width, c.width, 1e-9) << c.name;
    if (c.scale >= 0) EXPECT_NEAR(p.scale, c.scale, 1e-9) << c.name;
    if (c.handle >= 0) EXPECT_NEAR(p.handle, c.handle, 1e-9) << c.name;
  }
  // The handle springs past its place on the way in; the content overshoots on the way back.
  double handleMax = 0, scaleMax = 0;
  // Steps of 0.005 over the whole range catch the peaks, which the table above cannot show because
  // both curves come to rest at 1.
  for (int i = 0; i <= 200; ++i) {
    handleMax = std::max(handleMax, sortableSlotProgress(i / 200.0, true).handle);
    scaleMax = std::max(scaleMax, sortableSlotProgress(i / 200.0, false).scale);
  }
  EXPECT_GT(handleMax, 1.01);
  EXPECT_GT(scaleMax, 1.01);
}

TEST(SortableSlot, ChildrenStandAtTheEndSide) {
  const QSizeF trailing(30, 20), handle(48, 48);
  // The width is interpolated, 30 + (48 - 30) * 0.5 = 39, while the height is the larger of the
  // two, 48. Both children end at the right edge, at 39 - 30 = 9 and 39 - 48 = -9, and the content
  // is centred vertically at (48 - 20) / 2 = 14.
  const SortableSlotLayout ltr = layoutSortableSlot(trailing, handle, 0.5, false);
  EXPECT_EQ(ltr.size, QSizeF(39, 48));
  EXPECT_EQ(ltr.trailing, QPointF(9, 14));
  EXPECT_EQ(ltr.handle, QPointF(-9, 0));
  EXPECT_EQ(ltr.widthProgress, 0.5);
  // Right to left, the end side is the left edge, so both x become 0 and the vertical centring
  // stays.
  const SortableSlotLayout rtl = layoutSortableSlot(trailing, handle, 0.5, true);
  EXPECT_EQ(rtl.trailing, QPointF(0, 14));
  EXPECT_EQ(rtl.handle, QPointF(0, 0));
  // Equal widths record no width progress (nothing to lay out again); no handle, the content.
  EXPECT_FALSE(layoutSortableSlot(QSizeF(48, 30), handle, 0.3, false).widthProgress.has_value());
  // With no handle the progress of 0.7 has no effect: the slot is the content's own 30 by 20.
  const SortableSlotLayout alone = layoutSortableSlot(trailing, std::nullopt, 0.7, false);
  EXPECT_EQ(alone.size, trailing);
  EXPECT_FALSE(alone.handle.has_value());
}

// Holds one slot in a shown host under a fake clock. Member order matters: the clock is built
// before the override that takes it, and the host, with the slot as its child, is destroyed before
// either of them.
struct TrailingRig {
  explicit TrailingRig(QSize trailingSize, bool sorting = false) : override(clock) {
    // An empty size asks for a slot without content, so content is null in such a rig.
    content = trailingSize.isEmpty() ? nullptr : new FixedBox(trailingSize);
    slot = new SortableTrailing({1, sorting}, content, &host);
    host.resize(300, 80);
    // A Qt widget counts as visible only when its ancestors are shown too, so the isVisible checks
    // need this.
    host.show();
  }
  // No layout manages the slot, so once the motion ends it must be given its new hint by hand;
  // childAt and grab work on the actual size, not on the hint.
  void settle() {
    clock.pumpUntilIdle();
    slot->resize(slot->sizeHint());
  }
  FakeFrameClock clock;
  FrameClockOverride override;
  QWidget host;
  FixedBox* content;
  SortableTrailing* slot;
};

TEST(SortableTrailing, SortModeSwapsTheContentForTheHandleAndBack) {
  TrailingRig rig(QSize(100, 24));
  EXPECT_EQ(rig.slot->handle(), nullptr);
  EXPECT_EQ(rig.slot->sizeHint(), QSize(100, 24));
  rig.slot->resize(rig.slot->sizeHint());
  // Queries the interface again at each call, so the answer reflects the present state; a missing
  // interface counts as out of the tree as well.
  const auto inAccessibilityTree = [&]() {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(rig.content);
    return a && !a->state().invisible;
  };
  EXPECT_TRUE(inAccessibilityTree());
  rig.slot->setItem({1, true});
  ASSERT_NE(rig.slot->handle(), nullptr);
  // Focus and mouse input are gone before a single frame has run, so the content cannot be used
  // while it shrinks.
  EXPECT_EQ(rig.content->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(rig.content->testAttribute(Qt::WA_TransparentForMouseEvents));
  // Out of the accessibility tree at once, while its picture shrinks away where it stood.
  EXPECT_FALSE(inAccessibilityTree());
  rig.clock.pump(milliseconds(16));
  EXPECT_EQ(rig.slot->grab().toImage().pixelColor(30, 12), QColor(Qt::red));
  rig.clock.pump(milliseconds(160));
  // Strictly between the content's 100 and the handle's 48, which shows that the width moves
  // gradually instead of jumping.
  const int widthMidway = rig.slot->sizeHint().width();
  EXPECT_LT(widthMidway, 100);
  EXPECT_GT(widthMidway, 48);
  rig.settle();
  EXPECT_DOUBLE_EQ(rig.slot->value(), 1.0);
  EXPECT_EQ(rig.slot->sizeHint(), QSize(48, 48));
  // Only the handle is hit where the content stood; the shrunk content is gone from view.
  EXPECT_EQ(rig.slot->childAt(QPoint(24, 24)), rig.slot->handle());
  EXPECT_FALSE(rig.content->isVisible());
  EXPECT_NE(rig.slot->grab().toImage().pixelColor(4, 24), QColor(Qt::red));
  const int relayouts = rig.slot->relayoutCount();
  EXPECT_GT(relayouts, 0);

  rig.slot->setItem({1, false});
  EXPECT_NE(rig.slot->handle(), nullptr);  // it slides out first
  EXPECT_TRUE(inAccessibilityTree());  // back at once, though it has not grown back yet
  rig.settle();
  EXPECT_EQ(rig.slot->handle(), nullptr);
  EXPECT_EQ(rig.slot->sizeHint(), QSize(100, 24));
  // The policy must be the one FixedBox set before sorting began, not a default.
  EXPECT_EQ(rig.content->focusPolicy(), Qt::StrongFocus);
  EXPECT_FALSE(rig.content->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(rig.content->isVisible());
  EXPECT_EQ(rig.slot->childAt(QPoint(50, 12)), rig.content);
}

TEST(SortableTrailing, WidthOnlyMovesWhenTheWidthsDiffer) {
  struct Case {
    const char* name;
    // A default QSize counts as empty, so the first case has no content and its slot starts at 0
    // by 0.
    QSize trailing;
    QSize startHint;
    bool relayouts;
  };
  const std::vector<Case> cases = {
      {"no trailing content grows from nothing", QSize(), QSize(0, 0), true},
      {"content as wide as the handle only repaints", QSize(48, 30), QSize(48, 30), false},
  };
  for (const Case& c : cases) {
    TrailingRig rig(c.trailing);
    EXPECT_EQ(rig.slot->sizeHint(), c.startHint) << c.name;
    rig.slot->setItem({1, true});
    rig.settle();
    EXPECT_EQ(rig.slot->sizeHint().width(), 48) << c.name;
    // Only a change of width should count as a relayout: from 0 to 48 the count rises, from 48 to
    // 48 it must stay at 0, although the content is 30 high and the handle 48.
    EXPECT_EQ(rig.slot->relayoutCount() > 0, c.relayouts) << c.name;
  }
}

TEST(SortableTrailing, LeavingMidwayTurnsBackFromWhereItStands) {
  TrailingRig rig(QSize(100, 24));
  rig.slot->setItem({1, true});
  rig.clock.pump(milliseconds(16));
  rig.clock.pump(milliseconds(200));
  const double at = rig.slot->value();
  // Stops the test if the pumps ever land near either end of the motion, where turning back would
  // prove nothing.
  ASSERT_GT(at, 0.1);
  ASSERT_LT(at, 0.9);
  rig.slot->setItem({1, false});
  EXPECT_DOUBLE_EQ(rig.slot->value(), at);
  rig.clock.pump(milliseconds(16));
  // The first frame after the turn need not move yet, so an unchanged value is allowed.
  EXPECT_LE(rig.slot->value(), at);
  rig.settle();
  EXPECT_DOUBLE_EQ(rig.slot->value(), 0.0);
  // Created while sorting: the handle shows at once, with no motion.
  TrailingRig sorting(QSize(100, 24), true);
  // No frame is pumped for this rig, so handle, value and size must be right straight from the
  // constructor.
  EXPECT_NE(sorting.slot->handle(), nullptr);
  EXPECT_DOUBLE_EQ(sorting.slot->value(), 1.0);
  EXPECT_FALSE(sorting.slot->isAnimating());
  EXPECT_EQ(sorting.slot->sizeHint(), QSize(48, 48));
}

TEST(SortableTrailing, RightToLeftHandleSlidesInFromTheLeft) {
  // Content as wide as the handle keeps the slot at 48, so the negative x checked below comes from
  // the slide and not from a changing width.
  TrailingRig rig(QSize(48, 48));
  rig.host.setLayoutDirection(Qt::RightToLeft);
  rig.slot->resize(48, 48);
  rig.slot->setItem({1, true});
  rig.clock.pump(milliseconds(16));
  rig.clock.pump(milliseconds(60));
  ASSERT_NE(rig.slot->handle(), nullptr);
  EXPECT_LT(rig.slot->handle()->x(), 0);  // still partly out, to the left
  EXPECT_EQ(rig.content->x(), 0);
  rig.settle();
  EXPECT_EQ(rig.slot->handle()->x(), 0);
}

// Sends the key straight to the widget, so neither focus nor an active window is needed and the
// result can be checked as soon as this returns. With repeat set, the event counts as the
// auto-repeat of a held key.
void handleKey(QWidget* w, int key, QEvent::Type type = QEvent::KeyPress, bool repeat = false) {
  QKeyEvent e(type, key, Qt::NoModifier, QString(), repeat);
  QCoreApplication::sendEvent(w, &e);
}

TEST(SortHandle, KeyboardGrabMovesTheRowWithinTheList) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  QWidget host;
  RecordingReorderList list;
  ReorderableList::provide(&host, &list);
  auto* handle = new SortHandle(0, &host);
  using Moves = std::vector<std::pair<std::size_t, std::size_t>>;

  handleKey(handle, Qt::Key_Down);  // not grabbed: ignored
  EXPECT_TRUE(list.moves.empty());
  handleKey(handle, Qt::Key_Space);
  ASSERT_TRUE(handle->grabbed());
  handleKey(handle, Qt::Key_Space, QEvent::KeyRelease);
  handleKey(handle, Qt::Key_Space, QEvent::KeyPress, true);  // repeats change nothing
  EXPECT_TRUE(handle->grabbed());
  handleKey(handle, Qt::Key_Up);  // the first row cannot go up
  // Sent while the handle is grabbed, so the empty list of moves shows that sideways keys ask for
  // nothing.
  handleKey(handle, Qt::Key_Left);
  handleKey(handle, Qt::Key_Right);
  EXPECT_TRUE(list.moves.empty());
  handleKey(handle, Qt::Key_Down);
  EXPECT_EQ(list.moves, (Moves{{0, 1}}));
  // The test stands in for the owner here, since the recording list applies nothing; the next Down
  // then counts from 1 and asks for 1 to 2.
  handle->setIndex(1);  // the owner applied the move
  // A held Down key goes on moving the row, unlike a held Space, whose repeats must not toggle the
  // grab off.
  handleKey(handle, Qt::Key_Down, QEvent::KeyPress, true);
  handle->setIndex(2);
  handleKey(handle, Qt::Key_Down);  // the last row cannot go down
  EXPECT_EQ(list.moves, (Moves{{0, 1}, {1, 2}}));
  // Escape only lets go: the count of two below shows that it asks for no move back and that Up is
  // ignored afterwards.
  handleKey(handle, Qt::Key_Escape);
  EXPECT_FALSE(handle->grabbed());
  handleKey(handle, Qt::Key_Up);
  EXPECT_EQ(list.moves.size(), 2u);
  // Enter grabs too; losing focus lets go.
  handleKey(handle, Qt::Key_Return);
  EXPECT_TRUE(handle->grabbed());
  // The host is not shown in this test, so the loss of focus is sent as an event instead of
  // happening by itself.
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(handle, &out);
  EXPECT_FALSE(handle->grabbed());

  AccessibleNode node = handle->accessibleNode();
  EXPECT_EQ(node.role, QAccessible::Button);
  EXPECT_EQ(node.name, QStringLiteral("Sort"));
  // Without a list a grabbed handle moves nothing.
  SortHandle alone(0);
  handleKey(&alone, Qt::Key_Space);
  handleKey(&alone, Qt::Key_Down);
  EXPECT_EQ(list.moves.size(), 2u);
}

TEST(SortHandle, FillFollowsFocusAndGrab) {
  // The first argument is the grab, the second the focus; a grab outweighs focus, 0.16 against
  // 0.12.
  EXPECT_DOUBLE_EQ(sortHandleFillOpacity(false, false), 0.0);
  EXPECT_DOUBLE_EQ(sortHandleFillOpacity(false, true), 0.12);
  EXPECT_DOUBLE_EQ(sortHandleFillOpacity(true, true), 0.16);
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  SortHandle handle(0);
  handleKey(&handle, Qt::Key_Space);
  // Lets the clock go idle first, so that the opacity read is the resting one.
  clock.pumpUntilIdle();
  EXPECT_DOUBLE_EQ(handle.fillOpacity(), 0.16);
}

TEST(ReorderDragStart, MouseLiftsOnMoveTouchAfterResting) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  // Shared by the three starts below, so the totals run on: 1 after the mouse, 2 after the resting
  // touch, still 2 after the one that gave up.
  int lifts = 0;
  PointerEvent down;
  down.position = QPointF(10, 10);

  down.kind = PointerKind::mouse;
  ReorderDragStart mouse(clock, down, [&] { ++lifts; });
  // 20 px across with no vertical travel does not lift. The next move goes a single pixel down,
  // from 10 to 11, and that is enough for a mouse.
  mouse.move(QPointF(30, 10));  // sideways only
  EXPECT_EQ(mouse.state(), ReorderDragStart::State::waiting);
  mouse.move(QPointF(30, 11));
  EXPECT_EQ(mouse.state(), ReorderDragStart::State::lifted);
  EXPECT_EQ(lifts, 1);

  down.kind = PointerKind::touch;
  ReorderDragStart rest(clock, down, [&] { ++lifts; });
  clock.pump(milliseconds(16));
  // 4 across and 6 down, about 7.2 px in all, must not cancel the wait.
  rest.move(QPointF(14, 16));  // inside the slop
  clock.pump(milliseconds(300));
  EXPECT_EQ(rest.state(), ReorderDragStart::State::waiting);
  // Touch lifts by time: after 16 + 300 = 316 ms it was still waiting, and 200 ms more must carry
  // it past the delay.
  clock.pump(milliseconds(200));
  EXPECT_EQ(rest.state(), ReorderDragStart::State::lifted);
  EXPECT_EQ(lifts, 2);

  ReorderDragStart wander(clock, down, [&] { ++lifts; });
  clock.pump(milliseconds(16));
  wander.move(QPointF(10, 40));  // a scroll, before the delay
  EXPECT_EQ(wander.state(), ReorderDragStart::State::gaveUp);
  clock.pumpUntilIdle();
  // Giving up is final. This pump alone is longer than the 516 ms that lifted the resting touch,
  // so a delay left running would show as a third lift.
  clock.pump(milliseconds(600));
  EXPECT_EQ(wander.state(), ReorderDragStart::State::gaveUp);
  EXPECT_EQ(lifts, 2);
}

TEST(SortableItem, PublishesItsPlaceAndStartsDragsOnlyWhileSorting) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  QWidget host;
  RecordingReorderList list;
  ReorderableList::provide(&host, &list);
  // Provided before the item is created, so the item begins outside sort mode; providing a new
  // value on the same host later switches the item already below it.
  SortModeScope::provide(&host, false);
  auto* title = new QLabel("Row");
  auto* row = new DecorationListItem(title);
  row->row()->setTrailing(new FixedBox(QSize(100, 24)));
  auto* item = new SortableItem(2, row, &host);
  host.resize(360, 80);
  item->setGeometry(0, 0, 360, 56);
  host.show();

  // The lookup starts at the label inside the row and reaches the item around it, so row content
  // needs no pointer to its SortableItem.
  EXPECT_EQ(SortableItem::maybeOf(title), (SortableItemState{2, false}));
  EXPECT_FALSE(SortableItem::isSorting(title));
  ASSERT_NE(row->row()->sortableTrailing(), nullptr);
  listtest::sendListMouse(title, QEvent::MouseButtonPress, QPointF(5, 5));
  listtest::sendListMouse(title, QEvent::MouseButtonRelease, QPointF(5, 5));
  EXPECT_TRUE(list.starts.empty());

  SortModeScope::provide(&host, true);
  EXPECT_TRUE(SortableItem::isSorting(title));
  EXPECT_TRUE(row->row()->sortableTrailing()->item().sorting);
  EXPECT_NE(row->row()->sortableTrailing()->handle(), nullptr);
  // Anywhere on the row, not only the handle.
  listtest::sendListMouse(title, QEvent::MouseButtonPress, QPointF(5, 5));
  listtest::sendListMouse(title, QEvent::MouseMove, QPointF(5, 30));
  listtest::sendListMouse(title, QEvent::MouseButtonRelease, QPointF(5, 30));
  // One start with the row's index, then the move and the release arrive through reorderPointer.
  // The press is not repeated there, as it travels with the start.
  EXPECT_EQ(list.starts, std::vector<std::size_t>{2});
  EXPECT_EQ(list.kinds, std::vector<PointerKind>{PointerKind::mouse});
  EXPECT_EQ(list.pointers, (std::vector<PointerEvent::Type>{PointerEvent::Type::move, PointerEvent::Type::up}));
  // A new index must reach both the lookup from the content and the handle already shown, or a
  // later drag or key would name the old row.
  item->setIndex(4);
  EXPECT_EQ(SortableItem::maybeOf(title)->index, 4u);
  EXPECT_EQ(row->row()->sortableTrailing()->handle()->index(), 4u);

  SortModeScope::provide(&host, false);
  // The handle slides out before it is removed, so the motion has to finish before the check for
  // null.
  clock.pumpUntilIdle();
  EXPECT_EQ(row->row()->sortableTrailing()->handle(), nullptr);
  listtest::sendListMouse(title, QEvent::MouseButtonPress, QPointF(5, 5));
  EXPECT_EQ(list.starts.size(), 1u);
}

TEST(SortableItem, SelectableRowShowsTheHandleInPlaceOfItsCheckBox) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  QWidget host;
  // Sort mode is on before the item exists, so the handle stands in place at once and the hit test
  // below needs no pumped frame.
  SortModeScope::provide(&host, true);
  SelectedDecorationListItemConfig c;
  auto* subtitle = new QLabel("2 issues");
  auto* row = new SelectedDecorationListItem(new QLabel("Rule"), c, nullptr, subtitle);
  // As its parent, the inner row is also what deletes the subtitle.
  EXPECT_EQ(subtitle->parentWidget(), row->row());
  auto* item = new SortableItem(0, row, &host);
  host.resize(360, 80);
  item->setGeometry(0, 0, 360, 56);
  host.show();
  SortableTrailing* slot = row->row()->sortableTrailing();
  ASSERT_NE(slot, nullptr);
  // The slot holds the row's own check box instead of replacing it; sorting only puts it out of
  // reach, by focus and by mouse.
  EXPECT_EQ(slot->trailing(), row->checkBox());
  EXPECT_NE(slot->handle(), nullptr);
  EXPECT_EQ(row->checkBox()->focusPolicy(), Qt::NoFocus);
  // The middle of the 48 by 48 handle, where a press must meet the handle and not the check box.
  EXPECT_EQ(slot->childAt(QPoint(24, 24)), slot->handle());
}

}  // namespace
}  // namespace orvia
