// The built program's sign-in and gate against the local test panel, read as a screen reader
// reads it (AT-SPI) and typed into as a user types: a panel that asks for browser verification,
// the label of each of the seven failure kinds where the program shows it, and the refresh
// notice whose Retry succeeds once the fault is gone. Pictures at 1280×800 and 400×800, light
// and dark (build folder, tests/panel/gate_*.png).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "base/json.h"
#include "panel/zavedo_test_panel.h"
#include "support/test_support.h"
#include "tests/shell/panel_desk.h"
#include "tests/shell/panel_program.h"

namespace {

using veldra::Json;
using veldra::test::PanelDesk;
using veldra::test::PanelDeskProgram;
using veldra::test::PanelFault;
using veldra::test::TestPanel;

bool gateChildRun() { return !qEnvironmentVariable("VELDRA_PANEL_SHOT_ROLE").isEmpty(); }

QString gateShotFolder() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/panel");
  QDir().mkpath(dir);
  return dir;
}

// The program's window at both widths, pictured once each has settled; back at 1280 after.
void gateShots(const PanelDesk& desk, const QString& window, const QString& name) {
  for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
    desk.xdotool({"windowsize", window, QString::number(size.width()), QString::number(size.height())});
    const QString file = gateShotFolder() + QStringLiteral("/gate_%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height());
    const QImage image = desk.settled(window, file);
    EXPECT_EQ(image.size(), size) << file.toStdString();
  }
  desk.xdotool({"windowsize", window, "1280", "800"});
}

// Types into the field a screen reader names `field` (its whole text replaced).
void typeInto(const PanelDesk& desk, const QString& field, const QString& text) {
  ASSERT_TRUE(desk.act(field, QStringLiteral("focus"))) << field.toStdString();
  desk.xdotool({"key", "ctrl+a"});
  desk.xdotool({"type", "--delay", "30", text});
}

// E-mail, password, "Sign in"; until the panel's start has finished the page sends nothing, so
// it presses again until the panel was asked (a panel that is gone is asked once).
void signIn(const PanelDesk& desk, const TestPanel& panel, bool reachable = true) {
  typeInto(desk, QStringLiteral("^Email$"), QStringLiteral("user@example.com"));
  // Return moves on to the password (a secret field offers readers no text to set).
  desk.xdotool({"key", "Return"});
  desk.xdotool({"key", "ctrl+a"});
  desk.xdotool({"type", "--delay", "30", "secret"});
  if (!reachable) {
    ASSERT_TRUE(desk.act(QStringLiteral("^Sign in$")));
    return;
  }
  const int before = panel.hits(0, "/api/v1/passport/auth/login");
  bool asked = false;
  for (int attempt = 0; attempt < 10 && !asked; ++attempt) {
    ASSERT_TRUE(desk.act(QStringLiteral("^Sign in$")));
    asked = veldra::test::spinUntil([&] { return panel.hits(0, "/api/v1/passport/auth/login") > before; }, 3000);
  }
  ASSERT_TRUE(asked);
}

}  // namespace

// A panel that asks for browser verification: Register and "Forgot password?" show the
// website hint in place of their forms and send nothing.
TEST(PanelGateX11, ACaptchaPanelShowsTheWebsiteHintAndSendsNothing) {
  if (gateChildRun()) GTEST_SKIP();
  PanelDesk desk;
  const QString missing = desk.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  TestPanel panel(1);
  panel.setGuestConfig(Json{{"is_captcha", 1}, {"is_email_verify", 1}});
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  const QString hint = QStringLiteral("^This site requires browser verification");
  for (const veldra::ThemeMode mode : {veldra::ThemeMode::light, veldra::ThemeMode::dark}) {
    veldra::test::PanelUser user;
    user.writeTheme(mode);
    PanelDeskProgram program(desk, user, folder.program());
    ASSERT_TRUE(program.waitFor("panel gate: sign-in")) << program.output().toStdString();
    const QString window = desk.visibleWindow();
    ASSERT_FALSE(window.isEmpty());
    desk.xdotool({"windowsize", window, "1280", "800"});
    // Until the panel has started, Register does nothing: press until it asks for the settings.
    bool opened = false;
    for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
      ASSERT_TRUE(desk.act(QStringLiteral("^Register$")));
      opened = desk.act(hint, QStringLiteral("exists"), 3);
    }
    ASSERT_TRUE(opened) << program.output().toStdString();
    gateShots(desk, window, QStringLiteral("captcha_register_") + (mode == veldra::ThemeMode::dark ? "dark" : "light"));
  }
  EXPECT_GT(panel.hits(0, "/api/v1/guest/comm/config"), 0);
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/auth/register"), 0);
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/comm/sendEmailVerify"), 0);
}

