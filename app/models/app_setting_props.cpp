#include "models/app_setting_props.h"

#include "base/keep_in_place.h"
#include "base/text_form.h"
#include "models/salvage.h"

namespace veldra {

Filter Filter::fromJson(const Json& json) {
  JsonIn in(json);
  return Filter{in.req<QString>("label"), in.req<QString>("regex")};
}

Json Filter::toJson() const {
  Json j = Json::object();
  j["label"] = label;
  j["regex"] = regex;
  return j;
}

QString Filter::toString() const { return "Filter(label: " + label + ", regex: " + regex + ")"; }

std::vector<DashboardWidget> platformDefaultDashboardWidgets() {
  using W = DashboardWidget;
  return {W::currentOutbound, W::networkSpeed, W::outboundMode, W::vpnButton, W::networkTakeover,
          W::intranetIp,      W::serviceStatus, W::profiles,    W::proxyGroups, W::connectionStats};
}

QStringList defaultUserAgents() {
  return {QStringLiteral("clash-verge/v2.4.2"), QStringLiteral("ClashforWindows/0.19.23")};
}

std::vector<Filter> defaultFilters() {
  return {
      {QStringLiteral("Hong Kong"), QStringLiteral(u"(?i)🇭🇰|港|(?<![a-z])hk(?![a-z])|hong\\s*kong")},
      {QStringLiteral("Taiwan"), QStringLiteral(u"(?i)🇹🇼|台湾|台灣|台北|新北|彰化|(?<![a-z])tw(?![a-z])|taiwan")},
      {QStringLiteral("Japan"),
       QStringLiteral(u"(?i)🇯🇵|日本|东京|東京|大阪|埼玉|(?<![a-z])jp(?![a-z])|japan|tokyo|osaka")},
      {QStringLiteral("Singapore"), QStringLiteral(u"(?i)🇸🇬|新加坡|狮城|獅城|(?<![a-z])sg(?![a-z])|singapore")},
      {QStringLiteral("United States"),
       QStringLiteral(
           u"(?i)🇺🇸|美国|美國|美西|美东|美東|洛杉矶|圣何塞|西雅图|硅谷|纽约|(?<![a-z])usa?(?![a-z])|united\\s*states")},
      {QStringLiteral("South Korea"), QStringLiteral(u"(?i)🇰🇷|韩国|韓國|首尔|首爾|(?<![a-z])kr(?![a-z])|korea|seoul")},
      {QStringLiteral("United Kingdom"),
       QStringLiteral(
           u"(?i)🇬🇧|英国|英國|伦敦|倫敦|(?<![a-z])(uk|gb)(?![a-z])|united\\s*kingdom|britain|london")},
      {QStringLiteral("Remaining Traffic"), QStringLiteral(u"(?i)剩余|剩餘|已用|流量\\s*[:：]|traffic|remaining")},
      {QStringLiteral("Expiry Date"), QStringLiteral(u"(?i)到期|过期|過期|有效期|expir")},
      {QStringLiteral("Traffic Reset"), QStringLiteral(u"(?i)重置|reset")},
      {QStringLiteral("Website & Notices"),
       QStringLiteral(
           u"(?i)官网|官網|网址|網址|域名|公告|套餐|客服|群组|群組|频道|頻道|website|telegram|(?<![a-z])tg(?![a-z])")},
  };
}

namespace {

std::optional<DashboardWidget> lookUpCard(const Json& element) {
  if (!element.is_string()) return std::nullopt;
  const std::string& t = element.get_ref<const std::string&>();
  using W = DashboardWidget;
  if (t == "networkDetection") return W::intranetIp;
  if (t == "outboundModeV2") return W::outboundMode;
  if (t == "systemProxyButton" || t == "tunButton") return W::networkTakeover;
  if (t == "connections" || t == "requests" || t == "dnsQueries") return W::connectionStats;
  if (t == "trafficUsage") return W::networkSpeed;
  return enumFromWire<DashboardWidget>(std::string_view(t));
}

void appendUnique(std::vector<DashboardWidget>& list, DashboardWidget w) {
  if (std::find(list.begin(), list.end(), w) == list.end()) list.push_back(w);
}

}  // namespace

std::vector<DashboardWidget> dashboardWidgetsFromJson(const Json* value) {
  if (value == nullptr || !value->is_array()) return platformDefaultDashboardWidgets();
  const Json& list = *value;
  const bool current = std::any_of(list.begin(), list.end(), [](const Json& e) {
    return e.is_string() && e.get_ref<const std::string&>() == "currentOutbound";
  });
  std::vector<DashboardWidget> out;
  if (current) {
    for (const auto& e : list) {
      if (auto w = lookUpCard(e)) appendUnique(out, *w);
    }
    return out;
  }
  // Older layout: its untouched default becomes the current default.
  static const QStringList olderDefault{"networkSpeed", "systemProxyButton", "tunButton", "outboundMode",
                                        "networkDetection", "trafficUsage", "intranetIp"};
  QStringList names;
  for (const auto& e : list) {
    if (!e.is_string()) continue;
    QString n = QString::fromStdString(e.get<std::string>());
    if (n == QLatin1String("outboundModeV2")) n = QStringLiteral("outboundMode");
    if (!names.contains(n)) names.push_back(n);
  }
  if (names.size() == olderDefault.size() &&
      std::all_of(olderDefault.begin(), olderDefault.end(), [&](const QString& n) { return names.contains(n); })) {
    return platformDefaultDashboardWidgets();
  }
  std::vector<DashboardWidget> cards;
  bool anyCard = false;
  bool anyUnknownOther = false;
  static const std::vector<std::string> retired{"runTime", "overrideDnsButton", "overrideNtpButton"};
  for (const auto& e : list) {
    if (auto w = lookUpCard(e)) {
      anyCard = true;
      appendUnique(cards, *w);
    } else if (!e.is_string() ||
               std::find(retired.begin(), retired.end(), e.get_ref<const std::string&>()) == retired.end()) {
      anyUnknownOther = true;
    }
  }
  if (!anyCard && anyUnknownOther) return platformDefaultDashboardWidgets();
  out.push_back(DashboardWidget::currentOutbound);
  for (DashboardWidget w : cards) appendUnique(out, w);
  return out;
}

QStringList dashboardWidgetNamesToKeep(const Json* value) {
  if (value == nullptr || !value->is_array()) return {};
  const Json& list = *value;
  const bool current = std::any_of(list.begin(), list.end(), [](const Json& e) {
    return e.is_string() && e.get_ref<const std::string&>() == "currentOutbound";
  });
  if (!current) return {};
  QStringList names;
  bool unknown = false;
  for (const auto& e : list) {
    if (!e.is_string()) continue;
    if (const auto w = lookUpCard(e)) {
      const QString name = QString::fromUtf8(wireName(*w).data(), qsizetype(wireName(*w).size()));
      if (!names.contains(name)) names.push_back(name);
    } else {
      names.push_back(QString::fromStdString(e.get<std::string>()));
      unknown = true;
    }
  }
  return unknown ? names : QStringList{};
}

Json dashboardWidgetsJson(const std::vector<DashboardWidget>& cards, const QStringList& stored) {
  if (stored.isEmpty()) return toJsonValue(cards);
  std::vector<QString> shown;
  for (DashboardWidget w : cards) shown.push_back(QString::fromUtf8(wireName(w).data(), qsizetype(wireName(w).size())));
  const std::vector<QString> merged = keepingHiddenInPlace(
      std::vector<QString>(stored.begin(), stored.end()), shown,
      [](const QString& name) { return enumFromWire<DashboardWidget>(name).has_value(); });
  Json out = Json::array();
  for (const QString& name : merged) out.push_back(name.toStdString());
  return out;
}

namespace {

QStringList readUserAgents(const JsonIn& in) {
  if (in.has("userAgents")) return in.opt<QStringList>("userAgents", defaultUserAgents());
  const Json* legacy = in.find("customUserAgent");
  if (legacy == nullptr || !legacy->is_string()) return defaultUserAgents();
  const QString agent = QString::fromStdString(legacy->get<std::string>()).trimmed();
  const QStringList builtIn = defaultUserAgents();
  if (agent.isEmpty() || builtIn.contains(agent)) return builtIn;
  return builtIn + QStringList{agent};
}

bool readSidebarExpanded(const JsonIn& in) {
  return in.opt<bool>(in.has("sidebarExpanded") ? "sidebarExpanded" : "showLabel", true);
}

TabAnimation readTabAnimation(const JsonIn& in) {
  if (in.has("tabAnimation")) return in.opt<TabAnimation>("tabAnimation", TabAnimation::fade);
  const Json* legacy = in.find("isAnimateToPage");
  if (legacy != nullptr && legacy->is_boolean()) return legacy->get<bool>() ? TabAnimation::slide : TabAnimation::fade;
  return TabAnimation::fade;
}

std::vector<DashboardWidget> readZavedoDashboardWidgets(const JsonIn& in) {
  const Json* v = in.find("zavedoDashboardWidgets");
  if (v == nullptr || v->is_null()) {
    const Json defaults = Json::array({"currentOutbound", "outboundMode", "profiles"});
    return dashboardWidgetsFromJson(&defaults);
  }
  if (!v->is_array()) {
    throw JsonError(QStringLiteral("zavedoDashboardWidgets"), "expected a list, found " + jsonTypeName(*v));
  }
  return dashboardWidgetsFromJson(v);
}

// Column widths are remembered view state, thousands of tables of them: a damaged table or
// width is dropped here, each good one kept, in one pass (a salvage of the whole record
// probed it entry by entry, many times over the parse).
OrderedMap<OrderedMap<double>> columnWidthsFromJson(const Json& value) {
  if (!value.is_object()) throw JsonError({}, "expected an object, found " + jsonTypeName(value));
  OrderedMap<OrderedMap<double>> out;
  out.reserve(value.size());
  QStringList dropped;
  QString firstFailure;
  const auto drop = [&](const std::string& path, const QString& why) {
    dropped << QStringLiteral("tableColumnWidths.") + QString::fromStdString(path);
    if (firstFailure.isEmpty()) firstFailure = QStringLiteral("tableColumnWidths.") + QString::fromStdString(path) + QStringLiteral(": ") + why;
  };
  for (const auto& [table, columns] : value.get_ref<const Json::object_t&>()) {
    if (!columns.is_object()) {
      drop(table, "expected an object, found " + jsonTypeName(columns));
      continue;
    }
    OrderedMap<double> widths;
    widths.reserve(columns.size());
    for (const auto& [column, width] : columns.get_ref<const Json::object_t&>()) {
      try {
        widths.insert(QString::fromStdString(column), JsonValue<double>::read(width));
      } catch (const JsonError& e) {
        drop(table + "." + column, e.reason());
      }
    }
    out.insert(QString::fromStdString(table), std::move(widths));
  }
  if (!dropped.isEmpty()) tolerant::logDiscarded("Discarded damaged app settings values " + dropped.join(", ") + ": " + firstFailure);
  return out;
}

}  // namespace

AppSettingProps AppSettingProps::fromJson(const Json& json) {
  JsonIn in(json);
  const AppSettingProps def;
  AppSettingProps a;
  a.locale = in.maybe<QString>("locale");
  if (const Json* v = in.find("dashboardWidgets"); v != nullptr && !v->is_null()) {
    a.dashboardWidgets = dashboardWidgetsFromJson(v);
    a.storedDashboardWidgets = dashboardWidgetNamesToKeep(v);
  }
  a.zavedoDashboardWidgets = readZavedoDashboardWidgets(in);
  a.storedZavedoDashboardWidgets = dashboardWidgetNamesToKeep(in.find("zavedoDashboardWidgets"));
  a.adaptiveZavedoDashboard = in.opt<bool>("adaptiveZavedoDashboard", def.adaptiveZavedoDashboard);
  a.onlyStatisticsProxy = in.opt<bool>("onlyStatisticsProxy", def.onlyStatisticsProxy);
  a.showNotificationStopAction = in.opt<bool>("showNotificationStopAction", def.showNotificationStopAction);
  a.autoLaunch = in.opt<bool>("autoLaunch", def.autoLaunch);
  a.silentLaunch = in.opt<bool>("silentLaunch", def.silentLaunch);
  a.autoRun = in.opt<bool>("autoRun", def.autoRun);
  a.openLogs = in.opt<bool>("openLogs", def.openLogs);
  a.closeConnections = in.opt<bool>("closeConnections", def.closeConnections);
  a.requestFeed = in.opt<RequestFeed>("requestFeed", def.requestFeed);
  a.delayTestTimeout = optNumberInt(in, "delayTestTimeout", def.delayTestTimeout);
  a.tabAnimation = readTabAnimation(in);
  a.floatingNavigationBar = in.opt<bool>("floatingNavigationBar", def.floatingNavigationBar);
  a.autoCheckUpdate = in.opt<bool>("autoCheckUpdate", def.autoCheckUpdate);
  a.skippedUpdateVersions = in.opt<QStringList>("skippedUpdateVersions");
  a.sidebarExpanded = readSidebarExpanded(in);
  a.acceptedDisclaimerVersion = optNumberInt(in, "acceptedDisclaimerVersion", def.acceptedDisclaimerVersion);
  a.minimizeOnExit = in.opt<bool>("minimizeOnExit", def.minimizeOnExit);
  a.hidden = in.opt<bool>("hidden", def.hidden);
  a.developerMode = in.opt<bool>("developerMode", def.developerMode);
  a.restoreStrategy = in.opt<RestoreStrategy>("restoreStrategy", def.restoreStrategy);
  a.showTrayTitle = in.opt<bool>("showTrayTitle", def.showTrayTitle);
  a.monochromeTrayIcon = in.opt<bool>("monochromeTrayIcon", def.monochromeTrayIcon);
  a.checkCertificate = in.opt<bool>("checkCertificate", def.checkCertificate);
  a.userAgents = readUserAgents(in);
  a.filters = in.opt<std::vector<Filter>>("filters", def.filters);
  a.hideIp = in.opt<bool>("hideIp", def.hideIp);
  a.editorLineWrap = in.opt<bool>("editorLineWrap", def.editorLineWrap);
  a.editorFontSize = in.opt<EditorFontSize>("editorFontSize", def.editorFontSize);
  a.serviceOrder = in.opt<QStringList>("serviceOrder");
  a.disabledServices = in.opt<QStringList>("disabledServices");
  if (const Json* v = in.find("tableColumnWidths"); v != nullptr && !v->is_null()) {
    a.tableColumnWidths = readMember("tableColumnWidths", *v, columnWidthsFromJson);
  }
  if (const Json* v = in.find("recordGroupings"); v != nullptr && !v->is_null()) {
    a.recordGroupings = readMember("recordGroupings", *v, stringMapFromJson);
  }
  return a;
}

AppSettingProps AppSettingProps::safeFromJson(const Json& json) {
  return salvageRead<AppSettingProps>(QStringLiteral("app settings"), json, &AppSettingProps::fromJson);
}

Json AppSettingProps::toJson() const {
  Json j = Json::object();
  j["locale"] = toJsonValue(locale);
  j["dashboardWidgets"] = dashboardWidgetsJson(dashboardWidgets, storedDashboardWidgets);
  j["zavedoDashboardWidgets"] = dashboardWidgetsJson(zavedoDashboardWidgets, storedZavedoDashboardWidgets);
  j["adaptiveZavedoDashboard"] = adaptiveZavedoDashboard;
  j["onlyStatisticsProxy"] = onlyStatisticsProxy;
  j["showNotificationStopAction"] = showNotificationStopAction;
  j["autoLaunch"] = autoLaunch;
  j["silentLaunch"] = silentLaunch;
  j["autoRun"] = autoRun;
  j["openLogs"] = openLogs;
  j["closeConnections"] = closeConnections;
  j["requestFeed"] = toJsonValue(requestFeed);
  j["delayTestTimeout"] = delayTestTimeout;
  j["tabAnimation"] = toJsonValue(tabAnimation);
  j["floatingNavigationBar"] = floatingNavigationBar;
  j["autoCheckUpdate"] = autoCheckUpdate;
  j["skippedUpdateVersions"] = toJsonValue(skippedUpdateVersions);
  j["sidebarExpanded"] = sidebarExpanded;
  j["acceptedDisclaimerVersion"] = acceptedDisclaimerVersion;
  j["minimizeOnExit"] = minimizeOnExit;
  j["hidden"] = hidden;
  j["developerMode"] = developerMode;
  j["restoreStrategy"] = toJsonValue(restoreStrategy);
  j["showTrayTitle"] = showTrayTitle;
  j["monochromeTrayIcon"] = monochromeTrayIcon;
  j["checkCertificate"] = checkCertificate;
  j["userAgents"] = toJsonValue(userAgents);
  j["filters"] = toJsonValue(filters);
  j["hideIp"] = hideIp;
  j["editorLineWrap"] = editorLineWrap;
  j["editorFontSize"] = toJsonValue(editorFontSize);
  j["serviceOrder"] = toJsonValue(serviceOrder);
  j["disabledServices"] = toJsonValue(disabledServices);
  Json widths = Json::object();
  for (const auto& [table, columns] : tableColumnWidths) {
    Json cols = Json::object();
    for (const auto& [column, width] : columns) cols[column.toStdString()] = static_cast<double>(width);
    widths[table.toStdString()] = std::move(cols);
  }
  j["tableColumnWidths"] = std::move(widths);
  j["recordGroupings"] = stringMapJson(recordGroupings);
  return j;
}

QString AppSettingProps::toString() const {
  return TextForm("AppSettingProps")
      .field("locale", locale)
      .field("dashboardWidgets", dashboardWidgets)
      .field("zavedoDashboardWidgets", zavedoDashboardWidgets)
      .field("adaptiveZavedoDashboard", adaptiveZavedoDashboard)
      .field("onlyStatisticsProxy", onlyStatisticsProxy)
      .field("showNotificationStopAction", showNotificationStopAction)
      .field("autoLaunch", autoLaunch)
      .field("silentLaunch", silentLaunch)
      .field("autoRun", autoRun)
      .field("openLogs", openLogs)
      .field("closeConnections", closeConnections)
      .field("requestFeed", requestFeed)
      .field("delayTestTimeout", delayTestTimeout)
      .field("tabAnimation", tabAnimation)
      .field("floatingNavigationBar", floatingNavigationBar)
      .field("autoCheckUpdate", autoCheckUpdate)
      .field("skippedUpdateVersions", skippedUpdateVersions)
      .field("sidebarExpanded", sidebarExpanded)
      .field("acceptedDisclaimerVersion", acceptedDisclaimerVersion)
      .field("minimizeOnExit", minimizeOnExit)
      .field("hidden", hidden)
      .field("developerMode", developerMode)
      .field("restoreStrategy", restoreStrategy)
      .field("showTrayTitle", showTrayTitle)
      .field("monochromeTrayIcon", monochromeTrayIcon)
      .field("checkCertificate", checkCertificate)
      .field("userAgents", userAgents)
      .field("filters", filters)
      .field("hideIp", hideIp)
      .field("editorLineWrap", editorLineWrap)
      .field("editorFontSize", editorFontSize)
      .field("serviceOrder", serviceOrder)
      .field("disabledServices", disabledServices)
      .field("tableColumnWidths", tableColumnWidths)
      .field("recordGroupings", recordGroupings)
      .str();
}

}  // namespace veldra
