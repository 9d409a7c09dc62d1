// Keyboard focus: the moved-by-key flag, the nearest-rectangle rule, and arrow and Tab
// traversal over grids of controls inside page scopes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <vector>

#include "orvia_ui/controls/checkbox.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/controls/slider.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/tests/controls/controls_test_support.h"

namespace orvia {
namespace {

using D = TraversalDirection;

// A focusable control that leaves arrow keys to its page (as the kit's buttons do).
class TraversalProbe : public QWidget {
 public:
  explicit TraversalProbe(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
};

TEST(NearestInDirection, FollowsTheBandThenTheGapRule) {
  const QRectF from(100, 100, 40, 40);
  struct Row {
    const char* what;
    std::vector<QRectF> candidates;
    D direction;
    std::optional<std::size_t> expected;
  };
  const Row rows[] = {
      {"nearest in band below", {QRectF(100, 200, 40, 40), QRectF(100, 160, 40, 40)}, D::down, 1},
      {"tie along broken across", {QRectF(120, 160, 40, 40), QRectF(90, 160, 40, 40)}, D::down, 1},
      {"in band beats closer out of band", {QRectF(300, 150, 40, 40), QRectF(100, 400, 40, 40)}, D::down, 1},
      {"down finds nothing out of band", {QRectF(300, 160, 40, 40)}, D::down, std::nullopt},
      {"up finds nothing out of band", {QRectF(300, 0, 40, 40)}, D::up, std::nullopt},
      {"right takes the closest across", {QRectF(400, 0, 40, 40), QRectF(200, 300, 40, 40), QRectF(180, 160, 40, 40)},
       D::right, 2},
      {"left ignores what is not ahead", {QRectF(120, 100, 40, 40), QRectF(0, 100, 40, 40)}, D::left, 1},
      {"ahead is judged by the centre", {QRectF(130, 60, 40, 40)}, D::up, 0},
      {"centre behind the edge is not ahead", {QRectF(100, 90, 40, 40)}, D::up, std::nullopt},
      {"right in band by gap", {QRectF(300, 100, 40, 40), QRectF(150, 130, 40, 40)}, D::right, 1},
  };
  for (const Row& row : rows) EXPECT_EQ(nearestInDirection(from, row.candidates, row.direction), row.expected) << row.what;
}

// Two panes side by side, each its own page scope, inside an outer scope:
//   left pane: a 2 × 2 grid at x 0/60, y 0/60; right pane: one button at y 200 (below both rows).
struct PaneGrid {
  explicit PaneGrid(QWidget* host) {
    outer = new PageFocusScope(host);
    outer->setGeometry(0, 0, 600, 400);
    left = new PageFocusScope(outer);
    left->setGeometry(0, 0, 200, 400);
    right = new PageFocusScope(outer);
    right->setGeometry(300, 0, 200, 400);
    for (int i = 0; i < 4; ++i) {
      auto* b = new TraversalProbe(left);
      b->setGeometry((i % 2) * 60, (i / 2) * 60, 50, 50);
      b->setFocusPolicy(Qt::StrongFocus);
      grid.push_back(b);
    }
    far = new TraversalProbe(right);
    far->setGeometry(0, 200, 50, 50);
    far->setFocusPolicy(Qt::StrongFocus);
    outer->show();
    controls_test::activateForFocus(host);
  }
  PageFocusScope* outer;
  PageFocusScope* left;
  PageFocusScope* right;
  std::vector<TraversalProbe*> grid;
  TraversalProbe* far;
};

TEST(PageTraversal, ArrowsMoveInsideAndAcrossPanes) {
  controls_test::ControlsRig rig;
  PaneGrid g(&rig.host);
  struct Row {
    int from;
    Qt::Key key;
    int to;  // grid index, 4 for the right pane's button, -1 for "stays"
  };
  const Row rows[] = {
      {0, Qt::Key_Right, 1}, {1, Qt::Key_Down, 3}, {3, Qt::Key_Left, 2}, {2, Qt::Key_Up, 0},
      {2, Qt::Key_Down, -1},  // last row, nothing in band below anywhere
      {3, Qt::Key_Right, 4},  // into the neighbouring pane, closest on the vertical axis
      {0, Qt::Key_Up, -1},
  };
  for (const Row& row : rows) {
    QWidget* start = g.grid[static_cast<std::size_t>(row.from)];
    start->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), start);
    QTest::keyClick(start, row.key);
    QWidget* expected = row.to == -1 ? start : row.to == 4 ? static_cast<QWidget*>(g.far) : g.grid[static_cast<std::size_t>(row.to)];
    EXPECT_EQ(QApplication::focusWidget(), expected) << row.from << " key " << row.key;
  }
  // From the far pane back left: the nearest across is the lower row.
  g.far->setFocus(Qt::TabFocusReason);
  QTest::keyClick(g.far, Qt::Key_Left);
  EXPECT_EQ(QApplication::focusWidget(), g.grid[3]);
}

// A pane that skips traversal, or one under a route that holds the keyboard (the page under a
// sheet), is never where an arrow goes: the keyboard stays.
TEST(PageTraversal, ScopesThatSkipTraversalOrAreCoveredAreNeverChosen) {
  for (const bool covered : {false, true}) {
    controls_test::ControlsRig rig;
    PaneGrid g(&rig.host);
    if (covered) {
      g.right->setProperty(kInertProperty, true);
    } else {
      g.right->setSkipsTraversal(true);
    }
    g.grid[3]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(g.grid[3], Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), g.grid[3]) << (covered ? "covered" : "skipped");
  }
}

