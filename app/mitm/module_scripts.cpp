// Script entries: every dialect's scripts end as one core script line in the Surge form, with
// the script file replaced by the stored resource file.
#include <QRegularExpression>
#include <QUrl>

#include "mitm/module_tables.h"
#include "mitm/module_translator.h"

namespace veldra {

using namespace Qt::StringLiterals;

using namespace mitm;

namespace {

bool isReadScriptType(const QString& type) {
  return isAcceptedScriptType(type) || type == u"dns" || type == u"rule" || type == u"network-changed";
}

bool isAcceptedEvent(const QString& name) {
  return name == u"network-changed" || name == u"engine-started" || name == u"profile-reloaded";
}

}  // namespace

std::optional<OrderedEntries> mitm::scriptParams(const QString& text) {
  QStringList parts;
  QString part;
  bool inQuote = false;
  bool inBracket = false;
  int depth = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (inQuote) {
      if (c == u'\\' && i + 1 < n && text[i + 1] == u'"') {
        part += c;
        part += text[++i];
        continue;
      }
      if (c == u'"') inQuote = false;
      part += c;
      continue;
    }
    if (c == u'\\') {
      part += c;
      if (i + 1 < n) part += text[++i];
      continue;
    }
    if (c == u'"') {
      inQuote = true;
    } else if (inBracket) {
      if (c == u']') inBracket = false;
    } else if (c == u'[') {
      inBracket = true;
    } else if (c == u'(' || c == u'{') {
      ++depth;
    } else if ((c == u')' || c == u'}') && depth > 0) {
      --depth;
    } else if (c == u',' && depth == 0) {
      parts << part;
      part.clear();
      continue;
    }
    part += c;
  }
  if (inQuote) return std::nullopt;
  parts << part;
  OrderedEntries out;
  for (const QString& p : parts) {
    const qsizetype eq = p.indexOf(u'=');
    if (eq <= 0) continue;
    QString value = p.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) {
      value = value.mid(1, value.size() - 2);
      value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    }
    out.set(p.left(eq).trimmed().toLower(), value);
  }
  return out;
}

namespace {

bool needsQuotes(const QString& value) {
  for (const QChar c : value) {
    if (isSpace(c)) return true;
    switch (c.unicode()) {
      case u'"': case u',': case u'=': case u'[': case u']': case u'(': case u')': case u'{': case u'}':
        return true;
      default:
        break;
    }
  }
  return false;
}

QString lastPathSegment(const QString& address) {
  if (!isMitmResourceUrl(address)) return address;
  const QStringList segments = QUrl(address).path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
  return segments.isEmpty() ? QString() : segments.last();
}

}  // namespace

std::optional<MitmModuleParser::ScriptLine> MitmModuleParser::scriptLine(const QString& text) const {
  // A cron expression written without quotes, up to the first key=value parameter.
  static const QRegularExpression unquotedCron =
      ecmaPattern(QStringLiteral("^[^\"\\s=]+(?:\\s+[^\"\\s=]+)+(?=\\s+[A-Za-z0-9_-]+\\s*=)"));
  const qsizetype eq = text.indexOf(u'=');
  std::optional<OrderedEntries> surge;
  if (eq >= 1) surge = scriptParams(text.mid(eq + 1));
  qsizetype space = -1;
  for (qsizetype i = 0; i < text.size() && space < 0; ++i) {
    if (isSpace(text[i])) space = i;
  }
  const QString firstWord = space < 0 ? QString() : text.left(space).toLower();

  if ((!surge || !surge->contains(QStringLiteral("type"))) && isReadScriptType(firstWord)) {
    QString rest = text.mid(space).trimmed();
    std::optional<QString> lead;
    qsizetype leadEnd = 0;
    if (firstWord == u"cron") {
      const auto m = unquotedCron.match(rest);
      if (m.hasMatch()) {
        lead = m.captured(0);
        leadEnd = m.capturedEnd(0);
      }
    }
    if (!lead) {
      const auto t = tokens(rest);
      if (t && !t->empty()) {
        lead = t->front().text;
        leadEnd = t->front().end;
      }
    }
    if (lead && (firstWord.startsWith(QLatin1String("http-")) || !lead->contains(u'='))) {
      rest = rest.mid(leadEnd).trimmed();
    } else {
      lead.reset();
    }
    auto params = scriptParams(rest);
    if (!params) return std::nullopt;
    if (firstWord.startsWith(QLatin1String("http-")) && !lead) return std::nullopt;
    const QString leadText = lead.value_or(QString());
    ScriptLine s;
    s.type = firstWord;
    s.name = params->value(QStringLiteral("tag"));
    if (firstWord == u"http-request" || firstWord == u"http-response") {
      params->set(QStringLiteral("pattern"), leadText);
    } else if (firstWord == u"cron") {
      params->set(QStringLiteral("cronexp"), leadText);
    } else if (firstWord == u"event") {
      params->set(QStringLiteral("event-name"), leadText);
    } else if (firstWord == u"network-changed") {
      params->set(QStringLiteral("event-name"), QStringLiteral("network-changed"));
      s.type = QStringLiteral("event");
    } else if (s.name.isEmpty()) {  // generic, dns, rule
      s.name = leadText;
    }
    s.params = std::move(*params);
    return s;
  }
  if (!surge) return std::nullopt;
  ScriptLine s;
  s.name = text.left(eq).trimmed();
  s.type = surge->value(QStringLiteral("type"), QStringLiteral("generic")).toLower();
  s.params = std::move(*surge);
  return s;
}

