#include <gtest/gtest.h>

#include "models/subscription_info.h"

namespace veldra {
namespace {

TEST(SubscriptionInfo, ReadsRealWorldHeaderValues) {
  struct Case {
    std::optional<QString> header;
    SubscriptionInfo expected;
  };
  const Case cases[] = {
      // Typical panel output.
      {"upload=455727941; download=6174315083; total=1073741824000; expire=1671815872",
       {455727941, 6174315083, 1073741824000, 1671815872}},
      // No spaces, trailing separator.
      {"upload=0;download=1024;total=2048;expire=0;", {0, 1024, 2048, 0}},
      // Other letter case and white space around keys and values.
      {" Upload = 10 ; DOWNLOAD=20;Total= 30 ;Expire =40", {10, 20, 30, 40}},
      // Real-number notation is cut toward zero.
      {"upload=1.5e3; download=2048.9; total=1.073741824E12; expire=1700000000.7", {1500, 2048, 1073741824000, 1700000000}},
      // A key given twice: the later number wins; a later non-number leaves the earlier.
      {"upload=1; upload=2; download=5; download=abc", {2, 5, 0, 0}},
      // Pieces without "=" or with an empty value are skipped; unknown keys ignored.
      {"upload; download=; total=100; plan=pro; expire=", {0, 0, 100, 0}},
      // Expiry left out by the server (unlimited plans).
      {"upload=7; download=8; total=9", {7, 8, 9, 0}},
      // Broken values: infinity, not-a-number, words.
      {"upload=inf; download=nan; total=lots; expire=1e400", {0, 0, 0, 0}},
      // A value with a second "=" (only the first splits).
      {"total=5=6; upload=3", {3, 0, 0, 0}},
      // Negative numbers are numbers.
      {"upload=-5", {-5, 0, 0, 0}},
      {"", {}},
      {std::nullopt, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SubscriptionInfo::formHString(c.header), c.expected) << c.header.value_or("<absent>").toStdString();
  }
}

TEST(SubscriptionInfo, DerivedValues) {
  EXPECT_EQ(SubscriptionInfo({1, 1, 0, 0}).usage(), std::nullopt);
  EXPECT_EQ(SubscriptionInfo({600, 600, 1000, 0}).usage(), 1.0);
  EXPECT_EQ(SubscriptionInfo({0, 0, 1000, 0}).usage(), 0.0);
  EXPECT_DOUBLE_EQ(*SubscriptionInfo({100, 150, 1000, 0}).usage(), 0.25);
  EXPECT_EQ(SubscriptionInfo({}).expireDate(), std::nullopt);
  EXPECT_EQ(SubscriptionInfo({0, 0, 0, 1700000000}).expireDate()->toSecsSinceEpoch(), 1700000000);
  EXPECT_EQ(SubscriptionInfo({0, 0, 0, std::numeric_limits<qint64>::max()}).expireDate(), std::nullopt);
}

TEST(SubscriptionInfo, JsonFormsOfStoreAndCore) {
  const SubscriptionInfo info{1, 2, 3, 4};
  EXPECT_EQ(dumpJson(info.toJson()), R"({"upload":1,"download":2,"total":3,"expire":4})");
  EXPECT_EQ(SubscriptionInfo::fromJson(info.toJson()), info);
  EXPECT_EQ(SubscriptionInfo::fromJson(parseJson(QByteArray(R"({"upload":1.9,"total":null})"))), SubscriptionInfo({1, 0, 0, 0}));
  EXPECT_THROW(SubscriptionInfo::fromJson(parseJson(QByteArray(R"({"upload":"1"})"))), JsonError);

  const Json core = parseJson(QByteArray(R"({"Upload":1.5})"));
  EXPECT_EQ(subscriptionInfoFormCore(&core), SubscriptionInfo({1, 0, 0, 0}));
  const Json null;
  EXPECT_EQ(subscriptionInfoFormCore(&null), std::nullopt);
  EXPECT_EQ(subscriptionInfoFormCore(nullptr), std::nullopt);
}

}  // namespace
}  // namespace veldra
