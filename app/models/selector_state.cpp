#include "models/selector_state.h"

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

}  // namespace veldra
