#pragma once
#include "base/enum_table.h"

namespace veldra {

// Platforms a feature is offered on.
enum class SupportPlatform { Windows };

template <>
struct EnumNames<SupportPlatform> {
  static constexpr std::array<std::pair<SupportPlatform, std::string_view>, 1> table{{
      {SupportPlatform::Windows, "Windows"},
  }};
};

}  // namespace veldra
