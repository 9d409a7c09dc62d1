// The built program against the development panel started as `make run` starts it, on a private
// X server and session bus, driven by keys and as a screen reader drives it (AT-SPI): a new
// account registered with the e-mail code the panel wrote down, signed out and in again, a plan
// bought with the coupon and paid at the development gateway, the managed profile's nodes, the
// run control and a request through the mixed port on the connections page; then the demo
// account's node pick on the status card, its account details, a password change and sign-out.
// Pictures at 1280×800 and 400×800, light and dark (build folder, tests/panel/devpanel_*.png).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QImage>
#include <QTcpSocket>

#include <optional>

#include <signal.h>

#include "base/json.h"
#include "models/config.h"
#include "support/test_support.h"
#include "tests/shell/devpanel_run.h"
#include "tests/shell/panel_desk.h"
#include "tests/shell/panel_program.h"
#include "tests/shell/panel_sign_in.h"
#include "tests/shell/program_user.h"
#include "tests/shell/traffic_program_support.h"

namespace {

using veldra::test::DevPanelRun;
using veldra::test::PanelDesk;
using veldra::test::PanelDeskProgram;
using veldra::test::spinUntil;

bool devPanelChildRun() {
  return !qEnvironmentVariable("VELDRA_PANEL_SHOT_ROLE").isEmpty();
}

QString devPanelShot(const QString& name, QSize size) {
  return veldra::test::trafficProgramShots() +
         QStringLiteral("/devpanel_%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height());
}

// The window at both widths (left at 1280×800), for pages that keep their state over a resize.
void devPanelShoot(const PanelDesk& desk, const QString& window, const QString& name) {
  veldra::test::shootAtBothWidths(desk, window, [&](QSize size) { return devPanelShot(name, size); });
}

// The window as it stands at 1280×800, for a sheet or dialog that a narrowing would close.
void devPanelShootWide(const PanelDesk& desk, const QString& window, const QString& name) {
  EXPECT_EQ(desk.settled(window, devPanelShot(name, QSize(1280, 800))).size(), QSize(1280, 800)) << name.toStdString();
}

bool devPanelShows(const PanelDesk& desk, const QString& pattern, int seconds = 15) {
  return desk.act(pattern, QStringLiteral("exists"), seconds);
}

// The dashboard's run control by keys (focused, then Space): the mixed port the proxy listens
// on once the control offers Stop, else 0.
quint16 devPanelRunByKeys(const PanelDesk& desk, PanelDeskProgram& program) {
  if (!desk.act(QStringLiteral("^Dashboard$")) || !desk.act(QStringLiteral("^Start$"))) return 0;  // Start takes the focus
  desk.xdotool({"key", "space"});
  const quint16 mixed = program.listeningPort();
  return mixed != 0 && devPanelShows(desk, QStringLiteral("^Stop$")) ? mixed : 0;
}

void devPanelType(const PanelDesk& desk, const QString& text) {
  desk.xdotool({"type", "--delay", "30", text});
}

// Settings of a new user: the theme, and the core's mixed port on a free port.
void devPanelSettings(const veldra::test::ProgramUser& user, veldra::ThemeMode mode) {
  const quint16 mixed = veldra::test::trafficFreePort();
  veldra::test::writeStoredConfig(user, mode, {},
                                  [&](veldra::Json& json) { json["patchClashConfig"]["mixed-port"] = mixed; });
}

// Each test: the panel as `make run` starts it, the program's folder with the build's
// configuration pointed at it, and the program of a new user. A child run (one the pictures'
// helper starts) starts none of it.
class DevPanelX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (devPanelChildRun()) GTEST_SKIP();
  }

  // The program in `mode` on the sign-in page at 1280×800; a fatal failure when it did not get there.
  void begin(veldra::ThemeMode mode) {
    const QString failed = start(mode);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  }

  // The demo account signed in with the keys, at its home.
  void demoAtHome(veldra::ThemeMode mode) {
    ASSERT_NO_FATAL_FAILURE(begin(mode));
    const QStringList demo = run.demoSignIn();
    ASSERT_EQ(demo.size(), 2) << run.said().toStdString();
    ASSERT_TRUE(veldra::test::typePanelSignIn(desk, *program, window, demo[0], demo[1]))
        << program->output().toStdString();
    ASSERT_NO_FATAL_FAILURE(atHome());
  }

  // Signed in, once the home has its first figures: the home's window.
  void atHome() {
    ASSERT_TRUE(program->waitFor(QStringLiteral("panel home: currentOutbound,"), 30000))
        << program->output().toStdString();
    home();
  }

  // The window once signed in (the chat preloads at home, in the same window).
  const QString& home() {
    window = desk.visibleWindow();
    return window;
  }

  DevPanelRun run;
  // Set before `begin`: the program's folder lacks its core, as a user whose core was removed.
  bool withoutCore = false;
  std::optional<veldra::test::PanelProgramFolder> folder;
  PanelDesk desk;
  veldra::test::PanelUser user;
  std::optional<PanelDeskProgram> program;
  QString window;

 private:
  // Empty once the sign-in page shows; else what went wrong. Signed in, the program preloads
  // the panel's chat in a web view, so the program gets the web engine's environment.
  QString start(veldra::ThemeMode mode) {
    if (QString down = run.start(); !down.isEmpty()) return down;
    folder.emplace(QStringLiteral(VELDRA_OUT_DIR), run.clientDocument());
    if (!folder->valid()) return QStringLiteral("no program folder");
    if (withoutCore && !QFile::remove(QFileInfo(folder->program()).dir().filePath(QStringLiteral("VELDRACore")))) {
      return QStringLiteral("the program folder keeps its core");
    }
    if (QString missing = desk.start(); !missing.isEmpty()) return missing;
    devPanelSettings(user, mode);
    program.emplace(desk, user, folder->program(), veldra::test::supportWebEnvironment(user));
    if (!program->waitFor(QStringLiteral("panel gate: sign-in"))) return program->output();
    window = desk.visibleWindow();
    if (window.isEmpty()) return QStringLiteral("no window");
    desk.xdotool({"windowsize", window, "1280", "800"});
    return {};
  }
};

