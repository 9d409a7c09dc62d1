/*
 * Pins the starting values of the application state and the rules of a few small view models built
 * around it. The checks run on plain values: each test builds a record, changes one part and looks
 * at equality or at a derived result such as the layout, the selected page index or the proxy
 * switch. No widget is created, since the page builders return null and are compared but not
 * called here. Limits are checked on both sides of the boundary, so moving a breakpoint by one
 * pixel fails a test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "models/app_state.h"
#include "models/compute_groups_state.h"
#include "models/navigation_item.h"
#include "models/network_probe.h"
#include "models/selector_state.h"

namespace veldra {
namespace {

TEST(AppState, StartsNotRunningWithEmptyBuffers) {
  const auto s = AppState::initial(0, Brightness::dark);
  EXPECT_FALSE(s.runTime.has_value());
  EXPECT_EQ(s.coreStatus, CoreStatus::connecting);
  EXPECT_EQ(s.pageLabel, PageLabel::dashboard);
  EXPECT_EQ(s.version, 0);
  EXPECT_EQ(s.authorizedTunEnable, TunAuthorizationState::none);
  EXPECT_EQ(s.requests.maxLength(), 2000);
  EXPECT_EQ(s.logs.maxLength(), 5000);
  EXPECT_EQ(s.traffics.maxLength(), 30);
  EXPECT_TRUE(s.requests.isEmpty() && s.logs.isEmpty() && s.traffics.isEmpty());
  EXPECT_EQ(s.totalTraffic, Traffic{});
  // Matching just the beginning leaves the later fields free to change without breaking this
  // check.
  EXPECT_TRUE(s.toString().startsWith("AppState(isInit: false, pageLabel: dashboard"));
}

TEST(ComputeGroupsState, ComparesByValue) {
  ComputeGroupsState a{{Json::object(), {"A"}}, ProxiesSortType::delay, {{"u", {{"A", 5}}}}, {{"G", "A"}}, "u"};
  ComputeGroupsState b = a;
  EXPECT_EQ(a, b);
  // An entry without a value differs from an entry with a delay of 5, even though the key A is
  // present in both maps.
  b.delayMap["u"]["A"] = std::nullopt;
  EXPECT_NE(a, b);
}

TEST(NavigationAndProxyState, LayoutAndSystemProxyRules) {
  const PageBuilder build([]() -> QWidget* { return nullptr; });
  const NavigationItem both{nullptr, PageLabel::dashboard, build, std::nullopt};
  const NavigationItem desktopOnly{nullptr, PageLabel::proxies, build, std::nullopt, {NavigationItemMode::desktop}};
  // A width of 600 still counts as mobile, so the desktop-only item is dropped; 601 already keeps
  // both. NaN makes every ordered comparison false, and the expected result is the full list, as
  // for a wide window.
  EXPECT_EQ(currentNavigationItems({both, desktopOnly}, 600).size(), 1u);
  EXPECT_EQ(currentNavigationItems({both, desktopOnly}, 601).size(), 2u);
  EXPECT_EQ(currentNavigationItems({both, desktopOnly}, std::nan("")).size(), 2u);
  EXPECT_EQ(viewModeFor(600), ViewMode::mobile);
  // The upper bound of each mode is inclusive: 840 is still laptop and 841 is the first desktop
  // width.
  EXPECT_EQ(viewModeFor(840), ViewMode::laptop);
  EXPECT_EQ(viewModeFor(841), ViewMode::desktop);

  // Builders compare by identity, not by behaviour. The copied item shares its builder and stays
  // equal, while a new builder around an identical lambda makes the items differ.
  NavigationItem other = both;
  EXPECT_EQ(other, both);
  other.builder = PageBuilder([]() -> QWidget* { return nullptr; });
  EXPECT_NE(other, both);  // another builder function

  NavigationState nav{PageLabel::tools, {both, desktopOnly}, ViewMode::desktop, std::nullopt};
  // A page that is missing from the list yields index 0 rather than an error or -1, so the result
  // alone does not prove that the page is present.
  EXPECT_EQ(nav.currentIndex(), 0);
  nav.pageLabel = PageLabel::proxies;
  // With the same page at positions 0 and 2 the last one wins, hence index 2.
  nav.navigationItems = {desktopOnly, both, desktopOnly};
  EXPECT_EQ(nav.currentIndex(), 2);

  const SystemProxySelectorState selector{true, {"localhost"}};
  // Either a false first argument or a true second one keeps the proxy from starting, whatever the
  // selector asks for.
  EXPECT_FALSE(ProxyState::of(false, false, false, selector, 7890, false).isStart);
  EXPECT_FALSE(ProxyState::of(true, true, false, selector, 7890, false).isStart);
  EXPECT_TRUE(ProxyState::of(true, false, false, selector, 7890, false).systemProxy);
  EXPECT_FALSE(ProxyState::of(true, false, true, selector, 7890, false).systemProxy);  // TUN on
  EXPECT_FALSE(ProxyState::of(true, false, false, selector, 7890, true).systemProxy);  // safe mode
  EXPECT_FALSE(ProxyState::of(true, false, false, {false, {}}, 7890, false, false).systemProxy);
  EXPECT_EQ(ProxyState::of(true, false, false, selector, 7891, false), (ProxyState{true, true, {"localhost"}, 7891}));

  const FieldValidator notEmpty([](const std::optional<QString>& v) -> std::optional<QString> {
    return v && !v->isEmpty() ? std::nullopt : std::optional<QString>("empty");
  });
  const Field f{"Host", "", notEmpty};
  EXPECT_EQ(f.validator(std::optional<QString>("")), QString("empty"));
  EXPECT_EQ(f, (Field{"Host", "", notEmpty}));
  // This validator has the same label and value beside it, but wraps another function, so the
  // fields must not be equal.
  EXPECT_NE(f, (Field{"Host", "", FieldValidator([](const std::optional<QString>&) { return std::optional<QString>(); })}));
}

TEST(IpQuality, ReadsStoredJson) {
  const auto q = IpQuality::fromJson(parseJson(QByteArray(R"({"ip":"1.1.1.1","source":"ipApiIs","type":"hosting","asn":13335.0})")));
  EXPECT_EQ(q.asn, 13335);
  EXPECT_FALSE(q.isTor);
  EXPECT_EQ(IpQuality::fromJson(q.toJson()), q);
  EXPECT_TRUE(q.toString().contains("source: IpQualitySource.ipApiIs"));
  EXPECT_THROW(IpQuality::fromJson(parseJson(QByteArray(R"({"ip":"1.1.1.1","source":"ipApiIs"})"))), JsonError);
  EXPECT_THROW(IpQuality::fromJson(parseJson(QByteArray(R"({"ip":"1","source":"nope","type":"mobile"})"))), JsonError);
}

}  // namespace
}  // namespace veldra
