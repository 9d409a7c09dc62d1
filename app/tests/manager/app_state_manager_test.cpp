// The foreground flag and the returns to the foreground, brightness, the debounced settings
// save, icon warming and the group and suspension follow-ups of the application-state manager.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

#include "base/clock.h"
#include "database/database.h"
#include "manager/app_state_manager.h"
#include "state/collections/profiles.h"
#include "state/collections/resources.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;
using namespace veldra::manager;

namespace {

// A lifecycle source driven by hand. It keeps the two callbacks handed over by the manager, and
// the test calls go() or brightnessChanged() to play the platform. Ending the subscription clears
// the state callback, after which go() still records the state but tells nobody.
class FakeLifecycle : public AppLifecycleSource {
 public:
  // Empty until a test sets it or calls go(), which stands for a platform that has not reported a
  // state yet.
  std::optional<AppLifecycleState> state;
  std::optional<AppLifecycleState> current() const override { return state; }
  Subscription subscribe(std::function<void(AppLifecycleState)> onState, std::function<void()> onBrightness) override {
    onState_ = std::move(onState);
    onBrightness_ = std::move(onBrightness);
    // The cancel function captures this, so the fake has to outlive the subscription held by the
    // manager.
    return Subscription([this] { onState_ = nullptr; });
  }
  void go(AppLifecycleState s) {
    // Stored before the callback runs, so that a current() call made from inside it agrees with
    // the reported state.
    state = s;
    if (onState_) onState_(s);
  }
  void brightnessChanged() { onBrightness_(); }

 private:
  std::function<void(AppLifecycleState)> onState_;
  std::function<void()> onBrightness_;
};

// Builds a manager whose surroundings are all under the test's control: time moves through clock,
// frames and microtasks wait in queues until run() is called, and the hooks count or record what
// the manager asks for. Member order matters, since the manager uses the container, the debouncer
// and the lifecycle source, and the container uses the database.
struct AppStateRig {
  FakeClock clock;
  ScopedClock scoped{clock};
  Debouncer debouncer;
  QTemporaryDir dir;
  // The container receives a raw pointer to this database, so it is declared earlier and destroyed
  // later than the container.
  std::unique_ptr<Database> db = std::make_unique<Database>(dir.filePath("database.sqlite"));
  std::shared_ptr<Container> container =
      std::make_shared<Container>(std::vector<Override>{databaseProvider.overrideWithValue(db.get())});
  FakeLifecycle lifecycle;
  // Work the manager postponed to after a frame. It stays here until the test runs it, which lets
  // a test look at the state both before and after.
  std::vector<std::function<void()>> frame;
  std::vector<std::function<void()>> microtasks;
  int permissionRefreshes = 0, resumes = 0, groupRefreshes = 0, suspendSyncs = 0;
  QList<QStringList> warmed;
  QList<Config> saved;
  // What the platformBrightness hook answers. Changing it notifies nobody; that takes
  // brightnessChanged().
  Brightness platform = Brightness::dark;
  std::unique_ptr<AppStateManager> manager;

