#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/painted_caret.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/textinput/field_text_edit.h"
#include "orvia_ui/textinput/selection_handles.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace orvia {

int graphemeCount(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

QString truncateGraphemes(const QString& text, int max) {
  if (max <= 0) return {};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  qsizetype pos = 0;
  while ((pos = finder.toNextBoundary()) > 0) {
    if (++count == max) return text.left(pos);
  }
  return text;
}

QString withoutLineBreaks(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    switch (c.unicode()) {
      case u'\n':
      case u'\r':
      case u'\v':
      case u'\f':
      case 0x0085:  // next line
      case QChar::LineSeparator:
      case QChar::ParagraphSeparator:
        break;
      default:
        out.append(c);
    }
  }
  return out;
}

bool inputMethodQueryReadsText(Qt::InputMethodQuery query) {
  switch (query) {
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
      return true;
    default:
      return false;
  }
}

TextInputFormatter lengthLimitingFormatter(int max) {
  return [max](const QString& before, const QString& after) -> QString {
    if (max < 0 || graphemeCount(after) <= max) return after;
    if (graphemeCount(before) >= max) return before;
    return truncateGraphemes(after, max);
  };
}

TextInputFormatter filteringFormatter(std::function<bool(QChar)> keep) {
  return [keep = std::move(keep)](const QString&, const QString& after) -> QString {
    QString out;
    out.reserve(after.size());
    for (QChar c : after) {
      if (keep(c)) out.append(c);
    }
    return out;
  };
}

QString applyFormatters(const std::vector<TextInputFormatter>& formatters, const QString& before, QString after) {
  for (const TextInputFormatter& f : formatters) {
    if (f) after = f(before, after);
  }
  return after;
}

namespace {

// Holds both editing cores in the decorator's editor slot, as tall as the one shown. The hidden
// core keeps the same geometry, so it wraps at the right width the moment it is shown.
class CoreHost final : public QWidget {
 public:
  explicit CoreHost(QWidget* parent) : QWidget(parent) {}
  void setActive(QWidget* core) {
    active_ = core;
    updateGeometry();
  }
  QSize sizeHint() const override { return active_ ? active_->sizeHint() : QSize(); }
  QSize minimumSizeHint() const override { return active_ ? active_->minimumSizeHint() : QSize(); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    for (QWidget* core : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) core->setGeometry(rect());
  }

 private:
  QWidget* active_ = nullptr;
};

QString cssColour(const QColor& c) {
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The configuration asks for more than one line at some point (a secret shows them revealed).
bool asksForLines(const TextFieldConfig& c) {
  return c.expands || !c.maxLines || *c.maxLines > 1 || c.minLines.value_or(1) > 1;
}

// The room kept around the caret when the field scrolls itself into view.
constexpr int kScrollPadding = 20;

// Keeps edits on one line and within a number of grapheme clusters. Line breaks are taken out
// (drops and middle-click pastes reach the editor without the field's paste); an edit past the
// limit is cut to it, and one made while the text is already at the limit is refused (so typing
// at the limit changes nothing).
class LineEditValidator final : public QValidator {
 public:
  // The formatters are copied: a field deleted while its editor has the keyboard is gone when
  // the editor's focus-out validates once more.
  LineEditValidator(std::optional<int> limit, std::vector<TextInputFormatter> formatters, QLineEdit* edit)
      : QValidator(edit), limit_(limit), formatters_(std::move(formatters)), previous_(edit->text()) {
    // The editor's text already holds the edit while it is validated; keep the text before it.
    QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { previous_ = t; });
  }
  State validate(QString& input, int& pos) const override {
    const QString oneLine = withoutLineBreaks(input);
    if (oneLine.size() != input.size()) {
      pos -= int(input.left(pos).size() - withoutLineBreaks(input.left(pos)).size());
      input = oneLine;
    }
    if (!formatters_.empty()) {
      const QString formatted = applyFormatters(formatters_, previous_, input);
      if (formatted != input) {
        // The caret keeps its distance from the end of the text.
        const int fromEnd = int(input.size()) - pos;
        input = formatted;
        pos = std::clamp(int(input.size()) - fromEnd, 0, int(input.size()));
      }
    }
    if (!limit_ || graphemeCount(input) <= *limit_) return Acceptable;
    if (graphemeCount(previous_) >= *limit_) return Invalid;
    input = truncateGraphemes(input, *limit_);
    pos = std::min<int>(pos, int(input.size()));
    return Acceptable;
  }

 private:
  std::optional<int> limit_;
  std::vector<TextInputFormatter> formatters_;
  QString previous_;
};

}  // namespace

