#pragma once
#include "base/enum_table.h"
#include <QStringList>
#include <vector>

namespace veldra {

// The rule types. Rule records store the identifier ("DOMAIN_SUFFIX"); rule lines
// start with the keyword ("DOMAIN-SUFFIX").
enum class RuleAction { DOMAIN, DOMAIN_SUFFIX, DOMAIN_KEYWORD, DOMAIN_REGEX, DOMAIN_WILDCARD, GEOSITE, IP_CIDR, IP_CIDR6, IP_SUFFIX, IP_ASN, GEOIP, SRC_GEOIP, SRC_IP_ASN, SRC_IP_CIDR, SRC_IP_SUFFIX, DST_PORT, SRC_PORT, IN_PORT, IN_TYPE, IN_USER, IN_NAME, REMATCH_NAME, PROCESS_PATH, PROCESS_PATH_REGEX, PROCESS_PATH_WILDCARD, PROCESS_NAME, PROCESS_NAME_REGEX, PROCESS_NAME_WILDCARD, UID, NETWORK, DSCP, RULE_SET, AND, OR, NOT, SUB_RULE, MATCH };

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
  bool hasParams;                // takes the src and no-resolve options
  bool hasCommaPayload;          // the payload may contain commas
  bool nestsRules;               // the payload holds nested rules
  bool offeredForAddedRules;
  std::string_view descKey;      // message key of the description
  std::string_view descEnglish;  // its English text
};

inline constexpr std::array<RuleActionInfo, 37> kRuleActionInfo{{
      {"DOMAIN", false, false, false, true, "ruleActionDomainDesc", "Match the full domain"},
      {"DOMAIN-SUFFIX", false, false, false, true, "ruleActionDomainSuffixDesc", "Match a domain suffix"},
      {"DOMAIN-KEYWORD", false, false, false, true, "ruleActionDomainKeywordDesc", "Match a domain keyword"},
      {"DOMAIN-REGEX", false, true, false, true, "ruleActionDomainRegexDesc", "Match a domain regex"},
      {"DOMAIN-WILDCARD", false, false, false, true, "ruleActionDomainWildcardDesc", "Wildcard match; only * and ? are supported"},
      {"GEOSITE", false, false, false, true, "ruleActionGeositeDesc", "Match domains in Geosite"},
      {"IP-CIDR", true, false, false, true, "ruleActionIpCidrDesc", "Match an IP address range"},
      {"IP-CIDR6", true, false, false, true, "ruleActionIpCidr6Desc", "Match an IP address range; IP-CIDR6 is just an alias"},
      {"IP-SUFFIX", true, false, false, true, "ruleActionIpSuffixDesc", "Match an IP suffix range"},
      {"IP-ASN", true, false, false, true, "ruleActionIpAsnDesc", "Match the IP's ASN"},
      {"GEOIP", true, false, false, true, "ruleActionGeoipDesc", "Match the IP's country code"},
      {"SRC-GEOIP", false, false, false, true, "ruleActionSrcGeoipDesc", "Match the source IP's country code"},
      {"SRC-IP-ASN", false, false, false, true, "ruleActionSrcIpAsnDesc", "Match the source IP's ASN"},
      {"SRC-IP-CIDR", false, false, false, true, "ruleActionSrcIpCidrDesc", "Match a source IP address range"},
      {"SRC-IP-SUFFIX", false, false, false, true, "ruleActionSrcIpSuffixDesc", "Match a source IP suffix range"},
      {"DST-PORT", false, false, false, true, "ruleActionDstPortDesc", "Match the destination port range"},
      {"SRC-PORT", false, false, false, true, "ruleActionSrcPortDesc", "Match the source port range"},
      {"IN-PORT", false, false, false, true, "ruleActionInPortDesc", "Match the inbound port"},
      {"IN-TYPE", false, false, false, true, "ruleActionInTypeDesc", "Match the inbound type"},
      {"IN-USER", false, false, false, true, "ruleActionInUserDesc", "Match the inbound username; separate multiple usernames with /"},
      {"IN-NAME", false, false, false, true, "ruleActionInNameDesc", "Match the inbound name"},
      {"REMATCH-NAME", false, false, false, true, "ruleActionRematchNameDesc", "Match the rematch name; separate multiple names with /"},
      {"PROCESS-PATH", false, false, false, true, "ruleActionProcessPathDesc", "Match by the full process path"},
      {"PROCESS-PATH-REGEX", false, true, false, true, "ruleActionProcessPathRegexDesc", "Match by process path regex"},
      {"PROCESS-PATH-WILDCARD", false, false, false, true, "ruleActionProcessPathWildcardDesc", "Match by process path wildcard; only * and ? are supported"},
      {"PROCESS-NAME", false, false, false, true, "ruleActionProcessNameDesc", "Match by process name; matches the package name on Android"},
      {"PROCESS-NAME-REGEX", false, true, false, true, "ruleActionProcessNameRegexDesc", "Match by process name regex; matches the package name on Android"},
      {"PROCESS-NAME-WILDCARD", false, false, false, true, "ruleActionProcessNameWildcardDesc", "Match by process name wildcard; only * and ? are supported"},
      {"UID", false, false, false, true, "ruleActionUidDesc", "Match the Linux user ID"},
      {"NETWORK", false, false, false, true, "ruleActionNetworkDesc", "Match TCP or UDP"},
      {"DSCP", false, false, false, true, "ruleActionDscpDesc", "Match the DSCP mark (tproxy UDP inbound only)"},
      {"RULE-SET", true, false, false, false, "ruleActionRuleSetDesc", "Reference a rule set; requires rule-providers"},
      {"AND", false, true, true, true, "ruleActionAndDesc", "Logical rule AND"},
      {"OR", false, true, true, true, "ruleActionOrDesc", "Logical rule OR"},
      {"NOT", false, true, true, true, "ruleActionNotDesc", "Logical rule NOT"},
      {"SUB-RULE", false, true, true, false, "ruleActionSubRuleDesc", "Match into a sub-rule; mind the parentheses"},
      {"MATCH", false, false, false, false, "ruleActionMatchDesc", "Match all requests, no conditions needed"},
}};

constexpr const RuleActionInfo& ruleActionInfo(RuleAction a) { return kRuleActionInfo[enumIndex(a)]; }
constexpr std::string_view ruleActionKeyword(RuleAction a) { return ruleActionInfo(a).keyword; }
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
    if (ruleActionKeywordQ(v) == keyword) return v;
  }
  return std::nullopt;
}

// Every type except MATCH, RULE_SET and SUB_RULE, in declaration order.
inline const std::vector<RuleAction>& addedRuleActions() {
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
