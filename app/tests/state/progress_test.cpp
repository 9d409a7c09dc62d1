// Loading flags (overlapping runs included), progress keys and the guarded runners.

#include <gtest/gtest.h>

#include "base/clock.h"
#include "l10n/intl/messages_all.h"
#include "l10n/l10n.h"
#include "state/guarded_run.h"
#include "state/providers/progress.h"
#include "state/providers/runtime_providers.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;

TEST(Loading, FlagTimingTable) {
  struct Step {
    enum Kind { start, stop, advance } kind;
    int ms = 0;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<bool> expectAfterEach;
  };
  using S = Step;
  const std::vector<Case> cases{
      {"stop after 200 ms holds 800 ms", {{S::start}, {S::advance, 200}, {S::stop}, {S::advance, 799}, {S::advance, 1}},
       {true, true, true, true, false}},
      {"restart cancels the pending stop", {{S::start}, {S::advance, 300}, {S::stop}, {S::advance, 100}, {S::start}, {S::advance, 5000}},
       {true, true, true, true, true, true}},
      {"stop after 1500 ms is at once", {{S::start}, {S::advance, 1500}, {S::stop}}, {true, true, false}},
      {"stop without start is at once", {{S::stop}}, {false}},
      // Two overlapping runs: the first to end must not clear the flag of the second.
      {"overlapping runs", {{S::start}, {S::start}, {S::advance, 2000}, {S::stop}, {S::advance, 5000}, {S::stop}},
       {true, true, true, true, true, false}},
  };
  for (const auto& tc : cases) {
    FakeClock clock;
    ScopedClock scoped(clock);
    Container c;
    auto& flag = c.notifier(loadingProvider(LoadingTag::profiles));
    for (std::size_t i = 0; i < tc.steps.size(); ++i) {
      const auto& s = tc.steps[i];
      if (s.kind == S::start) flag.start();
      if (s.kind == S::stop) flag.stop();
      if (s.kind == S::advance) clock.advance(Millis(s.ms));
      EXPECT_EQ(c.read(loadingProvider(LoadingTag::profiles)), tc.expectAfterEach[i]) << tc.name << " step " << i;
    }
  }
}

TEST(UpdatingKeys, TokensScopesAndCoreDisconnection) {
  Container c;
  auto& keys = c.notifier(updatingKeysProvider);
  auto sub = c.listen(isUpdatingProvider("script_1"), [](const auto&, const bool&) {});
  const qint64 t1 = keys.start("script_1");
  int notes = 0;
  auto s2 = c.listen(updatingKeysProvider, [&](const auto&, const auto&) { ++notes; });
  const qint64 t2 = keys.start("script_1");
  EXPECT_EQ(notes, 0);
  keys.stop("script_1", t1);
  EXPECT_TRUE(c.read(isUpdatingProvider("script_1")));
  keys.stop("script_1", t2);
  EXPECT_FALSE(c.read(isUpdatingProvider("script_1")));

  keys.start("geo_resource_x", UpdatingScope::core);
  keys.start("profile_1");
  c.notifier(coreStatusProvider).setState(CoreStatus::connected);
  c.notifier(coreStatusProvider).setState(CoreStatus::disconnected);
  EXPECT_FALSE(c.read(updatingKeysProvider).contains("geo_resource_x"));
  EXPECT_TRUE(c.read(updatingKeysProvider).contains("profile_1"));
}

TEST(GlobalStateRunners, SafeRunReportsAndLoadingRunHoldsTheFlag) {
  FakeClock clock;
  ScopedClock scoped(clock);
  intl::ScopedMessageRegistry registry;
  loadStartupLocale(Locale{"en"}, Locale{"en"});
  auto& g = GlobalState::instance();
  auto container = std::make_shared<Container>();
  if (!g.isContainerSet()) g.setContainer(container);
  QStringList banners, alerts;
  g.setDialogs(Dialogs{[&](const QString& t, bool) { banners << t; }, [&](const QString& title, const QString&) { alerts << title; },
                       nullptr});
  std::function<QCoro::Task<int>()> failing = []() -> QCoro::Task<int> {
    throw std::runtime_error("boom");
    co_return 0;
  };
  EXPECT_FALSE(test::runSync(g.safeRun<int>(failing)).has_value());
  EXPECT_EQ(banners.size(), 1);
  EXPECT_FALSE(test::runSync(g.loadingRun<int>(failing, std::nullopt)).has_value());
  EXPECT_EQ(alerts, QStringList{"Tip"});
  std::function<QCoro::Task<int>()> ok = []() -> QCoro::Task<int> { co_return 7; };
  EXPECT_EQ(test::runSync(g.loadingRun<int>(ok, LoadingTag::proxies)), 7);
  EXPECT_TRUE(g.container().read(loadingProvider(LoadingTag::proxies)));
  clock.advance(Millis(1000));
  EXPECT_FALSE(g.container().read(loadingProvider(LoadingTag::proxies)));
}
