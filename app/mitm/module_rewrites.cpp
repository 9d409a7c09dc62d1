// Map Local lines, the map-local writer every dialect uses, and Loon's [Rewrite] lines.
#include <QRegularExpression>

#include "mitm/module_tables.h"
#include "mitm/module_translator.h"

namespace veldra {

using namespace Qt::StringLiterals;

using namespace mitm;

namespace {

std::optional<QString> mockContentType(const QString& dataType) {
  static const std::pair<const char*, const char*> table[] = {
      {"text", "text/plain; charset=utf-8"}, {"json", "application/json"},
      {"html", "text/html; charset=utf-8"},  {"javascript", "application/javascript"},
      {"css", "text/css"},                   {"xml", "application/xml"},
      {"png", "image/png"},                  {"jpg", "image/jpeg"},
      {"gif", "image/gif"},
  };
  for (const auto& [type, contentType] : table) {
    if (dataType == QLatin1String(type)) return QString::fromLatin1(contentType);
  }
  return std::nullopt;
}

bool isRedirectAction(const QString& action) {
  return action == u"302" || action == u"307" || action == u"header";
}

}  // namespace

void MitmModuleParser::readMapLocal(const QString& section, const QString& line) {
  const auto t = tokens(line);
  if (!t || t->empty()) return skip(section, line, MitmModuleSkipReason::unreadable);
  OrderedEntries entries;
  for (std::size_t i = 1; i < t->size(); ++i) {
    const QString& text = (*t)[i].text;
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 1) return skip(section, line, MitmModuleSkipReason::unreadable);
    entries.set(text.left(eq).toLower(), text.mid(eq + 1));
  }
  addMapLocal(section, line, t->front().text, entries);
}

void MitmModuleParser::addMapLocal(const QString& section, const QString& line, const QString& pattern,
                                   OrderedEntries entries) {
  const auto dataType = entries.get(QStringLiteral("data-type"));
  if (!dataType || *dataType == u"file") {
    const auto file = resource(section, line, entries.value(QStringLiteral("data")));
    if (!file) return;
    entries.set(QStringLiteral("data"), *file);
  }
  QString out = field(pattern);
  for (const auto& [key, value] : entries.items()) {
    QString v = value;
    v.replace(u'"', QStringLiteral("\\\""));
    out += u' ' + key + u"=\""_s + v + u'"';
  }
  out_.mapLocal << out;
}

void MitmModuleParser::readLoonRewrite(const QString& section, const QString& line) {
  static const QRegularExpression conditional = ecmaPattern(QStringLiteral("^(request|response)\\s+if\\s"));
  static const QRegularExpression headerAction =
      ecmaPattern(QStringLiteral("^(request-|response-)?(header-(add|del|replace|replace-regex))$"));
  static const QRegularExpression jsonBody = ecmaPattern(QStringLiteral("^(request|response)-body-json-"));
  if (conditional.match(line).hasMatch()) return skip(section, line, MitmModuleSkipReason::conditional);
  auto parsed = tokens(line);
  if (!parsed || parsed->size() < 2) return skip(section, line, MitmModuleSkipReason::unreadable);
  std::vector<Token> t = std::move(*parsed);
  // "-" and "_" hold the place of an absent value: the action follows them.
  if ((t[1].text == u"-" || t[1].text == u"_") && t.size() > 2) t.erase(t.begin() + 1);
  const QString p = field(t[0].text);
  const QString a = t[1].text.toLower();
  const QString r = line.mid(t[1].end).trimmed();

  if (const auto reject = rejectAction(a.toUpper())) {
    out_.urlRewrite << p + u' ' + *reject;
  } else if (isRedirectAction(a) && t.size() > 2) {
    out_.urlRewrite << p + u' ' + field(t[2].text) + u' ' + a;
  } else if (isMitmResourceUrl(t[1].text) && t.size() >= 3 && isRedirectAction(t[2].text.toLower())) {
    out_.urlRewrite << p + u' ' + field(t[1].text) + u' ' + t[2].text.toLower();
  } else if (a == u"url") {
    out_.urlRewrite << line;
  } else if (t.size() == 2 && !a.contains(u'-')) {
    out_.urlRewrite << p + u' ' + field(t[1].text);
  } else if (const auto m = headerAction.match(a); m.hasMatch()) {
    const QString direction = m.captured(1) == u"response-" ? QStringLiteral("http-response")
                                                             : QStringLiteral("http-request");
    out_.headerRewrite << (direction + u' ' + p + u' ' + m.captured(2) + u' ' + r).trimmed();
  } else if (a == u"request-body-replace-regex") {
    out_.bodyRewrite << u"http-request "_s + p + u' ' + r;
  } else if (a == u"response-body-replace-regex") {
    out_.bodyRewrite << u"http-response "_s + p + u' ' + r;
  } else if (a == u"mock-response-body") {
    readLoonMock(section, line, t[0].text, std::vector<Token>(t.begin() + 2, t.end()));
  } else if (jsonBody.match(a).hasMatch()) {
    skip(section, line, MitmModuleSkipReason::jsonBody);
  } else {
    skip(section, line, MitmModuleSkipReason::unreadable);
  }
}

void MitmModuleParser::readLoonMock(const QString& section, const QString& line, const QString& pattern,
                                    const std::vector<Token>& options) {
  std::map<QString, QString> given;
  for (const Token& option : options) {
    const qsizetype eq = option.text.indexOf(u'=');
    if (eq < 1) continue;
    given[option.text.left(eq).toLower()] = option.text.mid(eq + 1);
  }
  auto get = [&](const char* key) -> std::optional<QString> {
    const auto it = given.find(QString::fromLatin1(key));
    return it == given.end() ? std::nullopt : std::optional<QString>(it->second);
  };
  const QString kind = get("data-type").value_or(QStringLiteral("text")).toLower();
  OrderedEntries entries;
  if (const auto path = get("data-path")) {
    entries.set(QStringLiteral("data-type"), QStringLiteral("file"));
    entries.set(QStringLiteral("data"), *path);
  } else if (kind == u"tiny-gif") {
    entries.set(QStringLiteral("data-type"), QStringLiteral("tiny-gif"));
  } else {
    entries.set(QStringLiteral("data-type"),
                get("mock-data-is-base64") == u"true" ? QStringLiteral("base64") : QStringLiteral("text"));
    entries.set(QStringLiteral("data"), get("data").value_or(QString()));
  }
  if (const auto status = get("status-code")) entries.set(QStringLiteral("status-code"), *status);
  if (const auto type = mockContentType(kind)) entries.set(QStringLiteral("header"), u"Content-Type:"_s + *type);
  addMapLocal(section, line, pattern, entries);
}

}  // namespace veldra
