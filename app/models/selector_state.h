#pragma once
// State records condensed for one consumer each (the home navigation, the system-proxy
// queue, the profile list), so that a consumer reacts only to a change by value.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "base/text_form.h"
#include "enum/page_label.h"
#include "enum/view_mode.h"
#include "enum/hot_action.h"
#include "enum/mode.h"
#include "models/group.h"
#include "models/hot_key_action.h"
#include "models/navigation_item.h"
#include "models/profile.h"
#include "models/proxy_state.h"
#include "models/theme_props.h"

namespace veldra {

struct NavigationItemsState {
  std::vector<NavigationItem> value;
  bool operator==(const NavigationItemsState&) const = default;
  QString toString() const { return TextForm("NavigationItemsState").field("value", value).str(); }
};

struct NavigationState {
  PageLabel pageLabel = PageLabel::dashboard;
  std::vector<NavigationItem> navigationItems;
  ViewMode viewMode = ViewMode::mobile;
  std::optional<QString> locale;
  bool operator==(const NavigationState&) const = default;

  // Position of the last item showing `pageLabel`; 0 when none does.
  int currentIndex() const;
  QString toString() const;
};

// The layout class of a window width: up to 600 mobile, up to 840 laptop, else desktop.
ViewMode viewModeFor(double width);

// Everything the tray icon and its menu depend on.
struct TrayState {
  Mode mode = Mode::rule;
  qint64 port = 7890;
  bool autoLaunch = false;
  bool systemProxy = false;
  bool tunEnable = false;
  bool isStart = false;
  bool suspended = false;  // false whenever the proxy is not running
  Groups groups;
  SelectedMap selectedMap;
  bool showTrayTitle = false;
  bool monochromeTrayIcon = false;
  bool safeMode = false;
  QMap<HotAction, HotKeyAction> hotKeys;
  bool operator==(const TrayState&) const = default;
  QString toString() const;
};

// The bindings the tray menu shows: a key and at least one of control, alt, shift and meta,
// an action whose registration did not fail; a later binding of an action wins.
QMap<HotAction, HotKeyAction> trayHotKeys(const std::vector<HotKeyAction>& bindings,
                                          const QList<HotAction>& failedRegistrations = {});

struct ThemeColorsSelectorState {
  std::optional<qint64> primaryColor;
  std::vector<qint64> primaryColors;
  ColorStyle colorStyle = ColorStyle::vivid;
  bool operator==(const ThemeColorsSelectorState&) const = default;

  // The default seed, the default palette in its order and the vivid style.
  bool isDefault() const;
  QString toString() const;
};

struct ProfilesState {
  QList<Profile> profiles;
  std::optional<qint64> currentProfileId;
  bool operator==(const ProfilesState&) const = default;
  QString toString() const;
};

}  // namespace veldra
