#include "editor/rope_document.h"

#include <algorithm>

namespace veldra {

namespace {
// Lines fetched per call to the buffer.
constexpr int kFetchBlock = 128;
// Edits remembered for callers that follow them instead of reading everything again.
constexpr size_t kHistory = 256;
}  // namespace

LineEdit combineLineEdits(const LineEdit& first, const LineEdit& second) {
  // In the lines between the two edits, the union of what the first wrote and what the
  // second replaced.
  const int start = std::min(first.firstLine, second.firstLine);
  const int end = std::max(first.firstLine + first.newLines, second.firstLine + second.oldLines);
  return LineEdit{start, end - first.newLines + first.oldLines - start, end - second.oldLines + second.newLines - start};
}

RopeDocument::RopeDocument(kelvo::RopeBridge rope) : rope_(std::move(rope)) {
  lineCount_ = static_cast<int>(rope_.lenLines());
  lines_.resize(static_cast<size_t>(lineCount_));
}

QString RopeDocument::line(int index) const {
  if (index < 0 || index >= lineCount_) return {};
  if (!lines_[static_cast<size_t>(index)]) fetch(index);
  return *lines_[static_cast<size_t>(index)];
}

void RopeDocument::fetch(int index) const {
  // The missing lines around `index`, at most one block; after an edit that is the edited line alone.
  auto missing = [this](int i) { return !lines_[static_cast<size_t>(i)].has_value(); };
  int start = index;
  while (start > 0 && index - start < kFetchBlock / 2 && missing(start - 1)) --start;
  int end = index + 1;
  while (end < lineCount_ && end - start < kFetchBlock && missing(end)) ++end;
  const QStringList texts = rope_.cachedLinesRange(start, end);
  for (int i = start; i < end; ++i) {
    // A buffer that answers fewer lines leaves them empty rather than asking again.
    lines_[static_cast<size_t>(i)] = i - start < texts.size() ? texts[i - start] : QString();
  }
}

void RopeDocument::insert(qint64 index, const QString& text) {
  if (text.isEmpty()) return;
  const int first = static_cast<int>(rope_.charToLine(index));
  rope_.insert(index, text);
  edited(LineEdit{first, 1, 1 + static_cast<int>(text.count(u'\n'))});
}

void RopeDocument::remove(qint64 start, qint64 end) {
  if (end <= start) return;
  const int first = static_cast<int>(rope_.charToLine(start));
  const int last = static_cast<int>(rope_.charToLine(end));
  rope_.remove(start, end);
  edited(LineEdit{first, last - first + 1, 1});
}

void RopeDocument::keepLine(int index, QString text) {
  if (index >= 0 && index < lineCount_) lines_[static_cast<size_t>(index)] = std::move(text);
}

void RopeDocument::edited(const LineEdit& edit) {
  const auto at = lines_.begin() + edit.firstLine;
  if (edit.oldLines == edit.newLines) {
    std::fill(at, at + edit.oldLines, std::nullopt);
  } else {
    lines_.erase(at, at + edit.oldLines);
    lines_.insert(lines_.begin() + edit.firstLine, static_cast<size_t>(edit.newLines), std::nullopt);
  }
  lineCount_ += edit.newLines - edit.oldLines;
  ++revision_;
  history_.emplace_back(revision_, edit);
  if (history_.size() > kHistory) history_.pop_front();
}

std::optional<LineEdit> RopeDocument::editsSince(qint64 revision) const {
  if (revision > revision_ || revision < 0) return std::nullopt;
  if (revision == revision_) return LineEdit{};
  if (history_.empty() || revision < history_.front().first - 1) return std::nullopt;
  std::optional<LineEdit> total;
  for (const auto& [made, edit] : history_) {
    if (made <= revision) continue;
    total = total ? combineLineEdits(*total, edit) : edit;
  }
  return total;
}

CompletionRequest RopeDocument::request(int caretLine, int caretColumn, QStringList words) const {
  return CompletionRequest{*this,
                           revision_,
                           [this](qint64 since) { return editsSince(since); },
                           caretLine,
                           line(caretLine),
                           caretColumn,
                           std::move(words)};
}

}  // namespace veldra
