#pragma once
#include "base/enum_table.h"

namespace veldra {

// Payload kind of a rule provider; the names are also the core texts.
enum class RuleProviderBehavior { domain, ipcidr, classical };

template <>
struct EnumNames<RuleProviderBehavior> {
  static constexpr std::array<std::pair<RuleProviderBehavior, std::string_view>, 3> table{{
      {RuleProviderBehavior::domain, "domain"},
      {RuleProviderBehavior::ipcidr, "ipcidr"},
      {RuleProviderBehavior::classical, "classical"},
  }};
};

}  // namespace veldra
