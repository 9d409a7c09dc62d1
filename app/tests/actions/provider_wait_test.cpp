// Awaiting a provider's settled value from an action.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "actions/provider_wait.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;

namespace {

struct Probe {};
using ProbeRef = std::shared_ptr<Probe>;

struct Counter : Notifier<int> {
  int build() override { return 0; }
  void add(int n) { setState(state() + n); }
};
const NotifierProvider<Counter> probeInput("probeInput", Lifespan::keepAlive);

// A fresh probe per build of its input.
const AsyncProvider<ProbeRef> probeProvider("probeProvider", Lifespan::autoDispose, [](Ref& r) -> QCoro::Task<ProbeRef> {
  r.watch(probeInput);
  co_return std::make_shared<Probe>();
});

// The value settled last before the hand-over runs is the one handed over, and the queued
// hand-over never owns a value: one still queued at application exit would be destroyed under
// Qt's event-queue lock, where a value that stops a thread (a network manager) deadlocks.
TEST(SettledValueOf, HandsOverTheNewestSettledValueAndTheQueueOwnsNone) {
  Container c;
  std::weak_ptr<Probe> first;
  auto keep = std::make_unique<Subscription>(c.listen(
      probeProvider,
      [&](const auto&, const AsyncValue<ProbeRef>& v) {
        if (v.valueOrNull() && first.expired()) first = *v.valueOrNull();
      },
      true));
  ASSERT_TRUE(test::spinUntil([&] { return !first.expired(); }));

  auto waiting = actions::settledValueOf(c, probeProvider);  // its hand-over is queued now
  c.notifier(probeInput).add(1);
  const std::optional<ProbeRef> second = c.read(probeProvider).valueOrNull();
  ASSERT_TRUE(second && *second != first.lock()) << "the input's change settles at once";
  keep.reset();
  EXPECT_TRUE(first.expired()) << "the queued hand-over still holds the first value";

  const ProbeRef handed = test::runSync(std::move(waiting));
  EXPECT_EQ(handed, *second);
}

}  // namespace