  AppStateRig() {
    AppStateManager::Options o;
    o.lifecycle = &lifecycle;
    o.debouncer = &debouncer;
    // Records the document in place of writing it. The parameter is taken by value so that the
    // coroutine holds its own copy.
    o.saveConfig = [this](Config config) -> QCoro::Task<bool> {
      saved << config;
      co_return true;
    };
    auto& h = o.hooks;
    h.refreshLocationPermission = [this] { ++permissionRefreshes; };
    h.markResumed = [this] { ++resumes; };
    h.updateGroupsDebounce = [this] { ++groupRefreshes; };
    h.syncSuspend = [this] { ++suspendSyncs; };
    h.precacheIcons = [this](const QStringList& urls) { warmed << urls; };
    h.platformBrightness = [this] { return platform; };
    h.afterFrame = [this](std::function<void()> fn) { frame.push_back(std::move(fn)); };
    h.microtask = [this](std::function<void()> fn) { microtasks.push_back(std::move(fn)); };
    manager = std::make_unique<AppStateManager>(*container, nullptr, std::move(o));
  }
  // The manager goes first because it works on the container, then the container while its
  // database still exists. The remaining members follow in reverse order of declaration.
  ~AppStateRig() {
    manager.reset();
    container.reset();
  }
  Container& c() { return *container; }
  // The queue is emptied before the callbacks run, so one that queues more work does not disturb
  // the loop; the new work waits for the next call. The explicit clear() is there because a
  // moved-from vector has no guaranteed content.
  static void run(std::vector<std::function<void()>>& queue) {
    auto due = std::move(queue);
    queue.clear();
    for (auto& fn : due) fn();
  }
};

Group groupWithIcon(const QString& name, const QString& icon) {
  Group g;
  g.name = name;
  g.icon = icon;
  return g;
}

}  // namespace

TEST(AppStateManager, LifecycleSetsTheForegroundFlagAndResumingRefreshes) {
  AppStateRig rig;
  // Set after the manager was built and without a callback, so the flag can change only through
  // the manager's own read of current() in its microtask. Until that runs, the flag keeps its
  // starting value, true.
  rig.lifecycle.state = AppLifecycleState::hidden;
  EXPECT_TRUE(rig.c().read(appVisibleProvider));
  AppStateRig::run(rig.microtasks);  // the state at start, in a microtask
  EXPECT_FALSE(rig.c().read(appVisibleProvider));

  struct Step {
    AppLifecycleState state;
    bool visible;
    int refreshes;
    int resumes;
  };
  // The counters are running totals. The last row still expects 1 and 1 because detached adds
  // nothing to what resumed did.
  const QList<Step> steps{
      {AppLifecycleState::paused, false, 0, 0},
      {AppLifecycleState::inactive, true, 0, 0},  // still the foreground, refreshes nothing
      {AppLifecycleState::hidden, false, 0, 0},
      {AppLifecycleState::resumed, true, 1, 1},
      {AppLifecycleState::detached, false, 1, 1},
  };
  for (const auto& s : steps) {
    rig.lifecycle.go(s.state);
    // The resume mark waits for a frame, so the queue has to run before resumes is compared.
    AppStateRig::run(rig.frame);
    EXPECT_EQ(rig.c().read(appVisibleProvider), s.visible) << int(s.state);
    EXPECT_EQ(rig.permissionRefreshes, s.refreshes) << int(s.state);
    EXPECT_EQ(rig.resumes, s.resumes) << int(s.state);
  }
  // An unknown state counts as foreground, which fits the flag being true before the first read.
  EXPECT_TRUE(isForeground(std::nullopt));
}

TEST(AppStateManager, ResumeMarksTheRouteTrackerOneFrameLaterOnlyWhileMounted) {
  AppStateRig rig;
  rig.lifecycle.go(AppLifecycleState::resumed);
  // The permission refresh happens at once, while the resume mark is still queued.
  EXPECT_EQ(rig.permissionRefreshes, 1);
  EXPECT_EQ(rig.resumes, 0);
  // The queued callback outlives the manager because the rig owns the queue. Running it must then
  // notice that the manager is gone and do nothing.
  rig.manager.reset();
  AppStateRig::run(rig.frame);
  EXPECT_EQ(rig.resumes, 0);
}

TEST(AppStateManager, PlatformBrightnessLandsAfterTheFrame) {
  AppStateRig rig;
  // Starts from the opposite of what the platform will answer, so the change is visible when it
  // lands.
  rig.c().notifier(systemBrightnessProvider).setState(Brightness::light);
  rig.platform = Brightness::dark;
  rig.lifecycle.brightnessChanged();
  EXPECT_EQ(rig.c().read(systemBrightnessProvider), Brightness::light);
  AppStateRig::run(rig.frame);
  EXPECT_EQ(rig.c().read(systemBrightnessProvider), Brightness::dark);
}

