#pragma once
// Small text scans shared by the line model, the completion sources and the relaxed reader.
// "Whitespace" is QChar::isSpace; "word characters" are ASCII letters, digits and "_".

#include <QString>
#include <QStringView>

#include <optional>

namespace veldra::yaml_text {

inline bool isWordChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

inline int leadingSpaces(QStringView text) {
  int i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  return i;
}

inline QStringView trimmedLeft(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  return text.mid(i);
}

inline QStringView trimmedRight(QStringView text) {
  qsizetype n = text.size();
  while (n > 0 && text[n - 1].isSpace()) --n;
  return text.left(n);
}

// Where a YAML key at the start of `content` ends: the index of its ":", which must be
// followed by the end or whitespace (`valueNeedsSpace`: by whitespace). The shortest key
// that fits is taken. A key is quoted ('...' or "..." without the quote inside) or plain:
// not starting with whitespace, "#", a quote, "{" or "[", with no "#" in it. With
// `strictDash`, a plain key that starts with "-" needs a character other than whitespace
// or "#" after the dash.
std::optional<qsizetype> keyColon(QStringView content, bool strictDash, bool valueNeedsSpace);

// The value text after the colon at `colon`: the rest after the whitespace that follows.
inline QStringView valueAfter(QStringView content, qsizetype colon) {
  return trimmedLeft(content.mid(colon + 1));
}

}  // namespace veldra::yaml_text
