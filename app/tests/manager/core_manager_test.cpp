// Core events into state, the banner throttle, the follow-up debounces and the setting
// follow-ups of the core manager, on fake time and a core event stream of its own.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/clock.h"
#include "base/exceptions.h"
#include "database/database.h"
#include "l10n/app_localizations.h"
#include "manager/core_manager.h"
#include "state/collections/profiles.h"
#include "state/providers/core_params.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;
using namespace veldra::manager;

namespace {

// Runs the core manager on its own event stream and fake time. Tests push events with send() or
// change a provider, then read the container or the recorded hook calls. The manager is declared
// last and holds pointers to the event stream, the debouncer and the throttler, so these have to
// outlive it.
struct CoreManagerRig {
  FakeClock clock;
  ScopedClock scoped{clock};
  Debouncer debouncer;
  Throttler throttler;
  CoreEventManager events;
  QTemporaryDir dir;
  // Owned here while the container holds a raw pointer to it, which is why it is declared before
  // the container.
  std::unique_ptr<Database> db = std::make_unique<Database>(dir.filePath("database.sqlite"));
  std::shared_ptr<Container> container =
      std::make_shared<Container>(std::vector<Override>{databaseProvider.overrideWithValue(db.get())});

  QStringList banners;
  QList<Delay> delays;
  int groupRefreshes = 0;
  int fullSetups = 0;
  int liveUpdates = 0;
  int profileApplies = 0;
  int globalRuleApplies = 0;
  QStringList logCalls;
  // The answer of the isResumed hook, read when the manager calls it, so a test may change it
  // after construction.
  bool resumed = true;
  int coreGone = 0;
  std::vector<std::function<void()>> frame;
  // Has to be set by a test before it sends a loaded event; calling an empty std::function throws.
  std::function<QCoro::Task<std::optional<ExternalProvider>>(QString)> provider;
  std::unique_ptr<CoreManager> manager;

  CoreManagerRig() {
    // Banner texts are compared word for word, so the language is fixed before the manager exists.
    AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
    CoreManager::Options o;
    o.events = &events;
    o.debouncer = &debouncer;
    o.throttler = &throttler;
    auto& h = o.hooks;
    h.fullSetup = [this] { ++fullSetups; };
    h.updateConfigDebounce = [this] { ++liveUpdates; };
    h.applyProfileDebounce = [this] { ++profileApplies; };
    h.applyIfGlobalRulesUsed = [this] { ++globalRuleApplies; };
    h.setDelay = [this](const Delay& d) { delays << d; };
    h.updateGroupsDebounce = [this] { ++groupRefreshes; };
    // This hook and the next two do nothing, because no test here looks at their effect.
    h.handleGeoUpdate = [](const GeoUpdateEvent&) {};
    h.applyRouteSnapshot = [](const RouteSnapshot&) {};
    h.startUpdatingSweep = [] {};
    h.startLog = [this]() -> QCoro::Task<void> {
      logCalls << "start";
      co_return;
    };
    h.stopLog = [this]() -> QCoro::Task<void> {
      logCalls << "stop";
      co_return;
    };
    h.getExternalProvider = [this](QString name) { return provider(name); };
    h.showErrorBanner = [this](const QString& text) { banners << text; };
    h.coreGone = [this] { ++coreGone; };
    h.isResumed = [this] { return resumed; };
    // Follow-ups meant for after a frame wait in the rig until runFrame(), so a test can check
    // that they have not happened early.
    h.afterFrame = [this](std::function<void()> fn) { frame.push_back(std::move(fn)); };
    manager = std::make_unique<CoreManager>(*container, nullptr, std::move(o));
  }
  // The manager is destroyed before the container it works on, and the container before its
  // database.
  ~CoreManagerRig() {
    manager.reset();
    container.reset();
  }
  Container& c() { return *container; }
  // Queues the event and drains the stream at once, so synchronous handling is done when this
  // returns. Work that the manager starts as a coroutine may still be open and has to be awaited.
  void send(CoreEventType type, Json data) {
    events.sendEvent(CoreEvent{type, std::move(data)});
    events.drain();
  }
  // Builds a log event in the core's own JSON shape, so the manager's parsing is part of what is
  // tested.
  void log(LogLevel level, const QString& text) {
    send(CoreEventType::log, Json{{"LogLevel", std::string(wireName(level))}, {"Payload", text.toStdString()}});
  }
  // Takes the queue over before running it, so callbacks queued meanwhile wait for the next frame.
  void runFrame() {
    auto due = std::move(frame);
    frame.clear();
    for (auto& fn : due) fn();
  }
};

// A connection record with a fixed start time and one chain, so that records differ by id alone.
// Tests send it as JSON and the manager parses it back.
TrackerInfo connection(const QString& id) {
  TrackerInfo t;
  t.id = id;
  t.start = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
  t.chains = {QStringLiteral("DIRECT")};
  return t;
}

}  // namespace

