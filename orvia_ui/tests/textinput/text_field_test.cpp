// Counter, length limit and error state counted in grapheme clusters; selection by mouse and
// keyboard; the decoration's border and size.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>

#include <memory>

#include "orvia_ui/tests/textinput/textinput_test_support.h"
#include "orvia_ui/textinput/field_line_edit.h"
#include "orvia_ui/textinput/input_decoration.h"
#include "orvia_ui/textinput/painted_caret.h"
#include "orvia_ui/textinput/text_field.h"

namespace orvia {
namespace {

using textinput_test::TextInputRig;

// Builds text fields on a themed host, feeds them text from code, key presses, the clipboard or
// the mouse, and compares what they then report or paint. Text set from code may pass the limit
// and is flagged as an error, while edits are cut or refused; the counter, the accessible
// description and the limit all count a flag as one. Border resolution is tested apart from any
// widget, as a function of the decoration, the colour scheme and the focus and hover state. The
// motion tests install a fake frame clock and pump it by hand, so the animated values follow the
// pumped time.
const QString kFlag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");                  // two regional indicators
const QString kFamily = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");  // joined emoji
const QString kAcute = QString::fromUtf8("e\xCC\x81");                                       // e + combining acute

// One row of the counter table. The two optional strings tell "no error" (nullopt) from "an error
// without text" (an empty QString), and the comparison keeps them apart: a row that overflows
// without a message of its own expects the second.
struct CounterCase {
  const char* name;
  QString text;
  std::optional<int> maxLength;
  std::optional<QString> errorText;
  QString counter;  // expected counter text
  bool intrinsicError;
  std::optional<QString> shownError;
};

TEST(TextFieldCounter, CountsGraphemesAndFlagsOverflowTable) {
  // In the combining marks row the text is six UTF-16 units but three graphemes, so it reads "3/2"
  // and overflows. The flag row holds five units yet fills its limit of 2 exactly, which is not an
  // error: only a count above the maximum is.
  const std::vector<CounterCase> cases = {
      {"ascii", "abc", 10, std::nullopt, "3/10", false, std::nullopt},
      {"flag counts once", kFlag + "x", 2, std::nullopt, "2/2", false, std::nullopt},
      {"joined emoji counts once", kFamily, 1, std::nullopt, "1/1", false, std::nullopt},
      {"combining marks overflow", kAcute + kAcute + kAcute, 2, std::nullopt, "3/2", true, QString()},
      {"overflow keeps own error", "abcdef", 3, QString("Too long"), "6/3", true, QString("Too long")},
      {"zero shows bare count", "hello", 0, std::nullopt, "5", false, std::nullopt},
      {"negative shows bare count", kFlag + kFlag, -1, std::nullopt, "2", false, std::nullopt},
  };
  for (const CounterCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextInputRig rig;
    TextFieldConfig config;
    config.decoration = InputDecoration{};
    config.decoration->errorText = c.errorText;
    config.maxLength = c.maxLength;
    // The field lives on the stack with the rig's host as its parent, so it has to be declared
    // after the rig. It is then destroyed first; a host that went first would delete it as its
    // child, and it would be destroyed twice.
    TextField field(config, &rig.host);
    field.setText(c.text);  // from code: never cut
    EXPECT_EQ(field.text(), c.text);
    const InputDecoration d = field.effectiveDecoration();
    // The fallback makes a missing counter fail as a plain mismatch instead of reading an empty
    // optional.
    EXPECT_EQ(d.counterText.value_or("<none>"), c.counter);
    EXPECT_EQ(field.hasIntrinsicError(), c.intrinsicError);
    EXPECT_EQ(d.errorText, c.shownError);
    // Either source is enough: the overflow the field finds itself, or an error text given in the
    // decoration.
    EXPECT_EQ(field.hasError(), c.intrinsicError || c.errorText.has_value());
  }
}

TEST(TextFieldCounter, OwnCounterTextIsKept) {
  TextInputRig rig;
  TextFieldConfig config;
  config.decoration = InputDecoration{};
  // An engaged optional holding an empty string, not nullopt. It counts as a counter text chosen
  // by the caller, so the field must not replace it with the "4/2" it would otherwise make for
  // four characters and a limit of 2.
  config.decoration->counterText = QString();
  config.maxLength = 2;
  TextField field(config, &rig.host);
  field.setText("abcd");
  EXPECT_EQ(field.effectiveDecoration().counterText, QString());
  EXPECT_FALSE(field.decorator()->hasSubtext());  // "" shows no counter and there is no error text
}

TEST(TextFieldAccessibility, LengthsAndErrorInTheDescriptionTable) {
  // The description is put together from the error text and the length, joined by ". " when both
  // are there. A length appears only with a maximum above zero and never for an obscured field,
  // where "7/8" would tell how long the secret is.
  struct Case {
    const char* name;
    bool decorated;
    bool secret;
    std::optional<int> maxLength;
    std::optional<QString> errorText;
    QString text;
    QString description;
  };
  const std::vector<Case> cases = {
      {"current and maximum", true, false, 10, std::nullopt, kFlag + "ab", "3/10"},
      {"error first", true, false, 4, QString("Too short"), "ab", "Too short. 2/4"},
      {"overflow from code", true, false, 2, std::nullopt, "abcd", "4/2"},
      {"no maximum, no length", true, false, std::nullopt, std::nullopt, "abc", ""},
      {"zero maximum, no length", true, false, 0, std::nullopt, "abc", ""},
      {"bare field still says it", false, false, 5, std::nullopt, "abc", "3/5"},
      {"a secret's length is its own", true, true, 8, std::nullopt, "hunter2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInputRig rig;
    TextFieldConfig config;
    // Without a decoration there is nowhere to put an error text, so a row that is not decorated
    // leaves its errorText unused and tests the length alone.
    if (c.decorated) config.decoration = InputDecoration{.errorText = c.errorText};
    config.maxLength = c.maxLength;
    config.obscureText = c.secret;
    TextField field(config, &rig.host);
    field.setText(c.text);
    rig.host.show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(field.editor());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Description), c.description);
    if (c.secret) EXPECT_TRUE(a->text(QAccessible::Value).isEmpty());
  }
  // Edits keep it current.
  TextInputRig rig;
  // The limit is set with no decoration at all. The description is asked for after the typing,
  // with no call in between to refresh it, so the edits themselves must have brought it to "3/6".
  TextField field(TextFieldConfig{.maxLength = 6}, &rig.host);
  rig.showAndFocus(field.editor());
  QTest::keyClicks(field.editor(), "hey");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(field.editor())->text(QAccessible::Description), "3/6");
}

