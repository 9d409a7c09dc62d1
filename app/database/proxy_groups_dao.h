#pragma once
// The proxy groups table: its row record, access object and conversions.

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "database/database.h"
#include "database/selectable.h"
#include "models/proxy_group.h"

namespace veldra {

struct RawProxyGroup {
  std::int64_t id = 0;
  std::int64_t profileId = 0;
  QString name;
  QString type = QStringLiteral("select");  // wire name
  std::optional<QStringList> proxies;
  std::optional<QStringList> use;
  QString definition = QStringLiteral("{}");  // compact JSON object of the other options
  std::optional<QString> order;
  bool operator==(const RawProxyGroup&) const = default;

  Columns toColumns() const;
  // Damaged lists and definitions read as none / "{}" with a warning; the row is kept.
  static RawProxyGroup read(SQLite::Statement& st, Session& s);
};

class ProxyGroupsDao {
 public:
  explicit ProxyGroupsDao(Database& db) : db_(db) {}
  Selectable<RawProxyGroup> query(std::int64_t profileId);
  // One value: the number of the profile's groups.
  Selectable<std::int64_t> profileGroupsCount(std::int64_t profileId);
  QCoro::Task<QSet<QString>> names(std::optional<std::int64_t> except = std::nullopt);
  // Fresh ascending order keys across the whole list; each group keeps its own profile id.
  void putAllWithBatch(Batch& batch, std::vector<RawProxyGroup> groups);
  // The profile ends with exactly `groups`, which keep their order keys.
  void setProfileGroupsWithBatch(std::int64_t profileId, Batch& batch, std::vector<RawProxyGroup> groups);
  QCoro::Task<void> delAll(QSet<std::int64_t> ids);
  // Upsert of the whole group with that order key (the group's own profile id first).
  QCoro::Task<std::int64_t> order(std::int64_t profileId, QString orderKey, ProxyGroup group);
  // Writes `change(group)` over each group it changes (matched by the id passed in).
  using GroupChange = std::function<ProxyGroup(const ProxyGroup&)>;
  QCoro::Task<void> rewrite(std::vector<ProxyGroup> groups, GroupChange change);
  static void rewrite(Session& s, const std::vector<ProxyGroup>& groups, const GroupChange& change);
  // Renames a provider in the `use` lists (and use positions) of the given profiles' groups.
  QCoro::Task<void> renameUse(std::vector<std::int64_t> profileIds, QString newName, QString oldName);
  static void renameUse(Session& s, const std::vector<std::int64_t>& profileIds, const QString& newName,
                        const QString& oldName);
  // Profiles with a group whose `use` list names the provider.
  QCoro::Task<QSet<std::int64_t>> profileIdsUsing(QString name);
  // Forms that join the caller's transaction: the profile's groups, and an upsert of one row.
  static std::vector<RawProxyGroup> query(Session& s, std::int64_t profileId);
  static void put(Session& s, const RawProxyGroup& row);

 private:
  Database& db_;
};

// A stored group as a record: the columns win over keys of the definition, values the
// group reader rejects are dropped with a warning.
ProxyGroup toProxyGroup(const RawProxyGroup& row);
// All eight columns. The group's own profile id wins over `profileId`; a group with neither
// cannot be stored (DatabaseException). `orderKey` wins over the group's own key.
RawProxyGroup toCompanion(const ProxyGroup& group, std::optional<std::int64_t> profileId = std::nullopt,
                          std::optional<QString> orderKey = std::nullopt);

}  // namespace veldra
