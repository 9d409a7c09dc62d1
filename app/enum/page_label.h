#pragma once
#include "base/enum_table.h"

namespace veldra {

// Pages of the navigation, each with the message key of its label.
enum class PageLabel { dashboard, proxies, profiles, tools, logs, requests, resources, dns, zavedoShop, zavedoAccount, zavedoOrders, zavedoNotices, zavedoInvite, zavedoSupport };

template <>
struct EnumNames<PageLabel> {
  static constexpr std::array<std::pair<PageLabel, std::string_view>, 14> table{{
      {PageLabel::dashboard, "dashboard"},
      {PageLabel::proxies, "proxies"},
      {PageLabel::profiles, "profiles"},
      {PageLabel::tools, "tools"},
      {PageLabel::logs, "logs"},
      {PageLabel::requests, "requests"},
      {PageLabel::resources, "resources"},
      {PageLabel::dns, "dns"},
      {PageLabel::zavedoShop, "zavedoShop"},
      {PageLabel::zavedoAccount, "zavedoAccount"},
      {PageLabel::zavedoOrders, "zavedoOrders"},
      {PageLabel::zavedoNotices, "zavedoNotices"},
      {PageLabel::zavedoInvite, "zavedoInvite"},
      {PageLabel::zavedoSupport, "zavedoSupport"},
  }};
};

constexpr std::string_view pageLabelMessageKey(PageLabel p) {
  constexpr std::array<std::string_view, 14> keys{
      "dashboard", "nodeList", "profiles", "tools", "logs", "requests", "resources",
      "dnsQueries", "zavedoShop", "zavedoGeneralSettings", "zavedoOrders", "zavedoNotices",
      "zavedoInvite", "zavedoSupport"};
  return keys[enumIndex(p)];
}

}  // namespace veldra
