// Alert dialogs: the action rows (side by side or stacked, the first at the bottom), the card's
// widths and squeezing, the route's result, barrier and motion.
#include <gtest/gtest.h>
#include <QPointer>
#include <QTest>

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QScrollArea>

#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/tests/popups/popups_test_support.h"

namespace orvia {
namespace {

using popuptest::PopupHarness;

// Checks alert dialogs from the bare arithmetic of their action rows up to the whole route. The
// layout function is tried alone on sizes; then alertOn places dialogs straight under the
// harness's home widget, without a route, to check widths, wrapping, theme colours, hover and
// press. The last tests open dialogs through showFloatingDialog, where the navigator decides the
// result, the zoom and the end of the dialog's life. Motion advances through h.clock and
// h.settle(), so a moving value is read after the frames that bring it there.
TEST(AlertActionsLayoutTest, TwoShortActionsSitSideBySideEverythingElseStacks) {
  const double a = 316;  // a 348 card minus the 16 side paddings
  // The pair shares the row less a gap of 8. Both actions must fit their half: 154 and 154 stay
  // side by side, while a single 155 stacks the two.
  const double half = (a - 8) / 2;  // 154
  struct Case {
    const char* name;
    std::vector<QSizeF> sizes;
    // True for a pair in one row; a lone action fills the row and still reports false.
    bool sideBySide;
    // Rectangles come in the order of the actions, not from top to bottom. With three, action 0
    // lies at 112, action 1 at 0 and action 2 at 56, each row being 48 plus the gap of 8.
    std::vector<QRectF> rects;
    // Rows plus the gaps between them: 2 * 48 + 8 = 104 and 3 * 48 + 2 * 8 = 160. No actions give
    // 0, with no gap left over.
    double height;
  } cases[] = {
      {"two short", {QSizeF(90, 48), QSizeF(120, 48)}, true, {QRectF(0, 0, half, 48), QRectF(a - half, 0, half, 48)}, 48},
      {"one just fits", {QSizeF(154, 48), QSizeF(154, 48)}, true, {QRectF(0, 0, half, 48), QRectF(a - half, 0, half, 48)}, 48},
      {"one too wide", {QSizeF(90, 48), QSizeF(155, 48)}, false, {QRectF(0, 56, a, 48), QRectF(0, 0, a, 48)}, 104},
      {"three stack, first at the bottom",
       {QSizeF(60, 48), QSizeF(60, 48), QSizeF(60, 48)},
       false,
       {QRectF(0, 112, a, 48), QRectF(0, 0, a, 48), QRectF(0, 56, a, 48)},
       160},
      {"one takes the row", {QSizeF(60, 48)}, false, {QRectF(0, 0, a, 48)}, 48},
      {"none", {}, false, {}, 0},
  };
  for (const Case& c : cases) {
    const AlertActionsLayout layout = layoutAlertActions(c.sizes, a);
    EXPECT_EQ(layout.sideBySide, c.sideBySide) << c.name;
    EXPECT_EQ(layout.rects, c.rects) << c.name;
    EXPECT_DOUBLE_EQ(layout.height, c.height) << c.name;
  }
  // Right to left mirrors the pair.
  const AlertActionsLayout rtl = layoutAlertActions({QSizeF(90, 48), QSizeF(90, 48)}, a, true);
  // The first action moves to the right half, at 316 - 154 = 162, and the second starts at 0.
  EXPECT_EQ(rtl.rects[0].left(), a - half);
  EXPECT_EQ(rtl.rects[1].left(), 0);
}

// Shows a dialog as a plain child of home, so there is no barrier, zoom or result. The area is the
// size of the dialog widget; the card is a smaller rectangle inside it, found with cardRectIn. The
// config is taken by value, so a caller can build several dialogs from one.
AlertDialog* alertOn(PopupHarness& h, AlertDialogConfig config, QSize area) {
  auto* dialog = new AlertDialog(std::move(config), h.home);
  dialog->resize(area);
  dialog->show();
  return dialog;
}

TEST(AlertDialogTest, TheCardIs348WideAndIsSqueezedOnNarrowWindows) {
  PopupHarness h;
  AlertDialogConfig config{.title = "Delete profile?", .text = "The profile and its rules are removed.",
                           .actions = {{"Cancel", [] {}}, {"Delete", [] {}}}, .destructive = true};
  AlertDialog* wide = alertOn(h, config, QSize(800, 600));
  EXPECT_DOUBLE_EQ(wide->cardRectIn(QSizeF(800, 600)).width(), 348);
  // The content gets 60 less than the card, which is narrower than the 316 the action row has.
  EXPECT_DOUBLE_EQ(wide->contentWidth(), 288);
  EXPECT_TRUE(wide->actions()->sideBySide());
  // The destructive flag marks the last action and leaves Cancel plain.
  EXPECT_EQ(wide->actions()->buttons()[1]->role(), AlertActionRole::destructive);
  EXPECT_EQ(wide->actions()->buttons()[0]->role(), AlertActionRole::plain);
  // Narrower than 348 + 80: the window minus 80, never below 280.
  EXPECT_DOUBLE_EQ(wide->cardRectIn(QSizeF(400, 600)).width(), 320);
  EXPECT_DOUBLE_EQ(wide->cardRectIn(QSizeF(300, 600)).width(), 280);
  EXPECT_DOUBLE_EQ(wide->cardRectIn(QSizeF(400, 600)).center().x(), 200);
}

// A title longer than the squeezed card wraps instead of losing its end, and the content moves
// down for the added line; retitling and relabelling an open dialog lay it out again.
TEST(AlertDialogTest, ALongTitleWrapsOnNarrowWindowsAndFollowsARetitle) {
  PopupHarness h;
  const QString longTitle = QStringLiteral("Traffic running low and plan expiring soon");
  AlertDialogConfig config{.title = longTitle, .text = "Renew soon.", .actions = {{"Later", [] {}}, {"Renew", [] {}}}};
  AlertDialog* narrow = alertOn(h, config, QSize(400, 800));
  auto* title = narrow->findChild<QWidget*>(QStringLiteral("alert-title"));
  auto* content = narrow->findChild<QScrollArea*>();
  // Both are looked up in the widget tree and used without further checks below, so the test stops
  // here if either is missing.
  ASSERT_TRUE(title && content);
  const QRectF card = narrow->cardRectIn(QSizeF(400, 800));
  EXPECT_DOUBLE_EQ(card.width(), 320);
  // The content has to start under the whole wrapped title, not under its first line.
  EXPECT_GE(content->y(), title->geometry().bottom());
  EXPECT_EQ(narrow->titleLineCount(), 2);

  AlertDialog* wide = alertOn(h, config, QSize(1280, 800));
  EXPECT_EQ(wide->titleLineCount(), 1) << "the card grows to the title where there is room";
  auto* wideTitle = wide->findChild<QWidget*>(QStringLiteral("alert-title"));
  // The wide dialog's title, on one line, is the measure for a line here, with one pixel of slack.
  EXPECT_GE(title->height(), 2 * wideTitle->height() - 1) << "two lines, nothing cut";
  EXPECT_GT(wide->cardRectIn(QSizeF(1280, 800)).width(), 348);

  // Taken before the retitle: dropping from two lines to one must also make the card shorter.
  const double before = narrow->cardRectIn(QSizeF(400, 800)).height();
  narrow->setTitle(QStringLiteral("Plan expiring"));
  EXPECT_EQ(narrow->title(), QStringLiteral("Plan expiring"));
  EXPECT_EQ(narrow->titleLineCount(), 1);
  EXPECT_LT(narrow->cardRectIn(QSizeF(400, 800)).height(), before);
  // The relabel below proves something only if the pair starts side by side. In a card of 320 the
  // row is 320 - 32 = 288 wide, so each half is (288 - 8) / 2 = 140.
  ASSERT_TRUE(narrow->actions()->sideBySide());
  // One label outgrowing its half is enough to stack both actions.
  narrow->actions()->setLabel(1, QStringLiteral("Renew the plan and the traffic allowance"));
  EXPECT_EQ(narrow->actions()->buttons()[1]->label(), QStringLiteral("Renew the plan and the traffic allowance"));
  EXPECT_FALSE(narrow->actions()->sideBySide()) << "a long label stacks";
}

TEST(AlertDialogTest, LongOrManyActionsStackAtFullWidth) {
  PopupHarness h;
  AlertDialogConfig three{.title = "Save changes?", .text = "You have unsaved changes.",
                          .actions = {{"Cancel", [] {}}, {"Discard", [] {}}, {"Save", [] {}}}};
  AlertDialog* dialog = alertOn(h, three, QSize(800, 600));
  ASSERT_NE(dialog->actions(), nullptr);
  EXPECT_FALSE(dialog->actions()->sideBySide());
  const auto& buttons = dialog->actions()->buttons();
  // Without the destructive flag the last action is the primary one.
  EXPECT_EQ(buttons[2]->role(), AlertActionRole::primary);
  EXPECT_EQ(buttons[0]->width(), dialog->actions()->width());
  EXPECT_GT(buttons[0]->y(), buttons[2]->y());  // cancel comes last, at the bottom
  // Buttons keep the order of the config while their places differ: from the top the rows are
  // Discard, Save, Cancel. So button 2 follows button 1 directly, one height and the gap of 8
  // below it.
  EXPECT_EQ(buttons[2]->y() - buttons[1]->y(), buttons[1]->height() + 8);

  // Two actions also stack when a label is wider than half the row, here 154 in a card of 348.
  AlertDialogConfig longLabel{.title = "Reset", .text = "Reset everything?",
                              .actions = {{"Cancel", [] {}}, {"Reset all settings and profiles", [] {}}}};
  AlertDialog* stacked = alertOn(h, longLabel, QSize(800, 600));
  EXPECT_FALSE(stacked->actions()->sideBySide());
}

// A screen reader reads each action as a button with its label, also after a relabel.
TEST(AlertDialogTest, EveryActionIsAButtonNamedByItsLabel) {
  PopupHarness h;
  AlertDialog* dialog = alertOn(h, AlertDialogConfig{.title = "Stop?", .text = "The partial download will be deleted.",
                                                     .actions = {{"Cancel", [] {}}, {"Stop", [] {}}}},
                                QSize(800, 600));
  ASSERT_NE(dialog->actions(), nullptr);
  const auto& buttons = dialog->actions()->buttons();
  ASSERT_EQ(buttons.size(), 2u);
  for (auto* button : buttons) {
    // This is the node that assistive tools get from Qt, so role and name are checked as a screen
    // reader would receive them.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), button->label());
  }
  dialog->actions()->setLabel(1, QStringLiteral("Stop now"));
  // Asked for again after the relabel, as the name has to follow the label and not keep the text
  // the button was made with.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(buttons[1])->text(QAccessible::Name), QStringLiteral("Stop now"));
}

TEST(AlertDialogTest, WithoutActionsTheContentPaddingEndsTheCard) {
  PopupHarness h;
  AlertDialog* bare = alertOn(h, AlertDialogConfig{.title = "Note", .text = "Short."}, QSize(800, 600));
  AlertDialog* with = alertOn(h, AlertDialogConfig{.title = "Note", .text = "Short.", .actions = {{"OK", [] {}}}},
                              QSize(800, 600));
  // With no actions there is no row at all, so callers must check actions() for null before using
  // it.
  EXPECT_EQ(bare->actions(), nullptr);
  // Title and text are the same in both dialogs, so the difference in height comes from the row
  // alone: its own height plus 16.
  const double extra = with->cardRectIn(QSizeF(800, 600)).height() - bare->cardRectIn(QSizeF(800, 600)).height();
  EXPECT_DOUBLE_EQ(extra, with->actions()->height() + 16);
}

// An input dialog's field is filled: no outline at rest, rounded 24, padded 10 and 12.
TEST(AlertDialogTest, TheInputLayoutGivesItsFieldsTheFilledLook) {
  PopupHarness h;
  // Made without a parent; the dialog takes it into its own tree, which the ancestor check below
  // confirms.
  auto* field = new TextField(TextFieldConfig{.decoration = InputDecoration{}});
  AlertDialog* dialog = alertOn(h, AlertDialogConfig{.title = "Rename", .content = field, .inputLayout = true},
                                QSize(800, 600));
  ASSERT_TRUE(dialog->isAncestorOf(field));
  // The theme is looked up from the decorator, so the check covers what the field receives at its
  // place inside the dialog.
  const InputDecorationThemeData theme = inputDecorationThemeOf(field->decorator());
  EXPECT_TRUE(theme.filled);
  EXPECT_EQ(theme.contentPadding, std::optional<QMarginsF>(QMarginsF(10, 12, 10, 12)));
  ASSERT_TRUE(theme.enabledBorder.has_value());
  EXPECT_DOUBLE_EQ(theme.enabledBorder->radius, 24);
  // The border keeps its radius of 24 for the shape of the fill while its line has no width.
  EXPECT_DOUBLE_EQ(field->decorator()->currentBorder().dimension(), 0);  // no outline at rest
  // A plain alert leaves its content alone.
  auto* plain = new TextField(TextFieldConfig{.decoration = InputDecoration{}});
  alertOn(h, AlertDialogConfig{.title = "Note", .content = plain}, QSize(800, 600));
  EXPECT_FALSE(inputDecorationThemeOf(plain->decorator()).filled);
}

// The darkest and the lightest grey painted inside `area` of `w` (its own coordinates).
std::pair<int, int> greysIn(QWidget* w, const QRect& area) {
  // The image has the widget's size, so positions in the area can be used directly as pixel
  // positions. With DrawChildren alone the window background is left out, and pixels that nothing
  // paints keep the grey fill.
  QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::gray);
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // The start values are the wrong way round on purpose, so the first pixel replaces both. An
  // empty area returns 255 and 0.
  int darkest = 255, lightest = 0;
  // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
  // both loops.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      darkest = std::min(darkest, qGray(image.pixel(x, y)));
      lightest = std::max(lightest, qGray(image.pixel(x, y)));
    }
  return {darkest, lightest};
}

