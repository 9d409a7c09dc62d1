// The anchor's press: when it opens the popup (at once, or after a short delay inside a
// scrollable), how it carries on into the menu (slide, release, hold), and the pressed control
// springing back; covered menu cards while the route's plate shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>

#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/popups/popup_route.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/tests/popups/popups_test_support.h"

namespace orvia {
namespace {

using popuptest::PopupHarness;

// Sends a mouse event to `target` at a global position (a grabbed control keeps getting the
// moves and the release of its press wherever the pointer is).
void mouseAt(QWidget* target, QEvent::Type type, QPointF global) {
  popuptest::popupMouse(target, type, target->mapFromGlobal(global));
}

QPointF centreOf(QWidget* w) { return w->mapToGlobal(QPointF(w->width() / 2.0, w->height() / 2.0)); }

PopupMenuRow* rowLabelled(PopupMenu* menu, int level, const QString& label) {
  for (PopupMenuRow* row : menu->rowsOf(level)) {
    if (row->index() >= 0 && row->item()->label == label) return row;
  }
  return nullptr;
}

struct MenuAnchor {
  PopupAnchor* anchor = nullptr;
  PopupMenu* menu = nullptr;  // set once the popup is built
  std::vector<QString> ran;
};

// A menu anchor on `parent` at `geometry`: Copy, Paste (disabled), More ▸ (Share, Print).
void buildMenuAnchor(MenuAnchor& out, QWidget* parent, QRect geometry) {
  auto record = [&out](QString name) { return [&out, name]() { out.ran.push_back(name); }; };
  std::vector<PopupMenuItemPtr> items{
      PopupMenuItem::make({.label = "Copy", .onSelected = record("copy")}),
      PopupMenuItem::make({.label = "Paste"}),
      PopupMenuItem::make({.label = "More",
                           .children = {PopupMenuItem::make({.label = "Share", .onSelected = record("share")}),
                                        PopupMenuItem::make({.label = "Print", .onSelected = record("print")})}}),
  };
  out.anchor = new PopupAnchor(
      [](std::function<void()> open, QWidget* parent) -> QWidget* {
        return new PressRegion(PressRegionConfig{.onPressed = open}, nullptr, parent);
      },
      [&out, items](QWidget* parent) -> QWidget* {
        out.menu = new PopupMenu(items, std::nullopt, parent);
        return out.menu;
      },
      PopupPlacement::belowPoint, false, parent);
  out.anchor->setGeometry(geometry);
  out.anchor->show();
}

TEST(PopupAnchorPressTest, OpensOnPressAtOnceOrAfterTheScrollDelay) {
  struct Case {
    const char* name;
    bool scrollable;
    double moveBy;       // a move before the delay ends (0: none)
    bool releaseEarly;   // released 50 ms after the press
    bool openAfter50ms;  // open 50 ms after the press
    bool openAfter200ms;
  } cases[] = {
      {"outside a scrollable at once", false, 0, false, true, true},
      {"inside a scrollable after 100 ms", true, 0, false, false, true},
      {"inside a scrollable, released early", true, 0, true, true, true},
      {"inside a scrollable, a move within the mouse slop", true, 1, false, false, true},
      {"inside a scrollable, a scroll first", true, 2, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopupHarness h;
    QWidget* parent = h.home;
    if (c.scrollable) {
      auto* scroll = new QScrollArea(h.home);
      scroll->setGeometry(0, 0, 800, 600);
      auto* inner = new QWidget;
      inner->resize(780, 1200);
      scroll->setWidget(inner);
      scroll->show();
      parent = inner;
    }
    MenuAnchor m;
    buildMenuAnchor(m, parent, QRect(100, 40, 48, 40));
    QWidget* control = m.anchor->control();
    const QPointF down = centreOf(control);
    mouseAt(control, QEvent::MouseButtonPress, down);
    if (c.moveBy > 0) mouseAt(control, QEvent::MouseMove, down + QPointF(c.moveBy, 0));
    h.clock.pump(milliseconds(25));
    h.clock.pump(milliseconds(25));
    if (c.releaseEarly) mouseAt(control, QEvent::MouseButtonRelease, down);
    EXPECT_EQ(m.anchor->route() != nullptr, c.openAfter50ms);
    for (int i = 0; i < 10; ++i) h.clock.pump(milliseconds(15));
    EXPECT_EQ(m.anchor->route() != nullptr, c.openAfter200ms);
    if (!c.releaseEarly) mouseAt(control, QEvent::MouseButtonRelease, down);
    h.settle();
    // A press and release without a drag leaves the popup open and chooses nothing.
    EXPECT_EQ(m.anchor->route() != nullptr, c.openAfter200ms);
    EXPECT_TRUE(m.ran.empty());
    EXPECT_FALSE(m.anchor->followsPress());
  }
}

TEST(PopupAnchorPressTest, ADragFromTheControlIntoTheMenuChoosesTheRowItIsReleasedOn) {
  PopupHarness h;
  MenuAnchor m;
  buildMenuAnchor(m, h.home, QRect(100, 40, 48, 40));
  QWidget* control = m.anchor->control();
  const QPointF down = centreOf(control);
  mouseAt(control, QEvent::MouseButtonPress, down);
  ASSERT_NE(m.anchor->route(), nullptr);
  AnchoredPopupRoute* route = m.anchor->route();
  h.clock.pump();
  h.clock.pump();
  ASSERT_TRUE(route->platter());  // still opening
  ASSERT_NE(m.menu, nullptr);

  // While the plate shows, rows already highlight under the carried press.
  PopupMenuRow* copy = rowLabelled(m.menu, 0, "Copy");
  mouseAt(control, QEvent::MouseMove, centreOf(copy));
  EXPECT_EQ(m.menu->pressedRow(), copy);
  h.settle();
  ASSERT_EQ(m.anchor->route(), route);  // pushing the popup did not cancel the press
  // A disabled row is never highlighted and a release there chooses nothing.
  mouseAt(control, QEvent::MouseMove, centreOf(rowLabelled(m.menu, 0, "Paste")));
  EXPECT_EQ(m.menu->pressedRow(), nullptr);
  mouseAt(control, QEvent::MouseMove, centreOf(copy));
  EXPECT_EQ(m.menu->pressedRow(), copy);
  mouseAt(control, QEvent::MouseButtonRelease, centreOf(copy));
  h.settle();
  QCoreApplication::processEvents();
  EXPECT_EQ(m.ran, std::vector<QString>{"copy"});
  EXPECT_EQ(m.anchor->route(), nullptr);

  // Released over the disabled row: nothing chosen, the menu stays open.
  m.menu = nullptr;
  mouseAt(control, QEvent::MouseButtonPress, down);
  h.settle();
  ASSERT_NE(m.menu, nullptr);
  mouseAt(control, QEvent::MouseMove, centreOf(rowLabelled(m.menu, 0, "Paste")));
  mouseAt(control, QEvent::MouseButtonRelease, centreOf(rowLabelled(m.menu, 0, "Paste")));
  h.settle();
  EXPECT_EQ(m.ran, std::vector<QString>{"copy"});
  EXPECT_NE(m.anchor->route(), nullptr);
}

TEST(PopupAnchorPressTest, HoldingTheCarriedPressOverASubmenuRowOpensItAndSlidingOnChoosesInIt) {
  PopupHarness h;
  MenuAnchor m;
  buildMenuAnchor(m, h.home, QRect(100, 40, 48, 40));
  QWidget* control = m.anchor->control();
  mouseAt(control, QEvent::MouseButtonPress, centreOf(control));
  h.settle();
  ASSERT_NE(m.menu, nullptr);
  const QPointF more = centreOf(rowLabelled(m.menu, 0, "More"));
  mouseAt(control, QEvent::MouseMove, more);
  h.clock.pump(milliseconds(300));
  EXPECT_TRUE(m.menu->steps().empty());
  h.clock.pump(milliseconds(150));
  h.settle();
  ASSERT_EQ(m.menu->steps().size(), 1u);
  // The highlight is on the submenu's header row, which the pointer is now over: staying there
  // neither folds it nor chooses anything.
  ASSERT_NE(m.menu->pressedRow(), nullptr);
  EXPECT_LT(m.menu->pressedRow()->index(), 0);
  mouseAt(control, QEvent::MouseMove, more + QPointF(0, 1));
  h.clock.pump(milliseconds(500));
  h.settle();
  EXPECT_EQ(m.menu->steps().size(), 1u);
  PopupMenuRow* print = rowLabelled(m.menu, 1, "Print");
  ASSERT_NE(print, nullptr);
  mouseAt(control, QEvent::MouseMove, centreOf(print));
  mouseAt(control, QEvent::MouseButtonRelease, centreOf(print));
  h.settle();
  QCoreApplication::processEvents();
  EXPECT_EQ(m.ran, std::vector<QString>{"print"});
}

TEST(PopupAnchorPressTest, ThePressedControlSpringsBackWhileThePopupOpens) {
  PopupHarness h;
  auto* holder = new QWidget;
  auto* elastic = new ElasticPress(holder, {}, h.home);
  elastic->setLayoutGeometry(QRect(100, 40, 48, 40));
  elastic->show();
  MenuAnchor m;
  buildMenuAnchor(m, holder, QRect(0, 0, 48, 40));
  QWidget* control = m.anchor->control();
  mouseAt(control, QEvent::MouseButtonPress, centreOf(control));
  ASSERT_NE(m.anchor->route(), nullptr);
  for (int i = 0; i < 3; ++i) h.clock.pump();
  ASSERT_GT(elastic->pressValue(), 0);  // the control's press feedback started
  QCoreApplication::processEvents();
  h.settle();
  // Still held, yet released: no swell stays on the control under the growing popup.
  EXPECT_TRUE(m.anchor->followsPress());
  EXPECT_DOUBLE_EQ(elastic->pressValue(), 0);
  mouseAt(control, QEvent::MouseButtonRelease, centreOf(control));
}

TEST(PopupAnchorPressTest, AHiddenControlCancelsTheCarriedPress) {
  PopupHarness h;
  MenuAnchor m;
  buildMenuAnchor(m, h.home, QRect(100, 40, 48, 40));
  QWidget* control = m.anchor->control();
  mouseAt(control, QEvent::MouseButtonPress, centreOf(control));
  h.settle();
  ASSERT_NE(m.menu, nullptr);
  PopupMenuRow* copy = rowLabelled(m.menu, 0, "Copy");
  mouseAt(control, QEvent::MouseMove, centreOf(copy));
  ASSERT_EQ(m.menu->pressedRow(), copy);
  control->hide();
  EXPECT_EQ(m.menu->pressedRow(), nullptr);
  EXPECT_FALSE(m.anchor->followsPress());
  EXPECT_NE(m.anchor->route(), nullptr);
  EXPECT_TRUE(m.ran.empty());
}

TEST(PopupMenuCardTest, CoveredCardsAreNotPaintedWhileThePlateShows) {
  PopupHarness h;
  MenuAnchor m;
  buildMenuAnchor(m, h.home, QRect(100, 40, 48, 40));
  m.anchor->open();
  h.settle();
  ASSERT_NE(m.menu, nullptr);
  AnchoredPopupRoute* route = m.anchor->route();
  rowLabelled(m.menu, 0, "More")->setFocus();
  popuptest::popupKey(h.host.get(), Qt::Key_Return);
  h.settle();
  ASSERT_EQ(m.menu->steps().size(), 1u);
  ASSERT_FALSE(route->platter());
  EXPECT_FALSE(m.menu->cardConcealed(0));
  // Folding back into the anchor, the plate stands for the whole menu: the covered root card
  // goes, the top card stays until the morph takes it.
  route->dismiss();
  h.clock.pump();
  ASSERT_TRUE(route->platter());
  EXPECT_TRUE(m.menu->cardConcealed(0));
  EXPECT_FALSE(m.menu->cardConcealed(1));
  h.settle();
}

TEST(PopupMenuCardTest, CoveredCardsShrinkByTheirDepthAndLeaveTheAccessibilityTree) {
  PopupHarness h;
  auto leaf = PopupMenuItem::make({.label = "Leaf", .onSelected = [] {}});
  auto inner = PopupMenuItem::make({.label = "Inner", .children = {leaf}});
  auto outer = PopupMenuItem::make({.label = "Outer", .children = {inner}});
  std::vector<PopupMenuItemPtr> items{PopupMenuItem::make({.label = "Plain", .onSelected = [] {}}), outer};
  PopupMenu* menu = nullptr;
  h.navigator->push(std::make_unique<AnchoredPopupRoute>(
      []() -> std::optional<QRectF> { return QRectF(600, 40, 40, 40); }, QStringLiteral("Close"),
      [&menu, items](QWidget* parent) -> QWidget* { return menu = new PopupMenu(items, std::nullopt, parent); },
      PopupPlacement::overAnchorEnd));
  h.settle();
  ASSERT_NE(menu, nullptr);
  EXPECT_DOUBLE_EQ(menu->cardScale(0), 1);
  rowLabelled(menu, 0, "Outer")->setFocus();
  popuptest::popupKey(h.host.get(), Qt::Key_Return);
  h.settle();
  EXPECT_NEAR(menu->cardScale(0), 0.95, 1e-9);
  EXPECT_DOUBLE_EQ(menu->cardScale(1), 1);
  // The covered card's rows are out of the accessibility tree; the top card's are in it.
  EXPECT_TRUE(rowLabelled(menu, 0, "Plain")->accessibleNode().excluded);
  EXPECT_FALSE(rowLabelled(menu, 1, "Inner")->accessibleNode().excluded);
  rowLabelled(menu, 1, "Inner")->setFocus();
  popuptest::popupKey(h.host.get(), Qt::Key_Return);
  // Mid-unfold the cards below follow the second submenu's unfold u: 0.95 − 0.05u and 1 − 0.05u.
  h.clock.pump();
  h.clock.pump();
  const double u = std::clamp(menu->unfoldValue(), 0.0, 1.0);
  ASSERT_GT(u, 0);
  ASSERT_LT(u, 1);
  EXPECT_NEAR(menu->cardScale(0), 0.95 - 0.05 * u, 1e-9);
  EXPECT_NEAR(menu->cardScale(1), 1 - 0.05 * u, 1e-9);
  h.settle();
  EXPECT_NEAR(menu->cardScale(0), 0.90, 1e-9);
  EXPECT_NEAR(menu->cardScale(1), 0.95, 1e-9);
  // Back to one level: nothing is shrunk any more.
  popuptest::popupKey(h.host.get(), Qt::Key_Escape);
  h.settle();
  popuptest::popupKey(h.host.get(), Qt::Key_Escape);
  h.settle();
  ASSERT_TRUE(menu->steps().empty());
  EXPECT_DOUBLE_EQ(menu->cardScale(0), 1);
}

}  // namespace
}  // namespace orvia
