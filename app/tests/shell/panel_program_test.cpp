// The built program as the panel build starts it, on a private X server against the local test
// panel: the start-up page, sign-in, the home page, a restored session, an expired session.
// Pictures at 1280×800 and 400×800 in the light and the dark theme (build folder, tests/panel/).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <csignal>
#include <functional>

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

using veldra::test::PanelFault;
using veldra::test::TestPanel;

QString panelShotRole() { return qEnvironmentVariable("VELDRA_PANEL_SHOT_ROLE"); }

class PanelX {
 public:
  QString start() {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) return QStringLiteral("xdotool is not installed");
    return x_.start(QSize(1600, 1000));
  }
  QProcessEnvironment environment(QProcessEnvironment env) const {
    env = x_.environment(env);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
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
  // The window's picture once two in a row are the same and it has `size`.
  QImage settled(const QString& window, const QString& file, QSize size) const {
    QImage previous, shot;
    veldra::test::spinUntil([&] {
      shot = grab(window, file);
      const bool still = !shot.isNull() && shot.size() == size && shot == previous;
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

 private:
  veldra::test::PrivateXServer x_;
};

using veldra::test::PanelUser;

class PanelProgram {
 public:
  PanelProgram(const PanelX& x, const PanelUser& user, const QString& program) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setProcessEnvironment(x.environment(user.environment()));
    QObject::connect(&process_, &QProcess::readyRead, [this] { output_ += process_.readAll(); });
    process_.start(program, {});
  }
  ~PanelProgram() { stop(); }
  void stop() {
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

QString shotFolder() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/panel");
  QDir().mkpath(dir);
  return dir;
}

}  // namespace

TEST(PanelProgramX11Child, GrabWindow) {
  const QString role = panelShotRole();
  if (role.isEmpty()) GTEST_SKIP() << "runs as a child of PanelProgramX11";
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(role.section(':', 0, 0).toULongLong());
  ASSERT_FALSE(shot.isNull());
  ASSERT_TRUE(shot.save(role.section(':', 1)));
}

TEST(PanelProgramX11, StartUpSignInHomeRestoredSessionAndExpiredSession) {
  if (!panelShotRole().isEmpty()) GTEST_SKIP();
  PanelX x;
  const QString missing = x.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  TestPanel panel(1);
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  PanelUser user;
  const auto shoot = [&](const QString& window, const QString& name) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      x.xdotool({"windowsize", window, QString::number(size.width()), QString::number(size.height())});
      const QString file = shotFolder() + QStringLiteral("/%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height());
      const QImage image = x.settled(window, file, size);
      EXPECT_EQ(image.size(), size) << file.toStdString();
    }
    x.xdotool({"windowsize", window, "1280", "800"});
  };

  // Cold start: the start-up page first, then sign-in.
  user.writeTheme(veldra::ThemeMode::light);
  {
    PanelProgram program(x, user, folder.program());
    ASSERT_TRUE(program.waitFor("panel gate: sign-in")) << program.output().toStdString();
    const QString out = program.output();
    EXPECT_TRUE(out.contains("panel gate: starting")) << "the gate waits on the start-up page first";
    EXPECT_LT(out.indexOf("start-up page shown"), out.indexOf("panel gate: starting")) << out.toStdString();
    const QString window = x.visibleWindow();
    ASSERT_FALSE(window.isEmpty());
    shoot(window, QStringLiteral("signin_light"));
    ASSERT_TRUE(veldra::test::typeTestPanelSignIn(x, program, window)) << program.output().toStdString();
    ASSERT_TRUE(program.waitFor("home page shown", 10000));
    shoot(window, QStringLiteral("home_light"));
    program.stop();
  }
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/auth/login"), 1);

  // Restart: the session is restored without signing in.
  user.writeTheme(veldra::ThemeMode::dark);
  {
    PanelProgram program(x, user, folder.program());
    ASSERT_TRUE(program.waitFor("panel gate: home")) << program.output().toStdString();
    EXPECT_FALSE(program.output().contains("panel gate: sign-in")) << program.output().toStdString();
    const QString window = x.visibleWindow();
    ASSERT_FALSE(window.isEmpty());
    shoot(window, QStringLiteral("home_dark"));
    program.stop();
  }
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/auth/login"), 1);

  // The panel rejects the session at the start's refresh: back to sign-in, with the reason.
  panel.setFault(0, PanelFault::unauthorized);
  {
    PanelProgram program(x, user, folder.program());
    ASSERT_TRUE(program.waitFor("panel gate: sign-in (unauthorized)", 30000)) << program.output().toStdString();
    const QString window = x.visibleWindow();
    ASSERT_FALSE(window.isEmpty());
    shoot(window, QStringLiteral("signin_expired_dark"));
    program.stop();
  }
}

// Register by keyboard alone, as a user without a mouse does: the sign-in page's Register
// button, then each field of the form in turn, the terms box and the Register button.
TEST(PanelProgramX11, RegisterByKeyboardAlone) {
  if (!panelShotRole().isEmpty()) GTEST_SKIP();
  PanelX x;
  const QString missing = x.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  TestPanel panel(1);
  panel.setGuestConfig(veldra::Json{{"is_email_verify", 1}, {"is_invite_force", 1},
                                    {"email_whitelist_suffix", veldra::Json::array({"example.com", "mail.test"})},
                                    {"tos_url", "https://t.example/tos"}});
  // The code typed below was sent to the address, and the invitation issued.
  panel.sendCode("new@example.com");
  panel.setInvite(veldra::Json{{"codes", veldra::Json::array({veldra::Json{{"code", "INV1"}}})}});
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  PanelUser user;
  user.writeTheme(veldra::ThemeMode::dark);
  PanelProgram program(x, user, folder.program());
  ASSERT_TRUE(program.waitFor("panel gate: sign-in")) << program.output().toStdString();
  const QString window = x.visibleWindow();
  ASSERT_FALSE(window.isEmpty());
  x.xdotool({"windowsize", window, "400", "800"});
  x.xdotool({"windowfocus", "--sync", window});
  const auto keys = [&](const QStringList& names) {
    for (const QString& k : names) x.xdotool({"key", k});
  };
  const auto type = [&](const QString& text) { x.xdotool({"type", "--delay", "30", text}); };
  // The e-mail field has the keyboard; Register is six stops on: the password, its eye,
  // "Remember password", the language, Sign in. Until the panel has started, Register does
  // nothing: press again until the form asks the panel for its settings.
  x.settled(window, shotFolder() + QStringLiteral("/signin_keyboard_dark_400x800.png"), QSize(400, 800));
  keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab"});
  bool opened = false;
  for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
    keys({"Return"});
    opened = veldra::test::spinUntil([&] { return panel.hits(0, "/api/v1/guest/comm/config") > 0; }, 3000);
  }
  ASSERT_TRUE(opened) << program.output().toStdString();
  x.settled(window, shotFolder() + QStringLiteral("/register_keyboard_dark_400x800.png"), QSize(400, 800));
  type("new");                       // the e-mail field (the first allowed domain is chosen)
  keys({"Tab", "Tab"});              // the domain, the code
  type("123456");
  keys({"Tab", "Tab"});              // Send, the password
  type("password8");
  keys({"Tab", "Tab"});              // its eye, the confirmation
  type("password8");
  keys({"Tab", "Tab"});              // its eye, the invitation code
  type("INV1");
  keys({"Tab", "space", "Tab", "Tab", "Return"});  // the terms box, the terms link, Register
  ASSERT_TRUE(program.waitFor("panel gate: home", 20000)) << program.output().toStdString();
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/auth/register"), 1);
  const veldra::Json sent = veldra::Json::parse(panel.lastBody(), nullptr, false);
  ASSERT_TRUE(sent.is_object()) << panel.lastBody();
  EXPECT_EQ(sent.value("email", ""), "new@example.com");
  EXPECT_EQ(sent.value("email_code", ""), "123456");
  EXPECT_EQ(sent.value("invite_code", ""), "INV1");
}

