/*
 * Searches a text store line by line and walks through, selects and replaces the matches. A change
 * of query or option, or an edit from elsewhere while the search is open, runs research(), which
 * rebuilds the match list and picks the current index. next() and previous() go through select(),
 * which moves the editor's selection. The replace methods raise selfEdit_ around their own edits,
 * because the match list must not be rebuilt under them, and search again afterwards.
 */
#include "orvia_ui/codeedit/find_controller.h"

namespace orvia {

namespace {
QRegularExpression expressionFor(const QString& query, FindOptions options) {
  QString pattern = options.regex ? query : QRegularExpression::escape(query);
  // Counts $ as a word character too, so foo is not found in $foo. The group keeps an alternation
  // such as a|b inside both lookarounds, and as it does not capture, the numbers used by $1 stay
  // the same.
  if (options.wholeWord) pattern = QStringLiteral("(?<![\\w$])(?:%1)(?![\\w$])").arg(pattern);
  QRegularExpression re(pattern, options.caseSensitive ? QRegularExpression::NoPatternOption
                                                       : QRegularExpression::CaseInsensitiveOption);
  re.optimize();
  return re;
}
}  // namespace

std::vector<FindMatch> findAll(const TextStore& store, const QString& query, FindOptions options) {
  std::vector<FindMatch> out;
  if (query.isEmpty()) return out;
  const int lines = store.lineCount();
  if (!options.regex && !options.wholeWord) {
    // The common case without the expression engine.
    const Qt::CaseSensitivity cs = options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int n = static_cast<int>(query.size());
    for (int i = 0; i < lines; ++i) {
      const QString line = store.line(i);
      // Steps by the whole query, so matches do not overlap: aa in aaaa is found at 0 and 2. The
      // early return for an empty query keeps n above 0, without which this loop would not
      // advance.
      for (qsizetype at = line.indexOf(query, 0, cs); at >= 0; at = line.indexOf(query, at + n, cs))
        out.push_back({{i, static_cast<int>(at)}, {i, static_cast<int>(at) + n}});
    }
    return out;
  }
  const QRegularExpression re = expressionFor(query, options);
  if (!re.isValid()) return out;
  for (int i = 0; i < lines; ++i) {
    const QString line = store.line(i);
    auto it = re.globalMatch(line);
    while (it.hasNext()) {
      const auto m = it.next();
      // Empty matches select nothing; skip them.
      if (m.capturedLength() == 0) continue;
      out.push_back({{i, static_cast<int>(m.capturedStart())}, {i, static_cast<int>(m.capturedEnd())}});
    }
  }
  return out;
}

FindController::FindController(CodeEditController* editor, QObject* parent) : QObject(parent), editor_(editor) {
  connect(editor_, &CodeEditController::textEdited, this, [this] {
    // During replaceAll() a new search here would rebuild matches_ while it is being iterated.
    if (open_ && !selfEdit_) research(true);
  });
}

void FindController::show(bool replace) {
  open_ = true;
  replaceMode_ = replace;
  // A selection within one line becomes the query.
  const TextSelection sel = editor_->selection();
  // A selection over several lines leaves the earlier query in place, as no match spans lines.
  if (!sel.collapsed() && sel.start().line == sel.end().line) query_ = editor_->selectedText();
  research(false);
}

void FindController::hide() {
  if (!open_) return;
  open_ = false;
  matches_.clear();
  current_.reset();
  emit changed();
}

void FindController::toggleReplaceMode() {
  replaceMode_ = !replaceMode_;
  emit changed();
}

void FindController::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  research(false);
}

void FindController::setReplacement(const QString& text) {
  if (text == replacement_) return;
  replacement_ = text;
  emit changed();
}

void FindController::toggleCaseSensitive() {
  options_.caseSensitive = !options_.caseSensitive;
  research(false);
}

void FindController::toggleWholeWord() {
  options_.wholeWord = !options_.wholeWord;
  research(false);
}

void FindController::toggleRegex() {
  options_.regex = !options_.regex;
  research(false);
}

