#include "orvia_ui/runtime/desktop_portal.h"

namespace orvia::platform {

// Windows has no desktop portal: the registry value is read instead (appearance_platform_win.cpp).
std::unique_ptr<PortalSetting> followPortalColorScheme(const std::string&, std::function<void(std::optional<bool>)>) {
  return nullptr;
}

std::unique_ptr<PortalSetting> followPortalTextScale(const std::string&, std::function<void(std::optional<double>)>) {
  return nullptr;
}

}  // namespace orvia::platform