// A forgotten password by keyboard alone: "Forgot password?", the reset form, and back on the
// sign-in page with the e-mail filled in, so only the new password is typed to sign in.
TEST(PanelProgramX11, ResetByKeyboardReturnsToSignInWithTheEmail) {
  if (!panelShotRole().isEmpty()) GTEST_SKIP();
  PanelX x;
  const QString missing = x.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  TestPanel panel(1);
  panel.sendCode("user@example.com");  // the code typed below
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  PanelUser user;
  user.writeTheme(veldra::ThemeMode::light);
  PanelProgram program(x, user, folder.program());
  ASSERT_TRUE(program.waitFor("panel gate: sign-in")) << program.output().toStdString();
  const QString window = x.visibleWindow();
  ASSERT_FALSE(window.isEmpty());
  x.xdotool({"windowsize", window, "1280", "800"});
  x.xdotool({"windowfocus", "--sync", window});
  const auto keys = [&](const QStringList& names) {
    for (const QString& k : names) x.xdotool({"key", k});
  };
  const auto type = [&](const QString& text) { x.xdotool({"type", "--delay", "30", text}); };
  x.settled(window, shotFolder() + QStringLiteral("/reset_keyboard_before_1280x800.png"), QSize(1280, 800));
  // From the e-mail field, "Forgot password?" is seven stops on.
  keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"});
  bool opened = false;
  for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
    keys({"Return"});
    opened = veldra::test::spinUntil([&] { return panel.hits(0, "/api/v1/guest/comm/config") > 0; }, 3000);
  }
  ASSERT_TRUE(opened) << program.output().toStdString();
  x.settled(window, shotFolder() + QStringLiteral("/reset_keyboard_form_1280x800.png"), QSize(1280, 800));
  type("user@example.com");
  keys({"Tab"});
  type("123456");
  keys({"Tab", "Tab"});  // Send, the new password
  type("newpass88");
  keys({"Tab", "Tab"});  // its eye, the confirmation
  type("newpass88");
  keys({"Return"});      // the confirmation submits the reset
  ASSERT_TRUE(veldra::test::spinUntil([&] { return panel.hits(0, "/api/v1/passport/auth/forget") == 1; }, 15000))
      << program.output().toStdString();
  x.settled(window, shotFolder() + QStringLiteral("/reset_keyboard_after_1280x800.png"), QSize(1280, 800));
  // Back on "Forgot password?": the password field is six stops back; the e-mail is filled in.
  keys({"shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab"});
  type("newpass88");  // the reset took effect: the old password no longer signs in
  keys({"Return"});
  ASSERT_TRUE(program.waitFor("panel gate: home", 20000)) << program.output().toStdString();
  EXPECT_EQ(panel.hits(0, "/api/v1/passport/auth/login"), 1);
}

