#pragma once
// What a tap on a proxy card means for each group type, shared by the card's tap and its menu.

#include <QString>

#include <optional>

#include "enum/group_type.h"
#include "state/container/provider.h"

namespace veldra {

// The name sent to the core for choosing `proxyName`: the name itself in a selector; in a
// url-test or fallback group the empty text when it is already the stored pick (the pin is
// removed and the core chooses again); none where the group cannot be chosen in.
std::optional<QString> chosenProxyName(GroupType type, const std::optional<QString>& storedPick,
                                       const QString& proxyName);

// Applies the rule: a debounced change through the proxies action, or the warning banner.
void selectGroupProxy(state::Container& container, const QString& groupName, GroupType groupType,
                      const QString& proxyName);

}  // namespace veldra
