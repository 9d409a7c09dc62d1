// The touch edit menu: shown only for touch platforms, its bar and card, choosing an item,
// new items while open, and closing on a press outside.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointer>

#include "orvia_ui/tests/textinput/textinput_test_support.h"
#include "orvia_ui/textinput/edit_menu.h"
#include "orvia_ui/textinput/text_field.h"

namespace orvia {
namespace {

// Cut, copy, paste and select all, each enabled and doing nothing.
std::vector<TextMenuItem> editItems() {
  std::vector<TextMenuItem> items;
  for (auto a : {TextMenuAction::cut, TextMenuAction::copy, TextMenuAction::paste, TextMenuAction::selectAll})
    items.push_back({a, textMenuLabel(a, nullptr), textMenuGlyph(a), true, {}});
  return items;
}

using textinput_test::TextInputRig;

// Looks at direct children only, since a menu is made with the window as its parent. A menu
// waiting for its deferred deletion is still a child, so a test that expects null has to deliver
// that deletion first.
EditMenu* openEditMenuOf(QWidget* window) {
  for (QObject* child : window->children())
    if (auto* menu = dynamic_cast<EditMenu*>(child)) return menu;
  return nullptr;
}

TEST(EditMenuTouch, TouchFieldShowsTheEditBarAndItsItemsAct) {
  TextInputRig rig(TargetPlatform::android);
  setTextMenuPresenter({});  // the kit's own presentation
  rig.host.resize(400, 600);
  TextFieldConfig config;
  auto* field = new TextField(config, &rig.host);
  field->setGeometry(20, 300, 300, 40);
  field->setText("hello world");
  rig.showAndFocus(field->editor());
  field->editor()->setSelection(0, 5);
  // The clipboard starts with other text, so the "hello" checked below can come only from clicking
  // Copy on the five selected characters.
  textinput_test::setClipboardText("x");
  field->showSelectionMenu(field->mapToGlobal(QPoint(10, 10)));
  EditMenu* menu = openEditMenuOf(&rig.host);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->layoutResult().allFit);
  EXPECT_FALSE(menu->unfolded());
  EXPECT_EQ(menu->height(), 44);
  const std::vector<QRectF> cells = menu->itemRects();
  ASSERT_EQ(cells.size(), 4u);  // Cut, Copy, Paste, Select all
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, cells[1].center().toPoint());  // Copy
  EXPECT_EQ(textinput_test::clipboardText(), "hello");
  // A deleteLater waits for an event loop to come round, and none runs here. Delivering the
  // DeferredDelete events by hand destroys the closed menu; until then the search would still find
  // it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(openEditMenuOf(&rig.host), nullptr);
}

TEST(EditMenuTouch, NarrowWindowUnfoldsIntoCardAndOutsidePressCloses) {
  TextInputRig rig(TargetPlatform::iOS);
  rig.host.resize(200, 600);
  rig.host.show();
  const std::vector<TextMenuItem> items = editItems();
  auto* menu = new EditMenu(&rig.host, items, QRectF(50, 400, 60, 20));
  // In a window 200 wide the four items do not fit the bar, so the button that opens the card must
  // have a real rectangle; the click below aims at its centre.
  EXPECT_FALSE(menu->layoutResult().allFit);
  EXPECT_FALSE(menu->moreButtonRect().isEmpty());
  EXPECT_TRUE(menu->layoutResult().above);
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->moreButtonRect().center().toPoint());
  EXPECT_TRUE(menu->unfolded());
  EXPECT_EQ(menu->itemRects().size(), 4u);
  // The card is 16 plus 42 for each row: 16 + 42 * 4 = 184 for the four items.
  EXPECT_EQ(menu->height(), 16 + 42 * 4);
  QPointer<EditMenu> watch(menu);
  // The press is sent to the window, not to the menu, so the menu has to notice presses on its
  // parent. The QPointer turns null on destruction, so it can still be checked once the menu may
  // be gone.
  QTest::mousePress(&rig.host, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
}