// The panel home with fresh settings, then a stored card order read back after a restart:
// kinds the panel does not offer stay stored but are not shown. Pictures light and dark.
TEST(PanelProgramX11, PanelHomeFreshSettingsAndStoredOrderAfterRestart) {
  if (!panelShotRole().isEmpty()) GTEST_SKIP();
  PanelX x;
  const QString missing = x.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  TestPanel panel(1);
  panel.setNotices(veldra::Json::array({veldra::Json{{"id", 1}, {"title", "Welcome"}, {"created_at", 1767225600}, {"content", "<p>Hello <b>there</b></p>"}}}));
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  PanelUser user;
  const auto shoot = [&](const QString& window, const QString& name) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      x.xdotool({"windowsize", window, QString::number(size.width()), QString::number(size.height())});
      const QString file = shotFolder() + QStringLiteral("/%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height());
      const QImage image = x.settled(window, file, size);
      EXPECT_EQ(image.size(), size) << file.toStdString();
    }
    x.xdotool({"windowsize", window, "1280", "800"});
  };
  user.writeTheme(veldra::ThemeMode::light);
  {
    PanelProgram program(x, user, folder.program());
    ASSERT_TRUE(program.waitFor("panel gate: sign-in")) << program.output().toStdString();
    const QString window = x.visibleWindow();
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(veldra::test::typeTestPanelSignIn(x, program, window)) << program.output().toStdString();
    // Fresh settings: the status card (once allowed), outbound mode and "My plan", in this order.
    ASSERT_TRUE(program.waitFor("panel home: currentOutbound,outboundMode,profiles", 30000) ||
                program.waitFor("panel home: outboundMode,profiles", 1000))
        << program.output().toStdString();
    // The announcement is fetched after sign-in and leaves the unread mark.
    EXPECT_TRUE(veldra::test::spinUntil([&] { return !panel.noticePages().empty(); }, 15000));
    shoot(window, QStringLiteral("panelhome_light"));
    program.stop();
  }
  // A stored order with a kind the panel does not offer (VPN) and the speed card.
  {
    QFile prefs(user.dataFolder() + "/preferences.json");
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    veldra::Json file = veldra::Json::parse(prefs.readAll().toStdString(), nullptr, false);
    prefs.close();
    veldra::Json config = veldra::Json::parse(file["corvane.config"].get<std::string>(), nullptr, false);
    config["appSettingProps"]["zavedoDashboardWidgets"] = veldra::Json::array({"currentOutbound", "profiles", "vpnButton", "networkSpeed", "outboundMode", "memoryInfo"});
    file["corvane.config"] = veldra::dumpJson(config).toStdString();
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    prefs.write(veldra::dumpJson(file));
  }
  user.writeTheme(veldra::ThemeMode::dark);
  {
    PanelProgram program(x, user, folder.program());
    ASSERT_TRUE(program.waitFor("panel gate: home")) << program.output().toStdString();
    ASSERT_TRUE(program.waitFor("panel home: currentOutbound,profiles,networkSpeed,outboundMode,memoryInfo", 30000)) << program.output().toStdString();
    const QString window = x.visibleWindow();
    ASSERT_FALSE(window.isEmpty());
    shoot(window, QStringLiteral("panelhome_dark"));
    program.stop();
  }
}

