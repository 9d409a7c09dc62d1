#include "views/connection/tracker_speed_ranker.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace veldra {

namespace {
constexpr qint64 kMinElapsedMicros = 500'000;

// `a` equals `b` with the given speeds, compared without making that copy (every field of
// `TrackerInfo` but the search cache).
bool sameWithSpeeds(const TrackerInfo& a, const TrackerInfo& b, qint64 uploadSpeed, qint64 downloadSpeed) {
  return a.uploadSpeed == uploadSpeed && a.downloadSpeed == downloadSpeed && a.id == b.id && a.upload == b.upload &&
         a.download == b.download && a.start == b.start && a.metadata == b.metadata && a.chains == b.chains &&
         a.rule == b.rule && a.rulePayload == b.rulePayload;
}
}  // namespace

int TrackerSpeedRanker::bucketOf(double smoothed) {
  if (!(smoothed >= 1.0)) return 0;
  // log2 is exact at powers of two, so 1024 B/s lands in its own class.
  return static_cast<int>(std::floor(std::log2(smoothed))) + 1;
}

std::optional<double> TrackerSpeedRanker::smoothedOf(const QString& id) const {
  const auto it = known_.constFind(id);
  if (it == known_.constEnd()) return std::nullopt;
  return it->sample.smoothed;
}

TrackerSpeedRanker::SpeedSample TrackerSpeedRanker::sample(const TrackerInfo& connection, const SpeedSample* stored,
                                                           qint64 nowMs) {
  if (stored == nullptr) {
    return SpeedSample{.upload = connection.upload, .download = connection.download, .timeMs = nowMs};
  }
  const qint64 elapsed = (nowMs - stored->timeMs) * 1000;
  if (elapsed < kMinElapsedMicros) return *stored;
  const double seconds = static_cast<double>(elapsed) / 1'000'000.0;
  // A counter that went down (a reused id, a core restart) counts as no traffic.
  const double up = static_cast<double>(std::max<qint64>(connection.upload - stored->upload, 0)) / seconds;
  const double down = static_cast<double>(std::max<qint64>(connection.download - stored->download, 0)) / seconds;
  double smoothed = stored->smoothed + (up + down - stored->smoothed) * 0.5;
  if (smoothed < 1.0) smoothed = 0.0;
  return SpeedSample{.upload = connection.upload,
                     .download = connection.download,
                     .timeMs = nowMs,
                     .uploadSpeed = static_cast<qint64>(std::llround(up)),
                     .downloadSpeed = static_cast<qint64>(std::llround(down)),
                     .smoothed = smoothed};
}

