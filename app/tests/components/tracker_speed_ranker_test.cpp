// Speeds and order of live connections over successive polls.
#include <gtest/gtest.h>

#include <random>

#include "views/connection/tracker_speed_ranker.h"

using namespace veldra;

namespace {

const QDateTime kT0 = QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0));

TrackerInfo conn(const QString& id, qint64 up, qint64 down, int startSecs = 0) {
  TrackerInfo t;
  t.id = id;
  t.upload = up;
  t.download = down;
  t.start = kT0.addSecs(startSecs);
  t.metadata.edit().host = id + QStringLiteral(".example");
  return t;
}

QDateTime at(double seconds) { return kT0.addMSecs(static_cast<qint64>(seconds * 1000)); }

QStringList rankIds(const QList<TrackerInfo>& list) {
  QStringList out;
  for (const auto& t : list) out << t.id;
  return out;
}

const TrackerInfo& byId(const QList<TrackerInfo>& list, const QString& id) {
  return *std::find_if(list.begin(), list.end(), [&](const TrackerInfo& t) { return t.id == id; });
}

}  // namespace

TEST(TrackerSpeedRanker, firstSightHasNoSpeedAndIdleOrderIsVolumeAgeId) {
  TrackerSpeedRanker ranker;
  // Same volume: the later start first; same start too: the smaller id first.
  const auto out = ranker.rank({conn("c", 0, 10, 5), conn("a", 100, 900), conn("b", 0, 10, 5), conn("d", 0, 10, 9)},
                               at(0));
  EXPECT_EQ(rankIds(out), (QStringList{"a", "d", "b", "c"}));
  for (const auto& t : out) {
    EXPECT_EQ(t.uploadSpeed, 0);
    EXPECT_EQ(t.downloadSpeed, 0);
    EXPECT_EQ(ranker.smoothedOf(t.id), 0.0);
  }
}

TEST(TrackerSpeedRanker, steadyTrafficSmoothsAndStopsDecayToIdle) {
  TrackerSpeedRanker ranker;
  ranker.rank({conn("x", 0, 0)}, at(0));
  // 1000 B/s in total (200 up, 800 down).
  const std::vector<double> expected{500, 750, 875, 937.5};
  for (int i = 1; i <= 4; ++i) {
    const auto out = ranker.rank({conn("x", 200 * i, 800 * i)}, at(i));
    EXPECT_EQ(out[0].uploadSpeed, 200);
    EXPECT_EQ(out[0].downloadSpeed, 800);
    EXPECT_DOUBLE_EQ(*ranker.smoothedOf("x"), expected[i - 1]);
  }
  // Traffic stops: the smoothed value halves each poll until it drops below 1 and becomes 0.
  double smoothed = 937.5;
  int polls = 0;
  int lastBucket = TrackerSpeedRanker::bucketOf(smoothed);
  for (int i = 5; smoothed > 0; ++i) {
    const auto out = ranker.rank({conn("x", 800, 3200)}, at(i));
    EXPECT_EQ(out[0].downloadSpeed, 0);
    smoothed = *ranker.smoothedOf("x");
    const int bucket = TrackerSpeedRanker::bucketOf(smoothed);
    EXPECT_EQ(bucket, lastBucket - 1) << "steps down one class per poll at " << smoothed;
    lastBucket = bucket;
    ASSERT_LT(++polls, 20);
  }
  EXPECT_EQ(polls, 10);  // 937.5 / 2^9 = 1.83; the tenth halving falls below 1
}

TEST(TrackerSpeedRanker, pollsUnderHalfASecondApartChangeNothing) {
  TrackerSpeedRanker ranker;
  ranker.rank({conn("x", 0, 0)}, at(0));
  ranker.rank({conn("x", 0, 1000)}, at(1));
  EXPECT_DOUBLE_EQ(*ranker.smoothedOf("x"), 500);
  // A refresh 0.4 s later (after a close) keeps speeds, smoothed value and sample time.
  auto out = ranker.rank({conn("x", 0, 5000)}, at(1.4));
  EXPECT_EQ(out[0].downloadSpeed, 1000);
  EXPECT_DOUBLE_EQ(*ranker.smoothedOf("x"), 500);
  // The next poll measures from the sample at 1 s: 4000 bytes over 1 s.
  out = ranker.rank({conn("x", 0, 5000)}, at(2));
  EXPECT_EQ(out[0].downloadSpeed, 4000);
  EXPECT_DOUBLE_EQ(*ranker.smoothedOf("x"), 500 + (4000 - 500) * 0.5);
}