// The accessible children of a menu: (role, name) in order, and the interface named `name`.
std::vector<std::pair<QAccessible::Role, QString>> accessibleItemsOf(QWidget* menu) {
  std::vector<std::pair<QAccessible::Role, QString>> out;
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(menu);
  // A widget without an interface gives an empty list, so a comparison fails instead of the loop
  // reading through null.
  for (int i = 0; a && i < a->childCount(); ++i) out.emplace_back(a->child(i)->role(), a->child(i)->text(QAccessible::Name));
  return out;
}

QAccessibleInterface* accessibleItemNamed(QWidget* menu, const QString& name) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(menu);
  for (int i = 0; a && i < a->childCount(); ++i)
    if (a->child(i)->text(QAccessible::Name) == name) return a->child(i);
  return nullptr;
}

TEST(EditMenuTouch, ScreenReadersReachAndPressEveryShownItem) {
  TextInputRig rig(TargetPlatform::android);
  rig.host.resize(200, 600);
  rig.host.show();
  std::vector<QString> ran;
  std::vector<TextMenuItem> items;
  for (auto a : {TextMenuAction::cut, TextMenuAction::copy, TextMenuAction::paste, TextMenuAction::selectAll}) {
    const QString label = textMenuLabel(a, nullptr);
    // The label is captured by value because it is local to this pass of the loop, while the
    // action runs later; ran is shared by reference so that the test sees what was pressed.
    items.push_back({a, label, textMenuGlyph(a), true, [&ran, label] { ran.push_back(label); }});
  }
  auto* menu = new EditMenu(&rig.host, items, QRectF(50, 400, 60, 20));
  ASSERT_FALSE(menu->layoutResult().allFit);
  // The bar: the cells that fit, then the more button; nothing takes keyboard focus.
  std::vector<std::pair<QAccessible::Role, QString>> expected;
  // fittingCount counts from the front of the items: with two fitting, the list would be Cut, Copy
  // and then More.
  for (int i = 0; i < menu->layoutResult().fittingCount; ++i) expected.emplace_back(QAccessible::Button, items[size_t(i)].label);
  expected.emplace_back(QAccessible::Button, QStringLiteral("More"));
  EXPECT_EQ(accessibleItemsOf(menu), expected);
  for (QWidget* cell : menu->accessibleCells()) EXPECT_EQ(cell->focusPolicy(), Qt::NoFocus);
  // Pressing "More" unfolds the card, whose rows are all reachable.
  QAccessibleInterface* more = accessibleItemNamed(menu, QStringLiteral("More"));
  ASSERT_TRUE(more && more->actionInterface());
  EXPECT_EQ(more->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
  more->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QCoreApplication::processEvents();
  ASSERT_TRUE(menu->unfolded());
  expected.clear();
  for (const TextMenuItem& item : items) expected.emplace_back(QAccessible::Button, item.label);
  EXPECT_EQ(accessibleItemsOf(menu), expected);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Item rectangles can have fractional edges; toAlignedRect takes the smallest whole-pixel
    // rectangle around one, so 10.4 to 52.6 becomes 10 to 53. Cells and rectangles are matched by
    // index and must keep the same order.
    EXPECT_EQ(menu->accessibleCells()[i]->geometry(), menu->itemRects()[i].toAlignedRect());
  }
  // Pressing an item runs its action and closes the menu.
  QPointer<EditMenu> watch(menu);
  accessibleItemNamed(menu, QStringLiteral("Paste"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("Paste")});
  EXPECT_TRUE(watch.isNull());
}

