// Runtime buffers, delay-test state, start-up seeding and the settings write-back.

#include <gtest/gtest.h>

#include "base/clock.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;

namespace {

Log logLine(int i) {
  Log l;
  l.payload = QString::number(i);
  return l;
}
TrackerInfo connection(const QString& id) {
  TrackerInfo t;
  t.id = id;
  t.downloadSpeed = 7;
  t.rule = "MATCH";
  return t;
}

}  // namespace

TEST(RuntimeBuffers, KeepTheirCapsAndNotifyOncePerAppend) {
  struct Case {
    const char* name;
    std::function<void(Container&, int)> add;
    std::function<qsizetype(Container&)> size;
    std::function<QString(Container&)> first;
    int cap;
  };
  const std::vector<Case> cases{
      {"logs", [](Container& c, int i) { c.notifier(logsProvider).add(logLine(i)); },
       [](Container& c) { return c.read(logsProvider).size(); },
       [](Container& c) { return c.read(logsProvider).list().first().payload; }, 5000},
      {"requests", [](Container& c, int i) { c.notifier(requestsProvider).add(connection(QString::number(i))); },
       [](Container& c) { return c.read(requestsProvider).size(); },
       [](Container& c) { return c.read(requestsProvider).list().first().id; }, 2000},
      {"traffics", [](Container& c, int i) { c.notifier(trafficsProvider).addTraffic(Traffic{double(i), 0}); },
       [](Container& c) { return c.read(trafficsProvider).size(); },
       [](Container& c) { return QString::number(c.read(trafficsProvider).list().first().up); }, 30},
  };
  for (const auto& tc : cases) {
    Container c(buildAppStateOverrides(AppState::initial(10, Brightness::light)));
    int notifications = 0;
    Subscription subs[3] = {
        c.listen(logsProvider, [&](const auto&, const auto&) { ++notifications; }),
        c.listen(requestsProvider, [&](const auto&, const auto&) { ++notifications; }),
        c.listen(trafficsProvider, [&](const auto&, const auto&) { ++notifications; }),
    };
    const int total = tc.cap + 1;
    for (int i = 1; i <= total; ++i) tc.add(c, i);
    EXPECT_EQ(notifications, total) << tc.name;
    EXPECT_EQ(tc.size(c), tc.cap) << tc.name;
    EXPECT_EQ(tc.first(c), "2") << tc.name;  // the first entry was dropped
  }
}

TEST(RuntimeBuffers, UpdateTrafficReplacesCountsOnlyAndIgnoresUnknownIds) {
  Container c;
  auto& requests = c.notifier(requestsProvider);
  requests.add(connection("a"));
  requests.add(connection("b"));
  int notifications = 0;
  auto sub = c.listen(requestsProvider, [&](const auto&, const auto&) { ++notifications; });
  requests.updateTraffic({});
  requests.updateTraffic({{"zzz", {1, 2}}});
  EXPECT_EQ(notifications, 0);
  requests.updateTraffic({{"a", {100, 5}}, {"b", {200, 6}}});
  EXPECT_EQ(notifications, 1);
  const auto list = c.read(requestsProvider).list();
  EXPECT_EQ(list[0].download, 100);
  EXPECT_EQ(list[0].upload, 5);
  EXPECT_EQ(list[1].download, 200);
  EXPECT_EQ(list[1].downloadSpeed, 7);
  EXPECT_EQ(list[1].rule, "MATCH");
}

TEST(RuntimeBuffers, ClearedTrafficsLeaveEarlierValuesIntactAndCountersKeepCounting) {
  Container c;
  c.notifier(trafficsProvider).addTraffic(Traffic{1, 1});
  const auto held = c.read(trafficsProvider);
  c.notifier(trafficsProvider).clear();
  EXPECT_EQ(held.size(), 1);
  EXPECT_TRUE(c.read(trafficsProvider).isEmpty());
  for (int i = 0; i < 5; ++i) c.notifier(requestCountProvider).update([](qint64 n) { return n + 1; });
  EXPECT_EQ(c.read(requestCountProvider), 5);
}

TEST(StartUpSeeding, SeedsOnlyWithTheOverrides) {
  Container plain;
  EXPECT_EQ(plain.read(coreStatusProvider), CoreStatus::disconnected);
  EXPECT_EQ(plain.read(systemBrightnessProvider), Brightness::dark);
  AppState record = AppState::initial(11, Brightness::light);
  Container seeded(buildAppStateOverrides(record));
  EXPECT_EQ(seeded.read(coreStatusProvider), CoreStatus::connecting);
  EXPECT_EQ(seeded.read(systemBrightnessProvider), Brightness::light);
  EXPECT_EQ(seeded.read(versionProvider), 11);
  EXPECT_EQ(seeded.read(logsProvider), record.logs);  // the very buffer of the record
}