TEST(TrackerSpeedRanker, countersGoingBackwardsGiveZeroNotNegative) {
  TrackerSpeedRanker ranker;
  ranker.rank({conn("x", 5000, 5000)}, at(0));
  const auto out = ranker.rank({conn("x", 100, 7000)}, at(2));
  EXPECT_EQ(out[0].uploadSpeed, 0);
  EXPECT_EQ(out[0].downloadSpeed, 1000);
  EXPECT_DOUBLE_EQ(*ranker.smoothedOf("x"), 500);
  // Both going back: no speed at all, smoothing decays.
  const auto back = ranker.rank({conn("x", 0, 0)}, at(3));
  EXPECT_EQ(back[0].uploadSpeed, 0);
  EXPECT_EQ(back[0].downloadSpeed, 0);
  EXPECT_DOUBLE_EQ(*ranker.smoothedOf("x"), 250);
}

TEST(TrackerSpeedRanker, speedsRoundHalfAwayFromZero) {
  TrackerSpeedRanker ranker;
  ranker.rank({conn("x", 0, 0)}, at(0));
  // 3 bytes over 2 s = 1.5 B/s; 5 over 2 s = 2.5 B/s.
  const auto out = ranker.rank({conn("x", 3, 5)}, at(2));
  EXPECT_EQ(out[0].uploadSpeed, 2);
  EXPECT_EQ(out[0].downloadSpeed, 3);
}

TEST(TrackerSpeedRanker, buckets) {
  const std::vector<std::pair<double, int>> cases{{0, 0},     {0.99, 0},    {1.0, 1},     {1.99, 1},
                                                  {2.0, 2},   {1023.9, 10}, {1024.0, 11}, {2047.9, 11},
                                                  {1e9, 30}};
  for (const auto& [smoothed, bucket] : cases) EXPECT_EQ(TrackerSpeedRanker::bucketOf(smoothed), bucket) << smoothed;
}

TEST(TrackerSpeedRanker, movingConnectionsKeepTheirPlaceWithinAClass) {
  TrackerSpeedRanker ranker;
  // Equal volume: "a" ranks first by its later start.
  auto out = ranker.rank({conn("b", 0, 10, 0), conn("a", 0, 10, 5)}, at(0));
  EXPECT_EQ(rankIds(out), (QStringList{"a", "b"}));
  // Both move about 1000 B/s (smoothed 500 and 505, one class); "b" has moved more in total.
  out = ranker.rank({conn("b", 0, 1020, 0), conn("a", 0, 1010, 5)}, at(1));
  ASSERT_EQ(TrackerSpeedRanker::bucketOf(*ranker.smoothedOf("a")), TrackerSpeedRanker::bucketOf(*ranker.smoothedOf("b")));
  EXPECT_EQ(rankIds(out), (QStringList{"a", "b"}));
  // Still one class next poll: the order holds.
  out = ranker.rank({conn("b", 0, 2100, 0), conn("a", 0, 2000, 5)}, at(2));
  ASSERT_EQ(TrackerSpeedRanker::bucketOf(*ranker.smoothedOf("a")), TrackerSpeedRanker::bucketOf(*ranker.smoothedOf("b")));
  EXPECT_EQ(rankIds(out), (QStringList{"a", "b"}));
  // "b" moves into a higher class: it goes first.
  out = ranker.rank({conn("b", 0, 10100, 0), conn("a", 0, 3000, 5)}, at(3));
  EXPECT_EQ(rankIds(out), (QStringList{"b", "a"}));
}

TEST(TrackerSpeedRanker, aLongDownloadRisesAboveQuieterConnections) {
  TrackerSpeedRanker ranker;
  QList<TrackerInfo> list{conn("chat", 0, 5000, 0), conn("dl", 0, 0, 10), conn("ping", 0, 900, 3)};
  ranker.rank(list, at(0));
  QList<TrackerInfo> out;
  for (int i = 1; i <= 3; ++i) {
    out = ranker.rank({conn("chat", 0, 5000 + 10 * i, 0), conn("dl", 0, 1'000'000 * i, 10), conn("ping", 0, 900, 3)},
                      at(i));
  }
  EXPECT_EQ(rankIds(out), (QStringList{"dl", "chat", "ping"}));
  EXPECT_EQ(byId(out, "dl").downloadSpeed, 1'000'000);
}

