#include "state/providers/zavedo_node_selection.h"

#include <QHash>
#include <QSet>

#include "state/providers/group_views.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra {

namespace {
const QString kGlobal = QStringLiteral("GLOBAL");
}

std::optional<QString> zavedoPrimaryGroupName(const Groups& groups, Mode mode) {
  switch (mode) {
    case Mode::direct: return std::nullopt;
    case Mode::global:
      for (const Group& g : groups) {
        if (g.name == kGlobal) return kGlobal;
      }
      return std::nullopt;
    case Mode::rule: break;
  }
  std::optional<QString> first;
  for (const Group& g : groups) {
    if (g.hidden.value_or(false) || g.name == kGlobal) continue;
    if (g.type == GroupType::Selector) return g.name;
    if (!first) first = g.name;
  }
  return first;
}

ZAvedoNodeSelection zavedoNodeSelection(const Groups& groups, Mode mode, const SelectedMap& selections) {
  if (mode == Mode::direct) return {std::nullopt, QStringLiteral("DIRECT")};
  QHash<QString, const Group*> byName;
  for (const Group& g : groups) byName.insert(g.name, &g);
  const std::optional<QString> primary = zavedoPrimaryGroupName(groups, mode);
  if (!primary || !byName.contains(*primary)) return {};
  ZAvedoNodeSelection out{primary, std::nullopt};
  QSet<QString> visited;
  QString current = *primary;
  while (true) {
    const Group* group = byName.value(current, nullptr);
    if (!group) {
      out.nodeName = current;  // a proxy
      return out;
    }
    if (visited.contains(current)) return out;  // a cycle
    visited.insert(current);
    if (group->type != GroupType::Selector) {
      out.nodeName = current;
      return out;
    }
    current = getCurrentSelectedName(*group, selections.value(current));
    if (current.isEmpty()) return out;
  }
}

namespace state {

const Provider<ZAvedoNodeSelection> zavedoNodeSelectionProvider(
    "zavedoNodeSelectionProvider", Lifespan::autoDispose,
    [](Ref& ref) {
      const Mode mode = ref.watch(select(patchClashConfigProvider, [](const PatchClashConfig& p) { return p.mode; }));
      return zavedoNodeSelection(ref.watch(groupsProvider), mode, ref.watch(selectedMapProvider));
    },
    Equality::value);

}  // namespace state

}  // namespace veldra
