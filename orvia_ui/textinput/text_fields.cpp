/*
 * Builds four ready-made widgets around the shared text field, along with the glyphs for their
 * buttons. The constructors fill a config, create the field and wire callbacks that lead back into
 * the widget. Later changes recompute the look from current state: rebuild() in the search box,
 * updateToggle() in the secret field, applyRuns() in the selectable text. The input dialog holds
 * either the secret field or a plain form field, and submit, cancel and reset all end in finish(),
 * which reports one result. The callbacks use member pointers, so the children they touch have to
 * exist before a callback can run.
 */
#include "orvia_ui/textinput/text_fields.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <numbers>

#include "orvia_ui/controls/control_base.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/focus/focus_ring_rule.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/textinput/field_text_edit.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "orvia_ui/widgets/glyph_icon.h"

namespace orvia {

namespace {

GlyphPtr glyphOf(std::vector<GlyphShapePtr> shapes) {
  auto g = std::make_shared<Glyph>();
  g->shapes = std::move(shapes);
  return g;
}

GlyphShapePtr svg(GlyphRole role, const char* data) { return std::make_shared<GlyphPath>(role, QString::fromLatin1(data)); }

}  // namespace

// Built on the first call and kept in a static, so later calls share the same glyph.
const GlyphPtr& clearGlyph() {
  static const GlyphPtr g = glyphOf({glyph::circle(GlyphRole::body, 12, 12, 8.8),
                                     glyph::polyline(GlyphRole::detail, {{9.3, 9.3}, {14.7, 14.7}}),
                                     glyph::polyline(GlyphRole::detail, {{14.7, 9.3}, {9.3, 14.7}})});
  return g;
}

const GlyphPtr& eyeGlyph() {
  static const GlyphPtr g = glyphOf(
      {svg(GlyphRole::body,
           "M3.01 11.32A10.08 10.08 0 0 1 20.99 11.32A1.5 1.5 0 0 1 20.99 12.68A10.08 10.08 0 0 1 3.01 12.68A1.5 1.5 0 0 1 "
           "3.01 11.32Z"),
       glyph::circle(GlyphRole::detail, 12, 12, 2.8)});
  return g;
}

// The slash runs from (4, 4) to (20, 20). The second outline stroke starts and ends on that
// diagonal, at (16.92, 16.92) and (7.08, 7.08), while the first stops short of it at both ends,
// which leaves a gap along one side of the slash.
const GlyphPtr& eyeOffGlyph() {
  static const GlyphPtr g = glyphOf(
      {svg(GlyphRole::line, "M10.95 5.86A10.08 10.08 0 0 1 20.99 11.32A1.5 1.5 0 0 1 20.99 12.68A10.08 10.08 0 0 1 19.71 14.62"),
       svg(GlyphRole::line, "M16.92 16.92A10.08 10.08 0 0 1 3.01 12.68A1.5 1.5 0 0 1 3.01 11.32A10.08 10.08 0 0 1 7.08 7.08"),
       glyph::arc(GlyphRole::line, 12, 12, 2.8, std::numbers::pi / 4, std::numbers::pi),
       glyph::polyline(GlyphRole::line, {{4, 4}, {20, 20}})});
  return g;
}

// ---- SearchField ----

SearchField::SearchField(SearchFieldConfig config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
  const UiLocalizations& texts = uiLocalizationsOrFallback(parent ? parent : this);
  prefix_ = new QWidget(this);
  prefix_->setFixedWidth(41);
  auto* prefixLayout = new QHBoxLayout(prefix_);
  prefixLayout->setContentsMargins(12, 0, 0, 0);
  auto* icon = new GlyphIcon(config_.glyph ? config_.glyph : Glyphs::search(), prefix_);
  icon->setIconSize(20.0);
  prefixLayout->addWidget(icon);

  // Holds the trailing widget, the clear button's box and a narrow gap. rebuild() shows the box
  // while there is text and the gap while there is none, so the space after the trailing widget is
  // 49 or 8 wide.
  suffix_ = new QWidget(this);
  auto* suffixLayout = new QHBoxLayout(suffix_);
  suffixLayout->setContentsMargins(0, 0, 0, 0);
  suffixLayout->setSpacing(0);
  // Adding it to this layout makes it a child of suffix_, so the caller's widget is from then on
  // deleted together with the search field.
  if (config_.trailing) suffixLayout->addWidget(config_.trailing);
  IconButtonConfig clearConfig;
  clearConfig.icon = clearGlyph();
  clearConfig.iconFill = 1.0;
  clearConfig.iconSize = 24.0;
  // On-surface, not the icon box's colour; read from the theme shown now.
  ButtonStyle clearStyle;
  clearStyle.foregroundColor = [this](const InteractionStates&) -> std::optional<Color> {
    return colorSchemeOf(WidgetThemeContext(this)).onSurface;
  };
  clearConfig.style = clearStyle;
  clearConfig.tooltip = texts.clearSearch();
  clearConfig.onPressed = [this] { clear(); };
  clear_ = new IconButton(clearConfig, suffix_);
  auto* clearBox = new QWidget(suffix_);
  clearBox->setFixedWidth(49);
  auto* clearBoxLayout = new QHBoxLayout(clearBox);
  clearBoxLayout->setContentsMargins(0, 0, 0, 0);
  clearBoxLayout->addWidget(clear_, 0, Qt::AlignCenter);
  suffixLayout->addWidget(clearBox);
  auto* gap = new QWidget(suffix_);
  gap->setFixedWidth(8);
  suffixLayout->addWidget(gap);
  // rebuild() finds both widgets by these names; if a name changes in one place only, that widget
  // stops being shown and hidden with the text.
  clearBox->setObjectName(QStringLiteral("clearBox"));
  gap->setObjectName(QStringLiteral("gap"));

  TextFieldConfig fc;
  fc.decoration = InputDecoration{};
  fc.lengthLimit = 256;
  fc.autofocus = config_.autofocus;
  fc.inputHints = Qt::ImhNone;
  // The look is brought up to date first, so the caller's handler already sees the clear button in
  // its new state.
  fc.onChanged = [this](const QString& t) {
    rebuild();
    if (config_.onChanged) config_.onChanged(t);
  };
  fc.onSubmitted = [this](const QString&) {
    if (config_.onSubmitted) config_.onSubmitted();
  };
  field_ = new TextField(fc, this);
  // The pill's ring follows the kit's ring rule: a pointer's focus (or a search button's, which
  // focuses the field through a shortcut) shows none.
  ring_ = std::make_unique<FocusRingRule>(field_->editor(), [this] { rebuild(); });
  QObject::connect(field_->editor(), &QLineEdit::textChanged, this, [this] { rebuild(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(field_);
  setFocusProxy(field_);
  // The field was created with an empty decoration; this first pass gives it the pill, icon, hint
  // and height. It needs the field, prefix and suffix to exist.
  rebuild();
}

// Visibility is asked relative to the field, so the answer does not depend on the window being on
// screen.
bool SearchField::clearShown() const { return !field_->text().isEmpty() && clear_->isVisibleTo(field_); }

// The text change makes the editor's textChanged signal run rebuild(), which hides the button. The
// caller is told here directly, with an empty string, even when the field was empty already.
void SearchField::clear() {
  field_->setText(QString());
  if (config_.onChanged) config_.onChanged(QString());
}

// Ends the focus rule while the other members still exist, as its callback runs rebuild(). The
// destructor is defined here because the header only declares FocusRingRule, and unique_ptr needs
// the full type to delete it.
SearchField::~SearchField() { ring_.reset(); }

bool SearchField::ringShown() const { return ring_ && ring_->shown(); }

// Recomputes the whole decoration from the text, the ring and the config, so it can run any number
// of times and in any order with other changes. Without text and trailing widget there is no
// suffix and the right padding is 12; in the other cases the suffix fills the right end and the
// padding is 0.
void SearchField::rebuild() {
  WidgetThemeContext theme(this);
  const ColorScheme scheme = Theme::of(theme)->colorScheme();
  const bool empty = field_->text().isEmpty();
  const InputBorder pill = InputBorder::defaultOutline().withRadius(1000).withSide(BorderSide::none());
  InputDecoration d;
  d.border = d.enabledBorder = pill;
  d.focusedBorder = ringShown() ? pill.withSide(focusRingSide(scheme)) : pill;
  d.filled = false;
  d.contentPadding = QMarginsF(0, 0, empty && !config_.trailing ? 12 : 0, 0);
  d.prefixIcon = prefix_;
  const bool hasSuffix = !(empty && !config_.trailing);
  d.suffixIcon = hasSuffix ? suffix_ : nullptr;
  suffix_->setVisible(hasSuffix);
  if (QWidget* box = suffix_->findChild<QWidget*>(QStringLiteral("clearBox"))) box->setVisible(!empty);
  if (QWidget* gap = suffix_->findChild<QWidget*>(QStringLiteral("gap"))) gap->setVisible(empty);
  // Comes after the visibility changes, since the layout counts only the parts that are not hidden
  // when it works out the size.
  suffix_->adjustSize();
  d.hintText = config_.hintText.value_or(uiLocalizationsOrFallback(this).search());
  d.fixedHeight = config_.height.value_or(44.0);
  field_->setDecoration(d);
  // Repeated after setDecoration(), so the unused suffix ends up hidden whatever that call did
  // with it.
  if (!hasSuffix) suffix_->hide();
  // The cast drops fractions: a configured height of 44.5 gives a widget 44 high.
  setFixedHeight(int(*d.fixedHeight));
}

// ---- SecretTextFormField ----

SecretTextFormField::SecretTextFormField(SecretFieldConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
  // Created before the form because the decoration takes it as its suffix icon. Its own icon,
  // tooltip and action follow in updateToggle() at the end.
  toggle_ = new IconButton(IconButtonConfig{}, this);
  TextFormFieldConfig form;
  TextFieldConfig& fc = form.field;
  fc.decoration = config_.decoration;
  // Replaces a suffix icon that the caller's decoration may carry.
  fc.decoration->suffixIcon = toggle_;
  fc.obscureText = true;
  // Revealed, it shows up to maxLines lines; obscured always one.
  fc.maxLines = config_.maxLines;
  fc.minLines = 1;
  // The keyboard for visible passwords: sensitive, no prediction, and no line breaks (Enter
  // submits; a pasted break is taken out, as the one-line editor does).
  fc.inputHints = Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  fc.lengthLimit = config_.maxLength;
  fc.autofocus = config_.autofocus;
  fc.autocorrect = false;
  fc.enableSuggestions = false;
  form.validator = config_.validator;
  form.initialValue = config_.initialValue;
  form.autovalidateMode = config_.validateOnInteraction ? AutovalidateMode::onUserInteraction : AutovalidateMode::disabled;
  form.onFieldSubmitted = [this](const QString& t) {
    if (config_.onFieldSubmitted) config_.onFieldSubmitted(t);
  };
  form_ = new TextFormField(std::move(form), this);
  field_ = form_->field();
  // Both editors are watched, because either may be the one that loses the focus to the eye; the
  // eye is watched to notice when the focus moves on.
  field_->editor()->installEventFilter(this);
  if (QWidget* lines = field_->multiLineEditor()) lines->installEventFilter(this);
  toggle_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form_);
  setFocusProxy(form_);
  setSizePolicy(form_->sizePolicy());
  updateToggle();
}

// Remembers that a mouse press on the eye took the focus from an editor, for toggle() to undo.
// Pressing sets the flag, the click then runs toggle(). If the focus leaves the eye first, the
// flag is dropped, so a later toggle does not pull the focus back. Reaching the eye with Tab sets
// nothing, and the events are passed on in each case.
bool SecretTextFormField::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && watched != toggle_) {
    // Qt hands the focus to a clicked button; the eye only shows or hides, so typing goes on
    // in the field after it.
    const QWidget* now = QApplication::focusWidget();
    const bool toEye = now && (now == toggle_ || toggle_->isAncestorOf(now));
    if (toEye && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) focusBackAfterToggle_ = true;
  } else if (event->type() == QEvent::FocusOut && watched == toggle_) {
    focusBackAfterToggle_ = false;
  }
  return QWidget::eventFilter(watched, event);
}

void SecretTextFormField::toggle() {
  // Read and cleared before anything else, because giving the focus back below sends another
  // FocusOut through the filter. The active editor is asked for only after setObscured(), which
  // can change which one is in use.
  const bool focusBack = focusBackAfterToggle_;
  focusBackAfterToggle_ = false;
  setObscured(!obscured_);
  if (focusBack) field_->activeEditor()->setFocus(Qt::OtherFocusReason);
}

void SecretTextFormField::setObscured(bool obscured) {
  obscured_ = obscured;
  field_->setObscureText(obscured);
  updateToggle();
}

// Icon and tooltip name what a press will do, not the present state: hidden text gets the eye and
// the "show" text. The config is built anew each time, so the action has to be set again as well.
void SecretTextFormField::updateToggle() {
  const UiLocalizations& texts = uiLocalizationsOrFallback(this);
  IconButtonConfig c;
  c.icon = obscured_ ? eyeGlyph() : eyeOffGlyph();
  c.tooltip = obscured_ ? texts.showPassword() : texts.hidePassword();
  c.onPressed = [this] { toggle(); };
  toggle_->setIconConfig(c);
}

// ---- SelectableText ----

namespace {

// Takes over only the font properties the style really sets. Without a colour no foreground is
// set, and the text keeps the editor's default one.
QTextCharFormat charFormatOf(const TextStyle& style) {
  QTextCharFormat format;
  format.setFont(style.toFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
  if (style.color) format.setForeground(*style.color);
  return format;
}

// Start and length count UTF-16 units, as QString and QTextCursor do, so an emoji outside the
// basic plane has length 2.
struct StyledRun {
  int start = 0;
  int length = 0;
  TextStyle style;
};

// The runs of `span` in document order, each in its ancestors' styles merged with its own;
// emoji sequences become runs in the emoji family.
void collectRuns(const TextSpan& span, const TextStyle& inherited, const EmojiFont* emoji, int& position,
                 std::vector<StyledRun>& runs) {
  // The position is shared by reference through the recursion, and a span's own text comes before
  // its children. A span "Hi " with a child "Bob" gives the runs (0, 3) and (3, 3) and leaves the
  // position at 6.
  const TextStyle style = span.style ? mergedTextStyle(inherited, *span.style) : inherited;
  if (!span.text.isEmpty()) {
    const TextSpan parts = spanOf(span.text, style, emoji);
    // Text that was not split comes back as a single span without children; it is wrapped in a
    // list so that both cases go through the same loop.
    const QList<TextSpan> pieces = parts.children.isEmpty() ? QList<TextSpan>{parts} : parts.children;
    for (const TextSpan& piece : pieces) {
      runs.push_back({position, int(piece.text.size()), piece.style.value_or(style)});
      position += int(piece.text.size());
    }
  }
  for (const TextSpan& child : span.children) collectRuns(child, style, emoji, position, runs);
}

}  // namespace

SelectableText::SelectableText(const QString& data, QWidget* parent)
    : SelectableText(SelectableTextConfig{.data = data}, parent) {}

SelectableText::SelectableText(SelectableTextConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), theme_(this, [this] {
        // field_ stays null until the constructor body creates it, so a theme change before that
        // is ignored.
        if (field_) applyRuns();
      }) {
  TextFieldConfig fc;
  fc.style = fieldStyle();
  fc.textAlign = config_.textAlign;
  fc.readOnly = true;
  fc.showCursor = false;
  fc.autocorrect = false;
  // As tall as its wrapped text, never scrolled.
  fc.maxLines = std::nullopt;
  fc.scrollPhysics = FieldScrollPhysics::never;
  fc.keyboardTraversal = false;
  // The configuration above has to give the field a multi-line editor: the next step and
  // applyRuns() use it without a null check.
  field_ = new TextField(fc, this);
  // Only restyling ever changes the document: nothing to undo.
  field_->multiLineEditor()->document()->setUndoRedoEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(field_);
  ambientStyle_ = Scope<TextStyle>::watch(this, [this](const TextStyle*, AspectMask) { restyle(); });
  emojiFont_ = Scope<EmojiFont>::watch(this, [this](const EmojiFont*, AspectMask) { applyRuns(); });
  setSpan(spanFromConfig());
}

TextSpan SelectableText::spanFromConfig() const {
  if (config_.textSpan) return *config_.textSpan;
  return TextSpan{config_.data.value_or(QString()), std::nullopt, {}};
}

// While a text span is set, it stays the one shown; the data is only stored and appears once the
// span is set to none.
void SelectableText::setData(std::optional<QString> data) {
  if (data == config_.data) return;
  config_.data = std::move(data);
  setSpan(spanFromConfig());
}

void SelectableText::setTextSpan(std::optional<TextSpan> span) {
  if (span == config_.textSpan) return;
  config_.textSpan = std::move(span);
  setSpan(spanFromConfig());
}

// A text change resets the selection, so the field's text is replaced only when the plain text
// differs. span_ is stored first because applyRuns() compares the document with it.
void SelectableText::setSpan(TextSpan span) {
  const QString plain = plainTextOf(span);
  span_ = std::move(span);
  if (plain != field_->text()) {
    field_->setText(plain);
    field_->setActiveSelection(0, 0);  // a new text starts without a selection
  }
  applyRuns();  // the same text keeps its selection and takes the new styling
}

void SelectableText::setStyle(std::optional<TextStyle> style) {
  if (style == config_.style) return;
  config_.style = std::move(style);
  restyle();
}

void SelectableText::setTextAlign(Qt::Alignment align) {
  config_.textAlign = align;
  field_->setTextAlign(align);
}

std::optional<TextStyle> SelectableText::fieldStyle() const {
  const std::optional<TextStyle> ambient = DefaultTextStyle::of(this);
  if (!ambient) return config_.style;
  return config_.style ? mergedTextStyle(*ambient, *config_.style) : *ambient;
}

void SelectableText::restyle() {
  // The field takes its new style first, because applyRuns() uses that style as the base the runs
  // inherit from.
  field_->setStyle(fieldStyle());
  applyRuns();
}

void SelectableText::applyRuns() {
  (void)Theme::of(theme_);  // the runs take the theme's colours: restyle when it changes
  FieldTextEdit* core = field_->multiLineEditor();
  // Run offsets are valid only for the text they were computed from; while the document holds
  // another text, nothing is styled.
  if (core->toPlainText() != plainTextOf(span_)) return;
  std::vector<StyledRun> runs;
  int position = 0;
  collectRuns(span_, field_->textStyle(), Scope<EmojiFont>::find(this), position, runs);
  QTextCursor cursor(core->document());
  // Groups the format changes into one edit, so the document is laid out once and not after each
  // run.
  cursor.beginEditBlock();
  for (const StyledRun& run : runs) {
    if (run.length == 0) continue;
    cursor.setPosition(run.start);
    cursor.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
    cursor.setCharFormat(charFormatOf(run.style));
  }
  cursor.endEditBlock();
}

// ---- InputDialog ----

InputDialog::InputDialog(InputDialogConfig config, std::function<void(std::optional<QString>)> onDone, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), onDone_(std::move(onDone)) {
  const UiLocalizations& texts = uiLocalizationsOrFallback(parent ? parent : this);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  InputDecoration d;
  // A label is not shown as such; it serves as the hint when no hint is given.
  d.hintText = config_.hintText ? config_.hintText : config_.labelText;
  d.suffixText = config_.suffixText;
  d.enabled = true;
  // The form validates on every edit after the first interaction.
  if (config_.obscureText) {
    SecretFieldConfig sc;
    sc.decoration = d;
    sc.maxLength = config_.maxLength;
    sc.validator = config_.validator;
    sc.autofocus = config_.selectAll;
    sc.validateOnInteraction = true;
    sc.initialValue = config_.value;
    sc.onFieldSubmitted = [this](const QString&) { submit(); };
    secret_ = new SecretTextFormField(sc, content);
    form_ = secret_->formField();
    column->addWidget(secret_);
  } else {
    TextFormFieldConfig form;
    TextFieldConfig& fc = form.field;
    fc.decoration = d;
    fc.inputHints = config_.keyboardType.value_or(Qt::ImhUrlCharactersOnly);
    // A long address wraps over as many lines as it takes; a URL keyboard has no line breaks,
    // so Enter still submits.
    fc.maxLines = std::nullopt;
    fc.minLines = 1;
    fc.lengthLimit = config_.maxLength;
    fc.inputFormatters = config_.inputFormatters;
    fc.autofocus = config_.selectAll;
    form.initialValue = config_.value;
    form.validator = config_.validator;
    form.autovalidateMode = AutovalidateMode::onUserInteraction;
    form.onFieldSubmitted = [this](const QString&) { submit(); };
    form_ = new TextFormField(std::move(form), content);
    column->addWidget(form_);
  }
  field_ = form_->field();

  // The kit's alert dialog in its input layout: the title centred, the field in the filled
  // look, then the first action (reset while the text differs from the reset value, else
  // cancel) and submit, the default.
  shownReset_ = showsReset();
  AlertDialogConfig alert;
  alert.title = config_.title;
  alert.content = content;
  // The first action decides when pressed, not when built, as its meaning follows the text. With a
  // reset value "a", the text "b" offers reset and the text "a" offers cancel; without a reset
  // value it is cancel throughout.
  alert.actions = {AlertActionItem{shownReset_ ? texts.reset() : texts.cancel(), [this] { showsReset() ? reset() : cancel(); }},
                   AlertActionItem{texts.submit(), [this] { submit(); }}};
  alert.inputLayout = true;
  dialog_ = new AlertDialog(std::move(alert), this);
  // The indices follow the order of alert.actions above; updateFirstButton() relies on position 0
  // too.
  first_ = dialog_->actions()->buttons()[0];
  submit_ = dialog_->actions()->buttons()[1];
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(dialog_);

  if (config_.selectAll) {
    field_->setActiveSelection(0, int(field_->text().size()));
    field_->activeEditor()->setFocus(Qt::OtherFocusReason);
  }
  // The line core holds the text whichever core is shown.
  QObject::connect(field_->editor(), &QLineEdit::textChanged, this, [this] { updateFirstButton(); });
}

bool InputDialog::showsReset() const { return config_.resetValue && field_->text() != *config_.resetValue; }

// Runs on each text change but touches the label only when the meaning flips: with a reset value
// "a", going from "ab" to "abc" changes nothing, going from "ab" to "a" does.
void InputDialog::updateFirstButton() {
  if (!first_ || showsReset() == shownReset_) return;
  shownReset_ = showsReset();
  const UiLocalizations& texts = uiLocalizationsOrFallback(this);
  dialog_->actions()->setLabel(0, shownReset_ ? texts.reset() : texts.cancel());
}

bool InputDialog::validate() { return form_->validate(); }

void InputDialog::finish(std::optional<QString> result) {
  if (finished_) return;
  // Set before the callback runs, so a second submit, cancel or reset, even one made from inside
  // the callback, is ignored.
  finished_ = true;
  if (onDone_) onDone_(std::move(result));
}

void InputDialog::submit() {
  if (!validate()) return;  // the validator's message now shows under the field
  finish(field_->text());
}

// No value means cancelled, which the caller can tell from an empty text that was submitted.
void InputDialog::cancel() { finish(std::nullopt); }

// Closes with the reset value at once instead of putting it into the field, and does not run the
// validator on it.
void InputDialog::reset() {
  if (config_.resetValue) finish(*config_.resetValue);
}

// Gets the keys that the focused child leaves unhandled. Escape stops here; other keys take the
// default way.
void InputDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cancel();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace orvia
