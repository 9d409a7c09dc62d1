/*
 * Turns editing commands into range replacements on a line-based text store and keeps selection,
 * revision and undo record in step. An editing command works out a range and hands it to
 * `replaceRange`, which clamps it, changes the store through `applyRaw`, puts the caret behind the
 * inserted text and records the edit in the open compound group or the history. Undo and redo come
 * back through `applyGroup`, which records nothing, so a replay makes no new history. During an
 * edit `textEdited` goes out while the selection still has its old value; `selectionChanged` and
 * `changed` follow once it is set.
 */
#include "orvia_ui/codeedit/code_edit_controller.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

namespace orvia {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

namespace {
// Counts characters, not screen columns: a tab is one, so the result can index into the line.
int leadingSpaces(const QString& line) {
  int n = 0;
  while (n < line.size() && (line[n] == u' ' || line[n] == u'\t')) ++n;
  return n;
}
QChar closerOf(QChar c) {
  switch (c.unicode()) {
    case '{': return u'}';
    case '[': return u']';
    case '(': return u')';
    // Null means "not an opening bracket"; `newline` tests for it.
    default: return {};
  }
}
}  // namespace

// Begins with a store of its own instead of null, so that the methods can use `store_` unchecked;
// `load` does the same for a null argument.
CodeEditController::CodeEditController(QObject* parent)
    : QObject(parent), store_(std::make_shared<LineTextStore>()),
      clock_([] { return QDateTime::currentMSecsSinceEpoch(); }) {}

void CodeEditController::load(std::shared_ptr<TextStore> store) {
  // Read before the swap: `textEdited` has to report the line count of the document that goes
  // away.
  const int oldLines = store_->lineCount();
  store_ = store ? std::move(store) : std::make_shared<LineTextStore>();
  original_ = store_->text();
  composing_.clear();
  ++revision_;
  loadRevision_ = revision_;
  selection_ = {};
  preferredColumn_.reset();
  emit textEdited(0, oldLines, store_->lineCount());
  emit selectionChanged();
  emit changed();
}

bool CodeEditController::modified() const {
  if (!composing_.isEmpty()) return true;
  if (revision_ == loadRevision_) return false;
  // Compares the texts at most once per revision. The counter alone is not enough: typing a letter
  // and deleting it raises the revision by 2 but leaves the text as loaded. Differing lengths
  // settle it without building the whole text.
  if (modifiedCheckedAt_ != revision_) {
    modifiedCheckedAt_ = revision_;
    modifiedCache_ = store_->length() != original_.size() || store_->text() != original_;
  }
  return modifiedCache_;
}

TextPos CodeEditController::clamp(TextPos pos) const {
  // The line comes first, because the column's limit is the length of the line arrived at. The
  // store must have at least one line, or the upper bound would be -1.
  pos.line = std::clamp(pos.line, 0, store_->lineCount() - 1);
  pos.column = std::clamp(pos.column, 0, static_cast<int>(store_->line(pos.line).size()));
  return pos;
}

TextPos CodeEditController::documentEnd() const {
  const int last = store_->lineCount() - 1;
  return {last, static_cast<int>(store_->line(last).size())};
}

void CodeEditController::setSelection(TextSelection selection) {
  selection = {clamp(selection.anchor), clamp(selection.caret)};
  if (selection == selection_) return;
  selection_ = selection;
  emit selectionChanged();
  emit changed();
}

void CodeEditController::setCaret(TextPos pos, bool extend) {
  // Forgets the column kept for vertical moves, so the next Up or Down starts from where the caret
  // was put. `moveCaret` calls `setSelection` directly, as it has to keep that column.
  preferredColumn_.reset();
  if (history_) history_->seal();
  setSelection({extend ? selection_.anchor : pos, pos});
}

QString CodeEditController::selectedText() const { return store_->slice(selection_.start(), selection_.end()); }

bool CodeEditController::allSelected() const {
  return selection_.start() == TextPos{} && selection_.end() == documentEnd();
}

void CodeEditController::setUndoHistory(UndoHistory* history) {
  // The callback captures `this`; left on the former history, an undo there would still edit this
  // document.
  if (history_) history_->setApply({});
  history_ = history;
  if (history_) history_->setApply([this](const EditGroup& group, bool undo) { applyGroup(group, undo); });
}

void CodeEditController::applyRaw(TextPos from, TextPos to, const QString& text) {
  const int oldLines = to.line - from.line + 1;
  store_->replace(from, to, text);
  ++revision_;
  emit textEdited(from.line, oldLines, static_cast<int>(text.count(u'\n')) + 1);
}

void CodeEditController::applyGroup(const EditGroup& group, bool undo) {
  if (undo) {
    // Last edit first, since each one's positions refer to the text its predecessors left. If "ab"
    // replaced "x" at column 4, undo replaces columns 4 to 6 with "x".
    for (auto it = group.edits.rbegin(); it != group.edits.rend(); ++it)
      applyRaw(it->from, endOfInsert(it->from, it->inserted), it->removed);
  } else {
    for (const TextEdit& edit : group.edits) applyRaw(edit.from, endOfInsert(edit.from, edit.removed), edit.inserted);
  }
  // Assigned directly: `setSelection` emits nothing for an equal selection, yet the text has
  // changed.
  selection_ = undo ? group.before : group.after;
  preferredColumn_.reset();
  emit selectionChanged();
  emit changed();
}

void CodeEditController::replaceRange(TextPos from, TextPos to, const QString& text, EditKind kind) {
  // Ends may come in either order or lie outside the text. `editable_` is not looked at here; the
  // commands check it before they call.
  from = clamp(from);
  to = clamp(to);
  if (to < from) std::swap(from, to);
  // Must be read before `applyRaw`, as undo puts this text back.
  const QString removed = store_->slice(from, to);
  if (removed.isEmpty() && text.isEmpty()) return;
  const TextSelection before = selection_;
  applyRaw(from, to, text);
  const TextPos after = endOfInsert(from, text);
  selection_ = {after, after};
  preferredColumn_.reset();
  const TextEdit edit{from, removed, text};
  // In a compound the edit joins the open group, and its own `kind` is dropped: the group counts
  // as `other`.
  if (compound_) {
    compound_->edits.push_back(edit);
    compound_->after = selection_;
  } else if (history_) {
    history_->record(EditGroup{{edit}, before, selection_, kind, clock_()});
  }
  emit selectionChanged();
  emit changed();
}

void CodeEditController::beginCompound() {
  // Nested pairs share one group, opened by the outermost call and recorded by its matching
  // `endCompound`, so the calls must balance.
  if (compoundDepth_++ == 0) compound_ = EditGroup{{}, selection_, selection_, EditKind::other, clock_()};
}

void CodeEditController::endCompound() {
  if (--compoundDepth_ > 0 || !compound_) return;
  EditGroup group = std::move(*compound_);
  compound_.reset();
  // Replaces what the last edit left, so a caller can set its own final selection before closing,
  // as `indentLines` does.
  group.after = selection_;
  if (history_ && !group.edits.empty()) history_->record(std::move(group));
}

void CodeEditController::replaceDocument(const QString& text) {
  if (!editable_) return;
  replaceRange({}, documentEnd(), text, EditKind::other);
}

void CodeEditController::insertText(const QString& text, EditKind kind) {
  if (!editable_) return;
  replaceRange(selection_.start(), selection_.end(), text, selection_.collapsed() ? kind : EditKind::other);
}

void CodeEditController::newline() {
  if (!editable_) return;
  const TextPos start = selection_.start();
  const QString line = store_->line(start.line);
  // Indentation counts only up to the caret: with 4 leading spaces and the caret at column 2, the
  // new line gets 2.
  const QString indent = line.left(std::min(leadingSpaces(line), start.column));
  const QString before = line.left(start.column).trimmed();
  const QString after = line.mid(selection_.end().line == start.line ? selection_.end().column : 0).trimmed();
  const QChar opener = before.isEmpty() ? QChar() : before.back();
  // A colon opens a block but has no closer, hence its own test.
  const bool opens = !closerOf(opener).isNull() || opener == u':';
  const QString inner = opens ? indent + QString(indentWidth_, u' ') : indent;
  if (!closerOf(opener).isNull() && !after.isEmpty() && after.front() == closerOf(opener)) {
    // Between a pair of brackets the closer goes to a line of its own.
    replaceRange(start, selection_.end(), u'\n' + inner + u'\n' + indent, EditKind::other);
    // `replaceRange` left the caret in front of the closer. With a width of 2, a caret between "{"
    // and "}" ends at column 2 of the new middle line.
    setSelection({{start.line + 1, static_cast<int>(inner.size())}, {start.line + 1, static_cast<int>(inner.size())}});
    return;
  }
  replaceRange(start, selection_.end(), u'\n' + inner, EditKind::other);
}

void CodeEditController::backspace() {
  if (!editable_) return;
  if (!selection_.collapsed()) {
    replaceRange(selection_.start(), selection_.end(), {}, EditKind::other);
    return;
  }
  const TextPos caret = selection_.caret;
  if (caret.column == 0) {
    if (caret.line == 0) return;
    const TextPos prev{caret.line - 1, static_cast<int>(store_->line(caret.line - 1).size())};
    replaceRange(prev, caret, {}, EditKind::deleting);
    return;
  }
  const QString line = store_->line(caret.line);
  int from = caret.column - 1;
  // Holds only if everything before the caret is spaces; after a tab one character goes. With a
  // width of 4, both column 7 and column 8 go back to 4.
  if (leadingSpaces(line) >= caret.column && line.left(caret.column).count(u' ') == caret.column) {
    // In the indentation, back to the previous indentation stop.
    from = ((caret.column - 1) / indentWidth_) * indentWidth_;
  } else if (from > 0 && line[from].isLowSurrogate() && line[from - 1].isHighSurrogate()) {
    // Takes both halves of a surrogate pair, as one left alone is not valid UTF-16.
    --from;
  }
  replaceRange({caret.line, from}, caret, {}, EditKind::deleting);
}

void CodeEditController::deleteForward() {
  if (!editable_) return;
  if (!selection_.collapsed()) {
    replaceRange(selection_.start(), selection_.end(), {}, EditKind::other);
    return;
  }
  const TextPos caret = selection_.caret;
  const QString line = store_->line(caret.line);
  // At a line's end the line break is removed, which joins the next line; at the document's end
  // nothing happens.
  if (caret.column >= line.size()) {
    if (caret.line + 1 >= store_->lineCount()) return;
    replaceRange(caret, {caret.line + 1, 0}, {}, EditKind::deleting);
    return;
  }
  int to = caret.column + 1;
  if (to < line.size() && line[caret.column].isHighSurrogate() && line[to].isLowSurrogate()) ++to;
  replaceRange(caret, {caret.line, to}, {}, EditKind::deleting);
}

void CodeEditController::deleteWordBackward() {
  if (!editable_) return;
  if (!selection_.collapsed()) return backspace();
  const TextPos to = selection_.caret;
  // At column 0 `moved` returns the end of the line above, so just the line break goes. At the
  // document's start the range is empty and `replaceRange` returns early.
  replaceRange(moved(to, CaretMove::wordLeft, 0), to, {}, EditKind::other);
}

void CodeEditController::deleteWordForward() {
  if (!editable_) return;
  if (!selection_.collapsed()) return deleteForward();
  const TextPos from = selection_.caret;
  replaceRange(from, moved(from, CaretMove::wordRight, 0), {}, EditKind::other);
}

std::pair<int, int> CodeEditController::selectedLines() const {
  const TextPos start = selection_.start();
  TextPos end = selection_.end();
  // A selection ending at a line's start does not take that line.
  if (end.line > start.line && end.column == 0) --end.line;
  return {start.line, end.line};
}

void CodeEditController::indentLines(int first, int last, bool in) {
  const TextSelection before = selection_;
  beginCompound();
  TextSelection after = before;
  for (int i = first; i <= last; ++i) {
    const QString line = store_->line(i);
    int shift = 0;
    if (in) {
      // Empty lines inside a block stay empty; a block of one line is indented even if empty.
      if (line.isEmpty() && first != last) continue;
      replaceRange({i, 0}, {i, 0}, QString(indentWidth_, u' '));
      shift = indentWidth_;
    } else {
      int n = 0;
      while (n < indentWidth_ && n < line.size() && line[n] == u' ') ++n;
      // Without leading spaces, one leading tab counts as the whole indentation step.
      if (n == 0 && !line.isEmpty() && line[0] == u'\t') n = 1;
      if (n == 0) continue;
      replaceRange({i, 0}, {i, n}, {});
      shift = -n;
    }
    // Each `replaceRange` moves the selection, so the wanted one is carried along in `after`. An
    // end at column 1 of a line that loses 4 spaces stops at 0.
    for (TextPos* p : {&after.anchor, &after.caret})
      if (p->line == i && (p->column > 0 || shift > 0)) p->column = std::max(0, p->column + shift);
  }
  selection_ = after;
  endCompound();
  emit selectionChanged();
  emit changed();
}

void CodeEditController::tab() {
  if (!editable_) return;
  if (selection_.start().line != selection_.end().line) {
    const auto [first, last] = selectedLines();
    return indentLines(first, last, true);
  }
  const int column = selection_.start().column;
  // Fills up to the next stop: with a width of 4, column 3 gets 1 space and column 4 gets 4.
  insertText(QString(indentWidth_ - column % indentWidth_, u' '), EditKind::other);
}

void CodeEditController::backtab() {
  if (!editable_) return;
  const auto [first, last] = selectedLines();
  indentLines(first, last, false);
}

// Computes a target without changing anything; `pos` must lie inside the text.
TextPos CodeEditController::moved(TextPos pos, CaretMove move, int pageLines) const {
  const QString line = store_->line(pos.line);
  switch (move) {
    case CaretMove::left:
      if (pos.column > 0) {
        --pos.column;
        if (pos.column > 0 && line[pos.column].isLowSurrogate() && line[pos.column - 1].isHighSurrogate()) --pos.column;
      } else if (pos.line > 0) {
        pos = {pos.line - 1, static_cast<int>(store_->line(pos.line - 1).size())};
      }
      return pos;
    case CaretMove::right:
      if (pos.column < line.size()) {
        ++pos.column;
        if (pos.column < line.size() && line[pos.column].isLowSurrogate()) ++pos.column;
      } else if (pos.line + 1 < store_->lineCount()) {
        pos = {pos.line + 1, 0};
      }
      return pos;
    case CaretMove::wordLeft: {
      if (pos.column == 0) return moved(pos, CaretMove::left, 0);
      // Skips blanks, then one run of word characters or of punctuation: from the end of "foo.bar
      // " it stops at 4, then 3, then 0.
      int c = pos.column;
      while (c > 0 && line[c - 1].isSpace()) --c;
      if (c > 0 && isWordChar(line[c - 1])) {
        while (c > 0 && isWordChar(line[c - 1])) --c;
      } else {
        while (c > 0 && !isWordChar(line[c - 1]) && !line[c - 1].isSpace()) --c;
      }
      return {pos.line, c};
    }
    case CaretMove::wordRight: {
      if (pos.column >= line.size()) return moved(pos, CaretMove::right, 0);
      // The run first, then the blanks behind it, to land on the next word: in "foo  bar" from 0
      // to 5.
      int c = pos.column;
      if (isWordChar(line[c])) {
        while (c < line.size() && isWordChar(line[c])) ++c;
      } else if (!line[c].isSpace()) {
        while (c < line.size() && !isWordChar(line[c]) && !line[c].isSpace()) ++c;
      }
      while (c < line.size() && line[c].isSpace()) ++c;
      return {pos.line, c};
    }
    case CaretMove::up:
    case CaretMove::down:
    case CaretMove::pageUp:
    case CaretMove::pageDown: {
      const int step = move == CaretMove::up ? -1 : move == CaretMove::down ? 1 : move == CaretMove::pageUp ? -pageLines : pageLines;
      const int target = pos.line + step;
      if (target < 0) return {};
      if (target >= store_->lineCount()) return documentEnd();
      const int column = preferredColumn_.value_or(pos.column);
      return {target, std::min(column, static_cast<int>(store_->line(target).size()))};
    }
    case CaretMove::lineStart: {
      // Smart Home: the first non-blank character, then the line's start.
      const int indent = leadingSpaces(line);
      return {pos.line, pos.column == indent ? 0 : indent};
    }
    case CaretMove::lineEnd: return {pos.line, static_cast<int>(line.size())};
    case CaretMove::documentStart: return {};
    case CaretMove::documentEnd: return documentEnd();
  }
  return pos;
}

void CodeEditController::moveCaret(CaretMove move, bool extend, int pageLines) {
  if (history_) history_->seal();
  const bool vertical = move == CaretMove::up || move == CaretMove::down || move == CaretMove::pageUp || move == CaretMove::pageDown;
  TextPos target;
  // Without extending, Left and Right collapse a selection onto that side and go no further.
  if (!extend && !selection_.collapsed() && (move == CaretMove::left || move == CaretMove::right)) {
    target = move == CaretMove::left ? selection_.start() : selection_.end();
  } else {
    target = moved(selection_.caret, move, pageLines);
  }
  // From column 10 through a line of 3 characters, the caret stands at 3, then at 10 again where
  // the line is long enough. Moves that are not vertical clear the column.
  const std::optional<int> keep = vertical ? std::optional<int>(preferredColumn_.value_or(selection_.caret.column)) : std::nullopt;
  setSelection({extend ? selection_.anchor : target, target});
  preferredColumn_ = keep;
}

void CodeEditController::selectAll() {
  if (history_) history_->seal();
  setSelection({{}, documentEnd()});
}

void CodeEditController::selectWordAt(TextPos pos) {
  pos = clamp(pos);
  const QString line = store_->line(pos.line);
  int start = pos.column, end = pos.column;
  const auto same = [&](QChar c) {
    if (start < line.size() && isWordChar(line[std::min<int>(pos.column, line.size() - 1)])) return isWordChar(c);
    return !isWordChar(c) && !c.isSpace();
  };
  // On a non-blank character its run is taken to both sides; right behind a word, that word;
  // elsewhere the selection collapses at `pos`.
  if (pos.column < line.size() && !line[pos.column].isSpace()) {
    while (start > 0 && same(line[start - 1])) --start;
    while (end < line.size() && same(line[end])) ++end;
  } else if (pos.column > 0 && isWordChar(line[pos.column - 1])) {
    while (start > 0 && isWordChar(line[start - 1])) --start;
  }
  setSelection({{pos.line, start}, {pos.line, end}});
}

void CodeEditController::copy() {
  if (selection_.collapsed()) return;
  const QString text = selectedText();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(text);
  // Read back because `setText` does not report whether it worked.
  if (clipboard->text() != text && onClipboardFailure) onClipboardFailure();
}

void CodeEditController::cut() {
  if (!editable_ || selection_.collapsed()) return;
  copy();
  replaceRange(selection_.start(), selection_.end(), {}, EditKind::other);
}

void CodeEditController::paste() {
  if (!editable_) return;
  QString text = QGuiApplication::clipboard()->text();
  // Pairs go first: replacing a lone "\r" before them would turn "\r\n" into two line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  if (text.isEmpty()) return;
  insertText(text, EditKind::other);
}

void CodeEditController::setComposing(const QString& text) {
  if (composing_ == text) return;
  composing_ = text;
  emit changed();
}

void CodeEditController::commitComposing() {
  if (composing_.isEmpty()) return;
  const QString text = composing_;
  // Cleared before the insertion, or listeners would see the text in the document and as a
  // composition at once.
  composing_.clear();
  insertText(text, EditKind::typing);
}

}  // namespace orvia