// ---- TextField ----

// The widget part tears the cores down (and takes their focus, which ends an edit) once this
// part is gone: the handles that watch them go first, and the cores tell this field nothing
// more. Their own validation still runs on that last focus-out.
TextField::~TextField() {
  delete handles_;
  handles_ = nullptr;
  QObject::disconnect(editor_, nullptr, this, nullptr);
  if (multi_) QObject::disconnect(multi_, nullptr, this, nullptr);
}

TextField::TextField(TextFieldConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), theme_(this, [this] { refresh(); }) {
  editor_ = config_.obscureText ? new SecretLineEdit(this) : new FieldLineEdit(this);
  editor_->setSecret(config_.obscureText);
  editor_->installEventFilter(this);
  QWidget* slot = editor_;
  if (asksForLines(config_)) {
    auto* host = new CoreHost(this);
    editor_->setParent(host);
    host->setActive(editor_);
    coreHost_ = host;
    multi_ = config_.obscureText ? new SecretTextEdit(this, host) : new FieldTextEdit(this, host);
    multi_->setSecret(config_.obscureText);
    multi_->hide();
    multi_->installEventFilter(this);
    multi_->setOnSubmit([this] {
      if (config_.onSubmitted) config_.onSubmitted(text());
    });
    multi_->setOnLinesChanged([this] {
      if (coreHost_) coreHost_->updateGeometry();
      refresh();
    });
    QObject::connect(multi_, &QPlainTextEdit::textChanged, this, [this] { multiLineTextChanged(); });
    QObject::connect(multi_, &QPlainTextEdit::cursorPositionChanged, this, [this] { revealCaret(); });
    multi_->setNeverScrolls(config_.scrollPhysics == FieldScrollPhysics::never);
    if (config_.expands) {
      multi_->setExpands(true);
      host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    slot = coreHost_;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (config_.decoration) {
    decorator_ = new InputDecorator(slot, this);
    decorator_->setExpands(config_.expands);
    layout->addWidget(decorator_);
  } else {
    layout->addWidget(slot);
  }
  setFocusProxy(editor_);
  setSizePolicy(QSizePolicy::Preferred, config_.expands ? QSizePolicy::Expanding : QSizePolicy::Fixed);
  QObject::connect(editor_, &QLineEdit::textChanged, this, [this](const QString& t) {
    followLineCore(t);
    refresh();
  });
  QObject::connect(editor_, &QLineEdit::cursorPositionChanged, this, [this] { revealCaret(); });
  QObject::connect(editor_, &QLineEdit::textEdited, this, [this](const QString& t) {
    followLineCore(t);  // Qt tells of the edit before the change
    if (config_.onChanged) config_.onChanged(t);
  });
  QObject::connect(editor_, &QLineEdit::returnPressed, this, [this] {
    if (config_.onSubmitted) config_.onSubmitted(editor_->text());
  });
  QObject::connect(editor_, &QLineEdit::selectionChanged, this, [this] { editor_->update(); });
  applyLimits();
  switchCore();
  refresh();
  handles_ = new SelectionHandles(this);
  if (config_.autofocus) {
    // Also when the field is built after its route arrived (a form that loads).
    markAutofocus(editor_);
    if (multi_) markAutofocus(multi_);
    activeEditor()->setFocus(Qt::OtherFocusReason);
  }
}

QWidget* TextField::activeEditor() const {
  if (multiActive_) return multi_;
  return editor_;
}

QString TextField::text() const { return multiActive_ ? multi_->toPlainText() : editor_->text(); }

std::optional<int> TextField::shownMaxLines() const {
  if (config_.obscureText) return 1;
  if (config_.expands) return std::nullopt;
  return config_.maxLines;
}

bool TextField::wantsMultiLine() const {
  if (!multi_ || config_.obscureText) return false;
  const std::optional<int> lines = shownMaxLines();
  return config_.expands || !lines || *lines > 1 || config_.minLines.value_or(1) > 1;
}

bool TextField::activeSecret() const { return editor_->secret(); }

std::pair<int, int> TextField::activeSelection() const {
  if (multiActive_) {
    const QTextCursor c = multi_->textCursor();
    return {c.anchor(), c.position()};
  }
  const int position = editor_->cursorPosition();
  if (!editor_->hasSelectedText()) return {position, position};
  const int start = editor_->selectionStart();
  const int end = editor_->selectionEnd();
  return {position == start ? end : start, position};
}

void TextField::setActiveSelection(int anchor, int position) {
  const int size = int(text().size());
  anchor = std::clamp(anchor, 0, size);
  position = std::clamp(position, 0, size);
  if (multiActive_) {
    QTextCursor c(multi_->document());
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    multi_->setTextCursor(c);
  } else if (anchor == position) {
    editor_->setCursorPosition(position);
  } else {
    editor_->setSelection(anchor, position - anchor);  // the cursor ends at `position`
  }
}

void TextField::switchCore() {
  if (!multi_) return;
  multi_->setLines(shownMaxLines(), config_.minLines);
  const bool wanted = wantsMultiLine();
  if (wanted == multiActive_) return;
  QWidget* from = activeEditor();
  const bool hadFocus = from->hasFocus();
  const auto [anchor, position] = activeSelection();
  const QString t = text();
  syncing_ = true;
  multiActive_ = wanted;
  // Each core keeps its own undo history; the text, selection and focus move across.
  if (wanted) multi_->setPlainText(t);
  else if (editor_->text() != t) setLineText(t);
  syncing_ = false;
  setActiveSelection(anchor, position);
  QWidget* to = activeEditor();
  static_cast<CoreHost*>(coreHost_)->setActive(to);
  to->show();
  setFocusProxy(to);
  if (hadFocus) to->setFocus(Qt::OtherFocusReason);
  from->hide();
}

void TextField::followLineCore(const QString& t) {
  // The line core always holds the text; one changed from outside moves the shown core too.
  if (syncing_ || !multiActive_ || multi_->toPlainText() == t) return;
  syncing_ = true;
  multi_->setPlainText(t);
  multi_->moveCursor(QTextCursor::End);
  syncing_ = false;
}

void TextField::multiLineTextChanged() {
  if (syncing_ || !multiActive_) return;
  // The line core follows, so whoever watches it sees every change.
  QString t = multi_->toPlainText();
  if (!config_.inputFormatters.empty()) {
    const QString formatted = applyFormatters(config_.inputFormatters, editor_->text(), t);
    if (formatted != t) {
      syncing_ = true;
      multi_->setPlainText(formatted);
      multi_->moveCursor(QTextCursor::End);
      syncing_ = false;
      t = formatted;
    }
  }
  if (editor_->text() != t) {
    syncing_ = true;
    setLineText(t);  // its change refreshes the field
    syncing_ = false;
  } else {
    refresh();
  }
  if (config_.onChanged) config_.onChanged(t);
}

TargetPlatform TextField::platform() const { return Theme::of(theme_)->platform(); }

bool TextField::isEnabledField() const {
  if (config_.enabled) return *config_.enabled;
  if (config_.decoration) return config_.decoration->enabled;
  return true;
}

std::optional<int> TextField::editLimit() const {
  std::optional<int> limit;
  if (config_.maxLength && *config_.maxLength > 0) limit = *config_.maxLength;
  if (config_.lengthLimit) limit = limit ? std::min(*limit, *config_.lengthLimit) : *config_.lengthLimit;
  return limit;
}

void TextField::applyLimits() {
  const std::optional<int> limit = editLimit();
  if (const QValidator* old = editor_->validator()) {
    editor_->setValidator(nullptr);
    delete old;
  }
  editor_->setValidator(new LineEditValidator(limit, config_.inputFormatters, editor_));
  Qt::InputMethodHints hints = config_.inputHints;
  if (editor_->secret()) {
    // A secret stays sensitive while shown; only its hiding is dropped.
    hints |= Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    if (config_.obscureText) hints |= Qt::ImhHiddenText;
  } else {
    if (!config_.enableSuggestions || !config_.autocorrect) hints |= Qt::ImhNoPredictiveText;
  }
  // The echo mode resets the line editor's hints: set it first.
  editor_->setEchoMode(config_.obscureText ? QLineEdit::Password : QLineEdit::Normal);
  editor_->setInputMethodHints(hints);
  editor_->setReadOnly(config_.readOnly || !isEnabledField());
  if (multi_) {
    const bool lineBreaks = config_.inputHints == Qt::ImhNone || config_.inputHints.testFlag(Qt::ImhMultiLine);
    multi_->setLineBreaksAllowed(lineBreaks);
    multi_->setInputMethodHints(lineBreaks ? hints | Qt::ImhMultiLine : hints);
    multi_->setReadOnly(config_.readOnly || !isEnabledField());
    // Read-only text is still selected by keyboard too, as in the line core.
    if (multi_->isReadOnly()) multi_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    multi_->caret()->setShown(config_.showCursor && !multi_->isReadOnly());
  }
}

void TextField::setLineText(const QString& text) {
  // The line editor validates even text set from code; text from code is shown whole.
  const QValidator* v = editor_->validator();
  editor_->setValidator(nullptr);
  editor_->setText(text);
  editor_->setValidator(v);
}

void TextField::setText(const QString& text) {
  // Only edits are limited.
  if (multiActive_) {
    syncing_ = true;
    multi_->setPlainText(text);
    multi_->moveCursor(QTextCursor::End);
    syncing_ = false;
  }
  setLineText(text);
  if (multiActive_) refresh();
}

void TextField::setDecoration(std::optional<InputDecoration> decoration) {
  if (decoration.has_value() != config_.decoration.has_value()) return;  // the structure stays
  config_.decoration = std::move(decoration);
  refresh();
}

void TextField::setObscureText(bool obscure) {
  config_.obscureText = obscure;
  if (editor_->secret()) editor_->setSecret(true);  // a secret editor stays one when revealed
  applyLimits();
  switchCore();
  refresh();
}

void TextField::setEnabledField(std::optional<bool> enabled) {
  config_.enabled = enabled;
  applyLimits();
  refresh();
}

void TextField::setStyle(std::optional<TextStyle> style) {
  if (style == config_.style) return;
  config_.style = std::move(style);
  refresh();
}

void TextField::setTextAlign(Qt::Alignment align) {
  if (align == config_.textAlign) return;
  config_.textAlign = align;
  refresh();
}

TextStyle TextField::textStyle() const {
  const ThemeData& theme = *Theme::of(theme_);
  const ColorScheme& scheme = theme.colorScheme();
  TextStyle style = themeTextStyle(theme, AppTextStyle::body);
  style.color = (isEnabledField() ? scheme.onSurface : scheme.onSurface.withAlpha(0.38)).toQColor();
  return laidOutTextStyle(theme_, config_.style ? mergedTextStyle(style, *config_.style) : style);
}

bool TextField::hasIntrinsicError() const {
  return config_.maxLength && *config_.maxLength > 0 && currentLength() > *config_.maxLength;
}

bool TextField::hasError() const {
  return (config_.decoration && config_.decoration->errorText.has_value()) || hasIntrinsicError();
}

InputDecoration TextField::effectiveDecoration() const {
  InputDecoration d = config_.decoration.value_or(InputDecoration{});
  d.enabled = isEnabledField();
  if (!d.hintMaxLines) d.hintMaxLines = shownMaxLines();  // the hint wraps over the lines the field shows
  if (d.counter || d.counterText || !config_.maxLength) return d;
  const int max = *config_.maxLength;
  const QString counter = max > 0 ? QStringLiteral("%1/%2").arg(currentLength()).arg(max) : QString::number(currentLength());
  d.counterText = counter;
  if (hasIntrinsicError()) {
    if (!d.errorText) d.errorText = QString();
    TextStyle counter;
    counter.color = Theme::of(theme_)->colorScheme().error.toQColor();
    d.counterStyle = d.counterStyle ? mergedTextStyle(*d.counterStyle, counter) : counter;
  }
  return d;
}

void TextField::refresh() {
  const ThemeData& theme = *Theme::of(theme_);
  const ColorScheme& scheme = theme.colorScheme();
  const bool enabled = isEnabledField();
  setEnabled(true);
  const TextStyle style = textStyle();
  const Qt::Alignment align = config_.textAlign & Qt::AlignHorizontal_Mask;
  for (QWidget* core : {static_cast<QWidget*>(editor_), static_cast<QWidget*>(multi_)}) {
    if (!core) continue;
    core->setEnabled(enabled);
    core->setFocusPolicy(!enabled ? Qt::NoFocus : config_.keyboardTraversal ? Qt::StrongFocus : Qt::ClickFocus);
    core->setCursor(enabled ? Qt::IBeamCursor : Qt::ArrowCursor);
    core->setFont(style.toFont());
  }
  if (editor_->alignment() != (align | Qt::AlignVCenter)) editor_->setAlignment(align | Qt::AlignVCenter);
  if (multi_) {
    multi_->viewport()->setCursor(enabled ? Qt::IBeamCursor : Qt::ArrowCursor);
    multi_->setOneLineHeight(editor_->sizeHint().height());
    QTextOption option = multi_->document()->defaultTextOption();
    if (option.alignment() != align) {
      option.setAlignment(align);
      multi_->document()->setDefaultTextOption(option);
    }
  }
  setCursor(enabled ? Qt::IBeamCursor : Qt::ArrowCursor);
  QPalette pal = editor_->palette();
  const QColor text = style.color.value_or(scheme.onSurface.toQColor());
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Window, Qt::transparent);
  pal.setColor(QPalette::Highlight, textSelectionColorOf(scheme));
  pal.setColor(QPalette::HighlightedText, text);
  editor_->setPalette(pal);
  editor_->setAttribute(Qt::WA_TranslucentBackground);
  // The caret: the error colour while the field has an error, else the frame's cursor colour,
  // else primary.
  const DefaultSelectionStyle* selection = Scope<DefaultSelectionStyle>::find(this);
  const QColor caret = hasError()                           ? scheme.error.toQColor()
                       : selection && selection->cursorColor.isValid() ? selection->cursorColor
                                                                   : scheme.primary.toQColor();
  editor_->caret()->setColor(caret);
  editor_->caret()->setShown(config_.showCursor && !editor_->isReadOnly());
  if (multi_) multi_->caret()->setColor(caret);
  if (multi_) {
    // Selected text keeps the colour of its own run.
    QPalette multiPal = pal;
    multiPal.setBrush(QPalette::HighlightedText, Qt::NoBrush);
    multi_->setPalette(multiPal);
    multi_->viewport()->setAutoFillBackground(false);
    // The kit's thin pill thumb, darker while hovered or dragged.
    const bool dark = theme.brightness() == Brightness::dark;
    const QColor thumb = scheme.onSurface.withAlpha(dark ? 0.35 : 0.25).toQColor();
    const QColor active = scheme.onSurface.withAlpha(dark ? 0.65 : 0.5).toQColor();
    const QString barStyle =
        QStringLiteral("QScrollBar:vertical { width: 6px; margin: 2px 0; background: transparent; border: none; }"
                       "QScrollBar::handle:vertical { min-height: 16px; border-radius: 3px; background: %1; }"
                       "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed { background: %2; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; border: none; background: none; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(cssColour(thumb), cssColour(active));
    // Parsing a style sheet is costly and refresh runs on every edit: only a new look is set.
    if (multi_->verticalScrollBar()->styleSheet() != barStyle) multi_->verticalScrollBar()->setStyleSheet(barStyle);
  }
  if (decorator_) {
    decorator_->setOneLineHeight(editor_->sizeHint().height());
    decorator_->setDecoration(effectiveDecoration());
    decorator_->setStateFlags(activeEditor()->hasFocus(), hovering_, this->text().isEmpty());
  }
  // The hint names the field and the error explains it; a secret's text is never among them.
  const InputDecoration said = config_.decoration.value_or(InputDecoration{});
  for (QWidget* core : {static_cast<QWidget*>(editor_), static_cast<QWidget*>(multi_)}) {
    if (!core) continue;
    core->setAccessibleName(said.hintText.value_or(QString()));
    core->setAccessibleDescription(accessibleDescriptionText());
  }
  updateGeometry();
}

QString TextField::accessibleDescriptionText() const {
  QStringList parts;
  if (config_.decoration && config_.decoration->errorText && !config_.decoration->errorText->isEmpty()) {
    parts << *config_.decoration->errorText;
  }
  // Qt 6.4 has no accessibility attribute for a length limit: the description carries the
  // current and maximum length in the counter's own form, also without a decoration. A
  // secret's length is part of the secret and is left out.
  if (!editor_->secret() && config_.maxLength && *config_.maxLength > 0) {
    parts << QStringLiteral("%1/%2").arg(currentLength()).arg(*config_.maxLength);
  }
  return parts.join(QStringLiteral(". "));
}

bool TextField::eventFilter(QObject* watched, QEvent* event) {
  const bool core = watched == editor_ || (multi_ && watched == multi_);
  if (core && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) refresh();
  if (core && event->type() == QEvent::FocusIn) revealCaret();
  return QWidget::eventFilter(watched, event);
}

void TextField::enterEvent(QEnterEvent* event) {
  if (!hovering_) {
    hovering_ = true;
    refresh();
  }
  QWidget::enterEvent(event);
}

void TextField::leaveEvent(QEvent* event) {
  if (hovering_) {
    hovering_ = false;
    refresh();
  }
  QWidget::leaveEvent(event);
}

void TextField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A field that grew or shrank with its lines moved its caret on the page.
  if (event->oldSize().height() != event->size().height()) revealCaret();
}

void TextField::revealCaret() {
  // After the layouts have taken the edit (a new line grows the field first).
  if (revealQueued_) return;
  revealQueued_ = true;
  QMetaObject::invokeMethod(this, [this] {
    revealQueued_ = false;
    revealCaretNow();
  }, Qt::QueuedConnection);
}

void TextField::revealCaretNow() {
  QWidget* core = activeEditor();
  if (!core->hasFocus()) return;  // text set from code moves no page
  const QRect caret = core->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  if (caret.height() <= 0) return;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(w);
    if (!area || !area->widget() || !area->widget()->isAncestorOf(core)) continue;
    const QPoint centre = core->mapTo(area->widget(), caret.center());
    area->ensureVisible(centre.x(), centre.y(), caret.width() / 2 + kScrollPadding, caret.height() / 2 + kScrollPadding);
  }
}