TEST(DelayTestState, PhasesAndDelaysFollowTheirRules) {
  Container c;
  int pendingNotes = 0, delayNotes = 0;
  auto s1 = c.listen(pendingDelayTestsProvider, [&](const auto&, const auto&) { ++pendingNotes; });
  auto s2 = c.listen(delayDataSourceProvider, [&](const auto&, const auto&) { ++delayNotes; });
  auto& pending = c.notifier(pendingDelayTestsProvider);
  pending.apply({}, {"k"});
  EXPECT_EQ(pendingNotes, 0);
  pending.apply({"k", "k"});
  EXPECT_EQ(c.read(pendingDelayTestsProvider).value("k"), DelayTestPhase::queued);
  pending.apply({}, {}, {"k"});
  EXPECT_TRUE(c.read(pendingDelayTestsProvider).contains("k"));
  pending.apply({}, {}, {}, {"k"});
  EXPECT_FALSE(c.read(pendingDelayTestsProvider).contains("k"));
  pending.apply({"j"}, {"j"});
  EXPECT_EQ(c.read(pendingDelayTestsProvider).value("j"), DelayTestPhase::running);
  pending.clear();
  const int before = pendingNotes;
  pending.clear();
  EXPECT_EQ(pendingNotes, before);

  auto& delays = c.notifier(delayDataSourceProvider);
  delays.setDelays({Delay{"p", "u", 120}});
  const DelayMap held = c.read(delayDataSourceProvider);
  delays.setDelays({Delay{"p", "u", 120}});
  EXPECT_EQ(delayNotes, 1);
  delays.setDelays({Delay{"p", "u", std::nullopt}});
  EXPECT_EQ(delayNotes, 2);
  EXPECT_EQ(held["u"]["p"], 120);  // a held value never changes under its reader
  delays.setState({});
  delays.setDelays({Delay{"q", "u", 5}});
  EXPECT_FALSE(c.read(delayDataSourceProvider)["u"].contains("p"));

  EXPECT_EQ(c.notifier(sortNumProvider).add(), 0);
  EXPECT_EQ(c.read(sortNumProvider), 1);
  EXPECT_TRUE(c.notifier(delayTestingGroupsProvider).start("G"));
  EXPECT_FALSE(c.notifier(delayTestingGroupsProvider).start("G"));
}

namespace {

struct SaveLog {
  std::vector<std::pair<qint64, Config>> writes;  // (fake time, document)
};

}  // namespace

TEST(SettingsWriteBack, ABurstOfChangesGivesOneWriteAfterTheLastHoldingTheLastValue) {
  FakeClock clock;
  ScopedClock scoped(clock);
  Debouncer debouncer;
  Config start;
  Container c(buildConfigOverrides(start));
  SaveLog log;
  SettingsWriteBack writeBack(
      c,
      [&](Config config) -> QCoro::Task<bool> {
        log.writes.emplace_back(clock.monotonicMs(), std::move(config));
        co_return true;
      },
      &debouncer);
  clock.advance(Millis(5000));
  EXPECT_TRUE(log.writes.empty());  // seeding alone writes nothing

  for (int i = 1; i <= 100; ++i) {
    c.notifier(patchClashConfigProvider).update([i](PatchClashConfig p) {
      p.mixedPort = 10000 + i;
      return p;
    });
    clock.advance(Millis(10));
  }
  const qint64 last = clock.monotonicMs() - 10;
  clock.advance(Millis(589));
  EXPECT_TRUE(log.writes.empty());
  clock.advance(Millis(1));
  ASSERT_EQ(log.writes.size(), 1u);
  EXPECT_EQ(log.writes[0].first, last + 600);
  EXPECT_EQ(log.writes[0].second.patchClashConfig.mixedPort, 10100);
  clock.advance(Millis(5000));
  EXPECT_EQ(log.writes.size(), 1u);
}

TEST(SettingsWriteBack, EqualDocumentsSaveNothingAndClosingSavesAtOnce) {
  FakeClock clock;
  ScopedClock scoped(clock);
  Debouncer debouncer;
  Config start;
  start.excludeSSIDs = {"home"};
  Container c(buildConfigOverrides(start));
  std::vector<Config> writes;
  SettingsWriteBack writeBack(
      c,
      [&](Config config) -> QCoro::Task<bool> {
        writes.push_back(std::move(config));
        co_return true;
      },
      &debouncer);
  c.notifier(excludeSSIDsProvider).setState(QStringList{"home"});  // new list, same names
  c.notifier(appSettingProvider).update([](AppSettingProps p) { return p; });
  clock.advance(Millis(1000));
  EXPECT_TRUE(writes.empty());

  c.notifier(currentProfileIdProvider).setState(std::nullopt);
  c.notifier(currentProfileIdProvider).setState(42);
  auto geometry = [](const WindowProps& w) {
    WindowProps next = w;
    next.width = 800;
    return std::optional<WindowProps>(next);
  };
  const bool saved = test::runSync(writeBack.saveNow(geometry));
  EXPECT_TRUE(saved);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].currentProfileId, 42);
  EXPECT_EQ(writes[0].windowProps.width, 800);
  clock.advance(Millis(600));  // the pending save still runs
  EXPECT_EQ(writes.size(), 2u);
}
