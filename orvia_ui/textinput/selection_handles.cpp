/*
 * Shows draggable handles over the selection or caret of a text field on touch platforms. Signals
 * from the editing cores, scrolling, and focus or geometry events all lead to sync, which reads
 * the current selection and places or hides each handle. A drag goes the other way: the handle
 * passes a point to dragTo, which changes the core's selection, and the core's signals bring sync
 * round again to move the handles. Points are in the coordinates of coreSurface until sync maps
 * them to the field.
 */
#include "orvia_ui/textinput/selection_handles.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <QTextBlock>
#include <QTextCursor>

#include "orvia_ui/textinput/field_line_edit.h"
#include "orvia_ui/textinput/field_text_edit.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

namespace {

// One handle, a transparent child of the field. It holds no selection state: it turns pointer
// movement into a point for its owner, which decides what that means.
class HandleWidget final : public QWidget {
 public:
  HandleWidget(SelectionHandles* owner, SelectionHandleType type, QWidget* parent)
      : QWidget(parent), owner_(owner), type_(type), theme_(this, [this] { update(); }) {
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
  }
  void setLineHeight(double h) {
    if (h == lineHeight_) return;
    lineHeight_ = h;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (type_ == SelectionHandleType::collapsed) return;  // a touch target only
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintSelectionHandle(p, type_, lineHeight_, Theme::of(theme_)->colorScheme().primary.toQColor());
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    pressGlobal_ = e->globalPosition();
    // Taken once per press. The handle moves under the finger during the drag, so later points are
    // measured from this fixed start.
    pressPoint_ = owner_->anchorPointOf(type_);
    pressed_ = true;
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!pressed_) return;
    // Adding only the distance moved keeps the selection from jumping to where the knob was
    // touched. With a start point of (40, 20), a press at global (100, 200) and a move to (130,
    // 200) give (70, 20).
    owner_->dragTo(type_, pressPoint_ + (e->globalPosition() - pressGlobal_));
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    pressed_ = false;
    e->accept();
  }

 private:
  SelectionHandles* owner_;
  SelectionHandleType type_;
  WidgetThemeContext theme_;
  double lineHeight_ = 0;
  bool pressed_ = false;
  QPointF pressGlobal_, pressPoint_;
};

}  // namespace

SelectionHandles::SelectionHandles(TextField* field) : QObject(field), field_(field) {
  for (auto type : {SelectionHandleType::start, SelectionHandleType::end, SelectionHandleType::collapsed}) {
    // The enum value is the index into the three slots, so the types must stay within 0 to 2. The
    // field is the parent because sync places handles in its coordinates.
    handles_[std::size_t(type)] = new HandleWidget(this, type, field);
  }
  FieldLineEdit* editor = field->editor();
  connect(editor, &QLineEdit::selectionChanged, this, [this] { sync(); });
  connect(editor, &QLineEdit::cursorPositionChanged, this, [this] { sync(); });
  connect(editor, &QLineEdit::textChanged, this, [this] { sync(); });
  editor->installEventFilter(this);
  // The multi-line core: the same handles over its lines, following its own scrolling.
  if (FieldTextEdit* multi = field->multiLineEditor()) {
    connect(multi, &QPlainTextEdit::selectionChanged, this, [this] { sync(); });
    connect(multi, &QPlainTextEdit::cursorPositionChanged, this, [this] { sync(); });
    connect(multi, &QPlainTextEdit::textChanged, this, [this] { sync(); });
    connect(multi->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { sync(); });
    multi->installEventFilter(this);
  }
  field->installEventFilter(this);
}

SelectionHandles::~SelectionHandles() {
  // The handles are children of the field, not of this object, so they are deleted here. The
  // field's destructor deletes this object first, while these pointers are still valid.
  for (QWidget*& handle : handles_) {
    delete handle;
    handle = nullptr;
  }
}

bool SelectionHandles::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
      sync();
      break;
    default:
      break;
  }
  return false;
}

namespace {

// The shown multi-line core, when the field shows it.
FieldTextEdit* multiCore(TextField* field) { return field->multiLineActive() ? field->multiLineEditor() : nullptr; }

// The caret rect of the multi-line core at `position`, in its viewport's coordinates.
QRectF multiCaretAt(FieldTextEdit* multi, int position) {
  QTextCursor c(multi->document());
  // A document counts its closing paragraph separator as a character, so the last caret position
  // is one less: "abc" counts 4 and allows 0 to 3.
  c.setPosition(std::clamp(position, 0, multi->document()->characterCount() - 1));
  return QRectF(multi->cursorRect(c));
}

}  // namespace

QWidget* SelectionHandles::coreSurface() const {
  // The multi-line core reports caret rectangles relative to its viewport, not to its outer frame.
  if (FieldTextEdit* multi = multiCore(field_)) return multi->viewport();
  return field_->editor();
}

bool SelectionHandles::wanted() const {
  FieldTextEdit* multi = multiCore(field_);
  QWidget* editor = multi ? static_cast<QWidget*>(multi) : field_->editor();
  return isTouchPlatform(field_->platform()) && field_->isEnabledField() &&
         field_->config().enableInteractiveSelection && editor->hasFocus();
}