QSize TextField::sizeHint() const {
  if (decorator_) return decorator_->sizeHint();
  return coreHost_ ? coreHost_->sizeHint() : editor_->sizeHint();
}

EditableMenuState TextField::menuState() const {
  EditableMenuState s;
  s.interactiveSelection = config_.enableInteractiveSelection && isEnabledField();
  s.readOnly = config_.readOnly || !isEnabledField();
  s.obscured = activeSecret();  // a secret stays off the clipboard even while shown
  s.text = text();
  const auto [anchor, position] = activeSelection();
  s.selectionStart = std::min(anchor, position);
  s.selectionEnd = std::max(anchor, position);
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  s.clipboardHasText = mime && mime->hasText() && !mime->text().isEmpty();
  s.platform = platform();
  return s;
}

void TextField::selectWord() {
  // The word around the caret, as a double click would take it.
  const QString t = text();
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, t);
  finder.setPosition(activeSelection().second);
  qsizetype start = finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
                        ? finder.position()
                        : finder.toPreviousBoundary();
  if (start < 0) start = 0;
  finder.setPosition(start);
  qsizetype end = finder.toNextBoundary();
  if (end < 0) end = t.size();
  setActiveSelection(int(start), int(end));
}

std::vector<TextMenuItem> TextField::selectionMenuItems() {
  const UiLocalizations& texts = uiLocalizationsOrFallback(this);
  std::vector<TextMenuItem> items;
  for (TextMenuAction a : editableTextMenuActions(menuState())) {
    TextMenuItem item;
    item.kind = a;
    item.label = textMenuLabel(a, &texts);
    item.glyph = textMenuGlyph(a);
    switch (a) {
      case TextMenuAction::cut:
        item.action = [this] {
          if (activeSecret()) return;
          if (multiActive_) multi_->cut();
          else editor_->cut();
        };
        break;
      case TextMenuAction::copy:
        item.action = [this] {
          if (activeSecret()) return;
          if (multiActive_) multi_->copy();
          else editor_->copy();
        };
        break;
      case TextMenuAction::paste:
        item.action = [this] {
          if (multiActive_) multi_->pasteWithinLimit();
          else editor_->pasteWithinLimit();
        };
        break;
      case TextMenuAction::select: item.action = [this] { selectWord(); }; break;
      case TextMenuAction::selectAll:
        item.action = [this] {
          if (multiActive_) multi_->selectAll();
          else editor_->selectAll();
        };
        break;
    }
    items.push_back(std::move(item));
  }
  return items;
}

void TextField::showSelectionMenu(const QPoint& globalPos) {
  if (!config_.enableInteractiveSelection || !isEnabledField()) return;
  TextMenuRequest request;
  request.host = this;
  request.globalAnchor = globalPos;
  request.platform = platform();
  request.items = selectionMenuItems();
  const auto [anchor, position] = activeSelection();
  if (isTouchPlatform(request.platform) && anchor != position) {
    QWidget* core = activeEditor();
    request.globalAvoid = QRect(core->mapToGlobal(QPoint(0, 0)), core->size());
  }
  presentTextMenu(request);
}

}  // namespace orvia
