// What assistive technology finds when it walks the window: every control of the kit appears
// once, with its role, name, value and state, and the painted parts inside it stay out.
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <vector>

#include "orvia_ui/controls/checkbox.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/controls/slider.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/tests/controls/controls_test_support.h"
#include "orvia_ui/textinput/text_field.h"

namespace orvia {
namespace {

// Flattens the accessible tree below a widget into a list of plain records, in which the tests
// look up controls by role and name. The walk copies role, texts and state at that moment, so the
// page must be shown and settled first and later changes do not reach the list. The main test
// checks both ways: each expected control is there with its state, and no unnamed extra speaks.
// The other tests ask single widgets directly about descriptions and focus.
struct A11yTreeNode {
  QAccessible::Role role;
  QString name;
  QString value;
  QString description;
  QAccessible::State state;
  QWidget* widget;
};

// The visible nodes under `root`, depth first, as a screen reader walks them.
void walkA11y(QAccessibleInterface* node, std::vector<A11yTreeNode>& out) {
  for (int i = 0; i < node->childCount(); ++i) {
    QAccessibleInterface* child = node->child(i);
    // Skipping an invisible node also skips what lies below it, because the walk does not go into
    // it.
    if (!child || child->state().invisible) continue;
    out.push_back({child->role(), child->text(QAccessible::Name), child->text(QAccessible::Value),
                   child->text(QAccessible::Description), child->state(), qobject_cast<QWidget*>(child->object())});
    // The parent is already in the list, so it comes before its children, in reading order.
    walkA11y(child, out);
  }
}

std::vector<A11yTreeNode> a11yTreeOf(QWidget* root) {
  std::vector<A11yTreeNode> nodes;
  // The walk starts with the children, so the root itself is not in the list.
  walkA11y(QAccessible::queryAccessibleInterface(root), nodes);
  return nodes;
}

// Gives the first match, or null if there is none. The pointer leads into the caller's vector and
// holds only while that vector lives unchanged.
const A11yTreeNode* findA11yNamed(const std::vector<A11yTreeNode>& nodes, QAccessible::Role role, const QString& name) {
  for (const A11yTreeNode& n : nodes) {
    if (n.role == role && n.name == name) return &n;
  }
  return nullptr;
}

TEST(AccessibilityTree, EveryControlReadsItsRoleNameValueAndState) {
  controls_test::ControlsRig rig;
  auto* page = new QWidget(&rig.host);
  // Widgets added to the layout become children of the page, which is why those below are built
  // without a parent.
  auto* column = new QVBoxLayout(page);
  auto noop = [] {};
  column->addWidget(makeFilledButton({.label = QStringLiteral("Save"), .onPressed = noop}));
  column->addWidget(makeOutlinedButton({.label = QStringLiteral("Later")}));
  column->addWidget(new LabelButton(LabelButtonKind::text, {.label = QStringLiteral("Help"), .onPressed = noop}));
  column->addWidget(new IconButton(
      {.onPressed = noop, .icon = Glyphs::search(), .isSelected = true, .tooltip = QStringLiteral("Search")}));
  column->addWidget(new Switch({.value = true, .onChanged = [](bool) {}, .semanticLabel = QStringLiteral("Wi-Fi")}));
  // No onChanged is given, so this checkbox is expected to be disabled and not focusable, unlike
  // the switch above.
  auto* check = new Checkbox({.value = false});
  check->setAccessibleName(QStringLiteral("Remember"));
  column->addWidget(check);
  column->addWidget(new Slider({.value = 0.25, .onChanged = [](double) {}}));
  column->addWidget(new Chip({.label = QStringLiteral("Direct"), .onPressed = noop, .selected = true}));
  column->addWidget(new TonalChip({.label = QStringLiteral("TLS"), .onPressed = noop}));
  column->addWidget(new MetaChip(QStringLiteral("v2")));
  column->addWidget(new SegmentedControl<int>({{1, QStringLiteral("Rule")}, {2, QStringLiteral("Global")}}, 2,
                                              [](int) {}));
  column->addWidget(new TooltipLabel(QStringLiteral("A long proxy group name")));
  column->addWidget(new TextField({.decoration = InputDecoration{.hintText = QStringLiteral("Address"),
                                                                 .errorText = QStringLiteral("Not a URL")}}));
  column->addWidget(new TextField({.decoration = InputDecoration{.hintText = QStringLiteral("Password")},
                                   .obscureText = true}));
  page->resize(400, 1200);
  // Nodes in an unshown page count as invisible, and the walk would leave them out.
  page->show();
  rig.settle();
  const std::vector<A11yTreeNode> tree = a11yTreeOf(page);

  struct Row {
    QAccessible::Role role;
    const char* name;
    const char* value;
    const char* description;
    bool disabled, focusable, checked, selected;
  };
  using R = QAccessible::Role;
  const Row rows[] = {
      {R::Button, "Save", "", "", false, true, false, false},
      {R::Button, "Later", "", "", true, false, false, false},  // no callback: disabled
      {R::Button, "Help", "", "", false, true, false, false},
      {R::Button, "Search", "", "", false, true, false, true},  // the icon's tooltip is its name
      {R::CheckBox, "Wi-Fi", "", "", false, true, true, false},
      {R::CheckBox, "Remember", "", "", true, false, false, false},
      {R::Slider, "", "25%", "35% / 15%", false, true, false, false},
      {R::Button, "Direct", "", "", false, true, false, true},
      {R::Button, "TLS", "", "", false, true, false, false},
      {R::StaticText, "v2", "", "", false, false, false, false},
      {R::Button, "Rule", "", "", false, true, false, false},
      {R::Button, "Global", "", "", false, true, false, true},
      {R::StaticText, "A long proxy group name", "", "", false, false, false, false},
      {R::EditableText, "Address", "", "Not a URL", false, true, false, false},
      {R::EditableText, "Password", "", "", false, true, false, false},
  };
  for (const Row& row : rows) {
    // The slider has no name, so its row looks for an empty one. Its value is 25%, and its
    // description gives 35% and 15%, ten points to either side.
    const A11yTreeNode* n = findA11yNamed(tree, row.role, QString::fromUtf8(row.name));
    ASSERT_NE(n, nullptr) << row.name;
    EXPECT_EQ(n->value, QString::fromUtf8(row.value)) << row.name;
    EXPECT_EQ(n->description, QString::fromUtf8(row.description)) << row.name;
    // These state flags are one-bit integer fields; the conversion lets them compare with the
    // row's bools.
    EXPECT_EQ(bool(n->state.disabled), row.disabled) << row.name;
    EXPECT_EQ(bool(n->state.focusable), row.focusable) << row.name;
    EXPECT_EQ(bool(n->state.checked), row.checked) << row.name;
    EXPECT_EQ(bool(n->state.selected), row.selected) << row.name;
  }
  // Nothing else speaks: labels, marks and bubbles painted inside the controls stay out, and
  // every node that can take focus has a name (the slider names itself by its value).
  for (const A11yTreeNode& n : tree) {
    // Plain containers may go unnamed, as they only hold other nodes.
    if (n.role == QAccessible::Client || n.role == QAccessible::Grouping) continue;
    EXPECT_TRUE(!n.name.isEmpty() || n.role == QAccessible::Slider) << int(n.role);
  }
}

TEST(AccessibilityTree, ButtonTooltipIsTheDescriptionUnlessExcluded) {
  controls_test::ControlsRig rig;
  auto* button = makeTextButton({.label = QStringLiteral("Test"), .onPressed = [] {}}, &rig.host);
  // The configuration is replaced as a whole, so the current one is copied and just its tooltip
  // changed; the label and the action stay.
  button->setButtonConfig([&] {
    StyledButtonConfig c = button->buttonConfig();
    c.tooltip = QStringLiteral("Test the latency of every node");
    return c;
  }());
  QAccessibleInterface* a = controls_test::accessibleOf(button);
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Test"));
  EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("Test the latency of every node"));