// Alerts are made before they join their window: the title, the text and the actions take the
// colours of the theme they end up under (dark ink on a dark card was unreadable).
TEST(AlertDialogTest, MadeOutsideADarkWindowItsTextsAndActionsTakeTheDarkColours) {
  PopupHarness h(QSize(800, 600), true);
  const ColorScheme dark = h.host->data()->colorScheme();
  // No parent is passed, so at this point the dialog has no dark theme above it to read; it must
  // pick the colours up when it is moved under home.
  auto* dialog = new AlertDialog(AlertDialogConfig{.title = "Link too long",
                                                   .text = "The link does not fit in a code.",
                                                   .actions = {{"Cancel", [] {}}, {"Copy", [] {}}}});
  dialog->setParent(h.home);
  dialog->resize(800, 600);
  // Qt hides a widget when its parent changes, so show() has to come after setParent().
  dialog->show();
  QWidget* title = dialog->findChild<QWidget*>(QStringLiteral("alert-title"));
  ASSERT_TRUE(title);
  const QRect titleArea = title->geometry();
  const QRect textArea = dialog->findChild<QScrollArea*>()->geometry();
  // Light ink on the dark card.
  EXPECT_GT(greysIn(dialog, titleArea).second, 180);
  EXPECT_GT(greysIn(dialog, textArea).second, 150);
  const auto& buttons = dialog->actions()->buttons();
  EXPECT_EQ(buttons[0]->config().foregroundColor, dark.onSurface);
  EXPECT_EQ(buttons[1]->config().foregroundColor, dark.onPrimary);
  EXPECT_EQ(buttons[1]->config().color, dark.primary);
  // And they follow a theme set while the alert is open.
  h.host->setData(ThemeData::create({.brightness = Brightness::light}));
  // Lets queued events run, so that the new theme has reached the dialog before its colours are
  // read.
  QCoreApplication::processEvents();
  const ColorScheme light = h.host->data()->colorScheme();
  // If both schemes had the same onSurface, the next check would pass without any update.
  ASSERT_NE(light.onSurface, dark.onSurface);
  EXPECT_EQ(buttons[0]->config().foregroundColor, light.onSurface);
  EXPECT_LT(greysIn(dialog, titleArea).first, 80);  // dark ink on the light card
}

