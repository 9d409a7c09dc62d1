#pragma once
// The code editor: a text area over an editing controller that paints only the lines in view,
// with syntax highlighting, line numbers, word wrap, caret and selection by mouse and keyboard,
// the kit's text selection menu as its context menu, and hooks for a find panel (shown above
// the text while the find controller is open) and a completion popup (placed at the caret).

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QPointer>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "orvia_ui/codeedit/code_edit_controller.h"
#include "orvia_ui/codeedit/find_controller.h"
#include "orvia_ui/codeedit/syntax_highlight.h"

namespace orvia {

// Declared, not included: moc reads this header with the compiler's GNU macros, where the
// platform list's `linux` is the number 1.
enum class TargetPlatform;
TargetPlatform hostTargetPlatform();

struct CodeSuggestion {
  QString label;
  QString detail;
  // Inserted instead of the label; "$0" marks the caret, "\" escapes "$", "}" and "\".
  std::optional<QString> snippet;
};

struct CodeCompletion {
  QString prefix;  // the text before the caret that a chosen suggestion replaces
  std::vector<CodeSuggestion> suggestions;
};

using CodeCompletionSource = std::function<std::optional<CodeCompletion>(const CodeEditController& editor)>;

// What a completion popup shows and how it reports a choice.
struct SuggestionDetails {
  std::vector<CodeSuggestion> suggestions;
  std::optional<int> selected;
  std::function<void(int)> select;  // accepts the suggestion at an index
  QRectF caret;                     // in the editor's coordinates
};

// What a context-menu builder is given.
struct CodeContextMenuRequest {
  QPoint globalPosition;
  TextSelection selection;
  bool readOnly = false;
  bool hasSelection = false;
  bool allSelected = false;
  std::optional<QRect> globalSelectionRect;
  std::function<void()> cut, copy, paste, selectAll;
};

// Text with a caret and the snippet's "$0" taken out.
struct SnippetText {
  QString text;
  int caret = 0;
};
SnippetText expandSnippet(const QString& snippet);

class TextLoupe;

class CodeEditor : public QAbstractScrollArea {
  Q_OBJECT
 public:
  CodeEditor(CodeEditController* controller, FindController* find, QWidget* parent = nullptr);
  ~CodeEditor() override;

  CodeEditController* controller() const { return controller_; }
  FindController* findController() const { return find_; }

  void setLanguage(CodeLanguage language);
  CodeLanguage language() const { return highlighter_.language(); }
  void setTheme(const HighlightTheme& theme);
  const HighlightTheme& theme() const { return theme_; }
  void setTextFont(const QFont& font);
  const QFont& textFont() const { return font_; }
  void setGutterFont(const QFont& font);
  void setSelectionColours(QColor caret, QColor selection);
  void setInnerPadding(QMarginsF padding);
  QMarginsF innerPadding() const { return padding_; }
  void setWordWrap(bool wrap);
  bool wordWrap() const { return wrap_; }
  void setReadOnly(bool readOnly);
  bool isReadOnly() const { return readOnly_; }

  // Hooks.
  void setCompletionSource(CodeCompletionSource source) { completionSource_ = std::move(source); }
  using SuggestionPopupBuilder = std::function<QWidget*(QWidget* parent, const SuggestionDetails& details)>;
  void setSuggestionPopupBuilder(SuggestionPopupBuilder builder) { popupBuilder_ = std::move(builder); }
  using FindPanelBuilder = std::function<QWidget*(FindController* find, QWidget* parent)>;
  void setFindPanelBuilder(FindPanelBuilder builder);
  // Replaces the kit's text selection menu.
  void setContextMenuBuilder(std::function<void(const CodeContextMenuRequest&)> builder) { menuBuilder_ = std::move(builder); }

  // The completion being offered, if any.
  const std::optional<SuggestionDetails>& suggestions() const { return suggestions_; }
  void acceptSuggestion(int index);
  void closeSuggestions();
  QWidget* suggestionPopup() const { return popup_; }
  QWidget* findPanel() const { return findPanel_; }

  int topLine() const { return topLine_; }
  void scrollToLine(int line);
  // The caret's rectangle in the editor's coordinates (empty when out of view).
  QRectF caretRect() const;
  // Rectangle of a position in the viewport, when it is in view.
  std::optional<QRectF> positionRect(TextPos pos) const;
  TextPos positionAt(QPointF viewportPoint) const;
  void ensureCaretVisible();
  void showContextMenu(QPoint globalPosition);
  int lineHeight() const { return lineHeight_; }
  // Dragging the caret shows the kit's text loupe on touch platforms.
  void setPlatform(TargetPlatform platform) { platform_ = platform; }
  TargetPlatform platform() const { return platform_; }

 signals:
  void topLineChanged(int line);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void scrollContentsBy(int dx, int dy) override;
  bool event(QEvent* event) override;

 private:
  // The line's layout; a line longer than `kHighlightMaxLine` is laid out only around the part
  // the horizontal scroll shows, from column `*start`, and never wrapped.
  QTextLayout* layoutFor(int line, int* start = nullptr) const;
  bool isLongLine(int line) const;
  // The line's horizontal offset (a long line scrolls even with word wrap on).
  double offsetFor(int line) const;
  // A column's x in the line's first row and the column at an x in a row, also where a long
  // line's laid-out part does not reach (its columns are then counted as the font's advance).
  double columnX(int line, int column) const;
  int columnAt(int line, int row, double x) const;
  double textLeft() const;
  double textWidth() const;
  int gutterWidth() const;
  void invalidateLayouts();
  void updateScrollRange();
  void onEdited(int first, int oldLines, int newLines);
  void onSelectionChanged();
  void onFindChanged();
  void restartBlink();
  void updateCompletion(bool typed);
  void placePopup();
  void dropPopup();
  void placeFindPanel();
  bool handleSuggestionKey(QKeyEvent* event);
  int visibleRows() const;

  CodeEditController* controller_;
  FindController* find_;
  LineHighlighter highlighter_;
  HighlightTheme theme_;
  QFont font_;
  QFont gutterFont_;
  QColor caretColour_;
  QColor selectionColour_;
  QMarginsF padding_{0, 0, 16, 0};
  bool wrap_ = false;
  bool readOnly_ = false;
  int lineHeight_ = 18;
  int topLine_ = 0;
  mutable std::unordered_map<int, std::unique_ptr<QTextLayout>> layouts_;
  mutable std::unordered_map<int, int> layoutStarts_;  // of long lines' laid-out parts
  mutable double widestLine_ = 0;
  mutable double widestLongLine_ = 0;
  double advance_ = 8;  // of one character of the text font
  bool caretOn_ = true;
  QBasicTimer blink_;
  QBasicTimer dragScroll_;
  QPointF dragPoint_;
  bool dragging_ = false;
  CodeCompletionSource completionSource_;
  SuggestionPopupBuilder popupBuilder_;
  std::optional<SuggestionDetails> suggestions_;
  std::optional<CodeCompletion> completion_;
  QPointer<QWidget> popup_;
  FindPanelBuilder findBuilder_;
  QPointer<QWidget> findPanel_;
  std::function<void(const CodeContextMenuRequest&)> menuBuilder_;
  TargetPlatform platform_ = hostTargetPlatform();
  QPointer<TextLoupe> loupe_;
};

}  // namespace orvia
