#pragma once
#include "base/enum_table.h"

namespace veldra {

// Result of the TUN authorisation: none and success authorise, later values are failures.
enum class AuthorizeCode { none, success, error, cancelled, unsafeHelperLocation };

template <>
struct EnumNames<AuthorizeCode> {
  static constexpr std::array<std::pair<AuthorizeCode, std::string_view>, 5> table{{
      {AuthorizeCode::none, "none"},
      {AuthorizeCode::success, "success"},
      {AuthorizeCode::error, "error"},
      {AuthorizeCode::cancelled, "cancelled"},
      {AuthorizeCode::unsafeHelperLocation, "unsafeHelperLocation"},
  }};
};

constexpr bool isAuthorized(AuthorizeCode code) {
  return code == AuthorizeCode::none || code == AuthorizeCode::success;
}

}  // namespace veldra
