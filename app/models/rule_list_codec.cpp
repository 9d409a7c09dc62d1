#include "models/rule_list_codec.h"

#include <QHash>
#include <QRegularExpression>

#include "base/plain_yaml.h"

namespace veldra {

namespace {

// "rules:" with an ASCII or full-width colon.
const QRegularExpression& rulesHeader() {
  static const QRegularExpression re(QStringLiteral("^rules\\s*[:\uFF1A]$"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

std::optional<Json> loadScalar(const QString& text) {
  try {
    return loadPlainYaml(text);
  } catch (const YamlException&) {
    return std::nullopt;
  }
}

Rule ruleAt(const QString& ruleLine, int lineNumber, QHash<QString, QList<qint64>>& ids) {
  const QString head = ruleLine.section(QLatin1Char(','), 0, 0).trimmed().toUpper();
  if (!ruleActionFromKeyword(head)) throw RuleLineException(lineNumber);
  Rule rule = Rule::parse(ruleLine);
  auto it = ids.find(rule.rawValue());
  if (it != ids.end() && !it->isEmpty()) rule.id = it->takeFirst();
  return rule;
}

}  // namespace

QString ruleScalar(const QString& text) {
  if (text.contains(QStringLiteral(": ")) || text.contains(QStringLiteral(" #")) || text.endsWith(QLatin1Char(':'))) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
  }
  return text;
}

QString encodeRuleList(const QList<Rule>& rules) {
  QString out;
  for (const auto& r : rules) out += QStringLiteral("- ") + ruleScalar(r.rawValue()) + QLatin1Char('\n');
  return out;
}

QString ruleTextOfLine(const QString& line) {
  QString rest = line;
  if (rest.startsWith(QLatin1Char('-'))) {
    rest = rest.mid(1);
    qsizetype i = 0;
    while (i < rest.size() && rest[i].isSpace()) ++i;
    rest = rest.mid(i);
  }
  if (rest.startsWith(QLatin1Char('\'')) || rest.startsWith(QLatin1Char('"'))) {
    const auto value = loadScalar(rest);
    if (value && value->is_string()) return fromStd(value->get<std::string>());
    return rest;
  }
  const auto comment = rest.indexOf(QStringLiteral(" #"));
  if (comment >= 0) {
    QString cut = rest.left(comment);
    while (!cut.isEmpty() && cut.back().isSpace()) cut.chop(1);
    return cut;
  }
  return rest;
}

QList<DecodedRule> decodeRuleList(const QString& text, const QList<Rule>& existing) {
  QHash<QString, QList<qint64>> ids;
  for (const auto& r : existing) ids[r.rawValue()].append(r.id);
  QList<DecodedRule> out;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || rulesHeader().match(line).hasMatch()) continue;
    const int number = static_cast<int>(i + 1);
    const QString ruleLine = ruleTextOfLine(line);
    out.append(DecodedRule{number, ruleAt(ruleLine, number, ids), ruleLine});
  }
  return out;
}

}  // namespace veldra
