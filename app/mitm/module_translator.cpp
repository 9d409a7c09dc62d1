#include "mitm/module_translator.h"

#include <QRegularExpression>

#include "base/exceptions.h"
#include "base/plain_yaml.h"
#include "base/text_form.h"
#include "mitm/module_tables.h"

namespace veldra {

using namespace Qt::StringLiterals;

using namespace mitm;

namespace {

const QRegularExpression& sectionPattern() {
  static const QRegularExpression re = ecmaPattern(QStringLiteral("^\\[([^\\]]+)\\]$"));
  return re;
}

std::optional<QString> sectionName(const QString& trimmedLine) {
  if (!trimmedLine.startsWith(u'[')) return std::nullopt;
  const auto m = sectionPattern().match(trimmedLine);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).trimmed();
}

bool isComment(const QString& line) {
  return line.startsWith(u'#') || line.startsWith(u';') || line.startsWith(u"//");
}

std::optional<QString> declarationText(const std::map<QString, QString>& declarations, const char* key) {
  const auto it = declarations.find(QString::fromLatin1(key));
  if (it == declarations.end()) return std::nullopt;
  QString v = it->second;
  v.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  v = v.trimmed();
  if (v.isEmpty()) return std::nullopt;
  return v;
}

}  // namespace

// ---- records ---------------------------------------------------------------------------

MitmModuleArgument MitmModuleArgument::fromJson(const Json& j) {
  JsonIn in(j);
  MitmModuleArgument a;
  a.name = in.req<QString>("name");
  a.defaultValue = in.opt<QString>("defaultValue");
  a.type = in.opt<MitmModuleArgumentType>("type", MitmModuleArgumentType::input);
  a.options = in.opt<QStringList>("options");
  a.title = in.maybe<QString>("title");
  a.description = in.maybe<QString>("description");
  a.numeric = in.opt<bool>("numeric", false);
  return a;
}

Json MitmModuleArgument::toJson() const {
  Json j = Json::object();
  j["name"] = name;
  j["defaultValue"] = defaultValue;
  j["type"] = toJsonValue(type);
  j["options"] = toJsonValue(options);
  j["title"] = toJsonValue(title);
  j["description"] = toJsonValue(description);
  j["numeric"] = numeric;
  return j;
}

QString MitmModuleArgument::toString() const {
  return TextForm("MitmModuleArgument")
      .field("name", name)
      .field("defaultValue", defaultValue)
      .field("type", type)
      .field("options", options)
      .field("title", title)
      .field("description", description)
      .field("numeric", numeric)
      .str();
}

MitmModuleSkip MitmModuleSkip::fromJson(const Json& j) {
  JsonIn in(j);
  MitmModuleSkip s;
  s.section = in.req<QString>("section");
  s.line = in.req<QString>("line");
  s.reason = in.req<MitmModuleSkipReason>("reason");
  return s;
}

Json MitmModuleSkip::toJson() const {
  Json j = Json::object();
  j["section"] = section;
  j["line"] = line;
  j["reason"] = toJsonValue(reason);
  return j;
}

QString MitmModuleSkip::toString() const {
  return TextForm("MitmModuleSkip").field("section", section).field("line", line).field("reason", reason).str();
}

QStringList MitmModuleContent::lines() const {
  return insertHostnames + appendHostnames + urlRewrite + headerRewrite + bodyRewrite + mapLocal + script;
}

bool MitmModuleContent::isEmpty() const {
  return insertHostnames.isEmpty() && appendHostnames.isEmpty() && urlRewrite.isEmpty() &&
         headerRewrite.isEmpty() && bodyRewrite.isEmpty() && mapLocal.isEmpty() && script.isEmpty() &&
         rules.isEmpty() && resourceUrls.isEmpty() && skips.empty();
}

