#include "pages/rope_text_store.h"

namespace veldra {

namespace {
qint64 codePoints(QStringView text) {
  qint64 n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    ++n;
  }
  return n;
}
}  // namespace

qint64 RopeTextStore::charIndex(orvia::TextPos pos) const {
  const kelvo::RopeBridge& rope = document_.rope();
  const qint64 start = rope.lineToChar(pos.line);
  const QString line = document_.line(pos.line);
  // A line of as many code points as UTF-16 units holds no surrogate pair: the column is the
  // count (counting a long line's prefix took longer than a keystroke may).
  const bool last = pos.line + 1 >= document_.lineCount();
  const qint64 points = (last ? rope.lenChars() : rope.lineToChar(pos.line + 1) - 1) - start;
  if (points == line.size()) return start + pos.column;
  return start + codePoints(QStringView(line).left(pos.column));
}

qint64 RopeTextStore::length() const {
  if (!length_) length_ = document_.rope().getText().size();
  return *length_;
}

void RopeTextStore::replace(orvia::TextPos from, orvia::TextPos to, const QString& text) {
  qint64 removed = 0;
  if (from.line == to.line) {
    removed = to.column - from.column;
  } else {
    removed = document_.line(from.line).size() - from.column + 1 + to.column;
    for (int i = from.line + 1; i < to.line; ++i) removed += document_.line(i).size() + 1;
  }
  const qint64 start = charIndex(from);
  const qint64 end = charIndex(to);
  // An edit inside one line is applied to the line as read, once the buffer has it, so the
  // line is not read from the buffer again.
  QString line;
  const bool inLine = from.line == to.line && !text.contains(u'\n');
  if (inLine) line = document_.line(from.line);
  document_.remove(start, end);
  document_.insert(start, text);
  if (inLine) {
    line.replace(from.column, to.column - from.column, text);
    document_.keepLine(from.line, std::move(line));
  }
  if (length_) *length_ += text.size() - removed;
}

}  // namespace veldra
