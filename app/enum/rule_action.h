/*
 * Gives each rule type two spellings and a set of flags that say how its rule line is read. The
 * EnumNames table holds the underscore identifier, while kRuleActionInfo holds the hyphenated
 * keyword and the flags, matched to the enumerator by position. The small accessors all go through
 * ruleActionInfo, so a new flag needs a column there and one accessor. The reverse lookup and the
 * list of addable types walk the EnumNames table and ask ruleActionInfo about each entry, so both
 * tables have to cover the same types.
 */
#pragma once
#include "base/enum_table.h"
#include <QStringList>
#include <vector>

namespace veldra {

// The rule types. Rule records store the identifier ("DOMAIN_SUFFIX"); rule lines
// start with the keyword ("DOMAIN-SUFFIX").
enum class RuleAction { DOMAIN, DOMAIN_SUFFIX, DOMAIN_KEYWORD, DOMAIN_REGEX, DOMAIN_WILDCARD, GEOSITE, IP_CIDR, IP_CIDR6, IP_SUFFIX, IP_ASN, GEOIP, SRC_GEOIP, SRC_IP_ASN, SRC_IP_CIDR, SRC_IP_SUFFIX, DST_PORT, SRC_PORT, IN_PORT, IN_TYPE, IN_USER, IN_NAME, REMATCH_NAME, PROCESS_PATH, PROCESS_PATH_REGEX, PROCESS_PATH_WILDCARD, PROCESS_NAME, PROCESS_NAME_REGEX, PROCESS_NAME_WILDCARD, UID, NETWORK, DSCP, RULE_SET, AND, OR, NOT, SUB_RULE, MATCH };

// The identifiers differ from the keywords only in the separator, "IP_CIDR6" here and "IP-CIDR6"
// in kRuleActionInfo. The length 37 is written out, so a new type has to raise it in both tables.
// Raising it without adding a row still compiles and leaves a last pair of DOMAIN with an empty
// name.
template <>
struct EnumNames<RuleAction> {
  static constexpr std::array<std::pair<RuleAction, std::string_view>, 37> table{{
      {RuleAction::DOMAIN, "DOMAIN"},
      {RuleAction::DOMAIN_SUFFIX, "DOMAIN_SUFFIX"},
      {RuleAction::DOMAIN_KEYWORD, "DOMAIN_KEYWORD"},
      {RuleAction::DOMAIN_REGEX, "DOMAIN_REGEX"},
      {RuleAction::DOMAIN_WILDCARD, "DOMAIN_WILDCARD"},
      {RuleAction::GEOSITE, "GEOSITE"},
      {RuleAction::IP_CIDR, "IP_CIDR"},
      {RuleAction::IP_CIDR6, "IP_CIDR6"},
      {RuleAction::IP_SUFFIX, "IP_SUFFIX"},
      {RuleAction::IP_ASN, "IP_ASN"},
      {RuleAction::GEOIP, "GEOIP"},
      {RuleAction::SRC_GEOIP, "SRC_GEOIP"},
      {RuleAction::SRC_IP_ASN, "SRC_IP_ASN"},
      {RuleAction::SRC_IP_CIDR, "SRC_IP_CIDR"},
      {RuleAction::SRC_IP_SUFFIX, "SRC_IP_SUFFIX"},
      {RuleAction::DST_PORT, "DST_PORT"},
      {RuleAction::SRC_PORT, "SRC_PORT"},
      {RuleAction::IN_PORT, "IN_PORT"},
      {RuleAction::IN_TYPE, "IN_TYPE"},
      {RuleAction::IN_USER, "IN_USER"},
      {RuleAction::IN_NAME, "IN_NAME"},
      {RuleAction::REMATCH_NAME, "REMATCH_NAME"},
      {RuleAction::PROCESS_PATH, "PROCESS_PATH"},
      {RuleAction::PROCESS_PATH_REGEX, "PROCESS_PATH_REGEX"},
      {RuleAction::PROCESS_PATH_WILDCARD, "PROCESS_PATH_WILDCARD"},
      {RuleAction::PROCESS_NAME, "PROCESS_NAME"},
      {RuleAction::PROCESS_NAME_REGEX, "PROCESS_NAME_REGEX"},
      {RuleAction::PROCESS_NAME_WILDCARD, "PROCESS_NAME_WILDCARD"},
      {RuleAction::UID, "UID"},
      {RuleAction::NETWORK, "NETWORK"},
      {RuleAction::DSCP, "DSCP"},
      {RuleAction::RULE_SET, "RULE_SET"},
      {RuleAction::AND, "AND"},
      {RuleAction::OR, "OR"},
      {RuleAction::NOT, "NOT"},
      {RuleAction::SUB_RULE, "SUB_RULE"},
      {RuleAction::MATCH, "MATCH"},
  }};
};

struct RuleActionInfo {
  std::string_view keyword;      // text of the type in a rule line
  // True for the IP types without the SRC prefix, for GEOIP and for RULE_SET; the SRC types have
  // it false.
  bool hasParams;                // takes the src and no-resolve options
  // True for the three regex types, where a quantifier such as "a{1,3}" holds a comma, and for the
  // types that nest rules. A plain split at commas would cut such a payload apart.
  bool hasCommaPayload;          // the payload may contain commas
  // Each row that sets this also sets hasCommaPayload, because nested rules bring their own
  // commas.
  bool nestsRules;               // the payload holds nested rules
  // Decides membership of addedRuleActions; false for RULE_SET, SUB_RULE and MATCH.
  bool offeredForAddedRules;
};

// The rows carry no enumerator, so only their order links them to a type, and it must stay the
// declaration order of RuleAction. Two swapped rows would still compile and give both types the
// wrong keyword and flags.
inline constexpr std::array<RuleActionInfo, 37> kRuleActionInfo{{
      {"DOMAIN", false, false, false, true},
      {"DOMAIN-SUFFIX", false, false, false, true},
      {"DOMAIN-KEYWORD", false, false, false, true},
      {"DOMAIN-REGEX", false, true, false, true},
      {"DOMAIN-WILDCARD", false, false, false, true},
      {"GEOSITE", false, false, false, true},
      {"IP-CIDR", true, false, false, true},
      {"IP-CIDR6", true, false, false, true},
      {"IP-SUFFIX", true, false, false, true},
      {"IP-ASN", true, false, false, true},
      {"GEOIP", true, false, false, true},
      {"SRC-GEOIP", false, false, false, true},
      {"SRC-IP-ASN", false, false, false, true},
      {"SRC-IP-CIDR", false, false, false, true},
      {"SRC-IP-SUFFIX", false, false, false, true},
      {"DST-PORT", false, false, false, true},
      {"SRC-PORT", false, false, false, true},
      {"IN-PORT", false, false, false, true},
      {"IN-TYPE", false, false, false, true},
      {"IN-USER", false, false, false, true},
      {"IN-NAME", false, false, false, true},
      {"REMATCH-NAME", false, false, false, true},
      {"PROCESS-PATH", false, false, false, true},
      {"PROCESS-PATH-REGEX", false, true, false, true},
      {"PROCESS-PATH-WILDCARD", false, false, false, true},
      {"PROCESS-NAME", false, false, false, true},
      {"PROCESS-NAME-REGEX", false, true, false, true},
      {"PROCESS-NAME-WILDCARD", false, false, false, true},
      {"UID", false, false, false, true},
      {"NETWORK", false, false, false, true},
      {"DSCP", false, false, false, true},
      {"RULE-SET", true, false, false, false},
      {"AND", false, true, true, true},
      {"OR", false, true, true, true},
      {"NOT", false, true, true, true},
      {"SUB-RULE", false, true, true, false},
      {"MATCH", false, false, false, false},
}};

// The array access is not range checked, so `a` must be one of the declared enumerators.
constexpr const RuleActionInfo& ruleActionInfo(RuleAction a) { return kRuleActionInfo[enumIndex(a)]; }
constexpr std::string_view ruleActionKeyword(RuleAction a) { return ruleActionInfo(a).keyword; }
// The size is passed along because a string_view does not promise a terminating zero. Latin-1 is
// enough, as the keywords are plain ASCII.
inline QString ruleActionKeywordQ(RuleAction a) {
  const auto k = ruleActionKeyword(a);
  return QString::fromLatin1(k.data(), static_cast<qsizetype>(k.size()));
}
constexpr bool hasParams(RuleAction a) { return ruleActionInfo(a).hasParams; }
constexpr bool hasCommaPayload(RuleAction a) { return ruleActionInfo(a).hasCommaPayload; }
constexpr bool nestsRules(RuleAction a) { return ruleActionInfo(a).nestsRules; }

// The type whose rule-line keyword is exactly `keyword`.
inline std::optional<RuleAction> ruleActionFromKeyword(const QString& keyword) {
  for (const auto& [v, name] : EnumNames<RuleAction>::table) {
    // The comparison is case sensitive and wants the hyphenated form: "DOMAIN-SUFFIX" gives
    // DOMAIN_SUFFIX, while "DOMAIN_SUFFIX" and "domain-suffix" give nullopt.
    if (ruleActionKeywordQ(v) == keyword) return v;
  }
  return std::nullopt;
}

// Every type except MATCH, RULE_SET and SUB_RULE, in declaration order.
inline const std::vector<RuleAction>& addedRuleActions() {
  // Built on the first call and kept for the rest of the run, so callers may hold the reference.
  // It has 34 of the 37 types.
  static const std::vector<RuleAction> list = [] {
    std::vector<RuleAction> out;
    for (const auto& [v, name] : EnumNames<RuleAction>::table) {
      if (ruleActionInfo(v).offeredForAddedRules) out.push_back(v);
    }
    return out;
  }();
  return list;
}

}  // namespace veldra
