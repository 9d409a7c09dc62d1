/*
 * Splits multi-line text into list values, map entries or URLs. Each parser cleans a line with
 * stripLineMarkup(), cuts it in its own way and removes quotes. Problems are collected as issues
 * with line numbers counted from 1, and parsing goes on, so one bad line does not lose the rest.
 * Blanks and repeats are dropped silently, and the first occurrence keeps its place.
 */
#include "models/input_parsing.h"

#include <QRegularExpression>

#include "base/text_utils.h"
#include "enum/rule_action.h"

namespace veldra {

namespace {

const QRegularExpression& lineSeparator() {
  static const QRegularExpression re(QStringLiteral("\\r?\\n"));
  return re;
}
// The full-width comma U+FF0C separates values just like the ASCII one.
const QRegularExpression& listSeparator() {
  static const QRegularExpression re(QStringLiteral("[,\\x{FF0C}]"));
  return re;
}
// White space as QString::trimmed() sees it (U+00A0 and U+3000 included).
const QRegularExpression& whitespace() {
  static const QRegularExpression re(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption);
  return re;
}
const QRegularExpression& whitespaces() {
  static const QRegularExpression re(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  return re;
}
// The white space after the marker is required, so "-abc" keeps its dash.
bool startsWithMarker(const QString& text, QChar marker) {
  return text.size() > 1 && text.front() == marker && text.at(1).isSpace();
}
const QSet<QString>& ruleTypes() {
  static const QSet<QString> set = [] {
    QSet<QString> s;
    for (const auto& [value, name] : EnumNames<RuleAction>::table) {
      // Table names are looked up with dashes, A_B as A-B. isRule() upper-cases its input, so only
      // upper-case names can match.
      s.insert(QString::fromLatin1(name.data(), qsizetype(name.size())).replace(u'_', u'-'));
    }
    return s;
  }();
  return set;
}

// Removes one list dash and one trailing comma: "- a.com," becomes "a.com".
QString stripLineMarkup(const QString& line) {
  QString s = line.trimmed();
  if (startsWithMarker(s, u'-')) s = s.mid(2).trimmed();
  if (s.endsWith(u',')) s = s.left(s.size() - 1).trimmed();
  return s;
}

// Strips one pair of equal quotes. The size check keeps a lone quote from counting as both ends.
QString unquote(const QString& text) {
  if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front()) {
    return text.mid(1, text.size() - 2).trimmed();
  }
  return text;
}

bool isRule(const QString& value) {
  const qsizetype comma = value.indexOf(u',');
  return comma > 0 && ruleTypes().contains(value.left(comma).trimmed().toUpper());
}

// The first white space divides key and value; only a line without any is divided at its first
// "=". So "a: b", "a = b" and "a=b" all give a and b, while "a:b" gives none.
std::optional<MapEntry> splitMapLine(const QString& line) {
  const auto ws = whitespace().match(line);
  QString key;
  QString rest;
  if (!ws.hasMatch()) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return std::nullopt;
    key = line.left(eq);
    rest = line.mid(eq + 1);
  } else {
    const qsizetype p = ws.capturedStart();
    key = line.left(p);
    rest = line.mid(p).trimmed();
    // A colon is dropped only before white space, so in "host ::1" the value stays "::1".
    if (rest.startsWith(u'=') || startsWithMarker(rest, u':')) rest = rest.mid(1).trimmed();
  }
  if (key.endsWith(u':') || key.endsWith(u'=')) key.chop(1);
  key = unquote(key.trimmed());
  const QString value = unquote(rest);
  if (key.isEmpty() || value.isEmpty()) return std::nullopt;
  return MapEntry{key, value};
}

}  // namespace