// The actions answer the pointer with their fill: hovered, the role colour at 0.08 over it;
// pressed, the background with its alpha times k (primary 0.4 light, 0.5 dark; others 0.4
// light, 1.0 dark).
TEST(AlertDialogTest, ActionsShowHoverAndPressInTheirFill) {
  for (const bool dark : {false, true}) {
    PopupHarness h(QSize(800, 600), dark);
    const ColorScheme scheme = h.host->data()->colorScheme();
    AlertDialog* dialog = alertOn(h, {.title = "Leave?", .text = "Changes are lost.",
                                      .actions = {{"Stay", [] {}}, {"Leave", [] {}}}}, QSize(800, 600));
    const auto& buttons = dialog->actions()->buttons();
    AlertActionButton* plain = buttons[0];
    AlertActionButton* primary = buttons[1];
    // colours().fill is the resting colour, while config().color is what the button shows at the
    // moment. The test compares the two as the pointer comes and goes.
    const Color fill = plain->colours().fill;
    EXPECT_EQ(primary->config().color, scheme.primary) << dark;
    EXPECT_EQ(plain->config().color, fill) << dark;

    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), plain->mapToGlobal(QPointF(10, 10)));
    // sendEvent delivers the event before it returns, so the hover colour is checked at once, with
    // no frame in between.
    QApplication::sendEvent(plain, &enter);
    EXPECT_EQ(plain->config().color, Color::alphaBlend(scheme.onSurface.withAlpha(0.08), fill)) << dark;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plain, &leave);
    EXPECT_EQ(plain->config().color, fill) << dark;

    for (AlertActionButton* b : {primary, plain}) {
      // Read after the pointer has left, so the hover tint is not part of the colour being scaled.
      const Color idle = b->config().color;
      // The factor scales the alpha the colour already has: an opaque primary goes to 0.4 in light
      // and 0.5 in dark. For the plain action in dark it is 1.0, so a press leaves that fill as it
      // was.
      const double k = b == primary ? (dark ? 0.5 : 0.4) : (dark ? 1.0 : 0.4);
      popuptest::popupMouse(b, QEvent::MouseButtonPress, QPointF(10, 10));
      EXPECT_EQ(b->config().color, idle.withAlpha(idle.a * k)) << dark << b->label().toStdString();
      popuptest::popupMouse(b, QEvent::MouseButtonRelease, QPointF(10, 10));
      // The idle colour is compared after the motion has ended, which also gives the next button a
      // quiet start.
      h.settle();
      EXPECT_EQ(b->config().color, idle) << dark << b->label().toStdString();
    }
  }
}

