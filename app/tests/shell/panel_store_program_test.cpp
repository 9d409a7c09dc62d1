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
#include "tests/shell/panel_program.h"
#include "tests/shell/program_user.h"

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

class StoreSessionBus {
 public:
  ~StoreSessionBus() {
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.terminate();
      if (!daemon_.waitForFinished(3000)) daemon_.kill();
      daemon_.waitForFinished(3000);
    }
  }
  QString start() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return QStringLiteral("dbus-daemon is not installed");
    daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (!daemon_.waitForStarted(5000)) return QStringLiteral("dbus-daemon did not start");
    veldra::test::spinUntil([&] { return daemon_.canReadLine(); }, 10000);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return address_.isEmpty() ? QStringLiteral("dbus-daemon gave no address") : QString();
  }
  const QString& address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

class StoreDesk {
 public:
  QString start() {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) return QStringLiteral("xdotool is not installed");
    if (QString b = bus_.start(); !b.isEmpty()) return b;
    // The system's opener: records every address it is asked to open.
    opener_ = dir_.filePath(QStringLiteral("opened.txt"));
    QFile script(dir_.filePath(QStringLiteral("xdg-open")));
    if (!script.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write the opener");
    script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(opener_).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return x_.start(QSize(1600, 1000));
  }
  QProcessEnvironment environment(QProcessEnvironment env) const {
    env = x_.environment(env);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
    env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("PATH"), dir_.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    return env;
  }
  QString xdotool(const QStringList& args) const {
    QProcess p;
    p.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000)) {
      p.kill();
      p.waitForFinished();
      return {};
    }
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
  }
  // Acts on the control whose name matches `pattern` (see atspi_act.py); true when it did.
  bool act(const QString& pattern, const QString& action = QStringLiteral("press"), int seconds = 20) const {
    QProcess p;
    p.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    p.start(python, {QStringLiteral(VELDRA_SOURCE_DIR "/app/tests/shell/atspi_act.py"), "VELDRA", QString::number(seconds), pattern, action});
    if (!p.waitForFinished((seconds + 30) * 1000)) {
      p.kill();
      p.waitForFinished();
      return false;
    }
    return p.exitCode() == 0;
  }
  QImage grab(const QString& window, const QString& file) const {
    QProcess child;
    QProcessEnvironment env = environment(QProcessEnvironment::systemEnvironment());
    env.insert(QStringLiteral("VELDRA_PANEL_SHOT_ROLE"), window + QLatin1Char(':') + file);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--gtest_filter=PanelProgramX11Child.GrabWindow")});
    if (!child.waitForFinished(30000)) child.kill();
    child.waitForFinished();
    return QImage(file);
  }
  QImage settled(const QString& window, const QString& file) const {
    QImage previous, shot;
    veldra::test::spinUntil([&] {
      shot = grab(window, file);
      const bool still = !shot.isNull() && shot == previous;
      previous = shot;
      return still;
    }, 20000);
    return shot;
  }
  QString visibleWindow() const {
    QString window;
    veldra::test::spinUntil([&] {
      window = xdotool({"search", "--onlyvisible", "--name", "^VELDRA$"}).section('\n', 0, 0);
      return !window.isEmpty();
    }, 15000);
    if (!window.isEmpty()) xdotool({"windowmove", window, "0", "0"});
    return window;
  }
  QStringList opened() const {
    QFile f(opener_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }

 private:
  QTemporaryDir dir_;
  QString opener_;
  StoreSessionBus bus_;
  veldra::test::PrivateXServer x_;
};

class StoreProgram {
 public:
  StoreProgram(const StoreDesk& desk, const veldra::test::ProgramUser& user, const QString& program) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setProcessEnvironment(desk.environment(user.environment(QStringLiteral("confirm"))));
    QObject::connect(&process_, &QProcess::readyRead, [this] { output_ += process_.readAll(); });
    process_.start(program, {});
  }
  ~StoreProgram() {
    if (process_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(10000)) process_.kill();
    process_.waitForFinished(3000);
  }
  bool waitFor(const QString& fragment, int ms = 30000) {
    return veldra::test::spinUntil([&] { return output().contains(fragment) || process_.state() == QProcess::NotRunning; }, ms) &&
           output().contains(fragment);
  }
  QString output() {
    output_ += process_.readAll();
    return QString::fromUtf8(output_);
  }

 private:
  QProcess process_;
  QByteArray output_;
};

QString storeShotFolder() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/panel");
  QDir().mkpath(dir);
  return dir;
}

}  // namespace

TEST(PanelStoreX11, BuyAPlanPayByQrThenByPageAndByWallet) {
  if (!storeShotRole().isEmpty()) GTEST_SKIP();
  StoreDesk desk;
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
  StoreProgram program(desk, user, folder.program());
  ASSERT_TRUE(program.waitFor("panel gate: sign-in")) << program.output().toStdString();
  const QString window = desk.visibleWindow();
  ASSERT_FALSE(window.isEmpty());
  desk.xdotool({"windowsize", window, "1280", "800"});
  desk.xdotool({"windowfocus", "--sync", window});
  desk.xdotool({"type", "--delay", "30", "user@example.com"});
  desk.xdotool({"key", "Return"});
  desk.xdotool({"type", "--delay", "30", "secret"});
  bool home = false;
  for (int attempt = 0; attempt < 5 && !home; ++attempt) {
    desk.xdotool({"key", "Return"});
    home = program.waitFor("panel gate: home", 6000);
  }
  ASSERT_TRUE(home) << program.output().toStdString();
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
  panel.setOrderStatus(trade, 3);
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
