/*
 * Edits the rule lists and the list of switched-off rule ids in memory and in the database
 * together. An edit takes value(), works out the complete next list, packs the matching write into
 * a Persist coroutine and passes both to optimistic(). Reading runs the other way: changes and
 * oneShot turn the rows of a DAO query into the same list type. Edits that place rules obtain
 * their order keys before they build the write. The Persist lambdas capture the database, rows and
 * ids by value and do not touch the collection.
 */
#include "state/collections/rules.h"

#include <algorithm>
#include <vector>

#include "base/order_keys.h"
#include "database/rules_dao.h"

namespace veldra::state {

namespace {

RuleList rulesOfRows(std::vector<RawRule> rows) {
  RuleList out;
  out.reserve(qsizetype(rows.size()));
  for (const auto& row : rows) out << toRule(row);
  return out;
}

RuleIdList idsOfRows(std::vector<std::int64_t> rows) { return RuleIdList(rows.begin(), rows.end()); }

// None has two causes, an empty list or a first rule without a key; putAll hands it to the
// generator as an open upper end.
std::optional<QString> firstKeyOf(const RuleList& list) {
  if (list.isEmpty()) return std::nullopt;
  return list.front().order;
}

// A key between two neighbours; the generator refuses keys out of order before anything changes.
QString keyBetween(const std::optional<QString>& a, const std::optional<QString>& b) {
  auto key = indexing().generateKeyBetween(a, b);
  if (!key) throw AppException("No order key is left between the neighbours");
  return *key;
}

}  // namespace

Stream<RuleList> RuleCollection::changes(Database* db) {
  auto query = owner_ ? db->rulesDao().queryProfileRules(*owner_) : db->rulesDao().queryGlobalRules();
  return watched<RawRule>(query, rulesOfRows);
}

std::function<QCoro::Task<RuleList>()> RuleCollection::oneShot(Database* db) {
  auto query = owner_ ? db->rulesDao().queryProfileRules(*owner_) : db->rulesDao().queryGlobalRules();
  return readOnce<RawRule>(query, rulesOfRows);
}

RuleCollection::Persist RuleCollection::persistRule(const Rule& rule) {
  return [db = db(), row = toCompanion(rule, owner_), owner = owner_]() -> QCoro::Task<void> {
    auto task = db->rulesDao().putRule(row, owner);
    co_await task;
  };
}

// The rows get owner_ as their profile here, whatever toCompanion put there. With `first` they go
// through putRulesFirst together with the owner; otherwise putRules gets the rows alone.
RuleCollection::Persist RuleCollection::persistRules(const RuleList& rules, bool first) {
  std::vector<RawRule> rows;
  for (const auto& r : rules) {
    RawRule row = toCompanion(r, owner_);
    row.profileId = owner_;
    rows.push_back(std::move(row));
  }
  return [db = db(), rows = std::move(rows), first, owner = owner_]() -> QCoro::Task<void> {
    auto job = [rows, first, owner](Session& s) {
      if (first) RulesDao::putRulesFirst(s, owner, rows);
      else RulesDao::putRules(s, rows);
    };
    co_await db->transaction(std::move(job));
  };
}

// A known id is replaced in its slot and written alone; an unknown one goes to the front. For a
// new rule the key the caller supplied decides the write, not the result of autoOrder: with a
// non-empty key it goes through putRule, without one through putRulesFirst.
void RuleCollection::put(const Rule& rule) {
  RuleList list = value();
  const Rule ordered = rule.autoOrder(firstKeyOf(list));
  auto at = std::find_if(list.begin(), list.end(), [&](const Rule& r) { return r.id == ordered.id; });
  if (at != list.end()) {
    *at = ordered;
    optimistic(std::move(list), persistRule(ordered));
    return;
  }
  list.prepend(ordered);
  // A new rule goes ahead of the stored ones even when the list was not read yet.
  auto persist = rule.order && !rule.order->isEmpty() ? persistRule(ordered) : persistRules({ordered}, true);
  optimistic(std::move(list), std::move(persist));
}

void RuleCollection::putAll(const RuleList& rules) {
  if (rules.isEmpty()) return;
  const RuleList current = value();
  // With no lower bound and the current first key as the upper one, three rules get three
  // ascending keys below the old first. keys[0] goes to rules[0], which preserves the given order.
  const QStringList keys = indexing().generateNKeysBetween(std::nullopt, firstKeyOf(current), int(rules.size()));
  RuleList added;
  for (qsizetype i = 0; i < rules.size(); ++i) {
    Rule r = rules[i];
    r.order = keys[i];
    added << r;
  }
  auto persist = persistRules(added, true);
  optimistic(added + current, std::move(persist));
}

// With A B C D, order(0, 2) gives B C A D: A gets a key between those of C and D, and that key is
// all that is written. A `from` out of range changes nothing. If no key can be made, the exception
// leaves before optimistic() is reached.
void RuleCollection::order(int from, int to) {
  const RuleList current = value();
  if (from < 0 || from >= current.size()) return;
  RuleList list = reorderedCopy(current, from, to);
  // Has to match the limit inside reorderedCopy, which clamps its own copy of `to`: of four rules
  // three remain after the removal, so the last insert position is 3, equal to size - 1 here.
  // Otherwise the wrong rule would be re-keyed.
  to = std::clamp(to, 0, int(list.size()) - 1);
  const std::optional<QString> before = to > 0 ? list[to - 1].order : std::nullopt;
  const std::optional<QString> after = to + 1 < list.size() ? list[to + 1].order : std::nullopt;
  const QString key = keyBetween(before, after);
  list[to].order = key;
  const qint64 id = list[to].id;
  Persist persist = [db = db(), key, id]() -> QCoro::Task<void> {
    auto task = db->rulesDao().order(key, id);
    co_await task;
  };
  optimistic(std::move(list), std::move(persist));
}

void RuleCollection::delAll(const QSet<qint64>& ids) {
  RuleList list = value();
  list.removeIf([&](const Rule& r) { return ids.contains(r.id); });
  QSet<std::int64_t> keys;
  for (qint64 id : ids) keys.insert(id);
  Persist persist = [db = db(), keys]() -> QCoro::Task<void> {
    auto task = db->rulesDao().delRules(keys);
    co_await task;
  };
  optimistic(std::move(list), std::move(persist));
}

// Keys are generated afresh by position, so those the rules arrive with are overwritten. If the
// current ids are 1, 2, 3 and the new list is 3, 1, 4, `removed` holds 2 and the rows are 3, 1, 4.
// An empty list puts all current ids in `removed`.
void RuleCollection::replaceAll(const RuleList& rules) {
  const RuleList current = value();
  const QStringList keys = indexing().generateNKeys(int(rules.size()));
  RuleList list;
  std::vector<RawRule> rows;
  QSet<qint64> kept;
  for (qsizetype i = 0; i < rules.size(); ++i) {
    Rule r = rules[i];
    r.order = keys[i];
    RawRule row = toCompanion(r, owner_);
    row.profileId = owner_;
    rows.push_back(std::move(row));
    kept.insert(r.id);
    list << r;
  }
  std::vector<std::int64_t> removed;
  for (const auto& r : current) {
    if (!kept.contains(r.id)) removed.push_back(r.id);
  }
  Persist persist = [db = db(), removed = std::move(removed), rows = std::move(rows)]() -> QCoro::Task<void> {
    auto job = [removed, rows](Session& s) { RulesDao::replaceRules(s, removed, rows); };
    co_await db->transaction(std::move(job));
  };
  optimistic(std::move(list), std::move(persist));
}

// Both bounds of a key come from `current`, not from the list being built. With A, B and a copy
// after each, the first copy is keyed between A and B and the second after B with no upper bound,
// so they do not share a gap. Ids not in the list are skipped.
void RuleCollection::insertAfterEach(const QHash<qint64, Rule>& inserts) {
  const RuleList current = value();
  RuleList list;
  RuleList added;
  for (qsizetype i = 0; i < current.size(); ++i) {
    list << current[i];
    auto entry = inserts.constFind(current[i].id);
    if (entry == inserts.constEnd()) continue;
    Rule copy = *entry;
    copy.order = keyBetween(current[i].order, i + 1 < current.size() ? current[i + 1].order : std::nullopt);
    list << copy;
    added << copy;
  }
  if (added.isEmpty()) return;
  auto persist = persistRules(added);
  optimistic(std::move(list), std::move(persist));
}

void ProfileRules::setAll(const RuleList& rules) {
  const QStringList keys = indexing().generateNKeys(int(rules.size()));
  RuleList list;
  std::vector<RawRule> rows;
  for (qsizetype i = 0; i < rules.size(); ++i) {
    Rule r = rules[i];
    r.order = keys[i];
    rows.push_back(toCompanion(r, owner_));  // the stored rows carry the new keys too
    list << r;
  }
  // *owner_ has a value because the ProfileRules constructor passes a profile id.
  Persist persist = [db = db(), id = *owner_, rows = std::move(rows)]() -> QCoro::Task<void> {
    Batch batch;
    db->rulesDao().setProfileRulesWithBatch(id, batch, rows);
    co_await db->execute(std::move(batch));
  };
  optimistic(std::move(list), std::move(persist));
}

Stream<RuleIdList> ProfileDisabledRuleIds::changes(Database* db) {
  return watched<std::int64_t>(db->rulesDao().queryDisabledRuleIds(profileId_), idsOfRows);
}

std::function<QCoro::Task<RuleIdList>()> ProfileDisabledRuleIds::oneShot(Database* db) {
  return readOnce<std::int64_t>(db->rulesDao().queryDisabledRuleIds(profileId_), idsOfRows);
}

void ProfileDisabledRuleIds::put(qint64 ruleId) {
  RuleIdList list = value();
  if (!list.contains(ruleId)) list.prepend(ruleId);
  Persist persist = [db = db(), pid = profileId_, ruleId]() -> QCoro::Task<void> {
    auto task = db->rulesDao().putDisabled(pid, ruleId);
    co_await task;
  };
  optimistic(std::move(list), std::move(persist));
}

void ProfileDisabledRuleIds::del(qint64 ruleId) {
  RuleIdList list = value();
  list.removeAll(ruleId);
  Persist persist = [db = db(), pid = profileId_, ruleId]() -> QCoro::Task<void> {
    auto task = db->rulesDao().delDisabled(pid, ruleId);
    co_await task;
  };
  optimistic(std::move(list), std::move(persist));
}

const NotifierProvider<GlobalRules> globalRulesProvider("globalRulesProvider", Lifespan::autoDispose);
const Family<qint64, NotifierProvider<ProfileRules>> profileRulesProvider("profileRulesProvider", [](QString name,
                                                                                                     const qint64& id) {
  // `id` is captured by value: the inner lambda runs again on a rebuild, after the reference
  // passed to this call has ended.
  return std::make_unique<NotifierProvider<ProfileRules>>(std::move(name), Lifespan::autoDispose,
                                                          [id] { return std::make_shared<ProfileRules>(id); });
});
const Family<qint64, NotifierProvider<ProfileDisabledRuleIds>> profileDisabledRuleIdsProvider(
    "profileDisabledRuleIdsProvider", [](QString name, const qint64& id) {
      return std::make_unique<NotifierProvider<ProfileDisabledRuleIds>>(
          std::move(name), Lifespan::autoDispose, [id] { return std::make_shared<ProfileDisabledRuleIds>(id); });
    });

}  // namespace veldra::state
