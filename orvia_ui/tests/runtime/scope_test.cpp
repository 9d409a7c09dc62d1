#include "orvia_ui/runtime/scope.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace orvia {

// A value with two aspects: colour and density.
struct TestLook {
  int colour = 0;
  int density = 0;
  bool operator==(const TestLook&) const = default;
};
inline constexpr AspectMask kColour = 1;
inline constexpr AspectMask kDensity = 2;

template <>
struct ScopeAspects<TestLook> {
  static AspectMask changed(const TestLook& a, const TestLook& b) {
    return (a.colour != b.colour ? kColour : 0) | (a.density != b.density ? kDensity : 0);
  }
};

namespace {

TEST(ScopeTest, DescendantsFindTheNearestValueButNotTheHostItself) {
  QWidget root;
  auto* middle = new QWidget(&root);
  auto* leaf = new QWidget(middle);
  EXPECT_EQ(Scope<int>::find(leaf), nullptr);
  EXPECT_EQ(Scope<int>::of(leaf, 7), 7);
  Scope<int>::provide(&root, 1);
  EXPECT_EQ(Scope<int>::of(leaf), 1);
  EXPECT_EQ(Scope<int>::find(&root), nullptr);  // the host reads what is above it
  Scope<int>::provide(middle, 2);
  EXPECT_EQ(Scope<int>::of(leaf), 2);
  EXPECT_EQ(Scope<int>::of(middle), 1);
  // Another type on the same host does not interfere.
  Scope<double>::provide(middle, 2.5);
  EXPECT_EQ(Scope<double>::of(leaf), 2.5);
  EXPECT_EQ(Scope<int>::of(leaf), 2);
  Scope<int>::remove(middle);
  EXPECT_EQ(Scope<int>::of(leaf), 1);
}

TEST(ScopeTest, WatchersHearOnlyTheirAspects) {
  QWidget root;
  auto* leaf = new QWidget(&root);
  auto& scope = Scope<TestLook>::provide(&root, TestLook{1, 1});
  int colourCalls = 0, densityCalls = 0, allCalls = 0;
  auto a = Scope<TestLook>::watch(leaf, [&](const TestLook*, AspectMask) { ++colourCalls; }, kColour);
  auto b = Scope<TestLook>::watch(leaf, [&](const TestLook*, AspectMask) { ++densityCalls; }, kDensity);
  AspectMask seen = 0;
  auto c = Scope<TestLook>::watch(leaf, [&](const TestLook* v, AspectMask m) {
    ++allCalls;
    seen = m;
    EXPECT_NE(v, nullptr);
  });
  scope.set(TestLook{2, 1});
  EXPECT_EQ(colourCalls, 1);
  EXPECT_EQ(densityCalls, 0);
  EXPECT_EQ(allCalls, 1);
  EXPECT_EQ(seen, kColour);
  scope.set(TestLook{2, 1});  // no change, no call
  EXPECT_EQ(allCalls, 1);
  Scope<TestLook>::provide(&root, TestLook{2, 5});
  EXPECT_EQ(densityCalls, 1);
  EXPECT_EQ(colourCalls, 1);
  b.reset();
  scope.set(TestLook{3, 6});
  EXPECT_EQ(densityCalls, 1);
  EXPECT_EQ(colourCalls, 2);
}

TEST(ScopeTest, ReparentingLooksUpAfresh) {
  QWidget lightRoot, darkRoot;
  Scope<TestLook>::provide(&lightRoot, TestLook{1, 0});
  Scope<TestLook>::provide(&darkRoot, TestLook{9, 0});
  auto* card = new QWidget(&lightRoot);
  auto* leaf = new QWidget(card);
  std::vector<int> heard;
  auto sub = Scope<TestLook>::watch(leaf, [&](const TestLook* v, AspectMask) { heard.push_back(v ? v->colour : -1); });
  EXPECT_EQ(Scope<TestLook>::of(leaf).colour, 1);
  card->setParent(&darkRoot);  // an ancestor moves
  EXPECT_EQ(Scope<TestLook>::of(leaf).colour, 9);
  EXPECT_EQ(heard, std::vector<int>{9});
  leaf->setParent(nullptr);  // the widget itself moves out of every scope
  EXPECT_EQ(heard, (std::vector<int>{9, -1}));
  leaf->setParent(&lightRoot);
  EXPECT_EQ(heard, (std::vector<int>{9, -1, 1}));
  delete leaf;  // the watcher outlives its widget harmlessly
  Scope<TestLook>::provide(&lightRoot, TestLook{4, 0});
  EXPECT_EQ(heard.size(), 3u);
}

TEST(ScopeTest, ANearerProviderOrAVanishingOneIsHeard) {
  auto root = std::make_unique<QWidget>();
  Scope<TestLook>::provide(root.get(), TestLook{1, 0});
  auto* middle = new QWidget(root.get());
  auto* leaf = new QWidget(middle);
  std::vector<int> heard;
  auto sub = Scope<TestLook>::watch(leaf, [&](const TestLook* v, AspectMask) { heard.push_back(v ? v->colour : -1); });
  Scope<TestLook>::provide(middle, TestLook{2, 0});
  EXPECT_EQ(heard, std::vector<int>{2});
  Scope<TestLook>::remove(middle);
  EXPECT_EQ(heard, (std::vector<int>{2, 1}));
  // Moving the leaf under a host that is then destroyed: the watcher drops it.
  QWidget* other = new QWidget();
  Scope<TestLook>::provide(other, TestLook{5, 0});
  leaf->setParent(other);
  EXPECT_EQ(heard.back(), 5);
  delete other;  // destroys leaf as well
  EXPECT_EQ(heard.back(), 5);
  sub.reset();
  EXPECT_EQ(detail::watcherCount(Scope<TestLook>::key()), 0);
}

// Lookups skip the walk for a key nothing provides: every way a provider comes and goes keeps
// that knowledge right.
struct OnlyHere {
  int v = 0;
  bool operator==(const OnlyHere&) const = default;
};

TEST(ScopeTest, AKeyIsFoundExactlyWhileSomethingProvidesIt) {
  QWidget root;
  auto* a = new QWidget(&root);
  auto* b = new QWidget(&root);
  auto* leafA = new QWidget(a);
  auto* leafB = new QWidget(b);
  EXPECT_EQ(Scope<OnlyHere>::find(leafA), nullptr);
  Scope<OnlyHere>::provide(a, OnlyHere{1});
  Scope<OnlyHere>::provide(a, OnlyHere{2});  // a new value on the same host, still one provider
  Scope<OnlyHere>::provide(b, OnlyHere{3});
  EXPECT_EQ(Scope<OnlyHere>::of(leafA).v, 2);
  Scope<OnlyHere>::remove(a);
  EXPECT_EQ(Scope<OnlyHere>::find(leafA), nullptr);
  EXPECT_EQ(Scope<OnlyHere>::of(leafB).v, 3);  // b's provider still counts
  delete b;                                      // a host that goes takes its provider along
  EXPECT_EQ(Scope<OnlyHere>::find(leafA), nullptr);
  Scope<OnlyHere>::provide(&root, OnlyHere{4});
  EXPECT_EQ(Scope<OnlyHere>::of(leafA).v, 4);
  // A watcher that lost its provider finds the next one through the same check.
  std::vector<int> heard;
  auto sub = Scope<OnlyHere>::watch(leafA, [&](const OnlyHere* v, AspectMask) { heard.push_back(v ? v->v : -1); });
  Scope<OnlyHere>::provide(a, OnlyHere{5});
  Scope<OnlyHere>::remove(a);
  EXPECT_EQ(heard, (std::vector<int>{5, 4}));
  Scope<OnlyHere>::remove(&root);
  EXPECT_EQ(heard.back(), -1);
}

}  // namespace
}  // namespace orvia
