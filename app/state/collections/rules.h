#pragma once
// Rules as observable state: the global rules, one profile's rules and the global rules a
// profile switches off, each over its database query and edited optimistically. Rule order
// is carried by fractional keys, so a move or an insertion writes only the rules it touches.

#include <QHash>
#include <QList>
#include <QSet>

#include <memory>
#include <optional>

#include "models/rule.h"
#include "state/collections/optimistic_stream.h"

namespace veldra::state {

using RuleList = QList<Rule>;

// What the global and the profile rule lists share; `owner` is none for global rules.
class RuleCollection : public OptimisticCollection<RuleList> {
 public:
  explicit RuleCollection(std::optional<qint64> owner) : owner_(owner) {}

  // Adds the rule at the top (keyed before the first rule), or replaces the rule with its id.
  void put(const Rule& rule);
  // Adds the rules in front of the list, in the given order.
  void putAll(const RuleList& rules);
  // Moves the rule at `from` so that it ends at `to`; writes only its key.
  void order(int from, int to);
  void delAll(const QSet<qint64>& ids);
  // The whole list becomes `rules`, in that order: rules missing from it are deleted, the
  // others keep their ids (and with them a profile's switch-offs) and get new keys.
  void replaceAll(const RuleList& rules);
  // Each new rule right after the rule whose id it is filed under; only the copies are written.
  void insertAfterEach(const QHash<qint64, Rule>& inserts);

 protected:
  Persist persistRule(const Rule& rule);
  Persist persistRules(const RuleList& rules, bool first = false);
  Stream<RuleList> changes(Database* db) override;
  std::function<QCoro::Task<RuleList>()> oneShot(Database* db) override;

  std::optional<qint64> owner_;
};

class GlobalRules : public RuleCollection {
 public:
  GlobalRules() : RuleCollection(std::nullopt) {}
};

class ProfileRules : public RuleCollection {
 public:
  explicit ProfileRules(qint64 profileId) : RuleCollection(profileId) {}
  // Replaces the profile's whole rule list, keyed "a0", "a1", ... by position.
  void setAll(const RuleList& rules);
};

using RuleIdList = QList<qint64>;

class ProfileDisabledRuleIds : public OptimisticCollection<RuleIdList> {
 public:
  explicit ProfileDisabledRuleIds(qint64 profileId) : profileId_(profileId) {}
  // Switches the global rule off for the profile (the row is written even when it was off).
  void put(qint64 ruleId);
  void del(qint64 ruleId);

 protected:
  Stream<RuleIdList> changes(Database* db) override;
  std::function<QCoro::Task<RuleIdList>()> oneShot(Database* db) override;

 private:
  qint64 profileId_;
};

extern const NotifierProvider<GlobalRules> globalRulesProvider;

extern const Family<qint64, NotifierProvider<ProfileRules>> profileRulesProvider;

extern const Family<qint64, NotifierProvider<ProfileDisabledRuleIds>> profileDisabledRuleIdsProvider;

// A copy of `list` with the element at `from` moved so that it ends at `to`.
template <typename T>
QList<T> reorderedCopy(const QList<T>& list, int from, int to) {
  QList<T> out = list;
  if (from < 0 || from >= out.size()) return out;
  T moved = out.takeAt(from);
  out.insert(std::clamp<qsizetype>(to, 0, out.size()), std::move(moved));
  return out;
}

}  // namespace veldra::state
