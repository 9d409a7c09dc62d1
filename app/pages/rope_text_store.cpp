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
  return document_.rope().lineToChar(pos.line) + codePoints(QStringView(document_.line(pos.line)).left(pos.column));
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
  document_.remove(start, end);
  document_.insert(start, text);
  if (length_) *length_ += text.size() - removed;
}

}  // namespace veldra
