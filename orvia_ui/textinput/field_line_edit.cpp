#include "orvia_ui/textinput/field_line_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleHints>

#include "orvia_ui/textinput/painted_caret.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_loupe.h"

namespace orvia {

FieldLineEdit::FieldLineEdit(TextField* field, QWidget* parent)
    : QLineEdit(parent), field_(field), caret_(new PaintedCaret(this)) {
  setFrame(false);
  setDragEnabled(false);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  // The caret is the kit's own (painted below), not Qt's inverted one.
  setStyle(PaintedCaret::caretlessLineStyle());
  QObject::connect(this, &QLineEdit::cursorPositionChanged, caret_, [this] { caret_->restart(); });
  QObject::connect(this, &QLineEdit::textChanged, caret_, [this] { caret_->restart(); });
}

void FieldLineEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  QPainter p(this);
  // Qt's caret box stands 5 before the caret's place.
  const QRect box = cursorRect();
  caret_->paint(p, QRect(box.left() + 5, box.top(), PaintedCaret::kWidth, box.height()));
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

QVariant FieldLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const { return inputMethodQuery(query, QVariant()); }

QVariant FieldLineEdit::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const {
  if (secret_ && inputMethodQueryReadsText(query)) return QString();  // the input method never reads a secret back
  return QLineEdit::inputMethodQuery(query, argument);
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
  QString clip = withoutLineBreaks(QGuiApplication::clipboard()->text());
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

}  // namespace orvia
