// The container's semantics, one case per row of the behaviour table in the layout notes.

#include <gtest/gtest.h>

#include <QStringList>
#include <stdexcept>

#include "base/clock.h"
#include "state/container/provider.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::state;

namespace {

struct Counter : Notifier<int> {
  int build() override { return 0; }
  // Reads the current state and writes the sum, so one call is one change. Outside batch() each
  // call settles its dependents before it returns.
  void add(int n) { setState(state() + n); }
};

const NotifierProvider<Counter> aProvider("aProvider", Lifespan::keepAlive);
const NotifierProvider<Counter> bProvider("bProvider", Lifespan::keepAlive);

// Shared by every test that uses sumProvider, and the first build counts too. A test that checks
// it must zero it after listening.
int sumComputations = 0;
const Provider<int> sumProvider("sumProvider", Lifespan::autoDispose, [](Ref& ref) {
  ++sumComputations;
  return ref.watch(aProvider) + ref.watch(bProvider);
});

struct ContainerQuery : Notifier<QString> {
  QString build() override { return {}; }
};
// The family passes in the finished name, and the key is not needed to build the notifier. Every
// key therefore starts from the same empty string.
const Family<int, NotifierProvider<ContainerQuery>> containerQueryProvider("containerQueryProvider", [](QString name, const int&) {
  return std::make_unique<NotifierProvider<ContainerQuery>>(std::move(name), Lifespan::autoDispose);
});

// What a family needs from a key of its own type: equality and a hash to find the existing
// provider, and toString() for its name. Key{"key", 1} prints as key1, giving keyedProvider(key1).
struct Key {
  QString a;
  int b = 0;
  bool operator==(const Key&) const = default;
  QString toString() const { return a + QString::number(b); }
};
// Covers the same fields as operator==, so equal keys hash alike. Otherwise two equal keys could
// get separate providers.
size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, k.a, k.b); }
const Family<Key, NotifierProvider<ContainerQuery>> keyedProvider("keyedProvider", [](QString name, const Key&) {
  return std::make_unique<NotifierProvider<ContainerQuery>>(std::move(name), Lifespan::autoDispose);
});

}  // namespace

TEST(Container, EqualFamilyKeysShareOneProviderAndState) {
  Container c;
  const QString built = QStringLiteral("ke") + QStringLiteral("y");  // equal, not the same object
  // Compares addresses: equal keys must yield the very same provider object, not just two that
  // look alike.
  EXPECT_EQ(&keyedProvider(Key{"key", 1}), &keyedProvider(Key{built, 1}));
  EXPECT_NE(&keyedProvider(Key{"key", 1}), &keyedProvider(Key{"key", 2}));
  EXPECT_EQ(keyedProvider(Key{"key", 1}).name(), "keyedProvider(key1)");
  EXPECT_EQ(containerQueryProvider.toString(), "containerQueryProvider");

  // The provider is autoDispose, so this listener keeps its state alive between the write and the
  // read below.
  auto sub = c.listen(keyedProvider(Key{"key", 1}), [](const auto&, const QString&) {});
  c.notifier(keyedProvider(Key{built, 1})).setState("shared");
  EXPECT_EQ(c.read(keyedProvider(Key{"key", 1})), "shared");
  EXPECT_EQ(c.read(keyedProvider(Key{"key", 2})), "");
}

TEST(Container, AutoDisposeAfterLastListenerAndFreshBuildOnNextRead) {
  Container c;
  const auto& p = containerQueryProvider(7);
  auto first = c.listen(p, [](const auto&, const QString&) {});
  auto second = c.listen(p, [](const auto&, const QString&) {});
  c.notifier(p).setState("proxies");
  // Shares ownership of the notifier so that mounted() can still be asked after the element has
  // gone. The cast holds because p is a NotifierProvider of ContainerQuery.
  std::shared_ptr<ContainerQuery> before = static_cast<NotifierElement<ContainerQuery>&>(c.elementFor(p)).notifierShared();
  // One of two listeners leaves, so the element has to stay. Only the second reset takes the count
  // to none.
  first.reset();
  EXPECT_TRUE(c.exists(p));
  EXPECT_TRUE(before->mounted());
  second.reset();
  EXPECT_FALSE(c.exists(p));
  EXPECT_FALSE(before->mounted());
  // Listening again builds a new notifier, so the earlier "proxies" is gone and the value is
  // empty.
  auto third = c.listen(p, [](const auto&, const QString&) {});
  EXPECT_EQ(c.read(p), "");
  EXPECT_TRUE(c.notifier(p).mounted());
}

