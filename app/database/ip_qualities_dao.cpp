/*
 * Caches IP quality results as JSON text with the second they were checked. Both put and fresh
 * take their time window from checkedWithin: put deletes what lies outside it before storing,
 * while fresh only filters and leaves stale rows in place.
 */
#include "database/ip_qualities_dao.h"

#include "base/clock.h"

namespace veldra {

QString writeIpQuality(const IpQuality& quality) { return QString::fromStdString(quality.toJson().dump()); }

IpQuality readIpQuality(const QString& text) {
  Json j;
  try {
    j = Json::parse(text.toStdString());
  } catch (const std::exception& e) {
    throw RowException(QStringLiteral("quality: ") + QString::fromUtf8(e.what()));
  }
  // Texts such as [] or 5 are valid JSON and pass the parser, so they are refused here.
  if (!j.is_object()) throw RowException("quality: expected a JSON object");
  try {
    return IpQuality::fromJson(j);
  } catch (const std::exception& e) {
    throw RowException(QStringLiteral("quality: ") + compactError(e));
  }
}

std::pair<std::int64_t, std::int64_t> IpQualitiesDao::checkedWithin(std::chrono::seconds maxAge) {
  const qint64 now = appClock().now().toMSecsSinceEpoch();
  // With now at 100500 ms and a maxAge of 60 s the bounds are 40 and 100.
  return {floorSeconds(now - qint64(maxAge.count()) * 1000), floorSeconds(now)};
}

QCoro::Task<void> IpQualitiesDao::put(IpQuality quality, QDateTime checkedAt, std::chrono::seconds maxAge) {
  const auto window = checkedWithin(maxAge);
  const std::int64_t from = window.first, to = window.second;
  const QString text = writeIpQuality(quality);
  const std::int64_t at = floorSeconds(checkedAt.toMSecsSinceEpoch());
  auto job = [from, to, text, at, ip = quality.ip](Session& s) {
    // Rows dated after now go too, as a clock set back can leave them. The new row is stored after
    // this, so its own time is not tested.
    s.remove(schema::ipQualities(), "NOT (checked_at BETWEEN ? AND ?)", {from, to});
    s.put(schema::ipQualities(),
          {{QStringLiteral("ip"), ip}, {QStringLiteral("quality"), text}, {QStringLiteral("checked_at"), at}});
  };
  co_await db_.transaction(std::move(job));
}

QCoro::Task<std::optional<IpQualityRecord>> IpQualitiesDao::fresh(QString ip, std::chrono::seconds maxAge) {
  const auto window = checkedWithin(maxAge);
  const std::int64_t from = window.first, to = window.second;
  auto job = [ip, from, to](Session& s) {
    return s.readRows<IpQualityRecord>(
        "ip_qualities", schema::ipQualities().selectAll() + " WHERE ip = ? AND checked_at BETWEEN ? AND ?",
        {ip, from, to}, [](SQLite::Statement& st) {
          IpQualityRecord r;
          r.ip = readText(st, "ip");
          r.quality = readIpQuality(readText(st, "quality"));
          r.checkedAt = QDateTime::fromSecsSinceEpoch(readInt(st, "checked_at"));
          return r;
        });
  };
  const auto rows = co_await db_.run(std::move(job));
  // A missing address and a stale row look the same to the caller: both give an empty result.
  std::optional<IpQualityRecord> found;
  if (!rows.empty()) found = rows.front();
  co_return found;
}

}  // namespace veldra
