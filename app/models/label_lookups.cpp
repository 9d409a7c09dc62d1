#include "models/label_lookups.h"

#include <algorithm>
#include <cmath>

#include "l10n/app_localizations.h"

namespace veldra {

QString label(PageLabel page) {
  const AppLocalizations l10n;
  switch (page) {
    case PageLabel::dashboard: return l10n.dashboard();
    case PageLabel::proxies: return l10n.nodeList();
    case PageLabel::profiles: return l10n.profiles();
    case PageLabel::tools: return l10n.tools();
    case PageLabel::logs: return l10n.logs();
    case PageLabel::requests: return l10n.requests();
    case PageLabel::resources: return l10n.resources();
    case PageLabel::dns: return l10n.dnsQueries();
    case PageLabel::zavedoShop: return l10n.zavedoShop();
    case PageLabel::zavedoAccount: return l10n.zavedoGeneralSettings();
    case PageLabel::zavedoOrders: return l10n.zavedoOrders();
    case PageLabel::zavedoNotices: return l10n.zavedoNotices();
    case PageLabel::zavedoInvite: return l10n.zavedoInvite();
    case PageLabel::zavedoSupport: return l10n.zavedoSupport();
  }
  return {};
}

QString label(ProxyCardType type) {
  const AppLocalizations l10n;
  switch (type) {
    case ProxyCardType::loose: return l10n.loose();
    case ProxyCardType::standard: return l10n.standard();
    case ProxyCardType::compact: return l10n.compact();
  }
  return {};
}

QString label(ProxiesType type) {
  const AppLocalizations l10n;
  return type == ProxiesType::tab ? l10n.tab() : l10n.list();
}

QString label(ColorStyle style) {
  const AppLocalizations l10n;
  switch (style) {
    case ColorStyle::vivid: return l10n.vividStyle();
    case ColorStyle::tinted: return l10n.tintedStyle();
    case ColorStyle::soft: return l10n.softStyle();
    case ColorStyle::monochrome: return l10n.monochromeScheme();
  }
  return {};
}

QString label(const Locale& locale) {
  const AppLocalizations l10n;
  const QString form = locale.toString();
  if (form == QLatin1String("en")) return l10n.en();
  if (form == QLatin1String("es")) return l10n.es();
  if (form == QLatin1String("fr")) return l10n.fr();
  if (form == QLatin1String("ja")) return l10n.ja();
  if (form == QLatin1String("ko")) return l10n.ko();
  if (form == QLatin1String("ru")) return l10n.ru();
  if (form == QLatin1String("zh_CN")) return l10n.zhCN();
  return form;
}

std::optional<QString> title(RecordFacetKind kind) {
  const AppLocalizations l10n;
  switch (kind) {
    case RecordFacetKind::network: return l10n.protocol();
    case RecordFacetKind::rule: return l10n.rule();
    case RecordFacetKind::level: return l10n.logLevel();
    default: return std::nullopt;
  }
}

int getProfilesColumns(double width, double minItemWidth, double spacing) {
  const double per = minItemWidth + spacing;
  if (per <= 0) return 1;
  return std::clamp(static_cast<int>(std::floor((width + spacing) / per)), 1, 3);
}

int getProxiesColumns(ProxiesLayout layout, double width) {
  const int base = std::max(2, static_cast<int>(std::ceil(width / 250.0)));
  switch (layout) {
    case ProxiesLayout::loose: return base - 1;
    case ProxiesLayout::standard: return base;
    case ProxiesLayout::tight: return base + 1;
  }
  return base;
}

}  // namespace veldra