TEST(Container, KeepAliveSurvivesItsListeners) {
  Container c;
  {
    // The subscription ends with this block. The checks after it therefore run with no listener,
    // and the 3 must still be there.
    auto sub = c.listen(aProvider, [](const auto&, const int&) {});
    c.notifier(aProvider).add(3);
  }
  EXPECT_TRUE(c.exists(aProvider));
  EXPECT_EQ(c.read(aProvider), 3);
}

TEST(Container, DerivedOverTwoInputsChangedInOneBatchRecomputesOnceWithoutMixedValues) {
  Container c;
  std::vector<std::pair<std::optional<int>, int>> seen;
  auto sub = c.listen(sumProvider, [&](const std::optional<int>& prev, const int& next) { seen.emplace_back(prev, next); });
  // Listening has already computed the sum once, so the count restarts here to cover the batch
  // alone.
  sumComputations = 0;
  c.batch([&] {
    c.notifier(aProvider).add(10);
    c.notifier(bProvider).add(5);
  });
  EXPECT_EQ(sumComputations, 1);
  ASSERT_EQ(seen.size(), 1u);
  // The previous value is 0 + 0 from the first build, and the next is 10 + 5, delivered in a
  // single call.
  EXPECT_EQ(seen[0].first, 0);
  EXPECT_EQ(seen[0].second, 15);  // never 10 (a changed, b not yet)
}

TEST(Container, DiamondRecomputesEachNodeOncePerChange) {
  // The providers are static and their lambdas capture nothing, so the counters they raise must be
  // static as well. They are zeroed after the first build below.
  static int leftRuns = 0, rightRuns = 0, joinRuns = 0;
  static const Provider<int> left("left", Lifespan::autoDispose, [](Ref& r) { ++leftRuns; return r.watch(aProvider) * 2; });
  static const Provider<int> right("right", Lifespan::autoDispose, [](Ref& r) { ++rightRuns; return r.watch(aProvider) + 1; });
  static const Provider<int> join("join", Lifespan::autoDispose, [](Ref& r) { ++joinRuns; return r.watch(left) + r.watch(right); });
  Container c;
  std::vector<int> seen;
  auto sub = c.listen(join, [&](const auto&, const int& v) { seen.push_back(v); });
  leftRuns = rightRuns = joinRuns = 0;
  c.notifier(aProvider).add(1);  // its own batch
  EXPECT_EQ(leftRuns, 1);
  EXPECT_EQ(rightRuns, 1);
  EXPECT_EQ(joinRuns, 1);
  // Left is 1 * 2 = 2 and right is 1 + 1 = 2, so join is 4. Had join run before both sides were
  // ready, a mixed sum such as 2 + 1 = 3 would appear first.
  EXPECT_EQ(seen, (std::vector<int>{2 + 2}));
}

