/*
 * Reads and changes default handlers in the text of a key file, line by line. Both functions share
 * the same tests for group headers and keys, so what withDefaultApplication writes is what
 * defaultApplicationsIn finds.
 */
#include "system/mime_apps.h"

#include <optional>

namespace veldra {

namespace {

const QString kDefaultGroup = QStringLiteral("[Default Applications]");

bool isGroup(const QString& line) { return line.trimmed().startsWith(QLatin1Char('[')); }

// The value of `line` when it is the key `mimeType`; none otherwise.
std::optional<QString> valueFor(const QString& line, const QString& mimeType) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  if (eq < 0 || line.left(eq).trimmed() != mimeType) return std::nullopt;
  return line.mid(eq + 1).trimmed();
}

}  // namespace

QStringList defaultApplicationsIn(const QString& text, const QString& mimeType) {
  bool inDefaults = false;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    if (isGroup(line)) {
      // Any other header switches the flag off, so the same key in another group is ignored.
      inDefaults = line.trimmed() == kDefaultGroup;
    } else if (inDefaults) {
      if (const auto value = valueFor(line, mimeType)) {
        // "a.desktop; b.desktop;" gives two ids. The first matching key ends the search even when
        // its value is empty.
        QStringList ids = value->split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& id : ids) id = id.trimmed();
        ids.removeAll(QString());
        return ids;
      }
    }
  }
  return {};
}

QString withDefaultApplication(const QString& text, const QString& mimeType, const QString& desktopId) {
  if (defaultApplicationsIn(text, mimeType) == QStringList{desktopId}) return text;
  const QString entry = mimeType + QLatin1Char('=') + desktopId + QLatin1Char(';');
  QStringList lines = text.split(QLatin1Char('\n'));
  // Split leaves an empty piece after a final newline; it is removed because the join at the end
  // adds a newline again.
  if (!text.isEmpty() && text.endsWith(QLatin1Char('\n'))) lines.removeLast();
  // Splitting an empty text gives one empty line, which would otherwise stay above the new group.
  if (text.isEmpty()) lines.clear();
  qsizetype group = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (isGroup(lines[i]) && lines[i].trimmed() == kDefaultGroup) {
      group = i;
      break;
    }
  }
  if (group < 0) {
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QString());
    lines.append(kDefaultGroup);
    lines.append(entry);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
  }
  // One past the group's last line: the next header or the end of the text.
  qsizetype end = group + 1;
  while (end < lines.size() && !isGroup(lines[end])) ++end;
  bool placed = false;
  for (qsizetype i = group + 1; i < end;) {
    if (valueFor(lines[i], mimeType)) {
      if (placed) {  // a repeated key: the first one is the one read
        lines.removeAt(i);
        --end;
        // The next line has moved to i, so i must not advance.
        continue;
      }
      lines[i] = entry;
      placed = true;
    }
    ++i;
  }
  if (!placed) {
    // After the group's last key, before the blank lines that part it from the next group.
    qsizetype at = end;
    while (at > group + 1 && lines[at - 1].trimmed().isEmpty()) --at;
    // With the header at 0, a key at 1, a blank at 2 and the next header at 3, the entry goes in
    // at 2.
    lines.insert(at, entry);
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace veldra
