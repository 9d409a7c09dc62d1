// The built program's store on a private X server against the local test panel, driven as a
// screen reader drives it (AT-SPI): sign in, "Buy plans", a plan with a verified coupon, the
// order, the QR checkout (the picture decodes to the panel's data), the status watch turning to
// the success view; then a payment page opened through the system's opener (recorded) and a
// wallet that settles at once. Pictures at 1280×800 (build folder, tests/panel/store_*.png).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>

#include <ZXing/ReadBarcode.h>

#include "base/json.h"
#include "models/config.h"
#include "panel/zavedo_test_panel.h"
#include "support/test_support.h"
#include "support/x_server.h"
#include "tests/shell/panel_desk.h"
#include "tests/shell/panel_program.h"
#include "tests/shell/program_user.h"
#include "tests/shell/panel_sign_in.h"

namespace {

using veldra::Json;

QString storeShotRole() { return qEnvironmentVariable("VELDRA_PANEL_SHOT_ROLE"); }

QString storeDecode(const QImage& image) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  return result.isValid() ? QString::fromStdWString(result.text()) : QString();
}

QString storeShotFolder() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/panel");
  QDir().mkpath(dir);
  return dir;
}

}  // namespace

TEST(PanelStoreX11, BuyAPlanPayByQrThenByPageAndByWallet) {
  if (!storeShotRole().isEmpty()) GTEST_SKIP();
  veldra::test::PanelDesk desk;
  const QString missing = desk.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  veldra::test::TestPanel panel(1);
  panel.setPlans(Json::array({Json{{"id", 1}, {"name", "Basic"}, {"month_price", 1200}, {"quarter_price", 3300}, {"transfer_enable", 100},
                                   {"content", R"([{"feature":"100 GB a month","support":1},{"feature":"Streaming","support":0}])"}},
                              Json{{"id", 2}, {"name", "Pro"}, {"month_price", 2500}, {"content", "<p>Fast &amp; wide</p>"}}}));
  panel.addCoupon("SAVE15", Json{{"type", 2}, {"value", 15}});
  panel.setPaymentMethods(Json::array({Json{{"id", 1}, {"name", "Alipay"}, {"payment", "alipay"}, {"handling_fee_percent", 2.5},
                                            {"checkout", {{"type", 0}, {"data", "https://qr.example/pay/1"}}}},
                                       Json{{"id", 2}, {"name", "Card"}, {"payment", "stripe"}, {"handling_fee_fixed", 30},
                                            {"checkout", {{"type", 1}, {"data", "https://pay.example/checkout/2"}}}},
                                       Json{{"id", 3}, {"name", "Wallet"}, {"payment", "wallet"}, {"checkout", {{"type", -1}}}}}));
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  veldra::test::ProgramUser user;
  veldra::test::PanelDeskProgram program(desk, user, folder.program());
  ASSERT_TRUE(program.waitFor("panel gate: sign-in")) << program.output().toStdString();
  const QString window = desk.visibleWindow();
  ASSERT_FALSE(window.isEmpty());
  desk.xdotool({"windowsize", window, "1280", "800"});
  ASSERT_TRUE(veldra::test::typeTestPanelSignIn(desk, program, window)) << program.output().toStdString();
  const auto shot = [&](const QString& name) { return desk.settled(window, storeShotFolder() + QStringLiteral("/store_%1_1280x800.png").arg(name)); };

  ASSERT_TRUE(desk.act(QStringLiteral("^Buy plans$")));
  ASSERT_TRUE(desk.act(QStringLiteral("^Buy now$")));
  shot(QStringLiteral("program_shop"));
  // Typed as a user types: the field takes the focus, then the keys.
  ASSERT_TRUE(desk.act(QStringLiteral("(?i)coupon"), QStringLiteral("focus")));
  desk.xdotool({"type", "--delay", "30", "BAD"});
  ASSERT_TRUE(desk.act(QStringLiteral("^Verify$")));
  ASSERT_TRUE(veldra::test::spinUntil([&] { return panel.hits(0, "/api/v1/user/coupon/check") == 1; }, 10000));
  shot(QStringLiteral("program_coupon_refused"));
  ASSERT_TRUE(desk.act(QStringLiteral("(?i)coupon"), QStringLiteral("focus")));
  desk.xdotool({"key", "ctrl+a"});
  desk.xdotool({"type", "--delay", "30", "SAVE15"});
  ASSERT_TRUE(desk.act(QStringLiteral("^Verify$")));
  ASSERT_TRUE(desk.act(QStringLiteral("^Coupon verified$"), QStringLiteral("exists")));
  shot(QStringLiteral("program_coupon"));
  ASSERT_TRUE(desk.act(QStringLiteral("^Confirm order")));
  ASSERT_TRUE(desk.act(QStringLiteral("^Pay ")));
  ASSERT_EQ(panel.ordersCreated(), 1);
  const std::string trade = panel.orders()[0]["trade_no"].get<std::string>();
  ASSERT_TRUE(veldra::test::spinUntil([&] { return panel.checkouts() == 1; }, 10000));
  const QImage qr = shot(QStringLiteral("program_order_qr"));
  EXPECT_EQ(storeDecode(qr), QStringLiteral("https://qr.example/pay/1"));
  // The watch (every 5 s) sees the payment.
  panel.setOrderStatus(trade, veldra::devpanel::OrderStatus::completed);
  ASSERT_TRUE(desk.act(QStringLiteral("^Subscription activated$"), QStringLiteral("exists"), 20));
  shot(QStringLiteral("program_success"));
  ASSERT_TRUE(desk.act(QStringLiteral("^Done$")));

  // A payment page through the opener, then a wallet that settles at once.
  ASSERT_TRUE(desk.act(QStringLiteral("^Buy plans$")));
  ASSERT_TRUE(desk.act(QStringLiteral("^Buy now$")));
  ASSERT_TRUE(desk.act(QStringLiteral("^Confirm order")));
  ASSERT_TRUE(desk.act(QStringLiteral("^Card")));
  ASSERT_TRUE(desk.act(QStringLiteral("^Pay ")));
  EXPECT_TRUE(veldra::test::spinUntil([&] { return desk.opened().contains(QStringLiteral("https://pay.example/checkout/2")); }, 15000))
      << desk.opened().join(',').toStdString();
  shot(QStringLiteral("program_payment_page"));
  // The cards take taps again once the checkout has ended.
  ASSERT_TRUE(desk.act(QStringLiteral("^Wallet"), QStringLiteral("press"), 40));
  ASSERT_TRUE(desk.act(QStringLiteral("^Pay ")));
  ASSERT_TRUE(desk.act(QStringLiteral("^Subscription activated$"), QStringLiteral("exists"), 20));
  EXPECT_EQ(panel.ordersCreated(), 2);
}
