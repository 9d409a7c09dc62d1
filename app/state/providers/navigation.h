#pragma once
// How the application is laid out and which page it shows: the layout class of the view
// width, the navigation items of that layout and the page shown after a fallback.

#include <vector>

#include "enum/page_label.h"
#include "enum/view_mode.h"
#include "models/navigation_item.h"
#include "models/selector_state.h"
#include "state/container/provider.h"
#include "state/providers/runtime_providers.h"

namespace veldra::state {

// `label` when `items` is empty or one of them shows it; otherwise the first item's label.
PageLabel shownPageLabelOf(PageLabel label, const std::vector<NavigationItem>& items);

// The panel's four items (dashboard, proxies, shop, account) by label, with both modes. The
// panel layer above supplies the glyphs and page builders by overriding
// "navigationItemsStateProvider" when it creates the container.
std::vector<NavigationItem> defaultNavigationItems();

extern const Provider<double> viewWidthProvider;
extern const Provider<ViewMode> viewModeProvider;
extern const Provider<bool> isMobileViewProvider;
// Banners sit this far below the top of the view (plus the system's top inset).
extern const Provider<double> overlayTopOffsetProvider;
extern const Provider<NavigationItemsState> navigationItemsStateProvider;
extern const Provider<NavigationItemsState> currentNavigationItemsStateProvider;
extern const Provider<PageLabel> shownPageLabelProvider;
extern const Provider<NavigationState> navigationStateProvider;

}  // namespace veldra::state
