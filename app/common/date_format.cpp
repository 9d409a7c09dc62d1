/*
 * Formats dates, ages and durations for display. The date texts are slices of one fixed-width
 * local-time text, so its layout and the slice positions must change together. Ages are worked out
 * as a unit and a count first and then worded through the caller's messages.
 */
#include "common/date_format.h"

#include <cmath>

#include "common/clock.h"

namespace veldra {

namespace {
QString localText(const QDateTime& date) {
  return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}
}  // namespace

QString showFull(const QDateTime& date) { return localText(date).left(19); }
QString show(const QDateTime& date) { return localText(date).left(10); }
// Position 10 is the space between date and time, so the result is that space and eight
// characters, as in " 14:07:09".
QString showTime(const QDateTime& date) { return localText(date).mid(10, 9); }
bool isBeforeNow(const QDateTime& date) { return date < appClock().now(); }

Ago lastUpdateAgo(const QDateTime& date, const QDateTime& now) {
  // An invalid date has year 0 and so ends up here too, like one at the epoch.
  if (date.toLocalTime().date().year() <= 1970) return {AgoUnit::unknown, 0};
  const qint64 elapsedUs = date.msecsTo(now) * 1000;
  const qint64 days = elapsedUs / 86400000000LL;
  // The largest unit is tried first and divisions drop the remainder: 400 days give 1 year, 364
  // days give 12 months. A date in the future has a negative age, passes every test and ends as
  // justNow.
  if (days > 364) return {AgoUnit::years, days / 365};
  if (days > 29) return {AgoUnit::months, days / 30};
  if (days >= 1) return {AgoUnit::days, days};
  const qint64 hours = elapsedUs / 3600000000LL;
  if (hours >= 1) return {AgoUnit::hours, hours};
  const qint64 minutes = elapsedUs / 60000000LL;
  if (minutes >= 1) return {AgoUnit::minutes, minutes};
  return {AgoUnit::justNow, 0};
}

QString getLastUpdateTimeDesc(const QDateTime& date, const AgoMessages& m, bool compact) {
  const Ago ago = lastUpdateAgo(date, appClock().now());
  auto pick = [&](const std::function<QString(qint64)>& full, const std::function<QString(qint64)>& shortForm) {
    const auto& f = compact ? shortForm : full;
    // A message function that was not set falls back to the bare number.
    return f ? f(ago.count) : QString::number(ago.count);
  };
  switch (ago.unit) {
    case AgoUnit::unknown: return m.unknown;
    case AgoUnit::justNow: return m.justNow;
    case AgoUnit::minutes: return pick(m.minutesAgo, m.minutesAgoShort);
    case AgoUnit::hours: return pick(m.hoursAgo, m.hoursAgoShort);
    case AgoUnit::days: return pick(m.daysAgo, m.daysAgoShort);
    case AgoUnit::months: return pick(m.monthsAgo, m.monthsAgoShort);
    case AgoUnit::years: return pick(m.yearsAgo, m.yearsAgoShort);
  }
  return m.unknown;
}

QString getDateStringLast2(qint64 n) { return ("0" + QString::number(n)).right(2); }

QString getTimeText(std::optional<qint64> milliseconds) {
  if (!milliseconds) return QStringLiteral("00:00:00");
  const double seconds = static_cast<double>(*milliseconds) / 1000.0;
  const auto hours = static_cast<qint64>(std::floor(seconds / 3600));
  // Longer times are capped, while 3725000 ms runs through the steps below as 1 hour, 2 minutes
  // and 5 seconds: "01:02:05".
  if (hours > 999) return QStringLiteral("999:59:59");
  const auto minutes = static_cast<qint64>(std::floor(std::fmod(seconds / 60, 60)));
  const auto secs = static_cast<qint64>(std::floor(std::fmod(seconds, 60)));
  return QString::number(hours).rightJustified(2, '0') + ":" + getDateStringLast2(minutes) + ":" +
         getDateStringLast2(secs);
}

}  // namespace veldra
