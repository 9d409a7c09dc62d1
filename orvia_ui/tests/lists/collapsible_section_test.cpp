/*
 * Tests the foldable groups of a list, from header taps down to the geometry of single rows. A
 * closed group adds one item, its header; while it moves it adds one block that stands for its
 * rows, and once open it adds the rows themselves, so item indices shift as groups open and close.
 * The harness joins the groups to a real list view on a fake clock, and a frame means a pump
 * followed by a layout. Later tests call the position, separator and row layout functions
 * directly, then check keyboard, accessibility and header painting.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "orvia_ui/lists/animated_entries.h"
#include "orvia_ui/lists/collapsible_section.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/tests/lists/list_test_support.h"

namespace orvia {
namespace {

// One entry per painted row, with the painter's opacity at that moment, so fading can be checked
// without reading pixels.
struct PaintedRow {
  int row;
  ItemPosition position;
  QRectF rect;
  double opacity;
};

// The extent is 56 whatever the width, which lets the tests work out block heights as 56 times the
// row count. Painting draws nothing and just records; with no painted list set it does nothing.
class GroupRow : public ListItem {
 public:
  double layout(double) override { return 56; }
  void paint(QPainter& p, const QRectF& r) const override {
    if (painted) painted->push_back({row, position, r, p.opacity()});
  }
  int row = -1;
  ItemPosition position = ItemPosition::middle;
  std::vector<PaintedRow>* painted = nullptr;
};

// Declaration order matters: groups is given the clock, the look and a builder that uses this
// harness, and view is given groups, so each is declared after what it refers to and destroyed
// before it.
struct GroupsHarness {
  GroupsHarness()
      : override(clock),
        groups(clock, &look,
               [this](int, int j, ItemPosition position, std::unique_ptr<ListItem> recycled) {
                 // The cast is unchecked and relies on the builder being handed back nothing but
                 // rows it made itself. release passes ownership on, and a null item stays null,
                 // so a new row is made below.
                 std::unique_ptr<GroupRow> row(static_cast<GroupRow*>(recycled.release()));
                 if (!row) row = std::make_unique<GroupRow>();
                 row->row = j;
                 row->position = position;
                 row->painted = &painted;
                 ++rowBuilds;
                 return row;
               }),
        view(groups) {
    groups.setScreenHeight(900);
    // The callbacks are not set yet at this point, which is why the constructor calls dataChanged
    // itself further down.
    groups.setGroups({{"a", "Alpha", 500}, {"b", "Beta", 3}, {"c", "Gamma", 1}, {"d", "Delta", 40}});
    groups.onRowsChanged = [this]() { view.dataChanged(); };
    // A tick changes extents but not the number of items, so a new layout is enough; a change of
    // rows needs dataChanged.
    groups.onMotionTick = [this]() { view.markNeedsLayout(); };
    view.resize(400, 900);
    view.dataChanged();
    view.layoutIfNeeded();
  }
  double headerTop(const QString& key) {
    view.layoutIfNeeded();
    const auto index = groups.headerIndex(key);
    const auto rect = index ? view.itemRect(*index) : std::nullopt;
    // A key with no header or a header that is not laid out gives -1e9. Callers that may lose
    // sight of the header compare with -1e8 before they use the value.
    return rect ? rect->top() : -1e9;
  }
  void frame(int ms) {
    // The layout follows the pump so that rects read afterwards belong to this frame.
    clock.pump(std::chrono::milliseconds(ms));
    view.layoutIfNeeded();
  }
  FakeFrameClock clock;
  FrameClockOverride override;
  ListLook look;
  int rowBuilds = 0;
  std::vector<PaintedRow> painted;
  SliverCollapsibleGroups groups;
  OrviaListView view;
};

TEST(CollapsibleGroups, UnfoldsOnTheClockAndBuildsOneScreen) {
  GroupsHarness h;
  EXPECT_EQ(h.groups.itemCount(), 4u);  // headers only
  const double betaBefore = h.headerTop("b");
  const double alphaTop = h.headerTop("a");
  ASSERT_TRUE(h.groups.handleTap(*h.groups.headerIndex("a")));
  // Four headers and one block: Alpha's 500 rows do not count as items until the motion ends.
  EXPECT_EQ(h.groups.itemCount(), 5u);  // the unfolding block
  EXPECT_FALSE(h.groups.itemAt(1)) << "the unfolding block is no item";
  h.view.layoutIfNeeded();
  // 900 / 48 is 18.75, which gives 18 + 1 = 19 rows built out of 500.
  EXPECT_EQ(h.rowBuilds, 19);  // floor(900 / 48) + 1 rows during the motion
  std::vector<double> betaTops;
  h.frame(0);  // the motion's first frame
  for (int t = 0; t < 16; ++t) {
    h.frame(16);
    if (h.headerTop("b") > -1e8) betaTops.push_back(h.headerTop("b"));  // until it leaves the window
    EXPECT_DOUBLE_EQ(h.headerTop("a"), alphaTop) << t;
  }
  // Beta's header moves down monotonically while Alpha's rows unfold, then the motion ends.
  for (std::size_t i = 1; i < betaTops.size(); ++i) EXPECT_GE(betaTops[i], betaTops[i - 1]);
  // The loop above accepts equal tops, so this check is what proves that Beta's header moved at
  // all.
  EXPECT_GT(betaTops.front(), betaBefore);
  h.clock.pumpUntilIdle();
  h.view.layoutIfNeeded();
  EXPECT_FALSE(h.groups.isMoving("a"));
  EXPECT_EQ(h.groups.itemCount(), 4u + 500u);
  EXPECT_DOUBLE_EQ(h.groups.openness("a"), 1.0);
  EXPECT_FALSE(h.groups.itemAt(0)) << "a header";
  EXPECT_EQ(h.groups.itemAt(1), std::make_pair(0, 0));
  // Item 0 is Alpha's header, so row 499 is item 500 and item 501 is Beta's header. A header and
  // an index past the end both give no pair.
  EXPECT_EQ(h.groups.itemAt(500), std::make_pair(0, 499));
  EXPECT_FALSE(h.groups.itemAt(501));
  EXPECT_FALSE(h.groups.itemAt(9999));
}

TEST(CollapsibleGroups, ToggleDuringMotionReversesWithoutJump) {
  GroupsHarness h;
  h.groups.toggle("b");
  h.frame(0);
  h.frame(100);
  const double mid = h.groups.openness("b");
  // The 100 ms must land inside the motion; if openness were already 0 or 1 there would be nothing
  // to turn around, so the test stops here.
  ASSERT_GT(mid, 0.0);
  ASSERT_LT(mid, 1.0);
  h.groups.toggle("b");
  EXPECT_TRUE(h.groups.isMoving("b"));
  h.frame(0);
  // The motion now runs the other way from mid. A jump to either end would miss the tolerance
  // unless mid were itself close to that end.
  EXPECT_NEAR(h.groups.openness("b"), mid, 0.1);
  h.clock.pumpUntilIdle();
  EXPECT_DOUBLE_EQ(h.groups.openness("b"), 0.0);
  // Back to the headers alone: the moving block is gone along with the motion.
  EXPECT_EQ(h.groups.itemCount(), 4u);
}

TEST(CollapsibleGroups, FoldingAboveKeepsTheViewInPlace) {
  GroupsHarness h;
  h.groups.toggle("a");
  h.groups.toggle("d");  // content below Beta, so the view is not held at its end
  h.clock.pumpUntilIdle();
  h.view.layoutIfNeeded();
  // Bring Beta's header into the middle of the view, below Alpha's last rows.
  h.view.controller().jumpToItem(*h.groups.headerIndex("b"), h.view.position());
  h.view.layoutIfNeeded();
  h.clock.pumpUntilIdle();
  h.view.layoutIfNeeded();
  // Beta's header at the top of the view: Alpha's rows are all above it.
  h.view.position().jumpTo(h.view.position().pixels() + h.headerTop("b"));
  // Adding the header's top to the scroll offset, just above, brings that header to 0; the
  // assertion below confirms it before the fold starts.
  h.clock.pumpUntilIdle();
  h.view.layoutIfNeeded();
  const double top = h.headerTop("b");
  ASSERT_NEAR(top, 0, 1e-6);
  const double pixels = h.view.position().pixels();
  h.groups.toggle("a");
  // The check comes before any frame has run, since the first layout after the toggle could
  // already move the header.
  h.view.layoutIfNeeded();
  EXPECT_NEAR(h.headerTop("b"), top, 1e-6);
  for (int t = 0; t < 20; ++t) {
    h.frame(16);
    EXPECT_NEAR(h.headerTop("b"), top, 1e-6) << t;
  }
  // Shows that the view was scrolled well into Alpha's rows before the fold. Near the top there
  // would be little above Beta to make up for.
  EXPECT_GT(pixels, 1000);
  // Alpha's header is all that is left above Beta's: the view moved to just below it.
  h.view.position().jumpTo(0);
  h.view.layoutIfNeeded();
  // Item 0 is Alpha's header. A distance of exactly its height means that Alpha's rows take up no
  // room any more.
  EXPECT_NEAR(h.headerTop("b") - h.headerTop("a"), h.view.itemRect(0)->height(), 1e-6);
  h.clock.pumpUntilIdle();
  h.view.layoutIfNeeded();
  EXPECT_FALSE(h.groups.isOpen("a"));
}

// While Beta (3 rows) unfolds, its rows fan out from half a row above the group's top, the
// middle row fading in first; unfolding or open, each row is told its place in its own group.
TEST(CollapsibleGroups, UnfoldingRowsFanOutAndKnowTheirPlace) {
  GroupsHarness h;
  h.groups.toggle("b");
  h.frame(0);
  h.frame(32);
  const double v = h.groups.openness("b");
  ASSERT_GT(v, 0.0);
  // The strict opacity comparison further down needs a moment when the middle row is ahead of the
  // outer ones, so the motion has to be still in its first half.
  ASSERT_LT(v, 0.5);
  const std::size_t block = *h.groups.headerIndex("b") + 1;
  const ListChild* child = nullptr;
  // The block is found by its index, one after Beta's header. The pointer belongs to the view's
  // current children, so it is used up before the next layout.
  for (const ListChild& c : h.view.list().children()) {
    if (c.index == block) child = &c;
  }
  ASSERT_TRUE(child && child->item);
  // The height grows in step with openness: at 0.25 the block would be 3 * 56 * 0.25 = 42 high.
  EXPECT_NEAR(child->extent, 3 * 56 * v, 1e-9);
  QImage canvas(400, 200, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&canvas);
  h.painted.clear();
  // The rect starts at 10 rather than 0 so that rows placed without regard to the block's own top
  // would be noticed.
  child->item->paint(painter, QRectF(0, 10, 400, child->extent));
  std::vector<double> opacity(3, 0.0);
  for (const PaintedRow& r : h.painted) {
    ASSERT_GE(r.row, 0);
    ASSERT_LT(r.row, 3);
    EXPECT_EQ(r.position, itemPositionIn(r.row, 3)) << r.row;
    // Row 0 at openness 0 would sit at 10 + 56 * -0.5 = -18; as the group opens, its top
    // approaches 10.
    EXPECT_NEAR(r.rect.top(), 10 + 56 * (r.row + UnfoldEntryTransition::shiftAt(v, r.row)), 1e-9) << r.row;
    EXPECT_NEAR(r.opacity, UnfoldEntryTransition::opacityAt(v, r.row, 3), 1e-9) << r.row;
    opacity[std::size_t(r.row)] = r.opacity;
  }
  EXPECT_GT(opacity[1], opacity[0]);
  EXPECT_DOUBLE_EQ(opacity[0], opacity[2]);

  h.groups.toggle("c");
  h.clock.pumpUntilIdle();
  h.view.layoutIfNeeded();
  std::vector<ItemPosition> beta, gamma;
  for (const ListChild& c : h.view.list().children()) {
    // Headers are not GroupRow and drop out here. Alpha and Delta are closed, so the rows left
    // belong to Beta if they come before Gamma's header and to Gamma otherwise.
    const auto* row = dynamic_cast<const GroupRow*>(c.item.get());
    if (!row) continue;
    (c.index < *h.groups.headerIndex("c") ? beta : gamma).push_back(row->position);
  }
  EXPECT_EQ(beta, (std::vector<ItemPosition>{ItemPosition::start, ItemPosition::middle, ItemPosition::end}));
  EXPECT_EQ(gamma, (std::vector<ItemPosition>{ItemPosition::startAndEnd}));
}

TEST(CollapsibleGroups, NotCollapsibleOpensEverythingAndIgnoresTaps) {
  GroupsHarness h;
  h.groups.setCollapsible(false);
  // Turning folding off opens the closed groups with a motion, so the full count is there only
  // once the clock is idle.
  EXPECT_TRUE(h.groups.isMoving("a"));
  h.clock.pumpUntilIdle();
  EXPECT_EQ(h.groups.itemCount(), 4u + 500u + 3u + 1u + 40u);
  // False says that the tap was not taken, and Alpha stays open.
  EXPECT_FALSE(h.groups.handleTap(0));
  EXPECT_TRUE(h.groups.isOpen("a"));
}

TEST(ItemPositions, GroupRowsGetTheirCorners) {
  EXPECT_EQ(itemPositionIn(0, 1), ItemPosition::startAndEnd);
  EXPECT_EQ(itemPositionIn(0, 3), ItemPosition::start);
  EXPECT_EQ(itemPositionIn(1, 3), ItemPosition::middle);
  EXPECT_EQ(itemPositionIn(2, 3), ItemPosition::end);
  // The first two radii are the top corners and the last two the bottom ones; a row in the middle
  // or outside a group has a different shape from these ends.
  EXPECT_EQ(listItemRadiusOf(ItemPosition::start), (ListItemRadius{24, 24, 0, 0}));
  EXPECT_EQ(listItemRadiusOf(ItemPosition::end), (ListItemRadius{0, 0, 24, 24}));
  EXPECT_EQ(listItemRadiusOf(ItemPosition::startAndEnd), (ListItemRadius{24, 24, 24, 24}));
  EXPECT_EQ(listItemRadiusOf(std::nullopt), ListItemRadius{});
  EXPECT_TRUE(itemDrawsSeparator(ItemPosition::start));
  EXPECT_TRUE(itemDrawsSeparator(ItemPosition::middle));
  EXPECT_FALSE(itemDrawsSeparator(ItemPosition::end));
  EXPECT_FALSE(itemDrawsSeparator(ItemPosition::startAndEnd));
  EXPECT_TRUE(itemDrawsSeparator(std::nullopt));
  // The same position draws its separator by default, as checked above; the extra flag turns it
  // off.
  EXPECT_FALSE(itemDrawsSeparator(ItemPosition::start, true));
}

TEST(ItemPositions, SeparatorThicknessAndAlignment) {
  // The thickness is a whole number of device pixels in logical units: one pixel at 1.5, two at
  // 2.0 and two at 3.0.
  EXPECT_NEAR(separatorThickness(1.5), 1 / 1.5, 1e-12);
  EXPECT_DOUBLE_EQ(separatorThickness(2.0), 1.0);
  EXPECT_NEAR(separatorThickness(3.0), 2 / 3.0, 1e-12);
  EXPECT_NEAR(separatorPixelOverhang(100.4), 0.4, 1e-9);
  const QRectF line = separatorRect(QSizeF(300, 56), 56, 2.0, 0.4, false);
  // The overhang of 0.4 is in device pixels, so at a ratio of 2 the line moves up by 0.2 logical
  // units.
  EXPECT_NEAR(line.bottom(), 56 - 0.2, 1e-9);
  EXPECT_DOUBLE_EQ(line.left(), 56);
  EXPECT_DOUBLE_EQ(line.right(), 286);
  const QRectF rtl = separatorRect(QSizeF(300, 56), 56, 2.0, 0, true);
  // Right to left mirrors the insets: 56 at the text side and 14 at the other give 14 to 300 - 56
  // = 244.
  EXPECT_DOUBLE_EQ(rtl.left(), 14);
  EXPECT_DOUBLE_EQ(rtl.right(), 244);
  // Either of the last two flags is enough to hide the line, as this check and the next show.
  EXPECT_FALSE(separatorShown(true, false, true));
  EXPECT_FALSE(separatorShown(true, true, false));
  EXPECT_TRUE(separatorShown(true, false, false));
}

TEST(ListRowLayout, EdgeCases) {
  ListRowInput one;
  one.width = 300;
  one.title = QSizeF(100, 20);
  auto g = computeListRowLayout(one);
  EXPECT_DOUBLE_EQ(g.size.height(), 56);
  // One line is centred in the minimum height: (56 - 20) / 2 = 18.
  EXPECT_DOUBLE_EQ(g.title.y(), 18);
  one.title = QSizeF(100, 60);
  // A title of 60 outgrows the minimum, and the row keeps 10 above and below it: 60 + 20 = 80.
  EXPECT_DOUBLE_EQ(computeListRowLayout(one).size.height(), 80);

  ListRowInput two;
  two.width = 300;
  two.minHeight = 72;
  two.title = QSizeF(100, 20);
  two.titleBaseline = 16;
  two.subtitle = QSizeF(100, 18);
  two.subtitleBaseline = 14;
  g = computeListRowLayout(two);
  // In the tall row the baselines land at 16 + 16 = 32 and 38 + 14 = 52, so the lines are placed
  // by baseline and not by their boxes.
  EXPECT_DOUBLE_EQ(g.title.y(), 16);
  EXPECT_DOUBLE_EQ(g.subtitle.y(), 38);
  EXPECT_DOUBLE_EQ(g.size.height(), 72);
  two.minHeight = 56;
  g = computeListRowLayout(two);
  EXPECT_DOUBLE_EQ(g.title.y(), 10);
  EXPECT_DOUBLE_EQ(g.subtitle.y(), 30);
  // With the lower minimum the lines are stacked: 10 of padding, 20 of title, 18 of subtitle and
  // 10 of padding make 58, which is more than 56.
  EXPECT_DOUBLE_EQ(g.size.height(), 58);

  ListRowInput sides;
  sides.width = 300;
  sides.title = QSizeF(10, 20);
  sides.leading = QSizeF(16, 16);
  sides.trailing = QSizeF(8, 8);
  g = computeListRowLayout(sides);
  EXPECT_DOUBLE_EQ(g.title.x(), 16 + 24 + 16);
  // 268 is the width of 300 less 16 on both sides. The 16-wide leading part takes 40 and the
  // 8-wide trailing part 32, which leaves 196 for the title.
  EXPECT_DOUBLE_EQ(g.titleWidth, 268 - 40 - 32);
  sides.rightToLeft = true;
  g = computeListRowLayout(sides);
  // Mirrored, the leading part ends flush with the content's right edge at 284, so it starts at
  // 268.
  EXPECT_DOUBLE_EQ(g.leading.x(), 16 + 268 - 16);
  EXPECT_DOUBLE_EQ(g.trailing.x(), 16);
  EXPECT_DOUBLE_EQ(g.title.x(), 16 + 32);

  ListRowInput safe;
  safe.width = 300;
  safe.title = QSizeF(10, 20);
  safe.safeArea = QMarginsF(40, 0, 0, 0);
  // The safe area takes the place of the usual 16 on that side; added together they would give 56.
  EXPECT_DOUBLE_EQ(computeListRowLayout(safe).title.x(), 40);
  ListRowInput padded = safe;
  padded.padding = QMarginsF(16, 8, 16, 0);
  // The top padding of 8 keeps the point at y 4 out of the content.
  EXPECT_FALSE(computeListRowLayout(padded).content.contains(QPointF(100, 4)));
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

void pressListKey(QWidget* w, int key) {
  // The event goes straight to the widget, so the tests depend neither on window focus nor on the
  // event loop.
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &down);
}

TEST(CollapsibleGroups, HeaderTakesKeyboardFocusActivationAndAnnouncesItself) {
  GroupsHarness h;
  h.view.onActivate = [&](std::size_t i) { h.groups.handleTap(i); };
  h.view.onToggle = [&](std::size_t i) { h.groups.handleTap(i); };
  // The groups do not know the view's focus by themselves; without this hook no header would get
  // its focus ring.
  h.view.onPressChanged = [&]() { h.groups.setFocusedRow(h.view.focusedIndex()); };
  h.view.describeRow = [&](std::size_t i) { return h.groups.accessibleNodeOf(i); };
  pressListKey(&h.view, Qt::Key_Down);
  // With the groups folded, the second press reaches item 1, which is Beta's header.
  pressListKey(&h.view, Qt::Key_Down);  // Beta's header
  const std::size_t beta = *h.groups.headerIndex("b");
  ASSERT_EQ(h.view.focusedIndex(), std::optional<std::size_t>(beta));
  EXPECT_TRUE(h.groups.headerFocusRingShown(beta));
  EXPECT_FALSE(h.groups.headerFocusRingShown(*h.groups.headerIndex("a")));
  AccessibleNode node = h.view.accessibleNode();
  EXPECT_EQ(node.role, QAccessible::Button);
  EXPECT_TRUE(node.expandable);
  EXPECT_FALSE(node.expanded);
  EXPECT_EQ(node.name, QStringLiteral("Beta (3)"));
  // Return and Space arrive through different callbacks, onActivate and onToggle, and both end in
  // handleTap.
  pressListKey(&h.view, Qt::Key_Return);
  EXPECT_TRUE(h.groups.isMoving("b"));
  h.clock.pumpUntilIdle();
  EXPECT_TRUE(h.groups.isOpen("b"));
  EXPECT_TRUE(h.view.accessibleNode().expanded);
  pressListKey(&h.view, Qt::Key_Space);
  h.clock.pumpUntilIdle();
  EXPECT_FALSE(h.groups.isOpen("b"));
  // The press action of assistive technology toggles it as well.
  h.view.accessibleAction(QAccessibleActionInterface::pressAction());
  h.clock.pumpUntilIdle();
  EXPECT_TRUE(h.groups.isOpen("b"));
  // Not collapsible: no ring, and the header is plain text.
  h.groups.setCollapsible(false);
  h.clock.pumpUntilIdle();
  // The index is asked for again because Alpha has opened too: Beta's header has moved from 1 to
  // 501.
  EXPECT_FALSE(h.groups.headerFocusRingShown(*h.groups.headerIndex("b")));
  EXPECT_EQ(h.groups.accessibleNodeOf(*h.groups.headerIndex("b")).role, QAccessible::StaticText);
}

TEST(CollapsibleGroups, HeaderPlacesLeadingAndTrailingAroundTheTitle) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  ListLook look;
  look.title.fontSize = 17;
  look.title.height = 1.3;
  look.trailing.fontSize = 12;
  look.onSurfaceVariant = QColor(10, 20, 30);
  SliverCollapsibleGroups groups(clock, &look, [](int, int, ItemPosition, std::unique_ptr<ListItem>) {
    return std::make_unique<GroupRow>();
  });
  // Filled in by the part painters below, so they hold nothing useful until the header is painted.
  QRectF leadingRect, trailingRect;
  TextStyle trailingStyle;
  CollapsibleGroup plain{"p", "Plain", 2};
  CollapsibleGroup decorated{"d", "A title long enough to need eliding in a narrow header row", 7};
  decorated.leading = HeaderPart{QSizeF(40, 40), [&](QPainter&, const QRectF& r, const TextStyle&) { leadingRect = r; }};
  decorated.trailing = HeaderPart{QSizeF(50, 14), [&](QPainter&, const QRectF& r, const TextStyle& style) {
                                    trailingRect = r;
                                    trailingStyle = style;
                                  }};
  groups.setGroups({plain, decorated});
  auto plainHeader = groups.build(0, nullptr);
  // Both groups are folded, so item 1 is the second header. Passing null means there is no old
  // item to reuse.
  auto header = groups.build(1, nullptr);
  // A leading part taller than the title line makes the header taller, centred on one line.
  const double plainExtent = plainHeader->layout(300);
  const double extent = header->layout(300);
  // The leading part is 40 high with 8 above and below it, and a further 12 lies above that line,
  // 68 in total.
  EXPECT_DOUBLE_EQ(extent, 12 + 8 + 40 + 8);
  EXPECT_LT(plainExtent, extent);
  QImage image(300, int(extent), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  header->paint(painter, QRectF(0, 0, 300, extent));
  // x is the side inset of 16; y is 12 + 8 = 20.
  EXPECT_EQ(leadingRect, QRectF(16, 20, 40, 40));
  // Trailing ends 8 before the 20-wide chevron, 16 in from the right, centred on the line.
  EXPECT_DOUBLE_EQ(trailingRect.right(), 300 - 16 - 20 - 8);
  EXPECT_DOUBLE_EQ(trailingRect.center().y(), leadingRect.center().y());
  EXPECT_TRUE(trailingStyle.tabularFigures);
  // The trailing painter receives a finished style, with its colour and size taken from the look,
  // so it need not look them up.
  EXPECT_EQ(trailingStyle.color, look.onSurfaceVariant);
  EXPECT_EQ(trailingStyle.fontSize, look.trailing.fontSize);
}

TEST(CollapsibleSection, OneGroupWithRowIndicesAlone) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  ListLook look;
  std::vector<int> built;
  std::vector<ItemPosition> positions;
  // The builder gets a row and its place but no group index, as there is just one group.
  SliverCollapsibleSection section(clock, &look, "Members", 3, [&](int row, ItemPosition position, std::unique_ptr<ListItem>) {
    built.push_back(row);
    positions.push_back(position);
    return std::make_unique<GroupRow>();
  });
  EXPECT_EQ(section.itemCount(), 1u);  // folded: the header alone
  EXPECT_DOUBLE_EQ(section.estimateExtent(std::nullopt, 300), 64);
  EXPECT_TRUE(section.handleTap(0));
  clock.pumpUntilIdle();
  ASSERT_TRUE(section.isOpen());
  ASSERT_EQ(section.itemCount(), 4u);
  // Cleared so that the lists compared below hold nothing but the three builds that follow.
  built.clear();
  for (std::size_t i = 1; i < 4; ++i) section.build(i, nullptr);
  EXPECT_EQ(built, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(positions, (std::vector<ItemPosition>{ItemPosition::start, ItemPosition::middle, ItemPosition::end}));
  // A new title and count keep the open state; not collapsible lists every row at once.
  section.setSection("Members", 5);
  // The header and five rows are listed without another pump, because the section was already
  // open.
  EXPECT_EQ(section.itemCount(), 6u);
  SliverCollapsibleSection open(clock, &look, "All", 2, [](int, ItemPosition, std::unique_ptr<ListItem>) {
    return std::make_unique<GroupRow>();
  }, false);
  // Made not collapsible from the start, it lists its header and both rows without any motion,
  // unlike groups that are switched over later.
  EXPECT_EQ(open.itemCount(), 3u);
  EXPECT_FALSE(open.handleTap(0));
}

}  // namespace
}  // namespace orvia
