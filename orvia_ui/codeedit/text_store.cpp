/*
 * Splits text into lines at "\n", joins them back, and replaces ranges given as positions. The
 * base class builds the whole text, slices and the length from lineCount and line alone, while
 * LineTextStore keeps a running length_ that replace must hold in step with lines_.
 */
#include "orvia_ui/codeedit/text_store.h"

namespace orvia {

TextPos endOfInsert(TextPos from, QStringView text) {
  const qsizetype lastBreak = text.lastIndexOf(u'\n');
  if (lastBreak < 0) return {from.line, from.column + static_cast<int>(text.size())};
  // The column restarts after the last break: "ab\ncd" placed at (3, 5) ends at (4, 2).
  return {from.line + static_cast<int>(text.count(u'\n')), static_cast<int>(text.size() - lastBreak - 1)};
}

QString TextStore::text() const {
  QString out;
  const int count = lineCount();
  for (int i = 0; i < count; ++i) {
    if (i) out += u'\n';
    out += line(i);
  }
  return out;
}

QString TextStore::slice(TextPos from, TextPos to) const {
  if (to <= from) return {};
  if (from.line == to.line) return line(from.line).mid(from.column, to.column - from.column);
  QString out = line(from.line).mid(from.column);
  for (int i = from.line + 1; i < to.line; ++i) out += u'\n' + line(i);
  out += u'\n' + line(to.line).left(to.column);
  return out;
}

qint64 TextStore::length() const {
  qint64 total = lineCount() - 1;
  for (int i = 0; i < lineCount(); ++i) total += line(i).size();
  return total;
}

// The piece after the last break is pushed even when empty, so empty text gives one line and "a\n"
// gives two.
LineTextStore::LineTextStore(const QString& text) {
  qsizetype start = 0;
  while (true) {
    const qsizetype end = text.indexOf(u'\n', start);
    if (end < 0) {
      lines_.push_back(text.mid(start));
      break;
    }
    lines_.push_back(text.mid(start, end - start));
    start = end + 1;
  }
  length_ = text.size();
}

QString LineTextStore::line(int index) const {
  if (index < 0 || index >= lineCount()) return {};
  return lines_[static_cast<size_t>(index)];
}

void LineTextStore::replace(TextPos from, TextPos to, const QString& text) {
  const QString head = lines_[static_cast<size_t>(from.line)].left(from.column);
  const QString tail = lines_[static_cast<size_t>(to.line)].mid(to.column);
  // Take off the touched lines and the breaks between them; the new parts and their breaks are
  // added back below.
  for (int i = from.line; i <= to.line; ++i) length_ -= lines_[static_cast<size_t>(i)].size();
  length_ -= to.line - from.line;
  const QStringList parts = (head + text + tail).split(u'\n');
  for (const QString& part : parts) length_ += part.size();
  length_ += parts.size() - 1;
  const auto first = lines_.begin() + from.line;
  // Overwrite the lines both ranges share, then insert or erase only the difference, so the tail
  // shifts at most once.
  const int keep = std::min<int>(static_cast<int>(parts.size()), to.line - from.line + 1);
  for (int i = 0; i < keep; ++i) *(first + i) = parts[i];
  if (parts.size() > keep) {
    lines_.insert(first + keep, parts.begin() + keep, parts.end());
  } else {
    lines_.erase(first + keep, first + (to.line - from.line + 1));
  }
}

}  // namespace orvia
