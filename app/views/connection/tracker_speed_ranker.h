#pragma once
// Turns successive connection lists (cumulative byte counters only) into per-connection
// speeds and a display order that keeps busy connections on top and changes little from one
// poll to the next. One ranker per live feed, on the UI thread.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

#include "models/tracker_info.h"

namespace veldra {

// How a result of `rank` differs from the one before it, place by place: a list shown from
// the results updates these places only.
struct TrackerRankChange {
  quint64 call = 0;               // counts the ranker's calls, from 1
  bool sameConnections = false;   // the ids of the result before, each once, in some order
  // With the same connections, every record as in the result before but for its counters and
  // speeds: what is counted of the records' other values is as before.
  bool sameDetails = false;
  // The places holding another connection than before, each with where that connection stood
  // in the result before (-1: it is new).
  std::vector<std::pair<qsizetype, qsizetype>> moved;
};

class TrackerSpeedRanker {
 public:
  // One record per input connection with its speeds filled in, in display order. Records whose
  // values did not change since the last call are the previous ones (with their cached texts).
  QList<TrackerInfo> rank(const QList<TrackerInfo>& connections, const QDateTime& now);

  // The speed class of a smoothed total speed: 0 below 1 B/s, else floor(log2) + 1.
  static int bucketOf(double smoothed);
  // The smoothed total speed of a connection, when it is sampled (for tests and the rows).
  std::optional<double> smoothedOf(const QString& id) const;
  // What the last call changed.
  const TrackerRankChange& lastChange() const { return change_; }

 private:
  struct SpeedSample {
    qint64 upload = 0;
    qint64 download = 0;
    qint64 timeMs = 0;  // milliseconds since the epoch (local-time arithmetic costs a time-zone lookup)
    qint64 uploadSpeed = 0;
    qint64 downloadSpeed = 0;
    double smoothed = 0;
  };
  // The sample of `connection` now, from its last one (none when it is new).
  static SpeedSample sample(const TrackerInfo& connection, const SpeedSample* stored, qint64 nowMs);

  // What the last call left of a connection. Kept from poll to poll and updated in place: only
  // new and gone ids change the table.
  struct Known {
    SpeedSample sample;
    int rank = 0;        // position in the last result
    quint64 stamp = 0;   // the call that last saw the id
    // The start in milliseconds once a sort needed it: a local time's conversion looks up the
    // time zone, and idle connections of equal volume compare it on every poll.
    QDateTime start;
    std::optional<qint64> startMs;
    // The sort keys of the last result: a connection whose keys stayed keeps its place
    // relative to the others that did, so only the changed ones are sorted.
    int bucket = -1;
    qint64 total = -1;
  };
  // The known connections in slots that stay where they are (freed ones are taken again), found
  // by id, and first by place: a poll's list mostly keeps the order of the last one, so the id
  // that stood at a place is compared before the table is asked (no hashing of every id).
  std::vector<Known> known_;
  std::vector<int> freeSlots_;
  QHash<QString, int> slotOf_;
  std::vector<QString> lastIds_;
  std::vector<int> lastSlots_;
  quint64 calls_ = 0;
  // The records of the last result by position.
  QList<TrackerInfo> previousRecords_;
  // The result before that: once the page has let go of it, its buffer takes the next result
  // (a list of many thousand records is its own mapping, new pages to fault in on each poll).
  QList<TrackerInfo> spare_;
  TrackerRankChange change_;
};

}  // namespace veldra