// "Sign out", from the page that shows the control, and the dialog's "Confirm" (not a second
// "Sign out": the page's own control would then answer too); true once the sign-in page is back.
bool devPanelSignOut(const PanelDesk& desk, PanelDeskProgram& program, const QString& window, const QString& shot) {
  const qsizetype before = program.output().count(QStringLiteral("panel gate: sign-in"));
  if (!desk.act(QStringLiteral("^Sign out$"))) return false;
  if (!devPanelShows(desk, QStringLiteral("^Are you sure you want to sign out\\?"))) return false;
  if (!shot.isEmpty()) devPanelShootWide(desk, window, shot);
  if (!desk.act(QStringLiteral("^Confirm$"))) return false;
  return spinUntil([&] { return program.output().count(QStringLiteral("panel gate: sign-in")) > before; }, 15000);
}

// The text of the field a screen reader names `pattern`; none when there is no such field.
std::optional<QString> devPanelFieldText(const PanelDesk& desk, const QString& pattern) {
  const QStringList words = desk.reader(pattern, QStringLiteral("read"), 10);
  if (words.isEmpty() || words[0] != QLatin1String("done")) return std::nullopt;
  return words.mid(1).join(u' ');
}

// The dark theme, chosen in the program's general settings; true when every step was there.
bool devPanelChooseDark(const PanelDesk& desk) {
  return desk.act(QStringLiteral("^General settings$")) && desk.act(QStringLiteral("^Theme$")) &&
         desk.act(QStringLiteral("^Dark$")) && desk.act(QStringLiteral("^Back$"));
}

// The window's settled picture, once there is one.
QImage devPanelSettledNow(const PanelDesk& desk, QString& window, const QString& file) {
  QImage shot;
  spinUntil(
      [&] {
        window = desk.visibleWindow();
        shot = desk.settled(window, file);
        return !shot.isNull();
      },
      30000);
  return shot;
}

// The pixels (every other one) of the seeded Markdown notice's picture, the panel's
// "/assets/notice.png": its dusk-blue gradient, which neither theme's page has.
int devPanelNoticePicture(const QImage& shot) {
  int count = 0;
  for (int y = 0; y < shot.height(); y += 2) {
    for (int x = 0; x < shot.width(); x += 2) {
      const QColor c = shot.pixelColor(x, y);
      if (c.red() >= 28 && c.red() <= 92 && c.green() >= 58 && c.green() <= 142 && c.blue() >= 138 && c.blue() <= 232 &&
          c.blue() - c.red() >= 50)
        ++count;
    }
  }
  return count;
}

// The name of the control with the keyboard, as a screen reader reads it; empty when none.
QString devPanelFocused(const PanelDesk& desk) {
  const QStringList words = desk.reader(QStringLiteral("."), QStringLiteral("focused"), 3);
  if (words.isEmpty() || words[0] != QLatin1String("done")) return {};
  return words.mid(1).join(u' ');
}

// Presses `key` until the control with the keyboard is named like `pattern`, `times` at most;
// the names passed on the way are added to `passed`.
bool devPanelKeyTo(const PanelDesk& desk, const QString& key, const QString& pattern, QStringList& passed, int times = 40) {
  const QRegularExpression wanted(pattern);
  for (int i = 0; i < times; ++i) {
    desk.xdotool({"key", key});
    const QString now = devPanelFocused(desk);
    passed << now;
    if (wanted.match(now).hasMatch()) return true;
  }
  return false;
}

}  // namespace

// The demo account by keys alone, as a keyboard user goes: sign-in, Buy plans from the sidebar
// by arrows, a plan, Buy now, the purchase sheet's order, and Pay on the order.
TEST_F(DevPanelX11, KeyboardOnlyFromSignInThroughBuyPlansToAnOrder) {
  ASSERT_NO_FATAL_FAILURE(begin(veldra::ThemeMode::light));
  const QStringList demo = run.demoSignIn();
  ASSERT_EQ(demo.size(), 2) << run.said().toStdString();
  ASSERT_TRUE(veldra::test::typePanelSignIn(desk, *program, window, demo[0], demo[1])) << program->output().toStdString();
  ASSERT_NO_FATAL_FAILURE(atHome());
  desk.xdotool({"windowfocus", "--sync", window});
  QStringList passed;
  // Tab comes round to the sidebar's current destination; Down twice is Buy plans.
  ASSERT_TRUE(devPanelKeyTo(desk, QStringLiteral("Tab"), QStringLiteral("^Dashboard$"), passed))
      << passed.join(u',').toStdString();
  ASSERT_TRUE(devPanelKeyTo(desk, QStringLiteral("Down"), QStringLiteral("^Buy plans$"), passed, 4))
      << passed.join(u',').toStdString();
  desk.xdotool({"key", "Return"});
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^Standard$"))) << program->output().toStdString();
  // The plan, then Buy now: each a Tab stop of the page, pressed by Return or Space.
  ASSERT_TRUE(devPanelKeyTo(desk, QStringLiteral("Tab"), QStringLiteral("^Standard$"), passed))
      << passed.join(u',').toStdString();
  desk.xdotool({"key", "space"});
  // The page shows the choice anew; the keyboard stays on the plan, not on the caption bar.
  EXPECT_TRUE(spinUntil([&] { return devPanelFocused(desk) == QLatin1String("Standard"); }, 5000)) << devPanelFocused(desk).toStdString();
  ASSERT_TRUE(devPanelKeyTo(desk, QStringLiteral("Tab"), QStringLiteral("^Buy now$"), passed))
      << passed.join(u',').toStdString();
  devPanelShootWide(desk, window, QStringLiteral("kbd_shop_light"));
  desk.xdotool({"key", "Return"});
  // The purchase sheet takes the keyboard; its order button is a stop of it.
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^Confirm order"))) << program->output().toStdString();
  ASSERT_TRUE(devPanelKeyTo(desk, QStringLiteral("Tab"), QStringLiteral("^Confirm order"), passed))
      << passed.join(u',').toStdString();
  devPanelShootWide(desk, window, QStringLiteral("kbd_purchase_light"));
  desk.xdotool({"key", "Return"});
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^Awaiting payment$"))) << program->output().toStdString();
  // The order takes the keyboard: its first stop is its sheet's Close (named as the caption bar's
  // Close), so the next Tab must be the order's own refresh, not the caption bar or the sidebar.
  EXPECT_TRUE(spinUntil([&] { return devPanelFocused(desk) == QLatin1String("Close"); }, 10000)) << devPanelFocused(desk).toStdString();
  devPanelShootWide(desk, window, QStringLiteral("kbd_order_entry_light"));
  desk.xdotool({"key", "Tab"});
  EXPECT_EQ(devPanelFocused(desk), QStringLiteral("Refresh payment status")) << "the keyboard is not inside the order";
  ASSERT_TRUE(devPanelKeyTo(desk, QStringLiteral("Tab"), QStringLiteral("^Pay "), passed))
      << passed.join(u',').toStdString();
  devPanelShootWide(desk, window, QStringLiteral("kbd_order_light"));
  desk.xdotool({"key", "Return"});
  // The gateway's page goes to the system's opener: the order was made and Pay pressed.
  EXPECT_TRUE(spinUntil(
      [&] {
        for (const QString& url : desk.opened()) {
          if (url.startsWith(run.origin() + QStringLiteral("/pay/"))) return true;
        }
        return false;
      },
      15000))
      << desk.opened().join(u',').toStdString();
  // No stop on the way was one a screen reader cannot name (a nameless one is read by its role
  // and the first name inside it).
  for (const QString& stop : passed) {
    EXPECT_FALSE(stop.isEmpty() || (stop.startsWith(u'<') && stop.endsWith(u'>'))) << passed.join(u',').toStdString();
  }
  program->stop();
}

