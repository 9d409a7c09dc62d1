#pragma once
// The kit's single-line text field: Qt's line editor (undo, input methods, grapheme-correct
// cursor movement) inside the kit's decoration, with a grapheme-counted character counter, the
// kit's selection look and its selection menu.

#include <QLineEdit>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/textinput/input_decoration.h"
#include "orvia_ui/textinput/text_selection_menu.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

// User-perceived characters (grapheme clusters): a flag or a letter with combining marks is one.
int graphemeCount(const QString& text);
// The first `max` grapheme clusters of text.
QString truncateGraphemes(const QString& text, int max);

struct TextFieldConfig {
  std::optional<InputDecoration> decoration;  // none: a bare editor without decorator
  std::optional<int> maxLength;               // counted in graphemes
  std::optional<int> lengthLimit;             // a limit on edits with no counter
  std::optional<bool> enabled;                // none: the decoration's
  bool readOnly = false;
  bool obscureText = false;
  bool autocorrect = true;
  bool enableSuggestions = true;
  bool enableInteractiveSelection = true;
  bool autofocus = false;
  bool showCursor = true;
  Qt::InputMethodHints inputHints = Qt::ImhNone;
  std::function<void(const QString&)> onChanged;
  std::function<void(const QString&)> onSubmitted;
};

class TextField;
class TextLoupe;

// The editing core. Triple click selects the whole line; copy and cut refuse while it holds a
// secret; its context menu is the kit's selection menu.
class FieldLineEdit : public QLineEdit {
 public:
  explicit FieldLineEdit(TextField* field, QWidget* parent = nullptr);
  ~FieldLineEdit() override;
  void setSecret(bool secret);
  bool secret() const { return secret_; }
  // Paste, cut to the field's limit, as one undoable edit.
  void pasteWithinLimit();
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  // The magnifier of a touch drag (none until the first one).
  TextLoupe* loupe() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void moveLoupe(const QMouseEvent* event);
  TextField* field_;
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

class TextField : public QWidget {
 public:
  explicit TextField(TextFieldConfig config, QWidget* parent = nullptr);

  FieldLineEdit* editor() const { return editor_; }
  InputDecorator* decorator() const { return decorator_; }
  const TextFieldConfig& config() const { return config_; }

  QString text() const { return editor_->text(); }
  // Text set from code is not limited (the counter then shows the overflow as an error).
  void setText(const QString& text);
  void setDecoration(std::optional<InputDecoration> decoration);
  void setObscureText(bool obscure);
  void setEnabledField(std::optional<bool> enabled);

  bool isEnabledField() const;
  // The limit on edits in graphemes (maxLength when positive, or a fixed limit), if any.
  std::optional<int> editLimit() const;
  int currentLength() const { return graphemeCount(text()); }
  bool hasIntrinsicError() const;
  bool hasError() const;
  InputDecoration effectiveDecoration() const;
  TargetPlatform platform() const;
  // What assistive technology reads besides the value: the error text and, with a positive
  // maximum, "current/maximum" (never for a secret).
  QString accessibleDescriptionText() const;

  // The selection menu for the current selection and clipboard.
  EditableMenuState menuState() const;
  std::vector<TextMenuItem> selectionMenuItems();
  void showSelectionMenu(const QPoint& globalPos);

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyLimits();
  void refresh();
  void selectWord();

  TextFieldConfig config_;
  WidgetThemeContext theme_;
  FieldLineEdit* editor_ = nullptr;
  InputDecorator* decorator_ = nullptr;
  bool hovering_ = false;
};

}  // namespace orvia
