// The built program on a private X server and session bus against the local test panel, driven
// as a screen reader drives it (AT-SPI), by keys and by the pointer: a language change reaches
// every screen at once (signed in: the sidebar, the bottom bar, a kept page; signed out: the
// sign-in page's own menu), and a close on a desktop without a tray minimises, says so only
// once the window is back, names the "Minimize on exit" switch and opens it, below the caption
// bar. Pictures of three pages in Russian and Chinese after a live change (build folder,
// tests/panel/language_*.png).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>

#include "base/json.h"
#include "models/config.h"
#include "panel/zavedo_test_panel.h"
#include "support/test_support.h"
#include "tests/shell/panel_desk.h"
#include "tests/shell/panel_program.h"
#include "tests/shell/panel_sign_in.h"

namespace {

using veldra::Json;
using veldra::test::PanelDesk;
using veldra::test::PanelDeskProgram;
using veldra::test::PanelUser;
using veldra::test::spinUntil;
using veldra::test::TestPanel;

bool desktopChildRun() { return !qEnvironmentVariable("VELDRA_PANEL_SHOT_ROLE").isEmpty(); }

QString desktopShot(const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/panel");
  QDir().mkpath(dir);
  return dir + QStringLiteral("/") + name + QStringLiteral(".png");
}

bool shows(const PanelDesk& desk, const QString& pattern, int seconds = 15) { return desk.act(pattern, QStringLiteral("exists"), seconds); }
bool gone(const PanelDesk& desk, const QString& pattern, int seconds = 5) { return desk.act(pattern, QStringLiteral("absent"), seconds); }

// A press as a reader makes it, else a click where the reader says the control is.
bool press(const PanelDesk& desk, const QString& pattern) {
  const PanelDesk::ReaderPress pressed = desk.pressOrLocate(pattern, 15);
  if (pressed.pressed) return true;
  if (!pressed.centre) return false;
  desk.xdotool({"mousemove", QString::number(pressed.centre->x()), QString::number(pressed.centre->y())});
  desk.xdotool({"click", "1"});
  return true;
}

// The language row of General settings, then the entry `entry` (named in the language in use).
bool chooseLanguage(const PanelDesk& desk, const QString& settings, const QString& row, const QString& entry) {
  return press(desk, settings) && press(desk, row) && press(desk, entry);
}

// The window at 1280 × 800, the test panel's account signed in by typing; true once home shows.
bool signedInAt1280(const PanelDesk& desk, PanelDeskProgram& program, const QString& window) {
  desk.xdotool({"windowsize", window, "1280", "800"});
  return program.waitFor(QStringLiteral("panel gate: sign-in")) && veldra::test::typeTestPanelSignIn(desk, program, window) &&
         program.waitFor(QStringLiteral("panel home: "), 20000);
}

const QString kNoticeLine = QStringLiteral("notice: There is no system tray");

}  // namespace

