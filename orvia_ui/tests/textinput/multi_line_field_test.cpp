// Fields that show more than one line: height between the minimum and maximum lines, then
// scrolling; the secret field's switch between its one-line and multi-line cores, and every
// guard of a secret on the multi-line core.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QGridLayout>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QScrollBar>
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

const QString kLinesFlag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");  // two code points, one character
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
    EXPECT_EQ(core->verticalScrollBar()->maximum() > 0, c.scrolls);
    if (c.shown == 1) {
      oneLineHeight = field.height();
      oneLineCore = core->height();
    } else {
      // Each further line adds one line's height to the editor and to the field.
      const double line = QFontMetricsF(core->font()).lineSpacing();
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
  secret->field()->setText(kLongKey + kLongKey);
  secret->setObscured(false);
  page->setGeometry(0, 0, 760, 300);
  rig.host.show();
  QCoreApplication::processEvents();
  FieldTextEdit* core = secret->field()->multiLineEditor();
  ASSERT_TRUE(core->verticalScrollBar()->isVisible());
  const QTextLayout* lines = core->document()->firstBlock().layout();
  ASSERT_GT(lines->lineCount(), 3);
  for (int i = 0; i < lines->lineCount(); ++i) {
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
  textinput_test::setClipboardText(kLinesFlag.repeated(5));
  QTest::keyClick(core, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field.text(), "ab\n" + kLinesFlag);  // cut to the room left, counted in characters
  QTest::keyClicks(core, "z");                  // at the limit: refused
  QTest::keyClick(core, Qt::Key_Return);
  commitText(core, "y");
  EXPECT_EQ(field.text(), "ab\n" + kLinesFlag);
  EXPECT_EQ(field.effectiveDecoration().counterText, "4/4");
  core->undo();
  EXPECT_EQ(field.text(), "ab\n");  // the paste was one undoable edit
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
  const int obscuredHeight = secret.height();

  secret.setObscured(false);
  layOut(rig, secret);
  ASSERT_TRUE(field->multiLineActive());
  EXPECT_TRUE(field->multiLineEditor()->isVisible());
  EXPECT_FALSE(field->editor()->isVisible());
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
  field->editor()->setSelection(5, -3);  // "nte", the cursor at its start

  secret.setObscured(false);
  FieldTextEdit* core = field->multiLineEditor();
  EXPECT_EQ(field->text(), "hunter2");
  EXPECT_EQ(core->textCursor().anchor(), 5);
  EXPECT_EQ(core->textCursor().position(), 2);
  EXPECT_TRUE(core->hasFocus());

  QTextCursor c = core->textCursor();
  c.setPosition(1);
  c.setPosition(4, QTextCursor::KeepAnchor);
  core->setTextCursor(c);
  QTest::keyClicks(core, "X");  // replaces "unt"
  EXPECT_EQ(field->text(), "hXer2");

  secret.setObscured(true);
  QLineEdit* line = field->editor();
  EXPECT_EQ(line->text(), "hXer2");
  EXPECT_EQ(line->cursorPosition(), 2);
  EXPECT_FALSE(line->hasSelectedText());
  EXPECT_TRUE(line->hasFocus());
  line->setSelection(0, 3);
  secret.setObscured(false);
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
  EXPECT_TRUE(field->multiLineEditor()->hasFocus());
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
    QWidget* core = field->activeEditor();
    rig.showAndFocus(core);
    QTest::keyClicks(core, "ab");
    textinput_test::setClipboardText("c\nd\r\ne" + QString(QChar::LineSeparator) + "f");
    QTest::keyClick(core, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "abcdef");
    commitText(core, "g\nhij");  // composed text: the break goes, the rest is cut to the limit
    EXPECT_EQ(field->text(), "abcdefgh");
    QTest::keyClick(core, Qt::Key_Return);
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
  ASSERT_EQ(field->activeEditor(), core);
  rig.showAndFocus(core);
  QTest::keyClicks(core, "hunter2");

  // Clipboard: no shortcut, no menu item.
  for (const QKeySequence::StandardKey key : {QKeySequence::Copy, QKeySequence::Cut}) {
    for (const QKeySequence& sequence : QKeySequence::keyBindings(key)) {
      SCOPED_TRACE(sequence.toString().toStdString());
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
  EXPECT_TRUE(labels.contains("Paste"));

  // Drag: a press inside the selection starts a new selection instead of carrying it off.
  const QPoint inside = core->cursorRect(core->textCursor()).center() - QPoint(6, 0);
  QTest::mousePress(core->viewport(), Qt::LeftButton, {}, inside);
  EXPECT_FALSE(core->textCursor().hasSelection());
  QTest::mouseRelease(core->viewport(), Qt::LeftButton, {}, inside);

  // Accessibility: role and label, never the text.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(core);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::EditableText);
  EXPECT_TRUE(a->text(QAccessible::Value).isEmpty());
  EXPECT_EQ(a->text(QAccessible::Name), "Private key");
  EXPECT_EQ(a->textInterface(), nullptr);

  // Input method: sensitive, no prediction, one line, and nothing to read back, also through
  // the invokable query input methods use.
  const Qt::InputMethodHints hints = core->inputMethodHints();
  EXPECT_TRUE(hints.testFlag(Qt::ImhSensitiveData));
  EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
  EXPECT_FALSE(hints.testFlag(Qt::ImhMultiLine));
  EXPECT_FALSE(hints.testFlag(Qt::ImhHiddenText));
  core->selectAll();
  ASSERT_EQ(QGuiApplication::focusObject(), core);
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
    QTest::mouseDClick(core->viewport(), Qt::LeftButton, {}, QPoint(8, core->viewport()->height() / 2));
    QTest::keyClick(core, Qt::Key_Home);
    QTest::keyClick(core, Qt::Key_End, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(clipboard->text(QClipboard::Selection).contains(QStringLiteral("hunter")));
  }
}

}  // namespace
}  // namespace orvia