QList<TrackerInfo> TrackerSpeedRanker::rank(const QList<TrackerInfo>& connections, const QDateTime& now) {
  const qint64 nowMs = now.toMSecsSinceEpoch();
  const int unranked = static_cast<int>(connections.size());
  const quint64 call = ++calls_;
  std::vector<SpeedSample> samples;
  samples.reserve(std::size_t(connections.size()));

  struct Entry {
    qsizetype at;                  // in `connections`
    Known* known;                  // the id's entry in `known_`, none when it is new
    const TrackerInfo* same;       // the previous record when nothing changed
    qint64 uploadSpeed, downloadSpeed;
    int bucket;
    int previousRank;
    qint64 total;
    mutable std::optional<qint64> startMs;  // worked out only when a sort step needs it
    bool steady;                            // the sort keys of the last result
  };
  std::vector<Entry> entries;
  entries.reserve(std::size_t(connections.size()));
  // `known_` is neither grown nor shrunk until the result is built: the entries point into it.
  for (qsizetype i = 0; i < connections.size(); ++i) {
    const TrackerInfo& c = connections.at(i);
    const auto found = known_.find(c.id);
    Known* known = found != known_.end() ? &*found : nullptr;
    const SpeedSample& s = samples.emplace_back(sample(c, known ? &known->sample : nullptr, nowMs));
    const int bucket = bucketOf(s.smoothed);
    const bool sameStart = known && known->start == c.start;
    const TrackerInfo* previous =
        known && known->rank < previousRecords_.size() ? &previousRecords_.at(known->rank) : nullptr;
    entries.push_back(Entry{.at = i,
                            .known = known,
                            .same = previous != nullptr && sameWithSpeeds(*previous, c, s.uploadSpeed, s.downloadSpeed)
                                        ? previous
                                        : nullptr,
                            .uploadSpeed = s.uploadSpeed,
                            .downloadSpeed = s.downloadSpeed,
                            .bucket = bucket,
                            .previousRank = known ? known->rank : unranked,
                            .total = c.upload + c.download,
                            .startMs = sameStart && known->startMs ? known->startMs : std::nullopt,
                            .steady = sameStart && known->bucket == bucket && known->total == c.upload + c.download});
  }
  const auto startOf = [&connections](const Entry& e) {
    if (!e.startMs) e.startMs = connections.at(e.at).start.toMSecsSinceEpoch();
    return *e.startMs;
  };
  const auto before = [&](const Entry& a, const Entry& b) {
    if (a.bucket != b.bucket) return a.bucket > b.bucket;
    // Moving connections of one class keep their order; idle ones sort by volume.
    if (a.bucket > 0 && a.previousRank != b.previousRank) return a.previousRank < b.previousRank;
    if (a.total != b.total) return a.total > b.total;
    if (startOf(a) != startOf(b)) return startOf(a) > startOf(b);
    return connections.at(a.at).id < connections.at(b.at).id;
  };
  // Ordered without a sort of the whole list. A connection with a speed class above 0 was
  // ranked before (a newcomer's first sample is idle), so the moving ones are the last result's
  // order taken class by class. Idle ones whose keys stayed are in order already (as the last
  // result placed them); only the others are sorted, then the two runs are merged.
  std::vector<int> order;
  order.reserve(entries.size());
  std::vector<int> byRank(std::size_t(previousRecords_.size()), -1);
  bool shared = false;  // an id listed twice shares its previous rank: the plain sort decides
  for (std::size_t i = 0; i < entries.size() && !shared; ++i) {
    const Entry& e = entries[i];
    if (e.known == nullptr) continue;
    int& slot = byRank[std::size_t(e.previousRank)];
    shared = slot >= 0;
    slot = int(i);
  }
  if (shared) {
    for (std::size_t i = 0; i < entries.size(); ++i) order.push_back(int(i));
    std::sort(order.begin(), order.end(), [&](int a, int b) { return before(entries[std::size_t(a)], entries[std::size_t(b)]); });
  } else {
    int topBucket = 0;
    for (const Entry& e : entries) topBucket = std::max(topBucket, e.bucket);
    // Where each class starts in the moving run, the highest class first.
    std::vector<int> classStart(std::size_t(topBucket) + 2, 0);
    for (const Entry& e : entries) {
      if (e.bucket > 0) ++classStart[std::size_t(topBucket - e.bucket + 1)];
    }
    for (std::size_t b = 1; b < classStart.size(); ++b) classStart[b] += classStart[b - 1];
    const int moving = classStart.back();
    order.resize(std::size_t(moving));
    std::vector<int> steadyIdle;
    std::vector<int> idle;
    for (int i : byRank) {
      if (i < 0) continue;
      const Entry& e = entries[std::size_t(i)];
      if (e.bucket > 0) {
        order[std::size_t(classStart[std::size_t(topBucket - e.bucket)]++)] = i;
      } else if (e.steady) {
        steadyIdle.push_back(i);
      } else {
        idle.push_back(i);
      }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].known == nullptr) idle.push_back(int(i));
    }
    const auto idleBefore = [&](int a, int b) { return before(entries[std::size_t(a)], entries[std::size_t(b)]); };
    std::sort(idle.begin(), idle.end(), idleBefore);
    order.resize(entries.size());
    std::merge(steadyIdle.begin(), steadyIdle.end(), idle.begin(), idle.end(), order.begin() + moving, idleBefore);
  }

  // Built in the buffer of the result before last, in display order: a slot that already holds
  // the record it is to show is left alone (with its search text), the others are assigned.
  QList<TrackerInfo> out = std::move(spare_);
  if (!out.isDetached()) out = QList<TrackerInfo>();
  const auto count = static_cast<qsizetype>(entries.size());
  if (out.size() > count) out.resize(count);
  out.reserve(count);
  const qsizetype reused = out.size();
  std::vector<std::pair<QString, Known>> arrived;
  qsizetype kept = 0;
  change_.call = call;
  change_.moved.clear();
  // Every connection was ranked before at a place of its own, and none is missing.
  change_.sameConnections = !shared && count == previousRecords_.size();
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Entry& e = entries[std::size_t(order[i])];
    const TrackerInfo& source = e.same != nullptr ? *e.same : connections.at(e.at);
    if (qsizetype(i) < reused) {
      TrackerInfo& slot = out.data()[i];
      if (!sameWithSpeeds(slot, source, e.uploadSpeed, e.downloadSpeed)) {
        slot = source;
        slot.uploadSpeed = e.uploadSpeed;
        slot.downloadSpeed = e.downloadSpeed;
      }
    } else {
      out.push_back(source);
      out.last().uploadSpeed = e.uploadSpeed;
      out.last().downloadSpeed = e.downloadSpeed;
    }
    if (e.known == nullptr || e.previousRank != int(i)) {
      change_.moved.emplace_back(qsizetype(i), e.known != nullptr ? qsizetype(e.previousRank) : -1);
    }
    change_.sameConnections = change_.sameConnections && e.known != nullptr;
    const Known now{samples[std::size_t(e.at)], static_cast<int>(i), call, source.start, e.startMs, e.bucket, e.total};
    if (e.known == nullptr) {
      arrived.emplace_back(source.id, now);
      continue;
    }
    // An id listed twice: the later place counts, as when the table was made anew.
    if (e.known->stamp != call) ++kept;
    *e.known = now;
  }
  // Gone ids are forgotten (one that comes back starts again), then the new ones join.
  if (kept != known_.size()) known_.removeIf([call](QHash<QString, Known>::iterator it) { return it->stamp != call; });
  for (auto& [id, known] : arrived) known_.insert(id, known);
  spare_ = std::move(previousRecords_);
  previousRecords_ = out;  // shared with the result, not copied
  return out;
}

}  // namespace veldra