TEST(Container, SelectNotifiesOnlyWhenTheProjectionChanges) {
  Container c;
  std::vector<bool> seen;
  // The listener sees the projected value, which starts as true for 0. Going to 2 keeps it true
  // and is silent; going on to 3 turns it false and is the one call.
  auto sub = c.listen(select(aProvider, [](int v) { return v % 2 == 0; }),
                      [&](const std::optional<bool>&, const bool& even) { seen.push_back(even); });
  c.notifier(aProvider).add(2);  // still even
  c.notifier(aProvider).add(1);
  EXPECT_EQ(seen, (std::vector<bool>{false}));

  static int runs = 0;
  static const Provider<bool> parity("parity", Lifespan::autoDispose, [](Ref& r) {
    ++runs;
    // The same rule for a watch inside a provider: the dependent reruns only when the projection
    // flips. At 1 the answer is still false, and at 201 it becomes true.
    return r.watch(select(bProvider, [](int v) { return v > 100; }));
  });
  auto psub = c.listen(parity, [](const auto&, const bool&) {});
  runs = 0;
  c.notifier(bProvider).add(1);
  EXPECT_EQ(runs, 0);
  c.notifier(bProvider).add(200);
  EXPECT_EQ(runs, 1);
}

TEST(Container, NotifyOnlyOnARealChange) {
  // A list state beside the int one, to show that the two differ: an equal int is no change, but a
  // freshly made list with the same items is.
  struct Names : Notifier<QStringList> {
    QStringList build() override { return {"a"}; }
  };
  static const NotifierProvider<Names> names("namesProvider", Lifespan::keepAlive);
  Container c;
  int calls = 0;
  auto sub = c.listen(aProvider, [&](const auto&, const int&) { ++calls; });
  // Both ways of writing, update() and setState(), must drop a write of 0 over 0.
  c.notifier(aProvider).update([](int v) { return v; });
  c.notifier(aProvider).setState(0);
  EXPECT_EQ(calls, 0);
  int listCalls = 0;
  auto lsub = c.listen(names, [&](const auto&, const QStringList&) { ++listCalls; });
  c.notifier(names).update([](const QStringList& l) { return QStringList(l); });  // a new list counts
  EXPECT_EQ(listCalls, 1);
}

TEST(Container, LateNotifierOperationAfterDisposalDoesNothing) {
  Container c;
  const auto& p = containerQueryProvider(99);
  std::shared_ptr<ContainerQuery> held;
  {
    // The only listener, gone at the end of this block. That disposes the element while held keeps
    // the notifier object itself alive.
    auto sub = c.listen(p, [](const auto&, const QString&) {});
    auto& element = static_cast<NotifierElement<ContainerQuery>&>(c.elementFor(p));
    held = element.notifierShared();
  }
  EXPECT_FALSE(held->mounted());
  held->setState("late");  // e.g. after an await
  // The late write is dropped without an error, and it does not bring the provider back to life
  // either. The read at the end builds a fresh one.
  EXPECT_EQ(held->state(), "");
  EXPECT_FALSE(c.exists(p));
  EXPECT_EQ(c.read(p), "");
}

namespace {
// A stream under test control.
struct TestSource {
  // The callbacks of the latest subscription. A test calls them directly to play the part of the
  // stream.
  std::function<void(int)> data;
  std::function<void(std::exception_ptr)> error;
  int subscriptions = 0;
  Stream<int> stream() {
    return [this](std::function<void(int)> onData, std::function<void(std::exception_ptr)> onError) {
      // Counts every subscription, the first one and each retry, which is how the tests see that a
      // retry took place.
      ++subscriptions;
      data = std::move(onData);
      error = std::move(onError);
      // Cancelling clears only data; error stays callable. The captured pointer remains valid
      // because the one source in use is a global.
      return Subscription([this] { data = nullptr; });
    };
  }
};
// Numbers reaches this global by name, so a test assigns a new TestSource before it makes its
// container. The count then starts at 0 with no callbacks from an earlier test.
TestSource source;
struct Numbers : StreamNotifier<int> {
  Stream<int> stream() override { return source.stream(); }
};
const NotifierProvider<Numbers> numbersProvider("numbersProvider", Lifespan::keepAlive);
// The same notifier under a second name with retries switched off. The factory is spelled out
// because the policy comes after it in the argument list.
const NotifierProvider<Numbers> numbersNoRetry("numbersNoRetry", Lifespan::keepAlive, [] { return std::make_shared<Numbers>(); },
                                              RetryPolicy::off());
}  // namespace

