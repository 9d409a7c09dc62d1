// The registry's default card of each kind; the only unit that includes every card.
#include "views/dashboard/cards/current_outbound_card.h"
#include "views/dashboard/cards/live_cards.h"
#include "views/dashboard/cards/profile_cards.h"
#include "views/dashboard/cards/service_status_card.h"
#include "views/dashboard/cards/simple_cards.h"
#include "views/dashboard/dashboard_registry.h"

namespace veldra {

// Builds the default card of a kind with the variant arguments fixed here. The card comes back as
// a plain pointer owned by `parent`; without one, as the page and the editor call it, the caller
// has to give it a parent itself.
QWidget* dashboardDefaultCard(DashboardWidget kind, state::Container& container, QWidget* parent) {
  switch (kind) {
    case DashboardWidget::currentOutbound: return new CurrentOutboundCard(container, {}, parent);
    case DashboardWidget::networkSpeed: return new NetworkSpeedCard(container, true, parent);
    case DashboardWidget::outboundMode: return new OutboundModeCard(container, false, parent);
    case DashboardWidget::vpnButton: return new VpnCard(container, parent);
    case DashboardWidget::networkTakeover: return new NetworkTakeoverCard(container, parent);
    case DashboardWidget::serviceStatus: return new ServiceStatusCard(container, 2, parent);
    case DashboardWidget::profiles: return new ProfilesCard(container, true, parent);
    case DashboardWidget::proxyGroups: return new ProxyGroupsCard(container, parent);
    case DashboardWidget::connectionStats: return new ConnectionStatsCard(container, true, parent);
    case DashboardWidget::intranetIp: return new IntranetIpCard(container, parent);
    case DashboardWidget::memoryInfo: return new MemoryInfo(container, parent);
  }
  // Reached only for a value that no case above names. The page and the editor use the result
  // without a null test, so a new kind needs its own case here.
  return nullptr;
}

}  // namespace veldra
