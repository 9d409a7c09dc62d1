#include "orvia_ui/textinput/field_text_edit.h"
#include "orvia_ui/textinput/painted_caret.h"

#include <QPainter>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_loupe.h"

namespace orvia {

namespace {

// The line editor's room beside its text, so both cores start their text at the same place.
constexpr int kSideMargin = 2;

}  // namespace

FieldTextEdit::FieldTextEdit(TextField* field, QWidget* parent)
    : QPlainTextEdit(parent), field_(field), caret_(new PaintedCaret(this, viewport())) {
  setFrameShape(QFrame::NoFrame);
  setTabChangesFocus(true);  // a form field: Tab moves on
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setViewportMargins(kSideMargin, 1, kSideMargin, 1);
  // Lines always wrap, so nothing is ever scrolled sideways (a line laid out before a
  // scrollbar took its room could otherwise leave the text shifted).
  QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (value != 0) horizontalScrollBar()->setValue(0);
  });
  // Text that never scrolls stays at its first line, whatever the editor tries on its own
  // (revealing the caret while the height has not yet followed a new width).
  QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (neverScrolls_ && value != 0) verticalScrollBar()->setValue(0);
  });
  // The caret is the kit's own (painted over the text), not Qt's inverted one.
  setCursorWidth(0);
  QObject::connect(this, &QPlainTextEdit::cursorPositionChanged, caret_, [this] { caret_->restart(); });
  QObject::connect(this, &QPlainTextEdit::textChanged, caret_, [this] { caret_->restart(); });
  document()->setDocumentMargin(0);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] { linesMayHaveChanged(); });
  QObject::connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                   [this] { linesMayHaveChanged(); });
}

FieldTextEdit::~FieldTextEdit() { delete loupe_.data(); }

void FieldTextEdit::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  QPainter p(viewport());
  caret_->paint(p, cursorRect());
}

void FieldTextEdit::setSecret(bool secret) { secret_ = secret; }

void FieldTextEdit::setLines(std::optional<int> maxLines, std::optional<int> minLines) {
  maxLines_ = maxLines;
  minLines_ = minLines;
  linesMayHaveChanged();
}

void FieldTextEdit::setLineBreaksAllowed(bool allowed) { lineBreaks_ = allowed; }

void FieldTextEdit::setNeverScrolls(bool never) {
  neverScrolls_ = never;
  setVerticalScrollBarPolicy(never ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  if (never) verticalScrollBar()->setValue(0);
}

void FieldTextEdit::setExpands(bool expands) {
  expands_ = expands;
  setSizePolicy(QSizePolicy::Expanding, expands ? QSizePolicy::Expanding : QSizePolicy::Fixed);
  lastShownLines_ = 0;
  updateGeometry();
  linesMayHaveChanged();
}

int FieldTextEdit::visualLineCount() const {
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  // Lines past the maximum change nothing about the height: stop counting there.
  const int enough = maxLines_ ? std::max(*maxLines_, minLines_.value_or(1)) + 1 : INT_MAX;
  int lines = 0;
  for (QTextBlock block = document()->firstBlock(); block.isValid() && lines < enough; block = block.next()) {
    if (!block.isVisible()) continue;
    layout->blockBoundingRect(block);  // lays the block out at the current width
    lines += std::max(1, block.layout()->lineCount());
  }
  return std::max(1, lines);
}

int FieldTextEdit::shownLineCount() const {
  const int least = std::max(1, minLines_.value_or(1));
  int lines = std::max(visualLineCount(), least);
  if (maxLines_) lines = std::min(lines, std::max(*maxLines_, least));
  return lines;
}

double FieldTextEdit::linesHeight(int count) const {
  // The laid-out lines as they are (a line with an emoji may be taller), then empty ones.
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  double height = 0;
  double lastLine = 0;
  int lines = 0;
  for (QTextBlock block = document()->firstBlock(); block.isValid() && lines < count; block = block.next()) {
    if (!block.isVisible()) continue;
    layout->blockBoundingRect(block);
    const QTextLayout* text = block.layout();
    for (int i = 0; i < text->lineCount() && lines < count; ++i, ++lines) {
      lastLine = text->lineAt(i).height();
      height += lastLine;
    }
  }
  if (lastLine <= 0) lastLine = std::ceil(QFontMetricsF(font()).lineSpacing());
  return height + (count - lines) * lastLine;
}

int FieldTextEdit::linesBoxHeight(int count) const {
  // Qt's editor counts a line as shown only with a pixel to spare below it.
  return int(std::ceil(linesHeight(count))) + 1;
}

void FieldTextEdit::setOneLineHeight(int height) {
  // The room the line editor keeps around its line, split above and below, so one line is
  // equally tall and placed alike in either core.
  const int room = std::max(0, height - linesBoxHeight(1));
  const QMargins margins(kSideMargin, room / 2, kSideMargin, room - room / 2);
  if (margins == viewportMargins()) return;
  setViewportMargins(margins);
  updateGeometry();
}

QSize FieldTextEdit::sizeHint() const {
  const QMargins m = viewportMargins();
  // Expanding, it takes the height it is given; it asks only for its least lines.
  const int lines = expands_ ? std::max(1, minLines_.value_or(1)) : shownLineCount();
  const int height = linesBoxHeight(lines) + m.top() + m.bottom() + 2 * frameWidth();
  return QSize(QPlainTextEdit::sizeHint().width(), height);
}

QSize FieldTextEdit::minimumSizeHint() const { return QSize(QPlainTextEdit::minimumSizeHint().width(), sizeHint().height()); }

void FieldTextEdit::linesMayHaveChanged() {
  const int lines = shownLineCount();
  if (lines == lastShownLines_) return;
  lastShownLines_ = lines;
  updateGeometry();
  if (onLinesChanged_) onLinesChanged_();
}

void FieldTextEdit::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  keepLayoutWidth();
  linesMayHaveChanged();  // a new width wraps differently
}

