#include "orvia_ui/textinput/text_field.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QValidator>
#include <QVBoxLayout>

#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/textinput/text_loupe.h"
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

namespace {

// Limits edits to a number of grapheme clusters: an edit past the limit is cut to it, and one
// made while the text is already at the limit is refused (so typing at the limit changes nothing).
class GraphemeLimitValidator final : public QValidator {
 public:
  GraphemeLimitValidator(int limit, QLineEdit* edit) : QValidator(edit), limit_(limit), previous_(edit->text()) {
    // The editor's text already holds the edit while it is validated; keep the text before it.
    QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { previous_ = t; });
  }
  State validate(QString& input, int& pos) const override {
    if (graphemeCount(input) <= limit_) return Acceptable;
    if (graphemeCount(previous_) >= limit_) return Invalid;
    input = truncateGraphemes(input, limit_);
    pos = std::min<int>(pos, int(input.size()));
    return Acceptable;
  }

 private:
  int limit_;
  QString previous_;
};

}  // namespace

// ---- FieldLineEdit ----

FieldLineEdit::FieldLineEdit(TextField* field, QWidget* parent) : QLineEdit(parent), field_(field) {
  setFrame(false);
  setDragEnabled(false);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

FieldLineEdit::~FieldLineEdit() { delete loupe_.data(); }

TextLoupe* FieldLineEdit::loupe() const { return loupe_.data(); }

void FieldLineEdit::setSecret(bool secret) {
  secret_ = secret;
  setDragEnabled(false);
  if (!secret_) {
    QObject::disconnect(selectionWatch_);
    return;
  }
  if (selectionWatch_) return;
  // Shown in clear, Qt's editor puts every mouse or keyboard selection into the X11 primary
  // selection, where any program can read it: take a secret back out at once.
  QClipboard* clipboard = QGuiApplication::clipboard();
  selectionWatch_ = QObject::connect(clipboard, &QClipboard::selectionChanged, this, [this, clipboard] {
    const QString chosen = selectedText();
    if (secret_ && !chosen.isEmpty() && clipboard->ownsSelection() &&
        clipboard->text(QClipboard::Selection) == chosen) {
      clipboard->clear(QClipboard::Selection);
    }
  });
}

QVariant FieldLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (secret_) {
    // The input method never reads a secret back.
    switch (query) {
      case Qt::ImSurroundingText:
      case Qt::ImCurrentSelection:
      case Qt::ImTextBeforeCursor:
      case Qt::ImTextAfterCursor:
        return QString();
      default:
        break;
    }
  }
  return QLineEdit::inputMethodQuery(query);
}

void FieldLineEdit::keyPressEvent(QKeyEvent* event) {
  if (secret_ && (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut))) {
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
    event->accept();
    pasteWithinLimit();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void FieldLineEdit::pasteWithinLimit() {
  // The clipboard text is cut to the room left, inserted as one undoable edit.
  QString clip = QGuiApplication::clipboard()->text();
  if (const std::optional<int> limit = field_ ? field_->editLimit() : std::nullopt) {
    QString rest = text();
    if (hasSelectedText()) rest.remove(selectionStart(), selectedText().size());
    clip = truncateGraphemes(clip, std::max(0, *limit - graphemeCount(rest)));
  }
  if (!clip.isEmpty() || hasSelectedText()) insert(clip);
}

void FieldLineEdit::mousePressEvent(QMouseEvent* event) {
  // A third click soon after a double click selects the whole line.
  if (event->button() == Qt::LeftButton && lastDoubleClick_.isValid() &&
      lastDoubleClick_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
      (event->position().toPoint() - lastDoubleClickPos_).manhattanLength() <= QApplication::startDragDistance()) {
    lastDoubleClick_.invalidate();
    if (field_ && !field_->config().enableInteractiveSelection) return;
    selectAll();
    event->accept();
    return;
  }
  QLineEdit::mousePressEvent(event);
}

void FieldLineEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  if (field_ && !field_->config().enableInteractiveSelection) return;
  QLineEdit::mouseDoubleClickEvent(event);
  lastDoubleClick_.start();
  lastDoubleClickPos_ = event->position().toPoint();
}