namespace {

// The push buttons a screen reader finds named `name` (AT-SPI), shown or not: the tree as
// atspi_tree.py prints it.
int devPanelButtonsNamed(const PanelDesk& desk, const QString& name) {
  QProcess dump;
  dump.setProcessEnvironment(desk.environment(QProcessEnvironment::systemEnvironment()));
  const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
  dump.start(python, {QStringLiteral(VELDRA_SOURCE_DIR "/app/tests/shell/atspi_tree.py"), "VELDRA", "20"});
  if (!dump.waitForFinished(60000)) dump.kill();
  int n = 0;
  for (const QString& line : QString::fromUtf8(dump.readAllStandardOutput()).split(u'\n')) {
    const QStringList cells = line.trimmed().split(QStringLiteral(" | "));
    if (cells.size() >= 2 && cells[0] == QLatin1String("push button") && cells[1] == name) ++n;
  }
  return n;
}

// General settings from the navigation by keys: Tab to its first destination, `along` (the
// sidebar's Down, the dock's Right) to General settings, Return; true once the page shows.
bool devPanelToGeneralSettings(const PanelDesk& desk, const QString& along, QStringList& passed) {
  if (!devPanelKeyTo(desk, QStringLiteral("Tab"), QStringLiteral("^Dashboard$"), passed) ||
      !devPanelKeyTo(desk, along, QStringLiteral("^General settings$"), passed, 4))
    return false;
  desk.xdotool({"key", "Return"});
  return devPanelShows(desk, QStringLiteral("^Theme$"));
}

}  // namespace

// Keys alone through a live language change and a resize with a page open: the language chosen
// from General settings' menu leaves the keyboard on the Language row of the page built anew in
// Russian; the Theme page opened from its row keeps the keyboard where it was when the window
// narrows to the phone layout (the page opens again on the window's navigator), and Escape gives
// it back to the Theme row. The navigation not shown is no node for a screen reader.
TEST_F(DevPanelX11, TheKeyboardStaysWhereItWasThroughALanguageChangeAndAResize) {
  ASSERT_NO_FATAL_FAILURE(demoAtHome(veldra::ThemeMode::light));
  desk.xdotool({"windowfocus", "--sync", window});
  // One destination of each name: the sidebar's row, no hidden dock slot beside it.
  EXPECT_EQ(devPanelButtonsNamed(desk, QStringLiteral("Node list")), 1);
  QStringList passed;
  ASSERT_TRUE(devPanelToGeneralSettings(desk, QStringLiteral("Down"), passed)) << passed.join(u',').toStdString();
  ASSERT_TRUE(devPanelKeyTo(desk, QStringLiteral("Tab"), QStringLiteral("^Language$"), passed)) << passed.join(u',').toStdString();
  desk.xdotool({"key", "Return"});
  ASSERT_TRUE(devPanelKeyTo(desk, QStringLiteral("Down"), QStringLiteral("^Russian$"), passed, 12)) << passed.join(u',').toStdString();
  desk.xdotool({"key", "Return"});
  // The page is built again in Russian; the keyboard is back on its Language row.
  EXPECT_TRUE(spinUntil([&] { return devPanelFocused(desk) == QStringLiteral("Язык"); }, 15000)) << devPanelFocused(desk).toStdString();
  devPanelShootWide(desk, window, QStringLiteral("kbd_language_ru"));
  ASSERT_TRUE(devPanelKeyTo(desk, QStringLiteral("Tab"), QStringLiteral("^Тема$"), passed)) << passed.join(u',').toStdString();
  desk.xdotool({"key", "Return"});
  // The Theme page takes the keyboard.
  QString inPage;
  ASSERT_TRUE(spinUntil(
      [&] {
        inPage = devPanelFocused(desk);
        return !inPage.isEmpty() && inPage != QStringLiteral("Тема");
      },
      15000));
  devPanelShootWide(desk, window, QStringLiteral("kbd_theme_page_ru"));
  desk.xdotool({"windowsize", window, "400", "800"});
  EXPECT_TRUE(spinUntil([&] { return devPanelFocused(desk) == inPage; }, 15000))
      << "at 400: " << devPanelFocused(desk).toStdString() << ", was " << inPage.toStdString();
  EXPECT_EQ(desk.settled(window, devPanelShot(QStringLiteral("kbd_theme_page_ru"), QSize(400, 800))).size(), QSize(400, 800));
  desk.xdotool({"key", "Escape"});
  EXPECT_TRUE(spinUntil([&] { return devPanelFocused(desk) == QStringLiteral("Тема"); }, 15000)) << devPanelFocused(desk).toStdString();
  EXPECT_EQ(desk.settled(window, devPanelShot(QStringLiteral("kbd_theme_row_ru"), QSize(400, 800))).size(), QSize(400, 800));
  // One destination of each name: the dock's slot, no hidden sidebar row beside it.
  EXPECT_EQ(devPanelButtonsNamed(desk, QStringLiteral("Список узлов")), 1);
  program->stop();
}

