#include "models/selector_state.h"

#include "models/record_json.h"

namespace veldra {

int NavigationState::currentIndex() const {
  int index = 0;
  for (int i = 0; i < static_cast<int>(navigationItems.size()); ++i) {
    if (navigationItems[static_cast<std::size_t>(i)].label == pageLabel) index = i;
  }
  return index;
}

QString NavigationState::toString() const {
  return TextForm("NavigationState")
      .field("pageLabel", pageLabel)
      .field("navigationItems", navigationItems)
      .field("viewMode", viewMode)
      .field("locale", locale)
      .field("currentIndex", currentIndex())
      .str();
}

ViewMode viewModeFor(double width) {
  if (width <= 600) return ViewMode::mobile;
  if (width <= 840) return ViewMode::laptop;
  return ViewMode::desktop;
}

ProxyState ProxyState::of(bool running, bool suspended, bool tunEnable, const SystemProxySelectorState& selector,
                          qint64 mixedPort, bool safeMode, bool unifiedProxyControl) {
  ProxyState s;
  s.isStart = running && !suspended;
  s.systemProxy = !safeMode && (unifiedProxyControl ? !tunEnable : selector.systemProxy);
  s.bassDomain = selector.bypassDomain;
  s.port = mixedPort;
  return s;
}

QString TrayState::toString() const {
  QStringList keys;
  for (auto it = hotKeys.cbegin(); it != hotKeys.cend(); ++it) keys.push_back(it.value().toString());
  QStringList groupNames;
  for (const auto& g : groups) groupNames.push_back(g.name);
  return TextForm("TrayState")
      .field("mode", mode)
      .field("port", port)
      .field("autoLaunch", autoLaunch)
      .field("systemProxy", systemProxy)
      .field("tunEnable", tunEnable)
      .field("isStart", isStart)
      .field("suspended", suspended)
      .field("groups", groupNames)
      .field("selectedMap", dumpJsonText(writeStringMap(selectedMap)))
      .field("showTrayTitle", showTrayTitle)
      .field("monochromeTrayIcon", monochromeTrayIcon)
      .field("safeMode", safeMode)
      .field("hotKeys", keys)
      .str();
}

QMap<HotAction, HotKeyAction> trayHotKeys(const std::vector<HotKeyAction>& bindings,
                                          const QList<HotAction>& failedRegistrations) {
  QMap<HotAction, HotKeyAction> out;
  for (const auto& b : bindings) {
    const bool modified = b.modifiers.contains(KeyboardModifier::control) || b.modifiers.contains(KeyboardModifier::alt) ||
                          b.modifiers.contains(KeyboardModifier::shift) || b.modifiers.contains(KeyboardModifier::meta);
    if (!b.key || !modified || failedRegistrations.contains(b.action)) continue;
    out.insert(b.action, b);
  }
  return out;
}

bool ThemeColorsSelectorState::isDefault() const {
  return primaryColor == kDefaultPrimaryColor && primaryColors == defaultPrimaryColors() &&
         colorStyle == ColorStyle::vivid;
}

QString ThemeColorsSelectorState::toString() const {
  return TextForm("ThemeColorsSelectorState")
      .field("primaryColor", primaryColor)
      .field("primaryColors", primaryColors)
      .field("colorStyle", colorStyle)
      .field("isDefault", isDefault())
      .str();
}

QString ProfilesState::toString() const {
  return TextForm("ProfilesState")
      .field("profiles", std::vector<Profile>(profiles.begin(), profiles.end()))
      .field("currentProfileId", currentProfileId)
      .str();
}

}  // namespace veldra