void FieldLineEdit::mouseMoveEvent(QMouseEvent* event) {
  QLineEdit::mouseMoveEvent(event);
  if (event->buttons() & Qt::LeftButton) moveLoupe(event);
}

void FieldLineEdit::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  if (loupe_ && event->button() == Qt::LeftButton) loupe_->dismiss();
}

void FieldLineEdit::moveLoupe(const QMouseEvent* event) {
  // Dragging the caret magnifies it, on touch platforms only.
  if (!field_ || !textLoupeAvailable(field_->platform())) return;
  if (!loupe_) loupe_ = new TextLoupe(this);
  const QRect caret = cursorRect();
  loupe_->setInfo({QRectF(mapToGlobal(QPointF(caret.topLeft())), QSizeF(caret.size())), event->globalPosition()});
}

void FieldLineEdit::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (field_) field_->showSelectionMenu(event->globalPos());
}

AccessibleNode SecretLineEdit::accessibleNode() const {
  AccessibleNode node;
  node.role = QAccessible::EditableText;
  node.name = placeholderText().isEmpty() ? accessibleName() : placeholderText();
  node.value = QString();  // never the secret, obscured or not
  node.disabled = !isEnabled();
  node.focusable = true;
  return node;
}

// ---- TextField ----

TextField::TextField(TextFieldConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), theme_(this, [this] { refresh(); }) {
  editor_ = config_.obscureText ? new SecretLineEdit(this) : new FieldLineEdit(this);
  editor_->setSecret(config_.obscureText);
  editor_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (config_.decoration) {
    decorator_ = new InputDecorator(editor_, this);
    layout->addWidget(decorator_);
  } else {
    layout->addWidget(editor_);
  }
  setFocusProxy(editor_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  QObject::connect(editor_, &QLineEdit::textChanged, this, [this](const QString& t) {
    refresh();
    (void)t;
  });
  QObject::connect(editor_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (config_.onChanged) config_.onChanged(t);
  });
  QObject::connect(editor_, &QLineEdit::returnPressed, this, [this] {
    if (config_.onSubmitted) config_.onSubmitted(editor_->text());
  });
  QObject::connect(editor_, &QLineEdit::selectionChanged, this, [this] { editor_->update(); });
  applyLimits();
  refresh();
  if (config_.autofocus) editor_->setFocus(Qt::OtherFocusReason);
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
  if (limit) editor_->setValidator(new GraphemeLimitValidator(*limit, editor_));
  Qt::InputMethodHints hints = config_.inputHints;
  if (config_.obscureText) {
    hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
  } else {
    if (!config_.enableSuggestions || !config_.autocorrect) hints |= Qt::ImhNoPredictiveText;
  }
  editor_->setInputMethodHints(hints);
  editor_->setEchoMode(config_.obscureText ? QLineEdit::Password : QLineEdit::Normal);
  editor_->setReadOnly(config_.readOnly || !isEnabledField());
}

void TextField::setText(const QString& text) {
  // Text from code is shown whole; only edits are limited.
  const QValidator* v = editor_->validator();
  editor_->setValidator(nullptr);
  editor_->setText(text);
  editor_->setValidator(v);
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
  refresh();
}

void TextField::setEnabledField(std::optional<bool> enabled) {
  config_.enabled = enabled;
  applyLimits();
  refresh();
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
  if (d.counterText || !config_.maxLength) return d;
  const int max = *config_.maxLength;
  const QString counter = max > 0 ? QStringLiteral("%1/%2").arg(currentLength()).arg(max) : QString::number(currentLength());
  d.counterText = counter;
  if (hasIntrinsicError()) {
    if (!d.errorText) d.errorText = QString();
    d.counterColor = Theme::of(theme_)->colorScheme().error.toQColor();
  }
  return d;
}

