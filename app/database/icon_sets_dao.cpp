/*
 * Stores downloaded icon sets and converts between the IconSet model and its row form. Writing
 * goes from toCompanion through toColumns to a put on the connection; reading goes through
 * RawIconSet::read on the connection, then toIconSet once the job has returned.
 */
#include "database/icon_sets_dao.h"

namespace veldra {

Columns RawIconSet::toColumns() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("name"), name},
          {QStringLiteral("url"), url},
          {QStringLiteral("icons"), iconsToJsonText(icons)},
          {QStringLiteral("last_update_time"), sqlInt(lastUpdateTime)},
          {QStringLiteral("order"), sqlInt(order)}};
}

RawIconSet RawIconSet::read(SQLite::Statement& st) {
  RawIconSet r;
  r.id = readInt(st, "id");
  r.name = readText(st, "name");
  r.url = readText(st, "url");
  const QString icons = readText(st, "icons");
  try {
    r.icons = iconsFromJsonText(icons);
  } catch (const std::exception& e) {
    // Rethrown as a RowException that names the column, so a bad icon list counts as a fault of
    // this row.
    throw RowException(QStringLiteral("icons: ") + QString::fromUtf8(e.what()));
  }
  r.lastUpdateTime = readIntOrNull(st, "last_update_time");
  r.order = readIntOrNull(st, "order");
  return r;
}

IconSet toIconSet(const RawIconSet& row) {
  IconSet set;
  set.id = row.id;
  set.name = row.name;
  set.url = row.url;
  set.icons = row.icons;
  if (row.lastUpdateTime) set.lastUpdateTime = QDateTime::fromSecsSinceEpoch(*row.lastUpdateTime);
  set.order = row.order;
  return set;
}

RawIconSet toCompanion(const IconSet& set, std::optional<std::int64_t> order) {
  RawIconSet row;
  row.id = set.id;
  row.name = set.name;
  row.url = set.url;
  row.icons = set.icons;
  if (set.lastUpdateTime) row.lastUpdateTime = floorSeconds(set.lastUpdateTime->toMSecsSinceEpoch());
  // An explicit order wins over the set's own: 3 passed with set.order 7 stores 3, and without an
  // argument 7 stays.
  if (order) row.order = *order;
  else row.order = set.order;
  return row;
}

QCoro::Task<void> IconSetsDao::put(RawIconSet row) {
  auto job = [row = std::move(row)](Session& s) { s.put(schema::iconSets(), row.toColumns()); };
  co_await db_.run(std::move(job));
}

Selectable<IconSet> IconSetsDao::query() {
  // The query captures the database instead of this, so it may outlive the access object but not
  // the database.
  Database* db = &db_;
  return Selectable<IconSet>(db_, {"icon_sets"}, [db]() -> QCoro::Task<std::vector<IconSet>> {
    auto job = [](Session& s) {
      return s.readRows<RawIconSet>("icon_sets",
                                    schema::iconSets().selectAll() + " ORDER BY \"order\" ASC NULLS LAST, id ASC", {},
                                    RawIconSet::read);
    };
    std::vector<IconSet> sets;
    for (const auto& row : co_await db->run(std::move(job))) sets.push_back(toIconSet(row));
    co_return sets;
  });
}

}  // namespace veldra
