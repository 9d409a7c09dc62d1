#pragma once
// The rule list as editable text: a YAML block list, one rule line per item. Decoding is
// loose (missing dashes, comments, a "rules:" header) and keeps the ids of unchanged rules.

#include <QList>
#include <QString>

#include "base/exceptions.h"
#include "models/rule.h"

namespace veldra {

// A line whose first field is not a rule type; `line` is 1-based.
class RuleLineException : public AppException {
 public:
  explicit RuleLineException(int line)
      : AppException(QStringLiteral("Line %1 does not start with a supported rule type").arg(line)), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

struct DecodedRule {
  int line = 0;
  Rule rule;
  QString text;  // the rule line as written
  bool operator==(const DecodedRule&) const = default;
};

QString encodeRuleList(const QList<Rule>& rules);
// Throws RuleLineException; returns nothing decoded then.
QList<DecodedRule> decodeRuleList(const QString& text, const QList<Rule>& existing);

// The item text of one rule line: single-quoted when plain YAML would misread it.
QString ruleScalar(const QString& text);
// The rule line one trimmed text line holds.
QString ruleTextOfLine(const QString& line);

}  // namespace veldra