std::optional<Json> MitmModuleParser::objectArgument(const QString& text) const {
  static const QRegularExpression list = ecmaPattern(QStringLiteral("^\\[(.*)\\]$"));
  static const QRegularExpression item = ecmaPattern(QStringLiteral("^\\{([^{}]+)\\}$"));
  const auto m = list.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  Json out = Json::object();
  for (const QString& piece : m.captured(1).split(u',')) {
    const auto im = item.match(piece.trimmed());
    if (!im.hasMatch()) return std::nullopt;
    const QString name = im.captured(1);
    Json value;
    for (const auto& a : loonArguments_) {
      if (a.name != name) continue;
      const QString v = valueOf(a);
      if (a.type == MitmModuleArgumentType::toggle) value = v == u"true";
      else if (a.numeric) value = numberOf(v).value_or(Json(v.toStdString()));
      else value = v.toStdString();
      break;
    }
    out[name.toStdString()] = value;
  }
  return out;
}

void MitmModuleParser::readScript(const QString& section, const QString& line, const QString& written) {
  static const QRegularExpression conditional = ecmaPattern(QStringLiteral("^(request|response)\\s+if\\s"));
  static const QRegularExpression loonCall = ecmaPattern(QStringLiteral("\\bthen\\s+script\\s*\\("));
  if (conditional.match(line).hasMatch() || loonCall.match(line).hasMatch()) {
    return skip(section, line, MitmModuleSkipReason::conditional);
  }
  const auto s = scriptLine(line);
  if (!s) return skip(section, line, MitmModuleSkipReason::unreadable);
  if (!isAcceptedScriptType(s->type)) return skip(section, line, MitmModuleSkipReason::scriptType);
  // An event script without an event name has nothing to run on.
  if (s->type == u"event" && !isAcceptedEvent(s->params.value(QStringLiteral("event-name")))) {
    return skip(section, line, MitmModuleSkipReason::event);
  }
  if (s->params.value(QStringLiteral("enable")).toLower() == u"false") {
    return skip(section, line, MitmModuleSkipReason::disabled);
  }
  OrderedEntries extra;
  for (const char* key : {"requires-body", "binary-body-mode", "max-size", "timeout", "full-header-mode"}) {
    if (const auto v = s->params.get(QString::fromLatin1(key))) extra.set(QString::fromLatin1(key), *v);
  }
  std::optional<Json> object;
  if (const auto w = scriptLine(written)) {
    if (const auto argument = w->params.get(QStringLiteral("argument"))) object = objectArgument(*argument);
  }
  if (object) {
    extra.set(QStringLiteral("argument-json"), dumpJsonText(*object));
  } else if (const auto argument = s->params.get(QStringLiteral("argument"))) {
    extra.set(QStringLiteral("argument"), *argument);
  }
  OrderedEntries head;
  head.set(QStringLiteral("type"), s->type);
  for (const char* key : {"pattern", "cronexp", "event-name"}) {
    if (const auto v = s->params.get(QString::fromLatin1(key))) head.set(QString::fromLatin1(key), *v);
  }
  addScript(section, line, s->name, s->params.value(QStringLiteral("script-path")), head, extra);
}

void MitmModuleParser::addScript(const QString& section, const QString& line, const QString& name,
                                 const QString& address, const OrderedEntries& head, const OrderedEntries& extra) {
  const auto file = resource(section, line, address);
  if (!file) return;
  QString scriptName = name;
  scriptName.replace(u'=', u' ').replace(u',', u' ');
  scriptName = scriptName.trimmed();
  if (scriptName.isEmpty()) scriptName = lastPathSegment(address);
  QStringList entries;
  auto add = [&](const QString& key, const QString& value) {
    entries << key + u'=' + (needsQuotes(value) ? quoted(value) : value);
  };
  for (const auto& [k, v] : head.items()) add(k, v);
  add(QStringLiteral("script-path"), *file);
  for (const auto& [k, v] : extra.items()) add(k, v);
  out_.script << scriptName + u" = "_s + entries.join(u',');
}

void MitmModuleParser::declareScript(const QString& type, const QString& line) {
  if (isAcceptedScriptType(type) || type.contains(u'{')) out_.scriptDeclarations << line;
}

}  // namespace veldra
