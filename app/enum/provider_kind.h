#pragma once
#include "base/enum_table.h"

namespace veldra {

// Kind of an external provider.
enum class ProviderKind { proxy, rule };

template <>
struct EnumNames<ProviderKind> {
  static constexpr std::array<std::pair<ProviderKind, std::string_view>, 2> table{{
      {ProviderKind::proxy, "proxy"},
      {ProviderKind::rule, "rule"},
  }};
};

}  // namespace veldra
