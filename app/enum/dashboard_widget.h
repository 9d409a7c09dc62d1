#pragma once
#include "base/enum_table.h"
#include "enum/support_platform.h"
#include <span>

namespace veldra {

// Dashboard cards; each carries the platforms it is offered on (every card on Windows).
enum class DashboardWidget { currentOutbound, networkSpeed, outboundMode, vpnButton, networkTakeover, serviceStatus, profiles, proxyGroups, connectionStats, intranetIp, memoryInfo };

template <>
struct EnumNames<DashboardWidget> {
  static constexpr std::array<std::pair<DashboardWidget, std::string_view>, 11> table{{
      {DashboardWidget::currentOutbound, "currentOutbound"},
      {DashboardWidget::networkSpeed, "networkSpeed"},
      {DashboardWidget::outboundMode, "outboundMode"},
      {DashboardWidget::vpnButton, "vpnButton"},
      {DashboardWidget::networkTakeover, "networkTakeover"},
      {DashboardWidget::serviceStatus, "serviceStatus"},
      {DashboardWidget::profiles, "profiles"},
      {DashboardWidget::proxyGroups, "proxyGroups"},
      {DashboardWidget::connectionStats, "connectionStats"},
      {DashboardWidget::intranetIp, "intranetIp"},
      {DashboardWidget::memoryInfo, "memoryInfo"},
  }};
};

inline std::span<const SupportPlatform> dashboardWidgetPlatforms(DashboardWidget) {
  static constexpr std::array<SupportPlatform, 1> all{SupportPlatform::Windows};
  return all;
}

}  // namespace veldra
