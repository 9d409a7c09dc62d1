/*
 * Names the reasons for refusing a rule payload and pairs each with a message key and an English
 * text.
 */
#pragma once
#include "base/enum_table.h"

namespace veldra {

// Why a rule payload was refused.
enum class RulePayloadError { network, numberRange, dscpRange };

template <>
struct EnumNames<RulePayloadError> {
  static constexpr std::array<std::pair<RulePayloadError, std::string_view>, 3> table{{
      {RulePayloadError::network, "network"},
      {RulePayloadError::numberRange, "numberRange"},
      {RulePayloadError::dscpRange, "dscpRange"},
  }};
};

struct RulePayloadErrorMessage {
  std::string_view key;
  std::string_view english;
};
// The messages are picked by position, so their order must follow the enumerators: dscpRange is
// third and gives "invalidDscpContent".
constexpr RulePayloadErrorMessage rulePayloadErrorMessage(RulePayloadError e) {
  constexpr std::array<RulePayloadErrorMessage, 3> messages{{
      {"invalidNetworkContent", "Only tcp or udp is supported"},
      {"invalidRangeContent", "Enter numbers or ranges such as 80 or 8000-9000, separated by /"},
      {"invalidDscpContent", "A DSCP mark cannot exceed 63"},
  }};
  return messages[enumIndex(e)];
}

}  // namespace veldra
