#pragma once
// Which group is the panel's primary one and which node is finally selected through it: the
// nodes page opens on that group and the panel's status card names that node.
#include <QString>

#include <optional>

#include "enum/mode.h"
#include "models/group.h"
#include "state/container/provider.h"

namespace veldra {

struct ZAvedoNodeSelection {
  std::optional<QString> groupName;
  std::optional<QString> nodeName;
  bool operator==(const ZAvedoNodeSelection&) const = default;
};

// Rule mode: the first visible non-"GLOBAL" group of type Selector, else the first visible
// non-"GLOBAL" group; global mode: "GLOBAL" when the core reports it; direct mode: none.
std::optional<QString> zavedoPrimaryGroupName(const Groups& groups, Mode mode);
// The node finally selected through the primary group, following selected groups (a cycle
// or an empty choice gives none); direct mode is the node "DIRECT".
ZAvedoNodeSelection zavedoNodeSelection(const Groups& groups, Mode mode, const SelectedMap& selections);

namespace state {
// Recomputed whenever the groups, the selections or the mode change.
extern const Provider<ZAvedoNodeSelection> zavedoNodeSelectionProvider;
}  // namespace state

}  // namespace veldra
