#include "l10n/date_format.h"

#include <QElapsedTimer>
#include <QTimeZone>

#include <cmath>

#include "base/clock.h"
#include "l10n/app_localizations.h"

namespace veldra {

namespace {
// The system's time zone, asked for again at most once a second: a local conversion through
// the C library looks the zone file up each time, and the live connections page formats the
// start of every connection it shows each second. The zone carries its own rules (daylight
// saving included); a change of the system's zone shows within a second.
const QTimeZone& localZone() {
  thread_local QTimeZone zone;
  thread_local QElapsedTimer age;
  if (!age.isValid() || age.elapsed() >= 1000) {
    zone = QTimeZone::systemTimeZone();
    age.start();
  }
  return zone;
}

QDateTime toLocal(const QDateTime& date) {
  const QTimeZone& zone = localZone();
  return zone.isValid() ? date.toTimeZone(zone) : date.toLocalTime();
}

QString localText(const QDateTime& date) { return toLocal(date).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }
}  // namespace

QString showFull(const QDateTime& date) { return localText(date).left(19); }
QString show(const QDateTime& date) { return localText(date).left(10); }
QString showTime(const QDateTime& date) { return localText(date).mid(10, 9); }
bool isBeforeNow(const QDateTime& date) { return date < appClock().now(); }

Ago lastUpdateAgo(const QDateTime& date, const QDateTime& now) {
  if (toLocal(date).date().year() <= 1970) return {AgoUnit::unknown, 0};
  const qint64 elapsedUs = date.msecsTo(now) * 1000;
  const qint64 days = elapsedUs / 86400000000LL;
  if (days > 364) return {AgoUnit::years, days / 365};
  if (days > 29) return {AgoUnit::months, days / 30};
  if (days >= 1) return {AgoUnit::days, days};
  const qint64 hours = elapsedUs / 3600000000LL;
  if (hours >= 1) return {AgoUnit::hours, hours};
  const qint64 minutes = elapsedUs / 60000000LL;
  if (minutes >= 1) return {AgoUnit::minutes, minutes};
  return {AgoUnit::justNow, 0};
}

QString getLastUpdateTimeDesc(const QDateTime& date, bool compact) {
  const AppLocalizations l10n;
  const Ago ago = lastUpdateAgo(date, appClock().now());
  const auto n = static_cast<double>(ago.count);
  switch (ago.unit) {
    case AgoUnit::unknown: return l10n.unknown();
    case AgoUnit::justNow: return l10n.justNow();
    case AgoUnit::minutes: return compact ? l10n.minutesAgoShort(n) : l10n.minutesAgo(n);
    case AgoUnit::hours: return compact ? l10n.hoursAgoShort(n) : l10n.hoursAgo(n);
    case AgoUnit::days: return compact ? l10n.daysAgoShort(n) : l10n.daysAgo(n);
    case AgoUnit::months: return compact ? l10n.monthsAgoShort(n) : l10n.monthsAgo(n);
    case AgoUnit::years: return compact ? l10n.yearsAgoShort(n) : l10n.yearsAgo(n);
  }
  return l10n.unknown();
}

QString getDateStringLast2(qint64 n) { return ("0" + QString::number(n)).right(2); }

QString getTimeText(std::optional<qint64> milliseconds) {
  if (!milliseconds) return QStringLiteral("00:00:00");
  const double seconds = static_cast<double>(*milliseconds) / 1000.0;
  const auto hours = static_cast<qint64>(std::floor(seconds / 3600));
  if (hours > 999) return QStringLiteral("999:59:59");
  const auto minutes = static_cast<qint64>(std::floor(std::fmod(seconds / 60, 60)));
  const auto secs = static_cast<qint64>(std::floor(std::fmod(seconds, 60)));
  return QString::number(hours).rightJustified(2, '0') + ":" + getDateStringLast2(minutes) + ":" +
         getDateStringLast2(secs);
}

}  // namespace veldra
