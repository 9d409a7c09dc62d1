#pragma once
#include "base/enum_table.h"

namespace veldra {

// File format of a rule provider; the names are also the core texts.
enum class RuleProviderFormat { yaml, text, mrs };

template <>
struct EnumNames<RuleProviderFormat> {
  static constexpr std::array<std::pair<RuleProviderFormat, std::string_view>, 3> table{{
      {RuleProviderFormat::yaml, "yaml"},
      {RuleProviderFormat::text, "text"},
      {RuleProviderFormat::mrs, "mrs"},
  }};
};

}  // namespace veldra