// By pointer: the Theme page opened beside the sidebar, then Dashboard in the sidebar, then the
// phone width: the dashboard stays on screen, with no Theme page over it; the Theme page is
// there again once General settings is chosen in the dock, and stays across the widening.
// Pictures devpanel_other_page_*.png.
TEST_F(DevPanelX11, APageOfAnotherDestinationStaysWithItWhenTheWindowNarrows) {
  ASSERT_NO_FATAL_FAILURE(demoAtHome(veldra::ThemeMode::light));
  const auto click = [&](const QString& pattern) {
    const std::optional<QPoint> at = desk.centre(pattern);
    if (!at) return false;
    desk.xdotool({"mousemove", QString::number(at->x()), QString::number(at->y())});
    desk.xdotool({"click", "1"});
    return true;
  };
  const QString themePage = QStringLiteral("^Dark$");
  ASSERT_TRUE(click(QStringLiteral("^General settings$")));
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^My account$")));
  ASSERT_TRUE(click(QStringLiteral("^Theme$")));
  ASSERT_TRUE(devPanelShows(desk, themePage));
  devPanelShootWide(desk, window, QStringLiteral("other_page_theme"));
  ASSERT_TRUE(click(QStringLiteral("^Dashboard$")));
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^My plan$")));
  ASSERT_TRUE(desk.act(themePage, QStringLiteral("absent"), 10));
  devPanelShootWide(desk, window, QStringLiteral("other_page_dashboard"));

  desk.xdotool({"windowsize", window, "400", "800"});
  const QSize narrow(400, 800);
  EXPECT_EQ(desk.settled(window, devPanelShot(QStringLiteral("other_page_dashboard"), narrow)).size(), narrow);
  EXPECT_TRUE(devPanelShows(desk, QStringLiteral("^My plan$")));
  EXPECT_TRUE(desk.act(themePage, QStringLiteral("absent"), 10)) << "no Theme page over the dashboard";
  EXPECT_TRUE(desk.act(QStringLiteral("^Back$"), QStringLiteral("absent"), 10)) << "nothing to go back from";

  ASSERT_TRUE(click(QStringLiteral("^General settings$")));
  EXPECT_TRUE(devPanelShows(desk, themePage)) << "kept for General settings";
  EXPECT_EQ(desk.settled(window, devPanelShot(QStringLiteral("other_page_theme"), narrow)).size(), narrow);
  desk.xdotool({"windowsize", window, "1280", "800"});
  EXPECT_TRUE(devPanelShows(desk, themePage)) << "open across the widening";
  devPanelShootWide(desk, window, QStringLiteral("other_page_theme_again"));
  EXPECT_TRUE(desk.act(QStringLiteral("^Back$")));
  EXPECT_TRUE(devPanelShows(desk, QStringLiteral("^My account$")));
  EXPECT_TRUE(desk.act(themePage, QStringLiteral("absent"), 10));
  program->stop();
}

// System settings → About by keys, at the phone width in the dark theme: "Check for updates"
// by Return (the screen builds itself again while the check runs), its answer an alert, Return
// on its Confirm: the keyboard is back on "Check for updates", not on the page's back arrow.
TEST_F(DevPanelX11, AfterTheUpdateAlertTheKeyboardIsBackOnCheckForUpdates) {
  ASSERT_NO_FATAL_FAILURE(demoAtHome(veldra::ThemeMode::dark));
  desk.xdotool({"windowsize", window, "400", "800"});
  desk.xdotool({"windowfocus", "--sync", window});
  QStringList passed;
  ASSERT_TRUE(devPanelToGeneralSettings(desk, QStringLiteral("Right"), passed)) << passed.join(u',').toStdString();
  for (const char* row : {"^System settings$", "^About$", "^Check for updates$"}) {
    ASSERT_TRUE(devPanelKeyTo(desk, QStringLiteral("Tab"), QString::fromLatin1(row), passed)) << passed.join(u',').toStdString();
    desk.xdotool({"key", "Return"});
  }
  ASSERT_TRUE(spinUntil([&] { return devPanelFocused(desk) == QStringLiteral("Confirm"); }, 15000))
      << devPanelFocused(desk).toStdString();
  EXPECT_EQ(desk.settled(window, devPanelShot(QStringLiteral("kbd_update_alert_dark"), QSize(400, 800))).size(), QSize(400, 800));
  desk.xdotool({"key", "Return"});
  EXPECT_TRUE(spinUntil([&] { return devPanelFocused(desk) == QStringLiteral("Check for updates"); }, 15000))
      << devPanelFocused(desk).toStdString();
  EXPECT_EQ(desk.settled(window, devPanelShot(QStringLiteral("kbd_update_back_dark"), QSize(400, 800))).size(), QSize(400, 800));
  program->stop();
}

