/*
 * Holds scripts and icon sets as lists fed by their database queries, with edits applied to a copy
 * of the list and passed to optimistic() beside the step that stores them. Rows are built before
 * the step is created, so it writes the values as they were at the edit. Scripts are ordered by
 * plain integers, which is why a move can touch several rows.
 */
#include "state/collections/resources.h"

#include <algorithm>
#include <vector>

#include "base/order_keys.h"
#include "database/icon_sets_dao.h"
#include "database/scripts_dao.h"
#include "state/collections/record_lists.h"

namespace veldra::state {

// --- scripts

Stream<ScriptList> Scripts::changes(Database* db) { return watched<Script>(db->scriptsDao().query(), listOfRecords<Script>); }
std::function<QCoro::Task<ScriptList>()> Scripts::oneShot(Database* db) {
  return readOnce<Script>(db->scriptsDao().query(), listOfRecords<Script>);
}

void Scripts::put(const Script& script) {
  Persist persist = [db = db(), row = toCompanion(script, script.order)]() -> QCoro::Task<void> {
    auto task = db->scriptsDao().putAll({row});
    co_await task;
  };
  optimistic(putById(value(), script), std::move(persist));
}

// The remaining scripts keep their numbers: deleting the middle of 0, 1, 2 leaves 0 and 2, and the
// gap stays until order() renumbers the list.
void Scripts::del(qint64 id) {
  ScriptList list = value();
  if (list.removeIf([id](const Script& s) { return s.id == id; }) == 0) return;
  Persist persist = [db = db(), id]() -> QCoro::Task<void> {
    auto task = db->scriptsDao().del(id);
    co_await task;
  };
  optimistic(std::move(list), std::move(persist));
}

void Scripts::order(int oldIndex, int newIndex) {
  ScriptList list = value();
  if (oldIndex < 0 || oldIndex >= list.size()) return;
  // Taken out first, then put in at the index as given: one statement would leave the order of
  // the two calls (and so the list's length the index is clamped to) to the compiler.
  Script moved = list.takeAt(oldIndex);
  // The upper bound is the size after removal, which is a valid insertion point meaning the end.
  // For A, B, C, D numbered 0 to 3, order(0, 2) gives B, C, A, D; index 9 would be clamped to 3
  // and put A last.
  list.insert(std::clamp<qsizetype>(newIndex, 0, list.size()), std::move(moved));
  std::vector<RawScript> changed;
  for (int i = 0; i < list.size(); ++i) {
    // Scripts already at their number are left out of the write: in that example B, C and A are
    // stored and D is not.
    if (list[i].order == i) continue;
    list[i].order = i;
    changed.push_back(toCompanion(list[i], i));
  }
  Persist persist = [db = db(), changed = std::move(changed)]() -> QCoro::Task<void> {
    auto task = db->scriptsDao().putAll(changed);
    co_await task;
  };
  optimistic(std::move(list), std::move(persist));
}

// --- icon sets

Stream<IconSetList> IconSets::changes(Database* db) { return watched<IconSet>(db->iconSetsDao().query(), listOfRecords<IconSet>); }
std::function<QCoro::Task<IconSetList>()> IconSets::oneShot(Database* db) {
  return readOnce<IconSet>(db->iconSetsDao().query(), listOfRecords<IconSet>);
}

void IconSets::put(const IconSet& iconSet) {
  Persist persist = [db = db(), row = toCompanion(iconSet, iconSet.order)]() -> QCoro::Task<void> {
    auto task = db->iconSetsDao().put(row);
    co_await task;
  };
  optimistic(putById(value(), iconSet), std::move(persist));
}

const NotifierProvider<Scripts> scriptsProvider("scriptsProvider", Lifespan::autoDispose);
const NotifierProvider<IconSets> iconSetsProvider("iconSetsProvider", Lifespan::keepAlive);

}  // namespace veldra::state
