// The selection menu's items follow the selection and the clipboard; the secret field never
// gives its text away; the input dialog's results; the touch-only edit menu and loupe.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QContextMenuEvent>
#include <QInputMethod>

#include "orvia_ui/tests/textinput/textinput_test_support.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_loupe.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/textinput/input_decoration.h"
#include "orvia_ui/textinput/text_fields.h"

namespace orvia {
namespace {

using textinput_test::menuLabelsOf;
using textinput_test::TextInputRig;
using A = TextMenuAction;

// Checks what the text menus offer, how secret, search and selectable fields treat their text, how
// input dialogs finish, and how the touch loupe and edit menu are placed. Pure functions are
// compared with tables of worked values, while widgets are driven by real key, mouse and context
// menu events. The rig collects menu requests in a list, so tests inspect the items without
// opening a menu, and its clock steps the loupe's animation. The clipboard is shared between
// tests, so those whose result depends on it set or clear it first.
struct MenuCase {
  const char* name;
  EditableMenuState state;
  std::vector<A> expected;
};

// The end is exclusive: 0 to 5 covers all of "hello", and equal values mean a bare caret. The
// defaults describe an editable, readable field on a desktop platform.
EditableMenuState menuStateFor(QString text, int start, int end, bool clipboard, bool readOnly = false,
                               bool obscured = false, TargetPlatform platform = TargetPlatform::windows) {
  EditableMenuState s;
  s.text = std::move(text);
  s.selectionStart = start;
  s.selectionEnd = end;
  s.clipboardHasText = clipboard;
  s.readOnly = readOnly;
  s.obscured = obscured;
  s.platform = platform;
  return s;
}

// Cut and Copy need a selection in readable text, Cut and Paste an editable field, and Select all
// some text not yet selected. Obscured text that is also read-only offers nothing at all. The
// lists are compared element by element, so the order of the actions is fixed too.
TEST(SelectionMenuItems, FollowSelectionClipboardAndFieldTable) {
  const std::vector<MenuCase> cases = {
      {"empty, no clipboard", menuStateFor("", 0, 0, false), {}},
      {"empty, clipboard", menuStateFor("", 0, 0, true), {A::paste}},
      {"caret only", menuStateFor("hello", 2, 2, false), {A::selectAll}},
      {"part selected, clipboard", menuStateFor("hello", 1, 3, true), {A::cut, A::copy, A::paste, A::selectAll}},
      {"all selected", menuStateFor("hello", 0, 5, false), {A::cut, A::copy}},
      {"read-only selection", menuStateFor("hello", 1, 3, true, true), {A::copy, A::selectAll}},
      {"read-only and obscured", menuStateFor("hello", 1, 3, true, true, true), {}},
      {"obscured editable", menuStateFor("hello", 1, 3, true, false, true), {A::paste, A::selectAll}},
      {"touch caret adds Select", menuStateFor("hello", 2, 2, false, false, false, TargetPlatform::android),
       {A::select, A::selectAll}},
      {"touch obscured has no Select", menuStateFor("hello", 2, 2, false, false, true, TargetPlatform::iOS),
       {A::selectAll}},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(editableTextMenuActions(c.state), c.expected);
  }
  EditableMenuState noSelection = menuStateFor("hello", 1, 3, true);
  // The same state with interactive selection on would offer all four actions, so the empty list
  // comes from this flag alone.
  noSelection.interactiveSelection = false;
  EXPECT_TRUE(editableTextMenuActions(noSelection).empty());
}

TEST(SelectionMenuItems, FieldMenuFollowsLiveSelectionAndClipboard) {
  TextInputRig rig;
  TextFieldConfig config;
  config.decoration = InputDecoration{};
  TextField field(config, &rig.host);
  field.resize(300, 60);
  rig.showAndFocus(field.editor());
  // Leftover clipboard text would put Paste in the menu of even an empty field.
  QGuiApplication::clipboard()->clear();
  EXPECT_TRUE(field.selectionMenuItems().empty());

  field.setText("copy me");
  EXPECT_EQ(menuLabelsOf(field.selectionMenuItems()), QStringList({"Select all"}));
  field.editor()->setSelection(0, 4);
  EXPECT_EQ(menuLabelsOf(field.selectionMenuItems()), QStringList({"Cut", "Copy", "Select all"}));
  textinput_test::setClipboardText("pasted");
  const std::vector<TextMenuItem> items = field.selectionMenuItems();
  // An assertion that stops the test, because the items are used by index below.
  ASSERT_EQ(menuLabelsOf(items), QStringList({"Cut", "Copy", "Paste", "Select all"}));
  for (const TextMenuItem& i : items) {
    EXPECT_TRUE(i.enabled);
    EXPECT_NE(i.glyph, nullptr);
  }
  items[1].action();  // Copy
  EXPECT_EQ(textinput_test::clipboardText(), "copy");
  field.editor()->selectAll();
  // Everything is selected, so Select all goes; Paste stays because the Copy above filled the
  // clipboard.
  EXPECT_EQ(menuLabelsOf(field.selectionMenuItems()), QStringList({"Cut", "Copy", "Paste"}));

  // A secondary click asks the presenter for a menu at the pointer.
  const QPoint local(20, 10);
  // The event carries the local and the global position. The editor receives it, but the request
  // must name the whole field as host and the global point as anchor.
  QContextMenuEvent event(QContextMenuEvent::Mouse, local, field.editor()->mapToGlobal(local));
  QCoreApplication::sendEvent(field.editor(), &event);
  ASSERT_EQ(rig.menus.size(), 1u);
  EXPECT_EQ(rig.menus[0].globalAnchor, field.editor()->mapToGlobal(local));
  EXPECT_EQ(rig.menus[0].host, &field);
  EXPECT_TRUE(isDesktopPlatform(rig.menus[0].platform));
  EXPECT_EQ(menuLabelsOf(rig.menus[0].items), QStringList({"Cut", "Copy", "Paste"}));
}

// Revealing the value changes only how it is displayed. Each way out of the field (input method,
// shortcuts, menu, accessibility and primary selection) is tried in both states and must stay
// closed in both.
TEST(SecretField, RefusesCopyAndCutAndHidesItsValue) {
  TextInputRig rig;
  SecretFieldConfig config;
  config.decoration.hintText = QString("Password");
  SecretTextFormField secret(config, &rig.host);
  secret.resize(300, 60);
  rig.showAndFocus(secret.field()->editor());
  QLineEdit* e = secret.field()->editor();
  QTest::keyClicks(e, "hunter2");
  ASSERT_EQ(secret.field()->text(), "hunter2");
  EXPECT_EQ(e->echoMode(), QLineEdit::Password);
  // Dragging selected text out would carry the value to another widget or program.
  EXPECT_FALSE(e->dragEnabled());

  for (bool obscured : {true, false}) {
    SCOPED_TRACE(obscured ? "obscured" : "revealed");
    secret.setObscured(obscured);
    const Qt::InputMethodHints hints = e->inputMethodHints();
    EXPECT_TRUE(hints.testFlag(Qt::ImhSensitiveData));
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
    // The one hint that follows the display; the sensitive and no-prediction hints hold in both
    // states.
    EXPECT_EQ(hints.testFlag(Qt::ImhHiddenText), obscured);
    EXPECT_TRUE(e->inputMethodQuery(Qt::ImSurroundingText).toString().isEmpty());
    // Input methods also ask through the invokable form, which bypasses the virtual one.
    ASSERT_EQ(QGuiApplication::focusObject(), e);
    EXPECT_TRUE(QGuiApplication::inputMethod()->queryFocusObject(Qt::ImSurroundingText, QVariant()).toString().isEmpty());
    // A known text makes any write visible: had a shortcut copied the value or emptied the
    // clipboard, the comparison would fail. Selecting everything first ensures there is something
    // to copy.
    textinput_test::setClipboardText("sentinel");
    e->selectAll();
    QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(textinput_test::clipboardText(), "sentinel");
    QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(textinput_test::clipboardText(), "sentinel");
    // A refused cut must not delete the text either.
    EXPECT_EQ(secret.field()->text(), "hunter2");
    const QStringList labels = menuLabelsOf(secret.field()->selectionMenuItems());
    EXPECT_FALSE(labels.contains("Copy"));
    EXPECT_FALSE(labels.contains("Cut"));
    // A screen reader still learns that this is an editable text, but gets neither its value nor
    // an interface for reading parts of it.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->text(QAccessible::Value).isEmpty());
    EXPECT_FALSE(a->text(QAccessible::Name).contains("hunter2"));
    EXPECT_EQ(a->role(), QAccessible::EditableText);
    EXPECT_EQ(a->textInterface(), nullptr);  // no way to read it character by character
    // Selecting by mouse or keys never leaves it in the primary selection (X11 has one).
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Platforms without a primary selection skip this block.
    if (clipboard->supportsSelection()) {
      clipboard->setText(QStringLiteral("sentinel"), QClipboard::Selection);
      QTest::mouseDClick(e, Qt::LeftButton, {}, QPoint(8, e->height() / 2));
      // Home and then Shift+End select the whole line from the keyboard, after the double click
      // has tried the mouse.
      QTest::keyClick(e, Qt::Key_Home);
      QTest::keyClick(e, Qt::Key_End, Qt::ShiftModifier);
      EXPECT_FALSE(clipboard->text(QClipboard::Selection).contains(QStringLiteral("hunter")));
    }
  }
}

TEST(SecretField, EyeButtonTogglesAndValidatorShowsMessage) {
  TextInputRig rig;
  SecretFieldConfig config;
  config.validator = [](const QString& t) -> std::optional<QString> {
    if (t.size() < 4) return QString("Too short");
    return std::nullopt;
  };
  config.maxLength = 6;
  SecretTextFormField secret(config, &rig.host);
  EXPECT_TRUE(secret.obscured());
  EXPECT_EQ(secret.toggleButton()->iconConfig().tooltip.value_or(""), "Show password");
  // Runs the button's handler directly. The tooltip names what the next press will do, so it
  // changes together with the state.
  secret.toggleButton()->iconConfig().onPressed();
  EXPECT_FALSE(secret.obscured());
  EXPECT_EQ(secret.field()->editor()->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(secret.toggleButton()->iconConfig().tooltip.value_or(""), "Hide password");
  // Two characters are under the validator's minimum of four, and validating puts its message into
  // the field's decoration. Four characters are just enough.
  secret.field()->setText("ab");
  EXPECT_FALSE(secret.validate());
  EXPECT_EQ(secret.field()->config().decoration->errorText, QString("Too short"));
  secret.field()->setText("abcd");
  EXPECT_TRUE(secret.validate());
}

// The flag tells a dialog that finished without a text from one that has not finished; the result
// is empty in both.
struct DialogOutcome {
  bool called = false;
  std::optional<QString> result;
};

TEST(InputDialogTest, ReturnsTextOnSubmitAndNothingOnCancel) {
  TextInputRig rig;
  {
    // Declared before the dialog whose callback refers to it, so it is destroyed after the dialog.
    DialogOutcome out;
    InputDialog dialog({.title = "Rename", .value = "old"}, [&](std::optional<QString> r) { out = {true, r}; }, &rig.host);
    QWidget* editor = dialog.field()->activeEditor();
    rig.showAndFocus(editor);
    // Selects the three characters of "old" so that typing replaces them.
    dialog.field()->setActiveSelection(0, 3);
    QTest::keyClicks(editor, "new name");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(out.called);
    EXPECT_EQ(out.result, QString("new name"));
    dialog.cancel();  // completes once only
    EXPECT_EQ(out.result, QString("new name"));
  }
  {
    DialogOutcome out;
    InputDialog dialog({.title = "Rename", .value = "old"}, [&](std::optional<QString> r) { out = {true, r}; }, &rig.host);
    EXPECT_FALSE(dialog.showsReset());
    // With no reset on offer the first button is Cancel, which completes the dialog with no text.
    dialog.firstButton()->activate();
    EXPECT_TRUE(out.called);
    EXPECT_FALSE(out.result.has_value());
  }
  {
    DialogOutcome out;
    InputDialog dialog({.title = "T", .value = "v"}, [&](std::optional<QString> r) { out = {true, r}; }, &rig.host);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(out.called);
    EXPECT_FALSE(out.result.has_value());
  }
}

TEST(InputDialogTest, ValidatorKeepsItOpenAndResetReturnsResetValue) {
  TextInputRig rig;
  DialogOutcome out;
  // Value and reset value are equal, so there is nothing to reset until the text is edited.
  InputDialogConfig config{.title = "Port", .value = "80", .resetValue = QString("80")};
  config.validator = [](const QString& t) -> std::optional<QString> {
    bool ok = false;
    t.toInt(&ok);
    return ok ? std::nullopt : std::optional<QString>("Not a number");
  };
  config.selectAll = true;
  InputDialog dialog(config, [&](std::optional<QString> r) { out = {true, r}; }, &rig.host);
  QWidget* editor = dialog.field()->activeEditor();
  rig.showAndFocus(editor);
  // The config asks for everything to be selected, so the letters typed next replace "80" instead
  // of extending it.
  EXPECT_EQ(dialog.field()->activeSelection(), std::make_pair(0, 2));  // "80" selected
  EXPECT_TRUE(editor->inputMethodHints().testFlag(Qt::ImhUrlCharactersOnly));
  EXPECT_FALSE(dialog.showsReset());
  QTest::keyClicks(editor, "abc");
  EXPECT_TRUE(dialog.showsReset());
  // The message appears while typing, before any submit.
  EXPECT_EQ(dialog.field()->config().decoration->errorText, QString("Not a number"));
  // The validator refuses "abc", so submitting neither completes the dialog nor calls back.
  dialog.submit();
  EXPECT_FALSE(out.called);
  // Reset ignores the invalid text in the field and completes with the reset value.
  dialog.reset();
  EXPECT_TRUE(out.called);
  EXPECT_EQ(out.result, QString("80"));
}

// The input dialog is the kit's alert dialog in its input layout: the field in the filled look,
// cancel (or reset) and then submit as the dialog's default action.
TEST(InputDialogTest, IsTheAlertDialogInItsInputLayout) {
  TextInputRig rig;
  InputDialog dialog({.title = "Rename", .value = "old", .resetValue = QString("old")}, [](std::optional<QString>) {},
                     &rig.host);
  dialog.resize(480, 320);
  rig.host.show();
  // The layout has to run before the content width below is meaningful.
  QCoreApplication::processEvents();
  AlertDialog* alert = dialog.alertDialog();
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->isAncestorOf(dialog.field()));
  EXPECT_DOUBLE_EQ(alert->contentWidth(), 316);  // 348 − 2 × 16: the input layout's side padding
  ASSERT_EQ(alert->actions()->buttons().size(), 2u);
  EXPECT_EQ(dialog.firstButton()->role(), AlertActionRole::plain);
  EXPECT_EQ(dialog.submitButton()->role(), AlertActionRole::primary);
  EXPECT_EQ(dialog.firstButton()->label(), QStringLiteral("Cancel"));
  // The field stands in the filled look: no outline while it is not focused.
  EXPECT_TRUE(inputDecorationThemeOf(dialog.field()).filled);
  // The text now differs from the reset value, so the same first button turns from Cancel into
  // Reset.
  QTest::keyClicks(dialog.field()->editor(), "x");
  EXPECT_EQ(dialog.firstButton()->label(), QStringLiteral("Reset"));
}

TEST(InputDialogTest, EmptyTextIsAcceptedWithoutValidatorAndSecretDialogHides) {
  TextInputRig rig;
  DialogOutcome out;
  InputDialog dialog({.title = "Key", .value = "", .obscureText = true}, [&](std::optional<QString> r) { out = {true, r}; },
                     &rig.host);
  EXPECT_EQ(dialog.field()->editor()->echoMode(), QLineEdit::Password);
  dialog.submit();
  // An empty string is a real answer, unlike the missing result of a cancel. Had the callback not
  // run, the result would be missing and the comparison would fail.
  EXPECT_EQ(out.result, QString(""));
}

TEST(SearchFieldTest, ClearButtonEmptiesAndReportsLimitIs256) {
  TextInputRig rig;
  QStringList reported;
  SearchField search({.onChanged = [&](const QString& t) { reported << t; }}, &rig.host);
  search.resize(300, 44);
  rig.showAndFocus(search.field()->editor());
  EXPECT_FALSE(search.clearShown());
  // An empty search has no clear button, so the decoration carries no suffix icon and keeps a
  // right padding of its own.
  EXPECT_EQ(search.field()->effectiveDecoration().suffixIcon, nullptr);
  EXPECT_EQ(search.field()->effectiveDecoration().contentPadding->right(), 12.0);
  QTest::keyClicks(search.field()->editor(), "ab");
  EXPECT_TRUE(search.clearShown());
  search.clearButton()->iconConfig().onPressed();
  EXPECT_TRUE(search.field()->text().isEmpty());
  ASSERT_FALSE(reported.isEmpty());
  // Clearing reports through the same callback as typing, so a listener hears of the empty text.
  EXPECT_EQ(reported.back(), QString());
  // A paste of 300 characters is cut to the first 256, not refused.
  textinput_test::setClipboardText(QString(300, QChar('q')));
  QTest::keyClick(search.field()->editor(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(search.field()->text().size(), 256);
  EXPECT_EQ(search.height(), 44);
  // The clear glyph is solid, in on-surface (not the icon box's on-surface-variant), and
  // follows a switch to the dark scheme.
  EXPECT_EQ(search.clearButton()->config().foregroundColor, rig.host.data()->colorScheme().onSurface);
  EXPECT_EQ(search.clearButton()->iconConfig().iconFill, 1.0);
  const ThemeDataPtr dark = ThemeData::create({.brightness = Brightness::dark});
  rig.host.setData(dark);
  QCoreApplication::processEvents();
  EXPECT_EQ(search.clearButton()->config().foregroundColor, dark->colorScheme().onSurface);
}

TEST(SelectableTextTest, ReadOnlyOffersCopyAndSelectAll) {
  TextInputRig rig;
  SelectableText text("some words", &rig.host);
  TextField* field = text.field();
  // Both of Qt's text editors, single-line and multi-line, have this property, so the check holds
  // whichever one is active.
  EXPECT_TRUE(field->activeEditor()->property("readOnly").toBool());
  EXPECT_EQ(field->decorator(), nullptr);
  field->setActiveSelection(0, 4);
  EXPECT_EQ(menuLabelsOf(field->selectionMenuItems()), QStringList({"Copy", "Select all"}));
  text.setData("some words");
  EXPECT_EQ(field->activeSelection(), std::make_pair(0, 4));  // same text keeps the selection
  text.setData("other");
  // New text drops the selection and puts the caret at the start.
  EXPECT_EQ(field->activeSelection(), std::make_pair(0, 0));
}

TEST(TouchPlatform, FieldMenuAddsSelectAndLoupeExists) {
  TextInputRig rig(TargetPlatform::android);
  QGuiApplication::clipboard()->clear();
  TextFieldConfig config;
  TextField field(config, &rig.host);
  field.setText("hello world");
  // Position 8 lies inside "world", which spans 6 to 11, so Select takes that word.
  field.editor()->setCursorPosition(8);
  const std::vector<TextMenuItem> items = field.selectionMenuItems();
  ASSERT_EQ(menuLabelsOf(items), QStringList({"Select", "Select all"}));
  items[0].action();
  EXPECT_EQ(field.editor()->selectedText(), "world");
  EXPECT_TRUE(textLoupeAvailable(TargetPlatform::android));
  EXPECT_TRUE(textLoupeAvailable(TargetPlatform::iOS));
  EXPECT_EQ(textSelectionControlsFor(TargetPlatform::fuchsia), SelectionControlsKind::touch);
  field.showSelectionMenu(QPoint(3, 3));
  ASSERT_EQ(rig.menus.size(), 1u);
  EXPECT_TRUE(isTouchPlatform(rig.menus[0].platform));
}

// On desktop platforms a handle has no size even for a real line height, here 22. On touch, the
// handle is 16.5 wide and adds 13.5 to the line's height.
TEST(TouchPlatform, DesktopHasNoHandlesNoLoupe) {
  for (TargetPlatform p : {TargetPlatform::windows, TargetPlatform::macOS, TargetPlatform::linux}) {
    EXPECT_FALSE(textLoupeAvailable(p));
    EXPECT_EQ(selectionHandleSize(textSelectionControlsFor(p), 22.0), QSizeF(0, 0));
  }
  const auto touch = SelectionControlsKind::touch;
  EXPECT_EQ(selectionHandleSize(touch, 0.0), QSizeF(16.5, 13.5));
  // For a line of 20 the handle is 33.5 tall. The start anchor sits at its bottom, the end anchor
  // at 20 where the line stops, and the collapsed one at 20 + 13.5 / 2 = 26.75. All are centred at
  // 16.5 / 2 = 8.25.
  EXPECT_EQ(selectionHandleAnchor(touch, SelectionHandleType::start, 20.0), QPointF(8.25, 33.5));
  EXPECT_EQ(selectionHandleAnchor(touch, SelectionHandleType::end, 20.0), QPointF(8.25, 20.0));
  EXPECT_EQ(selectionHandleAnchor(touch, SelectionHandleType::collapsed, 20.0), QPointF(8.25, 26.75));
}

TEST(TouchPlatform, SelectionColourAlphaByBrightness) {
  EXPECT_NEAR(textSelectionColorOf(ThemeData::create({.brightness = Brightness::dark})->colorScheme()).alphaF(), 0.35, 0.01);
  EXPECT_NEAR(textSelectionColorOf(ThemeData::create({.brightness = Brightness::light})->colorScheme()).alphaF(), 0.2, 0.01);
}

TEST(TouchPlatform, LoupeFollowsAndGrows) {
  // The centre stays half of 131, or 65.5, away from both edges: 10 moves up to 65.5, and 390
  // moves down to 400 − 65.5 = 334.5. At a width of 100 the two limits cross and the left one
  // wins.
  EXPECT_DOUBLE_EQ(textLoupeTargetX(10, 400), 65.5);
  EXPECT_DOUBLE_EQ(textLoupeTargetX(390, 400), 334.5);
  EXPECT_DOUBLE_EQ(textLoupeTargetX(50, 100), 65.5);  // narrower than 131
  const QRectF caret(100, 200, 2, 20);
  // At growth 0 the lens is the caret itself, fully transparent.
  const TextLoupeGeometry start = textLoupeGeometry(caret, 0.0, 150);
  EXPECT_EQ(start.lens, caret);
  EXPECT_DOUBLE_EQ(start.opacity, 0.0);
  const TextLoupeGeometry full = textLoupeGeometry(caret, 1.0, 150);
  EXPECT_EQ(full.lens.size(), QSizeF(115, 85));
  EXPECT_DOUBLE_EQ(full.lens.center().x(), 150.0);
  // The caret's centre is at 210, so the grown lens is centred at 135. The focal offset of 75
  // leads back down to the text being magnified.
  EXPECT_DOUBLE_EQ(full.lens.center().y(), caret.center().y() - 75.0);
  EXPECT_EQ(full.focalOffset, QPointF(0, 75));
  // Growth is not clamped at 1, so a spring that runs past its target shows as a slightly larger
  // lens.
  EXPECT_GT(textLoupeGeometry(caret, 1.1, 150).lens.width(), 115.0);  // the overshoot
  // Opacity rises twice as fast as growth here, so the lens is half opaque at a quarter of its
  // size.
  EXPECT_DOUBLE_EQ(textLoupeGeometry(caret, 0.25, 150).opacity, 0.5);
}

TEST(TouchPlatform, DraggingTheCaretShowsTheLoupeOnlyOnTouch) {
  for (TargetPlatform platform : {TargetPlatform::android, TargetPlatform::iOS, TargetPlatform::windows,
                                  TargetPlatform::linux}) {
    SCOPED_TRACE(toString(platform));
    TextInputRig rig(platform);
    TextField field(TextFieldConfig{}, &rig.host);
    field.setGeometry(20, 150, 400, 60);
    field.setText("magnify the words under the finger");
    rig.showAndFocus(field.editor());
    FieldLineEdit* e = field.editor();
    const int y = e->height() / 2;
    QTest::mousePress(e, Qt::LeftButton, {}, QPoint(5, y));
    EXPECT_EQ(e->loupe(), nullptr);  // a press alone is no drag
    QTest::mouseMove(e, QPoint(120, y));
    // Desktop platforms end here, after the release that completes the drag.
    if (!textLoupeAvailable(platform)) {
      EXPECT_EQ(e->loupe(), nullptr);
      QTest::mouseRelease(e, Qt::LeftButton, {}, QPoint(120, y));
      continue;
    }
    TextLoupe* loupe = e->loupe();
    ASSERT_NE(loupe, nullptr);
    EXPECT_TRUE(loupe->isVisible());
    EXPECT_DOUBLE_EQ(loupe->growth(), 0.0);  // starts at the caret's size, on the caret
    const double firstX = loupe->lensX();
    EXPECT_DOUBLE_EQ(firstX, e->mapToGlobal(QPointF(120, y)).x());  // the first position is taken at once
    rig.clock.pump(milliseconds(16));
    rig.clock.pump(milliseconds(150));
    EXPECT_GT(loupe->growth(), 0.3);
    // Two more seconds let the growth settle. The remaining 0.01 is about 1.1 pixels of the 115
    // width, which the tolerance of 1.5 below covers.
    for (int i = 0; i < 200; ++i) rig.clock.pump(milliseconds(10));
    EXPECT_NEAR(loupe->growth(), 1.0, 0.01);
    const TextLoupeGeometry grown = loupe->geometryNow();
    EXPECT_NEAR(grown.lens.width(), 115.0, 1.5);
    EXPECT_NEAR(grown.lens.height(), 85.0, 1.5);
    const QRectF caret = loupe->info().caret;
    EXPECT_GT(caret.height(), 0.0);
    EXPECT_NEAR(grown.lens.center().y(), caret.center().y() - 75.0, 1.5);
    // A later position springs there instead of jumping.
    QTest::mouseMove(e, QPoint(220, y));
    const double target = e->mapToGlobal(QPointF(220, y)).x();
    // The clock has not moved since the mouse did, so the lens is still at its first place.
    EXPECT_DOUBLE_EQ(loupe->lensX(), firstX);
    rig.clock.pump(milliseconds(16));
    rig.clock.pump(milliseconds(30));
    // After 46 ms the lens must be strictly between the two positions, which rules out both a jump
    // and a standstill.
    EXPECT_GT(loupe->lensX(), firstX);
    EXPECT_LT(loupe->lensX(), target);
    for (int i = 0; i < 100; ++i) rig.clock.pump(milliseconds(10));
    EXPECT_NEAR(loupe->lensX(), target, 0.5);
    // Lifting the finger shrinks it away.
    QTest::mouseRelease(e, Qt::LeftButton, {}, QPoint(220, y));
    // The loupe counts as not shown from the release on, but it hides only after the shrinking has
    // run to its end.
    EXPECT_FALSE(loupe->shown());
    rig.clock.pumpUntilIdle(milliseconds(10));
    EXPECT_DOUBLE_EQ(loupe->growth(), 0.0);
    EXPECT_FALSE(loupe->isVisible());
    const QAccessibleInterface* a = QAccessible::queryAccessibleInterface(loupe);
    EXPECT_TRUE(a->state().invisible);
  }
}

TEST(TouchPlatform, EditMenuLayoutTable) {
  const QSizeF screen(400, 800);
  // All fit: 8 + the sum, no more button, above a selection in the lower half.
  EditMenuLayout all = editMenuLayout({60, 70, 80}, screen, 20, 0, 0, QRectF(100, 600, 80, 20));
  EXPECT_TRUE(all.allFit);
  // 60 + 70 + 80 plus 8 gives 218, well inside the available 400 − 32 = 368.
  EXPECT_DOUBLE_EQ(all.bar.width(), 218.0);
  EXPECT_TRUE(all.above);
  // The bar is 44 tall and leaves a gap of 15 above the selection's top at 600, which puts it at
  // 541.
  EXPECT_DOUBLE_EQ(all.bar.top(), 600 - 15 - 44);
  // Too wide: at least one cell, the bar limited to the available width.
  EditMenuLayout wide = editMenuLayout({500, 60}, screen, 20, 0, 0, QRectF(100, 100, 10, 20));
  // The first cell alone exceeds 368, yet one cell is kept so that the bar is not left without an
  // action.
  EXPECT_EQ(wide.fittingCount, 1);
  EXPECT_FALSE(wide.allFit);
  EXPECT_DOUBLE_EQ(wide.bar.width(), 400 - 32);
  // A single over-wide item fits and reaches past the bound.
  EditMenuLayout single = editMenuLayout({500}, screen, 20, 0, 0, QRectF(100, 100, 10, 20));
  EXPECT_TRUE(single.allFit);
  // With no second item there is nothing to move elsewhere, so the bar takes its full 500 + 8.
  EXPECT_DOUBLE_EQ(single.bar.width(), 508.0);
  // Near the top with no room above: below.
  EditMenuLayout top = editMenuLayout({60}, screen, 20, 0, 0, QRectF(100, 30, 10, 20));
  // Above the selection the bar would start at 30 − 15 − 44 = −29, off the screen. It goes 15
  // below the selection's bottom at 50 instead.
  EXPECT_FALSE(top.above);
  EXPECT_DOUBLE_EQ(top.bar.top(), 50 + 15);
  // With a keyboard the bottom bound is its top.
  EditMenuLayout kb = editMenuLayout({60, 60, 60, 60, 60, 60, 60}, screen, 20, 10, 300, QRectF(100, 480, 10, 20));
  // A keyboard of 300 on a screen of 800 leaves 500 as the lower bound. Seven cells need 428 and
  // do not fit into 368, and the card must still lie between 20 and 500.
  EXPECT_LE(kb.card.bottom(), 500.0);
  EXPECT_GE(kb.card.top(), 20.0);
}

}  // namespace
}  // namespace orvia
