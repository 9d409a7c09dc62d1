/*
 * Lists the built-in rule targets and offers their keywords as ordered lists and as sets for
 * membership tests. The lists and sets build on one another: the keywords fill baseTargetNames,
 * and ruleTargetNames adds "GLOBAL" to that. Each is made on first use and then shared by
 * reference.
 */
#pragma once
#include "base/enum_table.h"
#include <QSet>
#include <QStringList>

namespace veldra {

// Built-in rule targets; each carries the keyword a rule line uses.
enum class RuleTarget { DIRECT, REJECT, REJECT_DROP, PASS, PASS_RULE, COMPATIBLE };

template <>
struct EnumNames<RuleTarget> {
  static constexpr std::array<std::pair<RuleTarget, std::string_view>, 6> table{{
      {RuleTarget::DIRECT, "DIRECT"},
      {RuleTarget::REJECT, "REJECT"},
      {RuleTarget::REJECT_DROP, "REJECT_DROP"},
      {RuleTarget::PASS, "PASS"},
      {RuleTarget::PASS_RULE, "PASS_RULE"},
      {RuleTarget::COMPATIBLE, "COMPATIBLE"},
  }};
};

constexpr std::string_view ruleTargetKeyword(RuleTarget t) {
  // Same order as the enumerators. Only REJECT_DROP and PASS_RULE differ from their identifiers,
  // by the hyphen.
  constexpr std::array<std::string_view, 6> keywords{"DIRECT", "REJECT", "REJECT-DROP", "PASS", "PASS-RULE", "COMPATIBLE"};
  return keywords[enumIndex(t)];
}

// The six keywords in declaration order.
inline const QStringList& baseTargetNames() {
  static const QStringList names = [] {
    QStringList out;
    for (const auto& [v, name] : EnumNames<RuleTarget>::table) {
      const auto k = ruleTargetKeyword(v);
      out.push_back(QString::fromLatin1(k.data(), static_cast<qsizetype>(k.size())));
    }
    return out;
  }();
  return names;
}
inline const QSet<QString>& baseTargets() {
  // Taking begin and end from two calls works because both return the same static list; a list
  // returned by value would give iterators of two different objects.
  static const QSet<QString> set(baseTargetNames().begin(), baseTargetNames().end());
  return set;
}
// The base targets followed by "GLOBAL".
inline const QStringList& ruleTargetNames() {
  static const QStringList names = baseTargetNames() + QStringList{QStringLiteral("GLOBAL")};
  return names;
}
inline const QSet<QString>& ruleTargets() {
  static const QSet<QString> set(ruleTargetNames().begin(), ruleTargetNames().end());
  return set;
}

}  // namespace veldra
