#pragma once
// The general application settings of the settings document ("appSettingProps").

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "base/enum_table.h"
#include "base/json.h"
#include "models/settings_json.h"
#include "models/shared_enums.h"
#include "enum/request_feed.h"

namespace veldra {

// A named regular expression for proxy names.
struct Filter {
  QString label;
  QString regex;

  bool operator==(const Filter&) const = default;
  static Filter fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

std::vector<DashboardWidget> platformDefaultDashboardWidgets();
// Reads a stored card list of any layout; never fails.
std::vector<DashboardWidget> dashboardWidgetsFromJson(const Json* value);
// The names of a stored card list of the current layout when some of them are cards this
// version does not know (a newer version's), so that they can be written back in their
// places; empty when every name is known.
QStringList dashboardWidgetNamesToKeep(const Json* value);
// The list to write: `cards` with the unknown names of `stored` back in their places.
Json dashboardWidgetsJson(const std::vector<DashboardWidget>& cards, const QStringList& stored);
QStringList defaultUserAgents();
std::vector<Filter> defaultFilters();

struct AppSettingProps {
  std::optional<QString> locale;
  std::vector<DashboardWidget> dashboardWidgets = platformDefaultDashboardWidgets();
  std::vector<DashboardWidget> zavedoDashboardWidgets{DashboardWidget::currentOutbound, DashboardWidget::outboundMode,
                                                      DashboardWidget::profiles};
  bool adaptiveZavedoDashboard = false;
  bool onlyStatisticsProxy = false;
  bool showNotificationStopAction = true;
  bool autoLaunch = false;
  bool silentLaunch = false;
  bool autoRun = false;
  bool openLogs = false;
  bool closeConnections = true;
  RequestFeed requestFeed = RequestFeed::live;
  qint64 delayTestTimeout = 8000;
  TabAnimation tabAnimation = TabAnimation::fade;
  bool floatingNavigationBar = true;
  bool autoCheckUpdate = true;
  QStringList skippedUpdateVersions;
  bool sidebarExpanded = true;
  qint64 acceptedDisclaimerVersion = 0;
  bool minimizeOnExit = true;
  bool hidden = false;
  bool developerMode = false;
  RestoreStrategy restoreStrategy = RestoreStrategy::compatible;
  bool showTrayTitle = true;
  bool monochromeTrayIcon = false;
  bool checkCertificate = true;
  QStringList userAgents = defaultUserAgents();
  std::vector<Filter> filters = defaultFilters();
  bool hideIp = false;
  bool editorLineWrap = false;
  EditorFontSize editorFontSize = EditorFontSize::standard;
  QStringList serviceOrder;
  QStringList disabledServices;
  OrderedMap<OrderedMap<double>> tableColumnWidths;
  StringMap recordGroupings;
  // The two card lists as stored, kept only when they name cards unknown here: an edit of
  // the cards on this machine writes those names back where they were.
  QStringList storedDashboardWidgets;
  QStringList storedZavedoDashboardWidgets;

  bool operator==(const AppSettingProps&) const = default;
  static AppSettingProps fromJson(const Json& json);
  // Salvaged under "app settings".
  static AppSettingProps safeFromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

}  // namespace veldra