MitmModuleContent MitmModuleContent::fromJson(const Json& j) {
  JsonIn in(j);
  MitmModuleContent c;
  c.name = in.maybe<QString>("name");
  c.desc = in.maybe<QString>("desc");
  c.system = in.maybe<QString>("system");
  c.argumentsDesc = in.maybe<QString>("argumentsDesc");
  c.arguments = in.opt<std::vector<MitmModuleArgument>>("arguments");
  c.insertHostnames = in.opt<QStringList>("insertHostnames");
  c.appendHostnames = in.opt<QStringList>("appendHostnames");
  c.urlRewrite = in.opt<QStringList>("urlRewrite");
  c.headerRewrite = in.opt<QStringList>("headerRewrite");
  c.bodyRewrite = in.opt<QStringList>("bodyRewrite");
  c.mapLocal = in.opt<QStringList>("mapLocal");
  c.script = in.opt<QStringList>("script");
  c.scriptDeclarations = in.opt<QStringList>("scriptDeclarations");
  c.rules = in.opt<QStringList>("rules");
  c.resourceUrls = in.opt<QStringList>("resourceUrls");
  c.skips = in.opt<std::vector<MitmModuleSkip>>("skips");
  return c;
}

Json MitmModuleContent::toJson() const {
  Json j = Json::object();
  j["name"] = toJsonValue(name);
  j["desc"] = toJsonValue(desc);
  j["system"] = toJsonValue(system);
  j["argumentsDesc"] = toJsonValue(argumentsDesc);
  j["arguments"] = toJsonValue(arguments);
  j["insertHostnames"] = toJsonValue(insertHostnames);
  j["appendHostnames"] = toJsonValue(appendHostnames);
  j["urlRewrite"] = toJsonValue(urlRewrite);
  j["headerRewrite"] = toJsonValue(headerRewrite);
  j["bodyRewrite"] = toJsonValue(bodyRewrite);
  j["mapLocal"] = toJsonValue(mapLocal);
  j["script"] = toJsonValue(script);
  j["scriptDeclarations"] = toJsonValue(scriptDeclarations);
  j["rules"] = toJsonValue(rules);
  j["resourceUrls"] = toJsonValue(resourceUrls);
  j["skips"] = toJsonValue(skips);
  return j;
}

QString MitmModuleContent::toString() const {
  return TextForm("MitmModuleContent")
      .field("name", name)
      .field("system", system)
      .field("arguments", static_cast<qsizetype>(arguments.size()))
      .field("lines", lines().size())
      .field("rules", rules.size())
      .field("scripts", scriptDeclarations.size())
      .field("resources", resourceUrls.size())
      .field("skips", static_cast<qsizetype>(skips.size()))
      .str();
}