// It grows from a fifth of its size as it fades in, morphs from the bar into the card, and fades
// out over 150 ms before it goes.
TEST(EditMenuTouch, GrowsInMorphsIntoTheCardAndFadesOut) {
  TextInputRig rig(TargetPlatform::iOS);
  // With animations on, progress follows the rig's clock, so the checks below fall at chosen
  // moments.
  ScopedAnimationsDisabled animations{false};
  rig.host.resize(200, 600);
  rig.host.show();
  const std::vector<TextMenuItem> items = editItems();
  auto* menu = new EditMenu(&rig.host, items, QRectF(50, 400, 60, 20));
  for (int i = 0; i < 4; ++i) rig.clock.pump(milliseconds(16));
  EXPECT_GT(menu->scale(), 0.2);
  EXPECT_LT(menu->openValue(), 1.0);
  rig.clock.pumpUntilIdle(milliseconds(16));
  EXPECT_DOUBLE_EQ(menu->scale(), 1.0);
  const QRect bar = menu->geometry();
  EXPECT_EQ(bar.height(), 44);
  menu->unfold();
  // After 6 * 16 = 96 ms the unfolding is under way, and the height lies strictly between the
  // bar's 44 and the card's 184.
  for (int i = 0; i < 6; ++i) rig.clock.pump(milliseconds(16));
  const double u = menu->unfoldValue();
  EXPECT_GT(u, 0.0);
  EXPECT_LT(u, 1.0);
  EXPECT_GT(menu->height(), 44);
  EXPECT_LT(menu->height(), 16 + 42 * 4);
  rig.clock.pumpUntilIdle(milliseconds(16));
  EXPECT_EQ(menu->height(), 16 + 42 * 4);
  QPointer<EditMenu> watch(menu);
  QTest::mousePress(&rig.host, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The deletion events were just delivered, so a menu still alive here has not been scheduled for
  // deletion yet.
  ASSERT_FALSE(watch.isNull());  // still fading out
  rig.clock.pump(milliseconds(16));
  // At most 16 + 80 = 96 ms of the 150 ms fade have passed, so the value must lie strictly between
  // 1 and 0.
  rig.clock.pump(milliseconds(80));
  EXPECT_GT(menu->openValue(), 0.0);
  EXPECT_LT(menu->openValue(), 1.0);
  rig.clock.pumpUntilIdle(milliseconds(16));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
}

// New items while the card is unfolded snap back to the bar at once; no items close the menu.
TEST(EditMenuTouch, NewItemsSnapBackToTheBarAndNoItemsClose) {
  TextInputRig rig(TargetPlatform::iOS);
  ScopedAnimationsDisabled animations{false};
  rig.host.resize(200, 600);
  rig.host.show();
  auto* menu = new EditMenu(&rig.host, editItems(), QRectF(50, 400, 60, 20));
  rig.clock.pumpUntilIdle(milliseconds(16));
  menu->unfold();
  rig.clock.pumpUntilIdle(milliseconds(16));
  ASSERT_EQ(menu->height(), 16 + 42 * 4);
  std::vector<TextMenuItem> two = editItems();
  two.resize(2);
  menu->setItems(two);
  // No clock pump comes between setItems and these checks, so an animated way back to the bar
  // would still show the card's height and a value above 0. The two items left, cut and copy, fit
  // into the 200 of the window.
  EXPECT_FALSE(menu->unfolded());
  EXPECT_EQ(menu->unfoldValue(), 0.0);
  EXPECT_EQ(menu->height(), 44);
  EXPECT_TRUE(menu->layoutResult().allFit);
  EXPECT_EQ(menu->itemRects().size(), 2u);
  QPointer<EditMenu> watch(menu);
  menu->setItems({});
  rig.clock.pumpUntilIdle(milliseconds(16));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
}

TEST(EditMenuTouch, DesktopFieldNeverOpensTheEditBar) {
  TextInputRig rig(TargetPlatform::linux);
  TextFieldConfig config;
  auto* field = new TextField(config, &rig.host);
  field->setText("abc");
  field->showSelectionMenu(QPoint(1, 1));
  // The desktop request makes no menu under the window. Unlike the touch test, this one does not
  // clear the presenter, and the request ends up in the rig's list.
  EXPECT_EQ(openEditMenuOf(&rig.host), nullptr);
  ASSERT_EQ(rig.menus.size(), 1u);  // handed to the desktop popup seam
}

}  // namespace
}  // namespace orvia
