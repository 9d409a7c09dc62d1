#pragma once
// What the dashboard knows of each card kind: its label, description, icon and default card,
// which kinds a host offers, and how an edited list is saved without losing the kinds that
// are not offered here.
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "enum/dashboard_widget.h"
#include "orvia_ui/icons/glyph.h"

namespace veldra {

namespace state {
class Container;
}

struct DashboardWidgetView {
  static QString label(DashboardWidget kind);
  // Only the status card has one.
  static std::optional<QString> description(DashboardWidget kind);
  static orvia::GlyphPtr icon(DashboardWidget kind);
};

// Every kind in index order.
std::vector<DashboardWidget> allDashboardWidgets();

// The kinds the general dashboard offers, in the order of "Available to add". Under unified
// proxy control the operating system's proxy follows TUN, so neither the VPN card nor the
// traffic takeover card is offered.
std::vector<DashboardWidget> dashboardOfferedWidgets(bool unifiedProxyControl);

// Available here: the kind's platforms include Windows and the host offers it.
bool dashboardWidgetAvailable(DashboardWidget kind, const std::vector<DashboardWidget>& offered);

// The list to store: `shown`, with every kind of `previous` that is not available put back
// right after the available kind that preceded it there (or at the front).
std::vector<DashboardWidget> keepingUnavailableWidgets(const std::vector<DashboardWidget>& previous,
                                                       const std::vector<DashboardWidget>& shown,
                                                       const std::vector<DashboardWidget>& offered);

// The registry's card of a kind (variants as the general dashboard uses them).
QWidget* dashboardDefaultCard(DashboardWidget kind, state::Container& container, QWidget* parent = nullptr);

}  // namespace veldra
