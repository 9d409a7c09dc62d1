// What assistive technology reads from the kit's custom-painted widgets.

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <gtest/gtest.h>

#include "orvia_ui/runtime/accessible_items.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/rich_text.h"

using namespace orvia;

namespace {

// Checks what Qt's accessibility interfaces report for widgets that describe themselves through a
// node or a list of items. The two probe widgets here hold plain fields that a test changes
// directly, and the test then reads the same interface pointer again. Each read must show the
// current fields, without any notification in between. Actions travel the other way, from the
// interface to the widget, and arrive only if the node or item currently offers them. The
// remaining tests read the indicators and rich text in the same manner.
class ToggleProbeWidget : public QWidget, public AccessibleSource {
 public:
  bool on = false;
  bool enabledByCaller = true;
  int toggles = 0;
  // Built anew from the fields on each call. The toggle action stays listed even when the widget
  // is disabled, so withholding it then is left to the interface.
  AccessibleNode accessibleNode() const override {
    return {.role = QAccessible::CheckBox,
            .name = QStringLiteral("Wi-Fi"),
            .disabled = !enabledByCaller,
            .focusable = true,
            .checkable = true,
            .checked = on,
            .actions = {QAccessibleActionInterface::toggleAction()}};
  }
  void accessibleAction(const QString& action) override {
    if (action == QAccessibleActionInterface::toggleAction()) ++toggles;
  }
};

}  // namespace

TEST(KitAccessibility, NodesFollowTheWidgetsCurrentState) {
  ToggleProbeWidget probe;
  // Qt keeps the interface and releases it with the widget, so the test must not delete it.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&probe);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::CheckBox);
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Wi-Fi"));
  EXPECT_TRUE(a->state().checkable);
  EXPECT_FALSE(a->state().checked);
  probe.on = true;  // read again, not cached
  EXPECT_TRUE(a->state().checked);

  auto* actions = a->actionInterface();
  ASSERT_NE(actions, nullptr);
  actions->doAction(QAccessibleActionInterface::toggleAction());
  actions->doAction(QAccessibleActionInterface::pressAction());  // not offered: ignored
  EXPECT_EQ(probe.toggles, 1);

  probe.enabledByCaller = false;  // disabled: no actions, not focusable
  EXPECT_TRUE(a->state().disabled);
  EXPECT_FALSE(a->state().focusable);
  // The action interface was fetched while the widget was enabled, and it still has to report the
  // disabled state.
  EXPECT_TRUE(actions->actionNames().isEmpty());
  actions->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(probe.toggles, 1);
}

TEST(KitAccessibility, IndicatorsAndSkeletons) {
  LinearProgressIndicator progress(0.426);
  QAccessibleInterface* p = QAccessible::queryAccessibleInterface(&progress);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->role(), QAccessible::ProgressBar);
  struct Row {
    std::optional<double> value;
    const char* text;
  };
  // The spoken value is rounded but not clamped, so 1.3 reads 130%. Without a value the text is
  // empty and the bar is busy, which is how an unknown duration is told apart from 0%.
  for (const Row& row : {Row{0.426, "43%"}, Row{1.3, "130%"}, Row{-0.2, "-20%"}, Row{0.005, "1%"}, Row{std::nullopt, ""}}) {
    progress.setValue(row.value);
    EXPECT_EQ(p->text(QAccessible::Value), QString::fromUtf8(row.text)) << row.text;
    EXPECT_EQ(p->state().busy, !row.value.has_value());
  }

  ActivityIndicator spinner;
  QAccessibleInterface* s = QAccessible::queryAccessibleInterface(&spinner);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->role(), QAccessible::ProgressBar);
  // A spinner supplies no name of its own.
  EXPECT_TRUE(s->text(QAccessible::Name).isEmpty());

  SkeletonPill pill(80, 12);
  QAccessibleInterface* k = QAccessible::queryAccessibleInterface(&pill);
  ASSERT_NE(k, nullptr);
  // A skeleton only stands in for content, so it is marked invisible to assistive technology.
  EXPECT_TRUE(k->state().invisible);
}