TEST(AppStateManager, ABurstOfSettingChangesSavesTheWholeDocumentOnce) {
  AppStateRig rig;
  for (int i = 0; i < 3; ++i) {
    rig.c().notifier(appSettingProvider).update([](AppSettingProps a) {
      a.openLogs = !a.openLogs;
      return a;
    });
    // Changes fall at 0, 300 and 600 ms, and each one restarts the wait. The clock then stands at
    // 900 ms, so 299 more gives 1199 with nothing saved, and the next millisecond reaches 1200,
    // which is 600 ms after the last change.
    rig.clock.advance(Millis(300));
  }
  rig.clock.advance(Millis(299));
  EXPECT_TRUE(rig.saved.isEmpty());
  rig.clock.advance(Millis(1));
  // The save is a coroutine and may need the event loop to run, so the fake clock alone is not
  // relied on.
  test::spinUntil([&] { return !rig.saved.isEmpty(); }, 2000);
  ASSERT_EQ(rig.saved.size(), 1);
  EXPECT_EQ(rig.saved[0], rig.c().read(configProvider));
  // Three flips leave the flag opposite to where it began, so true shows that the saved document
  // holds the last change and not the first.
  EXPECT_TRUE(rig.saved[0].appSettingProps.openLogs);
}

TEST(AppStateManager, GroupIconsAreWarmedOnlyWhenTheListChanges) {
  AppStateRig rig;
  ASSERT_FALSE(rig.warmed.isEmpty());  // the initial call
  const Groups groups{groupWithIcon("a", "https://i/a.png"), groupWithIcon("b", "https://i/b.png")};
  // Counted relative to this point, because building the manager has already warmed at least once.
  const auto before = rig.warmed.size();
  rig.c().notifier(groupsProvider).setState(groups);
  ASSERT_EQ(rig.warmed.size(), before + 1);
  EXPECT_EQ(rig.warmed.last(), (QStringList{"https://i/a.png", "https://i/b.png"}));
  // A separate list object with the same content. The comparison is by value, so a refresh that
  // brings back identical groups warms nothing again.
  rig.c().notifier(groupsProvider).setState(Groups(groups));  // an equal list
  EXPECT_EQ(rig.warmed.size(), before + 1);
}

TEST(AppStateManager, IconSetCoversAreWarmedWheneverTheCollectionHoldsAList) {
  AppStateRig rig;
  IconSet set;
  set.id = 7;
  set.name = QStringLiteral("flags");
  set.icons = {IconSetIcon{QStringLiteral("cn"), QStringLiteral("https://i/cn.png")}};
  rig.c().notifier(iconSetsProvider).put(set);
  // Waits on the content of the latest call, not on the number of calls, because warming also runs
  // at start.
  test::spinUntil([&] { return !rig.warmed.isEmpty() && rig.warmed.last().contains("https://i/cn.png"); }, 4000);
  EXPECT_TRUE(rig.warmed.last().contains("https://i/cn.png"));
  // The rig's database outlives the write.
  test::spinUntil([&] { return rig.c().notifier(iconSetsProvider).pendingWrites() == 0; }, 4000);
}

TEST(AppStateManager, GroupViewChangesAndSuspensionAskForTheirFollowUps) {
  AppStateRig rig;
  rig.c().notifier(sortNumProvider).add();  // the group order inputs changed
  EXPECT_EQ(rig.groupRefreshes, 1);
  // The follow-up depends on whether the current network is in the list. No network name is known
  // yet, so filling the list changes nothing; once the name becomes "office" the answer flips and
  // one sync is asked for.
  rig.c().notifier(excludeSSIDsProvider).setState({"office"});
  EXPECT_EQ(rig.suspendSyncs, 0);  // not on an excluded network yet
  rig.c().notifier(currentSSIDProvider).setState(QStringLiteral("office"));
  EXPECT_EQ(rig.suspendSyncs, 1);
}
