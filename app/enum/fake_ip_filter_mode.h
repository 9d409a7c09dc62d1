#pragma once
#include "base/enum_table.h"

namespace veldra {

// How the fake-IP filter entries apply (with rule they are rule lines).
enum class FakeIpFilterMode { blacklist, whitelist, rule };

template <>
struct EnumNames<FakeIpFilterMode> {
  static constexpr std::array<std::pair<FakeIpFilterMode, std::string_view>, 3> table{{
      {FakeIpFilterMode::blacklist, "blacklist"},
      {FakeIpFilterMode::whitelist, "whitelist"},
      {FakeIpFilterMode::rule, "rule"},
  }};
};

}  // namespace veldra
