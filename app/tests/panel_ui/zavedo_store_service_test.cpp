// The store service over the local test panel: answers of the wrong shape fail as a response
// without a message, and the shop settings keep what each screen reads of them.
#include <gtest/gtest.h>

#include <functional>

#include "panel/zavedo_store_service.h"
#include "panel_ui/store_rig.h"

namespace veldra {
namespace {

// The failure of `call`, or none when it succeeded.
std::optional<ZAvedoException> failureOf(const std::function<QCoro::Task<void>()>& call) {
  try {
    test::runSync(call());
  } catch (const ZAvedoException& e) {
    return e;
  }
  return std::nullopt;
}

TEST(ZAvedoStoreService, MalformedAnswersFailAsAResponseWithoutAMessage) {
  test::StoreRig s;
  s.panel.setPaymentMethods(Json::array({Json{{"name", "No id"}, {"payment", "alipay"}}}));
  s.panel.addCoupon("ODD", Json{{"type", 9}, {"value", 1}});
  const ZAvedoStoreService store(s.controller);
  struct Case {
    const char* name;
    std::function<QCoro::Task<void>()> call;
  };
  const std::vector<Case> cases{
      {"a payment method without an id", [&]() -> QCoro::Task<void> { (void)co_await store.paymentMethods(); }},
      {"a coupon of no known type",
       [&]() -> QCoro::Task<void> { (void)co_await store.couponDiscount(QStringLiteral("ODD"), Json(1), QStringLiteral("month_price"), 1200); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ZAvedoException> failure = failureOf(c.call);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->failure(), ZAvedoFailure::response);
    EXPECT_FALSE(failure->serverMessage());
  }
}

TEST(ZAvedoStoreService, ShopSettingsKeepTheCurrencyAsSent) {
  struct Case {
    const char* name;
    Json data;
    std::optional<QString> currency;  // none: no settings
    bool text;
  };
  for (const Case& c : {Case{"a text", Json{{"currency", "CNY"}}, QStringLiteral("CNY"), true},
                        Case{"a number", Json{{"currency", 12}}, QStringLiteral("12"), false},
                        Case{"none", Json::object(), QString(), false},
                        Case{"no map", Json::array({1}), std::nullopt, false}}) {
    SCOPED_TRACE(c.name);
    test::StoreRig s([&](test::TestPanel& panel, test::PanelUiRig&) { panel.setUserConfig(c.data); });
    const std::optional<ZAvedoCommConfig> settings = test::runSync(ZAvedoStoreService(s.controller).commConfig());
    ASSERT_EQ(settings.has_value(), c.currency.has_value());
    if (!settings) continue;
    EXPECT_EQ(settings->currency, *c.currency);
    EXPECT_EQ(settings->currencyIsText, c.text);
  }
}

}  // namespace
}  // namespace veldra
