// The panel account page and the dashboard clock. The account page: made for a signed-in
// account of the local test panel and painted into a 1280×800 window (goal under 50 ms). The
// clock's minute tick under a page of 20 time readers and 20 status readers: how long the
// tick takes and how many readers it rebuilds (goal under 1 ms, only the time readers).
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "actions/provider_wait.h"
#include "base/clock.h"
#include "base/completion.h"
#include "base/local_config_encryption.h"
#include "bench/offscreen_screens.h"
#include "components/active_polling.h"
#include "components/components_test_support.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_data.h"
#include "panel/zavedo_app_update.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_test_panel.h"
#include "settings/preferences_layer.h"
#include "settings/preferences_store.h"
#include "state/providers/runtime_providers.h"
#include "support/test_support.h"
#include "views/zavedo/zavedo_account_page.h"
#include "views/zavedo/zavedo_dashboard_clock.h"

using namespace veldra;

namespace {

using veldra::bench::median;

class BenchKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x07'); }
};

// Keeps no profiles: ids are counted up from lastId, so the first reserved one is 2, every id
// exists, and sync and remove finish without doing anything. Profile work therefore adds nothing
// to the timings.
class BenchProfiles : public ZAvedoManagedProfiles {
 public:
  qint64 reserveId() override { return ++lastId; }
  bool exists(qint64) const override { return true; }
  QCoro::Task<bool> canUseCached(qint64) override { co_return true; }
  QCoro::Task<void> sync(qint64, QUrl, QString) override { co_return; }
  QCoro::Task<void> remove(qint64) override { co_return; }
  qint64 lastId = 1;
};

// Must stay at its address once built: the lambdas in parts capture this, and the container is
// given a pointer to parts. Both benchmarks declare the panel first, so it is destroyed after the
// account.
struct SignedIn {
  explicit SignedIn(test::TestPanel& panel) {
    LocalConfigEncryption::installKeyLoader(std::make_shared<BenchKey>());
    prefs = test::runSync(PreferencesLayer::open(
        std::make_shared<AtomicFilePreferencesStore>(Completion<QString>::ready(dir.filePath(QStringLiteral("prefs.json"))))));
    secrets = std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QStringLiteral("s")));
    const QString asset = dumpJsonText(panel.configDocument());
    // A coroutine lambda's captures live in the closure, not in the coroutine's frame, so parts
    // has to outlive any task started from it.
    parts.readAsset = [asset]() -> QCoro::Task<QString> { co_return asset; };
    parts.preferences = [this]() -> QCoro::Task<PreferencesLayer*> { co_return prefs.get(); };
    parts.secrets = [this]() -> QCoro::Task<std::shared_ptr<ZAvedoSecretStore>> { co_return secrets; };
    parts.profiles = [](state::Container&, std::function<ZAvedoConfig()>) -> std::shared_ptr<ZAvedoManagedProfiles> {
      return std::make_shared<BenchProfiles>();
    };
    container = std::make_unique<state::Container>(std::vector<state::Override>{zavedoPanelPartsProvider.overrideWithValue(&parts)});
    container->notifier(state::initProvider).setState(true);
    controller = test::runSync(actions::settledValueOf(*container, zavedoControllerProvider));
    // Neither this wait nor the login below reports failure from here. A caller sees a failed
    // sign-in as a controller without a session.
    test::spinUntil([&] { return !controller->initializing(); }, 10000);
    test::runSync(controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
  }
  // The order of the members matters. They are destroyed from the last to the first, so the
  // container goes before the parts it points to, and the folder is removed after everything that
  // keeps files in it.
  QTemporaryDir dir;
  std::unique_ptr<PreferencesLayer> prefs;
  std::shared_ptr<ZAvedoSecretStore> secrets;
  ZAvedoPanelParts parts;
  std::unique_ptr<state::Container> container;
  std::shared_ptr<ZAvedoController> controller;
};

// -1 means not measured, which is what the summary shows for a benchmark that was filtered out or
// gave up early.
double g_firstPaint = -1;
double g_tickUs = -1;
double g_timeRebuilds = -1;
double g_statusRebuilds = -1;

