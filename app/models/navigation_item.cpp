#include "models/navigation_item.h"

#include <algorithm>
#include <cmath>

namespace veldra {

bool NavigationItem::shownIn(NavigationItemMode mode) const {
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

NavigationItemMode navigationItemModeFor(double viewWidth) {
  if (std::isnan(viewWidth) || viewWidth > 600) return NavigationItemMode::desktop;
  return NavigationItemMode::mobile;
}

std::vector<NavigationItem> currentNavigationItems(const std::vector<NavigationItem>& items, double viewWidth) {
  const auto mode = navigationItemModeFor(viewWidth);
  std::vector<NavigationItem> out;
  std::copy_if(items.begin(), items.end(), std::back_inserter(out), [&](const auto& i) { return i.shownIn(mode); });
  return out;
}

}  // namespace veldra
