#pragma once
#include "base/enum_table.h"

namespace veldra {

// The two feeds of the requests screen.
enum class RequestFeed { recent, live };

template <>
struct EnumNames<RequestFeed> {
  static constexpr std::array<std::pair<RequestFeed, std::string_view>, 2> table{{
      {RequestFeed::recent, "recent"},
      {RequestFeed::live, "live"},
  }};
};

}  // namespace veldra
