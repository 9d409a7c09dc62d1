#include "orvia_ui/textinput/selection_handles.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "orvia_ui/textinput/field_line_edit.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

namespace {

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
    pressPoint_ = owner_->anchorPointOf(type_);
    pressed_ = true;
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!pressed_) return;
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
    handles_[std::size_t(type)] = new HandleWidget(this, type, field);
  }
  FieldLineEdit* editor = field->editor();
  connect(editor, &QLineEdit::selectionChanged, this, [this] { sync(); });
  connect(editor, &QLineEdit::cursorPositionChanged, this, [this] { sync(); });
  connect(editor, &QLineEdit::textChanged, this, [this] { sync(); });
  editor->installEventFilter(this);
  field->installEventFilter(this);
}

SelectionHandles::~SelectionHandles() = default;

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

bool SelectionHandles::wanted() const {
  FieldLineEdit* editor = field_->editor();
  return isTouchPlatform(field_->platform()) && field_->isEnabledField() &&
         field_->config().enableInteractiveSelection && !field_->multiLineActive() && editor->hasFocus();
}

QPointF SelectionHandles::anchorPointOf(SelectionHandleType type) const {
  FieldLineEdit* editor = field_->editor();
  const QRectF cursor = editor->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
  const QRectF anchor = editor->inputMethodQuery(Qt::ImAnchorRectangle).toRectF();
  const bool cursorIsStart = !editor->hasSelectedText() || editor->cursorPosition() == editor->selectionStart();
  QRectF r = cursor;
  if (type == SelectionHandleType::start) r = cursorIsStart ? cursor : anchor;
  if (type == SelectionHandleType::end) r = cursorIsStart ? anchor : cursor;
  return QPointF(r.left(), r.bottom());
}

void SelectionHandles::sync() {
  FieldLineEdit* editor = field_->editor();
  const bool show = wanted();
  const bool selected = editor->hasSelectedText();
  const double line = editor->inputMethodQuery(Qt::ImCursorRectangle).toRectF().height();
  const SelectionControlsKind kind = SelectionControlsKind::touch;
  for (auto type : {SelectionHandleType::start, SelectionHandleType::end, SelectionHandleType::collapsed}) {
    auto* h = static_cast<HandleWidget*>(handles_[std::size_t(type)]);
    const bool on = show && (type == SelectionHandleType::collapsed ? !selected && !editor->text().isEmpty() : selected);
    if (!on) {
      h->hide();
      continue;
    }
    h->setLineHeight(line);
    const QSizeF size = selectionHandleSize(kind, line);
    const QPointF at = editor->mapTo(field_, anchorPointOf(type)) - selectionHandleAnchor(kind, type, line);
    h->setGeometry(QRectF(at, size).toAlignedRect());
    h->show();
    h->raise();
  }
}

void SelectionHandles::dragTo(SelectionHandleType type, QPointF editorPoint) {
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
    editor->setSelection(end, s - end);  // the end stays as the anchor
  } else {
    const int e = std::max(pos, start + 1);
    editor->setSelection(start, e - start);
  }
}

}  // namespace orvia