// A press on the card swells it slightly about its middle; a press beside it does not.
TEST(AlertDialogTest, ThePressedCardSwells) {
  PopupHarness h;
  AlertDialog* dialog = alertOn(h, {.title = "Leave?", .text = "Changes are lost.",
                                    .actions = {{"Stay", [] {}}, {"Leave", [] {}}}}, QSize(800, 600));
  ElasticPress* press = dialog->elasticPress();
  ASSERT_NE(press, nullptr);
  // The card's rectangle at rest; the swell is measured against it below.
  const QRectF card = dialog->cardRectIn(dialog->size());
  // The press lands on a button, so this also shows that the card swells for presses on its
  // children.
  popuptest::popupMouse(dialog->actions()->buttons()[1], QEvent::MouseButtonPress, QPointF(10, 10));
  for (int i = 0; i < 10; ++i) h.clock.pump(milliseconds(16));
  EXPECT_GT(press->pressValue(), 0.5);
  const QTransform swollen = press->currentTransform();
  EXPECT_GT(swollen.m11(), 1.0);
  // In a card 348 wide, 4 more is a scale of at most 1 + 4 / 348, about 1.0115. The 1e-9 allows
  // for rounding.
  EXPECT_LT(swollen.m11(), 1.0 + 4 / card.width() + 1e-9);  // a swell of 4 over the card
  // Growth about the middle maps the centre onto itself; growth from a corner would shift it.
  EXPECT_NEAR(swollen.map(card.center()).x(), card.center().x(), 1e-6);
  popuptest::popupMouse(dialog->actions()->buttons()[1], QEvent::MouseButtonRelease, QPointF(10, 10));
  h.settle();
  EXPECT_EQ(press->pressValue(), 0);
  // Beside the card.
  popuptest::popupMouse(press->content(), QEvent::MouseButtonPress, QPointF(card.left() - 20, 20) + QPointF(0, 0));
  // The same ten frames that took the value past 0.5 above, so 0 here means the swell did not
  // start.
  for (int i = 0; i < 10; ++i) h.clock.pump(milliseconds(16));
  EXPECT_EQ(press->pressValue(), 0);
}

