/*
 * Moves scripts between the model type and rows of the scripts table. Reads go through `where`,
 * which runs a session job and converts its raw rows, and come back as a Selectable to be run once
 * or watched. Writes upsert by id, either in a batch of their own or in one the caller executes.
 */
#include "database/scripts_dao.h"

namespace veldra {

Columns RawScript::toColumns() const {
  return {{QStringLiteral("id"), id},
          {QStringLiteral("label"), label},
          {QStringLiteral("last_update_time"), lastUpdateTime},
          {QStringLiteral("url"), sqlText(url)},
          {QStringLiteral("order"), sqlInt(order)}};
}

Script toScript(const RawScript& row) {
  Script s;
  s.id = row.id;
  s.label = row.label;
  s.lastUpdateTime = QDateTime::fromSecsSinceEpoch(row.lastUpdateTime);
  s.url = row.url;
  // A NULL order leaves the model's order unset, which keeps it distinct from order 0.
  if (row.order) s.order = int(*row.order);
  return s;
}

RawScript toCompanion(const Script& script, std::optional<int> order) {
  RawScript row;
  row.id = script.id;
  row.label = script.label;
  row.lastUpdateTime = floorSeconds(script.lastUpdateTime.toMSecsSinceEpoch());
  row.url = script.url;
  // Tests whether an order is present, not its value, so a given 0 still overrides a script's own
  // 5.
  const auto o = order ? order : script.order;
  if (o) row.order = *o;
  return row;
}

RawScript readRawScript(SQLite::Statement& st) {
  RawScript r;
  r.id = readInt(st, "id");
  r.label = readText(st, "label");
  r.lastUpdateTime = readInt(st, "last_update_time");
  r.url = readTextOrNull(st, "url");
  r.order = readIntOrNull(st, "order");
  return r;
}

// `where` is appended directly to the SELECT, so it needs its leading space and may also be just
// an ORDER BY. The query captures the Database pointer and not `this`: the access object may go
// first, but the database must outlive the query.
Selectable<Script> ScriptsDao::where(QString where, std::vector<SqlValue> params) {
  Database* db = &db_;
  return Selectable<Script>(db_, {"scripts"}, [db, where, params]() -> QCoro::Task<std::vector<Script>> {
    auto job = [where, params](Session& s) {
      return s.readRows<RawScript>("scripts", schema::scripts().selectAll() + where, params, readRawScript);
    };
    std::vector<Script> scripts;
    for (const auto& row : co_await db->run(std::move(job))) scripts.push_back(toScript(row));
    co_return scripts;
  });
}

Selectable<Script> ScriptsDao::get(std::int64_t scriptId) { return where(" WHERE id = ?", {scriptId}); }

// SQLite puts NULL first in ascending order unless told otherwise; the id settles equal orders, so
// the list doesn't shift between reads.
Selectable<Script> ScriptsDao::query() { return where(" ORDER BY \"order\" ASC NULLS LAST, id ASC", {}); }

QCoro::Task<void> ScriptsDao::putAll(std::vector<RawScript> companions) {
  Batch batch;
  batch.add([companions = std::move(companions)](Session& s) {
    for (const auto& c : companions) s.put(schema::scripts(), c.toColumns());
  });
  co_await db_.execute(std::move(batch));
}

QCoro::Task<void> ScriptsDao::del(std::int64_t scriptId) {
  auto job = [scriptId](Session& s) { s.remove(schema::scripts(), "id = ?", {scriptId}); };
  co_await db_.run(std::move(job));
}

// Only queues the writes, which happen when the caller executes the batch. Rows are converted
// beforehand and moved into the job, so it doesn't depend on `scripts` after the return.
void ScriptsDao::putAllWithBatch(Batch& batch, std::vector<Script> scripts) {
  std::vector<RawScript> rows;
  for (const auto& script : scripts) rows.push_back(toCompanion(script));
  batch.add([rows = std::move(rows)](Session& s) {
    for (const auto& r : rows) s.put(schema::scripts(), r.toColumns());
  });
}

}  // namespace veldra