// A frame around the focused control that takes the keyboard itself (a sheet's viewport) is
// no place for an arrow either: Down goes to the control below it, or the keyboard stays.
TEST(PageTraversal, AnArrowNeverRestsOnAFrameAroundTheFocusedControl) {
  controls_test::ControlsRig rig;
  auto* scope = new PageFocusScope(&rig.host);
  scope->setGeometry(0, 0, 400, 400);
  auto* frame = new TraversalProbe(scope);
  frame->setGeometry(0, 0, 400, 400);
  auto* top = new TraversalProbe(frame);
  top->setGeometry(10, 10, 50, 50);
  auto* below = new TraversalProbe(frame);
  below->setGeometry(10, 200, 380, 150);
  scope->show();
  controls_test::activateForFocus(&rig.host);
  top->setFocus(Qt::TabFocusReason);
  QTest::keyClick(top, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), below);
  QTest::keyClick(below, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), below) << "nothing further down";
}

TEST(PageTraversal, TabRunsInReadingOrderAndContinuesOutward) {
  controls_test::ControlsRig rig;
  // In the window's focus root, as the kit's frame is: Tab is the window's coordinator's.
  auto* root = new FocusRoot(&rig.host);
  root->setGeometry(rig.host.rect());
  root->show();
  PaneGrid g(root);
  const std::vector<QWidget*> order = g.left->readingOrder();
  ASSERT_EQ(order.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(order[i], g.grid[i]);
  g.grid[0]->setFocus(Qt::TabFocusReason);
  std::vector<QWidget*> seen;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    seen.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(seen, (std::vector<QWidget*>{g.grid[1], g.grid[2], g.grid[3], g.far}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), g.grid[3]);
}

// The kit's own controls in a 3 × 2 grid: each leaves the arrows it does not use to the page,
// so arrows follow the nearest-rectangle rule and Tab runs in reading order; the slider keeps
// left and right for its value.
TEST(PageTraversal, GridOfKitControlsFollowsTheRule) {
  controls_test::ControlsRig rig;
  auto* page = new PageFocusScope(&rig.host);
  page->setGeometry(0, 0, 600, 400);
  auto noop = [] {};
  QWidget* cells[6] = {
      makeFilledButton({.label = QStringLiteral("Save"), .onPressed = noop}, page),
      new Switch({.onChanged = [](bool) {}}, page),
      new Checkbox({.onChanged = [](bool) {}}, page),
      new Chip({.label = QStringLiteral("Direct"), .onPressed = noop}, page),
      new IconButton({.onPressed = noop, .icon = Glyphs::search()}, page),
      new Slider({.value = 0.5, .onChanged = [](double) {}}, page),
  };
  for (int i = 0; i < 6; ++i) cells[i]->setGeometry((i % 3) * 140, (i / 3) * 90, 100, 48);
  page->show();
  controls_test::activateForFocus(&rig.host);
  // The widget that holds focus for a cell (the checkbox and the chip focus a part of theirs).
  auto holder = [&](int i) { return cells[i]->focusProxy() ? cells[i]->focusProxy() : cells[i]; };

  struct Move {
    int from;
    Qt::Key key;
    int to;
  };
  const Move moves[] = {
      {0, Qt::Key_Right, 1}, {1, Qt::Key_Right, 2}, {2, Qt::Key_Down, 5}, {5, Qt::Key_Up, 2},
      {4, Qt::Key_Left, 3},  {3, Qt::Key_Up, 0},    {1, Qt::Key_Down, 4}, {0, Qt::Key_Left, 0},
      {5, Qt::Key_Left, 5},  // the slider steps its value instead
  };
  for (const Move& m : moves) {
    holder(m.from)->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), holder(m.from)) << m.from;
    QTest::keyClick(QApplication::focusWidget(), m.key);
    EXPECT_EQ(QApplication::focusWidget(), holder(m.to)) << m.from << " key " << m.key;
  }
  holder(0)->setFocus(Qt::TabFocusReason);
  for (int i = 1; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), holder(i)) << i;
  }
}

