// The store's order and payment values: checkout answers, fees, statuses, times, icons, the
// invitation link and commission texts, and which addresses may leave the application.
#include <gtest/gtest.h>

#include <QDateTime>

#include "l10n/app_localizations.h"
#include "panel/zavedo_failure.h"
#include "panel/zavedo_payment.h"

namespace veldra {
namespace {

const AppLocalizations paymentEn;

bool failsAsResponse(const std::function<void()>& f) {
  try {
    f();
  } catch (const ZAvedoException& e) {
    return e.failure() == ZAvedoFailure::response;
  }
  return false;
}

TEST(ZAvedoPaymentValues, CheckoutAnswers) {
  EXPECT_EQ(ZAvedoPayment::fromJson(Json{{"type", -1}, {"data", true}}), (ZAvedoPayment{-1, std::nullopt}));
  EXPECT_EQ(ZAvedoPayment::fromJson(Json{{"type", "0"}, {"data", "wxp://pay?id=1"}}), (ZAvedoPayment{0, QStringLiteral("wxp://pay?id=1")}));
  EXPECT_EQ(ZAvedoPayment::fromJson(Json{{"type", 1}, {"data", "https://pay.example/o/1"}}),
            (ZAvedoPayment{1, QStringLiteral("https://pay.example/o/1")}));
  // Inside `data` when the answer has no type of its own; the top level wins when it has one.
  EXPECT_EQ(ZAvedoPayment::fromJson(Json{{"data", {{"type", 0}, {"data", "qr"}}}}), (ZAvedoPayment{0, QStringLiteral("qr")}));
  EXPECT_TRUE(failsAsResponse([] { ZAvedoPayment::fromJson(Json{{"type", 0}, {"data", {{"type", 0}, {"data", "qr"}}}}); }));
  const Json refused[] = {
      Json{{"type", -1}, {"data", "x"}},                        // settled needs data true
      Json{{"type", 0}, {"data", ""}},                          // empty QR text
      Json{{"type", 2}, {"data", "x"}},                         // unknown type
      Json{{"type", 1}, {"data", "http://pay.example/o"}},      // not https
      Json{{"type", 1}, {"data", "https://u:p@pay.example/o"}}, // user information
      Json{{"type", 1}, {"data", "https:///nohost"}},           // no host
      Json{{"type", 1}, {"data", "javascript:alert(1)"}},
      Json{{"type", 0}, {"data", 5}},
      Json::array(),
  };
  for (const Json& answer : refused) EXPECT_TRUE(failsAsResponse([&] { ZAvedoPayment::fromJson(answer); })) << answer.dump();
}

TEST(ZAvedoPaymentValues, FeesRoundHalvesAwayAndRefuseBadFields) {
  EXPECT_EQ(zavedoPaymentFee(1999, Json{{"handling_fee_percent", 2.5}}), 50);
  EXPECT_EQ(zavedoPaymentFee(1250, Json{{"handling_fee_percent", "1"}}), 13);
  EXPECT_EQ(zavedoPaymentFee(1000, Json{{"handling_fee_fixed", 30}}), 30);
  EXPECT_EQ(zavedoPaymentFee(1000, Json{{"handling_fee_percent", 1}, {"handling_fee_fixed", "5"}}), 15);
  EXPECT_EQ(zavedoPaymentFee(1000, Json::object()), 0);
  // A free order reads no fee fields at all.
  EXPECT_EQ(zavedoPaymentFee(0, Json{{"handling_fee_percent", "abc"}}), 0);
  for (const Json& method : {Json{{"handling_fee_percent", "abc"}}, Json{{"handling_fee_percent", -1}},
                             Json{{"handling_fee_fixed", "-2"}}, Json{{"handling_fee_fixed", "inf"}},
                             Json{{"handling_fee_percent", 1e300}}}) {
    EXPECT_TRUE(failsAsResponse([&] { zavedoPaymentFee(1000, method); })) << method.dump();
  }
  EXPECT_TRUE(failsAsResponse([] { zavedoPaymentFee(-1, Json::object()); }));
}

TEST(ZAvedoPaymentValues, StatusTimeAndIcon) {
  EXPECT_EQ(zavedoOrderStatus(paymentEn, zavedoOrderStatusOf(Json(0))), QStringLiteral("Awaiting payment"));
  EXPECT_EQ(zavedoOrderStatus(paymentEn, zavedoOrderStatusOf(Json("1"))), QStringLiteral("Activating"));
  EXPECT_EQ(zavedoOrderStatus(paymentEn, zavedoOrderStatusOf(Json(3))), QStringLiteral("Completed"));
  EXPECT_EQ(zavedoOrderStatus(paymentEn, zavedoOrderStatusOf(Json(4))), QStringLiteral("Credited"));
  EXPECT_EQ(zavedoOrderStatus(paymentEn, zavedoOrderStatusOf(Json(9))), QStringLiteral("Unknown"));
  EXPECT_EQ(zavedoOrderTime(Json(1706724309)), QDateTime::fromSecsSinceEpoch(1706724309).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  EXPECT_EQ(zavedoOrderTime(Json("1706724309")), zavedoOrderTime(Json(1706724309)));
  EXPECT_FALSE(zavedoOrderTime(Json(0)));
  EXPECT_FALSE(zavedoOrderTime(Json()));
  EXPECT_FALSE(zavedoOrderTime(Json(253402214401LL))) << "after the start of 9999-12-31";
  EXPECT_EQ(zavedoPaymentIconAsset(Json{{"payment", " AliPay "}}), QStringLiteral("assets/images/payment_alipay.svg"));
  EXPECT_EQ(zavedoPaymentIconAsset(Json{{"type", ""}, {"payment_type", "epay"}, {"name", "微信支付"}}),
            QStringLiteral("assets/images/payment_wxpay.svg"));
  EXPECT_EQ(zavedoPaymentIconAsset(Json{{"payment", "epay"}, {"name", "支付宝"}}), QStringLiteral("assets/images/payment_alipay.svg"));
  EXPECT_EQ(zavedoPaymentIconAsset(Json{{"payment", "stripe"}}), QStringLiteral("assets/images/payment_wallet.svg"));
}

TEST(ZAvedoPaymentValues, InviteLinkCommissionAndFileName) {
  EXPECT_EQ(zavedoInviteLink(QStringLiteral("https://panel.example"), QStringLiteral("ab c")),
            QStringLiteral("https://panel.example/#/register?code=ab+c"));
  EXPECT_EQ(zavedoInviteLink(QStringLiteral("https://panel.example/shop?x=1"), QStringLiteral("a&b")),
            QStringLiteral("https://panel.example/shop?x=1#/register?code=a%26b"));
  EXPECT_FALSE(zavedoInviteLink(QString(), QStringLiteral("abc")));
  EXPECT_FALSE(zavedoInviteLink(QStringLiteral("http://panel.example"), QStringLiteral("abc")));
  EXPECT_FALSE(zavedoInviteLink(QStringLiteral("https://u@panel.example"), QStringLiteral("abc")));
  EXPECT_EQ(zavedoCommission(paymentEn, Json(0), QStringLiteral("cny")), QStringLiteral("¥0.00"));
  EXPECT_EQ(zavedoCommission(paymentEn, Json(12345), QStringLiteral("USD")), QStringLiteral("USD 123.45"));
  EXPECT_EQ(zavedoCommission(paymentEn, Json(-5), QString()), QStringLiteral("-0.05"));
  EXPECT_EQ(zavedoCommission(paymentEn, Json("12x"), QStringLiteral("USD")), QStringLiteral("No data"));
  EXPECT_EQ(zavedoCommission(paymentEn, Json(), QStringLiteral("USD")), QStringLiteral("No data"));
  EXPECT_EQ(zavedoInviteFileName(QStringLiteral("abc-123")), QStringLiteral("invite-abc-123.png"));
  EXPECT_EQ(zavedoInviteFileName(QStringLiteral("a b")), QStringLiteral("invite-qr.png"));
  EXPECT_EQ(zavedoInviteFileName(QString(65, QLatin1Char('a'))), QStringLiteral("invite-qr.png"));
}

TEST(ZAvedoPaymentValues, OpenableAddressesAndTrafficResetOffer) {
  EXPECT_TRUE(zavedoOpenableUrl(QUrl(QStringLiteral("https://pay.example/x?y=1"))));
  for (const char* bad : {"http://pay.example", "https://user@pay.example", "https://:pw@pay.example", "file:///etc/passwd", "https://", "ftp://x"}) {
    EXPECT_FALSE(zavedoOpenableUrl(QUrl(QString::fromLatin1(bad)))) << bad;
  }
  ZAvedoSubscription s;
  s.transferEnable = 1000;
  s.upload = 400;
  s.download = 500;
  EXPECT_FALSE(shouldShowZAvedoTrafficReset(s)) << "exactly 90 %";
  s.download = 501;
  EXPECT_TRUE(shouldShowZAvedoTrafficReset(s));
  s.transferEnable = 0;
  EXPECT_FALSE(shouldShowZAvedoTrafficReset(s));
  EXPECT_FALSE(shouldShowZAvedoTrafficReset(std::nullopt));
}

}  // namespace
}  // namespace veldra
