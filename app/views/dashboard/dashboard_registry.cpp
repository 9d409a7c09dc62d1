/*
 * Maps each dashboard widget kind to its label, description and icon, and decides which kinds can
 * be used. The full list comes from the enum's name table, is narrowed to the offered kinds, and
 * that offered list is then passed back in by the caller for the availability test. Nothing is
 * stored between calls.
 */
#include "views/dashboard/dashboard_registry.h"

#include <algorithm>

#include "base/keep_in_place.h"
#include "components/app_glyphs.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/icons/glyphs.h"
#include "views/dashboard/dashboard_glyphs.h"

namespace veldra {

// The localizations object is made anew on each call, so no text is cached here. VPN is the one
// label that is not looked up.
QString DashboardWidgetView::label(DashboardWidget kind) {
  const AppLocalizations t;
  switch (kind) {
    case DashboardWidget::currentOutbound: return t.status();
    case DashboardWidget::networkSpeed: return t.networkSpeed();
    case DashboardWidget::outboundMode: return t.outboundMode();
    case DashboardWidget::vpnButton: return QStringLiteral("VPN");
    case DashboardWidget::networkTakeover: return t.networkTakeover();
    case DashboardWidget::serviceStatus: return t.serviceStatus();
    case DashboardWidget::profiles: return t.profile();
    case DashboardWidget::proxyGroups: return t.proxyGroup();
    case DashboardWidget::connectionStats: return t.connectionStats();
    case DashboardWidget::intranetIp: return t.intranetIP();
    case DashboardWidget::memoryInfo: return t.memoryInfo();
  }
  // Reached only by a value outside the cases above. With no default case, a compiler can warn
  // when a new kind is left out.
  return {};
}

std::optional<QString> DashboardWidgetView::description(DashboardWidget kind) {
  if (kind == DashboardWidget::currentOutbound) return AppLocalizations().currentOutboundDesc();
  return std::nullopt;
}

orvia::GlyphPtr DashboardWidgetView::icon(DashboardWidget kind) {
  switch (kind) {
    case DashboardWidget::currentOutbound: return DashboardGlyphs::activity();
    case DashboardWidget::networkSpeed: return DashboardGlyphs::gauge();
    case DashboardWidget::outboundMode: return DashboardGlyphs::outbound();
    case DashboardWidget::vpnButton: return DashboardGlyphs::shieldKeyhole();
    case DashboardWidget::networkTakeover: return DashboardGlyphs::takeover();
    case DashboardWidget::serviceStatus: return DashboardGlyphs::shieldCheck();
    case DashboardWidget::profiles: return DashboardGlyphs::document();
    case DashboardWidget::proxyGroups: return DashboardGlyphs::layers();
    case DashboardWidget::connectionStats: return DashboardGlyphs::linkedNodes();
    case DashboardWidget::intranetIp: return DashboardGlyphs::screenHandset();
    case DashboardWidget::memoryInfo: return DashboardGlyphs::memoryChip();
  }
  // Unlike the label, the fallback is a real glyph, so the caller gets one for any value.
  return DashboardGlyphs::activity();
}

std::vector<DashboardWidget> allDashboardWidgets() {
  std::vector<DashboardWidget> out;
  // The result follows the order of the name table, so reordering that table reorders the offered
  // list too.
  for (const auto& [kind, name] : EnumNames<DashboardWidget>::table) out.push_back(kind);
  return out;
}

std::vector<DashboardWidget> dashboardOfferedWidgets(bool unifiedProxyControl) {
  std::vector<DashboardWidget> out;
  for (DashboardWidget w : allDashboardWidgets()) {
    // Unified control drops exactly these two kinds; the rest keep their order.
    if (unifiedProxyControl && (w == DashboardWidget::vpnButton || w == DashboardWidget::networkTakeover)) continue;
    out.push_back(w);
  }
  return out;
}

// Both conditions must hold: a kind listed for Windows is still unavailable when `offered` lacks
// it, as `vpnButton` is under unified control.
bool dashboardWidgetAvailable(DashboardWidget kind, const std::vector<DashboardWidget>& offered) {
  const auto platforms = dashboardWidgetPlatforms(kind);
  const bool windows = std::find(platforms.begin(), platforms.end(), SupportPlatform::Windows) != platforms.end();
  return windows && std::find(offered.begin(), offered.end(), kind) != offered.end();
}

std::vector<DashboardWidget> keepingUnavailableWidgets(const std::vector<DashboardWidget>& previous,
                                                       const std::vector<DashboardWidget>& shown,
                                                       const std::vector<DashboardWidget>& offered) {
  // The lambda refers to `offered` without copying it, so it must not outlive this call.
  return keepingHiddenInPlace(previous, shown, [&](DashboardWidget w) { return dashboardWidgetAvailable(w, offered); });
}

}  // namespace veldra
