#include "state/providers/navigation.h"

#include "state/providers/settings.h"

namespace veldra::state {

PageLabel shownPageLabelOf(PageLabel label, const std::vector<NavigationItem>& items) {
  if (items.empty()) return label;
  for (const auto& item : items) {
    if (item.label == label) return label;
  }
  return items.front().label;
}

std::vector<NavigationItem> defaultNavigationItems() {
  std::vector<NavigationItem> items;
  for (PageLabel label : {PageLabel::dashboard, PageLabel::proxies, PageLabel::zavedoShop, PageLabel::zavedoAccount}) {
    NavigationItem item;
    item.label = label;
    items.push_back(std::move(item));
  }
  return items;
}

const Provider<double> viewWidthProvider("viewWidthProvider", Lifespan::keepAlive,
                                         [](Ref& ref) { return ref.watch(viewSizeProvider).width(); });

const Provider<ViewMode> viewModeProvider("viewModeProvider", Lifespan::keepAlive,
                                          [](Ref& ref) { return viewModeFor(ref.watch(viewWidthProvider)); });

const Provider<bool> isMobileViewProvider("isMobileViewProvider", Lifespan::keepAlive,
                                          [](Ref& ref) { return ref.watch(viewModeProvider) == ViewMode::mobile; });

const Provider<double> overlayTopOffsetProvider("overlayTopOffsetProvider", Lifespan::autoDispose,
                                                [](Ref&) { return 91.0; });

const Provider<NavigationItemsState> navigationItemsStateProvider(
    "navigationItemsStateProvider", Lifespan::autoDispose,
    [](Ref&) { return NavigationItemsState{defaultNavigationItems()}; });

const Provider<NavigationItemsState> currentNavigationItemsStateProvider(
    "currentNavigationItemsStateProvider", Lifespan::autoDispose, [](Ref& ref) {
      const auto all = ref.watch(navigationItemsStateProvider);
      return NavigationItemsState{currentNavigationItems(all.value, ref.watch(viewWidthProvider))};
    });

const Provider<PageLabel> shownPageLabelProvider("shownPageLabelProvider", Lifespan::autoDispose, [](Ref& ref) {
  return shownPageLabelOf(ref.watch(currentPageLabelProvider), ref.watch(currentNavigationItemsStateProvider).value);
});

const Provider<NavigationState> navigationStateProvider("navigationStateProvider", Lifespan::autoDispose, [](Ref& ref) {
  NavigationState state;
  state.pageLabel = ref.watch(shownPageLabelProvider);
  state.navigationItems = ref.watch(currentNavigationItemsStateProvider).value;
  state.viewMode = ref.watch(viewModeProvider);
  state.locale = ref.watch(select(appSettingProvider, [](const AppSettingProps& s) { return s.locale; }));
  return state;
});

}  // namespace veldra::state
