#pragma once
// The text field's one-line editing core: Qt's line editor with the kit's selection menu, the
// field's limit on pastes, triple-click selection and the touch loupe. While it holds a secret
// nothing of the text leaves it (clipboard, primary selection, drag, input method,
// accessibility).

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>

#include "orvia_ui/runtime/accessible_node.h"

namespace orvia {

class PaintedCaret;

class TextField;
class TextLoupe;

// The editing core. Triple click selects the whole line; copy and cut refuse while it holds a
// secret; its context menu is the kit's selection menu.
class FieldLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit FieldLineEdit(TextField* field, QWidget* parent = nullptr);
  ~FieldLineEdit() override;
  void setSecret(bool secret);
  bool secret() const { return secret_; }
  // Paste, cut to the field's limit, as one undoable edit.
  void pasteWithinLimit();
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  // The form input methods reach through QInputMethod::queryFocusObject.
  Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;
  // The magnifier of a touch drag (none until the first one).
  TextLoupe* loupe() const;
  PaintedCaret* caret() const { return caret_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void moveLoupe(const QMouseEvent* event);
  TextField* field_;
  PaintedCaret* caret_;
  QPointer<TextLoupe> loupe_;  // lives in the window, above everything
  bool secret_ = false;
  QMetaObject::Connection selectionWatch_;
  QElapsedTimer lastDoubleClick_;
  QPoint lastDoubleClickPos_;
};

// The editor of a secret field tells assistive technology its role and label, never its text.
class SecretLineEdit : public FieldLineEdit, public AccessibleSource {
 public:
  using FieldLineEdit::FieldLineEdit;
  AccessibleNode accessibleNode() const override;
};

}  // namespace orvia
