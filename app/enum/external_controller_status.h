#pragma once
#include "base/enum_table.h"

namespace veldra {

// The external controller switch. Each value carries its controller address, which is
// also its wire text: closed is the empty text.
enum class ExternalControllerStatus { close, open };

template <>
struct EnumNames<ExternalControllerStatus> {
  static constexpr std::array<std::pair<ExternalControllerStatus, std::string_view>, 2> table{{
      {ExternalControllerStatus::close, ""},
      {ExternalControllerStatus::open, "127.0.0.1:9090"},
  }};
  static constexpr std::array<std::string_view, 2> names{
      "close", "open"};
};

inline QString externalControllerAddress(ExternalControllerStatus s) { return wireNameQ(s); }

}  // namespace veldra
