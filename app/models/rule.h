#pragma once
// A routing rule and its one-line text form ("TYPE,payload,target[,src][,no-resolve]"),
// which the compiled configuration, the rule list editor and the reference tracking share.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "base/json.h"
#include "enum/rule_action.h"
#include "enum/rule_payload_error.h"

namespace veldra {

class AppLocalizations;

struct Rule {
  qint64 id = -1;  // -1: not saved yet
  std::optional<qint64> profileId;
  RuleAction ruleAction = RuleAction::DOMAIN;
  std::optional<QString> content;
  std::optional<QString> ruleTarget;
  std::optional<QString> ruleProvider;
  std::optional<QString> subRule;
  bool noResolve = false;
  bool src = false;
  std::optional<QString> order;

  // Out of line: inlined, copies, moves and comparisons were KBs of code in every user.
  Rule();
  Rule(const Rule&);
  Rule(Rule&&) noexcept;
  Rule& operator=(const Rule&);
  Rule& operator=(Rule&&) noexcept;
  ~Rule();
  bool operator==(const Rule&) const;

  // Never fails. Without `id` the rule takes a fresh snowflake id; pass 0 to only inspect.
  static Rule parse(const QString& text, std::optional<qint64> id = std::nullopt);
  // The blank rule a new rule starts from.
  static Rule init();

  // The payload the line carries: the provider for RULE-SET, none for MATCH, else content.
  std::optional<QString> payload() const;
  // The target the line carries: subRule for SUB-RULE, else ruleTarget.
  std::optional<QString> target() const;

  QString rawValue() const;
  std::optional<RulePayloadError> payloadError() const;
  // A comma the line cannot carry: the payload of its type is one field, so the comma would
  // split it into a different payload and target. Number ranges take commas (printed as "/").
  bool payloadCommaRefused() const;
  QStringList searchFields() const;
  // Unchanged when it has an order key; else with the key right before `firstKey`.
  Rule autoOrder(const std::optional<QString>& firstKey) const;

  // Written, never read back; no profile id.
  Json toJson() const;
  QString toString() const;
};

// The numbers of a list of numbers and ranges ("80/443", "8000-9000"); none when invalid.
std::optional<QList<qint64>> parseRuleRanges(const QString& text);

// The message the rule editors show for a payload error.
QString rulePayloadErrorText(RulePayloadError error, const AppLocalizations& l10n);
// What the rule editors show beside the payload: a refused comma, else the payload error.
std::optional<QString> rulePayloadIssueText(const Rule& rule, const AppLocalizations& l10n);
// The message for a comma the payload cannot hold.
QString ruleCommaText();

// Whether every field of a rule line lands in its rule. A field the parser drops (an unknown
// option, the rest of a payload split at a comma) would change the rule without a word.
bool ruleLineReadsBack(const QString& line);

// The target of the last MATCH line with a non-empty target, or none.
std::optional<QString> lastMatchTarget(const QStringList& ruleLines);

}  // namespace veldra
