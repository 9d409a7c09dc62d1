#include "database/proxy_groups_dao.h"

#include <array>

#include "base/order_keys.h"
#include "enum/group_type.h"
#include "base/tolerant_decoding.h"
#include "database/column_forms.h"

namespace veldra {

namespace {
Json jsonList(const std::optional<QStringList>& list) {
  if (!list) return Json();
  Json j = Json::array();
  for (const auto& v : *list) j.push_back(v.toStdString());
  return j;
}

const std::array<const char*, 7> kGroupColumnKeys = {"profileId", "id", "name", "type", "proxies", "use", "order"};
}  // namespace

Columns RawProxyGroup::toColumns() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("profile_id"), profileId},
          {QStringLiteral("name"), name},
          {QStringLiteral("type"), type},
          {QStringLiteral("proxies"), sqlList(proxies)},
          {QStringLiteral("use"), sqlList(use)},
          {QStringLiteral("definition"), definition},
          {QStringLiteral("order"), sqlText(order)}};
}

RawProxyGroup RawProxyGroup::read(SQLite::Statement& st, Session& s) {
  RawProxyGroup g;
  g.id = readInt(st, "id");
  g.profileId = readInt(st, "profile_id");
  g.name = readText(st, "name");
  g.type = readText(st, "type");
  // A type that is no wire name makes the row unreadable (skipped), not a failure later on.
  if (!enumFromWire<GroupType>(g.type)) {
    throw RowException(QStringLiteral("type: `%1` is not one of the supported group types").arg(g.type));
  }
  if (auto proxies = readTextOrNull(st, "proxies")) g.proxies = readStringList(s, *proxies);
  if (auto use = readTextOrNull(st, "use")) g.use = readStringList(s, *use);
  const QString definition = readText(st, "definition");
  g.definition = s.decodeOr(
      "proxy group options",
      [&] {
        if (!parseJsonText(definition).is_object()) throw RowException("expected a JSON object");
        return definition;
      },
      [] { return QStringLiteral("{}"); });
  g.order = readTextOrNull(st, "order");
  return g;
}

ProxyGroup toProxyGroup(const RawProxyGroup& row) {
  Json options = decodeOrRestoreDefault(
      QStringLiteral("proxy group options"),
      [&] {
        Json j = parseJsonText(row.definition);
        if (!j.is_object()) throw DatabaseException("expected a JSON object");
        return j;
      },
      [] { return Json::object(); });
  Json columns = Json::object();
  columns["profileId"] = row.profileId;
  columns["id"] = row.id;
  columns["name"] = row.name.toStdString();
  columns["type"] = row.type.toStdString();
  columns["proxies"] = jsonList(row.proxies);
  columns["use"] = jsonList(row.use);
  columns["order"] = row.order ? Json(row.order->toStdString()) : Json();
  for (const char* key : kGroupColumnKeys) options.erase(key);
  // Only the options are salvaged; the columns always take part and win.
  const auto read = [&columns](const Json& kept) {
    Json map = kept;
    for (auto it = columns.begin(); it != columns.end(); ++it) map[it.key()] = it.value();
    return ProxyGroup::fromJson(map);
  };
  return decodeSalvaging(QStringLiteral("proxy group options"), options, read);
}

RawProxyGroup toCompanion(const ProxyGroup& group, std::optional<std::int64_t> profileId,
                          std::optional<QString> orderKey) {
  std::optional<std::int64_t> owner = profileId;
  if (group.profileId) owner = *group.profileId;
  if (!owner) throw DatabaseException("The proxy group " + group.name + " belongs to no profile and cannot be stored");
  RawProxyGroup row;
  row.id = group.id;
  row.profileId = *owner;
  row.name = group.name;
  row.type = wireNameQ(group.type);
  row.proxies = group.proxies;
  row.use = group.use;
  row.order = orderKey ? orderKey : group.order;
  Json options = group.toJson();
  for (const char* key : kGroupColumnKeys) options.erase(key);
  Json definition = Json::object();
  for (auto it = options.begin(); it != options.end(); ++it)
    if (!it.value().is_null()) definition[it.key()] = it.value();
  row.definition = QString::fromStdString(definition.dump());
  return row;
}