bool isMitmResourceUrl(const QString& text) {
  return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool isMitmFetchableUrl(const QString& text) {
  return text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// ---- the parser -------------------------------------------------------------------------

MitmModuleParser::MitmModuleParser(MitmResourceFiles resources, MitmArgumentValues values)
    : resources_(std::move(resources)), values_(std::move(values)) {}

void MitmModuleParser::begin() {
  if (used_) throw StateError(QStringLiteral("MitmModuleParser: a parser reads one text only"));
  used_ = true;
}

std::optional<Json> MitmModuleParser::stashOverride(const QString& text) const {
  for (const QString& line : splitLines(text)) {
    if (sectionName(line.trimmed())) return std::nullopt;
  }
  Json doc;
  try {
    doc = loadPlainYaml(text);
  } catch (const YamlException&) {
    return std::nullopt;
  }
  if (!doc.is_object()) return std::nullopt;
  for (const char* key : {"http", "script-providers", "cron", "rules", "tiles"}) {
    if (doc.contains(key)) return doc;
  }
  return std::nullopt;
}

void MitmModuleParser::readDeclarations(const QStringList& lines) {
  QString section;
  for (const QString& line : lines) {
    if (const auto name = sectionName(line)) {
      section = name->toLower();
      continue;
    }
    if (line.startsWith(QLatin1String("#!"))) {
      readMeta(line.mid(2));
    } else if (!line.isEmpty() && !isComment(line) && section == u"argument") {
      readLoonArgument(line);
    }
  }
  const auto it = declarations_.find(QStringLiteral("arguments"));
  if (it == declarations_.end()) return;
  for (const QString& part : splitArguments(it->second)) {
    const qsizetype colon = part.indexOf(u':');
    MitmModuleArgument a;
    a.name = (colon < 0 ? part : part.left(colon)).trimmed();
    if (a.name.isEmpty()) continue;
    a.defaultValue = colon < 0 ? QString() : unquote(part.mid(colon + 1).trimmed());
    a.type = a.defaultValue == u"true" || a.defaultValue == u"false" ? MitmModuleArgumentType::toggle
                                                                       : MitmModuleArgumentType::input;
    declaredArguments_.push_back(a);
  }
}

void MitmModuleParser::readMeta(const QString& text) {
  const qsizetype eq = text.indexOf(u'=');
  if (eq <= 0) return;
  const QString key = text.left(eq).trimmed().toLower();
  const QString value = text.mid(eq + 1).trimmed();
  if (key == u"input") {
    MitmModuleArgument a;
    a.name = value;
    loonArguments_.push_back(a);
  } else if (key == u"select") {
    QStringList parts;
    for (const QString& p : splitArguments(value)) parts << unquote(p);
    if (parts.size() < 2) return;
    MitmModuleArgument a;
    a.name = parts[0];
    a.defaultValue = parts[1];
    a.type = MitmModuleArgumentType::select;
    a.options = parts.mid(1);
    loonArguments_.push_back(a);
  } else if (!declarations_.contains(key)) {
    declarations_.emplace(key, value);
  }
}

void MitmModuleParser::readLoonArgument(const QString& line) {
  static const QRegularExpression item = ecmaPattern(QStringLiteral("^(tag|desc|type)\\s*=\\s*(.*)$"));
  const qsizetype eq = line.indexOf(u'=');
  if (eq <= 0) return;
  const QString name = line.left(eq).trimmed();
  const QStringList items = splitArguments(line.mid(eq + 1));
  if (name.isEmpty() || items.isEmpty()) return;
  MitmModuleArgument a;
  a.name = name;
  const QString kind = items[0].toLower();
  a.type = kind == u"select"   ? MitmModuleArgumentType::select
           : kind == u"switch" ? MitmModuleArgumentType::toggle
                               : MitmModuleArgumentType::input;
  QStringList values;
  for (qsizetype i = 1; i < items.size(); ++i) {
    const auto m = item.match(items[i]);
    if (!m.hasMatch()) {
      values << unquote(items[i]);
      continue;
    }
    const QString what = m.captured(1);
    const QString value = m.captured(2).trimmed();
    if (what == u"tag") a.title = unquote(value);
    else if (what == u"desc") a.description = unquote(value);
    else a.numeric = value.toLower() == u"number";
  }
  if (a.title && a.title->isEmpty()) a.title.reset();
  if (a.description && a.description->isEmpty()) a.description.reset();
  if (a.type == MitmModuleArgumentType::toggle) {
    a.defaultValue = QStringLiteral("false");
    for (const QString& v : values) {
      if (v == u"true" || v == u"false") {
        a.defaultValue = v;
        break;
      }
    }
  } else {
    a.defaultValue = values.isEmpty() ? QString() : values.first();
  }
  if (a.type == MitmModuleArgumentType::select) a.options = values;
  loonArguments_.push_back(a);
}

QString MitmModuleParser::valueOf(const MitmModuleArgument& argument) const {
  const auto it = values_.find(argument.name);
  return it != values_.end() ? it->second : argument.defaultValue;
}

QString MitmModuleParser::substitute(const QString& line) const {
  if (!line.contains(u'{')) return line;
  QString out = line;
  for (const auto& a : declaredArguments_) out.replace(u"{{{"_s + a.name + u"}}}"_s, valueOf(a));
  for (const auto& a : loonArguments_) {
    const QString value = valueOf(a);
    out.replace(u"${"_s + a.name + u'}', value);
    out.replace(u'{' + a.name + u'}', value);
  }
  return out;
}

MitmModuleContent MitmModuleParser::content() const {
  MitmModuleContent c = out_;
  c.name = declarationText(declarations_, "name");
  c.desc = declarationText(declarations_, "desc");
  c.system = declarationText(declarations_, "system");
  c.argumentsDesc = declarationText(declarations_, "arguments-desc");
  c.arguments = declaredArguments_;
  c.arguments.insert(c.arguments.end(), loonArguments_.begin(), loonArguments_.end());
  c.arguments.insert(c.arguments.end(), stashArguments_.begin(), stashArguments_.end());
  return c;
}

MitmModuleContent MitmModuleParser::parse(const QString& text) {
  begin();
  QStringList lines = splitLines(text);
  for (QString& line : lines) line = line.trimmed();
  readDeclarations(lines);
  std::optional<QString> section;
  for (const QString& line : lines) {
    if (const auto name = sectionName(line)) {
      section = *name;
      continue;
    }
    if (line.isEmpty() || isComment(line)) continue;
    if (!section) {
      readQuantumultX(line);
      continue;
    }
    const QString lower = section->toLower();
    if (lower == u"script") {
      if (line.contains(u'{')) {
        out_.scriptDeclarations << line;
      } else if (const auto s = scriptLine(line)) {
        declareScript(s->type, line);
      }
    }
    const QString substituted = substitute(line).trimmed();
    if (substituted.isEmpty() || isComment(substituted)) continue;
    readLine(*section, substituted, line);
  }
  return content();
}

void MitmModuleParser::readLine(const QString& section, const QString& line, const QString& written) {
  static const QRegularExpression jq = ecmaPattern(QStringLiteral("^http-(request|response)-jq\\s"));
  const QString lower = section.toLower();
  if (lower == u"argument") return;
  if (lower == u"rule") return readRule(section, line);
  if (lower == u"url rewrite") {
    out_.urlRewrite << line;
  } else if (lower == u"header rewrite") {
    out_.headerRewrite << line;
  } else if (lower == u"body rewrite") {
    if (jq.match(line).hasMatch()) skip(section, line, MitmModuleSkipReason::jq);
    else out_.bodyRewrite << line;
  } else if (lower == u"map local") {
    readMapLocal(section, line);
  } else if (lower == u"rewrite") {
    readLoonRewrite(section, line);
  } else if (lower == u"mitm") {
    readMitm(section, line);
  } else if (lower == u"script") {
    readScript(section, line, written);
  } else if (lower == u"rewrite_local" || lower == u"filter_local" || lower == u"task_local") {
    if (!readQuantumultX(line)) skip(section, line, MitmModuleSkipReason::unreadable);
  } else {
    skip(section, line, MitmModuleSkipReason::section);
  }
}

void MitmModuleParser::skip(const QString& section, const QString& line, MitmModuleSkipReason reason) {
  out_.skips.push_back(MitmModuleSkip{section, line, reason});
}

std::optional<QString> MitmModuleParser::resource(const QString& section, const QString& line, const QString& key) {
  const bool remote = isMitmResourceUrl(key);
  // Only https addresses are listed for download; a plain http one is never fetched.
  if (remote && isMitmFetchableUrl(key) && !resourceSeen_.contains(key)) {
    resourceSeen_.insert(key);
    out_.resourceUrls << key;
  }
  const auto it = resources_.find(key);
  if (it != resources_.end()) return it->second;
  skip(section, line, remote ? MitmModuleSkipReason::notDownloaded : MitmModuleSkipReason::relativeData);
  return std::nullopt;
}

void MitmModuleParser::readMitm(const QString& section, const QString& line) {
  const qsizetype eq = line.indexOf(u'=');
  if (eq < 0 || line.left(eq).trimmed().toLower() != u"hostname") {
    return skip(section, line, MitmModuleSkipReason::setting);
  }
  QString value = line.mid(eq + 1).trimmed();
  QStringList* target = &out_.appendHostnames;
  if (value.startsWith(QLatin1String("%INSERT%"))) {
    value = value.mid(8);
    target = &out_.insertHostnames;
  } else if (value.startsWith(QLatin1String("%APPEND%"))) {
    value = value.mid(8);
  }
  for (const QString& host : value.split(u',')) {
    const QString h = host.trimmed();
    if (!h.isEmpty()) *target << h;
  }
}

MitmModuleContent parseMitmModule(const QString& text, const MitmArgumentValues& values,
                                  const MitmResourceFiles& resources) {
  MitmModuleParser parser(resources, values);
  if (const auto map = parser.stashOverride(text)) return parser.parseStash(*map, text);
  return parser.parse(text);
}

}  // namespace veldra