void BM_AccountPageFirstPaint(benchmark::State& state) {
  test::TestPanel panel(1);
  SignedIn account(panel);
  if (!account.controller->session()) {
    state.SkipWithError("sign-in failed");
    return;
  }
  std::vector<double> times;
  for (auto _ : state) {
    // A new window for each iteration makes every sample a first paint. Building and showing the
    // empty window happens before the stopwatch starts.
    orvia::Theme window(orvia::ThemeData::create(orvia::ThemeDataParams{}));
    test::installComponentTexts(&window);
    window.resize(1280, 800);
    window.show();
    QElapsedTimer t;
    t.start();
    auto* page = new ZAvedoAccountPage(*account.container, &window);
    window.setChild(page);
    // grab() renders the widget tree at once, without waiting for the event loop, so layout and
    // painting both fall inside the measured time.
    const QImage painted = window.grab().toImage();
    const double ms = t.nsecsElapsed() / 1e6;
    // Checked after the time is taken, so the check costs nothing in the sample, and a page
    // showing something other than the hub is not counted.
    if (painted.isNull() || page->shown() != ZAvedoAccountPage::Shown::hub) {
      state.SkipWithError("the account page did not show");
      return;
    }
    times.push_back(ms);
    // The library expects seconds: 42 ms is passed as 0.042.
    state.SetIterationTime(ms / 1000.0);
  }
  g_firstPaint = median(times);
  state.counters["median_ms"] = g_firstPaint;
}

void BM_ClockMinuteTick(benchmark::State& state) {
  test::TestPanel panel(1);
  // Set before signing in. The expiry is 30 days ahead of real time, where the fake clock also
  // starts, so 200 ticks of one minute, 3 h 20 min in all, stay well short of it.
  panel.setSubscription(Json{{"plan_id", 1}, {"plan", {{"name", "Basic"}}}, {"u", 0}, {"d", 0}, {"transfer_enable", 100},
                             {"expired_at", QDateTime::currentDateTimeUtc().addDays(30).toSecsSinceEpoch()}});
  SignedIn account(panel);
  FakeClock clock(QDateTime::currentDateTimeUtc());
  ManualLifecycle lifecycle;
  lifecycle.set(true);
  int timeRebuilds = 0;
  int statusRebuilds = 0;
  // The counters, readers, lifecycle and clock are declared before the window and so outlive the
  // dashboard in it, whose builder captures locals by reference.
  std::vector<Subscription> readers;
  orvia::Theme window(orvia::ThemeData::create(orvia::ThemeDataParams{}));
  auto* dashboard = new ZAvedoDashboardClock(
      account.controller,
      [&](QWidget* parent) {
        auto* content = new QWidget(parent);
        for (int i = 0; i < 20; ++i) {
          readers.push_back(ZAvedoDashboardClock::watchTime(content, [&] { ++timeRebuilds; }));
          readers.push_back(ZAvedoDashboardClock::watchStatus(content, [&] { ++statusRebuilds; }));
        }
        return content;
      },
      &window, &lifecycle, &clock);
  window.setChild(dashboard);
  window.show();
  // Without an active poll, advancing the clock would time a tick that does nothing.
  if (!test::spinUntil([&] { return dashboard->ticker()->polling().active(); }, 5000)) {
    state.SkipWithError("the clock does not tick");
    return;
  }
  std::vector<double> times;
  int ticks = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    clock.advance(Millis(60000));
    const double us = t.nsecsElapsed() / 1e3;
    ++ticks;
    times.push_back(us);
    state.SetIterationTime(us / 1e6);
  }
  g_tickUs = median(times);
  // The totals run from the moment the readers are made, so calls during setup would count too: 20
  // of them over 200 ticks add 0.1, which the whole-number output rounds away.
  g_timeRebuilds = double(timeRebuilds) / ticks;
  g_statusRebuilds = double(statusRebuilds) / ticks;
  state.counters["median_us"] = g_tickUs;
  state.counters["time_rebuilds_per_tick"] = g_timeRebuilds;
  state.counters["status_rebuilds_per_tick"] = g_statusRebuilds;
}

}  // namespace

int main(int argc, char** argv) {
  // The application has to live until main returns, as widgets need it. At pixel ratio 2 the
  // 1280×800 window is painted as 2560×1600 pixels.
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("zavedo-account"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  // With manual time the library reports what SetIterationTime was given, so window setup and
  // checks stay out of the result.
  benchmark::RegisterBenchmark("AccountPage/FirstPaint/1280x800/DPR2", BM_AccountPageFirstPaint)
      ->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("DashboardClock/MinuteTick/20time+20status", BM_ClockMinuteTick)
      ->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
  veldra::bench::runBenchmarks(argc, argv);
  std::printf("\nAccount page first paint median %.2f ms (goal < 50 ms)\n", g_firstPaint);
  std::printf("Clock minute tick median %.1f us (goal < 1000 us); rebuilt per tick: %.0f time readers of 20, %.0f status readers of 20\n",
              g_tickUs, g_timeRebuilds, g_statusRebuilds);
  return 0;
}