void FindController::research(bool keepCurrent) {
  const std::optional<int> before = current_;
  matches_ = findAll(editor_->store(), query_, options_);
  current_.reset();
  if (!matches_.empty()) {
    if (keepCurrent && before) {
      // Keeps the index, not the text position: with index 4 and three matches left, the current
      // one becomes 2.
      current_ = std::min<int>(*before, static_cast<int>(matches_.size()) - 1);
    } else {
      // The first match at or after the selection's start.
      const TextPos from = editor_->selection().start();
      // Stays at the first match when none starts at or after the selection, so the search wraps.
      current_ = 0;
      for (int i = 0; i < static_cast<int>(matches_.size()); ++i) {
        if (matches_[i].start >= from) {
          current_ = i;
          break;
        }
      }
    }
  }
  emit changed();
}

// The index must lie within matches_; callers rule out an empty list first.
void FindController::select(int index) {
  current_ = index;
  const FindMatch& m = matches_[static_cast<size_t>(index)];
  editor_->setSelection({m.start, m.end});
  emit changed();
}

void FindController::next() {
  if (matches_.empty()) return;
  const TextSelection sel = editor_->selection();
  // From a selection that is the current match, the next one; else the current one first.
  const bool onCurrent = current_ && sel.start() == matches_[*current_].start && sel.end() == matches_[*current_].end;
  select(onCurrent ? (*current_ + 1) % static_cast<int>(matches_.size()) : current_.value_or(0));
}

void FindController::previous() {
  if (matches_.empty()) return;
  const int count = static_cast<int>(matches_.size());
  // Adding count before the modulo keeps the value from going negative: from 0 of 3, (0 + 3 - 1) %
  // 3 gives 2.
  select((current_.value_or(0) + count - 1) % count);
}

QString FindController::replacementFor(const FindMatch& match) const {
  if (!options_.regex) return replacement_;
  // "$1" style references to the expression's groups.
  const QString line = editor_->line(match.start.line);
  // Matches again on the full line from the match's column, not on the matched text alone, so
  // lookbehinds still see what comes before it.
  const QRegularExpressionMatch m = expressionFor(query_, options_).match(line, match.start.column);
  if (!m.hasMatch()) return replacement_;
  QString out;
  for (int i = 0; i < replacement_.size(); ++i) {
    const QChar c = replacement_[i];
    if (c == u'$' && i + 1 < replacement_.size() && replacement_[i + 1].isDigit()) {
      // One digit is read: $12 is group 1 followed by a literal 2. $0 is the whole match, and a
      // group that took no part gives empty text.
      out += m.captured(replacement_[i + 1].digitValue());
      ++i;
    } else if (c == u'$' && i + 1 < replacement_.size() && replacement_[i + 1] == u'$') {
      out += u'$';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

void FindController::replaceCurrent() {
  if (!editor_->editable() || matches_.empty() || !current_) return;
  const int index = *current_;
  const FindMatch m = matches_[static_cast<size_t>(index)];
  selfEdit_ = true;
  editor_->replaceRange(m.start, m.end, replacementFor(m));
  selfEdit_ = false;
  // The next match is sought from the caret as the edit left it; the choice goes back to the first
  // match when none starts there or later.
  const TextPos after = editor_->selection().caret;
  matches_ = findAll(editor_->store(), query_, options_);
  current_.reset();
  for (int i = 0; i < static_cast<int>(matches_.size()); ++i) {
    if (matches_[i].start >= after) {
      select(i);
      return;
    }
  }
  if (!matches_.empty()) return select(0);
  emit changed();
}

void FindController::replaceAll() {
  if (!editor_->editable() || matches_.empty()) return;
  selfEdit_ = true;
  editor_->beginCompound();
  // Goes from the last match to the first, so the positions still to be used hold when a
  // replacement changes the length: with a replaced by bb in "a a", column 2 is edited before
  // column 0.
  for (auto it = matches_.rbegin(); it != matches_.rend(); ++it) editor_->replaceRange(it->start, it->end, replacementFor(*it));
  editor_->endCompound();
  selfEdit_ = false;
  research(false);
}

}  // namespace orvia
