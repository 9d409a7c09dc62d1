// The MITM modules collection: a unit apart from the scripts and icon sets, as each
// optimistic collection's instantiation is a unit's worth of compile time.
#include "state/collections/resources.h"

#include <algorithm>
#include <vector>

#include "database/mitm_modules_dao.h"
#include "state/collections/record_lists.h"

namespace veldra::state {

Stream<MitmModuleList> MitmModules::changes(Database* db) {
  return watched<MitmModule>(db->mitmModulesDao().query(), listOfRecords<MitmModule>);
}
std::function<QCoro::Task<MitmModuleList>()> MitmModules::oneShot(Database* db) {
  return readOnce<MitmModule>(db->mitmModulesDao().query(), listOfRecords<MitmModule>);
}

void MitmModules::put(const MitmModule& module, bool first) {
  MitmModuleList list = value();
  auto at = std::find_if(list.begin(), list.end(), [&](const MitmModule& m) { return m.id == module.id; });
  MitmModule stored = module;
  if (at == list.end() && first) {
    list.prepend(module);
    reorder(std::move(list));
    return;
  }
  if (at != list.end()) {
    *at = module;
  } else {
    stored.order = int(list.size());
    list << stored;
  }
  Persist persist = [db = db(), row = toCompanion(stored, stored.order)]() -> QCoro::Task<void> {
    auto task = db->mitmModulesDao().putAll({row});
    co_await task;
  };
  optimistic(std::move(list), std::move(persist));
}

void MitmModules::reorder(MitmModuleList list) {
  std::vector<RawMitmModule> changed;
  for (int i = 0; i < list.size(); ++i) {
    if (list[i].order == i) continue;
    list[i].order = i;
    changed.push_back(toCompanion(list[i], i));
  }
  Persist persist = [db = db(), changed = std::move(changed)]() -> QCoro::Task<void> {
    auto task = db->mitmModulesDao().putAll(changed);
    co_await task;
  };
  optimistic(std::move(list), std::move(persist));
}

const NotifierProvider<MitmModules> mitmModulesProvider("mitmModulesProvider", Lifespan::autoDispose);

}  // namespace veldra::state
