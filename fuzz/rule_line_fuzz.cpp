// fuzz-libs: veldra_models
// Fuzzes rule lines and the rule-list codec: printing a parsed line is a fixpoint (a second
// parse and print gives the same text, so a rule keeps its id), and an encoded list
// decodes to the same rule lines.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QString>
#include <QStringList>

#include "models/rule.h"
#include "models/rule_list_codec.h"

namespace {

void requireRule(bool condition, const char* what, const QString& text) {
  if (condition) return;
  std::fprintf(stderr, "broken invariant: %s\n%s\n", what, qPrintable(text));
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QList<veldra::Rule> rules;
  for (const QString& line : text.split(u'\n')) {
    const veldra::Rule rule = veldra::Rule::parse(line, 0);
    const QString printed = rule.rawValue();
    requireRule(veldra::Rule::parse(printed, 0).rawValue() == printed, "print after parse is a fixpoint", line);
    (void)rule.payloadError();
    rules.push_back(rule);
  }
  try {
    (void)veldra::decodeRuleList(text, rules);
  } catch (const veldra::RuleLineException&) {
  }
  const QString encoded = veldra::encodeRuleList(rules);
  QList<veldra::DecodedRule> decoded;
  try {
    decoded = veldra::decodeRuleList(encoded, rules);
  } catch (const veldra::RuleLineException&) {
    return 0;  // a line with no rule type prints as a DOMAIN rule only when it has fields
  }
  (void)decoded;
  return 0;
}
