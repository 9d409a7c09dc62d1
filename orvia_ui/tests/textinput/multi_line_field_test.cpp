// Fields that show more than one line: height between the minimum and maximum lines, then
// scrolling; filling the height given; touch drags; the room kept around the caret in a scroll
// area; the secret field's switch between its one-line and multi-line cores, and every guard of
// a secret on the multi-line core; the dialog's wrapping address and selectable text that grows.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QGridLayout>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTextBlock>
#include <QTextLayout>

#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/tests/textinput/textinput_test_support.h"
#include "orvia_ui/textinput/field_text_edit.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_fields.h"

namespace orvia {
namespace {

using textinput_test::TextInputRig;

// Each code point takes a surrogate pair in a QString, so size() is 4 for this one character. A
// limit counted in UTF-16 units would give other results than one counted in characters.
const QString kLinesFlag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");  // two code points, one character
// After the one space near its start the key offers no place to break, so showing it in a narrow
// field means wrapping inside a word.
const QString kLongKey = QStringLiteral("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIKk7XnN0aW5rZXJzIGFyZSBub3QgZnVubnk"
                                        "AAAAC3NzaC1lZDI1NTE5AAAAIKk7XnN0aW5rZXJzIGFyZSBub3QgZnVubnkgYXQgYWxs");

// A field placed in the rig's window at a fixed width, laid out as the window would.
void layOut(TextInputRig& rig, QWidget& w, int width = 260) {
  rig.host.show();
  w.setGeometry(0, 0, width, w.sizeHint().height());
  QCoreApplication::processEvents();
  w.setGeometry(0, 0, width, w.sizeHint().height());  // a new width may wrap into new lines
  QCoreApplication::processEvents();
}

// Delivers text the way an input method does, without any key event. A limit or line-break filter
// that sat only in the key handling would miss it, which is why the tests check typing, pasting
// and committing separately.
void commitText(QWidget* editor, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QCoreApplication::sendEvent(editor, &event);
}

TEST(MultiLineField, HeightFollowsTheLinesBetweenMinimumAndMaximumTable) {
  struct Case {
    const char* name;
    std::optional<int> maxLines, minLines;
    QString text;
    int shown;       // lines the editor is tall
    bool scrolls;    // more lines than shown
  };
  const std::vector<Case> cases = {
      {"empty, three at most", 3, std::nullopt, "", 1, false},
      {"two of three", 3, std::nullopt, "a\nb", 2, false},
      {"three of three", 3, std::nullopt, "a\nb\nc", 3, false},
      {"five of three scroll", 3, std::nullopt, "a\nb\nc\nd\ne", 3, true},
      {"at least two", 4, 2, "a", 2, false},
      {"unbounded grows", std::nullopt, std::nullopt, "a\nb\nc\nd\ne", 5, false},
      {"one long word wraps", 3, std::nullopt, kLongKey, 3, true},
  };
  // The one-line case stands first in the table and sets these baselines; the later cases are
  // measured against them. Moved further down, it would leave the cases before it comparing with
  // 0.
  int oneLineHeight = 0;
  int oneLineCore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInputRig rig;
    TextFieldConfig config;
    config.decoration = InputDecoration{};
    config.maxLines = c.maxLines;
    config.minLines = c.minLines;
    TextField field(config, &rig.host);
    ASSERT_TRUE(field.multiLineActive());
    field.setText(c.text);
    layOut(rig, field);
    FieldTextEdit* core = field.multiLineEditor();
    EXPECT_EQ(core->shownLineCount(), c.shown);
    EXPECT_EQ(core->height(), core->sizeHint().height());  // the decorator gave it that height
    // A scroll bar with a maximum of 0 has nowhere to go, so this tells whether some lines lie
    // outside the height shown.
    EXPECT_EQ(core->verticalScrollBar()->maximum() > 0, c.scrolls);
    if (c.shown == 1) {
      oneLineHeight = field.height();
      oneLineCore = core->height();
    } else {
      // Each further line adds one line's height to the editor and to the field.
      const double line = QFontMetricsF(core->font()).lineSpacing();
      // Line spacing can be fractional while widget heights are whole pixels, so the tolerance
      // grows with the lines. For three lines at 16.5 the editor should be 33 taller than the
      // one-line one, give or take 3.
      EXPECT_NEAR(core->height() - oneLineCore, (c.shown - 1) * line, c.shown);
      EXPECT_GT(field.height(), oneLineHeight);
    }
  }
}

TEST(MultiLineField, LinesWrapAtTheWidthTheyAreShownIn) {
  // Revealed before the window is laid out: the scrollbar that then appears narrows the lines.
  TextInputRig rig;
  SecretFieldConfig config;
  config.maxLines = 3;
  auto* page = new QWidget(&rig.host);
  auto* grid = new QGridLayout(page);
  grid->addWidget(new QWidget(page), 0, 0);
  auto* secret = new SecretTextFormField(config, page);
  grid->addWidget(secret, 0, 1);
  // The key is doubled so that it needs more than the three lines allowed, which is what brings up
  // the scroll bar.
  secret->field()->setText(kLongKey + kLongKey);
  secret->setObscured(false);
  page->setGeometry(0, 0, 760, 300);
  rig.host.show();
  QCoreApplication::processEvents();
  FieldTextEdit* core = secret->field()->multiLineEditor();
  // Without a visible scroll bar the viewport would not have been narrowed, and the width check
  // below would prove nothing.
  ASSERT_TRUE(core->verticalScrollBar()->isVisible());
  const QTextLayout* lines = core->document()->firstBlock().layout();
  ASSERT_GT(lines->lineCount(), 3);
  for (int i = 0; i < lines->lineCount(); ++i) {
    // A line still wrapped for the width before the scroll bar came would be wider than the
    // viewport, and its end would be hidden.
    EXPECT_LE(lines->lineAt(i).naturalTextWidth(), core->viewport()->width()) << "line " << i;
  }
  EXPECT_EQ(core->horizontalScrollBar()->value(), 0);
}

TEST(MultiLineField, LineBreaksTypedCountTowardTheGraphemeLimitAndUndo) {
  TextInputRig rig;
  TextFieldConfig config;
  config.decoration = InputDecoration{};
  config.maxLines = 3;
  config.maxLength = 4;
  TextField field(config, &rig.host);
  layOut(rig, field);
  FieldTextEdit* core = field.multiLineEditor();
  rig.showAndFocus(core);
  QTest::keyClicks(core, "ab");
  QTest::keyClick(core, Qt::Key_Return);  // a field left to the editor's keyboard takes line breaks
  EXPECT_EQ(field.text(), "ab\n");
  EXPECT_EQ(field.editor()->text(), "ab\n");  // the line core follows
  // "ab" and the line break use three of the four characters, so of the five pasted ones a single
  // one fits. Counted in UTF-16 units the text would already be 7 long.
  textinput_test::setClipboardText(kLinesFlag.repeated(5));
  QTest::keyClick(core, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field.text(), "ab\n" + kLinesFlag);  // cut to the room left, counted in characters
  QTest::keyClicks(core, "z");                  // at the limit: refused
  QTest::keyClick(core, Qt::Key_Return);
  commitText(core, "y");
  EXPECT_EQ(field.text(), "ab\n" + kLinesFlag);
  EXPECT_EQ(field.effectiveDecoration().counterText, "4/4");
  // One undo is enough to take the paste away, so the refused key presses and the refused commit
  // after it left no undo steps of their own.
  core->undo();
  EXPECT_EQ(field.text(), "ab\n");  // the paste was one undoable edit
  // The undo gives back room for one character, so of "xyz" only the "x" goes in.
  commitText(core, "xyz");          // an input method commit is cut to the limit too
  EXPECT_EQ(field.text(), "ab\nx");
}

TEST(SecretLines, ObscuredShowsOneLineRevealedUpToMaxLines) {
  TextInputRig rig;
  SecretFieldConfig config;
  config.decoration.hintText = QStringLiteral("Private key");
  config.maxLines = 3;
  SecretTextFormField secret(config, &rig.host);
  TextField* field = secret.field();
  field->setText("short");
  layOut(rig, secret);
  EXPECT_FALSE(field->multiLineActive());
  EXPECT_EQ(field->activeEditor(), field->editor());
  // Kept as the height of one line, to compare with the revealed field for short text and again
  // after hiding the long key.
  const int obscuredHeight = secret.height();

  secret.setObscured(false);
  layOut(rig, secret);
  ASSERT_TRUE(field->multiLineActive());
  EXPECT_TRUE(field->multiLineEditor()->isVisible());
  EXPECT_FALSE(field->editor()->isVisible());
  // The two cores are different widgets, so equal heights here mean that the form around the field
  // does not move when a short secret is revealed.
  EXPECT_EQ(secret.height(), obscuredHeight);  // one line of text: no jump

  field->setText(kLongKey);
  layOut(rig, secret);
  EXPECT_EQ(field->multiLineEditor()->shownLineCount(), 3);
  EXPECT_GT(field->multiLineEditor()->verticalScrollBar()->maximum(), 0);
  EXPECT_GT(secret.height(), obscuredHeight);

  secret.setObscured(true);
  layOut(rig, secret);
  EXPECT_FALSE(field->multiLineActive());
  EXPECT_EQ(field->editor()->echoMode(), QLineEdit::Password);
  // Going back to one line changes what is shown, not the value: the key comes back whole although
  // it had wrapped over several lines.
  EXPECT_EQ(field->text(), kLongKey);
  EXPECT_EQ(secret.height(), obscuredHeight);
}

TEST(SecretLines, TextSelectionAndFocusCarryAcrossTheToggle) {
  TextInputRig rig;
  SecretFieldConfig config;
  config.maxLines = 3;
  SecretTextFormField secret(config, &rig.host);
  TextField* field = secret.field();
  layOut(rig, secret);
  rig.showAndFocus(field->editor());
  QTest::keyClicks(field->editor(), "hunter2");
  // A negative length puts the anchor at 5 and the cursor at 5 - 3 = 2. Checking both ends after
  // the toggle shows that the direction of the selection is carried over, not just its range.
  field->editor()->setSelection(5, -3);  // "nte", the cursor at its start

  secret.setObscured(false);
  FieldTextEdit* core = field->multiLineEditor();
  EXPECT_EQ(field->text(), "hunter2");
  EXPECT_EQ(core->textCursor().anchor(), 5);
  EXPECT_EQ(core->textCursor().position(), 2);
  EXPECT_TRUE(core->hasFocus());

  QTextCursor c = core->textCursor();
  // The first call moves anchor and position to 1; the second leaves the anchor there and moves
  // the position to 4, which selects characters 1 to 3, "unt".
  c.setPosition(1);
  c.setPosition(4, QTextCursor::KeepAnchor);
  core->setTextCursor(c);
  QTest::keyClicks(core, "X");  // replaces "unt"
  EXPECT_EQ(field->text(), "hXer2");

  secret.setObscured(true);
  QLineEdit* line = field->editor();
  EXPECT_EQ(line->text(), "hXer2");
  // Typing "X" over the selection that began at 1 leaves the caret at 2, and the line core has to
  // take over that place with no selection.
  EXPECT_EQ(line->cursorPosition(), 2);
  EXPECT_FALSE(line->hasSelectedText());
  EXPECT_TRUE(line->hasFocus());
  line->setSelection(0, 3);
  secret.setObscured(false);
  // The pointer taken before the first toggle is used again here, so the multi-line core has to
  // live on while the line core is the one shown.
  EXPECT_EQ(core->textCursor().selectedText(), "hXe");
}

TEST(SecretLines, ClickingTheEyeLeavesTheFocusInTheField) {
  TextInputRig rig;
  SecretFieldConfig config;
  config.maxLines = 3;
  SecretTextFormField secret(config, &rig.host);
  layOut(rig, secret);
  TextField* field = secret.field();
  rig.showAndFocus(field->editor());
  QTest::keyClicks(field->editor(), "hunter2");
  QWidget* eye = secret.toggleButton();
  QTest::mouseClick(eye, Qt::LeftButton, {}, eye->rect().center());
  ASSERT_FALSE(secret.obscured());
  // A click on a button can take the focus from the field, and the toggle also swaps the widget
  // that should have it. The focus has to end on the core that is now active, or the next key
  // would go nowhere useful.
  EXPECT_TRUE(field->multiLineEditor()->hasFocus());
  // The "!" lands after "hunter2" only if the caret was carried to the end of the other core as
  // well.
  QTest::keyClicks(field->multiLineEditor(), "!");
  QTest::mouseClick(eye, Qt::LeftButton, {}, eye->rect().center());
  ASSERT_TRUE(secret.obscured());
  EXPECT_TRUE(field->editor()->hasFocus());
  EXPECT_EQ(field->text(), "hunter2!");
}

TEST(SecretLines, EnterSubmitsAndLineBreaksNeverGetInTable) {
  for (bool obscured : {true, false}) {
    SCOPED_TRACE(obscured ? "obscured" : "revealed");
    TextInputRig rig;
    std::optional<QString> submitted;
    SecretFieldConfig config;
    config.maxLines = 3;
    config.maxLength = 8;
    config.onFieldSubmitted = [&](const QString& t) { submitted = t; };
    SecretTextFormField secret(config, &rig.host);
    secret.setObscured(obscured);
    layOut(rig, secret);
    TextField* field = secret.field();
    // The active core differs between the two passes, so it is held as a plain QWidget and the
    // same steps run on either.
    QWidget* core = field->activeEditor();
    rig.showAndFocus(core);
    QTest::keyClicks(core, "ab");
    // Three kinds of break are pasted: a line feed, a carriage return with a line feed, and the
    // Unicode line separator. All of them go and "cdef" stays, which makes six of the eight
    // characters allowed.
    textinput_test::setClipboardText("c\nd\r\ne" + QString(QChar::LineSeparator) + "f");
    QTest::keyClick(core, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "abcdef");
    // Two characters of room are left. Without its break the commit is "ghij", of which "gh" fits;
    // breaks have to be removed before the cut, or the break would use up one of the two places.
    commitText(core, "g\nhij");  // composed text: the break goes, the rest is cut to the limit
    EXPECT_EQ(field->text(), "abcdefgh");
    QTest::keyClick(core, Qt::Key_Return);
    // The submitted text is compared as well as the field's, since Return must hand over the value
    // and add nothing to it.
    EXPECT_EQ(submitted, QString("abcdefgh"));
    EXPECT_EQ(field->text(), "abcdefgh");
  }
}

TEST(SecretLines, EveryGuardHoldsOnTheMultiLineCore) {
  TextInputRig rig;
  SecretFieldConfig config;
  config.decoration.hintText = QStringLiteral("Private key");
  config.maxLines = 3;
  SecretTextFormField secret(config, &rig.host);
  secret.setObscured(false);
  layOut(rig, secret);
  TextField* field = secret.field();
  FieldTextEdit* core = field->multiLineEditor();
  // The guards below are checked on the core that holds the focus, so the test stops if the
  // revealed secret is not on the multi-line one.
  ASSERT_EQ(field->activeEditor(), core);
  rig.showAndFocus(core);
  QTest::keyClicks(core, "hunter2");

  // Clipboard: no shortcut, no menu item.
  for (const QKeySequence::StandardKey key : {QKeySequence::Copy, QKeySequence::Cut}) {
    // A platform can bind several sequences to one command, for example Ctrl+Insert beside Ctrl+C
    // for copying, so each binding is tried.
    for (const QKeySequence& sequence : QKeySequence::keyBindings(key)) {
      SCOPED_TRACE(sequence.toString().toStdString());
      // The sentinel and the selection are set again for each sequence, so there is something to
      // copy every time and a change made by one sequence cannot be taken for the work of another.
      // The unchanged text shows that cutting removes nothing either.
      textinput_test::setClipboardText("sentinel");
      core->selectAll();
      QTest::keySequence(core, sequence);
      EXPECT_EQ(textinput_test::clipboardText(), "sentinel");
      EXPECT_EQ(field->text(), "hunter2");
    }
  }
  core->selectAll();
  const QStringList labels = textinput_test::menuLabelsOf(field->selectionMenuItems());
  EXPECT_FALSE(labels.contains("Copy"));
  EXPECT_FALSE(labels.contains("Cut"));
  // Only the ways out are closed; pasting a secret in stays possible.
  EXPECT_TRUE(labels.contains("Paste"));

  // Drag: a press inside the selection starts a new selection instead of carrying it off.
  const QPoint inside = core->cursorRect(core->textCursor()).center() - QPoint(6, 0);
  QTest::mousePress(core->viewport(), Qt::LeftButton, {}, inside);
  // Checked between press and release on purpose: a text editor that allows dragging keeps its
  // selection on such a press and clears it only on release, so a later check could not tell the
  // two apart.
  EXPECT_FALSE(core->textCursor().hasSelection());
  QTest::mouseRelease(core->viewport(), Qt::LeftButton, {}, inside);

  // Accessibility: role and label, never the text.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(core);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::EditableText);
  EXPECT_TRUE(a->text(QAccessible::Value).isEmpty());
  EXPECT_EQ(a->text(QAccessible::Name), "Private key");
  // A screen reader could read the characters through a text interface even with the value empty,
  // so there must be none.
  EXPECT_EQ(a->textInterface(), nullptr);

  // Input method: sensitive, no prediction, one line, and nothing to read back, also through
  // the invokable query input methods use.
  const Qt::InputMethodHints hints = core->inputMethodHints();
  EXPECT_TRUE(hints.testFlag(Qt::ImhSensitiveData));
  EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
  EXPECT_FALSE(hints.testFlag(Qt::ImhMultiLine));
  // The revealed text is not masked, so the hint for hidden text is off while the one for
  // sensitive data stays on.
  EXPECT_FALSE(hints.testFlag(Qt::ImhHiddenText));
  core->selectAll();
  // queryFocusObject asks whatever object has the focus. If that were not the core, the second
  // check in the loop would pass without testing anything.
  ASSERT_EQ(QGuiApplication::focusObject(), core);
  // With everything selected, each of these queries has a chance to return part of the secret: the
  // text around the caret, the selection, or what stands before or after the caret.
  for (Qt::InputMethodQuery q : {Qt::ImSurroundingText, Qt::ImCurrentSelection, Qt::ImTextBeforeCursor, Qt::ImTextAfterCursor}) {
    SCOPED_TRACE(int(q));
    QInputMethodQueryEvent query(q);
    QCoreApplication::sendEvent(core, &query);
    EXPECT_FALSE(query.value(q).toString().contains("hunter"));
    EXPECT_FALSE(QGuiApplication::inputMethod()->queryFocusObject(q, QVariant()).toString().contains("hunter"));
  }

  // The X11 primary selection never receives it (only platforms with one can show it).
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard->supportsSelection()) {
    clipboard->setText(QStringLiteral("sentinel"), QClipboard::Selection);
    // Selecting by mouse and then by keyboard covers both ways in which an editor fills the
    // primary selection.
    QTest::mouseDClick(core->viewport(), Qt::LeftButton, {}, QPoint(8, core->viewport()->height() / 2));
    QTest::keyClick(core, Qt::Key_Home);
    QTest::keyClick(core, Qt::Key_End, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(clipboard->text(QClipboard::Selection).contains(QStringLiteral("hunter")));
  }
}

TEST(MultiLineField, AnExpandingFieldFillsItsHeightAndScrollsInside) {
  TextInputRig rig;
  TextFieldConfig config;
  config.decoration = InputDecoration{};
  config.expands = true;
  TextField field(config, &rig.host);
  ASSERT_TRUE(field.multiLineActive());
  FieldTextEdit* core = field.multiLineEditor();
  // Taken before the field gets its height, to show later that the hint stays the same when the
  // text grows to twelve lines.
  const int asked = field.sizeHint().height();  // one line's worth
  rig.host.show();
  field.setGeometry(0, 0, 260, 200);
  QCoreApplication::processEvents();
  EXPECT_LT(asked, 100);
  EXPECT_EQ(field.decorator()->height(), 200);
  EXPECT_GT(core->height(), 150);  // the container less its insets, not the text's height
  field.setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"));
  QCoreApplication::processEvents();
  EXPECT_EQ(field.sizeHint().height(), asked);
  EXPECT_EQ(field.height(), 200);
  // Twelve lines do not fit into the 200 given, so the rest is reached by scrolling inside the
  // editor.
  EXPECT_GT(core->verticalScrollBar()->maximum(), 0);
}

TEST(MultiLineField, TouchAndStylusDragTheLinesTheMouseSelectsTable) {
  // The devices are registered for the test alone and declared outside the loop, because the
  // events built below refer to them by pointer.
  QPointingDevice touch(QStringLiteral("test touch"), 9001, QInputDevice::DeviceType::TouchScreen,
                        QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 1, 1);
  QPointingDevice stylus(QStringLiteral("test stylus"), 9002, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                         QInputDevice::Capability::Position, 1, 1);
  struct Case {
    const char* name;
    const QPointingDevice* device;
    bool scrolls;
  };
  const std::vector<Case> cases = {
      {"touch", &touch, true}, {"stylus", &stylus, true}, {"mouse", QPointingDevice::primaryPointingDevice(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInputRig rig;
    TextFieldConfig config;
    config.decoration = InputDecoration{};
    config.maxLines = 3;
    TextField field(config, &rig.host);
    field.setText(QStringLiteral("l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10"));
    layOut(rig, field);
    FieldTextEdit* core = field.multiLineEditor();
    rig.showAndFocus(core);
    // Filling and focusing the field may leave the view elsewhere, and the scroll value checked
    // later counts from the top.
    core->moveCursor(QTextCursor::Start);
    ASSERT_EQ(core->verticalScrollBar()->value(), 0);
    QWidget* view = core->viewport();
    const double line = QFontMetricsF(core->font()).lineSpacing();
    // The events are built by hand so that each carries the device of its case. A move has no
    // button of its own, only the ones held, so its button is NoButton.
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
      QMouseEvent e(type, at, view->mapToGlobal(at), view->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    buttons, Qt::NoModifier, c.device);
      QCoreApplication::sendEvent(view, &e);
    };
    // The press lands in the middle of the third line. Four moves of half a line each then add up
    // to two lines upward.
    const QPointF start(12, 2.5 * line);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step) send(QEvent::MouseMove, start - QPointF(0, step * line * 0.5), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start - QPointF(0, 2 * line), Qt::NoButton);
    if (c.scrolls) {
      // The bar's value counts lines here, not pixels, so 2 means that l3 is now on top. Losing
      // the distance moved before the drag was recognised would give a smaller value.
      EXPECT_EQ(core->verticalScrollBar()->value(), 2);  // two lines up, from where the finger went down
      EXPECT_FALSE(core->textCursor().hasSelection());
      // A tap places the caret where it lands.
      send(QEvent::MouseButtonPress, QPointF(30, 0.5 * line), Qt::LeftButton);
      send(QEvent::MouseButtonRelease, QPointF(30, 0.5 * line), Qt::NoButton);
      // Half a line down is the first line in view, which is l3 after scrolling by two; a caret on
      // l1 would mean that the scroll was not counted in.
      EXPECT_EQ(core->textCursor().block().text(), "l3");
    } else {
      EXPECT_TRUE(core->textCursor().hasSelection());
    }
  }
}

TEST(FieldScrollPadding, TheCaretComesIntoViewWithRoomAroundIt) {
  TextInputRig rig;
  QScrollArea area(&rig.host);
  area.setGeometry(0, 0, 320, 200);
  auto* page = new QWidget;
  page->resize(300, 1400);
  auto* column = new QVBoxLayout(page);
  // The space puts the field far below the 200 visible at first, so the caret can come into view
  // only by scrolling the area.
  column->addSpacing(700);
  TextFieldConfig config;
  config.decoration = InputDecoration{};
  config.maxLines = std::nullopt;
  auto* field = new TextField(config, page);
  column->addWidget(field);
  column->addStretch(1);
  area.setWidget(page);
  rig.host.show();
  QCoreApplication::processEvents();
  QWidget* core = field->activeEditor();
  // Takes the caret's rectangle in the editor's coordinates and maps its corner to the viewport of
  // the scroll area. The result is a snapshot and has to be taken again after scrolling or typing.
  auto caretInView = [&] {
    const QRect r = core->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return QRect(core->mapTo(area.viewport(), r.topLeft()), r.size());
  };
  rig.showAndFocus(core);
  QCoreApplication::processEvents();
  QRect caret = caretInView();
  EXPECT_GE(caret.top(), 20);
  EXPECT_LE(caret.bottom(), area.viewport()->height() - 20);
  // New lines grow the field downward; the page follows the caret with the same room.
  for (int i = 0; i < 8; ++i) {
    QTest::keyClicks(core, "x");
    QTest::keyClick(core, Qt::Key_Return);
  }
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // layouts, then the reveal they ask for
  caret = caretInView();
  EXPECT_GE(caret.top(), 20);
  EXPECT_LE(caret.bottom(), area.viewport()->height() - 20);
  EXPECT_EQ(field->multiLineEditor()->shownLineCount(), 9);
}

TEST(DialogLines, APlainFieldWrapsALongAddressAndEnterStillSubmits) {
  TextInputRig rig;
  std::optional<QString> result;
  const QString address =
      QStringLiteral("https://subscriptions.example.com/api/v1/client/subscribe?flag=meta&token=0f9c2a7d41b6e83a5c");
  InputDialog dialog({.title = "Add", .value = "https://example.com"}, [&](std::optional<QString> r) { result = r; },
                     &rig.host);
  TextField* field = dialog.field();
  // The alert dialog fills the route and centres its card, 340 wide here.
  auto place = [&] {
    rig.host.show();
    // The second pass is needed because the first one only settles the width; text that wraps at
    // it asks for more height, which the next layout can give.
    for (int i = 0; i < 2; ++i) {
      dialog.setGeometry(0, 0, 420, 600);
      QCoreApplication::processEvents();
    }
  };
  place();
  ASSERT_TRUE(field->multiLineActive());
  const int oneLine = field->height();
  field->setText(address);
  place();
  FieldTextEdit* core = field->multiLineEditor();
  EXPECT_GT(core->shownLineCount(), 1);
  EXPECT_EQ(core->verticalScrollBar()->maximum(), 0);  // every line shown
  EXPECT_GT(field->height(), oneLine);
  EXPECT_TRUE(core->inputMethodHints().testFlag(Qt::ImhUrlCharactersOnly));
  // The address may take several lines on screen, but it is one line of input, so the keyboard is
  // not asked for line breaks.
  EXPECT_FALSE(core->inputMethodHints().testFlag(Qt::ImhMultiLine));
  rig.showAndFocus(core);
  // The caret is put at the end so that the paste extends the address. The break in the pasted
  // text is dropped, which gives "/ab" in the result.
  core->moveCursor(QTextCursor::End);
  textinput_test::setClipboardText("/a\nb");
  QTest::keyClick(core, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(core, Qt::Key_Return);
  EXPECT_EQ(result, address + "/ab");
}

TEST(SelectableLines, GrowsWithItsWrappedTextNeverScrollsAndStillSelects) {
  TextInputRig rig;
  SelectableText text(QStringLiteral("words that wrap ").repeated(12).trimmed(), &rig.host);
  layOut(rig, text, 200);
  TextField* field = text.field();
  ASSERT_TRUE(field->multiLineActive());
  FieldTextEdit* core = field->multiLineEditor();
  EXPECT_GT(core->visualLineCount(), 3);
  // With no maximum the editor is as tall as all of its wrapped lines, so the scroll bar has
  // nothing left to cover.
  EXPECT_EQ(core->shownLineCount(), core->visualLineCount());
  EXPECT_EQ(core->height(), core->sizeHint().height());
  EXPECT_EQ(core->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(core->focusPolicy(), Qt::ClickFocus);  // left out of Tab traversal
  // One notch of the wheel downward. Events start out accepted, so finding this one ignored shows
  // that the editor gave it up for its parent to handle.
  QWheelEvent wheel(QPointF(10, 10), core->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(core->viewport(), &wheel);
  EXPECT_FALSE(wheel.isAccepted());  // the page around it scrolls instead

  rig.showAndFocus(core);
  QTest::mouseDClick(core->viewport(), Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_EQ(core->textCursor().selectedText(), "words");
  EXPECT_EQ(textinput_test::menuLabelsOf(field->selectionMenuItems()), QStringList({"Copy", "Select all"}));
  QTest::keyClick(core, Qt::Key_Right, Qt::ShiftModifier);  // keyboard selection too
  EXPECT_EQ(core->textCursor().selectedText(), "words ");
  QTest::keyClick(core, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(textinput_test::clipboardText(), "words ");
  QTest::keyClicks(core, "typed");
  // Typing must change neither core, so the two are compared with each other and then searched for
  // the typed word.
  EXPECT_EQ(field->text(), text.field()->editor()->text());
  EXPECT_FALSE(field->text().contains("typed"));
}

TEST(HintLines, TheHintWrapsOverTheLinesTheFieldShowsTable) {
  const QString hint = QStringLiteral("Rules, one a line: a domain, a keyword or an address range, then the policy");
  struct Case {
    const char* name;
    std::optional<int> maxLines, hintMaxLines;
    int lines;  // 0: every line the hint takes, more than three
    bool cut;   // the last line ends with an ellipsis
  };
  const std::vector<Case> cases = {
      {"one line", 1, std::nullopt, 1, true},
      {"three lines", 3, std::nullopt, 3, true},
      {"unbounded", std::nullopt, std::nullopt, 0, false},
      {"own maximum", 3, 2, 2, true},
  };
  const QString ellipsis(QChar(0x2026));
  int oneLineHeight = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInputRig rig;
    TextFieldConfig config;
    config.decoration = InputDecoration{};
    config.decoration->hintText = hint;
    config.decoration->hintMaxLines = c.hintMaxLines;
    config.maxLines = c.maxLines;
    TextField field(config, &rig.host);
    layOut(rig, field, 220);
    const QStringList lines = field.decorator()->hintLines();
    if (c.lines > 0) EXPECT_EQ(lines.size(), c.lines);
    else EXPECT_GT(lines.size(), 3);
    EXPECT_EQ(lines.last().endsWith(ellipsis), c.cut);
    // Joining the lines with spaces gives the hint back, so it was broken between words and
    // nothing was lost.
    if (!c.cut) EXPECT_EQ(lines.join(' '), hint);
    if (lines.size() == 1) {
      // As in the height table, the one-line case runs first and sets the height that the others
      // are compared with.
      oneLineHeight = field.height();
    } else {
      // Every line of the hint inside the field: it grows by a line for each further one.
      const double line = QFontMetricsF(field.multiLineEditor()->font()).lineSpacing();
      // The last - 1 allows for rounding to whole pixels. A hint of three lines asks for the
      // one-line height plus two line spacings, even while the field has no text.
      EXPECT_GE(field.height(), oneLineHeight + (lines.size() - 1) * line - 1);
    }
  }
  // A secret's hint takes one line while obscured and its lines once revealed.
  TextInputRig rig;
  SecretFieldConfig secretConfig;
  secretConfig.decoration.hintText = hint;
  secretConfig.maxLines = 3;
  SecretTextFormField secret(secretConfig, &rig.host);
  layOut(rig, secret, 220);
  EXPECT_EQ(secret.field()->decorator()->hintLines().size(), 1);
  secret.setObscured(false);
  layOut(rig, secret, 220);
  EXPECT_EQ(secret.field()->decorator()->hintLines().size(), 3);
}

}  // namespace
}  // namespace orvia