ParsedInput<QString> parseListInput(const QString& text, const std::function<bool(const QString&)>& isValid,
                                    std::optional<int> maxLength) {
  ParsedInput<QString> out;
  QSet<QString> seen;
  const QStringList lines = text.split(lineSeparator());
  for (qsizetype n = 0; n < lines.size(); ++n) {
    const int lineNo = int(n + 1);
    const QString stripped = stripLineMarkup(lines[n]);
    const QString whole = unquote(stripped);
    // A rule keeps its commas and stays one value, while "a.com,b.com" gives two. The test uses
    // the unquoted text, so a quoted rule is recognised too.
    const QStringList pieces = isRule(whole) ? QStringList{whole} : stripped.split(listSeparator());
    for (const QString& piece : pieces) {
      const QString value = unquote(piece.trimmed());
      if (value.isEmpty()) continue;
      if (maxLength && value.size() > *maxLength) {
        out.issues.push_back({lineNo, value, InputIssueKind::valueTooLong});
        continue;
      }
      // Without a validator every value passes here, whereas parseUrlInput() then refuses every
      // value.
      if (isValid && !isValid(value)) {
        out.issues.push_back({lineNo, value, InputIssueKind::invalidValue});
        continue;
      }
      // Comes after the checks, so a repeated bad value is reported each time.
      if (seen.contains(value)) continue;
      seen.insert(value);
      out.values.push_back(value);
    }
  }
  return out;
}

// A line yields at most one issue, with the key length checked before the value length.
ParsedInput<MapEntry> parseMapInput(const QString& text, bool ignoreKeyCase, int maxKeyLength, int maxValueLength) {
  ParsedInput<MapEntry> out;
  QSet<QString> seen;
  const QStringList lines = text.split(lineSeparator());
  for (qsizetype n = 0; n < lines.size(); ++n) {
    const int lineNo = int(n + 1);
    const QString stripped = stripLineMarkup(lines[n]);
    if (stripped.isEmpty()) continue;
    const auto pair = splitMapLine(stripped);
    if (!pair) {
      out.issues.push_back({lineNo, stripped, InputIssueKind::missingValue});
      continue;
    }
    if (pair->first.size() > maxKeyLength) {
      out.issues.push_back({lineNo, pair->first, InputIssueKind::keyTooLong});
      continue;
    }
    if (pair->second.size() > maxValueLength) {
      out.issues.push_back({lineNo, pair->second, InputIssueKind::valueTooLong});
      continue;
    }
    // Only the comparison ignores case; the stored entry keeps its spelling. With ignoreKeyCase,
    // "Host" followed by "host" keeps the first.
    const QString compareKey = ignoreKeyCase ? pair->first.toLower() : pair->first;
    if (seen.contains(compareKey)) continue;
    seen.insert(compareKey);
    out.values.push_back(*pair);
  }
  return out;
}

ParsedInput<QString> parseUrlInput(const QString& text, const QSet<QString>& present,
                                   const std::function<bool(const QString&)>& isValid) {
  ParsedInput<QString> out;
  QSet<QString> seen;
  const QStringList lines = text.split(lineSeparator());
  for (qsizetype n = 0; n < lines.size(); ++n) {
    const int lineNo = int(n + 1);
    const QString stripped = stripLineMarkup(lines[n]);
    // A share link stays in one piece even if it contains white space; other lines may hold
    // several URLs.
    const QStringList pieces = isShareLink(stripped) ? QStringList{stripped} : stripped.split(whitespaces());
    for (const QString& piece : pieces) {
      const QString value = unquote(piece);
      if (value.isEmpty()) continue;
      if (!isValid || !isValid(value)) {
        out.issues.push_back({lineNo, value, InputIssueKind::invalidUrl});
        continue;
      }
      if (seen.contains(value)) continue;
      // URLs already present are counted but not marked as seen, so one that occurs twice in the
      // text adds 2 to skipped. Repeats of a new URL are not counted.
      if (present.contains(value)) {
        ++out.skipped;
        continue;
      }
      seen.insert(value);
      out.values.push_back(value);
    }
  }
  return out;
}

}  // namespace veldra
