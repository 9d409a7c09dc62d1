#pragma once
#include "base/enum_table.h"

namespace veldra {

// Where a profile comes from.
enum class ProfileType { file, url, custom };

template <>
struct EnumNames<ProfileType> {
  static constexpr std::array<std::pair<ProfileType, std::string_view>, 3> table{{
      {ProfileType::file, "file"},
      {ProfileType::url, "url"},
      {ProfileType::custom, "custom"},
  }};
};

}  // namespace veldra