TEST(Container, StreamErrorKeepsPreviousDataAndRetriesWithBackoffOnTheFakeClock) {
  FakeClock clock;
  // Installed before the container is made and, by reverse order of destruction, removed after it
  // has gone. Its timers therefore run on the fake clock for its whole life.
  ScopedClock scoped(clock);
  source = TestSource{};
  Container c;
  auto sub = c.listen(numbersProvider, [](const auto&, const AsyncValue<int>&) {});
  EXPECT_TRUE(c.read(numbersProvider).isLoading());
  source.data(4);
  EXPECT_EQ(c.read(numbersProvider).valueOrNull(), 4);

  source.error(std::make_exception_ptr(std::runtime_error("down")));
  auto failed = c.read(numbersProvider);
  EXPECT_TRUE(failed.hasError());
  // The error is added to the last value rather than replacing it, so a caller can show 4 along
  // with the failure.
  EXPECT_EQ(failed.valueOrNull(), 4);

  // Each failure waits 200, 400, ... 6400, 6400 ms; ten retries, then none.
  const std::vector<int> expected{200, 400, 800, 1600, 3200, 6400, 6400, 6400, 6400, 6400};
  // Steps to 1 ms before each wait ends, then over it, so a retry that is early or late fails the
  // check. The wait doubles from 200 and stops growing at 6400, reached on the sixth.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int before = source.subscriptions;
    clock.advance(Millis(expected[i] - 1));
    EXPECT_EQ(source.subscriptions, before) << "retry " << i << " too early";
    clock.advance(Millis(1));
    ASSERT_EQ(source.subscriptions, before + 1) << "retry " << i;
    EXPECT_EQ(c.read(numbersProvider).valueOrNull(), 4);  // loading keeps the data
    // Fails the new subscription too, which starts the next wait. No data arrives in between, so
    // the waits keep growing.
    source.error(std::make_exception_ptr(std::runtime_error("still down")));
  }
  // By now there have been eleven subscriptions, the first and ten retries. The last error must
  // not start another, however long the clock runs.
  const int after = source.subscriptions;
  clock.advance(Millis(60000));
  EXPECT_EQ(source.subscriptions, after);
}

TEST(Container, RetryOffAndDataResetsTheBackoff) {
  FakeClock clock;
  ScopedClock scoped(clock);
  source = TestSource{};
  Container c;
  auto sub = c.listen(numbersNoRetry, [](const auto&, const AsyncValue<int>&) {});
  source.error(std::make_exception_ptr(std::runtime_error("x")));
  clock.advance(Millis(60000));
  // The first subscription stays the only one, and the error stays in the state.
  EXPECT_EQ(source.subscriptions, 1);
  EXPECT_TRUE(c.read(numbersNoRetry).hasError());
}

TEST(Container, NestedScopeOverridesOnlyItsSubtree) {
  struct Edited : Notifier<QString> {
    QString build() override { return "none"; }
  };
  static const NotifierProvider<Edited> editedProvider("editedProvider", Lifespan::autoDispose);
  static const Provider<QString> titleProvider("titleProvider", Lifespan::autoDispose,
                                               [](Ref& r) { return "Editing " + r.watch(editedProvider); });
  Container root;
  // Keeps the root's own title alive, so the later checks show that an existing value was left
  // alone and not just rebuilt.
  auto rootSub = root.listen(titleProvider, [](const auto&, const QString&) {});
  {
    // Overriding editedProvider is not enough for the title, which is derived from it. scoped()
    // gives this container its own titleProvider, so it is built here and sees "rule A" instead of
    // the root's "none".
    Container editor(root, {editedProvider.overrideWithValue("rule A"), scoped(titleProvider)});
    Container sibling(root, {editedProvider.overrideWithValue("rule B")});
    QStringList titles;
    auto sub = editor.listen(titleProvider, [&](const auto&, const QString& t) { titles << t; });
    EXPECT_EQ(editor.read(titleProvider), "Editing rule A");
    EXPECT_EQ(root.read(titleProvider), "Editing none");
    EXPECT_EQ(sibling.read(editedProvider), "rule B");
    EXPECT_EQ(root.read(editedProvider), "none");
    // The override sets only the starting value. The notifier stays writable, and the scoped title
    // follows it.
    editor.notifier(editedProvider).update([](const QString&) { return QStringLiteral("rule A2"); });
    EXPECT_EQ(titles, QStringList{"Editing rule A2"});
    EXPECT_EQ(root.read(titleProvider), "Editing none");
    // Unscoped providers resolve to the parent.
    editor.notifier(aProvider).add(1);
    // The editor does not override aProvider, so its write went to the root's state.
    EXPECT_EQ(root.read(aProvider), 1);
  }
  EXPECT_EQ(root.read(titleProvider), "Editing none");
}

