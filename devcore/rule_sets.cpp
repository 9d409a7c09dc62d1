#include "rule_sets.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <algorithm>

#include "config_files.h"

namespace veldra::devcore {

namespace {

const QByteArray kCompiledHeader = "VELDRACore compiled rule set 1\n";

bool isCidr(const QString& entry) {
  if (entry.contains('/')) {
    const auto subnet = QHostAddress::parseSubnet(entry);
    return !subnet.first.isNull();
  }
  return !QHostAddress(entry).isNull();
}

bool isDomain(const QString& entry) {
  static const QRegularExpression pattern(QStringLiteral(R"(^(\+\.|\*\.|\.)?([A-Za-z0-9_*-]+\.)*[A-Za-z0-9_*-]+$)"));
  return pattern.match(entry).hasMatch();
}

QStringList textEntries(const QByteArray& bytes) {
  QStringList out;
  for (const QString& raw : QString::fromUtf8(bytes).split('\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    out << line;
  }
  return out;
}

}  // namespace

QString behaviorOf(const QStringList& entries) {
  if (entries.isEmpty()) return QStringLiteral("classical");
  if (std::all_of(entries.begin(), entries.end(), isCidr)) return QStringLiteral("ipcidr");
  if (std::all_of(entries.begin(), entries.end(), isDomain)) return QStringLiteral("domain");
  return QStringLiteral("classical");
}

RuleSet readRuleSet(const QByteArray& bytes) {
  RuleSet set;
  if (bytes.startsWith(kCompiledHeader)) {
    QStringList lines = QString::fromUtf8(bytes.mid(kCompiledHeader.size())).split('\n', Qt::SkipEmptyParts);
    if (lines.isEmpty() || (lines[0] != "domain" && lines[0] != "ipcidr")) {
      throw CoreError{"rule_set_invalid", "the compiled rule set is damaged"};
    }
    set.format = QStringLiteral("mrs");
    set.behavior = lines.takeFirst();
    set.entries = lines;
    return set;
  }
  if (bytes.contains('\0')) throw CoreError{"rule_set_invalid", "the rule set is binary and not in a format this core reads"};
  Json doc;
  bool yaml = true;
  try {
    doc = parseYaml(bytes, "rule_set_invalid");
  } catch (const CoreError&) {
    yaml = false;  // plain text lines need not be valid YAML
  }
  if (yaml && doc.is_object()) {
    if (!doc.contains("payload")) throw CoreError{"rule_set_invalid", "the YAML rule set has no \"payload\" list"};
    const Json& payload = doc["payload"];
    if (!payload.is_null() && !payload.is_array()) {
      throw CoreError{"rule_set_invalid", "the \"payload\" of the rule set is not a list"};
    }
    for (const auto& e : payload.is_array() ? payload : Json::array()) {
      if (e.is_string()) {
        set.entries << q(e).trimmed();
      } else if (e.is_number_integer()) {
        set.entries << QString::number(e.get<long long>());
      } else {
        throw CoreError{"rule_set_invalid", "a \"payload\" entry is not text"};
      }
    }
    set.format = QStringLiteral("yaml");
  } else {
    set.entries = textEntries(bytes);
    set.format = QStringLiteral("text");
  }
  set.behavior = behaviorOf(set.entries);
  return set;
}

QByteArray compiledRuleSet(const QString& behavior, const QStringList& entries) {
  QStringList sorted = entries;
  sorted.sort();
  sorted.removeDuplicates();
  return kCompiledHeader + behavior.toUtf8() + "\n" + sorted.join('\n').toUtf8() + (sorted.isEmpty() ? "" : "\n");
}

QString dumpRuleSet(const RuleSet& set) { return set.entries.join('\n'); }

}  // namespace veldra::devcore