Selectable<RawProxyGroup> ProxyGroupsDao::query(std::int64_t profileId) {
  Database* db = &db_;
  return Selectable<RawProxyGroup>(db_, {"proxy_groups"}, [db, profileId]() -> QCoro::Task<std::vector<RawProxyGroup>> {
    auto job = [profileId](Session& s) {
      return s.readRows<RawProxyGroup>("proxy_groups",
                                       schema::proxyGroups().selectAll() + " WHERE profile_id = ?" + kOrderKeyOrder,
                                       {profileId}, [&](SQLite::Statement& st) { return RawProxyGroup::read(st, s); });
    };
    co_return co_await db->run(std::move(job));
  });
}

std::vector<RawProxyGroup> ProxyGroupsDao::query(Session& s, std::int64_t profileId) {
  return s.readRows<RawProxyGroup>("proxy_groups",
                                   schema::proxyGroups().selectAll() + " WHERE profile_id = ?" + kOrderKeyOrder,
                                   {profileId}, [&](SQLite::Statement& st) { return RawProxyGroup::read(st, s); });
}

void ProxyGroupsDao::put(Session& s, const RawProxyGroup& row) { s.put(schema::proxyGroups(), row.toColumns()); }

Selectable<std::int64_t> ProxyGroupsDao::profileGroupsCount(std::int64_t profileId) {
  Database* db = &db_;
  return Selectable<std::int64_t>(db_, {"proxy_groups"}, [db, profileId]() -> QCoro::Task<std::vector<std::int64_t>> {
    auto job = [profileId](Session& s) {
      SQLite::Statement st(s.db, "SELECT COUNT(*) FROM proxy_groups WHERE profile_id = ?");
      st.bind(1, static_cast<std::int64_t>(profileId));
      return std::vector<std::int64_t>{st.executeStep() ? std::int64_t(st.getColumn(0).getInt64()) : 0};
    };
    auto count = co_await db->run(std::move(job));
    co_return count;
  });
}

QCoro::Task<QSet<QString>> ProxyGroupsDao::names(std::optional<std::int64_t> except) {
  auto job = [except](Session& s) {
    QSet<QString> found;
    SQLite::Statement st(s.db, except ? "SELECT DISTINCT name FROM proxy_groups WHERE NOT (profile_id = ?)"
                                      : "SELECT DISTINCT name FROM proxy_groups");
    if (except) st.bind(1, *except);
    while (st.executeStep()) found.insert(QString::fromStdString(st.getColumn(0).getString()));
    return found;
  };
  co_return co_await db_.run(std::move(job));
}

void ProxyGroupsDao::putAllWithBatch(Batch& batch, std::vector<RawProxyGroup> groups) {
  const QStringList keys = indexing().generateNKeys(int(groups.size()));
  for (std::size_t i = 0; i < groups.size(); ++i) groups[i].order = keys[int(i)];
  batch.add([groups = std::move(groups)](Session& s) {
    for (const auto& g : groups) s.put(schema::proxyGroups(), g.toColumns());
  });
}

void ProxyGroupsDao::setProfileGroupsWithBatch(std::int64_t profileId, Batch& batch, std::vector<RawProxyGroup> groups) {
  for (auto& g : groups) g.profileId = profileId;
  batch.add([profileId, groups = std::move(groups)](Session& s) {
    s.remove(schema::proxyGroups(), "profile_id = ?", {profileId});
    for (const auto& g : groups) s.put(schema::proxyGroups(), g.toColumns());
  });
}

QCoro::Task<void> ProxyGroupsDao::delAll(QSet<std::int64_t> ids) {
  std::vector<std::int64_t> keys(ids.begin(), ids.end());
  Batch batch;
  batch.add([keys](Session& s) { s.deleteInChunks(schema::proxyGroups(), keys, "id"); });
  co_await db_.execute(std::move(batch));
}

