/*
 * Turns a choice of proxy into a change for its group: a rule without side effects works out the
 * name to send, and its caller feeds it the stored pick, then queues the change or warns.
 */
#include "views/proxies/proxy_selection.h"

#include "actions/proxies_action.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "state/providers/group_views.h"

namespace veldra {

std::optional<QString> chosenProxyName(GroupType type, const std::optional<QString>& storedPick,
                                       const QString& proxyName) {
  switch (type) {
    case GroupType::Selector:
      return proxyName;
    case GroupType::URLTest:
    case GroupType::Fallback:
      // An empty text is still a value, unlike nullopt, which refuses the choice. With "A" stored,
      // choosing "A" gives "" and choosing "B" gives "B".
      return storedPick == proxyName ? QString() : proxyName;
    case GroupType::LoadBalance:
    case GroupType::Relay:
      return std::nullopt;
  }
  return std::nullopt;
}

void selectGroupProxy(state::Container& container, const QString& groupName, GroupType groupType,
                      const QString& proxyName) {
  const auto chosen = chosenProxyName(groupType, container.read(state::proxyNameProvider(groupName)), proxyName);
  if (!chosen) {
    manager::dialogs().showBanner(AppLocalizations().notSelectedTip(), manager::BannerLevel::warning);
    return;
  }
  container.notifier(actions::proxiesActionProvider).changeProxyDebounce(groupName, *chosen);
}

}  // namespace veldra
