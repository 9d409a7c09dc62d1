#pragma once
// The text field's editing core for more than one line: Qt's plain text editor (undo, input
// methods, wrapping, grapheme-correct cursor movement) sized between the field's minimum and
// maximum lines, scrolling beyond them. Edits keep the field's grapheme limit; while it holds a
// secret nothing of the text leaves it (clipboard, primary selection, drag, input method,
// accessibility). Touch and stylus drags scroll it; the mouse selects.

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>
#include <optional>

#include "orvia_ui/runtime/accessible_node.h"

namespace orvia {

class PaintedCaret;
class TextField;
class TextLoupe;

class FieldTextEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit FieldTextEdit(TextField* field, QWidget* parent = nullptr);
  ~FieldTextEdit() override;

  void setSecret(bool secret);
  bool secret() const { return secret_; }
  // Lines shown: at least `minLines` (1 when none), at most `maxLines` (none: unbounded).
  void setLines(std::optional<int> maxLines, std::optional<int> minLines);
  // Without line breaks, Enter submits and pasted, dropped or composed breaks are taken out.
  void setLineBreaksAllowed(bool allowed);
  bool lineBreaksAllowed() const { return lineBreaks_; }
  // Never scrolled: the editor is as tall as its lines, and wheel and drags go past it.
  void setNeverScrolls(bool never);
  bool neverScrolls() const { return neverScrolls_; }
  // Filling the height it is given: it asks for its least lines only and scrolls beyond them.
  void setExpands(bool expands);
  bool expands() const { return expands_; }
  void setOnSubmit(std::function<void()> onSubmit) { onSubmit_ = std::move(onSubmit); }
  // Called when the lines the text takes change (so the field can take a new height).
  void setOnLinesChanged(std::function<void()> onLinesChanged) { onLinesChanged_ = std::move(onLinesChanged); }

  QString text() const { return toPlainText(); }
  // Wrapped lines of the whole text at the current width.
  int visualLineCount() const;
  // The lines the editor is tall: the visual lines held between the minimum and maximum.
  int shownLineCount() const;
  // The line editor's height for one line: the multi-line core keeps the same room around
  // its lines.
  void setOneLineHeight(int height);
  // Paste, cut to the field's limit, as one undoable edit.
  void pasteWithinLimit();
  // Insert as if typed or pasted: line breaks and the limit applied.
  void insertWithinLimit(const QString& text);
  PaintedCaret* caret() const { return caret_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  // The form input methods reach through QInputMethod::queryFocusObject.
  Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // The text with the selection replaced by `inserted`.
  QString textWith(const QString& inserted) const;
  // The height of the first `count` lines (empty lines as tall as the last one).
  double linesHeight(int count) const;
  // The viewport height that shows `count` lines whole.
  int linesBoxHeight(int count) const;
  void linesMayHaveChanged();
  void keepLayoutWidth();
  void moveLoupe(const QMouseEvent* event);
  // A press from a device that drags content (touch, stylus, trackpad, unknown), in a core
  // that has something to scroll.
  bool dragScrollsFor(const QMouseEvent* event) const;

  TextField* field_;
  PaintedCaret* caret_;
  QPointer<TextLoupe> loupe_;
  bool secret_ = false;
  bool lineBreaks_ = true;
  std::optional<int> maxLines_ = 1;
  std::optional<int> minLines_;
  int lastShownLines_ = 0;
  bool neverScrolls_ = false;
  bool expands_ = false;
  // A touch or stylus press held back until it turns out to be a tap or a drag.
  struct DragScroll {
    QPointF start;
    int startValue = 0;
    bool dragging = false;
    const QPointingDevice* device = nullptr;
    Qt::KeyboardModifiers modifiers;
  };
  std::optional<DragScroll> dragScroll_;
  bool replayingTap_ = false;
  std::function<void()> onSubmit_;
  std::function<void()> onLinesChanged_;
};

// The multi-line editor of a secret field tells assistive technology its role and label, never
// its text.
class SecretTextEdit : public FieldTextEdit, public AccessibleSource {
 public:
  using FieldTextEdit::FieldTextEdit;
  AccessibleNode accessibleNode() const override;
};

}  // namespace orvia
