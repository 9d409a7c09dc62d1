#pragma once
// The editing controller of the code editor: one document's text store, its selection, the
// editing commands that keys call (typing, line breaks that keep the indentation, smart Home,
// Tab and Shift+Tab indentation, word moves and deletes), the clipboard, and the undo history
// that records every edit. Widget-free, so keystroke scripts drive it in tests.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "orvia_ui/codeedit/text_store.h"
#include "orvia_ui/codeedit/undo_history.h"

namespace orvia {

enum class CaretMove { left, right, wordLeft, wordRight, up, down, lineStart, lineEnd, documentStart, documentEnd, pageUp, pageDown };

class CodeEditController : public QObject {
  Q_OBJECT
 public:
  explicit CodeEditController(QObject* parent = nullptr);

  // Takes the document; caret at the start, nothing selected; "as loaded" is its text now.
  void load(std::shared_ptr<TextStore> store);
  TextStore& store() const { return *store_; }
  const std::shared_ptr<TextStore>& storePtr() const { return store_; }
  QString text() const { return store_->text(); }
  int lineCount() const { return store_->lineCount(); }
  QString line(int index) const { return store_->line(index); }
  // Grows with every edit.
  qint64 revision() const { return revision_; }
  // The text differs from the text as loaded, or a composition is pending.
  bool modified() const;

  TextSelection selection() const { return selection_; }
  void setSelection(TextSelection selection);
  void setCaret(TextPos pos, bool extend = false);
  QString selectedText() const;
  bool allSelected() const;
  TextPos clamp(TextPos pos) const;
  TextPos documentEnd() const;

  bool editable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }
  int indentWidth() const { return indentWidth_; }
  void setIndentWidth(int width) { indentWidth_ = std::max(1, width); }

  // The history is the owner's (the page shares one with the view); null records nothing.
  void setUndoHistory(UndoHistory* history);
  UndoHistory* undoHistory() const { return history_; }
  // The clock that groups typing, in milliseconds; replaceable for tests.
  void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }

  // Commands. Edits do nothing when the controller is not editable.
  void insertText(const QString& text, EditKind kind = EditKind::typing);
  void newline();
  void backspace();
  void deleteForward();
  void deleteWordBackward();
  void deleteWordForward();
  void tab();
  void backtab();
  void moveCaret(CaretMove move, bool extend, int pageLines = 20);
  void selectAll();
  void selectWordAt(TextPos pos);
  // One recorded edit; the selection moves with it.
  void replaceRange(TextPos from, TextPos to, const QString& text, EditKind kind = EditKind::other);
  // The whole text replaced as one undoable edit.
  void replaceDocument(const QString& text);
  // Several edits recorded as one undo step.
  void beginCompound();
  void endCompound();

  void copy();
  void cut();
  void paste();
  // Called when the clipboard did not take a copied text.
  std::function<void()> onClipboardFailure;

  // Input-method composition shown at the caret, not yet part of the text.
  const QString& composing() const { return composing_; }
  void setComposing(const QString& text);
  void commitComposing();

 signals:
  // Lines [firstLine, firstLine + oldLines) became [firstLine, firstLine + newLines).
  void textEdited(int firstLine, int oldLines, int newLines);
  void selectionChanged();
  // Any change: text, selection or composition.
  void changed();

 private:
  void applyRaw(TextPos from, TextPos to, const QString& text);
  void applyGroup(const EditGroup& group, bool undo);
  TextPos moved(TextPos pos, CaretMove move, int pageLines) const;
  void indentLines(int first, int last, bool in);
  std::pair<int, int> selectedLines() const;

  std::shared_ptr<TextStore> store_;
  TextSelection selection_;
  UndoHistory* history_ = nullptr;
  std::function<qint64()> clock_;
  qint64 revision_ = 0;
  qint64 loadRevision_ = 0;
  QString original_;
  mutable qint64 modifiedCheckedAt_ = -1;
  mutable bool modifiedCache_ = false;
  bool editable_ = true;
  int indentWidth_ = 2;
  std::optional<int> preferredColumn_;
  QString composing_;
  int compoundDepth_ = 0;
  std::optional<EditGroup> compound_;
};

bool isWordChar(QChar c);

}  // namespace orvia
