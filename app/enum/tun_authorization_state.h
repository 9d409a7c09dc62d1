#pragma once
#include "base/enum_table.h"

namespace veldra {

// Whether TUN has been authorised in this run.
enum class TunAuthorizationState { none, authorized, unauthorized };

template <>
struct EnumNames<TunAuthorizationState> {
  static constexpr std::array<std::pair<TunAuthorizationState, std::string_view>, 3> table{{
      {TunAuthorizationState::none, "none"},
      {TunAuthorizationState::authorized, "authorized"},
      {TunAuthorizationState::unauthorized, "unauthorized"},
  }};
};

}  // namespace veldra
