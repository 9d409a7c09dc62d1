#pragma once
// Date and duration texts: full and short local dates, the dashboard's run time and the
// relative age of the last update.

#include <QDateTime>
#include <QString>

#include <optional>

namespace veldra {

// Local "YYYY-MM-DD HH:MM:SS".
QString showFull(const QDateTime& date);
// Local "YYYY-MM-DD".
QString show(const QDateTime& date);
// " HH:MM:SS" (with the leading space; callers trim it).
QString showTime(const QDateTime& date);
// Strictly before appClock().now().
bool isBeforeNow(const QDateTime& date);

// How long ago a date was, as the unit and count of its description.
enum class AgoUnit { unknown, justNow, minutes, hours, days, months, years };
struct Ago {
  AgoUnit unit = AgoUnit::unknown;
  qint64 count = 0;
  bool operator==(const Ago&) const = default;
};
Ago lastUpdateAgo(const QDateTime& date, const QDateTime& now);

// The description in the current language ("3 days ago", or "3d" when compact).
QString getLastUpdateTimeDesc(const QDateTime& date, bool compact = false);

// "HH:MM:SS" of a run time in milliseconds; none gives "00:00:00", over 999 hours "999:59:59".
QString getTimeText(std::optional<qint64> milliseconds);
// The last two characters of "0" + n.
QString getDateStringLast2(qint64 n);

}  // namespace veldra