// Each failure kind, answered by the test panel (or the disk), shows its label where the
// program puts it: the start-up page, the sign-in page, the account page's refresh notice
// (whose Retry succeeds once the fault is gone) and the purchase page.
TEST(PanelGateX11, EachFailureKindShowsItsLabelAndRetryRecovers) {
  if (gateChildRun()) GTEST_SKIP();
  PanelDesk desk;
  const QString missing = desk.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  TestPanel panel(1);
  panel.setPlans(Json::array({Json{{"id", 1}, {"name", "Basic"}, {"month_price", 1200}, {"transfer_enable", 100}}}));
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  veldra::test::PanelUser user;
  user.writeTheme(veldra::ThemeMode::light);
  const QString storage = QStringLiteral("^Could not read or save account data");
  const QString credentials = QStringLiteral("^Sign-in failed\\. Check your email");
  const QString profile = QStringLiteral("^Subscription could not be imported");
  const QString response = QStringLiteral("^Unexpected service response");
  // After the panel's own words, when it gave any.
  const QString uncertain = QStringLiteral("(^|\\n)The request may have succeeded");
  const QString unauthorized = QStringLiteral("^Your session has expired\\. Sign in again\\.$");
  const QString network = QStringLiteral("^Cannot reach the service");

  // storage: the secure store cannot be read (a folder stands where its file belongs).
  const QString store = user.dataFolder() + QStringLiteral("/zavedo-secure-store.bin");
  ASSERT_TRUE(QDir().mkpath(store));
  {
    PanelDeskProgram program(desk, user, folder.program());
    ASSERT_TRUE(desk.act(storage, QStringLiteral("exists"), 30)) << program.output().toStdString();
    gateShots(desk, desk.visibleWindow(), QStringLiteral("failure_storage_light"));
  }
  ASSERT_TRUE(QDir(store).removeRecursively());

  PanelDeskProgram program(desk, user, folder.program());
  ASSERT_TRUE(program.waitFor("panel gate: sign-in")) << program.output().toStdString();
  const QString window = desk.visibleWindow();
  ASSERT_FALSE(window.isEmpty());
  desk.xdotool({"windowsize", window, "1280", "800"});

  // credentials: the panel answers the sign-in as unauthenticated.
  panel.setFault(0, PanelFault::unauthorized);
  signIn(desk, panel);
  ASSERT_TRUE(desk.act(credentials, QStringLiteral("exists"))) << program.output().toStdString();
  gateShots(desk, window, QStringLiteral("failure_credentials_light"));

  // profile: signed in, but the subscription is nothing the core can run.
  panel.setFault(0, PanelFault::none);
  panel.setSubscriptionBody("proxies: [\n");
  ASSERT_TRUE(desk.act(QStringLiteral("^Sign in$")));
  ASSERT_TRUE(program.waitFor("panel gate: home", 20000)) << program.output().toStdString();
  ASSERT_TRUE(desk.act(QStringLiteral("^General settings$")));
  ASSERT_TRUE(desk.act(profile, QStringLiteral("exists"))) << program.output().toStdString();
  ASSERT_TRUE(desk.act(QStringLiteral("^Retry$"), QStringLiteral("exists")));
  gateShots(desk, window, QStringLiteral("notice_profile_light"));

  // response: Retry meets a garbled answer.
  panel.setFault(0, PanelFault::malformed);
  ASSERT_TRUE(desk.act(QStringLiteral("^Retry$")));
  ASSERT_TRUE(desk.act(response, QStringLiteral("exists"))) << program.output().toStdString();

  // Retry once the panel and its subscription are sound again: the notice goes.
  panel.setFault(0, PanelFault::none);
  panel.setSubscriptionBody(
      "proxies:\n  - {name: a, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: x}\n"
      "proxy-groups:\n  - {name: Proxy, type: select, proxies: [a]}\n");
  const int refreshes = panel.hits(0, "/api/v1/user/getSubscribe");
  ASSERT_TRUE(desk.act(QStringLiteral("^Retry$")));
  ASSERT_TRUE(desk.act(response, QStringLiteral("absent"))) << program.output().toStdString();
  EXPECT_FALSE(desk.act(profile, QStringLiteral("exists"), 1));
  EXPECT_FALSE(desk.act(QStringLiteral("^Retry$"), QStringLiteral("exists"), 1)) << "no notice, no Retry";
  EXPECT_GT(panel.hits(0, "/api/v1/user/getSubscribe"), refreshes);
  gateShots(desk, window, QStringLiteral("notice_recovered_light"));

  // uncertain: the order request ends in a server error; the order may exist.
  panel.setPathStatus("/api/v1/user/order/save", 500);
  ASSERT_TRUE(desk.act(QStringLiteral("^Buy plans$")));
  ASSERT_TRUE(desk.act(QStringLiteral("^Buy now$")));
  ASSERT_TRUE(desk.act(QStringLiteral("^Confirm order")));
  ASSERT_TRUE(desk.act(uncertain, QStringLiteral("exists"))) << program.output().toStdString();
  desk.settled(window, gateShotFolder() + QStringLiteral("/gate_failure_uncertain_light_1280x800.png"));
  program.stop();

  // unauthorized: at the next start the panel refuses the stored session.
  user.writeTheme(veldra::ThemeMode::dark);
  panel.setFault(0, PanelFault::unauthorized);
  PanelDeskProgram again(desk, user, folder.program());
  ASSERT_TRUE(again.waitFor("panel gate: sign-in (unauthorized)")) << again.output().toStdString();
  ASSERT_TRUE(desk.act(unauthorized, QStringLiteral("exists"))) << again.output().toStdString();
  const QString second = desk.visibleWindow();
  gateShots(desk, second, QStringLiteral("failure_unauthorized_dark"));

  // network: the panel is gone.
  panel.setFault(0, PanelFault::down);
  signIn(desk, panel, false);
  ASSERT_TRUE(desk.act(network, QStringLiteral("exists"))) << again.output().toStdString();
  gateShots(desk, second, QStringLiteral("failure_network_dark"));
}