TEST(CoreManager, FeedEventsLandInTheirBuffersAndCounters) {
  CoreManagerRig rig;
  rig.log(LogLevel::info, "hello");
  rig.send(CoreEventType::request, connection("a").toJson());
  rig.send(CoreEventType::request, connection("b").toJson());
  DnsQuery query{QStringLiteral("example.com"), QStringLiteral("A")};
  query.time = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);
  rig.send(CoreEventType::dns, query.toJson());
  // One known and one unknown connection: only the known one changes.
  rig.send(CoreEventType::requestTraffic, Json::array({Json{{"id", "a"}, {"upload", 7.9}, {"download", 12}},
                                                       Json{{"id", "zz"}, {"upload", 1}, {"download", 1}}}));

  const auto logs = rig.c().read(logsProvider).list();
  ASSERT_EQ(logs.size(), 1);
  EXPECT_EQ(logs[0].payload, "hello");
  const auto requests = rig.c().read(requestsProvider).list();
  ASSERT_EQ(requests.size(), 2);
  // The counter is a separate state from the list and has to follow it: two request events, two
  // records, and the traffic event adds none.
  EXPECT_EQ(rig.c().read(requestCountProvider), 2);
  EXPECT_EQ(rig.c().read(dnsQueriesProvider).list().size(), 1);
  EXPECT_EQ(rig.c().read(dnsQueryCountProvider), 1);
  // The records are found by id, so the test does not depend on the order in which the list keeps
  // them.
  const auto& a = requests[0].id == "a" ? requests[0] : requests[1];
  const auto& b = requests[0].id == "a" ? requests[1] : requests[0];
  // The byte count arrived as 7.9 and is cut to 7, not rounded to 8.
  EXPECT_EQ(a.upload, 7);
  EXPECT_EQ(a.download, 12);
  // The entry for "zz" matches no record. It neither creates one nor spills into its neighbour.
  EXPECT_EQ(b.upload, 0);
  EXPECT_TRUE(rig.banners.isEmpty());
}

TEST(CoreManager, MalformedEventIsLoggedAndLaterEventsStillLand) {
  CoreManagerRig rig;
  test::LogCapture capture;
  // A bare string where an object is expected makes the parsing fail. The error must stay inside
  // this one event, which the log event sent next confirms.
  rig.send(CoreEventType::request, Json("not a record"));
  rig.log(LogLevel::info, "after");
  EXPECT_TRUE(capture.contains("Unable to dispatch Core event request: "));
  EXPECT_EQ(rig.c().read(requestsProvider).list().size(), 0);
  EXPECT_EQ(rig.c().read(logsProvider).list().size(), 1);
}

