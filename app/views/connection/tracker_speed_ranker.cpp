#include "views/connection/tracker_speed_ranker.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <vector>

namespace veldra {

namespace {
constexpr qint64 kMinElapsedMicros = 500'000;

// `a` and `b` are one connection with the same values but for the counters and speeds.
bool sameDetails(const TrackerInfo& a, const TrackerInfo& b) {
  return a.id == b.id && a.start == b.start && a.metadata == b.metadata && a.chains == b.chains && a.rule == b.rule &&
         a.rulePayload == b.rulePayload;
}

// `a` equals `b` with the given speeds, compared without making that copy (every field of
// `TrackerInfo` but the search cache).
bool sameWithSpeeds(const TrackerInfo& a, const TrackerInfo& b, qint64 uploadSpeed, qint64 downloadSpeed) {
  return a.uploadSpeed == uploadSpeed && a.downloadSpeed == downloadSpeed && a.upload == b.upload &&
         a.download == b.download && sameDetails(a, b);
}
}  // namespace

int TrackerSpeedRanker::bucketOf(double smoothed) {
  if (!(smoothed >= 1.0)) return 0;
  // floor(log2) of a number from 1 up is its binary exponent, exact at powers of two (1024 B/s
  // lands in its own class), read from the bits without a call into the maths library.
  return static_cast<int>((std::bit_cast<std::uint64_t>(smoothed) >> 52) & 0x7ff) - 1023 + 1;
}

std::optional<double> TrackerSpeedRanker::smoothedOf(const QString& id) const {
  const auto it = slotOf_.constFind(id);
  if (it == slotOf_.constEnd()) return std::nullopt;
  return known_[std::size_t(*it)].sample.smoothed;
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
  std::vector<int> slotAt(std::size_t(connections.size()), -1);
  bool sameDetailsAll = true;
  // `known_` is neither grown nor shrunk until the result is built: the entries point into it.
  for (qsizetype i = 0; i < connections.size(); ++i) {
    const TrackerInfo& c = connections.at(i);
    int slot = -1;
    if (std::size_t(i) < lastIds_.size() && lastIds_[std::size_t(i)] == c.id) {
      slot = lastSlots_[std::size_t(i)];
    } else if (const auto found = slotOf_.constFind(c.id); found != slotOf_.constEnd()) {
      slot = *found;
    }
    slotAt[std::size_t(i)] = slot;
    Known* known = slot >= 0 ? &known_[std::size_t(slot)] : nullptr;
    const SpeedSample& s = samples.emplace_back(sample(c, known ? &known->sample : nullptr, nowMs));
    const int bucket = bucketOf(s.smoothed);
    const bool sameStart = known && known->start == c.start;
    const TrackerInfo* previous =
        known && known->rank < previousRecords_.size() ? &previousRecords_.at(known->rank) : nullptr;
    const bool details = previous != nullptr && sameDetails(*previous, c);
    sameDetailsAll = sameDetailsAll && details;
    const bool same = details && previous->uploadSpeed == s.uploadSpeed && previous->downloadSpeed == s.downloadSpeed &&
                      previous->upload == c.upload && previous->download == c.download;
    entries.push_back(Entry{.at = i,
                            .known = known,
                            .same = same ? previous : nullptr,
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
  std::vector<std::pair<qsizetype, Known>> arrived;  // by place in `connections`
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
      arrived.emplace_back(e.at, now);
      continue;
    }
    // An id listed twice: the later place counts, as when the table was made anew.
    if (e.known->stamp != call) ++kept;
    *e.known = now;
  }
  change_.sameDetails = change_.sameConnections && sameDetailsAll;
  // Gone ids are forgotten (one that comes back starts again), then the new ones join.
  if (kept != slotOf_.size()) {
    slotOf_.removeIf([&](QHash<QString, int>::iterator it) {
      if (known_[std::size_t(*it)].stamp == call) return false;
      freeSlots_.push_back(*it);
      return true;
    });
  }
  for (const auto& [at, known] : arrived) {
    const QString& id = connections.at(at).id;
    auto found = slotOf_.find(id);
    if (found == slotOf_.end()) {
      int slot = int(known_.size());
      if (freeSlots_.empty()) {
        known_.push_back(known);
      } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        known_[std::size_t(slot)] = known;
      }
      found = slotOf_.insert(id, slot);
    } else {
      known_[std::size_t(*found)] = known;  // a new id listed twice: the later place counts
    }
    slotAt[std::size_t(at)] = *found;
  }
  lastIds_.resize(std::size_t(connections.size()));
  lastSlots_ = std::move(slotAt);
  for (qsizetype i = 0; i < connections.size(); ++i) {
    QString& last = lastIds_[std::size_t(i)];
    const QString& id = connections.at(i).id;
    if (last.constData() != id.constData() || last.size() != id.size()) last = id;
  }
  spare_ = std::move(previousRecords_);
  previousRecords_ = out;  // shared with the result, not copied
  return out;
}

}  // namespace veldra
