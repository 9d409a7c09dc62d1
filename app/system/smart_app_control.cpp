/*
 * Maps the raw policy number to a state; a missing or unfamiliar number becomes unknown, so
 * callers need no separate error path.
 */
#include "system/smart_app_control.h"

namespace veldra {

SmartAppControlState smartAppControlStateFromValue(std::optional<std::uint32_t> value) {
  if (!value) return SmartAppControlState::unknown;
  switch (*value) {
    case 0: return SmartAppControlState::off;
    case 1: return SmartAppControlState::on;
    case 2: return SmartAppControlState::evaluation;
    default: return SmartAppControlState::unknown;
  }
}

}  // namespace veldra