  auto* target = new QWidget(&rig.host);
  // With both flags set the tooltip leaves its target's description empty; with the defaults, as
  // for "Paste" below, its message becomes the description.
  auto* quiet = new Tooltip(target, QStringLiteral("Copy"), true, true);
  EXPECT_TRUE(target->accessibleDescription().isEmpty());
  auto* plain = new QWidget(&rig.host);
  auto* spoken = new Tooltip(plain, QStringLiteral("Paste"));
  EXPECT_EQ(plain->accessibleDescription(), QStringLiteral("Paste"));
  delete spoken;  // a tooltip that goes takes its description along
  EXPECT_TRUE(plain->accessibleDescription().isEmpty());
  delete quiet;
}

TEST(AccessibilityTree, CheckboxTakesFocusAsItself) {
  controls_test::ControlsRig rig;
  auto* box = new Checkbox({.value = true, .onChanged = [](bool) {}}, &rig.host);
  box->show();
  // Qt reports a focus widget only for an active window, so the host is activated before focus is
  // set.
  controls_test::activateForFocus(&rig.host);
  box->setFocus(Qt::TabFocusReason);
  // Focus sits on the press region inside, but the focused node is the checkbox.
  EXPECT_EQ(QApplication::focusWidget(), box->region());
  QAccessibleInterface* a = controls_test::accessibleOf(box);
  EXPECT_TRUE(a->state().focused);
  EXPECT_TRUE(a->state().checked);
  // The region holds the real focus but is hidden from the tree, otherwise a screen reader would
  // meet the checkbox twice.
  EXPECT_TRUE(controls_test::accessibleOf(box->region())->state().invisible);
}

}  // namespace
}  // namespace orvia
