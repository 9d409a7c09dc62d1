#pragma once
// Text primitives every module dialect shares: the token reader, quoting, argument lists,
// and the ECMAScript notion of white space the module patterns are written against.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace veldra::mitm {

// White space as ECMAScript's \s knows it; patterns put it where they say \s, so that they
// match as the module dialects expect (PCRE's own \s is ASCII only).
inline constexpr const char* kSpace = "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                                      "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}";
bool isSpace(QChar c);
bool hasSpace(const QString& s);

// A pattern in ECMAScript syntax: "\s" and "\S" (outside classes) become the class above, and
// "\s" inside a class its members. Built once by the caller and kept.
QRegularExpression ecmaPattern(const QString& pattern, bool ignoreCase = false);

struct Token {
  QString text;  // without its quote characters
  qsizetype end = 0;  // index just behind the token in the line
};
// Blank- and tab-separated tokens with double- and single-quoted runs; none when a run is
// left open.
std::optional<std::vector<Token>> tokens(const QString& line);

QString quoted(const QString& s);
QString field(const QString& s);
QString unquote(const QString& s);
// Parts between commas outside double quotes, trimmed, empty ones dropped.
QStringList splitArguments(const QString& s);

// Key/value pairs in first-seen order; setting a key again keeps its place.
class OrderedEntries {
 public:
  void set(const QString& key, const QString& value);
  std::optional<QString> get(const QString& key) const;
  bool contains(const QString& key) const { return get(key).has_value(); }
  QString value(const QString& key, const QString& fallback = {}) const { return get(key).value_or(fallback); }
  const std::vector<std::pair<QString, QString>>& items() const { return items_; }
  bool isEmpty() const { return items_.empty(); }

 private:
  std::vector<std::pair<QString, QString>> items_;
};

// Splits at "\r\n", "\r" or "\n".
QStringList splitLines(const QString& text);

}  // namespace veldra::mitm