TEST(FocusMovedByKeyFlag, KeysSetItPointersClearIt) {
  // A bare window: the controls' rig keeps the flag attached, and this counts the attachments.
  QWidget host;
  host.resize(300, 200);
  host.show();
  ASSERT_EQ(FocusMovedByKey::instance().attachments(), 0);
  auto* adapter = new RemoteFocusAdapter(false, &host);
  auto* button = new QPushButton(QStringLiteral("b"), &host);
  auto* edit = new QLineEdit(&host);
  button->show();
  edit->show();
  controls_test::activateForFocus(&host);
  FocusMovedByKey& flag = FocusMovedByKey::instance();
  int heard = 0;
  Subscription sub = flag.listen([&] { ++heard; });
  button->setFocus();
  QTest::keyPress(button, Qt::Key_Shift);
  QTest::keyRelease(button, Qt::Key_Tab);
  EXPECT_FALSE(flag.moved());  // Shift alone and a release never count
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Left);
  EXPECT_FALSE(flag.moved());  // arrows move the caret in text
  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_FALSE(flag.moved());
  button->setFocus();
  QTest::keyClick(button, Qt::Key_Down);
  EXPECT_TRUE(flag.moved());
  EXPECT_EQ(heard, 1);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(flag.moved());
  EXPECT_EQ(heard, 2);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_TRUE(flag.moved());
  // Two adapters, one gone: still installed. The last one clears the flag silently.
  auto* second = new RemoteFocusAdapter(false, &host);
  delete second;
  EXPECT_EQ(flag.attachments(), 1);
  EXPECT_TRUE(flag.moved());
  delete adapter;
  EXPECT_EQ(flag.attachments(), 0);
  EXPECT_FALSE(flag.moved());
  EXPECT_EQ(heard, 3);
  EXPECT_FALSE(RemoteFocusAdapter::isEnabledOf(button));
}

TEST(FocusRingRegion, ShowsWhileFocusIsInside) {
  controls_test::ControlsRig rig;
  auto* inner = new QPushButton(QStringLiteral("in"));
  inner->setFocusPolicy(Qt::StrongFocus);
  auto* ring = new FocusRing(AppShape::all(8), true, inner, &rig.host);
  auto* other = new QPushButton(QStringLiteral("out"), &rig.host);
  ring->setGeometry(0, 0, 100, 60);
  other->setGeometry(200, 0, 60, 40);
  ring->show();
  other->show();
  controls_test::activateForFocus(&rig.host);
  inner->setFocus();
  EXPECT_TRUE(ring->focusInside());
  other->setFocus();
  EXPECT_FALSE(ring->focusInside());
  EXPECT_EQ(controlSingleActivator(Qt::Key_W), QKeySequence(QStringLiteral("Ctrl+W")));
}