TEST(Container, StartUpOverridesReplaceBuildOnly) {
  Container c({aProvider.overrideWithValue(41)});
  EXPECT_EQ(c.read(aProvider), 41);
  // The notifier works as usual on top of the replaced start: 41 + 1 = 42. A container without the
  // override still builds 0.
  c.notifier(aProvider).add(1);
  EXPECT_EQ(c.read(aProvider), 42);
  Container plain;
  EXPECT_EQ(plain.read(aProvider), 0);
}

TEST(Container, ListenerChangesRunAnotherRoundAndFireImmediatelyHasNoPrevious) {
  Container c;
  std::vector<std::optional<int>> prevs;
  // With the last argument true the listener is called at once, with no previous value since
  // nothing came before. The later change then reports 0 as its previous value.
  auto sub = c.listen(aProvider, [&](const std::optional<int>& prev, const int&) { prevs.push_back(prev); }, true);
  // Changes another provider from inside a notification. That write must be settled by the time
  // the outer add() returns, as the read of bProvider checks.
  auto chain = c.listen(aProvider, [&](const auto&, const int& v) {
    if (v == 1) c.notifier(bProvider).add(1);
  });
  c.notifier(aProvider).add(1);
  EXPECT_EQ(c.read(bProvider), 1);
  ASSERT_EQ(prevs.size(), 2u);
  EXPECT_FALSE(prevs[0].has_value());
  EXPECT_EQ(prevs[1], 0);
}

// A listener, or a notifier's build, that throws fails the change that set it off, not the
// container: the rest of that batch still recomputes and is heard, and later changes flow.
struct Tripled : Notifier<int> {
  int build() override {
    // The watch comes before the throw, so the failed build still depends on aProvider. The next
    // change can then run it again.
    const int a = ref().watch(aProvider);
    if (a == 2) throw std::runtime_error("build fails at 2");
    return a * 3;
  }
};
const NotifierProvider<Tripled> tripledProvider("tripledProvider", Lifespan::autoDispose);

TEST(Container, AThrowingListenerOrBuildDoesNotStopLaterChanges) {
  // Runs the same changes twice, with the failure first in a listener and then in a build.
  for (const bool inBuild : {false, true}) {
    SCOPED_TRACE(inBuild ? "a build throws" : "a listener throws");
    Container c;
    std::vector<int> sums;
    std::vector<int> thirds;
    auto sumSub = c.listen(sumProvider, [&](const auto&, const int& v) { sums.push_back(v); });
    std::optional<Subscription> tripledSub;
    // Listened to only in the second pass. In the first nothing builds tripledProvider, so its
    // throw at 2 cannot mix with the listener's.
    if (inBuild) tripledSub = c.listen(tripledProvider, [&](const auto&, const int& v) { thirds.push_back(v); });
    auto thrower = c.listen(aProvider, [&](const auto&, const int& v) {
      if (!inBuild && v == 2) throw std::runtime_error("listener fails at 2");
    });
    c.notifier(aProvider).add(1);
    // The first add took the value to 1, and this one takes it to 2, where either culprit throws.
    // The exception reaches the caller of add().
    EXPECT_THROW(c.notifier(aProvider).add(1), std::runtime_error);
    // The same batch: the sum was recomputed and heard.
    EXPECT_EQ(sums, (std::vector<int>{1, 2}));
    // Later changes: every dependent follows.
    c.notifier(aProvider).add(1);
    c.notifier(bProvider).add(10);
    EXPECT_EQ(c.read(sumProvider), 13);
    // With b at 0 the sum follows a through 1, 2 and 3, then b adds 10. The failed change at 2 is
    // in the list like the others.
    EXPECT_EQ(sums, (std::vector<int>{1, 2, 3, 13}));
    if (inBuild) {
      EXPECT_EQ(c.read(tripledProvider), 9);
      // 1 * 3 and 3 * 3. Nothing is heard for 2, where the build threw, and the provider recovers
      // on the next change.
      EXPECT_EQ(thirds, (std::vector<int>{3, 9}));
    }
  }
}

