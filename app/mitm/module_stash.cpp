// Stash overrides: a YAML document with "http", "cron" and "rules", its own argument
// declarations and "${args.name}" references.
#include <QRegularExpression>

#include "mitm/module_tables.h"
#include "mitm/module_translator.h"

namespace veldra {

using namespace Qt::StringLiterals;

using namespace mitm;

namespace {

bool isMetadataKey(const std::string& key) {
  static const char* keys[] = {"name",   "desc",    "icon",      "category",          "author",
                               "homepage", "openUrl", "manual",  "date",              "version",
                               "arguments", "arguments-version", "script-providers"};
  for (const char* k : keys) {
    if (key == k) return true;
  }
  return false;
}

bool isHttpKey(const std::string& key) {
  for (const char* k : {"mitm", "url-rewrite", "rewrite", "header-rewrite", "body-rewrite", "mock", "script"}) {
    if (key == k) return true;
  }
  return false;
}

QString keyText(const std::string& key) { return QString::fromStdString(key); }

const Json* member(const Json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

}  // namespace

MitmModuleContent MitmModuleParser::parseStash(const Json& map, const QString& text) {
  begin();
  for (const char* key : {"name", "desc"}) {
    if (const Json* v = member(map, key); v && !v->is_null()) declarations_.emplace(QString::fromLatin1(key), plainText(*v));
  }
  QStringList lines = splitLines(text);
  for (QString& line : lines) line = line.trimmed();
  readDeclarations(lines);
  if (const Json* a = member(map, "arguments")) readStashArguments(*a);
  Json providers = Json::object();
  if (const Json* p = member(map, "script-providers"); p && p->is_object()) providers = *p;

  for (const auto& [key, value] : map.items()) {
    const QString k = keyText(key);
    if (key == "http" && value.is_object()) {
      readStashHttp(value, providers);
    } else if (key == "cron" && value.is_object()) {
      for (const auto& [entry, entryValue] : value.items()) {
        if (entry == "script" && entryValue.is_array()) {
          for (const Json& item : entryValue) readStashScript(QStringLiteral("cron"), item, providers);
        } else {
          skip(QStringLiteral("cron"), keyText(entry), MitmModuleSkipReason::setting);
        }
      }
    } else if (key == "rules" && value.is_array()) {
      for (const Json& item : value) readRule(QStringLiteral("rules"), stashText(item), stashLine(item));
    } else if (key == "http" || key == "cron" || key == "rules" || !isMetadataKey(key)) {
      skip(k, k, MitmModuleSkipReason::section);
    }
  }
  return content();
}

void MitmModuleParser::readStashArguments(const Json& value) {
  if (!value.is_object()) return;
  for (const auto& [key, argument] : value.items()) {
    if (!argument.is_object()) continue;
    MitmModuleArgument a;
    a.name = keyText(key);
    const QString type = member(argument, "type") ? plainText(*member(argument, "type")) : QString();
    a.type = type == u"select"   ? MitmModuleArgumentType::select
             : type == u"switch" ? MitmModuleArgumentType::toggle
                                 : MitmModuleArgumentType::input;
    QStringList options;
    bool allIntegers = true;
    if (const Json* o = member(argument, "options"); o && o->is_array()) {
      for (const Json& item : *o) {
        const Json& v = item.is_object() && item.contains("value") ? item["value"] : item;
        if (v.is_null()) continue;
        allIntegers = allIntegers && v.is_number_integer();
        options << plainText(v);
      }
    }
    if (const Json* d = member(argument, "default"); d && !d->is_null()) a.defaultValue = plainText(*d);
    else if (a.type == MitmModuleArgumentType::toggle) a.defaultValue = QStringLiteral("false");
    else a.defaultValue = options.isEmpty() ? QString() : options.first();
    if (const Json* t = member(argument, "title"); t && t->is_string() && !t->get<std::string>().empty()) {
      a.title = plainText(*t);
    }
    if (const Json* d = member(argument, "description"); d && d->is_string() && !d->get<std::string>().empty()) {
      a.description = plainText(*d);
    }
    const Json* valueType = member(argument, "value-type");
    a.numeric = (valueType && plainText(*valueType) == u"integer") || (!options.isEmpty() && allIntegers);
    if (a.type == MitmModuleArgumentType::select) a.options = options;
    stashArguments_.push_back(a);
  }
}

QString MitmModuleParser::stashText(const Json& value) const {
  static const QRegularExpression reference = ecmaPattern(QStringLiteral("(\\$?)\\$\\{args\\.(\\w+)(\\|json)?\\}"));
  const QString text = plainText(value);
  if (!text.contains(QLatin1String("${args."))) return text;
  QString out;
  qsizetype at = 0;
  auto it = reference.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += QStringView(text).mid(at, m.capturedStart(0) - at);
    at = m.capturedEnd(0);
    const MitmModuleArgument* argument = nullptr;
    for (const auto& a : stashArguments_) {
      if (a.name == m.captured(2)) {
        argument = &a;
        break;
      }
    }
    if (!m.captured(1).isEmpty() || !argument) {
      out += m.captured(0).mid(m.captured(1).size());
      continue;
    }
    const QString v = valueOf(*argument);
    if (m.captured(3).isEmpty()) {
      out += v;
    } else if (argument->type == MitmModuleArgumentType::toggle) {
      out += v == u"true" ? QStringLiteral("true") : QStringLiteral("false");
    } else if (argument->numeric && numberOf(v)) {
      out += v;
    } else {
      out += dumpJsonText(Json(v.toStdString()));
    }
  }
  out += QStringView(text).mid(at);
  return out;
}

void MitmModuleParser::readStashHttp(const Json& http, const Json& providers) {
  for (const auto& [key, value] : http.items()) {
    const QString section = keyText(key);
    if (!isHttpKey(key) || !value.is_array()) {
      skip(QStringLiteral("http"), section, MitmModuleSkipReason::setting);
      continue;
    }
    for (const Json& item : value) {
      if (key == "mock") {
        readStashMock(section, item);
        continue;
      }
      if (key == "script") {
        readStashScript(section, item, providers);
        continue;
      }
      const QString text = stashText(item);
      if (key == "mitm") {
        QString host = text;
        if (host.endsWith(QLatin1String(":*"))) host.chop(2);
        host = host.trimmed();
        if (!host.isEmpty()) out_.appendHostnames << host;
      } else if (key == "url-rewrite" || key == "rewrite") {
        readStashUrlRewrite(section, text);
      } else if (key == "header-rewrite") {
        readStashHeaderRewrite(section, text);
      } else {
        readStashBodyRewrite(section, text);
      }
    }
  }
}

void MitmModuleParser::readStashUrlRewrite(const QString& section, const QString& text) {
  const auto t = tokens(text);
  if (!t || t->empty()) return skip(section, text, MitmModuleSkipReason::unreadable);
  const QString action = t->back().text.toLower();
  if (t->size() > 1 && isRejectRewrite(action)) {
    out_.urlRewrite << field(t->front().text) + u' ' + action;
  } else if (t->size() == 3 && (action == u"302" || action == u"307" || action == u"transparent")) {
    out_.urlRewrite << field((*t)[0].text) + u' ' + field((*t)[1].text) + u' ' +
                           (action == u"transparent" ? QStringLiteral("header") : action);
  } else {
    skip(section, text, MitmModuleSkipReason::unreadable);
  }
}

void MitmModuleParser::readStashHeaderRewrite(const QString& section, const QString& text) {
  static const QRegularExpression shape =
      ecmaPattern(QStringLiteral("^(\\S+)\\s+(request|response)-(add|del|replace|replace-regex)\\s+(.+)$"));
  const auto m = shape.match(text);
  if (!m.hasMatch()) return skip(section, text, MitmModuleSkipReason::unreadable);
  out_.headerRewrite << u"http-"_s + m.captured(2) + u' ' + field(m.captured(1)) + u" header-"_s + m.captured(3) + u' ' +
                            m.captured(4);
}

void MitmModuleParser::readStashBodyRewrite(const QString& section, const QString& text) {
  static const QRegularExpression shape = ecmaPattern(QStringLiteral("^(\\S+)\\s+(request|response)-(\\S+)\\s+(.+)$"));
  const auto m = shape.match(text);
  if (!m.hasMatch()) return skip(section, text, MitmModuleSkipReason::unreadable);
  const QString kind = m.captured(3);
  if (kind == u"replace-regex") {
    out_.bodyRewrite << u"http-"_s + m.captured(2) + u' ' + field(m.captured(1)) + u' ' + m.captured(4);
  } else if (kind == u"jq") {
    skip(section, text, MitmModuleSkipReason::jq);
  } else if (kind.startsWith(QLatin1String("json-"))) {
    skip(section, text, MitmModuleSkipReason::jsonBody);
  } else {
    skip(section, text, MitmModuleSkipReason::unreadable);
  }
}

void MitmModuleParser::readStashMock(const QString& section, const Json& item) {
  const QString line = stashLine(item);
  if (!item.is_object() || !item.contains("match")) return skip(section, line, MitmModuleSkipReason::unreadable);
  const QString body = member(item, "text") ? stashText(item["text"]) : QString();
  const QString pattern = stashText(item["match"]);
  OrderedEntries entries;
  if (const Json* b = member(item, "base64")) {
    entries.set(QStringLiteral("data-type"), QStringLiteral("base64"));
    entries.set(QStringLiteral("data"), stashText(*b));
  } else if (body.contains(u'\r') || body.contains(u'\n')) {
    entries.set(QStringLiteral("data-type"), QStringLiteral("base64"));
    entries.set(QStringLiteral("data"), QString::fromLatin1(body.toUtf8().toBase64()));
  } else {
    entries.set(QStringLiteral("data-type"), QStringLiteral("text"));
    entries.set(QStringLiteral("data"), body);
  }
  if (const Json* s = member(item, "status-code")) entries.set(QStringLiteral("status-code"), stashText(*s));
  if (const Json* h = member(item, "headers"); h && h->is_object() && !h->empty()) {
    QStringList headers;
    for (const auto& [name, value] : h->items()) headers << keyText(name) + u':' + stashText(value);
    entries.set(QStringLiteral("header"), headers.join(u'|'));
  }
  addMapLocal(section, line, pattern, entries);
}

void MitmModuleParser::readStashScript(const QString& section, const Json& item, const Json& providers) {
  const QString line = stashLine(item);
  if (!item.is_object()) return skip(section, line, MitmModuleSkipReason::unreadable);
  auto mapType = [](const QString& type) -> std::optional<QString> {
    if (type == u"request") return QStringLiteral("http-request");
    if (type == u"response") return QStringLiteral("http-response");
    return std::nullopt;
  };
  QString type;
  if (section == u"cron") {
    type = QStringLiteral("cron");
    // Cron scripts count as the module's scripts like every other script.
    declareScript(type, line);
  } else {
    const Json* t = member(item, "type");
    const QString raw = t ? plainText(*t).toLower() : QString();
    declareScript(mapType(raw).value_or(raw), line);
    const auto mapped = mapType(t ? stashText(*t).toLower() : QString());
    if (!mapped) return skip(section, line, MitmModuleSkipReason::scriptType);
    type = *mapped;
  }
  const QString name = member(item, "name") ? stashText(item["name"]) : QString();
  QString address;
  if (const Json* provider = member(providers, name.toStdString().c_str()); provider && provider->is_object()) {
    address = member(*provider, "url") ? stashText((*provider)["url"]) : QString();
  }
  OrderedEntries head;
  head.set(QStringLiteral("type"), type);
  if (type == u"cron") {
    if (const Json* c = member(item, "cron")) head.set(QStringLiteral("cronexp"), stashText(*c));
  } else if (const Json* m = member(item, "match")) {
    head.set(QStringLiteral("pattern"), stashText(*m));
  }
  OrderedEntries extra;
  const std::pair<const char*, const char*> carried[] = {
      {"require-body", "requires-body"}, {"binary-mode", "binary-body-mode"}, {"max-size", "max-size"},
      {"timeout", "timeout"}};
  for (const auto& [from, to] : carried) {
    if (const Json* v = member(item, from)) extra.set(QString::fromLatin1(to), stashText(*v));
  }
  if (const Json* a = member(item, "argument")) {
    const QString argument = stashText(*a);
    if (!argument.isEmpty()) extra.set(QStringLiteral("argument"), argument);
  }
  addScript(section, line, name, address, head, extra);
}

}  // namespace veldra
