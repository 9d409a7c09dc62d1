#pragma once
// The kit's text field: Qt's editing (undo, input methods, grapheme-correct cursor movement)
// inside the kit's decoration, with a grapheme-counted character counter, the kit's selection
// look and its selection menu. It edits in a line editor (field_line_edit.h), or in a plain
// text editor (field_text_edit.h) while it shows more than one line.

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/textinput/field_line_edit.h"
#include "orvia_ui/textinput/input_decoration.h"
#include "orvia_ui/textinput/text_selection_menu.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

// User-perceived characters (grapheme clusters): a flag or a letter with combining marks is one.
int graphemeCount(const QString& text);
// The first `max` grapheme clusters of text.
QString truncateGraphemes(const QString& text, int max);
// The text without line breaks (one-line editors take them out of what is pasted or dropped).
QString withoutLineBreaks(const QString& text);
// Input method queries that would read the text back (refused while an editor holds a secret).
bool inputMethodQueryReadsText(Qt::InputMethodQuery query);

// Rewrites an edit: given the text before the edit and the text after it, returns the text to
// keep. Formatters run in their order on every edit (never on text set from code).
using TextInputFormatter = std::function<QString(const QString& before, const QString& after)>;
// Cuts an edit to `max` grapheme clusters; an edit made while the text is already that long
// changes nothing.
TextInputFormatter lengthLimitingFormatter(int max);
// Keeps only the characters `keep` accepts.
TextInputFormatter filteringFormatter(std::function<bool(QChar)> keep);
QString applyFormatters(const std::vector<TextInputFormatter>& formatters, const QString& before, QString after);

// How the editor scrolls its own lines: as the platform does, or never (it is then as tall as
// its text and leaves wheel and drags to what is around it).
enum class FieldScrollPhysics { platform, never };

struct TextFieldConfig {
  std::optional<InputDecoration> decoration;  // none: a bare editor without decorator
  std::optional<int> maxLength;               // counted in graphemes
  std::optional<int> lengthLimit;             // a limit on edits with no counter
  // Applied to every edit, before the length limits.
  std::vector<TextInputFormatter> inputFormatters;
  std::optional<bool> enabled;                // none: the decoration's
  std::optional<TextStyle> style;  // merged over the body style in onSurface
  // Horizontal alignment: AlignLeading is the start, AlignTrailing the end; AlignLeft or
  // AlignRight with AlignAbsolute keep their side in right-to-left text.
  Qt::Alignment textAlign = Qt::AlignLeading;
  bool readOnly = false;
  bool obscureText = false;
  bool autocorrect = true;
  bool enableSuggestions = true;
  bool enableInteractiveSelection = true;
  bool autofocus = false;
  bool showCursor = true;
  // Lines shown: none is unbounded. More than one line (while not obscured) edits in the
  // multi-line core, which grows from minLines to maxLines and then scrolls.
  std::optional<int> maxLines = 1;
  std::optional<int> minLines;
  // Fill the height the field is given (its lines are then unbounded and scroll inside it).
  bool expands = false;
  FieldScrollPhysics scrollPhysics = FieldScrollPhysics::platform;
  // False: focus by pointer only, left out of Tab traversal.
  bool keyboardTraversal = true;
  // ImhNone leaves the keyboard to the editor: line breaks are allowed when it shows more than
  // one line. Hints without Qt::ImhMultiLine keep the text on one line (Enter submits).
  Qt::InputMethodHints inputHints = Qt::ImhNone;
  std::function<void(const QString&)> onChanged;
  std::function<void(const QString&)> onSubmitted;
};

class FieldTextEdit;
class SelectionHandles;

class TextField : public QWidget {
 public:
  explicit TextField(TextFieldConfig config, QWidget* parent = nullptr);
  ~TextField() override;

  // The single-line core. It always holds the field's text, also while the multi-line core is
  // the one shown.
  FieldLineEdit* editor() const { return editor_; }
  // The multi-line core, when the field was built to show more than one line.
  FieldTextEdit* multiLineEditor() const { return multi_; }
  // The core shown and edited now.
  QWidget* activeEditor() const;
  bool multiLineActive() const { return multiActive_; }
  // Selection of the active core in UTF-16 units: anchor and cursor position.
  std::pair<int, int> activeSelection() const;
  void setActiveSelection(int anchor, int position);
  InputDecorator* decorator() const { return decorator_; }
  const TextFieldConfig& config() const { return config_; }
  // The touch handles of the selection (shown on touch platforms only).
  SelectionHandles* selectionHandles() const { return handles_; }

  QString text() const;
  // Text set from code is not limited (the counter then shows the overflow as an error).
  void setText(const QString& text);
  void setDecoration(std::optional<InputDecoration> decoration);
  void setObscureText(bool obscure);
  void setEnabledField(std::optional<bool> enabled);
  void setStyle(std::optional<TextStyle> style);
  void setTextAlign(Qt::Alignment align);
  // The style of the text: the body style in onSurface (dimmed while disabled) with the
  // configuration's style merged over it.
  TextStyle textStyle() const;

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
  void setLineText(const QString& text);
  void selectWord();
  // Lines the field shows now: one while obscured.
  std::optional<int> shownMaxLines() const;
  bool wantsMultiLine() const;
  void switchCore();
  void multiLineTextChanged();
  void followLineCore(const QString& text);
  bool activeSecret() const;
  // Brings the caret, with room around it, into view of the scroll area the field sits in.
  void revealCaret();
  void revealCaretNow();

  TextFieldConfig config_;
  WidgetThemeContext theme_;
  FieldLineEdit* editor_ = nullptr;
  FieldTextEdit* multi_ = nullptr;
  QWidget* coreHost_ = nullptr;  // holds both cores when there are two
  InputDecorator* decorator_ = nullptr;
  bool hovering_ = false;
  bool multiActive_ = false;
  bool syncing_ = false;  // text copied between the cores, not an edit
  bool revealQueued_ = false;
  SelectionHandles* handles_ = nullptr;
};

}  // namespace orvia