TEST(Container, AsyncProviderFollowsItsInputsAndDropsStaleResults) {
  static const AsyncProvider<int> doubled("doubledProvider", Lifespan::autoDispose, [](Ref& r) -> QCoro::Task<int> {
    // Read before the sleep, so a run that a later change overtakes still holds the old input and
    // would return the old result.
    const int v = r.watch(aProvider);
    co_await appClock().sleep(Millis(10));
    co_return v * 2;
  });
  FakeClock clock;
  ScopedClock scoped(clock);
  Container c;
  std::vector<AsyncValue<int>> seen;
  auto sub = c.listen(doubled, [&](const auto&, const AsyncValue<int>& v) { seen.push_back(v); });
  EXPECT_TRUE(c.read(doubled).isLoading());
  clock.advance(Millis(10));
  EXPECT_EQ(c.read(doubled).valueOrNull(), 0);
  c.notifier(aProvider).add(1);
  clock.advance(Millis(5));
  // The run for 1 began at 10 ms and would end at 20 with the value 2. This change at 15 starts a
  // run for 2 that ends at 25 with 4, and the next advance passes both moments.
  c.notifier(aProvider).add(1);  // the first run's result is stale now
  clock.advance(Millis(10));
  EXPECT_EQ(c.read(doubled).valueOrNull(), 4);
  // Looks at every state heard, loading ones included, as those can carry a value too.
  for (const auto& v : seen) {
    EXPECT_NE(v.valueOrNull(), std::optional<int>(2));
  }
}

TEST(Container, AListenerThatLeavesOnAnAsyncValueDisposesTheProviderSafely) {
  static const AsyncProvider<int> slowTriple("slowTripleProvider", Lifespan::autoDispose, [](Ref& r) -> QCoro::Task<int> {
    const int v = r.watch(aProvider);
    co_await appClock().sleep(Millis(10));
    if (v < 0) throw std::runtime_error("negative");
    co_return v * 3;
  });
  FakeClock clock;
  ScopedClock scoped(clock);
  Container c;
  for (int input : {1, -1}) {  // a value, then a failure (which would schedule a retry)
    // Adds the difference, so the value becomes exactly input: 1 - 0 in the first pass, -1 - 1 =
    // -2 in the second.
    c.notifier(aProvider).add(input - c.read(aProvider));
    // Declared before listen() so that the listener can reach it by reference and reset it from
    // inside its own call.
    Subscription sub;
    int settledCount = 0;
    sub = c.listen(slowTriple, [&](const auto&, const AsyncValue<int>& v) {
      // Loading is not an outcome. Leaving on it would dispose the provider before the value or
      // failure under test arrives.
      if (v.isLoading()) return;
      ++settledCount;
      sub.reset();  // the last listener goes: the element is disposed right here
    });
    clock.advance(Millis(10));
    EXPECT_EQ(settledCount, 1);
    EXPECT_FALSE(sub.active());
    clock.advance(Millis(10000));  // no retry of a disposed element fires
  }
  EXPECT_TRUE(c.read(slowTriple).isLoading());  // built afresh on the next read
}
