/*
 * Cuts decoded text into lines: feed keeps what follows the last newline for the next call, and
 * finish hands that rest over at the end.
 */
#include "core/core_stderr.h"

namespace veldra {

QStringList CoreStderrLines::feed(const QByteArray& chunk) {
  pending_ += decoder_.decode(chunk);
  QStringList lines;
  qsizetype nl;
  while ((nl = pending_.indexOf('\n')) >= 0) {
    QString line = pending_.left(nl);
    if (line.endsWith('\r')) line.chop(1);
    lines << line;
    pending_.remove(0, nl + 1);
  }
  return lines;
}

QStringList CoreStderrLines::finish() {
  pending_ += decoder_.decode(QByteArray());
  QStringList lines;
  if (!pending_.isEmpty()) lines << pending_;
  pending_.clear();
  return lines;
}

}  // namespace veldra