namespace {

std::vector<std::string> storedPanelCards(const QString& dataFolder) {
  QFile prefs(dataFolder + "/preferences.json");
  if (!prefs.open(QIODevice::ReadOnly)) return {};
  const veldra::Json file = veldra::Json::parse(prefs.readAll().toStdString(), nullptr, false);
  if (!file.is_object() || !file.contains("corvane.config")) return {};
  const veldra::Json config = veldra::Json::parse(file["corvane.config"].get<std::string>(), nullptr, false);
  std::vector<std::string> out;
  if (!config.is_object()) return out;
  for (const veldra::Json& w : config["appSettingProps"].value("zavedoDashboardWidgets", veldra::Json::array())) out.push_back(w.get<std::string>());
  return out;
}

// Writes a stored card list (the rest of the settings kept, "adaptive" off).
bool seedPanelCards(const veldra::test::PanelUser& user, const std::vector<std::string>& cards) {
  QFile prefs(user.dataFolder() + "/preferences.json");
  if (!prefs.open(QIODevice::ReadOnly)) return false;
  veldra::Json file = veldra::Json::parse(prefs.readAll().toStdString(), nullptr, false);
  prefs.close();
  veldra::Json config = veldra::Json::parse(file["corvane.config"].get<std::string>(), nullptr, false);
  if (!config.is_object()) return false;
  config["appSettingProps"]["zavedoDashboardWidgets"] = cards;
  config["appSettingProps"]["adaptiveZavedoDashboard"] = false;
  file["corvane.config"] = veldra::dumpJson(config).toStdString();
  if (!prefs.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  prefs.write(veldra::dumpJson(file));
  return true;
}

}  // namespace

// The cards edited as a screen-reader user edits them (AT-SPI) and by pointer: "Edit
// dashboard", a card added, one removed, "My plan" dragged to the top, "Done"; the program
// started again shows that order from its stored settings. A stored kind the panel does not
// offer (VPN) is never shown and keeps its place after the card it followed.
TEST(PanelHomeX11, CardsEditedThroughTheScreenAreShownAgainAfterARestart) {
  if (!panelShotRole().isEmpty()) GTEST_SKIP();
  veldra::test::PanelDesk desk;
  const QString missing = desk.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  TestPanel panel(1);
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  veldra::test::PanelUser user;
  user.writeTheme(veldra::ThemeMode::light);
  ASSERT_TRUE(seedPanelCards(user, {"currentOutbound", "vpnButton", "outboundMode", "profiles"}));
  const std::vector<std::string> expected{"profiles", "currentOutbound", "vpnButton", "memoryInfo"};
  {
    veldra::test::PanelDeskProgram program(desk, user, folder.program());
    ASSERT_TRUE(program.waitFor("panel gate: sign-in")) << program.output().toStdString();
    const QString window = desk.visibleWindow();
    ASSERT_FALSE(window.isEmpty());
    // Tall enough that the rows to add are on screen beside the cards.
    desk.xdotool({"windowsize", window, "1280", "1000"});
    ASSERT_TRUE(veldra::test::typeTestPanelSignIn(desk, program, window)) << program.output().toStdString();
    ASSERT_TRUE(program.waitFor("panel home: ", 20000)) << program.output().toStdString();

    // Controls are pressed as a screen reader presses them, else with the pointer where the
    // reader says they are (a reader's press can reach a control the page has just built anew).
    // What a press did is read from the log and the stored settings; one that did not land is
    // made again.
    const auto press = [&](const QString& pattern, const std::function<bool()>& done) {
      for (int attempt = 0; attempt < 3; ++attempt) {
        (void)desk.act(pattern, QStringLiteral("press"), 10);
        if (veldra::test::spinUntil(done, 4000)) return true;
        if (const std::optional<QPoint> at = desk.centre(pattern, 10)) {
          desk.xdotool({"mousemove", QString::number(at->x()), QString::number(at->y())});
          desk.xdotool({"click", "1"});
        }
        if (veldra::test::spinUntil(done, 4000)) return true;
      }
      return false;
    };
    const auto stored = [&](std::vector<std::string> list) {
      return [&, list] { return storedPanelCards(user.dataFolder()) == list; };
    };
    ASSERT_TRUE(press(QStringLiteral("^Edit dashboard$"), [&] { return program.output().contains("panel home: editing "); }))
        << program.output().toStdString();
    const auto storedText = [&] {
      std::string out;
      for (const std::string& w : storedPanelCards(user.dataFolder())) out += w + " ";
      return out;
    };
    // Once the rows to add are there, nothing of the kind the panel does not offer is.
    ASSERT_TRUE(desk.act(QStringLiteral("^Add Memory info$"), QStringLiteral("exists"), 10)) << program.output().toStdString();
    EXPECT_TRUE(desk.act(QStringLiteral("VPN"), QStringLiteral("absent"), 10)) << "not offered: neither shown nor offered to add";
    ASSERT_TRUE(press(QStringLiteral("^Add Memory info$"), stored({"currentOutbound", "vpnButton", "outboundMode", "profiles", "memoryInfo"})))
        << storedText();
    ASSERT_TRUE(press(QStringLiteral("^Remove Outbound mode$"), stored({"currentOutbound", "vpnButton", "profiles", "memoryInfo"})))
        << storedText();
    // Drag "My plan" above the status card.
    const std::optional<QPoint> plan = desk.centre(QStringLiteral("^My plan$"));
    ASSERT_TRUE(plan) << program.output().toStdString();
    // Above the first card: its name is the selected node's, so aim well past where it starts.
    const int top = std::max(40, plan->y() - 420);
    desk.xdotool({"mousemove", QString::number(plan->x()), QString::number(plan->y())});
    desk.xdotool({"mousedown", "1"});
    for (int y = plan->y(); y > top; y -= 12) desk.xdotool({"mousemove", QString::number(plan->x()), QString::number(y)});
    desk.xdotool({"mouseup", "1"});
    ASSERT_TRUE(veldra::test::spinUntil([&] { return storedPanelCards(user.dataFolder()) == expected; }, 10000))
        << program.output().toStdString();
    // The cards sway while the dashboard is edited: the picture never settles, so it is taken
    // as it stands (waiting for it to settle ran out its whole time limit).
    desk.grab(window, shotFolder() + QStringLiteral("/panelhome_editing_1280x1000.png"));
    ASSERT_TRUE(press(QStringLiteral("^Done$"), [&] { return program.output().contains("panel home: profiles,"); }))
        << program.output().toStdString();
    program.stop();
  }
  EXPECT_EQ(storedPanelCards(user.dataFolder()), expected);
  {
    veldra::test::PanelDeskProgram program(desk, user, folder.program());
    ASSERT_TRUE(program.waitFor("panel gate: home")) << program.output().toStdString();
    // The status card shows once the profile is ready; the order is the edited one either way.
    ASSERT_TRUE(program.waitFor("panel home: profiles,currentOutbound,memoryInfo", 30000) ||
                program.waitFor("panel home: profiles,memoryInfo", 1000))
        << program.output().toStdString();
    EXPECT_FALSE(program.output().contains("panel home: editing")) << "editing is not stored";
    const QString window = desk.visibleWindow();
    ASSERT_FALSE(window.isEmpty());
    desk.settled(window, shotFolder() + QStringLiteral("/panelhome_edited_restart_1280x1000.png"));
    program.stop();
  }
}
