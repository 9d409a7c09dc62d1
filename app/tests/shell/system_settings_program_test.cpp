// "System settings" in the built program on a private X server and session bus, signed in to
// the local test panel and driven as a screen reader drives it (AT-SPI): the row on the account
// page (each row a button named by its title) opens the screen, its auto launch switch writes
// and removes the desktop's autostart entry, and "About" answers the update check. Pictures at 1280×800 and 400×800, light and dark
// (build folder, tests/panel/system_settings_*.png).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "base/json.h"
#include "panel/zavedo_test_panel.h"
#include "support/test_support.h"
#include "tests/shell/panel_desk.h"
#include "tests/shell/panel_program.h"
#include "tests/shell/panel_sign_in.h"

namespace {

using veldra::test::PanelDesk;
using veldra::test::PanelDeskProgram;
using veldra::test::PanelUser;
using veldra::test::spinUntil;
using veldra::test::TestPanel;

bool settingsChildRun() { return !qEnvironmentVariable("VELDRA_PANEL_SHOT_ROLE").isEmpty(); }

QString settingsShotFolder() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/panel");
  QDir().mkpath(dir);
  return dir;
}

void settingsShots(const PanelDesk& desk, const QString& window, const QString& name) {
  veldra::test::shootAtBothWidths(desk, window, [&](QSize size) { return settingsShotFolder() + QStringLiteral("/system_settings_%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height()); });
}

// Signs the test panel's account in by typing; true once the home shows.
bool settingsSignIn(const PanelDesk& desk, PanelDeskProgram& program, const QString& window) {
  return program.waitFor(QStringLiteral("panel gate: sign-in")) && veldra::test::typeTestPanelSignIn(desk, program, window);
}

}  // namespace

TEST(SystemSettingsX11, TheAccountPageOpensSystemSettingsWhoseSwitchesReachTheDesktop) {
  if (settingsChildRun()) GTEST_SKIP();
  PanelDesk desk;
  const QString missing = desk.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  TestPanel panel(1);
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  const QString entry = QStringLiteral("/autostart/VELDRA.desktop");
  for (const veldra::ThemeMode mode : {veldra::ThemeMode::light, veldra::ThemeMode::dark}) {
    const QString theme = mode == veldra::ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light");
    PanelUser user;
    user.writeTheme(mode);
    PanelDeskProgram program(desk, user, folder.program());
    const QString window = desk.visibleWindow();
    ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
    desk.xdotool({"windowsize", window, "1280", "800"});
    ASSERT_TRUE(settingsSignIn(desk, program, window)) << program.output().toStdString();

    ASSERT_TRUE(desk.act(QStringLiteral("^General settings$"))) << program.output().toStdString();
    ASSERT_TRUE(desk.act(QStringLiteral("^System settings$"))) << program.output().toStdString();
    ASSERT_TRUE(desk.act(QStringLiteral("^Auto launch$"), QStringLiteral("exists"))) << program.output().toStdString();
    ASSERT_TRUE(desk.act(QStringLiteral("^Force restart core$"), QStringLiteral("exists")));
    settingsShots(desk, window, theme);

    // The switch as a reader presses it: the entry appears for this program, and goes again.
    const QString autostart = user.folder("config") + entry;
    ASSERT_FALSE(QFile::exists(autostart));
    ASSERT_TRUE(desk.act(QStringLiteral("^Auto launch$")));
    EXPECT_TRUE(spinUntil([&] {
      QFile f(autostart);
      return f.open(QIODevice::ReadOnly) && f.readAll().contains("VELDRA");
    }, 15000)) << "auto launch on writes the autostart entry\n" << program.output().toStdString();
    ASSERT_TRUE(desk.act(QStringLiteral("^Auto launch$")));
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(autostart); }, 15000)) << "auto launch off removes it";

    ASSERT_TRUE(desk.act(QStringLiteral("^About$"))) << program.output().toStdString();
    ASSERT_TRUE(desk.act(QStringLiteral("^Check for updates$"), QStringLiteral("exists"))) << program.output().toStdString();
    ASSERT_TRUE(desk.act(QStringLiteral("^VELDRA$"), QStringLiteral("exists")));
    settingsShots(desk, window, QStringLiteral("about_") + theme);
    // The panel publishes no Linux builds, so the check asks it nothing and says so.
    ASSERT_TRUE(desk.act(QStringLiteral("^Check for updates$"))) << "the button takes a press\n" << program.output().toStdString();
    EXPECT_TRUE(desk.act(QStringLiteral("^The app is already up to date$"), QStringLiteral("exists")))
        << program.output().toStdString();
    EXPECT_EQ(panel.hits(0, "/api/v1/client/app/getVersion"), 0);
  }
}
