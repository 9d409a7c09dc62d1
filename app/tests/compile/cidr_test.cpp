/*
 * Pins down the CIDR arithmetic behind the tunnel routes. subtractCidrs takes included and
 * excluded blocks and returns the fewest blocks that cover the difference, IPv4 before IPv6, each
 * family in ascending order. A family with no included block counts as wholly included, which is
 * why "::/0" turns up in many results that name IPv4 input alone. The last tests cover the strict
 * syntax check and how a Tun's settings reach this subtraction.
 */
#include <gtest/gtest.h>

#include "base/cidr.h"
#include "models/tun_routes.h"
#include "support/test_support.h"

namespace veldra {
namespace {

TEST(CidrTest, SubtractsOneRangeFromTheWholeIpv4Space) {
  EXPECT_EQ(subtractCidrs({"0.0.0.0/0"}, {"10.0.0.0/8"}),
            (QStringList{"0.0.0.0/5", "8.0.0.0/7", "11.0.0.0/8", "12.0.0.0/6", "16.0.0.0/4", "32.0.0.0/3",
                         "64.0.0.0/2", "128.0.0.0/1", "::/0"}));
}

TEST(CidrTest, PrivateRangesOnly) {
  const QStringList result = subtractCidrs({}, privateRouteRanges());
  EXPECT_EQ(privateRouteRanges().size(), 11);
  // The IPv6 part: everything but fc00::/7, fe80::/10 and ff00::/8.
  const QStringList v6 = result.filter(":");
  EXPECT_EQ(v6, (QStringList{"::/1", "8000::/2", "c000::/3", "e000::/4", "f000::/5", "f800::/6", "fe00::/9",
                             "fec0::/10"}));
  EXPECT_EQ(result.filter(":").size() + result.filter(".").size(), result.size());
  // IPv4: the public space; spot-check the borders of the excluded ranges.
  const QStringList v4 = result.filter(".");
  EXPECT_EQ(v4.front(), "1.0.0.0/8");
  EXPECT_TRUE(v4.contains("11.0.0.0/8"));
  EXPECT_TRUE(v4.contains("128.0.0.0/3"));
  EXPECT_TRUE(v4.contains("172.32.0.0/11"));
  EXPECT_TRUE(v4.contains("240.0.0.0/5"));
  EXPECT_EQ(v4.back(), "255.255.255.254/32");
  // The blocks and the exclusions together cover each family exactly once.
  EXPECT_EQ(subtractCidrs({}, result + privateRouteRanges()), QStringList{});
}

TEST(CidrTest, Cases) {
  const std::vector<std::tuple<QStringList, QStringList, QStringList>> cases{
      {{"10.1.2.3/8"}, {}, {"10.0.0.0/8", "::/0"}},
      {{"10.0.0.0/8", "11.0.0.0/8"}, {}, {"10.0.0.0/7", "::/0"}},
      {{"10.0.0.0/8", "2001:db8::/32"}, {"0.0.0.0/0"}, {"2001:db8::/32"}},
      {{"10.0.0.0/24", "10.0.2.0/24", "2001:db8::/32"}, {"10.0.0.0/16", "::/0"}, {}},
      {{"::/0"}, {}, {"0.0.0.0/0", "::/0"}},
      {{"::/0"}, {"::/1"}, {"0.0.0.0/0", "8000::/1"}},
      {{"0.0.0.0/0"}, {"255.255.255.255/32", "0.0.0.0/1"}, {"128.0.0.0/2", "192.0.0.0/3", "224.0.0.0/4",
        "240.0.0.0/5", "248.0.0.0/6", "252.0.0.0/7", "254.0.0.0/8", "255.0.0.0/9", "255.128.0.0/10",
        "255.192.0.0/11", "255.224.0.0/12", "255.240.0.0/13", "255.248.0.0/14", "255.252.0.0/15",
        "255.254.0.0/16", "255.255.0.0/17", "255.255.128.0/18", "255.255.192.0/19", "255.255.224.0/20",
        "255.255.240.0/21", "255.255.248.0/22", "255.255.252.0/23", "255.255.254.0/24", "255.255.255.0/25",
        "255.255.255.128/26", "255.255.255.192/27", "255.255.255.224/28", "255.255.255.240/29",
        "255.255.255.248/30", "255.255.255.252/31", "255.255.255.254/32", "::/0"}},
      {{"10.0.0.0", "10.0.0.0/33", "x/8", "fe80::/129", "10.0.0.0/8"}, {"nope"}, {"10.0.0.0/8", "::/0"}},
  };
  for (const auto& [include, exclude, expected] : cases) {
    SCOPED_TRACE((include.join(' ') + " - " + exclude.join(' ')).toStdString());
    EXPECT_EQ(subtractCidrs(include, exclude), expected);
  }
}

TEST(CidrTest, TopOfTheIpv6SpaceDoesNotOverflow) {
  const QStringList got = subtractCidrs({"::/0"}, {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff/128"});
  // Cutting out the very last address leaves one block for each prefix length from 1 to 128, plus
  // the untouched IPv4 space.
  ASSERT_EQ(got.size(), 1 + 128);
  EXPECT_EQ(got.mid(0, 4), (QStringList{"0.0.0.0/0", "::/1", "8000::/2", "c000::/3"}));
  EXPECT_EQ(got.back(), "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe/128");
  // This block ends at the highest address, where computing "end plus one" in 128 bits would wrap
  // to zero.
  EXPECT_EQ(subtractCidrs({"ffff::/16"}, {"::/1"}), (QStringList{"0.0.0.0/0", "ffff::/16"}));
}

TEST(CidrTest, StrictSyntax) {
  for (const char* good : {"10.0.0.0/8", "0.0.0.0/0", "fe80::/10", "::/0", "255.255.255.255/32"})
    EXPECT_TRUE(isCidr(good)) << good;
  // Leading zeros, zone ids, surrounding blanks and a missing prefix length are refused, not
  // normalised.
  for (const char* bad : {"10.0.0.0/08", "10.0.0/8", "256.0.0.0/8", "10.0.0.0/33", "fe80::%1/64", "10.0.0.0",
                          " fe80::/10", "fe80::/129", "10.0.0.0/-1", "010.0.0.0/8"})
    EXPECT_FALSE(isCidr(bad)) << bad;
}

TEST(CidrTest, TunRoutes) {
  Tun tun;
  // With no routes and no exclusions the list stays empty; it does not become the two whole
  // spaces.
  EXPECT_EQ(test::runSync(tunVpnRouteAddress(tun, false)), QStringList{});
  tun.routeExcludeAddress = {"192.168.0.0/16"};
  EXPECT_EQ(tunExcludedRoutes(tun, true), QStringList{"192.168.0.0/16"} + privateRouteRanges());
  tun.routeAddress = {"192.168.0.0/15"};
  EXPECT_EQ(test::runSync(tunVpnRouteAddress(tun, false)), (QStringList{"192.169.0.0/16", "::/0"}));
}

}  // namespace
}  // namespace veldra