TEST(FloatingDialogTest, TheResultIsTheValueOrNoneThroughTheBarrier) {
  // The same tap on the barrier is made both times: it must close the dismissible dialog and leave
  // the other one open.
  for (bool dismissible : {true, false}) {
    PopupHarness h;
    RouteFuture<QVariant> result = showFloatingDialog(h.home, [](QWidget* parent) {
      return new AlertDialog(AlertDialogConfig{.title = "Title", .text = "Body", .actions = {{"OK", [] {}}}}, parent);
    }, dismissible);
    h.settle();
    ASSERT_EQ(h.navigator->depth(), 2);
    auto* route = dynamic_cast<AlertRoute*>(h.navigator->current());
    ASSERT_NE(route, nullptr);
    // The label is there exactly when the barrier can be tapped away.
    EXPECT_EQ(route->barrierLabel().isEmpty(), !dismissible);
    QWidget* layer = route->page();
    // The route's page covers more than the card, and a point near its corner lies beside the
    // card, so the tap meets the barrier.
    popuptest::popupMouse(layer, QEvent::MouseButtonPress, QPointF(10, 10));
    popuptest::popupMouse(layer, QEvent::MouseButtonRelease, QPointF(10, 10));
    h.settle();
    if (dismissible) {
      EXPECT_TRUE(result.isDone());
      // Closing through the barrier still completes the future, but with an invalid QVariant.
      // Callers can tell that from a value passed to pop().
      EXPECT_FALSE(result.value().isValid());
    } else {
      EXPECT_FALSE(result.isDone());
      // The ignored tap left the route on top, so this pop closes the dialog and its argument
      // becomes the result.
      h.navigator->pop(QVariant(QStringLiteral("ok")));
      h.settle();
      ASSERT_TRUE(result.isDone());
      EXPECT_EQ(result.value().toString(), "ok");
    }
  }
}

