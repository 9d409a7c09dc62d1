#pragma once
// Windows Smart App Control state, read from the local machine's code-integrity policy.
// Qt-free platform unit; other systems have no such control and report unknown.

#include <cstdint>
#include <optional>

namespace veldra {

enum class SmartAppControlState { off, on, evaluation, unknown };

// 0 off, 1 on, 2 evaluation; any other value, or none, unknown.
SmartAppControlState smartAppControlStateFromValue(std::optional<std::uint32_t> value);

// Reads "VerifiedAndReputablePolicyState" under
// HKLM\SYSTEM\CurrentControlSet\Control\CI\Policy; unknown when it cannot be read.
SmartAppControlState readSmartAppControlState();

}  // namespace veldra
