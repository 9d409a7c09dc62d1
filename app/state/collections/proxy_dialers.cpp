// The dial links of a custom profile's proxies and the count of its groups: a unit apart
// from the groups, as each optimistic collection's instantiation is a unit's worth of compile time.
#include "state/collections/proxy_groups.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "database/proxy_dialers_dao.h"
#include "database/proxy_groups_dao.h"

namespace veldra::state {

namespace {

DialerMap dialersOfRows(std::vector<RawProxyDialer> rows) {
  DialerMap out;
  for (const auto& row : rows) out.insert(row.proxyId, row.target);
  return out;
}

}  // namespace

Stream<DialerMap> ProxyDialers::changes(Database* db) {
  return watched<RawProxyDialer>(db->proxyDialersDao().query(profileId_), dialersOfRows);
}

std::function<QCoro::Task<DialerMap>()> ProxyDialers::oneShot(Database* db) {
  return readOnce<RawProxyDialer>(db->proxyDialersDao().query(profileId_), dialersOfRows);
}

// Edits a copy of the current map and pairs it with a step that writes the one link to the
// database. An absent target travels to the DAO as an empty optional, so removal and replacement
// share the same step.
void ProxyDialers::set(qint64 proxyId, const std::optional<QString>& target) {
  DialerMap map = value();
  if (target) {
    map.insert(proxyId, *target);
  } else {
    map.remove(proxyId);
  }
  // The step holds its own copies of the database pointer, profile id, proxy id and target rather
  // than `this` or references, because it can run after this call has returned and its arguments
  // are gone.
  Persist persist = [db = db(), pid = profileId_, proxyId, target]() -> QCoro::Task<void> {
    auto task = db->proxyDialersDao().set(pid, proxyId, target);
    co_await task;
  };
  optimistic(std::move(map), std::move(persist));
}

// The given map becomes the whole state, so a link missing from it disappears from view; an empty
// map hands the DAO an empty row list. The batch is filled inside the step and executed as one
// unit.
void ProxyDialers::setAll(const DialerMap& dialers) {
  std::vector<std::pair<std::int64_t, QString>> rows;
  for (auto it = dialers.begin(); it != dialers.end(); ++it) rows.emplace_back(it.key(), it.value());
  Persist persist = [db = db(), pid = profileId_, rows = std::move(rows)]() -> QCoro::Task<void> {
    Batch batch;
    db->proxyDialersDao().setProfileDialersWithBatch(pid, batch, rows);
    co_await db->execute(std::move(batch));
  };
  optimistic(dialers, std::move(persist));
}

Stream<qint64> ProfileGroupsCount::stream() {
  Database* db = ref().read(databaseProvider);
  auto query = db->proxyGroupsDao().profileGroupsCount(profileId);
  return [query](std::function<void(qint64)> onData, std::function<void(std::exception_ptr)>) {
    // The count arrives as a row list, so the first row is the number and an empty result is
    // reported as 0. The query is captured by value because the returned stream outlives this
    // function's locals.
    return query.watch([onData](std::vector<std::int64_t> rows) { onData(rows.empty() ? 0 : rows.front()); });
  };
}

const Family<qint64, NotifierProvider<ProxyDialers>> proxyDialersProvider("proxyDialersProvider", [](QString name,
                                                                                                     const qint64& id) {
  // The id is captured by value: the parameter is a reference that may be gone by the time the
  // provider creates its notifier.
  return std::make_unique<NotifierProvider<ProxyDialers>>(std::move(name), Lifespan::autoDispose,
                                                          [id] { return std::make_shared<ProxyDialers>(id); });
});
const Family<qint64, NotifierProvider<ProfileGroupsCount>> profileGroupsCountProvider(
    "profileGroupsCountProvider", [](QString name, const qint64& id) {
      return std::make_unique<NotifierProvider<ProfileGroupsCount>>(
          std::move(name), Lifespan::autoDispose, [id] { return std::make_shared<ProfileGroupsCount>(id); });
    });

}  // namespace veldra::state