// From a new account to a proxied request, as a new user goes after `make run`.
TEST_F(DevPanelX11, RegisterSignInBuyWithTheCouponAndProxyARequest) {
  ASSERT_NO_FATAL_FAILURE(begin(veldra::ThemeMode::light));
  EXPECT_TRUE(run.said().contains(run.origin())) << run.said().toStdString();
  devPanelShoot(desk, window, QStringLiteral("signin_light"));

  // Register: until the panel's start has finished, Register does nothing; press until the form
  // is there. The form opens with the e-mail field focused; the code comes from the panel's file.
  const QString email = QStringLiteral("newcomer@veldra.dev");
  const QString password = QStringLiteral("first-pass-1");
  bool opened = false;
  for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
    ASSERT_TRUE(desk.act(QStringLiteral("^Register$")));
    opened = devPanelShows(desk, QStringLiteral("^Invitation code$"), 3);
  }
  ASSERT_TRUE(opened) << program->output().toStdString();
  desk.xdotool({"windowfocus", "--sync", window});
  devPanelType(desk, email);
  ASSERT_TRUE(desk.act(QStringLiteral("^Send$")));
  const QString code = run.emailCode(email);
  ASSERT_EQ(code.size(), 6) << "no code in " << run.dataFolder().toStdString() << "/email-codes.txt";
  // Send counts down (no stop while it does): the code, the password, its eye, the confirmation,
  // its eye, the invitation code, the terms box.
  desk.xdotool({"key", "Tab"});
  devPanelType(desk, code);
  desk.xdotool({"key", "Tab"});
  devPanelType(desk, password);
  desk.xdotool({"key", "Tab", "Tab"});
  devPanelType(desk, password);
  desk.xdotool({"key", "Tab", "Tab", "Tab", "space"});
  devPanelShootWide(desk, window, QStringLiteral("register_light"));
  desk.xdotool({"key", "Tab", "Tab", "Return"});  // the terms link, Register
  ASSERT_TRUE(program->waitFor(QStringLiteral("panel gate: home"), 20000)) << program->output().toStdString();
  home();
  // A new account has no plan: the guidance alone.
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^No plan yet$"))) << program->output().toStdString();
  devPanelShoot(desk, window, QStringLiteral("noplan_light"));

  // Sign out from the account page, and in again with the new account.
  ASSERT_TRUE(desk.act(QStringLiteral("^General settings$")));
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^My account$")));
  devPanelShoot(desk, window, QStringLiteral("account_light"));
  ASSERT_TRUE(devPanelSignOut(desk, *program, window, QStringLiteral("signout_light")))
      << program->output().toStdString();
  ASSERT_TRUE(desk.act(QStringLiteral("^Email$"), QStringLiteral("focus")));
  ASSERT_TRUE(veldra::test::typePanelSignIn(desk, *program, window, email, password))
      << program->output().toStdString();
  // Signed in again on the page the user left; the home still has no plan.
  ASSERT_TRUE(desk.act(QStringLiteral("^Dashboard$")));
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^No plan yet$"))) << program->output().toStdString();

  // Buy "Standard" with the coupon and pay at the development gateway.
  ASSERT_TRUE(desk.act(QStringLiteral("^Buy plans$")));
  ASSERT_TRUE(desk.act(QStringLiteral("^Standard$")));
  ASSERT_TRUE(desk.act(QStringLiteral("^Buy now$")));
  ASSERT_TRUE(desk.act(QStringLiteral("(?i)coupon"), QStringLiteral("focus")));
  devPanelType(desk, QStringLiteral("WELCOME10"));
  ASSERT_TRUE(desk.act(QStringLiteral("^Verify$")));
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^Coupon verified$"))) << program->output().toStdString();
  // 10 % of USD 19.90.
  EXPECT_TRUE(devPanelShows(desk, QStringLiteral("^Confirm order +USD 17\\.91$"), 5));
  devPanelShootWide(desk, window, QStringLiteral("coupon_light"));
  ASSERT_TRUE(desk.act(QStringLiteral("^Confirm order")));
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^Development gateway"))) << program->output().toStdString();
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^Awaiting payment$"), 5));
  ASSERT_TRUE(desk.act(QStringLiteral("^Pay ")));
  // The program hands the gateway's page to the system's opener; the test opens it as a browser.
  QString page;
  ASSERT_TRUE(spinUntil(
      [&] {
        for (const QString& url : desk.opened()) {
          if (url.startsWith(run.origin() + QStringLiteral("/pay/"))) page = url;
        }
        return !page.isEmpty();
      },
      15000))
      << desk.opened().join(u',').toStdString();
  devPanelShootWide(desk, window, QStringLiteral("order_light"));
  const DevPanelRun::Page paid = run.fetch(page);
  EXPECT_EQ(paid.status, 200);
  EXPECT_TRUE(paid.body.contains(QStringLiteral("Payment received"))) << paid.body.toStdString();
  // The order page asks every 5 s: the success view within one poll (and the reader's delay).
  QElapsedTimer polled;
  polled.start();
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^Subscription activated$"), 20)) << program->output().toStdString();
  EXPECT_LT(polled.elapsed(), 8000);
  devPanelShootWide(desk, window, QStringLiteral("paid_light"));
  ASSERT_TRUE(desk.act(QStringLiteral("^Done$")));

  // The home shows the plan card; the managed profile's nodes reach the core.
  ASSERT_TRUE(desk.act(QStringLiteral("^Dashboard$")));
  ASSERT_TRUE(program->waitFor(QStringLiteral("panel home: currentOutbound,outboundMode,profiles"), 30000))
      << program->output().toStdString();
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^My plan$")));
  EXPECT_TRUE(program->output().contains(QStringLiteral("setup ===> VELDRA"))) << "the managed profile is the core's\n"
                                                                               << program->output().toStdString();
  devPanelShoot(desk, window, QStringLiteral("plan_light"));
  ASSERT_TRUE(desk.act(QStringLiteral("^Node list$")));
  for (const char* node : {"^Tokyo 01$", "^Singapore 01$", "^Frankfurt 01$", "^Local SOCKS$"}) {
    EXPECT_TRUE(devPanelShows(desk, QString::fromLatin1(node))) << node;
  }
  devPanelShoot(desk, window, QStringLiteral("nodes_light"));

  // The run control, by keys.
  const quint16 mixed = devPanelRunByKeys(desk, *program);
  ASSERT_NE(mixed, 0) << program->output().toStdString();

  // A request through the mixed port to a local HTTP server.
  veldra::test::TrafficProgramOrigin origin;
  QTcpSocket client;
  QByteArray answer;
  QObject::connect(&client, &QTcpSocket::readyRead, [&] { answer += client.readAll(); });
  client.connectToHost(QHostAddress::LocalHost, mixed);
  ASSERT_TRUE(client.waitForConnected(5000));
  const QByteArray target = "127.0.0.1:" + QByteArray::number(origin.port());
  client.write("GET http://" + target + "/hello HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
  ASSERT_TRUE(spinUntil([&] { return answer.endsWith("\r\n\r\nok"); }, 10000)) << answer.toStdString();
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
  client.disconnectFromHost();
  EXPECT_TRUE(program->waitFor(QStringLiteral("--> ") + QString::fromLatin1(target), 10000))
      << program->output().toStdString();

  // The connections page, from the counters card the user adds to the dashboard: the request
  // is listed. Its rows are painted (the pictures show them); the wide page's filter offers the
  // rule it matched, and neither form shows the empty list's text.
  ASSERT_TRUE(desk.act(QStringLiteral("^Edit dashboard$")));
  ASSERT_TRUE(desk.act(QStringLiteral("^Add Connection stats$")));
  ASSERT_TRUE(desk.act(QStringLiteral("^Done$")));
  ASSERT_TRUE(program->waitFor(QStringLiteral("panel home: currentOutbound,outboundMode,profiles,connectionStats")))
      << program->output().toStdString();
  const auto requests = [&](const QString& name, QSize size) {
    desk.xdotool({"windowsize", window, QString::number(size.width()), QString::number(size.height())});
    EXPECT_TRUE(desk.act(QStringLiteral("^Recent requests$"))) << name.toStdString();
    const QString shown = size.width() == 1280 ? QStringLiteral("^IP-CIDR$") : QStringLiteral("^Search$");
    EXPECT_TRUE(devPanelShows(desk, shown)) << name.toStdString() << "\n" << program->output().toStdString();
    EXPECT_TRUE(desk.act(QStringLiteral("^No Requests yet$"), QStringLiteral("absent"), 5));
    EXPECT_EQ(desk.settled(window, devPanelShot(name, size)).size(), size);
    desk.xdotool({"key", "Escape"});
    EXPECT_TRUE(desk.act(shown, QStringLiteral("absent"), 10)) << "closed";
  };
  requests(QStringLiteral("requests_light"), QSize(1280, 800));
  requests(QStringLiteral("requests_light"), QSize(400, 800));
  desk.xdotool({"windowsize", window, "1280", "800"});

  // The dark theme, chosen in the program, on the same pages.
  ASSERT_TRUE(devPanelChooseDark(desk));
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^My account$")));
  devPanelShoot(desk, window, QStringLiteral("account_dark"));
  ASSERT_TRUE(desk.act(QStringLiteral("^Dashboard$")));
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^My plan$")));
  devPanelShoot(desk, window, QStringLiteral("plan_dark"));
  ASSERT_TRUE(desk.act(QStringLiteral("^Node list$")));
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^Tokyo 01$")));
  devPanelShoot(desk, window, QStringLiteral("nodes_dark"));
  ASSERT_TRUE(desk.act(QStringLiteral("^Dashboard$")));
  requests(QStringLiteral("requests_dark"), QSize(1280, 800));
  requests(QStringLiteral("requests_dark"), QSize(400, 800));
  program->stop();
}