QPointF SelectionHandles::anchorPointOf(SelectionHandleType type) const {
  if (FieldTextEdit* multi = multiCore(field_)) {
    const QTextCursor c = multi->textCursor();
    int position = c.position();
    if (type == SelectionHandleType::start && c.hasSelection()) position = c.selectionStart();
    if (type == SelectionHandleType::end && c.hasSelection()) position = c.selectionEnd();
    const QRectF r = multiCaretAt(multi, position);
    return QPointF(r.left(), r.bottom());
  }
  FieldLineEdit* editor = field_->editor();
  const QRectF cursor = editor->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
  const QRectF anchor = editor->inputMethodQuery(Qt::ImAnchorRectangle).toRectF();
  // Qt reports the moving cursor and the fixed anchor, not start and end. For a selection from 2
  // to 5 with the cursor at 2, the start handle takes the cursor's rectangle and the end handle
  // the anchor's; with the cursor at 5 they swap.
  const bool cursorIsStart = !editor->hasSelectedText() || editor->cursorPosition() == editor->selectionStart();
  QRectF r = cursor;
  if (type == SelectionHandleType::start) r = cursorIsStart ? cursor : anchor;
  if (type == SelectionHandleType::end) r = cursorIsStart ? anchor : cursor;
  return QPointF(r.left(), r.bottom());
}

void SelectionHandles::sync() {
  FieldTextEdit* multi = multiCore(field_);
  QWidget* surface = coreSurface();
  const bool show = wanted();
  const bool selected = multi ? multi->textCursor().hasSelection() : field_->editor()->hasSelectedText();
  const bool empty = multi ? multi->document()->isEmpty() : field_->editor()->text().isEmpty();
  const double line = multi ? multi->cursorRect().height() : field_->editor()->inputMethodQuery(Qt::ImCursorRectangle).toRectF().height();
  const SelectionControlsKind kind = SelectionControlsKind::touch;
  for (auto type : {SelectionHandleType::start, SelectionHandleType::end, SelectionHandleType::collapsed}) {
    auto* h = static_cast<HandleWidget*>(handles_[std::size_t(type)]);
    // The end handles need a selection; the caret handle needs text and no selection. The two
    // kinds are therefore never shown together.
    bool on = show && (type == SelectionHandleType::collapsed ? !selected && !empty : selected);
    // The point is a line's bottom edge, so the view test below moves it up by one and allows one
    // pixel of slack. In a view 100 high, a bottom at 102 keeps its handle and one at 103 loses
    // it.
    const QPointF point = anchorPointOf(type);
    // An end scrolled out of the multi-line core's view shows no handle.
    if (on && multi && !QRectF(surface->rect()).adjusted(-1, -1, 1, 1).contains(point - QPointF(0, 1))) on = false;
    if (!on) {
      h->hide();
      continue;
    }
    h->setLineHeight(line);
    const QSizeF size = selectionHandleSize(kind, line);
    // Subtracting the handle's own anchor puts that spot of the handle, not its top left corner,
    // on the text point.
    const QPointF at = surface->mapTo(field_, point) - selectionHandleAnchor(kind, type, line);
    // Rounds outwards so no fraction of the handle is cut off: a left edge of 10.4 and a width of
    // 5 become 10 to 16.
    h->setGeometry(QRectF(at, size).toAlignedRect());
    h->show();
    h->raise();
  }
}

void SelectionHandles::dragTo(SelectionHandleType type, QPointF editorPoint) {
  if (FieldTextEdit* multi = multiCore(field_)) {
    // The point a little above the line bottom picks the character under the finger.
    const int pos = multi->cursorForPosition(QPoint(int(editorPoint.x()), int(editorPoint.y()) - 1)).position();
    QTextCursor c = multi->textCursor();
    if (type == SelectionHandleType::collapsed || !c.hasSelection()) {
      c.setPosition(pos);
    } else if (type == SelectionHandleType::start) {
      const int end = c.selectionEnd();
      c.setPosition(end);  // the end stays as the anchor
      // The dragged end stops one position short of the other, so the selection can neither empty
      // nor flip. With 2 to 5 selected, dragging the start to 8 gives 4 to 5.
      c.setPosition(std::min(pos, end - 1), QTextCursor::KeepAnchor);
    } else {
      const int start = c.selectionStart();
      c.setPosition(start);
      c.setPosition(std::max(pos, start + 1), QTextCursor::KeepAnchor);
    }
    // textCursor returned a copy, so nothing changes in the core until it is set back.
    multi->setTextCursor(c);
    return;
  }
  FieldLineEdit* editor = field_->editor();
  // The point a little above the line bottom picks the character under the finger.
  const int pos = editor->cursorPositionAt(QPoint(int(editorPoint.x()), int(editorPoint.y()) - 1));
  if (type == SelectionHandleType::collapsed || !editor->hasSelectedText()) {
    editor->setCursorPosition(pos);
    return;
  }
  const int start = editor->selectionStart();
  const int end = start + int(editor->selectedText().size());
  if (type == SelectionHandleType::start) {
    const int s = std::min(pos, end - 1);
    // The negative length leaves the cursor at the dragged start: an end of 5 and a new start of 3
    // give -2. anchorPointOf then finds the cursor at the selection's start.
    editor->setSelection(end, s - end);  // the end stays as the anchor
  } else {
    // The mirrored limit: with a start of 2, dragging the end to 0 leaves it at 3.
    const int e = std::max(pos, start + 1);
    editor->setSelection(start, e - start);
  }
}

}  // namespace orvia
