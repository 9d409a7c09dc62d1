// The notice list: every page loaded, duplicates dropped, newest first (declared in
// zavedo_notice_feed.h).
#include "panel/zavedo_notice_feed.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <limits>

#include "base/text_form.h"
#include "panel/zavedo_commerce.h"
#include "panel/zavedo_failure.h"

namespace veldra {
namespace {


// The duplicate key of a notice: its raw id, or the (title, created_at, content) triple.
Json duplicateKey(const Json& notice) {
  // The id is compared as raw JSON, so 7 and "7" are two notices here. The leading tag keeps an id
  // key from ever equalling a triple.
  const Json id = zavedoNoticeMember(notice, "id");
  if (!id.is_null()) return Json::array({"id", id});
  return Json::array({"triple", zavedoNoticeMember(notice, "title"), zavedoNoticeMember(notice, "created_at"),
                      zavedoNoticeMember(notice, "content")});
}

// A number too large for 64 bits yields none, like text that is no number, so the caller then
// tries it as a written date.
std::optional<qint64> decimalInteger(const QString& text) {
  static const QRegularExpression digits(QStringLiteral("^[+-]?\\d+$"));
  if (!digits.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 n = text.toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

}  // namespace

std::optional<QDateTime> zavedoNoticeDate(const Json& notice) {
  const Json value = notice.is_object() ? zavedoNoticeMember(notice, "created_at") : Json();
  if (value.is_null()) return std::nullopt;
  const QString text = zavedoNoticeText(value).trimmed();
  if (const auto n = decimalInteger(text)) {
    const qint64 magnitude = *n < 0 ? -*n : *n;
    if (*n == std::numeric_limits<qint64>::min()) return std::nullopt;
    qint64 ms = *n;
    // Anything below 100000000000 counts as seconds: 1700000000 becomes 1700000000000 ms, while a
    // value already that long is kept as it is.
    if (magnitude < 100000000000LL) {
      if (magnitude > std::numeric_limits<qint64>::max() / 1000) return std::nullopt;
      ms = *n * 1000;
    }
    // QDateTime's range is far wider than any panel date; outside it there is no date.
    constexpr qint64 kLimit = 8640000000000000LL;  // ±275760 years, the JavaScript range
    if (ms > kLimit || ms < -kLimit) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
  }
  // The "T" form is what the ISO parsers are given: "2024-05-01 08:30:00" becomes
  // "2024-05-01T08:30:00". The space is replaced only between a full date and a digit.
  QString iso = text;
  static const QRegularExpression spaced(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) (\\d)"));
  iso.replace(spaced, QStringLiteral("\\1T\\2"));
  // Tried from the most detailed form down: with milliseconds, without them, then a bare date,
  // which stands for the start of that local day.
  QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (!parsed.isValid()) parsed = QDateTime::fromString(iso, Qt::ISODate);
  if (!parsed.isValid()) {
    const QDate date = QDate::fromString(iso, Qt::ISODate);
    if (date.isValid()) parsed = date.startOfDay();
  }
  if (!parsed.isValid()) return std::nullopt;
  return parsed.toLocalTime();
}

void sortZAvedoNotices(std::vector<Json>& notices) {
  struct Keyed {
    std::optional<qint64> at;
    qint64 id;
    Json notice;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(notices.size());
  for (Json& n : notices) {
    const auto date = zavedoNoticeDate(n);
    // Members of a braced list are evaluated left to right, so the id is read before the notice is
    // moved out. The date was taken earlier for the same reason.
    keyed.push_back(Keyed{date ? std::optional<qint64>(date->toMSecsSinceEpoch()) : std::nullopt,
                          zavedoInt(zavedoNoticeMember(n, "id")), std::move(n)});
  }
  // With dates 100, none and 200 the order becomes 200, 100, none. Notices equal in both date and
  // id keep the order in which they were loaded.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.at.has_value() != b.at.has_value()) return a.at.has_value();
    if (a.at && *a.at != *b.at) return *a.at > *b.at;
    return a.id > b.id;
  });
  notices.clear();
  for (Keyed& k : keyed) notices.push_back(std::move(k.notice));
}

// The controller is held by reference across every request, so the caller must keep it alive until
// the task ends.
QCoro::Task<std::vector<Json>> loadZAvedoNotices(ZAvedoController& controller) {
  std::vector<Json> result;
  std::vector<Json> seen;
  for (qint64 page = 1;; ++page) {
    const Json answer = co_await controller.request(QStringLiteral("user/notice/fetch"), std::nullopt,
                                                    Json{{"current", page}}, true);
    const Json data = answer.is_object() ? zavedoNoticeMember(answer, "data") : Json();
    // A malformed later page fails the whole load; the pages already gathered are not returned.
    if (!data.is_array()) throw ZAvedoException(ZAvedoFailure::response);
    bool added = false;
    for (const Json& element : data) {
      const Json notice = zavedoMap(element);
      Json key = duplicateKey(notice);
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(std::move(key));
      result.push_back(notice);
      added = true;
    }
    // A page that is empty or only repeats known notices ends the loop, whatever total the server
    // reports.
    if (!added) break;
    const qint64 total = zavedoInt(zavedoNoticeMember(answer, "total"));
    // The total is compared with the notices kept, not those received. With a total of 12 and
    // pages of 10 and 2, loading stops after page 2; had one been a duplicate, 11 is still short
    // and page 3 is asked for.
    if (qint64(result.size()) >= total) break;
  }
  sortZAvedoNotices(result);
  co_return result;
}

// Dumping a string would wrap it in quotes, hence the separate case. A null comes out as the text
// "null", so test for null first.
QString zavedoNoticeText(const Json& v) { return v.is_string() ? fromStd(v.get<std::string>()) : fromStd(v.dump()); }

// A missing member and an explicit null look the same to callers. The result is a copy and does
// not depend on the notice's lifetime.
Json zavedoNoticeMember(const Json& notice, const char* key) {
  auto it = notice.find(key);
  return it == notice.end() ? Json() : *it;
}

}  // namespace veldra