// The demo account: a node picked on the nodes page shows on the status card; the account
// details; a password change after which the old password is refused and the new one signs in;
// sign-out back to the sign-in page with the remembered e-mail.
TEST_F(DevPanelX11, NodePickAccountDetailsPasswordChangeAndSignOut) {
  ASSERT_NO_FATAL_FAILURE(begin(veldra::ThemeMode::dark));
  devPanelShoot(desk, window, QStringLiteral("signin_dark"));

  // Sign in with "Remember password" on: the e-mail field has the keyboard; the box is three
  // stops on (the password, its eye), the password two back.
  const QStringList demo = run.demoSignIn();
  ASSERT_EQ(demo.size(), 2) << run.said().toStdString();
  const QString email = demo[0];
  const QString oldPassword = demo[1];
  const QString newPassword = QStringLiteral("second-pass-2");
  desk.xdotool({"windowfocus", "--sync", window});
  devPanelType(desk, email);
  desk.xdotool({"key", "Tab", "Tab", "Tab", "space", "shift+Tab", "shift+Tab"});
  devPanelType(desk, oldPassword);
  bool home = false;
  for (int attempt = 0; attempt < 20 && !home; ++attempt) {
    desk.xdotool({"key", "Return"});
    home = program->waitFor(QStringLiteral("panel gate: home"), 1500);
  }
  ASSERT_TRUE(home) << program->output().toStdString();
  ASSERT_NO_FATAL_FAILURE(atHome());

  // The status card names the node picked on the nodes page: its name line changes.
  const std::optional<QPoint> badge = desk.centre(QStringLiteral("^Retry$"));
  ASSERT_TRUE(badge) << program->output().toStdString();
  const QRect nameLine(badge->x() + 30, badge->y() - 22, 320, 44);
  const QImage before = desk.settled(window, devPanelShot(QStringLiteral("status_before_dark"), QSize(1280, 800)));
  ASSERT_TRUE(desk.act(QStringLiteral("^Node list$")));
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^Frankfurt 01$"))) << program->output().toStdString();
  ASSERT_TRUE(desk.act(QStringLiteral("^Frankfurt 01$")));
  ASSERT_TRUE(program->waitFor(QStringLiteral("proxy selected: Proxy -> Frankfurt 01"), 15000))
      << program->output().toStdString();
  devPanelShoot(desk, window, QStringLiteral("nodes_picked_dark"));
  ASSERT_TRUE(desk.act(QStringLiteral("^Dashboard$")));
  const QImage after =
      desk.settledChange(window, devPanelShot(QStringLiteral("status_after_dark"), QSize(1280, 800)), before, nameLine);
  EXPECT_NE(after.copy(nameLine), before.copy(nameLine)) << "the status card follows the pick";
  devPanelShoot(desk, window, QStringLiteral("status_after_dark"));

  // The account details: the panel's figures of the demo account.
  ASSERT_TRUE(desk.act(QStringLiteral("^General settings$")));
  ASSERT_TRUE(desk.act(QStringLiteral("^My account$")));
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^Change password$"))) << program->output().toStdString();
  EXPECT_TRUE(devPanelShows(desk, QLatin1Char('^') + QRegularExpression::escape(email) + QLatin1Char('$'), 5));
  EXPECT_TRUE(devPanelShows(desk, QStringLiteral("^Standard$"), 5));
  EXPECT_TRUE(devPanelShows(desk, QStringLiteral(" / 300\\.00 GB$"), 5));
  devPanelShootWide(desk, window, QStringLiteral("account_details_dark"));

  // Change the password: the form opens with its close button focused; the current password,
  // the new one and its confirmation are a field and an eye each.
  ASSERT_TRUE(desk.act(QStringLiteral("^Change password$")));
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^Save changes$"))) << program->output().toStdString();
  desk.xdotool({"windowfocus", "--sync", window});
  desk.xdotool({"key", "Tab"});
  devPanelType(desk, oldPassword);
  desk.xdotool({"key", "Tab", "Tab"});
  devPanelType(desk, newPassword);
  desk.xdotool({"key", "Tab", "Tab"});
  devPanelType(desk, newPassword);
  devPanelShootWide(desk, window, QStringLiteral("change_password_dark"));
  desk.xdotool({"key", "Return"});  // the confirmation's "done" submits
  ASSERT_TRUE(program->waitFor(QStringLiteral("banner: Password changed"), 15000)) << program->output().toStdString();
  devPanelShootWide(desk, window, QStringLiteral("password_changed_dark"));
  desk.xdotool({"key", "Escape"});

  // Sign out: the sign-in page offers the remembered e-mail.
  ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^Sign out$"))) << program->output().toStdString();
  ASSERT_TRUE(devPanelSignOut(desk, *program, window, QStringLiteral("signout_dark")))
      << program->output().toStdString();
  const std::optional<QString> remembered = devPanelFieldText(desk, QStringLiteral("^Email$"));
  ASSERT_TRUE(remembered) << program->output().toStdString();
  EXPECT_EQ(*remembered, email);
  devPanelShoot(desk, window, QStringLiteral("signin_remembered_dark"));

  // The old password is refused, the new one signs in.
  const auto signInWith = [&](const QString& password) {
    EXPECT_TRUE(desk.act(QStringLiteral("^Email$"), QStringLiteral("focus")));
    desk.xdotool({"key", "Return"});  // on to the password
    desk.xdotool({"key", "ctrl+a"});
    devPanelType(desk, password);
    desk.xdotool({"key", "Return"});
  };
  signInWith(oldPassword);
  const bool refused = devPanelShows(desk, QStringLiteral("^Incorrect email or password$"));  // the panel's words
  devPanelShoot(desk, window, QStringLiteral("signin_refused_dark"));
  ASSERT_TRUE(refused) << program->output().toStdString();
  const qsizetype homes = program->output().count(QStringLiteral("panel gate: home"));
  signInWith(newPassword);
  ASSERT_TRUE(spinUntil([&] { return program->output().count(QStringLiteral("panel gate: home")) > homes; }, 20000))
      << program->output().toStdString();
  program->stop();
}

