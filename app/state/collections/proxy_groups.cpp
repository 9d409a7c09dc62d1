/*
 * Keeps one profile's proxy groups, with an edit building the next list from the current one and
 * handing it to optimistic() together with a step that writes the same change to the database.
 * Position is held in string order keys, so a move or an insertion writes just the groups
 * concerned and leaves their neighbours' rows alone. Keys are computed before the handover, so the
 * list and the rows agree on them. A rename takes a longer path: its step runs through
 * Profiles::rewriteCustom, where renameProxyIn updates the stored references and returns the
 * change for the profile itself.
 */
#include "state/collections/proxy_groups.h"

#include <algorithm>
#include <vector>

#include "base/clock.h"
#include "base/order_keys.h"
#include "database/icon_records_dao.h"
#include "database/proxy_dialers_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"
#include "models/references.h"
#include "state/collections/rules.h"

namespace veldra::state {

namespace {

ProxyGroupList groupsOfRows(std::vector<RawProxyGroup> rows) {
  ProxyGroupList out;
  out.reserve(qsizetype(rows.size()));
  for (const auto& row : rows) out << toProxyGroup(row);
  return out;
}

// An empty bound means that side is open, as at either end of the list. The exception leaves put,
// order and insertAfterEach before they reach optimistic(), so neither the list nor the database
// has changed by then.
QString groupKeyBetween(const std::optional<QString>& a, const std::optional<QString>& b) {
  auto key = indexing().generateKeyBetween(a, b);
  if (!key) throw AppException("No order key is left between the neighbours");
  return *key;
}

}  // namespace

Stream<ProxyGroupList> ProxyGroups::changes(Database* db) {
  return watched<RawProxyGroup>(db->proxyGroupsDao().query(profileId_), groupsOfRows);
}

std::function<QCoro::Task<ProxyGroupList>()> ProxyGroups::oneShot(Database* db) {
  return readOnce<RawProxyGroup>(db->proxyGroupsDao().query(profileId_), groupsOfRows);
}

// Must run inside the caller's transaction, as it reads and writes through the session. The
// function it returns needs no session: it holds its own copies of the renames and the group
// members, and so stays usable after this call ends.
std::function<Profile(const Profile&)> renameProxyIn(Session& s, qint64 profileId, const QString& newName,
                                                    const QString& oldName, bool group) {
  std::vector<ProxyGroup> groups;
  for (const auto& row : ProxyGroupsDao::query(s, profileId)) groups.push_back(toProxyGroup(row));
  const Renames renames{{oldName, newName}};
  ProxyGroupsDao::rewrite(s, groups, [renames](const ProxyGroup& g) { return g.renamedProxies(renames); });
  RulesDao::renameRuleTarget(s, profileId, newName, oldName);
  ProxyDialersDao::renameTarget(s, profileId, newName, oldName);
  QHash<QString, QStringList> membersByGroup;
  // A group without a member list is entered with an empty one, so the lookup still knows the
  // group exists.
  for (const auto& g : groups) membersByGroup.insert(g.name, g.proxies.value_or(QStringList{}));
  return [renames, group, membersByGroup](const Profile& profile) {
    Profile renamed = profile;
    renamed.overrides = renamedProxies(profile.overrides, renames);
    return renamedPicks(renamed, renames, group, membersByGroup);
  };
}

// The name check skips the entry with the group's own id, so saving under an unchanged name
// passes. With groups 1 "A" and 2 "B", putting id 1 as "B" returns false; putting it as "C" gives
// index 0 and oldName "A"; putting id 3 as "C" leaves index empty and appends.
bool ProxyGroups::put(const ProxyGroup& group) {
  const ProxyGroupList current = value();
  std::optional<qsizetype> index;
  for (qsizetype i = 0; i < current.size(); ++i) {
    if (current[i].id == group.id) {
      index = i;
    } else if (current[i].name == group.name) {
      return false;
    }
  }
  std::optional<QString> oldName;
  if (index && current[*index].name != group.name) oldName = current[*index].name;
  std::optional<QString> icon;
  if (group.icon && !group.icon->isEmpty()) icon = group.icon;

  ProxyGroupList list = current;
  if (oldName) {
    const Renames renames{{*oldName, group.name}};
    // Runs over the whole list, the edited group's old entry included. That entry is overwritten
    // further down by `stored`, so the replacement has to come after this loop.
    for (auto& g : list) g = g.renamedProxies(renames);
  }
  ProxyGroup stored = group;
  stored.profileId = profileId_;
  if (!index) {
    // Takes the key of the last group that has one, passing over unkeyed groups; if none is keyed,
    // both bounds are open. A new group's own order is overwritten here, while an existing group
    // keeps the order the caller passed in.
    std::optional<QString> last;
    for (const auto& g : current)
      if (g.order) last = g.order;
    stored.order = groupKeyBetween(last, std::nullopt);
    list << stored;
  } else {
    list[*index] = stored;
  }

  const RawProxyGroup row = toCompanion(stored, profileId_);
  // The time is taken at the edit, not when the write gets its turn, so a wait in between doesn't
  // shift it.
  const qint64 nowMs = appClock().now().toMSecsSinceEpoch();
  auto write = [row, icon, nowMs](Session& s) {
    // The icon joins the recently used ones.
    if (icon) IconRecordsDao::put(s, *icon, nowMs);
    ProxyGroupsDao::put(s, row);
  };
  Persist persist;
  if (!oldName) {
    persist = [db = db(), write]() -> QCoro::Task<void> {
      // The lambda isn't mutable, which makes its captures const; a local copy is needed to have
      // something that can be moved into the transaction.
      auto job = write;
      co_await db->transaction(std::move(job));
    };
  } else {
    // A rename also changes the profile's overrides and selections, so it goes through the profile
    // collection, whose write chain keeps it in sequence with other profile edits.
    Profiles* profiles = &ref().notifier(profilesProvider);
    persist = [profiles, write, pid = profileId_, newName = group.name, old = *oldName]() -> QCoro::Task<void> {
      std::function<ProfileRewrites(Session&)> body = [write, pid, newName, old](Session& s) {
        // The references are renamed first and the group's row is written last, so the row as
        // given has the final word. This mirrors the list above, where `stored` replaces the
        // renamed entry.
        auto rewrite = renameProxyIn(s, pid, newName, old, true);
        write(s);
        return ProfileRewrites{{pid, rewrite}};
      };
      auto task = profiles->rewriteCustom(std::move(body));
      co_await task;
    };
  }
  optimistic(std::move(list), std::move(persist));
  return true;
}

// Any order and profile id in the incoming groups are replaced, position alone deciding the keys.
// List and rows are filled in the same loop so that they can't differ.
void ProxyGroups::setAll(const ProxyGroupList& groups) {
  const QStringList keys = indexing().generateNKeys(int(groups.size()));
  ProxyGroupList list;
  std::vector<RawProxyGroup> rows;
  for (qsizetype i = 0; i < groups.size(); ++i) {
    ProxyGroup g = groups[i];
    g.profileId = profileId_;
    g.order = keys[i];
    list << g;
    rows.push_back(toCompanion(g, profileId_));
  }
  Persist persist = [db = db(), pid = profileId_, rows = std::move(rows)]() -> QCoro::Task<void> {
    Batch batch;
    db->proxyGroupsDao().setProfileGroupsWithBatch(pid, batch, rows);
    co_await db->execute(std::move(batch));
  };
  optimistic(std::move(list), std::move(persist));
}

void ProxyGroups::delAll(const QSet<qint64>& ids) {
  ProxyGroupList list = value();
  list.removeIf([&](const ProxyGroup& g) { return ids.contains(g.id); });
  // qint64 and std::int64_t can be distinct types of the same width on some platforms, so the set
  // is converted element by element for the DAO.
  QSet<std::int64_t> keys;
  for (qint64 id : ids) keys.insert(id);
  Persist persist = [db = db(), keys]() -> QCoro::Task<void> {
    auto task = db->proxyGroupsDao().delAll(keys);
    co_await task;
  };
  optimistic(std::move(list), std::move(persist));
}

void ProxyGroups::order(int from, int to) {
  const ProxyGroupList current = value();
  if (from < 0 || from >= current.size()) return;
  ProxyGroupList list = reorderedCopy(current, from, to);
  // Must name the index where reorderedCopy put the group, since the neighbours are read around
  // it. Moving the first of a0, a1, a2 to index 2 gives a1, a2, a0: `before` is a2, `after` is
  // empty, and the moved group gets a key past a2.
  to = std::clamp(to, 0, int(list.size()) - 1);
  const std::optional<QString> before = to > 0 ? list[to - 1].order : std::nullopt;
  const std::optional<QString> after = to + 1 < list.size() ? list[to + 1].order : std::nullopt;
  const QString key = groupKeyBetween(before, after);
  list[to].order = key;
  // `moved` is copied after the new key has been set, so it matches the entry in the list.
  Persist persist = [db = db(), pid = profileId_, key, moved = list[to]]() -> QCoro::Task<void> {
    auto task = db->proxyGroupsDao().order(pid, key, moved);
    co_await task;
  };
  optimistic(std::move(list), std::move(persist));
}

// The hash is keyed by the id of the group to insert after; ids not in the list are ignored. A gap
// takes at most one new group.
void ProxyGroups::insertAfterEach(const QHash<qint64, ProxyGroup>& inserts) {
  const ProxyGroupList current = value();
  ProxyGroupList list;
  std::vector<RawProxyGroup> rows;
  for (qsizetype i = 0; i < current.size(); ++i) {
    list << current[i];
    auto entry = inserts.constFind(current[i].id);
    if (entry == inserts.constEnd()) continue;
    ProxyGroup copy = *entry;
    copy.profileId = profileId_;
    // Neighbours come from `current`, not from the growing `list`, so earlier insertions don't
    // shift them. After the first of a0, a1 the key falls between the two; after the last, the
    // upper bound is open.
    copy.order = groupKeyBetween(current[i].order, i + 1 < current.size() ? current[i + 1].order : std::nullopt);
    list << copy;
    rows.push_back(toCompanion(copy, profileId_));
  }
  if (rows.empty()) return;
  Persist persist = [db = db(), rows = std::move(rows)]() -> QCoro::Task<void> {
    auto job = [rows](Session& s) {
      for (const auto& row : rows) ProxyGroupsDao::put(s, row);
    };
    // The rows go in one transaction, so a failure part of the way through leaves none of the
    // copies behind.
    co_await db->transaction(std::move(job));
  };
  optimistic(std::move(list), std::move(persist));
}

const Family<qint64, NotifierProvider<ProxyGroups>> proxyGroupsProvider("proxyGroupsProvider", [](QString name,
                                                                                                  const qint64& id) {
  return std::make_unique<NotifierProvider<ProxyGroups>>(std::move(name), Lifespan::autoDispose,
                                                         [id] { return std::make_shared<ProxyGroups>(id); });
});
}  // namespace veldra::state