// A form row inside a scroll area: the field, then the taller button beside it that starts
// higher; the scroll area around them is no stop of its own, and what lies below its fold still
// comes before the button under the area.
TEST(PageTraversal, ARowInsideAScrollAreaReadsLeftToRightAndTheAreaIsNoStop) {
  controls_test::ControlsRig rig;
  auto* root = new QWidget(&rig.host);
  root->setGeometry(0, 0, 600, 400);
  auto* top = new TraversalProbe(root);
  top->setGeometry(30, 0, 40, 20);
  auto* area = new QScrollArea(root);
  area->setGeometry(20, 30, 440, 300);
  auto* content = new QWidget;
  auto* row = new QWidget(content);
  row->setGeometry(0, 100, 420, 44);
  auto* edit = new QLineEdit(row);
  edit->setGeometry(96, 11, 124, 26);
  auto* button = makeTextButton({.label = QStringLiteral("@example.com"), .onPressed = [] {}}, row);
  button->setGeometry(227, 2, 181, 44);
  auto* below = new TraversalProbe(content);
  below->setGeometry(10, 500, 40, 20);
  content->setMinimumSize(420, 600);
  area->setWidget(content);
  auto* after = new TraversalProbe(root);
  after->setGeometry(30, 340, 40, 20);
  root->show();
  EXPECT_EQ(focusableInReadingOrder(root), (std::vector<QWidget*>{top, edit, button, below, after}));
}

TEST(PageTraversal, AControlOfNoHeightIsReadInItsPlace) {
  // An empty list laid out zero high overlaps no band, itself included: it still takes its row.
  controls_test::ControlsRig rig;
  auto* root = new QWidget(&rig.host);
  root->setGeometry(0, 0, 400, 300);
  auto* top = new TraversalProbe(root);
  top->setGeometry(10, 0, 40, 20);
  auto* empty = new TraversalProbe(root);
  empty->setGeometry(10, 40, 300, 0);
  auto* below = new TraversalProbe(root);
  below->setGeometry(10, 60, 40, 20);
  root->show();
  EXPECT_EQ(focusableControlsIn(root), (std::vector<QWidget*>{top, empty, below}));
  EXPECT_EQ(focusableInReadingOrder(root), (std::vector<QWidget*>{top, empty, below}));
}

// A window's focus root holding a page area beside a holder whose piece is built again while
// the window is up, and controls made inside the page later (a plain one, and a field whose box
// hands the focus to its editor): Qt puts them at the end of its own chain, but Tab goes round
// in reading order, before → page → piece → after, and Shift+Tab back; a page not shown now
// has no stop.
TEST(PageTraversal, ControlsMadeLaterKeepTheirPlaceInTheWindowsOrder) {
  controls_test::ControlsRig rig;
  controls_test::activateForFocus(&rig.host);
  auto* root = new FocusRoot(&rig.host);
  root->setGeometry(rig.host.rect());
  auto* before = new TraversalProbe(root);
  before->setGeometry(10, 10, 40, 20);
  auto* page = new PageFocusScope(root);
  page->setGeometry(10, 40, 300, 200);
  // A control of a page not shown now: the chain passes the page's place without a stop there.
  auto* early = new TraversalProbe(page);
  early->hide();
  auto* holder = new QWidget(root);
  holder->setGeometry(320, 40, 100, 200);
  auto* after = new TraversalProbe(root);
  after->setGeometry(10, 260, 40, 20);
  root->show();
  for (QWidget* w : std::vector<QWidget*>{before, page, holder, after}) w->show();
  auto* late = new TraversalProbe(page);
  late->setGeometry(10, 10, 40, 20);
  late->show();
  auto* field = new QWidget(page);
  field->setFocusPolicy(Qt::StrongFocus);
  field->setGeometry(10, 100, 100, 30);
  auto* edit = new QLineEdit(field);
  edit->setGeometry(0, 0, 100, 30);
  field->setFocusProxy(edit);
  field->show();
  auto* piece = new TraversalProbe(holder);
  piece->setGeometry(10, 10, 40, 20);
  piece->show();
  auto run = [&](Qt::Key key) {
    std::vector<QWidget*> seen;
    for (int i = 0; i < 5; ++i) {
      QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
      seen.push_back(QApplication::focusWidget());
    }
    return seen;
  };
  before->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(run(Qt::Key_Tab), (std::vector<QWidget*>{late, edit, piece, after, before}));
  EXPECT_EQ(run(Qt::Key_Backtab), (std::vector<QWidget*>{after, piece, edit, late, before}));
}

}  // namespace
}  // namespace orvia