void FieldTextEdit::showEvent(QShowEvent* event) {
  QPlainTextEdit::showEvent(event);
  keepLayoutWidth();
  linesMayHaveChanged();
}

void FieldTextEdit::keepLayoutWidth() {
  // Qt's editor may keep the lines laid out for the width it had before its scrollbar came or
  // went: lay them out again for the viewport they are shown in.
  const QTextLayout* first = document()->firstBlock().layout();
  if (!first || first->lineCount() == 0 || qRound(first->lineAt(0).width()) == viewport()->width()) return;
  QResizeEvent forced(size(), QSize());
  QPlainTextEdit::resizeEvent(&forced);
}

QString FieldTextEdit::textWith(const QString& inserted) const {
  const QTextCursor c = textCursor();
  const QString t = toPlainText();
  return t.left(c.selectionStart()) + inserted + t.mid(c.selectionEnd());
}

void FieldTextEdit::insertWithinLimit(const QString& inserted) {
  QString s = inserted;
  if (lineBreaks_) {
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  } else {
    s = withoutLineBreaks(s);
  }
  if (const std::optional<int> limit = field_ ? field_->editLimit() : std::nullopt) {
    s = truncateGraphemes(s, std::max(0, *limit - graphemeCount(textWith(QString()))));
  }
  QTextCursor c = textCursor();
  if (s.isEmpty() && !c.hasSelection()) return;
  c.insertText(s);
  setTextCursor(c);
  ensureCursorVisible();
}

void FieldTextEdit::pasteWithinLimit() {
  if (isReadOnly()) return;
  insertWithinLimit(QGuiApplication::clipboard()->text());
}

void FieldTextEdit::keyPressEvent(QKeyEvent* event) {
  if (secret_ && (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut))) {
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    event->accept();
    pasteWithinLimit();
    return;
  }
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !lineBreaks_) {
    event->accept();
    if (onSubmit_) onSubmit_();
    return;
  }
  const QString typed = enter ? QStringLiteral("\n") : event->text();
  const bool inserts = !isReadOnly() && !typed.isEmpty() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
                       (enter || typed.at(0).isPrint());
  const std::optional<int> limit = field_ ? field_->editLimit() : std::nullopt;
  if (inserts && limit && graphemeCount(textWith(typed)) > *limit) {
    // Past the limit: refused when already there, otherwise cut to it.
    event->accept();
    if (graphemeCount(toPlainText()) < *limit) insertWithinLimit(typed);
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void FieldTextEdit::inputMethodEvent(QInputMethodEvent* event) {
  QString commit = event->commitString();
  if (!lineBreaks_) commit = withoutLineBreaks(commit);
  if (const std::optional<int> limit = field_ ? field_->editLimit() : std::nullopt; limit && !commit.isEmpty()) {
    // The commit replaces the selection, or else the range it names around the cursor.
    const QTextCursor c = textCursor();
    const QString t = toPlainText();
    qsizetype from = c.selectionStart(), to = c.selectionEnd();
    if (!c.hasSelection()) {
      from = std::clamp<qsizetype>(c.position() + event->replacementStart(), 0, t.size());
      to = std::clamp<qsizetype>(from + event->replacementLength(), from, t.size());
    }
    commit = truncateGraphemes(commit, std::max(0, *limit - graphemeCount(t.left(from) + t.mid(to))));
  }
  if (commit == event->commitString()) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  QInputMethodEvent cut(event->preeditString(), event->attributes());
  cut.setCommitString(commit, event->replacementStart(), event->replacementLength());
  QPlainTextEdit::inputMethodEvent(&cut);
  event->accept();
}

QVariant FieldTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const { return inputMethodQuery(query, QVariant()); }

QVariant FieldTextEdit::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const {
  if (secret_ && inputMethodQueryReadsText(query)) return QString();  // never read back
  return QPlainTextEdit::inputMethodQuery(query, argument);
}

bool FieldTextEdit::dragScrollsFor(const QMouseEvent* event) const {
  if (neverScrolls_ || event->button() != Qt::LeftButton || verticalScrollBar()->maximum() <= 0) return false;
  const QPointingDevice* device = event->pointingDevice();
  return !device || device->type() != QInputDevice::DeviceType::Mouse;
}

void FieldTextEdit::mousePressEvent(QMouseEvent* event) {
  if (!replayingTap_ && dragScrollsFor(event)) {
    // Touch and stylus drag the lines; whether this is a drag or a tap shows once it moves.
    dragScroll_ = DragScroll{event->position(), verticalScrollBar()->value(), false, event->pointingDevice(),
                             event->modifiers()};
    event->accept();
    return;
  }
  dragScroll_.reset();
  if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier)) {
    // The selection is never dragged out: a press inside it starts a new one.
    QTextCursor c = textCursor();
    if (c.hasSelection()) {
      const int at = cursorForPosition(event->position().toPoint()).position();
      if (at >= c.selectionStart() && at <= c.selectionEnd()) {
        c.clearSelection();
        setTextCursor(c);
      }
    }
  }
  QPlainTextEdit::mousePressEvent(event);
}

void FieldTextEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  if (field_ && !field_->config().enableInteractiveSelection) return;
  QPlainTextEdit::mouseDoubleClickEvent(event);
}

void FieldTextEdit::mouseMoveEvent(QMouseEvent* event) {
  if (dragScroll_ && (event->buttons() & Qt::LeftButton)) {
    event->accept();
    const QPointF moved = event->position() - dragScroll_->start;
    if (!dragScroll_->dragging && moved.manhattanLength() < QApplication::startDragDistance()) return;
    // The drag starts where the finger went down, so the lines follow it from there.
    dragScroll_->dragging = true;
    const double line = std::max(1.0, QFontMetricsF(font()).lineSpacing());
    verticalScrollBar()->setValue(dragScroll_->startValue - int(std::lround(moved.y() / line)));
    return;
  }
  QPlainTextEdit::mouseMoveEvent(event);
  if (event->buttons() & Qt::LeftButton) moveLoupe(event);
}

void FieldTextEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (dragScroll_ && event->button() == Qt::LeftButton) {
    const DragScroll held = *dragScroll_;
    dragScroll_.reset();
    event->accept();
    if (held.dragging) return;
    // A tap: the press held back places the caret now.
    QMouseEvent press(QEvent::MouseButtonPress, held.start, event->scenePosition(), event->globalPosition(), Qt::LeftButton,
                      Qt::LeftButton, held.modifiers, held.device ? held.device : QPointingDevice::primaryPointingDevice());
    replayingTap_ = true;
    mousePressEvent(&press);
    replayingTap_ = false;
  }
  QPlainTextEdit::mouseReleaseEvent(event);
  if (loupe_ && event->button() == Qt::LeftButton) loupe_->dismiss();
}

void FieldTextEdit::wheelEvent(QWheelEvent* event) {
  if (neverScrolls_) {
    event->ignore();  // the page around it scrolls
    return;
  }
  QPlainTextEdit::wheelEvent(event);
}

void FieldTextEdit::moveLoupe(const QMouseEvent* event) {
  // Dragging the caret magnifies it, on touch platforms only.
  if (!field_ || !textLoupeAvailable(field_->platform())) return;
  if (!loupe_) loupe_ = new TextLoupe(this);
  const QRect caret = cursorRect();
  loupe_->setInfo({QRectF(viewport()->mapToGlobal(QPointF(caret.topLeft())), QSizeF(caret.size())), event->globalPosition()});
}

void FieldTextEdit::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (field_) field_->showSelectionMenu(event->globalPos());
}

QMimeData* FieldTextEdit::createMimeDataFromSelection() const {
  // Every way out of the editor (copy, cut, drag, the X11 primary selection) asks here first.
  if (secret_) return new QMimeData;
  return QPlainTextEdit::createMimeDataFromSelection();
}

bool FieldTextEdit::canInsertFromMimeData(const QMimeData* source) const { return source && source->hasText(); }

void FieldTextEdit::insertFromMimeData(const QMimeData* source) {
  if (source && source->hasText() && !isReadOnly()) insertWithinLimit(source->text());
}

AccessibleNode SecretTextEdit::accessibleNode() const {
  AccessibleNode node;
  node.role = QAccessible::EditableText;
  node.name = placeholderText().isEmpty() ? accessibleName() : placeholderText();
  node.value = QString();  // never the secret
  node.disabled = !isEnabled();
  node.focusable = true;
  return node;
}

}  // namespace orvia