// The demo account: the announcements page shows both seeded notices, the Markdown one with the
// picture the panel serves drawn, light and dark; seen, the bell's unread mark is gone.
TEST_F(DevPanelX11, AnnouncementsShowBothNoticesWithThePanelsPicture) {
  ASSERT_NO_FATAL_FAILURE(demoAtHome(veldra::ThemeMode::light));

  // Both notices at both widths, with the Markdown one's texts and picture.
  const auto notices = [&](const QString& tag) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      SCOPED_TRACE(size.width());
      window = desk.visibleWindow();
      desk.xdotool({"windowsize", window, QString::number(size.width()), QString::number(size.height())});
      const QString bell = QStringLiteral("^(Unread announcements|Announcements)$");
      ASSERT_TRUE(desk.act(bell)) << program->output().toStdString();
      ASSERT_TRUE(devPanelShows(desk, QStringLiteral("^Scheduled maintenance$"))) << program->output().toStdString();
      for (const char* text : {"^Welcome to VELDRA$", "^Welcome to the development panel$", "on your machine", "WELCOME10",
                               "Development gateway", "email-codes\\.txt", "Connections drop for about a minute"}) {
        EXPECT_TRUE(devPanelShows(desk, QString::fromLatin1(text), 5)) << text;
      }
      QImage shot;
      EXPECT_TRUE(spinUntil(
          [&] {
            window = desk.visibleWindow();
            shot = desk.grab(window, devPanelShot(QStringLiteral("notices_probe"), size));
            return devPanelNoticePicture(shot) > (size.width() == 1280 ? 8000 : 4000);
          },
          15000))
          << "the notice's picture is drawn: " << devPanelNoticePicture(shot);
      EXPECT_EQ(devPanelSettledNow(desk, window, devPanelShot(QStringLiteral("notices_") + tag, size)).size(), size);
      // Escape goes back to home, where the mark is gone: the notices were seen.
      desk.xdotool({"windowfocus", "--sync", window});
      desk.xdotool({"key", "Escape"});
      EXPECT_TRUE(desk.act(QStringLiteral("^Scheduled maintenance$"), QStringLiteral("absent"), 10)) << "Escape closes the page";
      EXPECT_TRUE(desk.act(QStringLiteral("^Unread announcements$"), QStringLiteral("absent"), 10));
    }
    desk.xdotool({"windowsize", desk.visibleWindow(), "1280", "800"});
  };
  notices(QStringLiteral("light"));

  // The dark theme, chosen in the program, on the same page.
  ASSERT_TRUE(devPanelChooseDark(desk));
  ASSERT_TRUE(desk.act(QStringLiteral("^Dashboard$")));
  notices(QStringLiteral("dark"));
  program->stop();
}