TEST(TrackerSpeedRanker, aNewcomerStartsIdleAndThenQueuesBehindItsClass) {
  TrackerSpeedRanker ranker;
  ranker.rank({conn("old", 0, 0)}, at(0));
  ranker.rank({conn("old", 0, 1000)}, at(1));
  // "fresh" appears with a huge counter but its first sample has no speed: idle, below "old".
  auto out = ranker.rank({conn("fresh", 0, 1'000'000, 50), conn("old", 0, 2000)}, at(2));
  EXPECT_EQ(rankIds(out), (QStringList{"old", "fresh"}));
  EXPECT_EQ(byId(out, "fresh").downloadSpeed, 0);
  // Both now in one class (smoothed 750 each): "fresh" stays behind although it moved more.
  out = ranker.rank({conn("fresh", 0, 1'001'500, 50), conn("old", 0, 2750)}, at(3));
  ASSERT_EQ(TrackerSpeedRanker::bucketOf(*ranker.smoothedOf("fresh")),
            TrackerSpeedRanker::bucketOf(*ranker.smoothedOf("old")));
  EXPECT_EQ(rankIds(out), (QStringList{"old", "fresh"}));
}

TEST(TrackerSpeedRanker, vanishedConnectionsAreForgottenAndStartAgainOnReturn) {
  TrackerSpeedRanker ranker;
  ranker.rank({conn("a", 0, 0), conn("b", 0, 0)}, at(0));
  ranker.rank({conn("a", 0, 4000), conn("b", 0, 100)}, at(1));
  EXPECT_DOUBLE_EQ(*ranker.smoothedOf("a"), 2000);
  // "a" vanishes for one poll.
  auto out = ranker.rank({conn("b", 0, 200)}, at(2));
  EXPECT_EQ(rankIds(out), (QStringList{"b"}));
  EXPECT_FALSE(ranker.smoothedOf("a").has_value());
  // It returns with a larger counter: a first sample again, no speed, idle.
  out = ranker.rank({conn("a", 0, 9000), conn("b", 0, 300)}, at(3));
  EXPECT_EQ(byId(out, "a").downloadSpeed, 0);
  EXPECT_EQ(*ranker.smoothedOf("a"), 0.0);
  EXPECT_EQ(rankIds(out), (QStringList{"b", "a"}));
  // An empty list forgets everything: the next sighting of "b" starts from zero.
  EXPECT_TRUE(ranker.rank({}, at(4)).isEmpty());
  EXPECT_FALSE(ranker.smoothedOf("b").has_value());
  out = ranker.rank({conn("b", 0, 900)}, at(5));
  EXPECT_EQ(out[0].downloadSpeed, 0);
}

