// Routing rules of modules: the core takes a subset of rule types, and a module may only route
// to DIRECT or reject. A rejected URL regular expression becomes a URL rewrite.
#include <QHostAddress>
#include <QRegularExpression>

#include "mitm/module_tables.h"
#include "mitm/module_translator.h"

namespace veldra {

using namespace Qt::StringLiterals;

using namespace mitm;

namespace {

// Logical rules nest through parentheses; deeper nesting than any real rule is refused, so
// that a crafted line cannot exhaust the stack.
constexpr int kMaxRuleDepth = 32;

QStringList splitRule(const QString& text, bool logical) {
  QStringList parts;
  QString part;
  bool inQuote = false;
  int depth = 0;
  for (const QChar c : text) {
    if (c == u'"') {
      inQuote = !inQuote;
    } else if (logical && !inQuote && c == u'(') {
      ++depth;
    } else if (logical && !inQuote && c == u')') {
      --depth;
    } else if (c == u',' && !inQuote && depth == 0) {
      parts << part.trimmed();
      part.clear();
      continue;
    }
    part += c;
  }
  parts << part.trimmed();
  return parts;
}

bool isLogical(const QString& upper) { return upper == u"AND" || upper == u"OR" || upper == u"NOT"; }

QString headOf(const QString& text) {
  const qsizetype comma = text.indexOf(u',');
  return (comma < 0 ? text : text.left(comma)).trimmed().toUpper();
}

std::optional<QStringList> operands(const QString& value) {
  const QString v = value.trimmed();
  if (v.size() < 2 || !v.startsWith(u'(') || !v.endsWith(u')')) return std::nullopt;
  QStringList out;
  for (const QString& part : splitRule(v.mid(1, v.size() - 2), true)) {
    if (part.size() < 2 || !part.startsWith(u'(') || !part.endsWith(u')')) return std::nullopt;
    out << part.mid(1, part.size() - 2);
  }
  if (out.isEmpty()) return std::nullopt;
  return out;
}

std::optional<QString> coreType(const QString& type) {
  static const std::pair<const char*, const char*> table[] = {
      {"DOMAIN", "DOMAIN"},       {"DOMAIN-SUFFIX", "DOMAIN-SUFFIX"}, {"DOMAIN-KEYWORD", "DOMAIN-KEYWORD"},
      {"DOMAIN-WILDCARD", "DOMAIN-WILDCARD"}, {"IP-CIDR", "IP-CIDR"}, {"IP-CIDR6", "IP-CIDR6"},
      {"SRC-IP", "SRC-IP-CIDR"},  {"SRC-IP-CIDR", "SRC-IP-CIDR"},     {"DEST-PORT", "DST-PORT"},
      {"DST-PORT", "DST-PORT"},   {"SRC-PORT", "SRC-PORT"},           {"IN-PORT", "IN-PORT"},
      {"PROCESS-NAME", "PROCESS-NAME"},
  };
  for (const auto& [from, to] : table) {
    if (type == QLatin1String(from)) return QString::fromLatin1(to);
  }
  return std::nullopt;
}

bool isIpv4(const QString& text) {
  const QStringList parts = text.split(u'.');
  if (parts.size() != 4) return false;
  for (const QString& p : parts) {
    if (p.isEmpty() || p.size() > 3 || (p.size() > 1 && p.front() == u'0')) return false;
    for (const QChar c : p) {
      if (c < u'0' || c > u'9') return false;
    }
    if (p.toInt() > 255) return false;
  }
  return true;
}

bool isIpv6(const QString& text) {
  if (!text.contains(u':')) return false;
  QHostAddress address;
  return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

std::optional<QString> cidr(const QString& text) {
  if (text.contains(u'%')) return std::nullopt;
  const qsizetype slash = text.indexOf(u'/');
  const QString address = slash < 0 ? text : text.left(slash);
  const bool v4 = isIpv4(address);
  if (!v4 && !isIpv6(address)) return std::nullopt;
  const int max = v4 ? 32 : 128;
  int prefix = max;
  if (slash >= 0) {
    bool ok = false;
    prefix = text.mid(slash + 1).toInt(&ok, 10);
    if (!ok) return std::nullopt;
  }
  if (prefix < 0 || prefix > max) return std::nullopt;
  return address + u'/' + QString::number(prefix);
}

bool validPorts(const QString& text) {
  static const QRegularExpression ports =
      ecmaPattern(QStringLiteral("^[0-9]{1,5}(-[0-9]{1,5})?(/[0-9]{1,5}(-[0-9]{1,5})?)*$"));
  if (!ports.match(text).hasMatch()) return false;
  for (const QString& range : text.split(u'/')) {
    for (const QString& number : range.split(u'-')) {
      if (number.toInt() > 65535) return false;
    }
  }
  return true;
}

}  // namespace

QStringList mitm::ruleParts(const QString& line) { return splitRule(line, isLogical(headOf(line))); }

void MitmModuleParser::readRule(const QString& section, const QString& line, const std::optional<QString>& shown) {
  const QString recorded = shown.value_or(line);
  const QStringList parts = ruleParts(line);
  const QString type = parts[0].toUpper();
  const std::optional<QString> policy =
      parts.size() >= 3 ? std::optional<QString>(parts[2].toUpper()) : std::nullopt;
  if (type == u"URL-REGEX") {
    const auto action = policy ? rejectAction(*policy) : std::nullopt;
    if (!action) return skip(section, recorded, MitmModuleSkipReason::policy);
    out_.urlRewrite << field(unquote(parts[1])) + u' ' + *action;
    return;
  }
  QString target;
  if (policy == u"DIRECT") target = QStringLiteral("DIRECT");
  else if (policy == u"REJECT-DROP") target = QStringLiteral("REJECT-DROP");
  else if (policy && rejectAction(*policy)) target = QStringLiteral("REJECT");
  else return skip(section, recorded, MitmModuleSkipReason::policy);
  const auto rule = translateRule(parts[0], parts[1], parts.mid(3));
  if (!rule) return skip(section, recorded, MitmModuleSkipReason::rule);
  out_.rules << rule->text + u',' + target + (rule->noResolve ? QStringLiteral(",no-resolve") : QString());
}

std::optional<MitmModuleParser::TranslatedRule> MitmModuleParser::translateRule(const QString& type,
                                                                                const QString& value,
                                                                                const QStringList& options,
                                                                                bool nested, int depth) const {
  static const QRegularExpression domain = ecmaPattern(QStringLiteral("^[^\\s,()]+$"));
  const QString t = type.trimmed().toUpper();
  if (isLogical(t)) {
    if (depth >= kMaxRuleDepth) return std::nullopt;
    const auto ops = operands(value);
    if (!ops || (t == u"NOT" && ops->size() != 1)) return std::nullopt;
    QStringList translated;
    for (const QString& op : *ops) {
      const QStringList parts = splitRule(op, isLogical(headOf(op)));
      const auto rule = translateRule(parts[0], parts.size() > 1 ? parts[1] : QString(), {}, true, depth + 1);
      if (!rule) return std::nullopt;
      translated << u'(' + rule->text + u')';
    }
    return TranslatedRule{t + u",("_s + translated.join(u',') + u')', false};
  }
  if (t == u"PROTOCOL") {
    if (!nested) return std::nullopt;
    const QString protocol = value.trimmed().toUpper();
    if (protocol == u"TCP") return TranslatedRule{QStringLiteral("NETWORK,TCP"), false};
    if (protocol == u"UDP" || protocol == u"QUIC") return TranslatedRule{QStringLiteral("NETWORK,UDP"), false};
    return std::nullopt;
  }
  const auto core = coreType(t);
  if (!core) return std::nullopt;
  QString v = unquote(value.trimmed());
  if (core->startsWith(QLatin1String("DOMAIN"))) {
    if (!domain.match(v).hasMatch()) return std::nullopt;
  } else if (*core == u"IP-CIDR" || *core == u"IP-CIDR6" || *core == u"SRC-IP-CIDR") {
    const auto c = cidr(v);
    if (!c) return std::nullopt;
    v = *c;
  } else if (*core == u"DST-PORT" || *core == u"SRC-PORT" || *core == u"IN-PORT") {
    if (!validPorts(v)) return std::nullopt;
  } else if (v.isEmpty() || v.contains(u',')) {  // PROCESS-NAME
    return std::nullopt;
  }
  bool noResolve = false;
  if (core->startsWith(QLatin1String("IP-CIDR"))) {
    for (const QString& o : options) noResolve = noResolve || o.toLower() == u"no-resolve";
  }
  return TranslatedRule{*core + u',' + v, noResolve};
}

}  // namespace veldra