// Signed in, one choice in General settings renames the sidebar and the bottom bar and
// relabels the kept Buy plans page at once; after the sign-out the sign-in page's own menu does
// the same there, without a restart.
// The language menu closes itself on a choice: no Escape follows, as one reaching the home page
// is its back action, which closes (here: minimises) the window.
TEST(PanelDesktopX11, ALanguageChangeReachesEveryScreenAtOnce) {
  if (desktopChildRun()) GTEST_SKIP();
  PanelDesk desk;
  const QString missing = desk.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  TestPanel panel(1);
  panel.setPlans(Json::array({Json{{"id", 1}, {"name", "Pro yearly"}, {"year_price", 9900}}}));
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  PanelUser user;
  user.writeTheme(veldra::ThemeMode::light);
  PanelDeskProgram program(desk, user, folder.program());
  const QString window = desk.visibleWindow();
  ASSERT_FALSE(window.isEmpty());
  ASSERT_TRUE(signedInAt1280(desk, program, window)) << program.output().toStdString();

  // Buy plans is built and kept before the change.
  ASSERT_TRUE(press(desk, QStringLiteral("^Buy plans$"))) << program.output().toStdString();
  ASSERT_TRUE(shows(desk, QStringLiteral("^Buy now$"), 30)) << program.output().toStdString();

  struct Language {
    QString tag, settings, row, entry, shop, buy, dashboard;
  };
  // Each entry is named in the language in use when it is chosen.
  const Language russian{"ru", "^General settings$", "^Language$", "^Russian$", "^Купить тариф$", "^Купить сейчас$", "^Панель$"};
  const Language chinese{"zh", "^Общие настройки$", "^Язык$", "^Упрощённый китайский$", "^购买套餐$", "^立即购买$", "^仪表盘$"};
  for (const Language& l : {russian, chinese}) {
    SCOPED_TRACE(l.tag.toStdString());
    ASSERT_TRUE(chooseLanguage(desk, l.settings, l.row, l.entry)) << program.output().toStdString();
    // The sidebar at once, and no English destination left.
    EXPECT_TRUE(shows(desk, l.shop)) << program.output().toStdString();
    EXPECT_TRUE(gone(desk, QStringLiteral("^Buy plans$")));
    EXPECT_TRUE(gone(desk, QStringLiteral("^Dashboard$")));
    desk.settled(window, desktopShot(QStringLiteral("language_%1_settings_1280x800").arg(l.tag)));
    // The kept shop page speaks the new language too.
    ASSERT_TRUE(press(desk, l.shop)) << program.output().toStdString();
    EXPECT_TRUE(shows(desk, l.buy)) << "the kept page is relabelled";
    EXPECT_TRUE(gone(desk, QStringLiteral("^Buy now$")));
    desk.settled(window, desktopShot(QStringLiteral("language_%1_shop_1280x800").arg(l.tag)));
    ASSERT_TRUE(press(desk, l.dashboard));
    desk.settled(window, desktopShot(QStringLiteral("language_%1_dashboard_1280x800").arg(l.tag)));
    // The bottom bar at a phone's width.
    desk.xdotool({"windowsize", window, "400", "800"});
    EXPECT_TRUE(shows(desk, l.shop)) << "the bottom bar";
    EXPECT_TRUE(gone(desk, QStringLiteral("^Buy plans$")));
    desk.settled(window, desktopShot(QStringLiteral("language_%1_dashboard_400x800").arg(l.tag)));
    desk.xdotool({"windowsize", window, "1280", "800"});
  }
  ASSERT_TRUE(chooseLanguage(desk, QStringLiteral("^常规设置$"), QStringLiteral("^语言$"), QStringLiteral("^英语$")));
  ASSERT_TRUE(shows(desk, QStringLiteral("^Buy plans$")));

  // Signed out: the sign-in page's menu applies at once too.
  ASSERT_TRUE(press(desk, QStringLiteral("^General settings$")));
  ASSERT_TRUE(press(desk, QStringLiteral("^Sign out$"))) << program.output().toStdString();
  // The sign-out asks first; the gate's line from the start does not count.
  ASSERT_TRUE(press(desk, QStringLiteral("^Confirm$"))) << program.output().toStdString();
  ASSERT_TRUE(spinUntil([&] { return program.output().count(QStringLiteral("panel gate: sign-in")) >= 2; }, 20000))
      << program.output().toStdString();
  ASSERT_TRUE(press(desk, QStringLiteral("^English$"))) << program.output().toStdString();
  ASSERT_TRUE(press(desk, QStringLiteral("^Russian$"))) << program.output().toStdString();
  EXPECT_TRUE(shows(desk, QStringLiteral("^Войти$"))) << "the sign-in button, without a restart";
  EXPECT_TRUE(shows(desk, QStringLiteral("^Русский$"))) << "the menu's own button";
  desk.settled(window, desktopShot(QStringLiteral("language_ru_signin_1280x800")));
  // No close happened, so no tray-less notice was shown on the way.
  EXPECT_FALSE(program.output().contains(kNoticeLine)) << program.output().toStdString();
}

