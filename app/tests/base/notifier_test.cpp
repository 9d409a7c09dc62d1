/*
 * Checks when a notifier tells its listeners: update compares the old and new state first, while
 * setValue notifies regardless. Watched counts the notifications, so the tests can tell a silent
 * update from an announced one. The rest covers how a Subscription ends, during a notification or
 * after its notifier is gone.
 */
#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "base/fixed_list.h"
#include "base/notifier.h"

namespace veldra {
namespace {

struct Settings {
  QString name;
  int size = 0;
  // Memberwise equality is what lets update treat a rebuilt but equal Settings as unchanged.
  bool operator==(const Settings&) const = default;
};

template <typename T>
struct Watched {
  AutoDisposeNotifierMixin<T> notifier;
  int notified = 0;
  // Declared last so that it is destroyed first, ending the listener before the counter and the
  // notifier go.
  Subscription subscription;
  explicit Watched(T initial) : notifier(std::move(initial)) {
    // The listener captures this, so a Watched has to stay at the address where it was
    // constructed.
    subscription = notifier.listen([this](const T&) { ++notified; });
  }
};

TEST(Notifier, UpdateNotifiesOnlyOnARealChange) {
  Watched<int> count(1);
  count.notifier.update([](int v) { return v; });
  EXPECT_EQ(count.notified, 0);
  count.notifier.update([](int v) { return v + 1; });
  EXPECT_EQ(count.notifier.state(), 2);  // visible at once
  EXPECT_EQ(count.notified, 1);

  Watched<Settings> settings(Settings{"a", 1});
  settings.notifier.update([](const Settings& s) { return Settings{s.name, s.size}; });  // equal copy
  EXPECT_EQ(settings.notified, 0);
  settings.notifier.update([](Settings s) {
    s.size = 2;
    return s;
  });
  EXPECT_EQ(settings.notified, 1);

  Watched<std::optional<int>> optional(std::nullopt);
  optional.notifier.update([](auto) { return std::optional<int>(); });
  EXPECT_EQ(optional.notified, 0);
}

TEST(Notifier, CollectionsCountAsChangedAndFixedListByItsOwnEquality) {
  Watched<QList<QString>> list(QList<QString>{"a"});
  list.notifier.update([](const QList<QString>& l) { return QList<QString>(l.begin(), l.end()); });
  // The new list has equal elements and still counts as a change; QList is not compared by content
  // here.
  EXPECT_EQ(list.notified, 1);

  Watched<FixedList<int>> logs(FixedList<int>(3));
  logs.notifier.update([](FixedList<int> l) {
    l.add(1);  // in place: same value
    return l;
  });
  EXPECT_EQ(logs.notified, 0);
  // append produces a list that compares as different, so this one notifies. The 1 added silently
  // before is part of the final state as well.
  logs.notifier.update([](FixedList<int> l) { return l.append(2); });
  EXPECT_EQ(logs.notified, 1);
  EXPECT_EQ(logs.notifier.state().list(), QList<int>({1, 2}));
}

TEST(Notifier, SetValueNotifiesWithoutComparingAndListenersCanLeave) {
  Watched<int> value(5);
  value.notifier.setValue(5);
  EXPECT_EQ(value.notified, 1);

  int seen = 0;
  // Declared before listen is called so that the listener can reach its own handle and reset it.
  Subscription second;
  second = value.notifier.listen([&](const int& v) {
    seen = v;
    second.reset();  // leaving while being notified
  });
  value.notifier.setValue(6);
  value.notifier.setValue(7);
  // The listener left while handling 6, so 7 no longer reaches it. The other listener has counted
  // 5, 6 and 7.
  EXPECT_EQ(seen, 6);
  EXPECT_EQ(value.notified, 3);
  value.subscription.reset();
  value.notifier.setValue(8);
  EXPECT_EQ(value.notified, 3);
}

// A handle that outlives its holder ends without touching it.
TEST(Notifier, HandleMayOutliveTheHolder) {
  // Held by pointer so that the notifier can be destroyed while the subscription still exists.
  auto holder = std::make_unique<AutoDisposeNotifierMixin<int>>(1);
  int seen = 0;
  Subscription subscription = holder->listen([&](const int& v) { seen = v; });
  holder->setValue(2);
  holder.reset();
  // active() tells whether the handle has been reset, not whether the notifier is still alive.
  EXPECT_TRUE(subscription.active());
  subscription.reset();
  EXPECT_FALSE(subscription.active());
  EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace veldra
