/*
 * Records when icon addresses were last used and trims the table to its limit; the static put does
 * both steps, and the coroutine put runs it inside a transaction, so they commit together.
 */
#include "database/icon_records_dao.h"

#include "base/clock.h"

namespace veldra {

void IconRecordsDao::put(Session& s, const QString& url, std::int64_t nowMs) {
  s.put(schema::iconRecords(), {{QStringLiteral("url"), url}, {QStringLiteral("last_accessed"), nowMs}});
  const std::int64_t count = s.count(schema::iconRecords());
  // With 1002 rows and a limit of 1000, LIMIT is 2 and the two oldest go; equal times fall back to
  // url, which keeps the choice deterministic.
  if (count > limit)
    s.remove(schema::iconRecords(),
             "url IN (SELECT url FROM icon_records ORDER BY last_accessed ASC, url ASC LIMIT ?)",
             {std::int64_t(count - limit)});
}

QCoro::Task<void> IconRecordsDao::put(QString url) {
  // Read before queueing, so the row holds the time of the call, not of the job's turn.
  const std::int64_t now = appClock().now().toMSecsSinceEpoch();
  auto job = [url, now](Session& s) { put(s, url, now); };
  co_await db_.transaction(std::move(job));
}

QCoro::Task<int> IconRecordsDao::del(QString url) {
  auto job = [url](Session& s) { return s.remove(schema::iconRecords(), "url = ?", {url}); };
  const int deleted = co_await db_.run(std::move(job));
  co_return deleted;
}

QCoro::Task<std::vector<IconRecord>> IconRecordsDao::query() {
  auto job = [](Session& s) {
    return s.readRows<IconRecord>("icon_records",
                                  schema::iconRecords().selectAll() + " ORDER BY last_accessed DESC", {},
                                  [](SQLite::Statement& st) {
                                    return IconRecord{readText(st, "url"), readInt(st, "last_accessed")};
                                  });
  };
  auto records = co_await db_.run(std::move(job));
  co_return records;
}

}  // namespace veldra