void TextField::refresh() {
  const ThemeData& theme = *Theme::of(theme_);
  const ColorScheme& scheme = theme.colorScheme();
  const bool enabled = isEnabledField();
  setEnabled(true);
  editor_->setEnabled(enabled);
  editor_->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(enabled ? Qt::IBeamCursor : Qt::ArrowCursor);
  editor_->setCursor(enabled ? Qt::IBeamCursor : Qt::ArrowCursor);
  TextStyle style = themeTextStyle(theme, AppTextStyle::body);
  editor_->setFont(style.toFont());
  QPalette pal = editor_->palette();
  const QColor text = (enabled ? scheme.onSurface : scheme.onSurface.withAlpha(0.38)).toQColor();
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Window, Qt::transparent);
  pal.setColor(QPalette::Highlight, textSelectionColorOf(scheme));
  pal.setColor(QPalette::HighlightedText, text);
  editor_->setPalette(pal);
  editor_->setAttribute(Qt::WA_TranslucentBackground);
  if (decorator_) {
    InputDecoration d = effectiveDecoration();
    if (!d.hintMaxLines) d.hintMaxLines = 1;
    decorator_->setDecoration(d);
    decorator_->setStateFlags(editor_->hasFocus(), hovering_, editor_->text().isEmpty());
  }
  // The hint names the field and the error explains it; a secret's text is never among them.
  const InputDecoration said = config_.decoration.value_or(InputDecoration{});
  editor_->setAccessibleName(said.hintText.value_or(QString()));
  editor_->setAccessibleDescription(accessibleDescriptionText());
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
  if (watched == editor_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) refresh();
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

void TextField::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

QSize TextField::sizeHint() const { return decorator_ ? decorator_->sizeHint() : editor_->sizeHint(); }

EditableMenuState TextField::menuState() const {
  EditableMenuState s;
  s.interactiveSelection = config_.enableInteractiveSelection && isEnabledField();
  s.readOnly = config_.readOnly || !isEnabledField();
  s.obscured = editor_->secret();  // a secret stays off the clipboard even while shown
  s.text = editor_->text();
  if (editor_->hasSelectedText()) {
    s.selectionStart = editor_->selectionStart();
    s.selectionEnd = editor_->selectionEnd();
  } else {
    s.selectionStart = s.selectionEnd = editor_->cursorPosition();
  }
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  s.clipboardHasText = mime && mime->hasText() && !mime->text().isEmpty();
  s.platform = platform();
  return s;
}

void TextField::selectWord() {
  // The word around the caret, as a double click would take it.
  const QString t = editor_->text();
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, t);
  finder.setPosition(editor_->cursorPosition());
  qsizetype start = finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
                        ? finder.position()
                        : finder.toPreviousBoundary();
  if (start < 0) start = 0;
  finder.setPosition(start);
  qsizetype end = finder.toNextBoundary();
  if (end < 0) end = t.size();
  editor_->setSelection(int(start), int(end - start));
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
      case TextMenuAction::cut: item.action = [this] { if (!editor_->secret()) editor_->cut(); }; break;
      case TextMenuAction::copy: item.action = [this] { if (!editor_->secret()) editor_->copy(); }; break;
      case TextMenuAction::paste: item.action = [this] { editor_->pasteWithinLimit(); }; break;
      case TextMenuAction::select: item.action = [this] { selectWord(); }; break;
      case TextMenuAction::selectAll: item.action = [this] { editor_->selectAll(); }; break;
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
  if (isTouchPlatform(request.platform) && editor_->hasSelectedText()) {
    request.globalAvoid = QRect(editor_->mapToGlobal(QPoint(0, 0)), editor_->size());
  }
  presentTextMenu(request);
}

}  // namespace orvia