// Two event kinds run through the same timing. Sends fall at 0, 400, 800 and 3100 ms; the first
// opens the three-second window, the next two are inside it and the last is past it.
TEST(CoreManager, ErrorBannersAreThrottledToOnePerThreeSeconds) {
  struct Case {
    const char* name;
    std::function<void(CoreManagerRig&, int)> send;
    std::function<QString(int)> banner;
  };
  const QList<Case> cases{
      {"error logs", [](CoreManagerRig& r, int i) { r.log(LogLevel::error, QString("boom %1").arg(i)); },
       [](int i) { return QString("boom %1").arg(i); }},
      {"dialer loops", [](CoreManagerRig& r, int i) { r.send(CoreEventType::dialerLoop, Json(QString("p%1").arg(i).toStdString())); },
       [](int i) {
         return "Dialing through " + QString("p%1").arg(i) + " leads back to the proxy that uses it, so the connection was stopped";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig per case, so the window opened by one event kind cannot swallow the first banner
    // of the other.
    CoreManagerRig rig;
    c.send(rig, 1);
    rig.clock.advance(Millis(400));
    c.send(rig, 2);
    rig.clock.advance(Millis(400));
    c.send(rig, 3);
    // The second and third banners are dropped, not kept for later: when the window has passed,
    // the fourth text follows the first directly.
    EXPECT_EQ(rig.banners, QStringList{c.banner(1)});
    rig.clock.advance(Millis(2300));  // 3.1 s after the first
    c.send(rig, 4);
    EXPECT_EQ(rig.banners, (QStringList{c.banner(1), c.banner(4)}));
  }
  // Every error log stays in the list, banner or not.
  CoreManagerRig rig;
  // No time passes between these, so one banner is shown while the list still receives three
  // entries.
  for (int i = 0; i < 3; ++i) rig.log(LogLevel::error, "x");
  EXPECT_EQ(rig.c().read(logsProvider).list().size(), 3);
  EXPECT_EQ(rig.banners.size(), 1);
}

// The delays arrive at 0, 1000 and 2000 ms and each restarts the wait. The clock then stands at
// 3000, so 3900 more gives 6900, just short of 7000, and the next 200 pass it.
TEST(CoreManager, DelayBurstRefreshesTheGroupsOnceFiveSecondsAfterTheLastDelay) {
  CoreManagerRig rig;
  for (int i = 0; i < 3; ++i) {
    rig.send(CoreEventType::delay, Json{{"name", "p"}, {"url", "https://t"}, {"value", 10 + i}});
    rig.clock.advance(Millis(1000));
  }
  // The delay values themselves are handed on at once; it is the group refresh that waits.
  EXPECT_EQ(rig.delays.size(), 3);
  EXPECT_EQ(rig.delays.last().value, 12);
  rig.clock.advance(Millis(3900));  // 4.9 s after the last
  EXPECT_EQ(rig.groupRefreshes, 0);
  rig.clock.advance(Millis(200));
  EXPECT_EQ(rig.groupRefreshes, 1);
  // Far beyond another five seconds, to show that the refresh is not repeating.
  rig.clock.advance(Millis(10000));
  EXPECT_EQ(rig.groupRefreshes, 1);
}

TEST(CoreManager, LoadedProviderReplacesItsEntryAndRefreshesGroupsDebounced) {
  CoreManagerRig rig;
  ExternalProvider old{QStringLiteral("sub"), QStringLiteral("Proxy")};
  old.count = 1;
  ExternalProvider other{QStringLiteral("other"), QStringLiteral("Proxy")};
  // Two providers, so the test can tell replacing one entry from rewriting or extending the list.
  rig.c().notifier(providersProvider).setState({old, other});
  rig.provider = [](QString name) -> QCoro::Task<std::optional<ExternalProvider>> {
    // Thrown inside the coroutine, so the error reaches the manager through the awaited task.
    if (name == "broken") throw AppException(QStringLiteral("provider_not_found"));
    ExternalProvider fresh{name, QStringLiteral("Proxy")};
    fresh.count = 5;
    co_return fresh;
  };
  test::LogCapture capture;
  rig.send(CoreEventType::loaded, Json("sub"));
  rig.send(CoreEventType::loaded, Json("broken"));
  // The fresh provider comes from a coroutine, so the event loop has to run before the entry
  // changes.
  test::spinUntil([&] { return rig.c().read(providersProvider)[0].count == 5; }, 2000);
  const auto providers = rig.c().read(providersProvider);
  // Still two entries: the fresh one took the place of the old one at index 0, and the failed load
  // of "broken" added nothing.
  ASSERT_EQ(providers.size(), 2);
  EXPECT_EQ(providers[0].count, 5);
  EXPECT_EQ(providers[1], other);
  EXPECT_TRUE(capture.contains("provider_not_found"));
  // The fake clock has not moved since the two events, so the five seconds count from both, and
  // they share one refresh.
  rig.clock.advance(Millis(4999));
  EXPECT_EQ(rig.groupRefreshes, 0);
  rig.clock.advance(Millis(1));
  EXPECT_EQ(rig.groupRefreshes, 1);
}

// A crash matters only to a core that was connected; connecting and disconnected stay as they are,
// with no banner. Whether the app is in the foreground decides the banner but not the status
// change.
TEST(CoreManager, CrashChangesOnlyAConnectedCoreAndShowsABannerOnlyInTheForeground) {
  struct Case {
    CoreStatus before;
    bool resumed;
    CoreStatus after;
    int banners;
  };
  const QList<Case> cases{
      {CoreStatus::connecting, true, CoreStatus::connecting, 0},
      {CoreStatus::disconnected, true, CoreStatus::disconnected, 0},
      {CoreStatus::connected, false, CoreStatus::disconnected, 0},
      {CoreStatus::connected, true, CoreStatus::disconnected, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(wireNameQ(c.before).toStdString() + (c.resumed ? " resumed" : " background"));
    CoreManagerRig rig;
    rig.c().notifier(coreStatusProvider).setState(c.before);
    rig.resumed = c.resumed;
    rig.send(CoreEventType::crash, Json("core died"));
    EXPECT_EQ(rig.c().read(coreStatusProvider), c.after);
    EXPECT_EQ(rig.banners.size(), c.banners);
    // coreGone is called in the background case as well, since stopping the run state does not
    // depend on what the user can see.
    EXPECT_EQ(rig.coreGone, c.before == CoreStatus::connected ? 1 : 0) << "the run state stops with a connected core";
  }
}

TEST(CoreManager, LogStreamFollowsTheSettingWhileTheCoreIsConnected) {
  CoreManagerRig rig;
  auto setOpenLogs = [&](bool on) {
    rig.c().notifier(appSettingProvider).update([on](AppSettingProps a) {
      a.openLogs = on;
      return a;
    });
  };
  setOpenLogs(true);  // disconnected: nothing yet
  EXPECT_TRUE(rig.logCalls.isEmpty());
  // The setting was turned on earlier, so becoming connected is what starts the stream. Both
  // conditions have to hold, whichever comes second.
  rig.c().notifier(coreStatusProvider).setState(CoreStatus::connected);
  EXPECT_EQ(rig.logCalls, QStringList{"start"});
  setOpenLogs(false);
  EXPECT_EQ(rig.logCalls, (QStringList{"start", "stop"}));
  rig.c().notifier(coreStatusProvider).setState(CoreStatus::disconnected);
  setOpenLogs(true);
  // After the disconnect, turning the setting on adds no call, so the list keeps its one start and
  // one stop.
  EXPECT_EQ(rig.logCalls.size(), 2);
}

// Three kinds of change lead to three different follow-ups, and the counters check both that the
// right one ran and that the others did not.
TEST(CoreManager, SettingChangesAskForTheirOwnFollowUp) {
  CoreManagerRig rig;
  // A new current profile: exactly one full setup, after the next frame.
  rig.c().notifier(currentProfileIdProvider).setState(42);
  EXPECT_EQ(rig.fullSetups, 0);
  rig.runFrame();
  EXPECT_EQ(rig.fullSetups, 1);
  // Setting the same id again is no change, so even after another frame the count stays at 1.
  rig.c().notifier(currentProfileIdProvider).setState(42);
  rig.runFrame();
  EXPECT_EQ(rig.fullSetups, 1);

  // A setup-only network flag changes the setup patch only.
  rig.c().notifier(networkSettingProvider).update([](NetworkProps n) {
    n.appendSystemDns = !n.appendSystemDns;
    return n;
  });
  EXPECT_EQ(rig.profileApplies, 1);
  EXPECT_EQ(rig.liveUpdates, 0);

  // The mode is a live update.
  rig.c().notifier(patchClashConfigProvider).update([](PatchClashConfig p) {
    // Switches to a mode other than the current one, whatever the default is. Writing back the
    // same value would be no change and ask for nothing.
    p.mode = p.mode == Mode::global ? Mode::rule : Mode::global;
    return p;
  });
  EXPECT_EQ(rig.liveUpdates, 1);
  // Still 1 from the network flag above, so the mode change did not also apply the profile.
  EXPECT_EQ(rig.profileApplies, 1);
}

TEST(CoreManager, GoneManagerHandlesNoMoreEventsAndItsDebouncedFollowUpsDoNothing) {
  CoreManagerRig rig;
  // Starts the group refresh wait, so that a follow-up is pending when the manager goes away.
  rig.send(CoreEventType::delay, Json{{"name", "p"}, {"url", "https://t"}, {"value", 10}});
  // The event stream and the debouncer belong to the rig and live on, so a late event and an
  // expired wait can still occur without a manager.
  rig.manager.reset();
  rig.log(LogLevel::error, "late");
  // Past the five-second wait, so the pending refresh has come due and must have done nothing.
  rig.clock.advance(Millis(6000));
  EXPECT_EQ(rig.c().read(logsProvider).list().size(), 0);
  EXPECT_EQ(rig.groupRefreshes, 0);
  EXPECT_TRUE(rig.banners.isEmpty());
}
