#include "views/connection/tracker_speed_ranker.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace veldra {

namespace {
constexpr qint64 kMinElapsedMicros = 500'000;
}

int TrackerSpeedRanker::bucketOf(double smoothed) {
  if (!(smoothed >= 1.0)) return 0;
  // log2 is exact at powers of two, so 1024 B/s lands in its own class.
  return static_cast<int>(std::floor(std::log2(smoothed))) + 1;
}

std::optional<double> TrackerSpeedRanker::smoothedOf(const QString& id) const {
  const auto it = samples_.constFind(id);
  if (it == samples_.constEnd()) return std::nullopt;
  return it->smoothed;
}

TrackerSpeedRanker::SpeedSample TrackerSpeedRanker::sample(const TrackerInfo& connection, const QDateTime& now) const {
  const auto it = samples_.constFind(connection.id);
  if (it == samples_.constEnd()) {
    return SpeedSample{.upload = connection.upload, .download = connection.download, .time = now};
  }
  const SpeedSample& stored = *it;
  const qint64 elapsed = stored.time.msecsTo(now) * 1000;
  if (elapsed < kMinElapsedMicros) return stored;
  const double seconds = static_cast<double>(elapsed) / 1'000'000.0;
  // A counter that went down (a reused id, a core restart) counts as no traffic.
  const double up = static_cast<double>(std::max<qint64>(connection.upload - stored.upload, 0)) / seconds;
  const double down = static_cast<double>(std::max<qint64>(connection.download - stored.download, 0)) / seconds;
  double smoothed = stored.smoothed + (up + down - stored.smoothed) * 0.5;
  if (smoothed < 1.0) smoothed = 0.0;
  return SpeedSample{.upload = connection.upload,
                     .download = connection.download,
                     .time = now,
                     .uploadSpeed = static_cast<qint64>(std::llround(up)),
                     .downloadSpeed = static_cast<qint64>(std::llround(down)),
                     .smoothed = smoothed};
}

QList<TrackerInfo> TrackerSpeedRanker::rank(const QList<TrackerInfo>& connections, const QDateTime& now) {
  QHash<QString, SpeedSample> samples;
  samples.reserve(connections.size());
  for (const TrackerInfo& c : connections) samples.insert(c.id, sample(c, now));
  samples_ = std::move(samples);

  struct Entry {
    TrackerInfo record;
    int bucket;
    int previousRank;
    qint64 total;
  };
  const int unranked = static_cast<int>(connections.size());
  std::vector<Entry> entries;
  entries.reserve(connections.size());
  for (const TrackerInfo& c : connections) {
    const SpeedSample& s = samples_[c.id];
    TrackerInfo copy = c;
    copy.uploadSpeed = s.uploadSpeed;
    copy.downloadSpeed = s.downloadSpeed;
    if (const auto prev = previousRecords_.constFind(c.id); prev != previousRecords_.constEnd() && *prev == copy) {
      copy = *prev;
    }
    entries.push_back(Entry{.record = std::move(copy),
                            .bucket = bucketOf(s.smoothed),
                            .previousRank = previousRanks_.value(c.id, unranked),
                            .total = c.upload + c.download});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.bucket != b.bucket) return a.bucket > b.bucket;
    // Moving connections of one class keep their order; idle ones sort by volume.
    if (a.bucket > 0 && a.previousRank != b.previousRank) return a.previousRank < b.previousRank;
    if (a.total != b.total) return a.total > b.total;
    if (a.record.start != b.record.start) return a.record.start > b.record.start;
    return a.record.id < b.record.id;
  });

  QList<TrackerInfo> out;
  out.reserve(static_cast<qsizetype>(entries.size()));
  previousRanks_.clear();
  previousRecords_.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    previousRanks_.insert(entries[i].record.id, static_cast<int>(i));
    previousRecords_.insert(entries[i].record.id, entries[i].record);
    out.push_back(std::move(entries[i].record));
  }
  return out;
}

}  // namespace veldra