TEST(FloatingDialogTest, ThePopFreezesTheZoomWhereItWas) {
  PopupHarness h;
  showFloatingDialog(h.home, [](QWidget* parent) { return new AlertDialog(AlertDialogConfig{.title = "T", .text = "B"}, parent); });
  auto* route = dynamic_cast<AlertRoute*>(h.navigator->current());
  ASSERT_NE(route, nullptr);
  // The zoom starts at 1.2 and falls towards 1; it is read before the first frame.
  EXPECT_DOUBLE_EQ(route->contentScale(), 1.2);
  while (route->contentScale() > 1.1) h.clock.pump();
  // The pop comes while the zoom is still on its way, at 1.1 or just under, so a frozen value can
  // be told from both ends.
  const double reached = route->contentScale();
  h.navigator->pop();
  h.clock.pump();
  EXPECT_DOUBLE_EQ(route->contentScale(), reached);
  h.clock.pump(milliseconds(30));
  // The route must still be on its way out here, or the scale read next would say nothing about
  // the motion of leaving.
  ASSERT_EQ(h.navigator->leavingCount(), 1);
  EXPECT_DOUBLE_EQ(route->contentScale(), reached);
  EXPECT_LT(route->animation().value(), 1.0);
  h.settle();
  // After settling, the test asks the navigator and no longer touches the route pointer.
  EXPECT_EQ(h.navigator->depth(), 1);
  // The spring reaches exactly 1 together with the route.
  EXPECT_DOUBLE_EQ(alertSpringCurve(1.0), 1.0);
  EXPECT_DOUBLE_EQ(alertSpringCurve(0.0), 0.0);
}

// An action that closes the dialog: the dialog goes with its route, the card's swell first
// (it measures the card through the dialog while it lets its effect go).
TEST(FloatingDialogTest, AnActionThatClosesTheDialogLeavesNothingBehind) {
  PopupHarness h;
  Navigator* nav = h.navigator;
  // A QPointer turns null when its object is deleted, which makes the end of the dialog visible to
  // the test.
  QPointer<AlertDialog> alert;
  showFloatingDialog(h.home, [nav, &alert](QWidget* parent) {
    alert = new AlertDialog(AlertDialogConfig{.title = "External link", .text = "https://docs.example/help",
                                              .actions = {{"Cancel", [nav] { nav->pop(); }}, {"Go", [nav] { nav->pop(); }}}},
                            parent);
    return alert.data();
  });
  h.settle();
  ASSERT_FALSE(alert.isNull());
  AlertActionButton* go = alert->actions()->buttons()[1];
  QTest::mouseMove(go, QPoint(20, 20));
  // The press starts the card's swell and the release runs the action, so the pop arrives while
  // that effect is still active.
  QTest::mousePress(go, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseRelease(go, Qt::LeftButton, {}, QPoint(20, 20));
  h.settle();
  // deleteLater() waits for an event loop, and the test runs none of its own; this carries out the
  // pending deletions before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(h.navigator->depth(), 1);
  EXPECT_TRUE(alert.isNull());
}

}  // namespace
}  // namespace orvia
