// Quantumult X lines: their kind is told by their shape (hostname, filter, rewrite, task), with
// no section or in the sections rewrite_local, filter_local and task_local.
#include <QRegularExpression>

#include "mitm/module_tables.h"
#include "mitm/module_translator.h"

namespace veldra {

using namespace Qt::StringLiterals;

using namespace mitm;

namespace {

std::optional<QString> filterType(const QString& type) {
  static const std::pair<const char*, const char*> table[] = {
      {"host", "DOMAIN"},      {"host-suffix", "DOMAIN-SUFFIX"}, {"host-keyword", "DOMAIN-KEYWORD"},
      {"host-wildcard", "DOMAIN-WILDCARD"}, {"ip-cidr", "IP-CIDR"}, {"ip6-cidr", "IP-CIDR6"},
  };
  for (const auto& [from, to] : table) {
    if (type == QLatin1String(from)) return QString::fromLatin1(to);
  }
  return std::nullopt;
}

struct ScriptAction {
  const char* action;
  const char* type;
  bool body;
};
const ScriptAction* scriptAction(const QString& action) {
  static const ScriptAction table[] = {
      {"script-request-header", "http-request", false},  {"script-request-body", "http-request", true},
      {"script-response-header", "http-response", false}, {"script-response-body", "http-response", true},
      {"script-echo-response", "http-request", false},    {"script-analyze-echo-response", "http-request", true},
  };
  for (const auto& a : table) {
    if (action == QLatin1String(a.action)) return &a;
  }
  return nullptr;
}

// A cron expression of five or six fields in front of a script address: the expression and
// the rest of the line.
std::optional<std::pair<QString, QString>> qxCron(const QString& line) {
  static const QRegularExpression cronField = ecmaPattern(QStringLiteral("^[0-9*?/,\\-A-Za-z#]+$"));
  // Fields with their start and end in the line.
  std::vector<std::pair<qsizetype, qsizetype>> fields;
  for (qsizetype i = 0; i < line.size();) {
    while (i < line.size() && isSpace(line[i])) ++i;
    if (i >= line.size()) break;
    const qsizetype start = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    fields.emplace_back(start, i);
    if (fields.size() > 7) break;
  }
  for (const std::size_t n : {std::size_t(5), std::size_t(6)}) {
    if (fields.size() <= n) continue;
    bool all = true;
    QStringList parts;
    for (std::size_t k = 0; k < n && all; ++k) {
      parts << line.mid(fields[k].first, fields[k].second - fields[k].first);
      all = cronField.match(parts.back()).hasMatch();
    }
    const QString next = line.mid(fields[n].first, fields[n].second - fields[n].first);
    if (!all || !(next.contains(QLatin1String("://")) || next.contains(QLatin1String(".js")))) continue;
    return std::make_pair(parts.join(u' '), line.mid(fields[n].first));
  }
  return std::nullopt;
}

}  // namespace

bool MitmModuleParser::readQuantumultX(const QString& line) {
  static const QRegularExpression hostname = ecmaPattern(QStringLiteral("^hostname\\s*="));
  static const QRegularExpression filter = ecmaPattern(QStringLiteral(
      "^(host|host-suffix|host-keyword|host-wildcard|ip-cidr|ip6-cidr|user-agent|geoip|ip-asn|final)\\s*,"));
  static const QRegularExpression rewrite = ecmaPattern(QStringLiteral("^\\S+\\s+url\\s+\\S|\\surl-and-header\\s"));
  const QString lower = line.toLower();
  if (hostname.match(lower).hasMatch()) {
    readMitm(QStringLiteral("mitm"), line);
    return true;
  }
  if (filter.match(lower).hasMatch()) {
    readQxFilter(line);
    return true;
  }
  if (const auto cron = qxCron(line); cron || lower.startsWith(QLatin1String("event-"))) {
    readQxTask(line, cron);
    return true;
  }
  if (rewrite.match(line).hasMatch()) {
    readQxRewrite(line);
    return true;
  }
  return false;
}

void MitmModuleParser::readQxFilter(const QString& line) {
  const QString section = QStringLiteral("filter_local");
  const QStringList parts = ruleParts(line);
  const auto type = filterType(parts[0].toLower());
  if (!type || parts.size() < 3) return skip(section, line, MitmModuleSkipReason::rule);
  readRule(section, (QStringList{*type} + parts.mid(1)).join(u','), line);
}

void MitmModuleParser::readQxTask(const QString& line, const std::optional<std::pair<QString, QString>>& cron) {
  const QString section = QStringLiteral("task_local");
  const QString lower = line.toLower();
  QString body;
  bool event = false;
  if (lower.startsWith(QLatin1String("event-network"))) {
    body = line.mid(13).trimmed();
    event = true;
  } else if (cron) {
    body = cron->second;
  } else {
    return skip(section, line,
                lower.startsWith(QLatin1String("event-")) ? MitmModuleSkipReason::scriptType
                                                          : MitmModuleSkipReason::unreadable);
  }
  declareScript(event ? QStringLiteral("event") : QStringLiteral("cron"), line);
  const qsizetype comma = body.indexOf(u',');
  OrderedEntries params;
  if (comma >= 0) params = scriptParams(body.mid(comma + 1)).value_or(OrderedEntries());
  if (params.value(QStringLiteral("enabled")).toLower() == u"false") {
    return skip(section, line, MitmModuleSkipReason::disabled);
  }
  const QString address = (comma < 0 ? body : body.left(comma)).trimmed();
  OrderedEntries head;
  if (event) {
    head.set(QStringLiteral("type"), QStringLiteral("event"));
    head.set(QStringLiteral("event-name"), QStringLiteral("network-changed"));
  } else {
    head.set(QStringLiteral("type"), QStringLiteral("cron"));
    head.set(QStringLiteral("cronexp"), cron->first);
  }
  OrderedEntries extra;
  extra.set(QStringLiteral("timeout"), QStringLiteral("120"));
  addScript(section, line, params.value(QStringLiteral("tag")), address, head, extra);
}

void MitmModuleParser::readQxRewrite(const QString& line) {
  static const QRegularExpression urlAndHeader = ecmaPattern(QStringLiteral("\\surl-and-header\\s"));
  static const QRegularExpression shape = ecmaPattern(QStringLiteral("^(\\S+)\\s+url\\s+(\\S+)\\s*(.*)$"));
  const QString section = QStringLiteral("rewrite_local");
  if (urlAndHeader.match(line).hasMatch()) return skip(section, line, MitmModuleSkipReason::conditional);
  const auto m = shape.match(line);
  if (!m.hasMatch()) return skip(section, line, MitmModuleSkipReason::unreadable);
  const QString pattern = m.captured(1);
  const QString action = m.captured(2).toLower();
  const QString rest = m.captured(3).trimmed();
  const qsizetype d = rest.indexOf(action);
  const QString before = d >= 0 ? rest.left(d).trimmed() : QString();
  const QString behind = d >= 0 ? rest.mid(d + action.size()).trimmed() : QString();

  if (const ScriptAction* s = scriptAction(action)) {
    const QString type = QString::fromLatin1(s->type);
    declareScript(type, line);
    OrderedEntries head;
    head.set(QStringLiteral("type"), type);
    head.set(QStringLiteral("pattern"), pattern);
    if (s->body) head.set(QStringLiteral("requires-body"), QStringLiteral("true"));
    addScript(section, line, QString(), rest, head);
  } else if (isRejectRewrite(action)) {
    out_.urlRewrite << field(pattern) + u' ' + action;
  } else if ((action == u"302" || action == u"307") && !rest.isEmpty() && !rest.contains(u' ') &&
             !rest.contains(u'\t')) {
    out_.urlRewrite << field(pattern) + u' ' + field(rest) + u' ' + action;
  } else if ((action == u"request-body" || action == u"response-body") && d >= 1) {
    const QString direction = action == u"request-body" ? QStringLiteral("http-request")
                                                        : QStringLiteral("http-response");
    out_.bodyRewrite << direction + u' ' + field(pattern) + u' ' + field(before) + u' ' + field(behind);
  } else if (action == u"request-header" || action == u"response-header") {
    skip(section, line, MitmModuleSkipReason::rawHeader);
  } else if (action == u"jsonjq-request-body" || action == u"jsonjq-response-body") {
    skip(section, line, MitmModuleSkipReason::jq);
  } else if (action == u"echo-response" && d >= 1) {
    const QStringList pieces = before.split(QStringLiteral("\\r\\n"));
    QStringList headers{u"Content-Type:"_s + pieces[0]};
    for (qsizetype i = 1; i < pieces.size(); ++i) {
      const qsizetype colon = pieces[i].indexOf(u':');
      if (colon < 1) continue;
      headers << pieces[i].left(colon).trimmed() + u':' + pieces[i].mid(colon + 1).trimmed();
    }
    OrderedEntries entries;
    entries.set(QStringLiteral("data-type"), QStringLiteral("file"));
    entries.set(QStringLiteral("data"), behind);
    entries.set(QStringLiteral("header"), headers.join(u'|'));
    addMapLocal(section, line, pattern, entries);
  } else {
    skip(section, line, MitmModuleSkipReason::unreadable);
  }
}

}  // namespace veldra
