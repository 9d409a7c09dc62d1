#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lifetime/lifetime.h"

namespace lifetime {
namespace {

// A minimal source: listeners in a map, the subscription erases its entry.
struct Source {
  std::map<int, std::function<void(int)>> listeners;
  int next = 0;
  Subscription listen(std::function<void(int)> fn) {
    const int id = ++next;
    listeners.emplace(id, std::move(fn));
    return Subscription([this, id] { listeners.erase(id); });
  }
  void send(int v) {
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
    b = source.listen([&](int v) { seen += 100 * v; });  // the old one ends, the new one holds
    EXPECT_EQ(source.listeners.size(), 1u);
    source.send(1);
    b.reset();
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
  const LifeWatch after = lifetime.watch();
  EXPECT_TRUE(after.alive());
}

// A callback queued by an owner (a timer, an awaited reply) that runs after the owner went
// touches nothing: the watch it carries is dead by then.
TEST(LifeWatch, ALateCallbackAfterItsOwnerWentDoesNothing) {
  struct Owner {
    explicit Owner(std::vector<std::string>* to) : log(to) {}
    std::vector<std::string>* log;
    std::function<void()> later() {
      return [to = log, alive = lifetime.watch()] {
        if (alive) to->push_back("ran");
      };
    }
    Lifetime lifetime;
  };
  std::vector<std::string> log;
  std::vector<std::function<void()>> queue;
  auto owner = std::make_unique<Owner>(&log);
  queue.push_back(owner->later());
  queue.push_back(owner->later());
  queue.front()();
  EXPECT_EQ(log, std::vector<std::string>{"ran"});
  owner.reset();
  queue.back()();
  EXPECT_EQ(log, std::vector<std::string>{"ran"});
  EXPECT_FALSE(LifeWatch().alive());
}

TEST(Listeners, ListenersMayChangeTheListOrEndItWhileCalled) {
  std::vector<std::string> log;
  auto list = std::make_unique<Listeners<int>>();
  Subscription second;
  Subscription added;
  Subscription first = list->listen([&](int v) {
    log.push_back("first " + std::to_string(v));
    second.reset();  // removed before its turn: not called
    if (!added.active()) added = list->listen([&](int w) { log.push_back("added " + std::to_string(w)); });
  });
  second = list->listen([&](int) { log.push_back("second"); });
  list->notify(1);
  EXPECT_EQ(log, (std::vector<std::string>{"first 1"}));  // the one added waits for the next call
  EXPECT_EQ(list->count(), 2);
  log.clear();
  Subscription last = list->listen([&](int) { log.push_back("last"); });
  Subscription ender = list->listen([&](int) { list.reset(); });
  Subscription after = list->listen([&](int) { log.push_back("after the end"); });
  list->notify(2);
  EXPECT_EQ(log, (std::vector<std::string>{"first 2", "added 2", "last"}));
  EXPECT_EQ(list, nullptr);
  first.reset();  // the list is gone: harmless
}

}  // namespace
}  // namespace lifetime
