#include "mitm/module_text.h"

namespace veldra::mitm {

using namespace Qt::StringLiterals;

bool isSpace(QChar c) {
  switch (c.unicode()) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c.unicode() >= 0x2000 && c.unicode() <= 0x200A;
  }
}

bool hasSpace(const QString& s) {
  for (const QChar c : s) {
    if (isSpace(c)) return true;
  }
  return false;
}

QRegularExpression ecmaPattern(const QString& pattern, bool ignoreCase) {
  const QString inside = QString::fromLatin1(kSpace);
  QString out;
  bool inClass = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == u'\\' && i + 1 < pattern.size()) {
      const QChar n = pattern[++i];
      if (n == u's') out += inClass ? inside : u'[' + inside + u']';
      else if (n == u'S' && !inClass) out += u"[^"_s + inside + u']';
      else {
        out += c;
        out += n;
      }
      continue;
    }
    if (c == u'[' && !inClass) {
      inClass = true;
      out += c;
      // A "]" or "^]" right after the opening bracket is a member, not the end.
      if (i + 1 < pattern.size() && pattern[i + 1] == u'^') out += pattern[++i];
      if (i + 1 < pattern.size() && pattern[i + 1] == u']') out += pattern[++i];
      continue;
    }
    if (c == u']' && inClass) inClass = false;
    out += c;
  }
  QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
  if (ignoreCase) options |= QRegularExpression::CaseInsensitiveOption;
  QRegularExpression re(out, options);
  re.optimize();
  return re;
}

std::optional<std::vector<Token>> tokens(const QString& line) {
  enum class Run { none, dq, sq };
  std::vector<Token> out;
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (i < n) {
    while (i < n && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i >= n) break;
    const qsizetype start = i;
    QString text;
    Run run = Run::none;
    for (; i < n; ++i) {
      const QChar c = line[i];
      if (run == Run::none) {
        if (c == u' ' || c == u'\t') break;
        if (c == u'"') {
          run = Run::dq;
        } else if (c == u'\'' && (i == start || line[i - 1] == u'=')) {
          run = Run::sq;
        } else {
          text += c;
        }
      } else if (run == Run::dq) {
        if (c == u'\\' && i + 1 < n && line[i + 1] == u'"') {
          text += u'"';
          ++i;
        } else if (c == u'"') {
          run = Run::none;
        } else {
          text += c;
        }
      } else if (c == u'\'') {
        run = Run::none;
      } else {
        text += c;
      }
    }
    if (run != Run::none) return std::nullopt;
    out.push_back(Token{text, i});
  }
  return out;
}

QString quoted(const QString& s) {
  QString inner = s;
  inner.replace(u'"', QStringLiteral("\\\""));
  return u'"' + inner + u'"';
}

QString field(const QString& s) {
  if (!s.isEmpty() && !hasSpace(s) && !s.contains(u'"')) return s;
  return quoted(s);
}

QString unquote(const QString& s) {
  if (s.size() >= 2 && ((s.front() == u'"' && s.back() == u'"') || (s.front() == u'\'' && s.back() == u'\''))) {
    return s.mid(1, s.size() - 2);
  }
  return s;
}

QStringList splitArguments(const QString& s) {
  QStringList out;
  QString part;
  bool inQuote = false;
  auto flush = [&] {
    const QString t = part.trimmed();
    if (!t.isEmpty()) out << t;
    part.clear();
  };
  for (const QChar c : s) {
    if (c == u'"') inQuote = !inQuote;
    if (c == u',' && !inQuote) {
      flush();
      continue;
    }
    part += c;
  }
  flush();
  return out;
}

void OrderedEntries::set(const QString& key, const QString& value) {
  for (auto& [k, v] : items_) {
    if (k == key) {
      v = value;
      return;
    }
  }
  items_.emplace_back(key, value);
}

std::optional<QString> OrderedEntries::get(const QString& key) const {
  for (const auto& [k, v] : items_) {
    if (k == key) return v;
  }
  return std::nullopt;
}

QStringList splitLines(const QString& text) {
  QStringList out;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      out << text.mid(start, i - start);
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  out << text.mid(start);
  return out;
}

}  // namespace veldra::mitm