// The demo account's every destination, each sheet the account page opens and the
// announcements, at 1280, 720 and 400 px wide, light and then dark: each shows its own content
// at each width (pictures: tests/panel/devpanel_tour_<page>_<theme>_<width>x800.png).
TEST_F(DevPanelX11, EveryPageShowsItsContentAtThreeWidthsLightAndDark) {
  ASSERT_NO_FATAL_FAILURE(demoAtHome(veldra::ThemeMode::light));

  // Each stop: the presses that reach it (from the one before), what it shows, and whether it
  // is a sheet or page over a destination (closed by Escape before the next stop).
  struct Stop {
    const char* name;
    QStringList presses;
    const char* shows;
    bool over = false;
  };
  const QString settings = QStringLiteral("^General settings$");
  const std::vector<Stop> stops{
      {"dashboard", {QStringLiteral("^Dashboard$")}, "^My plan$"},
      {"announcements", {QStringLiteral("^(Unread announcements|Announcements)$")}, "^Scheduled maintenance$", true},
      {"nodes", {QStringLiteral("^Node list$")}, "^Tokyo 01$"},
      {"shop", {QStringLiteral("^Buy plans$")}, "^Buy now$"},
      {"account", {settings}, "^My account$"},
      {"account_details", {settings, QStringLiteral("^My account$")}, "^Change password$", true},
      {"orders", {settings, QStringLiteral("^Orders$")}, "^No data$", true},
      {"invite", {settings, QStringLiteral("^Invite friends$")}, "VELDRADEMO", true},
      {"system_settings", {settings, QStringLiteral("^System settings$")}, "^Minimize on exit$", true},
  };
  const auto tour = [&](const QString& theme) {
    for (const int width : {1280, 720, 400}) {
      const QSize size(width, 800);
      window = desk.visibleWindow();
      desk.xdotool({"windowsize", window, QString::number(width), "800"});
      for (const Stop& stop : stops) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(stop.name), theme).arg(width).toStdString());
        bool reached = true;
        for (const QString& press : stop.presses) reached = reached && desk.act(press);
        EXPECT_TRUE(reached) << program->output().toStdString();
        EXPECT_TRUE(devPanelShows(desk, QString::fromLatin1(stop.shows))) << program->output().toStdString();
        // On a narrow window the shop's footer stands above the dock, not under it.
        if (width == 400 && QLatin1String(stop.name) == QLatin1String("shop")) {
          const std::optional<QPoint> buy = desk.centre(QStringLiteral("^Buy now$"));
          const std::optional<QPoint> dock = desk.centre(QStringLiteral("^Dashboard$"));
          ASSERT_TRUE(buy && dock);
          EXPECT_LT(buy->y(), dock->y() - 40) << "Buy now at " << buy->y() << ", the dock's row at " << dock->y();
        }
        const QString name = QStringLiteral("tour_%1_%2").arg(QLatin1String(stop.name), theme);
        EXPECT_EQ(devPanelSettledNow(desk, window, devPanelShot(name, size)).size(), size);
        // Escape at a destination's root would leave it (and hide the window): only over one.
        if (stop.over && reached) {
          desk.xdotool({"windowfocus", "--sync", window});
          desk.xdotool({"key", "Escape"});
          EXPECT_TRUE(desk.act(QString::fromLatin1(stop.shows), QStringLiteral("absent"), 10)) << "Escape closes it";
        }
      }
    }
    desk.xdotool({"windowsize", desk.visibleWindow(), "1280", "800"});
  };
  tour(QStringLiteral("light"));
  ASSERT_TRUE(devPanelChooseDark(desk));
  tour(QStringLiteral("dark"));
  program->stop();
}

namespace {

// The development core the program started (its child), 0 when there is none.
qint64 coreChildOf(qint64 parent) {
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(stat.readAll());
    const qsizetype close = text.lastIndexOf(u')');
    if (!text.mid(text.indexOf(u'(') + 1).startsWith(QStringLiteral("VELDRACore"))) continue;
    if (text.mid(close + 2).split(u' ').value(1).toLongLong() == parent) return entry.toLongLong();
  }
  return 0;
}

}  // namespace

// Without its core the program signs in and stays up, and the failure's banner was shown.
// Pictures devpanel_no_core_*.png.
TEST_F(DevPanelX11, WithoutItsCoreTheProgramSignsInAndStaysUp) {
  withoutCore = true;
  ASSERT_NO_FATAL_FAILURE(begin(veldra::ThemeMode::light));
  ASSERT_TRUE(program->waitFor(QStringLiteral("banner: DesktopCoreFailure(start_failed"), 20000))
      << program->output().toStdString();
  const QStringList demo = run.demoSignIn();
  ASSERT_EQ(demo.size(), 2) << run.said().toStdString();
  ASSERT_TRUE(veldra::test::typePanelSignIn(desk, *program, window, demo[0], demo[1]))
      << program->output().toStdString();
  // The home without the core's figures: the managed profile needs the core, so it offers a retry.
  ASSERT_TRUE(program->waitFor(QStringLiteral("home page shown"), 30000)) << program->output().toStdString();
  ASSERT_FALSE(home().isEmpty());
  devPanelShoot(desk, window, QStringLiteral("no_core_home_light"));
  spinUntil([] { return false; }, 10000);
  EXPECT_NE(program->pid(), 0) << "the program is still running\n" << program->output().toStdString();
  EXPECT_FALSE(home().isEmpty()) << "the window is still there\n" << program->output().toStdString();
  program->stop();
}

// The core dies while the proxy runs: the dashboard's run control is back at Start, the mixed
// port is closed, and the core's end was said. Pictures devpanel_core_killed_*.png.
TEST_F(DevPanelX11, AKilledCoreStopsTheRunningProxyOnTheDashboard) {
  ASSERT_NO_FATAL_FAILURE(demoAtHome(veldra::ThemeMode::light));
  const quint16 mixed = devPanelRunByKeys(desk, *program);
  ASSERT_NE(mixed, 0) << program->output().toStdString();
  devPanelShootWide(desk, window, QStringLiteral("core_running_light"));

  const qint64 core = coreChildOf(program->pid());
  ASSERT_NE(core, 0) << program->output().toStdString();
  ASSERT_EQ(::kill(pid_t(core), SIGKILL), 0);
  ASSERT_TRUE(program->waitFor(QStringLiteral("core status disconnected"), 15000)) << program->output().toStdString();
  EXPECT_TRUE(devPanelShows(desk, QStringLiteral("^Start$"))) << "the run control is back at Start\n"
                                                              << program->output().toStdString();
  EXPECT_TRUE(desk.act(QStringLiteral("^Stop$"), QStringLiteral("absent"), 5));
  QTcpSocket probe;
  probe.connectToHost(QHostAddress::LocalHost, mixed);
  EXPECT_FALSE(probe.waitForConnected(1000)) << "nothing listens on the mixed port";
  devPanelShoot(desk, window, QStringLiteral("core_killed_light"));
  program->stop();
}