namespace {

// A painted list of two rows, each a part assistive technology can read and press.
class PaintedRowsWidget : public QWidget, public AccessibleSource, public AccessibleItemSource {
 public:
  // The row text is also the item's key, so the rows have to differ from one another.
  QStringList rows{"alpha", "beta"};
  QStringList pressed;
  AccessibleNode accessibleNode() const override { return {.role = QAccessible::List, .name = QStringLiteral("Rows")}; }
  std::vector<AccessibleItem> accessibleItems() const override {
    std::vector<AccessibleItem> items;
    for (int i = 0; i < rows.size(); ++i) {
      // Row 1 shows the pattern: key and name "beta", description "20 ms", selected, and a box
      // from y = 20 to 40 in the widget's own coordinates.
      items.push_back({.key = rows[i],
                       .node = {.role = QAccessible::Button,
                                .name = rows[i],
                                .description = QStringLiteral("%1 ms").arg(10 * (i + 1)),
                                .selected = i == 1,
                                .actions = {QAccessibleActionInterface::pressAction()}},
                       .rect = QRectF(0, 20.0 * i, 100, 20)});
    }
    return items;
  }
  // Records key and action together, so a test can see which row was pressed as well as how often.
  void accessibleItemAction(const QString& key, const QString& action) override { pressed << key + ":" + action; }
};

}  // namespace

TEST(KitAccessibility, PaintedPartsAreChildrenThatFollowWhatIsShown) {
  PaintedRowsWidget list;
  list.setGeometry(30, 40, 100, 40);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&list);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->childCount(), 2);
  QAccessibleInterface* beta = a->child(1);
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(beta->text(QAccessible::Name), "beta");
  EXPECT_EQ(beta->text(QAccessible::Description), "20 ms");
  EXPECT_EQ(beta->role(), QAccessible::Button);
  EXPECT_TRUE(beta->state().selected);
  // The item's box is local to the widget, while the interface reports it in screen coordinates.
  EXPECT_EQ(beta->rect(), QRect(list.mapToGlobal(QPoint(0, 20)), QSize(100, 20)));
  EXPECT_EQ(beta->parent(), a);
  EXPECT_EQ(a->indexOfChild(beta), 1);
  EXPECT_EQ(a->child(1), beta) << "one interface per shown part";
  // The local point (50, 30) lies in the second row, which covers y from 20 to 40.
  const QPoint inBeta = list.mapToGlobal(QPoint(50, 30));
  EXPECT_EQ(a->childAt(inBeta.x(), inBeta.y()), beta);
  beta->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  beta->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());  // not offered
  EXPECT_EQ(list.pressed, QStringList{"beta:" + QAccessibleActionInterface::pressAction()});

  // The test still holds beta's interface after its row is gone. It must report itself invalid,
  // answer with empty text and pass no press on to the widget.
  list.rows = {"alpha"};  // beta scrolled away
  EXPECT_EQ(a->childCount(), 1);
  EXPECT_FALSE(beta->isValid());
  EXPECT_TRUE(beta->text(QAccessible::Name).isEmpty());
  beta->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // Still only the press made while beta was shown.
  EXPECT_EQ(list.pressed.size(), 1);
}

// Rich text is read out as static text: its words across styles and line breaks, a picture by
// its alternative text whether or not the picture is drawn (it was a nameless client node, so a
// screen reader read nothing of a notice).
TEST(KitAccessibility, RichTextIsReadAsItsWordsWithPicturesByTheirAltText) {
  RichText text({RichTextRun{.text = QStringLiteral("Node ")}, RichTextRun{.text = QStringLiteral("HK-2"), .italic = true},
                 RichTextRun{.kind = RichTextRun::Kind::lineBreak}, RichTextRun{.text = QStringLiteral("is back"), .link = QStringLiteral("https://s.example")},
                 RichTextRun{.kind = RichTextRun::Kind::image, .text = QStringLiteral("Node map"), .imageKey = QStringLiteral("map")}});
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&text);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::StaticText);
  // Runs are joined without anything added: the line break becomes a newline, and the picture's
  // text follows "is back" directly.
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Node HK-2\nis backNode map"));
  QImage map(8, 8, QImage::Format_ARGB32);
  map.fill(Qt::red);
  text.setImage(QStringLiteral("map"), map);
  // Supplying the picture changes what is drawn but not what is read out.
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Node HK-2\nis backNode map"));
}