// Poll after poll of random traffic (bursts, idle stretches, arrivals, departures, equal
// volumes), each result is in order: classes fall, a class's moving connections keep their last
// order, idle ones fall by volume, then age, then id. Only the changed connections are sorted
// anew, so this checks that they land among the others where a full sort would put them.
TEST(TrackerSpeedRanker, everyPollIsInOrderUnderRandomTraffic) {
  TrackerSpeedRanker ranker;
  std::mt19937 rng(11);
  QList<TrackerInfo> list;
  int next = 0;
  for (; next < 150; ++next) list.push_back(conn(QStringLiteral("c%1").arg(next), 0, (next % 5) * 100, next % 7));
  QHash<QString, int> lastRank;
  QHash<QString, qint64> lastDownload;
  QStringList lastIds;
  for (int poll = 0; poll < 40; ++poll) {
    for (TrackerInfo& t : list) {
      if (rng() % 4 == 0) t.download += qint64(rng() % (1 << (rng() % 20)));
    }
    if (poll % 5 == 4) {
      list.removeAt(qsizetype(rng() % list.size()));
      list.push_back(conn(QStringLiteral("c%1").arg(next++), 0, 100, poll));
    }
    // The core may list its connections in another order, or begin with a new one.
    if (poll % 7 == 3) std::shuffle(list.begin(), list.end(), rng);
    if (poll % 11 == 5) list.prepend(conn(QStringLiteral("c%1").arg(next++), 0, 300, poll));
    const QList<TrackerInfo> out = ranker.rank(list, at(poll));
    ASSERT_EQ(out.size(), list.size());
    // Each connection's speed is its own counter's growth over the second (none when new).
    for (const TrackerInfo& t : out) {
      ASSERT_EQ(t.downloadSpeed, lastDownload.contains(t.id) ? t.download - lastDownload[t.id] : 0) << poll << " " << t.id.toStdString();
    }
    lastDownload.clear();
    for (const TrackerInfo& t : list) lastDownload.insert(t.id, t.download);
    for (qsizetype i = 1; i < out.size(); ++i) {
      const TrackerInfo& a = out[i - 1];
      const TrackerInfo& b = out[i];
      const int ba = TrackerSpeedRanker::bucketOf(*ranker.smoothedOf(a.id));
      const int bb = TrackerSpeedRanker::bucketOf(*ranker.smoothedOf(b.id));
      ASSERT_GE(ba, bb) << poll << " " << i;
      if (ba != bb) continue;
      const int ra = lastRank.value(a.id, int(list.size())), rb = lastRank.value(b.id, int(list.size()));
      if (ba > 0 && ra != rb) {
        ASSERT_LT(ra, rb) << poll << " " << i;
        continue;
      }
      const qint64 ta = a.upload + a.download, tb = b.upload + b.download;
      ASSERT_GE(ta, tb) << poll << " " << i;
      if (ta != tb) continue;
      ASSERT_GE(a.start, b.start) << poll << " " << i;
      if (a.start == b.start) ASSERT_LT(a.id, b.id) << poll << " " << i;
    }
    // What changed since the last result, place by place.
    const QStringList ids = rankIds(out);
    const TrackerRankChange& change = ranker.lastChange();
    QStringList a = ids, b = lastIds;
    a.sort();
    b.sort();
    EXPECT_EQ(change.sameConnections, a == b) << poll;
    std::vector<std::pair<qsizetype, qsizetype>> moved;
    for (qsizetype i = 0; i < ids.size(); ++i) {
      if (i >= lastIds.size() || ids[i] != lastIds[i]) moved.emplace_back(i, lastIds.indexOf(ids[i]));
    }
    EXPECT_EQ(change.moved, moved) << poll;
    lastIds = ids;
    lastRank.clear();
    for (qsizetype i = 0; i < out.size(); ++i) lastRank.insert(out[i].id, int(i));
  }
}

// The change of a result: no connection came or went only when every id of the result before
// is there once; an id listed twice counts as a change of connections.
TEST(TrackerSpeedRanker, lastChangeSaysWhetherTheConnectionsStayed) {
  struct Case {
    const char* name;
    QList<TrackerInfo> next;
    bool same;
    std::vector<std::pair<qsizetype, qsizetype>> moved;  // place now, place before
    bool sameDetails;
  };
  TrackerInfo otherHost = conn("b", 0, 20);
  otherHost.metadata.edit().host = QStringLiteral("elsewhere.example");
  TrackerInfo otherRule = conn("a", 0, 30);
  otherRule.rule = QStringLiteral("MATCH");
  const std::vector<Case> cases = {
      {"the same", {conn("a", 0, 30), conn("b", 0, 20), conn("c", 0, 10)}, true, {}, true},
      {"listed in another order", {conn("c", 0, 10), conn("a", 0, 30), conn("b", 0, 20)}, true, {}, true},
      {"one gone", {conn("a", 0, 30), conn("c", 0, 10)}, false, {{1, 2}}, false},
      {"one new", {conn("a", 0, 30), conn("b", 0, 20), conn("c", 0, 10), conn("d", 0, 5)}, false, {{3, -1}}, false},
      {"one listed twice", {conn("a", 0, 30), conn("b", 0, 20), conn("b", 0, 20)}, false, {{2, 1}}, false},
      {"c moves past both", {conn("a", 0, 30), conn("b", 0, 20), conn("c", 0, 25)}, true, {{0, 2}, {1, 0}, {2, 1}},
       true},
      {"b's host changed", {conn("a", 0, 30), otherHost, conn("c", 0, 10)}, true, {}, false},
      {"a's rule changed", {otherRule, conn("b", 0, 20), conn("c", 0, 10)}, true, {}, false},
  };
  for (const Case& c : cases) {
    TrackerSpeedRanker ranker;
    ranker.rank({conn("a", 0, 30), conn("b", 0, 20), conn("c", 0, 10)}, at(0));
    ranker.rank(c.next, at(1));
    EXPECT_EQ(ranker.lastChange().sameConnections, c.same) << c.name;
    EXPECT_EQ(ranker.lastChange().moved, c.moved) << c.name;
    EXPECT_EQ(ranker.lastChange().sameDetails, c.sameDetails) << c.name;
    EXPECT_EQ(ranker.lastChange().call, 2u) << c.name;
  }
}
