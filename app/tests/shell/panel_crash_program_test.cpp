// The built program ended by a crash at any moment after sign-in, then started again against the
// same panel: the remembered session, the panel's profile row and its file are all kept. A
// profile file that cannot be read keeps its row, and the start says why in a banner.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>

#include "base/json.h"
#include "panel/zavedo_test_panel.h"
#include "support/test_support.h"
#include "tests/shell/panel_desk.h"
#include "tests/shell/panel_program.h"
#include "tests/shell/panel_sign_in.h"

namespace {

using veldra::test::PanelDesk;
using veldra::test::PanelDeskProgram;

// The ids of the profile rows in the user's database.
QStringList profileRows(const veldra::test::PanelUser& user) {
  QProcess sqlite;
  sqlite.start(QStringLiteral("sqlite3"), {user.dataFolder() + QStringLiteral("/database.sqlite"), QStringLiteral("select id from profiles")});
  if (!sqlite.waitForFinished(10000)) return {QStringLiteral("sqlite3 did not answer")};
  return QString::fromUtf8(sqlite.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString profileFile(const veldra::test::PanelUser& user, const QString& id) {
  return user.dataFolder() + QStringLiteral("/profiles/") + id + QStringLiteral(".yaml");
}

}  // namespace

TEST(PanelGateX11, ACrashAfterSignInKeepsTheSessionTheProfileRowAndItsFile) {
  PanelDesk desk;
  const QString missing = desk.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  struct Case {
    const char* name;
    int afterHomeMs;  // the crash, after the signed-in home was shown
    const char* file;    // what is left of the profile file before the next start: "", "garbage", "gone"
    const char* banner;  // what the start's banner names then
  };
  const Case cases[] = {{"at once", 0, "", ""},
                        {"settled", 3000, "", ""},
                        {"file unreadable", 1500, "garbage", "configuration"},
                        {"file gone", 1500, "gone", ".yaml"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A panel of its own: a damaged file's case switches it off.
    veldra::test::TestPanel panel(1);
    veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
    ASSERT_TRUE(folder.valid());
    veldra::test::PanelUser user;
    user.writeTheme(veldra::ThemeMode::light);
    {
      PanelDeskProgram program(desk, user, folder.program());
      ASSERT_TRUE(program.waitFor("panel gate: sign-in")) << program.output().toStdString();
      ASSERT_TRUE(veldra::test::typeTestPanelSignIn(desk, program, desk.visibleWindow())) << program.output().toStdString();
      veldra::test::spinUntil([] { return false; }, c.afterHomeMs);
      ::kill(static_cast<pid_t>(program.pid()), SIGSEGV);
      veldra::test::spinUntil([] { return false; }, 1000);
    }
    // Crashed at once, the first profile may not have been stored yet: the next start stores it.
    const QStringList rows = profileRows(user);
    const bool damaged = *c.file != '\0';
    ASSERT_LE(rows.size(), 1) << rows.join(u' ').toStdString();
    if (damaged) ASSERT_EQ(rows.size(), 1) << "the panel's profile row";
    const QString file = rows.isEmpty() ? QString() : profileFile(user, rows[0]);
    if (!rows.isEmpty()) ASSERT_TRUE(QFile::exists(file));
    if (QLatin1String(c.file) == QLatin1String("garbage")) {
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write("not a sealed profile");
    } else if (QLatin1String(c.file) == QLatin1String("gone")) {
      ASSERT_TRUE(QFile::remove(file));
    }
    // A damaged file is not fetched again meanwhile: the panel gives no subscription now.
    if (damaged) panel.setFault(0, veldra::test::PanelFault::down);
    PanelDeskProgram again(desk, user, folder.program());
    EXPECT_TRUE(again.waitFor("panel gate: home")) << "the session is kept\n" << again.output().toStdString();
    veldra::test::spinUntil([] { return false; }, 3000);
    const QStringList after = profileRows(user);
    EXPECT_EQ(after.size(), 1) << after.join(u' ').toStdString();
    if (!rows.isEmpty()) EXPECT_EQ(after, rows) << "the row is kept";
    if (damaged) {
      const QString said = again.output().section(QStringLiteral("banner: "), 1, 1).section(QLatin1Char('\n'), 0, 0);
      EXPECT_TRUE(said.contains(QLatin1String(c.banner))) << "the start says why\n" << again.output().toStdString();
    } else if (!after.isEmpty()) {
      EXPECT_TRUE(QFile::exists(profileFile(user, after[0]))) << "the file is kept";
    }
    again.stop();
  }
}