TEST(TextFieldLimit, EditsAreCutToTheLimitInGraphemes) {
  TextInputRig rig;
  TextFieldConfig config;
  config.decoration = InputDecoration{};
  config.maxLength = 10;
  TextField field(config, &rig.host);
  rig.showAndFocus(field.editor());
  textinput_test::setClipboardText("abcdefghijkl");  // 12 characters
  // The paste arrives as one edit of 12 characters. It is shortened to the first ten rather than
  // refused as a whole, unlike the single key below, for which no room is left.
  QTest::keyClick(field.editor(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field.text(), "abcdefghij");
  QTest::keyClicks(field.editor(), "z");  // at the limit: refused
  EXPECT_EQ(field.text(), "abcdefghij");
  EXPECT_EQ(field.effectiveDecoration().counterText, "10/10");

  // Empties the field so that the next paste has all ten places free. QLineEdit also drops its
  // undo history on setText, so the undo further down can only take back the flag paste.
  field.setText(QString());
  textinput_test::setClipboardText(kFlag.repeated(12));
  QTest::keyClick(field.editor(), Qt::Key_V, Qt::ControlModifier);
  // A flag is two code points and four UTF-16 units, so the ten kept flags are 40 units long. A
  // limit counted in code points would stop after five flags, and one counted in units would cut
  // the third flag in half.
  EXPECT_EQ(field.text(), kFlag.repeated(10));  // ten flags, not five
  EXPECT_EQ(field.currentLength(), 10);
  // A single undo has to take back the paste together with its shortening. If the cut were a
  // separate edit, text would be left here.
  field.editor()->undo();
  EXPECT_TRUE(field.text().isEmpty());  // the editor's undo still works under the limit
}

TEST(TextFieldLimit, ZeroMaximumLimitsNothing) {
  TextInputRig rig;
  TextFieldConfig config;
  config.decoration = InputDecoration{};
  // Zero means "no limit" for typing as well as for the counter, so five characters neither get
  // refused nor raise the overflow error.
  config.maxLength = 0;
  TextField field(config, &rig.host);
  rig.showAndFocus(field.editor());
  QTest::keyClicks(field.editor(), "hello");
  EXPECT_EQ(field.text(), "hello");
  EXPECT_FALSE(field.hasError());
}

// A form rebuilt or closed while one of its fields has the keyboard deletes the focused field:
// the editor's focus-out validates once more, after the field's own members are gone.
TEST(TextFieldLimit, AFieldDeletedWhileFocusedStillFormatsItsLastValidation) {
  TextInputRig rig;
  // Shared with the formatter's closure and not a plain local of the field, so the count can still
  // be read after the field has been deleted.
  auto calls = std::make_shared<int>(0);
  TextFieldConfig config;
  // A formatter receives the old and the proposed text and returns the text to keep. For the keys
  // "1a2" the proposals are "1", "1a" and "12", and the results "1", "1" and "12".
  config.inputFormatters = {[calls](const QString&, const QString& next) {
    ++*calls;
    QString digits;
    for (const QChar c : next)
      if (c.isDigit()) digits += c;
    return digits;
  }};
  // On the heap, because the test deletes the field itself while the host is still alive. Deleting
  // a child takes it off its Qt parent, so the host does not delete it again.
  auto* field = new TextField(config, &rig.host);
  rig.showAndFocus(field->editor());
  QTest::keyClicks(field->editor(), "1a2");
  EXPECT_EQ(field->text(), "12");
  // A precondition of the test: without focus the deletion sends no focus-out, and the last
  // validation would never be asked for.
  ASSERT_TRUE(field->editor()->hasFocus());
  // Taken after the typing, so that a higher count later can only come from the deletion. The
  // check asks for more calls, not for a fixed number of them.
  const int typed = *calls;
  delete field;
  EXPECT_GT(*calls, typed) << "the focus-out validation ran the formatter, which is still whole";
}

TEST(TextFieldLimit, GraphemeHelpers) {
  EXPECT_EQ(graphemeCount(QString()), 0);
  // Fifteen UTF-16 units in four clusters: 4 for the flag, 2 for the accented letter, 8 for the
  // joined emoji and 1 for the plain letter.
  EXPECT_EQ(graphemeCount(kFlag + kAcute + kFamily + "a"), 4);
  // The limit of 2 keeps six UTF-16 units here. A limit of zero gives an empty string, and one
  // beyond the length returns the text unchanged.
  EXPECT_EQ(truncateGraphemes(kAcute + kFlag + "b", 2), kAcute + kFlag);
  EXPECT_EQ(truncateGraphemes("abc", 0), QString());
  EXPECT_EQ(truncateGraphemes("abc", 5), "abc");
}

TEST(TextFieldSelection, DoubleClickSelectsWordTripleClickSelectsLine) {
  TextInputRig rig;
  TextFieldConfig config;
  config.decoration = InputDecoration{};
  TextField field(config, &rig.host);
  field.resize(400, 60);
  field.setText("alpha beta gamma");
  rig.showAndFocus(field.editor());
  QLineEdit* e = field.editor();
  // A point inside "beta".
  const QFontMetrics fm(e->font());
  // Measured with the editor's own font: the width of "alpha be" puts the point in the middle of
  // "beta", far enough from both ends of the word that a small difference in the text's left
  // margin does not matter.
  const QPoint inBeta(e->contentsRect().left() + 2 + fm.horizontalAdvance("alpha be"), e->height() / 2);
  QTest::mouseDClick(e, Qt::LeftButton, Qt::NoModifier, inBeta);
  // Trimmed because selecting a word may take the space after it on some platforms.
  EXPECT_EQ(e->selectedText().trimmed(), "beta");
  // QLineEdit takes a press that soon follows a double click at nearly the same place as a triple
  // click. The point must therefore stay the same, and nothing slow may come between the two.
  QTest::mousePress(e, Qt::LeftButton, Qt::NoModifier, inBeta);
  QTest::mouseRelease(e, Qt::LeftButton, Qt::NoModifier, inBeta);
  EXPECT_EQ(e->selectedText(), "alpha beta gamma");
}

TEST(TextFieldSelection, ShiftArrowsExtendByGrapheme) {
  TextInputRig rig;
  TextFieldConfig config;
  TextField field(config, &rig.host);
  field.setText("a" + kFlag + kAcute + "z");
  rig.showAndFocus(field.editor());
  QLineEdit* e = field.editor();
  // setText leaves the cursor at the end. From position 0 the selection is anchored at the start,
  // and the Shift keys below move only its other end.
  e->setCursorPosition(0);
  QTest::keyClick(e, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(e, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(e->selectedText(), "a" + kFlag);
  QTest::keyClick(e, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(e->selectedText(), "a" + kFlag + kAcute);
  // Moving back gives up the letter and its accent together. A step of one UTF-16 unit would leave
  // a bare "e" selected.
  QTest::keyClick(e, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(e->selectedText(), "a" + kFlag);
  QTest::keyClick(e, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(e->selectedText(), "a" + kFlag + kAcute + "z");
}

TEST(TextFieldSelection, NoInteractiveSelectionIgnoresDoubleClickAndMenu) {
  TextInputRig rig;
  TextFieldConfig config;
  config.enableInteractiveSelection = false;
  TextField field(config, &rig.host);
  field.resize(300, 40);
  field.setText("alpha beta");
  rig.showAndFocus(field.editor());
  QTest::mouseDClick(field.editor(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_FALSE(field.editor()->hasSelectedText());
  // Calls the menu directly, without a right click, so the setting must be obeyed by the method
  // itself and not only by the mouse handling.
  field.showSelectionMenu(QPoint(5, 5));
  EXPECT_TRUE(rig.menus.empty());
}

// Inputs and expected outline of one border state. The enabled and filled flags and the error go
// into the decoration, while focus and hover are passed beside it as the state.
struct BorderCase {
  const char* name;
  bool enabled, focused, hovered, filled;
  std::optional<QString> error;
  QColor colour;
  double width;
};

// The caret is the kit's: 2 wide and solid, primary, or error while the field has an error
// (not Qt's 1 px inverse of what lies under it).
TEST(TextFieldCaret, TwoWidePrimaryOrErrorWhileTheFieldHasAnError) {
  struct Case {
    const char* name;
    std::optional<QString> error;
  } cases[] = {{"plain", std::nullopt}, {"with an error", QStringLiteral("Wrong")}};
  for (const Case& c : cases) {
    TextInputRig rig;
    const ColorScheme scheme = rig.host.data()->colorScheme();
    InputDecoration d;
    d.errorText = c.error;
    TextField field(TextFieldConfig{.decoration = d}, &rig.host);
    field.resize(240, field.sizeHint().height());
    rig.showAndFocus(field.editor());
    // Typing puts the caret after "abc", away from the field's left edge, so the scan below has
    // room on its left side.
    QTest::keyClicks(field.editor(), "abc");
    PaintedCaret* caret = field.editor()->caret();
    ASSERT_TRUE(caret->drawnNow()) << c.name;
    const QColor expected = (c.error ? scheme.error : scheme.primary).toQColor();
    EXPECT_EQ(caret->color(), expected) << c.name;
    const QImage shot = field.editor()->grab().toImage();
    // The rectangle is in the editor's coordinates and is used below as pixel positions in the
    // grabbed image. The two agree at a device pixel ratio of 1.
    const QRect at = caret->painted();
    ASSERT_EQ(at.width(), 2) << c.name;
    int caretColumns = 0;
    // Scans two columns beyond the caret on each side along its middle row: for a caret at 10 and
    // 11 that is 8 to 13. Exactly two matches prove both the width and the solid colour, since a
    // wider caret gives more and a blended edge fewer.
    for (int x = at.left() - 2; x <= at.right() + 2; ++x) {
      if (QColor(shot.pixel(x, at.center().y())) == expected) ++caretColumns;
    }
    EXPECT_EQ(caretColumns, 2) << c.name;
  }
}

TEST(InputDecoratorBorder, StateColoursTable) {
  const ColorScheme s = ThemeData::create({.brightness = Brightness::light})->colorScheme();
  // The rows also fix which state wins. Disabled beats focus, so that row keeps width 1; on an
  // error, focus beats hover, giving the error colour at width 2. An empty error string still
  // counts as an error.
  const std::vector<BorderCase> cases = {
      {"rest", true, false, false, false, std::nullopt, s.outline.toQColor(), 1.0},
      {"focused", true, true, false, false, std::nullopt, s.primary.toQColor(), 2.0},
      {"hovered", true, false, true, false, std::nullopt, s.onSurface.toQColor(), 1.0},
      {"filled rest", true, false, false, true, std::nullopt, s.onSurfaceVariant.toQColor(), 1.0},
      {"empty error", true, false, false, false, QString(), s.error.toQColor(), 1.0},
      {"hovered error", true, false, true, false, QString("x"), s.onErrorContainer.toQColor(), 1.0},
      {"focused hovered error", true, true, true, false, QString("x"), s.error.toQColor(), 2.0},
      {"disabled outlined", false, true, false, false, std::nullopt, s.onSurface.withAlpha(0.12).toQColor(), 1.0},
      {"disabled filled", false, false, false, true, std::nullopt, s.onSurface.withAlpha(0.38).toQColor(), 1.0},
  };
  for (const BorderCase& c : cases) {
    SCOPED_TRACE(c.name);
    InputDecoration d;
    d.enabled = c.enabled;
    d.filled = c.filled;
    d.errorText = c.error;
    const InputBorder b = resolveInputBorder(d, s, {c.focused, c.hovered});
    EXPECT_TRUE(b.outlined);
    EXPECT_EQ(b.side.color.toQColor(), c.colour);
    EXPECT_DOUBLE_EQ(b.side.width, c.width);
    EXPECT_DOUBLE_EQ(b.radius, 16.0);
  }
}

TEST(InputDecoratorBorder, NoneSideAndFilledThemeStayUncoloured) {
  const ColorScheme s = ThemeData::create({})->colorScheme();
  // The theme's defaults fill in what the empty decoration leaves open, among them a border whose
  // side is none. An error may not colour such a side until the field has focus, when the outline
  // appears at width 2.
  InputDecoration d = applyDefaults(InputDecoration{}, filledInputTheme(s, s.surfaceContainerHighest));
  d.errorText = QString("bad");
  EXPECT_TRUE(isNoneSide(resolveInputBorder(d, s, {false, true}).side));  // unfocused error: no outline
  const InputBorder focused = resolveInputBorder(d, s, {true, false});
  EXPECT_EQ(focused.side.color, s.error);
  EXPECT_DOUBLE_EQ(focused.side.width, 2.0);
  InputDecoration plain;
  plain.border = InputBorder::noBorder();
  EXPECT_FALSE(resolveInputBorder(plain, s, {true, true}).outlined);
}

TEST(InputDecoratorLayout, SingleLineOutlinedFieldIsAtLeast48High) {
  TextInputRig rig;
  TextFieldConfig config;
  config.decoration = InputDecoration{};
  config.decoration->hintText = QString("Name");
  TextField field(config, &rig.host);
  EXPECT_GE(field.decorator()->sizeHint().height(), 48);
  EXPECT_TRUE(field.decorator()->hintVisible());
  field.setText("x");
  EXPECT_FALSE(field.decorator()->hintVisible());
  EXPECT_TRUE(field.decorator()->affixesVisible());
  // The margins are left, top, right and bottom: the first result leaves 20 above the text and 12
  // below, the second 4 on both sides.
  EXPECT_EQ(defaultContentPadding(false, false, false, true), QMarginsF(12, 20, 12, 12));
  EXPECT_EQ(defaultContentPadding(false, true, true, false), QMarginsF(12, 4, 12, 4));
}

TEST(TextFieldState, DisabledFieldTakesNoFocusAndShowsArrow) {
  TextInputRig rig;
  TextFieldConfig config;
  config.decoration = InputDecoration{};
  // The field is disabled through its decoration alone. The editor must follow on its own: no
  // focus by click or Tab, no editing, and no text cursor shape over the field.
  config.decoration->enabled = false;
  TextField field(config, &rig.host);
  EXPECT_FALSE(field.isEnabledField());
  EXPECT_EQ(field.editor()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(field.cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(field.editor()->isReadOnly());
}

}  // namespace
}  // namespace orvia

namespace orvia {
namespace {

TEST(InputDecoratorMotion, FocusOutlineAnimatesOver167ms) {
  FakeFrameClock clock;
  // The override refers to the clock, and the widgets made later animate on it, so this order of
  // declaration matters: the widgets are destroyed first, then the override, then the clock.
  FrameClockOverride installed{clock};
  ScopedAnimationsDisabled animations{false};
  Theme host(ThemeData::create({.brightness = Brightness::light}));
  const ColorScheme s = host.data()->colorScheme();
  host.resize(300, 100);
  host.show();
  auto* editor = new QLineEdit;
  InputDecorator decorator(editor, &host);
  decorator.show();
  decorator.setDecoration(InputDecoration{});
  EXPECT_DOUBLE_EQ(decorator.shownBorder().side.width, 1.0);
  // The flags are focused, hovered and empty. The call changes the target border at once, which
  // currentBorder reports, while shownBorder gives the value the animation has reached.
  decorator.setStateFlags(true, false, true);
  EXPECT_DOUBLE_EQ(decorator.currentBorder().side.width, 2.0);
  EXPECT_DOUBLE_EQ(decorator.shownBorder().side.width, 1.0);  // not yet moved
  // The first pump only starts the animation's time. The next one brings it to 70 of 167 ms, so
  // the width must lie strictly between 1 and 2.
  clock.pump(std::chrono::milliseconds(16));
  clock.pump(std::chrono::milliseconds(70));
  const double mid = decorator.shownBorder().side.width;
  EXPECT_GT(mid, 1.0);
  EXPECT_LT(mid, 2.0);
  clock.pumpUntilIdle(std::chrono::milliseconds(16));
  EXPECT_DOUBLE_EQ(decorator.shownBorder().side.width, 2.0);
  EXPECT_EQ(decorator.shownBorder().side.color, s.primary);

  InputDecoration withError;
  withError.errorText = QString("Wrong");
  decorator.setDecoration(withError);
  EXPECT_LT(decorator.errorOpacity(), 1.0);
  clock.pumpUntilIdle(std::chrono::milliseconds(16));
  EXPECT_DOUBLE_EQ(decorator.errorOpacity(), 1.0);
}

// The hint leaves over 20 ms and an affix comes in over 167 ms as the first character is typed,
// whatever the motion setting says; the affix always takes its room, so the text stays put.
TEST(InputDecoratorMotion, HintAndAffixesFadeAndTheTextDoesNotMove) {
  for (const bool animationsOff : {false, true}) {
    FakeFrameClock clock;
    FrameClockOverride installed{clock};
    ScopedAnimationsDisabled animations{animationsOff};
    Theme host(ThemeData::create({.brightness = Brightness::light}));
    host.resize(300, 100);
    host.show();
    InputDecorator decorator(new QLineEdit, &host);
    decorator.resize(300, 60);
    decorator.show();
    InputDecoration d;
    d.hintText = QStringLiteral("Colour");
    d.prefixText = QStringLiteral("#");
    decorator.setDecoration(d);
    decorator.setStateFlags(true, false, true);
    EXPECT_DOUBLE_EQ(decorator.hintOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(decorator.affixOpacity(), 0.0);
    // Taken while the prefix is still invisible. The same rectangle after the first key proves
    // that the room for the prefix was kept free from the start.
    const QRect editorWhileEmpty = decorator.editorRect();
    decorator.setStateFlags(true, false, false);  // the first key
    EXPECT_EQ(decorator.editorRect(), editorWhileEmpty) << animationsOff;
    clock.pump(std::chrono::milliseconds(16));
    clock.pump(std::chrono::milliseconds(10));
    EXPECT_GT(decorator.hintOpacity(), 0.0) << animationsOff;
    EXPECT_LT(decorator.hintOpacity(), 1.0) << animationsOff;
    // The hint is now at 26 ms, past its 20, and must be gone, while the affix is at 26 of 167 ms
    // and only partly in. The two fades therefore run on separate durations.
    clock.pump(std::chrono::milliseconds(16));
    EXPECT_DOUBLE_EQ(decorator.hintOpacity(), 0.0) << animationsOff;  // 20 ms
    const double affixSoon = decorator.affixOpacity();
    EXPECT_GT(affixSoon, 0.0) << animationsOff;
    EXPECT_LT(affixSoon, 1.0) << animationsOff;
    clock.pump(std::chrono::milliseconds(100));
    EXPECT_LT(decorator.affixOpacity(), 1.0) << animationsOff;  // still coming at 126 ms
    clock.pumpUntilIdle(std::chrono::milliseconds(16));
    EXPECT_DOUBLE_EQ(decorator.affixOpacity(), 1.0) << animationsOff;
  }
}

TEST(InputDecoratorMotion, DisabledAnimationsJumpToTheNewBorder) {
  FakeFrameClock clock;
  FrameClockOverride installed{clock};
  ScopedAnimationsDisabled animations{true};
  Theme host(ThemeData::create({}));
  host.show();
  InputDecorator decorator(new QLineEdit, &host);
  decorator.show();
  decorator.setDecoration(InputDecoration{});
  decorator.setStateFlags(true, false, true);
  // Read without pumping the clock: with animations off the new width must be there as soon as the
  // flags are set.
  EXPECT_DOUBLE_EQ(decorator.shownBorder().side.width, 2.0);
  EXPECT_DOUBLE_EQ(decorator.errorOpacity(), 1.0);
}

}  // namespace
}  // namespace orvia
