#pragma once
// The operating system's code for a key given as a USB HID usage (page × 65536 + usage):
// an X keysym on Linux, a virtual-key code on Windows. None for keys without one.

#include <cstdint>
#include <optional>

namespace veldra::platform {

std::optional<uint32_t> hotKeyPlatformCode(int64_t hidUsage);

}  // namespace veldra::platform
