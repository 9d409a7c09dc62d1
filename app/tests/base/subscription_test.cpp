/*
 * Checks that a registration ends exactly when its handle, or the Lifetime that holds it, ends. A
 * small source keeps listeners in a map, and each Subscription erases its own entry, so the map's
 * size shows which registrations are live. Summed values show which listeners were called. Watches
 * taken from a Lifetime are checked beside it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "base/subscription.h"

namespace veldra {
namespace {

// A minimal source: listeners in a map, the subscription erases its entry.
struct Source {
  std::map<int, std::function<void(int)>> listeners;
  int next = 0;
  Subscription listen(std::function<void(int)> fn) {
    const int id = ++next;
    listeners.emplace(id, std::move(fn));
    // The closure keeps a bare pointer to the source, so the source must outlive its subscriptions
    // and stay where it is; the tests declare it first.
    return Subscription([this, id] { listeners.erase(id); });
  }
  void send(int v) {
    // Sending walks a copy, so a listener may end or add registrations without breaking the loop;
    // one ended during a send is still called in that send.
    auto copy = listeners;
    for (auto& [id, fn] : copy) fn(v);
  }
};

TEST(Subscription, EndsOnceWhenDroppedResetOrMovedOver) {
  Source source;
  int seen = 0;
  {
    Subscription a = source.listen([&](int v) { seen += v; });
    source.send(1);
    Subscription b = std::move(a);  // the registration moves; the moved-from handle is empty
    EXPECT_FALSE(a.active());
    EXPECT_TRUE(b.active());
    source.send(2);
    // The right side runs first, so for a moment both entries exist; the assignment then ends the
    // old one, which leaves one.
    b = source.listen([&](int v) { seen += 100 * v; });  // the old one ends, the new one holds
    EXPECT_EQ(source.listeners.size(), 1u);
    source.send(1);
    b.reset();
    // A second reset must do nothing.
    b.reset();
    EXPECT_EQ(source.listeners.size(), 0u);
  }
  EXPECT_EQ(seen, 1 + 2 + 100);
}

TEST(Lifetime, EndsSubscriptionsAndWatchesWithItsOwner) {
  Source source;
  LifeWatch watch;
  int seen = 0;
  {
    Lifetime lifetime;
    lifetime += source.listen([&](int v) { seen += v; });
    lifetime.add(source.listen([&](int v) { seen += v; }));
    lifetime.add(Subscription());  // empty handles are not kept
    EXPECT_EQ(lifetime.size(), 2u);
    watch = lifetime.watch();
    EXPECT_TRUE(watch.alive());
    source.send(1);
  }
  EXPECT_FALSE(watch.alive());
  EXPECT_TRUE(source.listeners.empty());
  source.send(5);
  // Both listeners got the 1, which makes 2; the 5 reached nobody.
  EXPECT_EQ(seen, 2);
}

TEST(Lifetime, EndingKillsOldWatchesAndStaysUsable) {
  Source source;
  Lifetime lifetime;
  const LifeWatch before = lifetime.watch();
  lifetime += source.listen([](int) {});
  lifetime.end();
  EXPECT_FALSE(before.alive());
  EXPECT_TRUE(source.listeners.empty());
  // A watch taken after end() belongs to the new span and is alive, while the earlier one stays
  // dead.
  const LifeWatch after = lifetime.watch();
  EXPECT_TRUE(after.alive());
}

}  // namespace
}  // namespace veldra