QCoro::Task<std::int64_t> ProxyGroupsDao::order(std::int64_t profileId, QString orderKey, ProxyGroup group) {
  const RawProxyGroup row = toCompanion(group, profileId, orderKey);
  auto job = [row](Session& s) { return s.put(schema::proxyGroups(), row.toColumns()); };
  const std::int64_t rowId = co_await db_.run(std::move(job));
  co_return rowId;
}

void ProxyGroupsDao::rewrite(Session& s, const std::vector<ProxyGroup>& groups, const GroupChange& change) {
  for (const auto& group : groups) {
    const ProxyGroup changed = change(group);
    if (changed == group) continue;
    const Columns columns = toCompanion(changed).toColumns();
    QStringList sets;
    std::vector<SqlValue> params;
    for (const auto& [name, value] : columns) {
      sets << quoteName(name) + " = ?";
      params.push_back(value);
    }
    params.push_back(std::int64_t(group.id));
    s.exec("UPDATE proxy_groups SET " + sets.join(", ") + " WHERE id = ?", params);
    s.touch(schema::proxyGroups().name);
  }
}

QCoro::Task<void> ProxyGroupsDao::rewrite(std::vector<ProxyGroup> groups, GroupChange change) {
  auto job = [groups = std::move(groups), change = std::move(change)](Session& s) { rewrite(s, groups, change); };
  co_await db_.run(std::move(job));
}

void ProxyGroupsDao::renameUse(Session& s, const std::vector<std::int64_t>& profileIds, const QString& newName,
                               const QString& oldName) {
  for (const auto& chunk : chunkKeys(profileIds)) {
    const std::vector<SqlValue> params(chunk.begin(), chunk.end());
    const auto rows = s.readRows<RawProxyGroup>(
        "proxy_groups",
        schema::proxyGroups().selectAll() + " WHERE profile_id IN (" + sqlMarks(chunk.size()) + ") AND use IS NOT NULL",
        params, [&](SQLite::Statement& st) { return RawProxyGroup::read(st, s); });
    for (const auto& row : rows) {
      if (!row.use || !row.use->contains(oldName)) continue;
      const ProxyGroup group = toProxyGroup(row);
      QStringList use = *row.use;
      for (auto& name : use)
        if (name == oldName) name = newName;
      std::optional<QString> definition;
      if (group.usePosition && group.usePosition->value(oldName)) {
        Json options = parseJsonText(row.definition);
        Json positions = Json::object();
        for (const auto& [name, position] : group.usePosition->entries)
          positions[(name == oldName ? newName : name).toStdString()] = position;
        options["use-position"] = positions;
        definition = QString::fromStdString(options.dump());
      }
      if (definition) {
        s.exec("UPDATE proxy_groups SET use = ?, definition = ? WHERE id = ?", {writeStringList(use), *definition, row.id});
      } else {
        s.exec("UPDATE proxy_groups SET use = ? WHERE id = ?", {writeStringList(use), row.id});
      }
      s.touch(schema::proxyGroups().name);
    }
  }
}

QCoro::Task<void> ProxyGroupsDao::renameUse(std::vector<std::int64_t> profileIds, QString newName, QString oldName) {
  auto job = [profileIds = std::move(profileIds), newName, oldName](Session& s) {
    renameUse(s, profileIds, newName, oldName);
  };
  co_await db_.run(std::move(job));
}

QCoro::Task<QSet<std::int64_t>> ProxyGroupsDao::profileIdsUsing(QString name) {
  auto job = [name](Session& s) {
    QSet<std::int64_t> ids;
    SQLite::Statement st(s.db, "SELECT profile_id, use FROM proxy_groups WHERE use IS NOT NULL");
    while (st.executeStep()) {
      const QString use = QString::fromStdString(st.getColumn(1).getString());
      if (readStringList(s, use).contains(name)) ids.insert(st.getColumn(0).getInt64());
    }
    return ids;
  };
  auto ids = co_await db_.run(std::move(job));
  co_return ids;
}

}  // namespace veldra