// Without a tray host a close minimises ("Minimize on exit" is on, as by default). Nothing is
// said until the window is back (a later start brings it); then the notice stands in a dialog
// that names the switch, with the keyboard on its "System settings": Return opens the system
// settings with the switch. With a tray host the close hides to the tray and nothing is said.
TEST(PanelDesktopX11, ATraylessCloseIsExplainedOnlyAfterItAndLeadsToTheSwitch) {
  if (desktopChildRun()) GTEST_SKIP();
  TestPanel panel(1);
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  for (const bool trayHost : {false, true}) {
    SCOPED_TRACE(trayHost ? "tray host" : "no tray host");
    PanelDesk desk;
    const QString missing = desk.start();
    ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
    QProcess trayer;
    if (trayHost) {
      trayer.setProcessEnvironment(desk.environment(QProcessEnvironment::systemEnvironment()));
      trayer.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "request"});
      ASSERT_TRUE(trayer.waitForStarted(5000)) << "trayer is needed";
      ASSERT_TRUE(spinUntil([&] { return !desk.xdotool({"search", "--class", "trayer"}).isEmpty(); }, 20000));
    }
    PanelUser user;
    veldra::test::writeStoredConfig(user, veldra::ThemeMode::light, [](veldra::Config& c) { c.appSettingProps.minimizeOnExit = true; });
    PanelDeskProgram program(desk, user, folder.program());
    const QString window = desk.visibleWindow();
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(signedInAt1280(desk, program, window)) << program.output().toStdString();
    const QImage before = desk.settled(window, desktopShot(trayHost ? QStringLiteral("tray_close_before") : QStringLiteral("trayless_close_before")));
    ASSERT_FALSE(before.isNull());
    if (!trayHost) {
      ASSERT_TRUE(program.waitFor(QStringLiteral("no tray host"), 15000)) << program.output().toStdString();
    }
    EXPECT_FALSE(program.output().contains(kNoticeLine)) << "nothing before a close";
    // The caption bar's close button.
    desk.xdotool({"mousemove", "--window", window, "1257", "16", "click", "1"});
    // The pointer leaves the button, so its hover does not count as a change of the bar.
    desk.xdotool({"mousemove", "--window", window, "640", "760"});
    if (trayHost) {
      EXPECT_TRUE(spinUntil([&] { return desk.xdotool({"search", "--onlyvisible", "--name", "^VELDRA$"}).isEmpty(); }, 15000))
          << "hidden to the tray";
      spinUntil([] { return false; }, 1500);
      EXPECT_FALSE(program.output().contains(kNoticeLine)) << program.output().toStdString();
      program.stop();
      trayer.terminate();
      trayer.waitForFinished(3000);
      continue;
    }
    spinUntil([] { return false; }, 1500);
    EXPECT_FALSE(program.output().contains(kNoticeLine)) << "not while the window goes";
    // A later start brings the minimised window back: now it is said.
    QProcess again;
    again.setProcessEnvironment(desk.environment(user.environment()));
    again.start(folder.program(), {});
    EXPECT_TRUE(again.waitForFinished(20000));
    EXPECT_EQ(again.exitCode(), 0);
    ASSERT_TRUE(program.waitFor(kNoticeLine, 15000)) << program.output().toStdString();
    EXPECT_TRUE(program.output().contains(QStringLiteral("“Minimize on exit”"))) << "the notice names the switch";
    ASSERT_TRUE(shows(desk, QStringLiteral("^There is no system tray"))) << program.output().toStdString();
    const QImage told = desk.settled(window, desktopShot(QStringLiteral("trayless_close_notice")));
    ASSERT_EQ(told.size(), before.size());
    // The keyboard is in the dialog: Return takes its way to the switch.
    desk.xdotool({"windowfocus", "--sync", window});
    desk.xdotool({"key", "Return"});
    EXPECT_TRUE(shows(desk, QStringLiteral("^Minimize on exit$"))) << program.output().toStdString();
    EXPECT_TRUE(gone(desk, QStringLiteral("^There is no system tray"))) << "closed by the choice";
    desk.settled(window, desktopShot(QStringLiteral("trayless_close_switch")));
    // Told once.
    EXPECT_EQ(program.output().count(kNoticeLine), 1);
    program.stop();
  }
}

// Global mode against the development core: the status card names the node that the core's
// "GLOBAL" group selects, and the node list offers that group to pick from. Pictures in the
// build folder, tests/panel/global_mode_*.png.
TEST(PanelDesktopX11, GlobalModeNamesTheGlobalGroupsNodeAndListsTheGroup) {
  if (desktopChildRun()) GTEST_SKIP();
  PanelDesk desk;
  const QString missing = desk.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  TestPanel panel(1);
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  PanelUser user;
  user.writeTheme(veldra::ThemeMode::light);
  PanelDeskProgram program(desk, user, folder.program());
  const QString window = desk.visibleWindow();
  ASSERT_FALSE(window.isEmpty());
  ASSERT_TRUE(signedInAt1280(desk, program, window)) << program.output().toStdString();
  const std::optional<QPoint> global = desk.centre(QStringLiteral("^Global$"));
  ASSERT_TRUE(global.has_value()) << program.output().toStdString();
  desk.xdotool({"mousemove", QString::number(global->x()), QString::number(global->y()), "click", "1"});
  ASSERT_TRUE(program.waitFor(QStringLiteral("outbound mode: global"), 20000)) << program.output().toStdString();
  EXPECT_TRUE(gone(desk, QStringLiteral("^No node selected$"), 15)) << program.output().toStdString();
  desk.settled(window, desktopShot(QStringLiteral("global_mode_home_1280x800")));
  ASSERT_TRUE(press(desk, QStringLiteral("^Node list$"))) << program.output().toStdString();
  EXPECT_TRUE(shows(desk, QStringLiteral("^GLOBAL"), 20)) << program.output().toStdString();
  desk.settled(window, desktopShot(QStringLiteral("global_mode_nodes_1280x800")));
  desk.xdotool({"windowsize", window, "400", "800"});
  ASSERT_TRUE(press(desk, QStringLiteral("^Dashboard$")));
  EXPECT_TRUE(gone(desk, QStringLiteral("^No node selected$"), 15));
  desk.settled(window, desktopShot(QStringLiteral("global_mode_home_400x800")));
}
