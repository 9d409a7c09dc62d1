// The form field over the text field: validation on submit, as the user types, on text set
// through the controller from code, and the text kept when the controller is replaced; the
// decoration's icon boxes, their colours, the wrapped error, the counter and hint widgets and
// the outer constraints.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "orvia_ui/tests/textinput/textinput_test_support.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/textinput/text_fields.h"
#include "orvia_ui/textinput/text_form_field.h"
#include "orvia_ui/widgets/glyph_icon.h"

namespace orvia {
namespace {

using textinput_test::TextInputRig;

// Checks how a form field joins a validator, a text controller and the text field it wraps, and
// how the decorator lays out the parts it is given. A validator maps the text to an error or to
// nullopt; the form runs it on validate, or on changes when its mode says so, and the result
// appears in the inner field's decoration. The validator here refuses texts under three
// characters, so "ab" fails and "abc" passes. The secret field and the input dialog are tested
// through the same form field.
TextValidator atLeastThree() {
  return [](const QString& t) -> std::optional<QString> {
    if (t.size() < 3) return QStringLiteral("Too short");
    return std::nullopt;
  };
}

// Reads the error from the inner field's decoration, not from the form's own state, so it proves
// that the error reached the display. A field without a decoration gives nullopt, just like one
// without an error.
std::optional<QString> shownError(const TextFormField& f) {
  const auto d = f.field()->config().decoration;
  return d ? d->errorText : std::nullopt;
}

TEST(TextFormField, ValidatesOnSubmitThenOnEveryUserEdit) {
  TextInputRig rig;
  TextFormFieldConfig config;
  config.validator = atLeastThree();
  // Already invalid at two characters, yet no error may show before validate is called, not even
  // after the first edit.
  config.initialValue = QStringLiteral("ab");
  TextFormField form(config, &rig.host);
  rig.showAndFocus(form.field()->editor());
  EXPECT_EQ(form.value(), QStringLiteral("ab"));
  EXPECT_EQ(form.field()->text(), QStringLiteral("ab"));
  // Disabled automatic validation: typing shows nothing until validate.
  QTest::keyClick(form.field()->editor(), Qt::Key_Backspace);
  EXPECT_EQ(shownError(form), std::nullopt);
  EXPECT_FALSE(form.validate());
  EXPECT_EQ(shownError(form), std::optional<QString>(QStringLiteral("Too short")));
  // Brings back the initial text, clears the error and also forgets that the user has edited. The
  // last part is why changing the mode below shows nothing, although "ab" is invalid.
  form.reset();
  EXPECT_EQ(form.field()->text(), QStringLiteral("ab"));
  EXPECT_EQ(shownError(form), std::nullopt);

  form.setAutovalidateMode(AutovalidateMode::onUserInteraction);
  EXPECT_EQ(shownError(form), std::nullopt);  // not touched since the reset
  QTest::keyClick(form.field()->editor(), Qt::Key_Backspace);
  EXPECT_EQ(shownError(form), std::optional<QString>(QStringLiteral("Too short")));
  // Continues from the "a" left by the backspace, giving "abc". The error must go with the edit,
  // without another call to validate.
  QTest::keyClicks(form.field()->editor(), QStringLiteral("bc"));
  EXPECT_EQ(form.value(), QStringLiteral("abc"));
  EXPECT_EQ(shownError(form), std::nullopt);
}

TEST(TextFormField, TextSetOnTheControllerIsValidatedAndKeptWhenTheControllerGoes) {
  TextInputRig rig;
  auto controller = std::make_shared<TextEditingController>(QStringLiteral("hello"));
  TextFormFieldConfig config;
  config.controller = controller;
  config.validator = atLeastThree();
  config.autovalidateMode = AutovalidateMode::onUserInteraction;
  TextFormField form(config, &rig.host);
  EXPECT_EQ(form.field()->text(), QStringLiteral("hello"));

  // A change made by code on the controller counts as an interaction here: the error appears
  // although no key was pressed.
  controller->setText(QStringLiteral("x"));
  EXPECT_EQ(form.field()->text(), QStringLiteral("x"));
  EXPECT_EQ(form.value(), QStringLiteral("x"));
  EXPECT_EQ(shownError(form), std::optional<QString>(QStringLiteral("Too short")));

  // Typing writes through to the caller's controller.
  rig.showAndFocus(form.field()->editor());
  QTest::keyClicks(form.field()->editor(), QStringLiteral("yz"));
  EXPECT_EQ(controller->text(), QStringLiteral("xyz"));
  EXPECT_EQ(shownError(form), std::nullopt);

  // Replaced by none: the text stays, in a controller of the form's own, and the old one is
  // no longer followed.
  form.setController(nullptr);
  EXPECT_EQ(form.field()->text(), QStringLiteral("xyz"));
  EXPECT_NE(form.controller(), controller.get());
  EXPECT_EQ(form.controller()->text(), QStringLiteral("xyz"));
  controller->setText(QStringLiteral("elsewhere"));
  EXPECT_EQ(form.field()->text(), QStringLiteral("xyz"));

  // A new controller brings its text.
  auto next = std::make_shared<TextEditingController>(QStringLiteral("next"));
  form.setController(next);
  EXPECT_EQ(form.field()->text(), QStringLiteral("next"));
  EXPECT_EQ(form.value(), QStringLiteral("next"));
}

TEST(TextFormField, SecretFieldAndInputDialogValidateThroughIt) {
  TextInputRig rig;
  SecretFieldConfig sc;
  sc.validator = atLeastThree();
  sc.validateOnInteraction = true;
  SecretTextFormField secret(sc, &rig.host);
  rig.showAndFocus(secret.field()->editor());
  QTest::keyClicks(secret.field()->editor(), QStringLiteral("k"));
  EXPECT_EQ(secret.formField()->errorText(), std::optional<QString>(QStringLiteral("Too short")));
  // The suffix eye turns to the error colour with the error.
  EXPECT_EQ(secret.field()->decorator()->suffixIconColor(), rig.host.data()->colorScheme().error.toQColor());

  // Two levels: the outer optional says whether the callback ran at all, the inner one is the
  // result it was given. A refused submit must leave the outer one empty. It is declared before
  // the dialog, whose callback refers to it.
  std::optional<std::optional<QString>> out;
  InputDialog dialog({.title = "Key", .value = "ab", .validator = atLeastThree()},
                     [&](std::optional<QString> r) { out = r; }, &rig.host);
  EXPECT_EQ(dialog.formField()->value(), QStringLiteral("ab"));
  dialog.submit();
  EXPECT_FALSE(out.has_value());
  EXPECT_EQ(dialog.formField()->errorText(), std::optional<QString>(QStringLiteral("Too short")));
  // After a failed submit, a change through the controller is validated at once, so the error is
  // gone before the second submit.
  dialog.formField()->controller()->setText(QStringLiteral("abc"));
  EXPECT_EQ(dialog.formField()->errorText(), std::nullopt);
  dialog.submit();
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, std::optional<QString>(QStringLiteral("abc")));
}

TEST(TextFormField, SecretFieldTakesTabOnItsTextBeforeItsEye) {
  TextInputRig rig;
  // Created before the secret field, since Qt's default Tab order follows the order of creation.
  // The host owns it as its parent.
  auto* before = new QLineEdit(&rig.host);
  SecretTextFormField secret(SecretFieldConfig{}, &rig.host);
  rig.showAndFocus(before);
  // The window system may give focus a little later, so the test waits for it; a Tab sent too
  // early would not start from this editor.
  ASSERT_TRUE(QTest::qWaitFor([&] { return before->hasFocus(); }, 1000));
  QTest::keyClick(before, Qt::Key_Tab);
  EXPECT_TRUE(secret.field()->editor()->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  // By its own type: the kit's button has no meta-object of its own for findChild to tell.
  QWidget* eye = nullptr;
  for (QWidget* w : secret.findChildren<QWidget*>()) {
    // Keeps the first match only. The focus check below also accepts a widget inside the button,
    // because the button may hand its focus to a child.
    if (!eye && dynamic_cast<IconButton*>(w)) eye = w;
  }
  ASSERT_NE(eye, nullptr);
  EXPECT_TRUE(eye == QApplication::focusWidget() || eye->isAncestorOf(QApplication::focusWidget()));
}

TEST(InputDecoratorParts, IconBoxesColoursErrorLinesAndConstraints) {
  TextInputRig rig;  // desktop density: boxes of at least 40 × 40
  const ColorScheme& scheme = rig.host.data()->colorScheme();
  TextFieldConfig config;
  config.decoration = InputDecoration{};
  auto* prefix = new GlyphIcon(nullptr);
  prefix->setIconSize(20.0);
  config.decoration->prefixIcon = prefix;
  auto* suffix = new GlyphIcon(nullptr);
  suffix->setIconSize(20.0);
  config.decoration->suffixIcon = suffix;
  // The order is minimum and maximum width, then minimum and maximum height, so the box is forced
  // to 56 by 30. A height of 30 is below the default 40, which shows that the constraints replace
  // that minimum instead of adding to it.
  config.decoration->suffixIconConstraints = BoxConstraints{56, 56, 30, 30};
  TextField field(config, &rig.host);
  field.resize(300, field.sizeHint().height());
  rig.host.show();
  InputDecorator* d = field.decorator();
  ASSERT_NE(d->prefixIconBox(), nullptr);
  EXPECT_EQ(d->prefixIconBox()->size(), QSize(40, 40));
  EXPECT_EQ(d->suffixIconBox()->size(), QSize(56, 30));
  // The icons are centred in their boxes and take the decorator's colour.
  EXPECT_EQ(prefix->geometry().center(), d->prefixIconBox()->rect().center());
  EXPECT_EQ(prefix->effectiveColor(), scheme.onSurfaceVariant.toQColor());
  EXPECT_EQ(suffix->effectiveColor(), scheme.onSurfaceVariant.toQColor());
  // The editor starts 4 after the prefix box.
  EXPECT_EQ(d->editorRect().left(), 44);

  // A copy that carries the same icon pointers, so the decorator gets its own icons back and must
  // keep them: the test goes on reading both after the change.
  InputDecoration error = *config.decoration;
  error.errorText = QStringLiteral("This value is not accepted because it is far too long for one line here");
  field.setDecoration(error);
  EXPECT_EQ(suffix->effectiveColor(), scheme.error.toQColor());
  EXPECT_EQ(prefix->effectiveColor(), scheme.onSurfaceVariant.toQColor());
  EXPECT_EQ(d->errorLines().size(), 1);  // one line, cut, without errorMaxLines
  EXPECT_TRUE(d->errorLines().front().endsWith(QChar(0x2026)));
  // The height with a single error line is kept for comparison, so the wrapped error has to make
  // the field ask for more room and not just paint more lines.
  const int oneLine = d->sizeHint().height();
  error.errorMaxLines = 3;
  field.setDecoration(error);
  EXPECT_GT(d->errorLines().size(), 1);
  EXPECT_LE(d->errorLines().size(), 3);
  EXPECT_GT(d->sizeHint().height(), oneLine);

  InputDecoration disabled = *config.decoration;
  disabled.enabled = false;
  field.setDecoration(disabled);
  EXPECT_EQ(prefix->effectiveColor(), scheme.onSurface.withAlpha(0.38).toQColor());

  InputDecoration bounded;
  // Width at most 150 and height at least 80 with no upper bound. The size hint ends on both
  // bounds, so the outer constraints can shrink it one way and stretch it the other.
  bounded.constraints = BoxConstraints{0, 150, 80, BoxConstraints::kInfinity};
  TextFieldConfig boundedConfig;
  boundedConfig.decoration = bounded;
  TextField boundedField(boundedConfig, &rig.host);
  EXPECT_EQ(boundedField.decorator()->sizeHint(), QSize(150, 80));
}

TEST(InputDecoratorParts, HintAndCounterWidgetsTakeTheirPlaces) {
  TextInputRig rig;
  TextFieldConfig config;
  config.decoration = InputDecoration{};
  auto* hint = new QWidget;
  hint->setFixedSize(100, 20);
  auto* counter = new QWidget;
  // The fixed sizes give the widgets known edges, so the position checks below rest on the
  // decorator's placing alone.
  counter->setFixedSize(30, 16);
  config.decoration->hint = hint;
  config.decoration->counter = counter;
  config.maxLength = 10;  // its own counter text gives way to the widget
  TextField field(config, &rig.host);
  field.resize(300, field.sizeHint().height());
  rig.host.show();
  InputDecorator* d = field.decorator();
  EXPECT_TRUE(d->hasSubtext());
  EXPECT_EQ(field.effectiveDecoration().counterText, std::nullopt);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->geometry().topLeft(), d->editorRect().topLeft());
  // QRect::right() is the last column inside, hence the extra 1. In a decorator 300 wide it is
  // 283, so the counter, 30 wide, covers columns 254 to 283 and leaves 16 free.
  EXPECT_EQ(counter->geometry().right(), d->width() - 16 - 1);
  EXPECT_EQ(counter->geometry().top(), int(d->containerRect().bottom()) + 4);
  // The hint widget follows the same rule as a hint text: it gives way as soon as the field holds
  // a character, even one set from code.
  field.setText(QStringLiteral("x"));
  EXPECT_FALSE(hint->isVisible());
}

}  // namespace
}  // namespace orvia
