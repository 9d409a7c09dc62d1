// The built program on a private X server (Xvfb, xcb platform): the main screen at 1280×800 and
// 400×800 in the light and the dark theme (screenshots kept in the build folder, tests/home/),
// and the caption bar and back action acting on the real window. Screenshots are taken by this
// test program run again as an X11 client of the same server.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include "base/json.h"
#include "models/config.h"
#include "support/test_support.h"
#include "support/x_server.h"
#include "orvia_ui/tests/support/portal_bus.h"
#include "panel/zavedo_test_panel.h"
#include "tests/shell/panel_program.h"
#include "tests/shell/panel_sign_in.h"
#include "tests/shell/program_user.h"

namespace {

QString homeShotRole() { return qEnvironmentVariable("VELDRA_HOME_SHOT_ROLE"); }

// A private X server large enough for a 1280×800 window.
class HomeXServer {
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
  // xdotool's output, empty on failure.
  QString xdotool(const QStringList& args) const { return run(QStringLiteral("xdotool"), args); }
  // An X11 tool's output on this server, empty on failure.
  QString run(const QString& tool, const QStringList& args) const {
    QProcess p;
    p.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    p.start(tool, args);
    if (!p.waitForFinished(10000)) {
      p.kill();
      p.waitForFinished();
      return {};
    }
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
  }
  // A picture of the window, taken by this test program as an X11 client; the PNG's path.
  QString grab(const QString& window, const QString& file) const {
    QProcess child;
    QProcessEnvironment env = environment(QProcessEnvironment::systemEnvironment());
    env.insert(QStringLiteral("VELDRA_HOME_SHOT_ROLE"), window + QLatin1Char(':') + file);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-platform"), QStringLiteral("xcb"),
                                                          QStringLiteral("--gtest_filter=HomeProgramX11Child.GrabWindow")});
    if (!child.waitForFinished(30000)) child.kill();
    child.waitForFinished();
    return QFile::exists(file) ? file : QString();
  }

 private:
  veldra::test::PrivateXServer x_;
};

struct HomeProgramUser : veldra::test::ProgramUser {
  void writeSettings(veldra::ThemeMode mode, bool minimizeOnExit) const {
    QDir().mkpath(dataFolder());
    veldra::Config config;
    config.themeProps.themeMode = mode;
    config.appSettingProps.minimizeOnExit = minimizeOnExit;
    veldra::Json file = veldra::Json::object();
    file["corvane.config"] = veldra::dumpJson(config.toJson()).toStdString();
    file["corvane.version"] = 1;
    file["corvane.upgradeVersion"] = 4;
    QFile prefs(dataFolder() + "/preferences.json");
    if (prefs.open(QIODevice::WriteOnly)) prefs.write(veldra::dumpJson(file));
  }
};

// The program of the panel build, with a built-in configuration that names a local test
// panel; the main screen shows once the user has signed in (`signIn`).
class HomeProgram {
 public:
  HomeProgram(const HomeXServer& x, const HomeProgramUser& user,
              const std::function<void(QProcessEnvironment&)>& adjust = {}) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = x.environment(user.environment());
    if (adjust) adjust(env);
    process_.setProcessEnvironment(env);
    QObject::connect(&process_, &QProcess::readyRead, [this] { output_ += process_.readAll(); });
    process_.start(folder_.program(), {});
  }
  // Types the test panel's account into the sign-in page; true once the home page shows.
  bool signIn(const HomeXServer& x) {
    if (!waitFor("panel gate: sign-in")) return false;
    QString window;
    veldra::test::spinUntil([&] {
      window = x.xdotool({"search", "--onlyvisible", "--name", "^VELDRA$"}).section('\n', 0, 0);
      return !window.isEmpty();
    }, 15000);
    if (window.isEmpty()) return false;
    return veldra::test::typeTestPanelSignIn(x, *this, window, QStringLiteral("home page shown"));
  }
  ~HomeProgram() {
    if (process_.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
      if (!process_.waitForFinished(6000)) process_.kill();
      process_.waitForFinished(3000);
    }
  }
  bool waitFor(const QString& fragment, int ms = 30000) {
    return veldra::test::spinUntil([&] { return output().contains(fragment) || finished(); }, ms) &&
           output().contains(fragment);
  }
  bool finished() const { return process_.state() == QProcess::NotRunning; }
  bool waitForExit(int ms) { return veldra::test::spinUntil([&] { return finished(); }, ms); }
  QString output() {
    output_ += process_.readAll();
    return QString::fromUtf8(output_);
  }
  int exitCode() const { return process_.exitCode(); }
  // The local test panel the program signs in to (what it serves can change until then).
  veldra::test::TestPanel& panel() { return panel_; }

 private:
  veldra::test::TestPanel panel_{1};
  veldra::test::PanelProgramFolder folder_{QStringLiteral(VELDRA_OUT_DIR), panel_.configDocument()};
  QProcess process_;
  QByteArray output_;
};

// Keeps the event loop turning while the program reacts. Only for what must NOT happen
// (a window that stays, a program that keeps running); anything that should happen is
// waited for with its condition.
void settleFor(int ms) {
  veldra::test::spinUntil([] { return false; }, ms);
}

// Pictures of the window until one shows `done` (the X server and the program's motions run
// at their own pace under load); the last picture either way.
QImage grabUntil(const HomeXServer& x, const QString& window, const QString& file,
                 const std::function<bool(const QImage&)>& done, int ms = 20000) {
  QImage shot;
  veldra::test::spinUntil([&] {
    shot = QImage(x.grab(window, file));
    return !shot.isNull() && done(shot);
  }, ms);
  return shot;
}

// The window's picture once it has `size` and two pictures in a row are the same (its
// motions have ended).
QImage grabSettled(const HomeXServer& x, const QString& window, const QString& file, std::optional<QSize> size = {}) {
  QImage previous;
  return grabUntil(x, window, file, [&](const QImage& shot) {
    const bool still = (!size || shot.size() == *size) && shot == previous;
    previous = shot;
    return still;
  });
}

QString visibleWindow(const HomeXServer& x) { return x.xdotool({"search", "--onlyvisible", "--name", "^VELDRA$"}).section('\n', 0, 0); }

// The program's window, moved to the screen's corner so that it lies wholly on the screen.
QString waitForVisibleWindow(const HomeXServer& x) {
  QString window;
  veldra::test::spinUntil([&] { return !(window = visibleWindow(x)).isEmpty(); }, 15000);
  if (!window.isEmpty()) x.xdotool({"windowmove", window, "0", "0"});
  return window;
}

QString shotFolder() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/home");
  QDir().mkpath(dir);
  return dir;
}

// Distinct colours on a coarse grid: an empty or one-coloured picture has very few.
int colourCount(const QImage& image, const QRect& area) {
  QSet<QRgb> colours;
  for (int y = area.top(); y <= area.bottom(); y += 5) {
    for (int x = area.left(); x <= area.right(); x += 5) colours.insert(image.pixel(x, y));
  }
  return colours.size();
}

}  // namespace

TEST(HomeProgramX11Child, GrabWindow) {
  const QString role = homeShotRole();
  if (role.isEmpty()) GTEST_SKIP() << "runs as a child of HomeProgramX11";
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  const QString window = role.section(':', 0, 0);
  const QString file = role.section(':', 1);
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(window.toULongLong());
  ASSERT_FALSE(shot.isNull());
  ASSERT_TRUE(shot.save(file));
}

TEST(HomeProgramX11, MainScreenAtBothWidthsInLightAndDark) {
  if (!homeShotRole().isEmpty()) GTEST_SKIP();
  HomeXServer x;
  const QString missing = x.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  for (const auto mode : {veldra::ThemeMode::light, veldra::ThemeMode::dark}) {
    const QString name = mode == veldra::ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light");
    HomeProgramUser user;
    user.writeSettings(mode, true);
    HomeProgram program(x, user);
    ASSERT_TRUE(program.signIn(x)) << program.output().toStdString();
    const QString window = waitForVisibleWindow(x);
    ASSERT_FALSE(window.isEmpty()) << "no visible VELDRA window";
    QImage wide, narrow;
    for (const QSize size : {QSize(1280, 800), QSize(400, 800), QSize(1280, 800)}) {
      x.xdotool({"windowsize", window, QString::number(size.width()), QString::number(size.height())});
      const QString file = shotFolder() + QStringLiteral("/home_%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height());
      // The sidebar, dock and bar motions (300 ms) have ended once the picture stands still.
      const QImage image = grabSettled(x, window, file, size);
      ASSERT_FALSE(image.isNull()) << file.toStdString();
      ASSERT_EQ(image.size(), size) << name.toStdString();
      (size.width() == 400 ? narrow : wide) = image;
    }
    // Wide: the sidebar's rail at the start of the row below the caption bar is painted
    // differently from the page area; the page area shows its empty state.
    EXPECT_GT(colourCount(wide, QRect(0, 40, 200, 300)), 3) << name.toStdString();
    EXPECT_GT(colourCount(wide, QRect(400, 200, 700, 400)), 3) << name.toStdString();
    // Narrow: the dock at the bottom carries glyphs and labels.
    EXPECT_GT(colourCount(narrow, QRect(0, 700, 400, 99)), 3) << name.toStdString();
    const QRgb page = wide.pixel(1270, 790);
    const bool darkPage = qGray(page) < 128;
    EXPECT_EQ(darkPage, mode == veldra::ThemeMode::dark) << name.toStdString();
  }
}

// The run control of the dashboard's status card: its centre is the middle of the large
// primary-coloured (blue) shape in the status card's band; none when no such shape shows.
std::optional<QPoint> runControlIn(const QImage& shot) {
  qint64 sx = 0, sy = 0, n = 0;
  for (int y = 90; y < std::min(shot.height(), 330); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (c.hsvHue() >= 200 && c.hsvHue() <= 240 && c.hsvSaturationF() > 0.7 && c.valueF() > 0.6) {
        sx += x;
        sy += y;
        ++n;
      }
    }
  }
  // The control is about 104 × 104; the selected mode button lies below this band.
  if (n < 4000) return std::nullopt;
  return QPoint(int(sx / n), int(sy / n));
}

TEST(HomeProgramX11, DashboardRunControlStartsAndStopsTheProxy) {
  if (!homeShotRole().isEmpty()) GTEST_SKIP();
  HomeXServer x;
  const QString missing = x.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  HomeProgramUser user;
  user.writeSettings(veldra::ThemeMode::light, true);
  HomeProgram program(x, user);
  ASSERT_TRUE(program.signIn(x)) << program.output().toStdString();
  const QString window = waitForVisibleWindow(x);
  ASSERT_FALSE(window.isEmpty());
  x.xdotool({"windowsize", window, "1280", "800"});
  const QImage before = grabSettled(x, window, shotFolder() + "/dashboard_before_start.png", QSize(1280, 800));
  const auto control = runControlIn(before);
  ASSERT_TRUE(control.has_value()) << "the status card shows an enabled run control";
  // The run time cell sits at the start of the card's lower row.
  const QRect status(control->x() - 480, control->y() - 100, 400, 200);
  x.xdotool({"mousemove", "--window", window, QString::number(control->x()), QString::number(control->y()), "click", "1"});
  // Running: the card changes (chip, decoration, run time); the run time keeps counting.
  const QImage running = grabUntil(x, window, shotFolder() + "/dashboard_running.png",
                                   [&](const QImage& shot) { return shot.copy(status) != before.copy(status); }, 30000);
  ASSERT_NE(running.copy(status), before.copy(status)) << program.output().toStdString();
  const QImage later = grabUntil(x, window, shotFolder() + "/dashboard_running_later.png",
                                 [&](const QImage& shot) { return shot.copy(status) != running.copy(status); }, 10000);
  EXPECT_NE(later.copy(status), running.copy(status)) << "the run time counts";
  x.xdotool({"mousemove", "--window", window, QString::number(control->x()), QString::number(control->y()), "click", "1"});
  const QImage stopped = grabUntil(x, window, shotFolder() + "/dashboard_stopped.png",
                                   [&](const QImage& shot) {
                                     const QRect cells(status.left() + 20, status.top() + 140, 90, 40);
                                     return shot.copy(cells) == before.copy(cells);
                                   }, 30000);
  const QRect cells(status.left() + 20, status.top() + 140, 90, 40);
  EXPECT_EQ(stopped.copy(cells), before.copy(cells)) << "stopped: the run time cell reads the dash again";
}

TEST(HomeProgramX11, CaptionBarAndBackActOnTheRealWindow) {
  if (!homeShotRole().isEmpty()) GTEST_SKIP();
  HomeXServer x;
  const QString missing = x.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  {
    // Close with "minimise on exit" on (the default): the window goes, the program stays.
    HomeProgramUser user;
    user.writeSettings(veldra::ThemeMode::light, true);
    HomeProgram program(x, user);
    ASSERT_TRUE(program.signIn(x)) << program.output().toStdString();
    const QString window = waitForVisibleWindow(x);
    ASSERT_FALSE(window.isEmpty());
    x.xdotool({"windowsize", window, "1280", "800"});
    // A double click on the drag area maximises; the caption's maximise button turns into restore.
    const QRect button(1280 - 2 * 46 + 8, 4, 30, 24);
    const auto buttonOf = [](const QImage& shot) { return shot.copy(shot.width() - 2 * 46 + 8, 4, 30, 24); };
    const QImage before = grabSettled(x, window, shotFolder() + "/caption_before.png", QSize(1280, 800));
    ASSERT_EQ(before.size(), QSize(1280, 800));
    x.xdotool({"mousemove", "--window", window, "500", "16", "click", "--repeat", "2", "--delay", "60", "1"});
    const QImage maximised = grabUntil(x, window, shotFolder() + "/caption_maximised.png",
                                       [&](const QImage& shot) { return buttonOf(shot) != before.copy(button); });
    ASSERT_FALSE(maximised.isNull());
    EXPECT_NE(before.copy(button), buttonOf(maximised)) << "the maximise glyph gives way to the restore glyph";
    x.xdotool({"mousemove", "--window", window, "500", "16", "click", "--repeat", "2", "--delay", "60", "1"});
    // The restore glyph is back once the second double click has been handled.
    grabUntil(x, window, shotFolder() + "/caption_restoring.png",
              [&](const QImage& shot) { return buttonOf(shot) == before.copy(button); });
    x.xdotool({"windowsize", window, "1280", "800"});
    const QImage restored = grabSettled(x, window, shotFolder() + "/caption_restored.png", QSize(1280, 800));
    EXPECT_EQ(before.copy(button), restored.copy(button)) << "a second double click restores";
    // The close button at the right end of the bar. This desktop has no tray, so the window
    // is minimised, never hidden (without a window manager it stays on the screen).
    EXPECT_TRUE(program.waitFor("no tray host", 10000)) << program.output().toStdString();
    x.xdotool({"mousemove", "--window", window, "1257", "16", "click", "1"});
    settleFor(1500);  // what must not happen: the window going or the program ending
    EXPECT_FALSE(visibleWindow(x).isEmpty()) << "the window stays reachable";
    EXPECT_FALSE(program.finished()) << program.output().toStdString();
  }
  {
    // Close with the setting off: the program exits.
    HomeProgramUser user;
    user.writeSettings(veldra::ThemeMode::light, false);
    HomeProgram program(x, user);
    ASSERT_TRUE(program.signIn(x)) << program.output().toStdString();
    const QString window = waitForVisibleWindow(x);
    ASSERT_FALSE(window.isEmpty());
    x.xdotool({"windowsize", window, "1280", "800"});
    ASSERT_EQ(grabSettled(x, window, shotFolder() + "/caption_close.png", QSize(1280, 800)).size(), QSize(1280, 800));
    x.xdotool({"mousemove", "--window", window, "1257", "16", "click", "1"});
    EXPECT_TRUE(program.waitForExit(15000)) << program.output().toStdString();
    EXPECT_EQ(program.exitCode(), 0);
  }
  {
    // The back action with nothing to pop on the home page: exits when the setting is off.
    HomeProgramUser user;
    user.writeSettings(veldra::ThemeMode::light, false);
    HomeProgram program(x, user);
    ASSERT_TRUE(program.signIn(x)) << program.output().toStdString();
    const QString window = waitForVisibleWindow(x);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_FALSE(grabSettled(x, window, shotFolder() + "/back_before.png").isNull());
    x.xdotool({"windowfocus", "--sync", window});
    x.xdotool({"key", "--window", window, "Escape"});
    EXPECT_TRUE(program.waitForExit(15000)) << program.output().toStdString();
  }
}

namespace {

// A tray host (trayer) on the private X server, stopped with this object.
class HomeTrayHost {
 public:
  ~HomeTrayHost() {
    if (trayer_.state() != QProcess::NotRunning) {
      trayer_.terminate();
      if (!trayer_.waitForFinished(3000)) trayer_.kill();
      trayer_.waitForFinished(3000);
    }
  }
  QString start(const HomeXServer& x) {
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) return QStringLiteral("trayer is not installed");
    trayer_.setProcessEnvironment(x.environment(QProcessEnvironment::systemEnvironment()));
    trayer_.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "request"});
    if (!trayer_.waitForStarted(5000)) return QStringLiteral("trayer did not start");
    // The host owns the tray selection once it answers for it.
    const bool owned = veldra::test::spinUntil([&] {
      QProcess probe;
      probe.setProcessEnvironment(x.environment(QProcessEnvironment::systemEnvironment()));
      probe.start(QStringLiteral("xdotool"), {"search", "--class", "trayer"});
      return probe.waitForFinished(5000) && !probe.readAllStandardOutput().trimmed().isEmpty();
    }, 20000);
    if (!owned) return QStringLiteral("trayer showed no window");
    empty_ = windowsInside(x);
    return QString();
  }
  // An icon docks as a window inside the host's: the count grows past the empty host's.
  bool waitForAnIcon(const HomeXServer& x, int ms) const {
    return veldra::test::spinUntil([&] { return windowsInside(x) > empty_; }, ms);
  }

 private:
  static int windowsInside(const HomeXServer& x) {
    int count = 0;
    for (const QString& id : x.xdotool({"search", "--class", "trayer"}).split('\n', Qt::SkipEmptyParts)) {
      for (const QString& line : x.run(QStringLiteral("xwininfo"), {"-tree", "-id", id.trimmed()}).split('\n')) {
        if (line.trimmed().startsWith(QStringLiteral("0x"))) ++count;
      }
    }
    return count;
  }

  QProcess trayer_;
  int empty_ = 0;
};

// A private D-Bus session (the accessibility bus is started on it when asked for).
class HomeSessionBus {
 public:
  ~HomeSessionBus() {
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.terminate();
      if (!daemon_.waitForFinished(3000)) daemon_.kill();
      daemon_.waitForFinished(3000);
    }
  }
  QString start() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return QStringLiteral("dbus-daemon is not installed");
    // Services the bus starts keep their files in a folder of its own, not in the real home.
    if (!private_.isValid()) return QStringLiteral("no folder for the session bus");
    QFile::setPermissions(private_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) env.insert(QString::fromLatin1(name), private_.path());
    daemon_.setProcessEnvironment(env);
    daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (!daemon_.waitForStarted(5000)) return QStringLiteral("dbus-daemon did not start");
    veldra::test::spinUntil([&] { return daemon_.canReadLine(); }, 10000);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return address_.isEmpty() ? QStringLiteral("dbus-daemon gave no address") : QString();
  }
  const QString& address() const { return address_; }

 private:
  QTemporaryDir private_;
  QProcess daemon_;
  QString address_;
};

// The program's accessibility tree as a screen reader reads it (python3-pyatspi).
QString screenReaderTree(const HomeXServer& x, const HomeSessionBus& bus) {
  QProcess dump;
  QProcessEnvironment env = x.environment(QProcessEnvironment::systemEnvironment());
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
  dump.setProcessEnvironment(env);
  dump.setProcessChannelMode(QProcess::MergedChannels);
  // Debian's interpreter, which has python3-pyatspi (not a python3 earlier on the PATH).
  const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                          : QStringLiteral("python3");
  dump.start(python, {QStringLiteral(VELDRA_SOURCE_DIR "/app/tests/shell/atspi_tree.py"), "VELDRA", "20"});
  if (!dump.waitForFinished(60000)) dump.kill();
  return QString::fromUtf8(dump.readAll());
}

// The destinations in a tree dump: "name" for each push button that is showing, with a "*"
// in front of the selected ones.
QStringList shownButtons(const QString& tree) {
  QStringList out;
  for (const QString& line : tree.split('\n')) {
    const QStringList cells = line.trimmed().split(QStringLiteral(" | "));
    if (cells.size() < 4 || cells[0] != QStringLiteral("push button") || cells[2].contains("hidden")) continue;
    out << (cells[2].split(',').contains("selected") ? QStringLiteral("*") : QString()) + cells[1];
  }
  return out;
}

void saveText(const QString& file, const QString& text) {
  QFile f(file);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text.toUtf8());
}

}  // namespace

TEST(HomeProgramX11, LaptopToggleOpensTheOverlayAndEscapeWithoutATrayKeepsTheWindow) {
  if (!homeShotRole().isEmpty()) GTEST_SKIP();
  HomeXServer x;
  const QString missing = x.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  HomeProgramUser user;
  user.writeSettings(veldra::ThemeMode::light, true);
  HomeProgram program(x, user);
  ASSERT_TRUE(program.signIn(x)) << program.output().toStdString();
  const QString window = waitForVisibleWindow(x);
  ASSERT_FALSE(window.isEmpty());
  x.xdotool({"windowsize", window, "720", "800"});
  const QImage before = grabSettled(x, window, shotFolder() + "/laptop_720.png", QSize(720, 800));
  ASSERT_EQ(before.size(), QSize(720, 800));
  // The toggle at the top of the rail, below the caption bar.
  x.xdotool({"mousemove", "--window", window, "24", "58", "click", "1"});
  const QRect pane(90, 140, 120, 200);  // right of the rail, where the overlay pane lies (below the toggle's tooltip)
  grabUntil(x, window, shotFolder() + "/laptop_720_opening.png",
            [&](const QImage& shot) { return shot.copy(pane) != before.copy(pane); });
  const QImage open = grabSettled(x, window, shotFolder() + "/laptop_720_overlay.png");
  ASSERT_FALSE(open.isNull()) << program.output().toStdString();
  EXPECT_FALSE(program.finished()) << program.output().toStdString();
  EXPECT_FALSE(program.output().contains("No UiLocalizations"));
  EXPECT_NE(before.copy(pane), open.copy(pane)) << "the overlay pane shows its labels";
  // Escape closes the overlay, then, with nothing to close and no tray, keeps the window.
  x.xdotool({"windowfocus", "--sync", window});
  x.xdotool({"key", "Escape"});
  const QImage closed = grabUntil(x, window, shotFolder() + "/laptop_720_closed.png",
                                  [&](const QImage& shot) { return shot.copy(pane) == before.copy(pane); });
  EXPECT_EQ(before.copy(pane), closed.copy(pane)) << "the overlay closed";
  EXPECT_TRUE(program.waitFor("no tray host", 10000)) << program.output().toStdString();
  x.xdotool({"key", "Escape"});
  settleFor(1200);  // what must not happen: the window going or the program ending
  EXPECT_FALSE(visibleWindow(x).isEmpty()) << "the window stays reachable without a tray";
  EXPECT_FALSE(program.finished()) << program.output().toStdString();
  const QImage after(x.grab(window, shotFolder() + "/laptop_720_escape_no_tray.png"));
  EXPECT_FALSE(after.isNull());
}

TEST(HomeProgramX11, WithATrayHostEscapeHidesToTheTray) {
  if (!homeShotRole().isEmpty()) GTEST_SKIP();
  HomeXServer x;
  const QString missing = x.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  HomeTrayHost tray;
  const QString noTray = tray.start(x);
  ASSERT_TRUE(noTray.isEmpty()) << noTray.toStdString();
  HomeProgramUser user;
  user.writeSettings(veldra::ThemeMode::light, true);
  HomeProgram program(x, user);
  ASSERT_TRUE(program.signIn(x)) << program.output().toStdString();
  const QString window = waitForVisibleWindow(x);
  ASSERT_FALSE(window.isEmpty());
  // The tray is shown after the first frame, later on a busy machine: Escape before that
  // only minimises.
  ASSERT_TRUE(tray.waitForAnIcon(x, 30000)) << program.output().toStdString();
  x.xdotool({"windowfocus", "--sync", window});
  x.xdotool({"key", "Escape"});
  EXPECT_TRUE(veldra::test::spinUntil([&] { return visibleWindow(x).isEmpty(); }, 15000)) << "hidden to the tray";
  EXPECT_FALSE(program.finished()) << program.output().toStdString();
  EXPECT_FALSE(program.output().contains("no tray host")) << program.output().toStdString();
}

TEST(HomeProgramX11, TabArrowsAndEnterChangeThePageAndAScreenReaderReadsTheDestinations) {
  if (!homeShotRole().isEmpty()) GTEST_SKIP();
  HomeXServer x;
  const QString missing = x.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  HomeSessionBus bus;
  const QString noBus = bus.start();
  ASSERT_TRUE(noBus.isEmpty()) << noBus.toStdString();
  HomeProgramUser user;
  user.writeSettings(veldra::ThemeMode::dark, true);
  HomeProgram program(x, user, [&](QProcessEnvironment& env) {
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  });
  ASSERT_TRUE(program.signIn(x)) << program.output().toStdString();
  const QString window = waitForVisibleWindow(x);
  ASSERT_FALSE(window.isEmpty());
  x.xdotool({"windowsize", window, "1280", "800"});
  ASSERT_EQ(grabSettled(x, window, shotFolder() + "/keyboard_1280_before.png", QSize(1280, 800)).size(), QSize(1280, 800));
  const QString tree = screenReaderTree(x, bus);
  saveText(shotFolder() + "/atspi_tree_1280.txt", tree);
  EXPECT_EQ(shownButtons(tree).filter(QRegularExpression("^\\*?(Dashboard|Node list|Buy plans|General settings)$")),
            (QStringList{"*Dashboard", "Node list", "Buy plans", "General settings"}))
      << tree.toStdString();
  // Real keys: Tab onto the current destination, Down to the next, Enter.
  x.xdotool({"windowfocus", "--sync", window});
  for (const char* key : {"Tab", "Down", "Return"}) {
    x.xdotool({"key", key});
    settleFor(300);  // keys typed at a person's pace, each handled before the next
  }
  // The page changes in its own time; the screen reader reads the new selection then.
  QString after;
  EXPECT_TRUE(veldra::test::spinUntil([&] {
    after = screenReaderTree(x, bus);
    return shownButtons(after).contains("*Node list");
  }, 30000)) << after.toStdString();
  saveText(shotFolder() + "/atspi_tree_1280_after_keys.txt", after);
  const QImage shot = grabSettled(x, window, shotFolder() + "/keyboard_1280_dark.png");
  EXPECT_FALSE(shot.isNull());
  EXPECT_FALSE(program.finished()) << program.output().toStdString();
}

// The desktop switched to dark while the program runs (the desktop portal's stand-in on the
// program's session bus): in "system" mode the window turns dark without a restart, and back.
TEST(HomeProgramX11, SystemModeFollowsTheDesktopPortalWhileRunning) {
  if (!homeShotRole().isEmpty()) GTEST_SKIP();
  orvia::portaltest::PortalBus bus;
  const QString noBus = bus.start();
  if (noBus.contains(QStringLiteral("not installed"))) GTEST_SKIP() << noBus.toStdString();
  ASSERT_TRUE(noBus.isEmpty()) << noBus.toStdString();
  ASSERT_EQ(bus.startPortal(2), QString());
  HomeXServer x;
  const QString missing = x.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  HomeProgramUser user;
  user.writeSettings(veldra::ThemeMode::system, true);
  HomeProgram program(x, user, [&](QProcessEnvironment& env) {
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.busAddress());
  });
  ASSERT_TRUE(program.signIn(x)) << program.output().toStdString();
  const QString window = waitForVisibleWindow(x);
  ASSERT_FALSE(window.isEmpty());
  x.xdotool({"windowsize", window, "1280", "800"});
  settleFor(1200);
  const auto pageIsDark = [&](const QString& name) {
    const QImage shot(x.grab(window, shotFolder() + QStringLiteral("/portal_%1.png").arg(name)));
    EXPECT_FALSE(shot.isNull()) << name.toStdString();
    return !shot.isNull() && qGray(shot.pixel(1270, 790)) < 128;
  };
  EXPECT_FALSE(pageIsDark(QStringLiteral("1_light_desktop")));
  ASSERT_TRUE(bus.setScheme(1));
  settleFor(1200);  // the 200 ms cross-fade and the frames around it
  EXPECT_TRUE(pageIsDark(QStringLiteral("2_switched_to_dark")));
  ASSERT_TRUE(bus.setScheme(2));
  settleFor(1200);
  EXPECT_FALSE(pageIsDark(QStringLiteral("3_back_to_light")));
  EXPECT_FALSE(program.finished()) << program.output().toStdString();
}

// The account page ("General settings", the fourth destination) and the nodes page ("Node
// list", the second) of the built program signed in to the local test panel over the
// development core, reached with real keys, at both widths in both themes.
TEST(HomeProgramX11, AccountAndNodesPagesAtBothWidthsInLightAndDark) {
  if (!homeShotRole().isEmpty()) GTEST_SKIP();
  HomeXServer x;
  const QString missing = x.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  struct Page {
    const char* name;
    int downs;
  };
  for (const Page page : {Page{"account", 3}, Page{"nodes", 1}}) {
    for (const auto mode : {veldra::ThemeMode::light, veldra::ThemeMode::dark}) {
      const QString theme = mode == veldra::ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light");
      HomeProgramUser user;
      user.writeSettings(mode, true);
      HomeProgram program(x, user);
      ASSERT_TRUE(program.signIn(x)) << program.output().toStdString();
      const QString window = waitForVisibleWindow(x);
      ASSERT_FALSE(window.isEmpty());
      x.xdotool({"windowsize", window, "1280", "800"});
      const QImage home = grabSettled(x, window, shotFolder() + QStringLiteral("/%1_%2_before.png").arg(page.name, theme), QSize(1280, 800));
      x.xdotool({"windowfocus", "--sync", window});
      x.xdotool({"key", "Tab"});
      settleFor(300);  // keys typed at a person's pace
      for (int i = 0; i < page.downs; ++i) {
        x.xdotool({"key", "Down"});
        settleFor(300);
      }
      x.xdotool({"key", "Return"});
      const QRect content(420, 120, 800, 500);
      const QImage wide = grabUntil(x, window, shotFolder() + QStringLiteral("/%1_%2_1280x800.png").arg(page.name, theme),
                                    [&](const QImage& shot) { return shot.size() == QSize(1280, 800) && shot.copy(content) != home.copy(content); });
      settleFor(400);
      const QImage settled = grabSettled(x, window, shotFolder() + QStringLiteral("/%1_%2_1280x800.png").arg(page.name, theme), QSize(1280, 800));
      EXPECT_GT(colourCount(settled, content), 3) << page.name << " " << theme.toStdString();
      x.xdotool({"windowsize", window, "400", "800"});
      const QImage narrow = grabSettled(x, window, shotFolder() + QStringLiteral("/%1_%2_400x800.png").arg(page.name, theme), QSize(400, 800));
      EXPECT_EQ(narrow.size(), QSize(400, 800));
      EXPECT_FALSE(program.finished()) << program.output().toStdString();
    }
  }
}

namespace {

// Acts on the program's control whose name matches `pattern` as a screen reader does (see
// atspi_act.py); true when it did.
bool homeAct(const HomeXServer& x, const HomeSessionBus& bus, const QString& pattern, const QString& action = QStringLiteral("press"),
             QString* output = nullptr) {
  QProcess p;
  QProcessEnvironment env = x.environment(QProcessEnvironment::systemEnvironment());
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
  p.setProcessEnvironment(env);
  const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
  p.start(python, {QStringLiteral(VELDRA_SOURCE_DIR "/app/tests/shell/atspi_act.py"), "VELDRA", "20", pattern, action});
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return false;
  }
  if (output) *output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  return p.exitCode() == 0;
}

// The screen point at the middle of the control named by `pattern`; none when it is not shown.
std::optional<QPoint> homeCentreOf(const HomeXServer& x, const HomeSessionBus& bus, const QString& pattern) {
  QString out;
  if (!homeAct(x, bus, pattern, QStringLiteral("centre"), &out)) return std::nullopt;
  const QStringList parts = out.split(' ');
  if (parts.size() != 3) return std::nullopt;
  return QPoint(parts[1].toInt(), parts[2].toInt());
}

}  // namespace

// The home page's outbound mode card in the built program, pressed as a screen reader finds it:
// "Global" reaches the core (the development core tells its mode).
TEST(HomeProgramX11, OutboundModeGlobalReachesTheCore) {
  if (!homeShotRole().isEmpty()) GTEST_SKIP();
  HomeXServer x;
  const QString missing = x.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  HomeSessionBus bus;
  const QString noBus = bus.start();
  ASSERT_TRUE(noBus.isEmpty()) << noBus.toStdString();
  HomeProgramUser user;
  user.writeSettings(veldra::ThemeMode::light, true);
  const auto accessible = [&](QProcessEnvironment& env) {
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  };
  HomeProgram program(x, user, accessible);
  ASSERT_TRUE(program.signIn(x)) << program.output().toStdString();
  const QString window = waitForVisibleWindow(x);
  ASSERT_FALSE(window.isEmpty());
  x.xdotool({"windowsize", window, "1280", "800"});
  grabSettled(x, window, shotFolder() + "/dashboard_mode_rule.png", QSize(1280, 800));
  const auto global = homeCentreOf(x, bus, "^Global$");
  ASSERT_TRUE(global.has_value()) << screenReaderTree(x, bus).toStdString();
  x.xdotool({"mousemove", QString::number(global->x()), QString::number(global->y()), "click", "1"});
  EXPECT_TRUE(program.waitFor("outbound mode: global", 20000)) << program.output().toStdString();
  grabSettled(x, window, shotFolder() + "/dashboard_mode_global.png");
  EXPECT_FALSE(program.finished()) << program.output().toStdString();
}

namespace {

// A private session bus whose dconf service keeps the user's settings in the user's own folders
// (the bus starts the service with its own environment), and gsettings reading them back.
class DesktopSettingsBus {
 public:
  explicit DesktopSettingsBus(const HomeProgramUser& user) {
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), user.folder("config"));
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), user.runtimeFolder);
    env_.insert(QStringLiteral("XDG_CACHE_HOME"), user.folder("cache"));
    env_.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
  }
  ~DesktopSettingsBus() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(3000)) daemon_.kill();
    daemon_.waitForFinished(3000);
  }
  QString start() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()) {
      return QStringLiteral("dbus-daemon or gsettings is not installed");
    }
    daemon_.setProcessEnvironment(env_);
    daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (!daemon_.waitForStarted(5000)) return QStringLiteral("dbus-daemon did not start");
    veldra::test::spinUntil([&] { return daemon_.canReadLine(); }, 10000);
    const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address.isEmpty()) return QStringLiteral("dbus-daemon gave no address");
    env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    return {};
  }
  // What the program needs to reach the same settings.
  void into(QProcessEnvironment& env) const {
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "GSETTINGS_BACKEND"}) env.insert(QString::fromLatin1(name), env_.value(QString::fromLatin1(name)));
  }
  QString get(const QString& schema, const QString& key) const { return run({QStringLiteral("get"), schema, key}); }
  void set(const QString& schema, const QString& key, const QString& value) const { run({QStringLiteral("set"), schema, key, value}); }

 private:
  QString run(const QStringList& args) const {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.start(QStringLiteral("gsettings"), args);
    if (!p.waitForFinished(10000)) p.kill();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
  QProcessEnvironment env_;
  QProcess daemon_;
};

}  // namespace

// The run control in the built program on a desktop with GNOME's proxy settings: starting the
// proxy points the desktop's proxy at the mixed port; stopping it hands back what was there.
TEST(HomeProgramX11, TheRunControlSetsTheDesktopProxyAndStoppingHandsItBack) {
  if (!homeShotRole().isEmpty()) GTEST_SKIP();
  HomeXServer x;
  const QString missing = x.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  HomeProgramUser user;
  user.writeSettings(veldra::ThemeMode::dark, true);
  DesktopSettingsBus desktop(user);
  const QString noBus = desktop.start();
  if (!noBus.isEmpty()) GTEST_SKIP() << noBus.toStdString();
  const QString proxy = QStringLiteral("org.gnome.system.proxy");
  desktop.set(proxy, QStringLiteral("mode"), QStringLiteral("'auto'"));
  desktop.set(proxy + QStringLiteral(".http"), QStringLiteral("port"), QStringLiteral("3128"));
  ASSERT_EQ(desktop.get(proxy, QStringLiteral("mode")), QStringLiteral("'auto'")) << "the private settings store works";
  HomeProgram program(x, user, [&](QProcessEnvironment& env) { desktop.into(env); });
  ASSERT_TRUE(program.signIn(x)) << program.output().toStdString();
  const QString window = waitForVisibleWindow(x);
  ASSERT_FALSE(window.isEmpty());
  x.xdotool({"windowsize", window, "1280", "800"});
  const QImage before = grabSettled(x, window, shotFolder() + "/desktop_proxy_before.png", QSize(1280, 800));
  const auto control = runControlIn(before);
  ASSERT_TRUE(control.has_value()) << "the status card shows an enabled run control";
  const auto click = [&] {
    x.xdotool({"mousemove", "--window", window, QString::number(control->x()), QString::number(control->y()), "click", "1"});
  };
  click();
  ASSERT_TRUE(program.waitFor("proxy listening at", 30000)) << program.output().toStdString();
  EXPECT_TRUE(veldra::test::spinUntil([&] { return desktop.get(proxy, QStringLiteral("mode")) == QStringLiteral("'manual'"); }, 20000))
      << desktop.get(proxy, QStringLiteral("mode")).toStdString() << "\n" << program.output().toStdString();
  // Where the core listens last: with the default port taken by another program, the program
  // moves the core to a free port, and the desktop's proxy follows it a moment later.
  const QString port = program.output().section(QStringLiteral("proxy listening at: 127.0.0.1:"), -1).section(QLatin1Char('\n'), 0, 0).trimmed();
  EXPECT_TRUE(veldra::test::spinUntil([&] { return desktop.get(proxy + QStringLiteral(".http"), QStringLiteral("port")) == port; }, 20000))
      << desktop.get(proxy + QStringLiteral(".http"), QStringLiteral("port")).toStdString() << " against " << port.toStdString();
  EXPECT_EQ(desktop.get(proxy + QStringLiteral(".http"), QStringLiteral("host")), QStringLiteral("'127.0.0.1'"));
  grabSettled(x, window, shotFolder() + "/desktop_proxy_running.png");
  click();
  EXPECT_TRUE(veldra::test::spinUntil([&] { return desktop.get(proxy, QStringLiteral("mode")) == QStringLiteral("'auto'"); }, 20000))
      << desktop.get(proxy, QStringLiteral("mode")).toStdString();
  EXPECT_EQ(desktop.get(proxy + QStringLiteral(".http"), QStringLiteral("port")), QStringLiteral("3128"));
}

namespace {

// A subscription of several group types: the primary selector group and url-test, fallback
// and load-balance groups over four nodes that nothing answers on.
const char kNodeListYaml[] =
    "proxies:\n"
    "  - {name: HK-01, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: x}\n"
    "  - {name: JP-01, type: ss, server: 127.0.0.1, port: 2, cipher: aes-128-gcm, password: x}\n"
    "  - {name: US-01, type: ss, server: 127.0.0.1, port: 3, cipher: aes-128-gcm, password: x}\n"
    "  - {name: SG-01, type: ss, server: 127.0.0.1, port: 4, cipher: aes-128-gcm, password: x}\n"
    "proxy-groups:\n"
    "  - {name: Proxy, type: select, proxies: [HK-01, JP-01, US-01, SG-01]}\n"
    "  - {name: Auto, type: url-test, proxies: [HK-01, JP-01, US-01], url: 'http://127.0.0.1:9/generate_204', interval: 300}\n"
    "  - {name: Fallback, type: fallback, proxies: [US-01, HK-01], url: 'http://127.0.0.1:9/generate_204', interval: 300}\n"
    "  - {name: Balance, type: load-balance, proxies: [HK-01, JP-01], url: 'http://127.0.0.1:9/generate_204', interval: 300}\n";

}  // namespace

// The node list of the built program over the development core, its cards found as a screen
// reader finds them: the group's delay test fills the cards' delay texts; three quick taps
// reach the core once, with the last. Pictured at both widths.
TEST(HomeProgramX11, NodeListSelectionReachesTheCoreOnceAndDelaysShow) {
  if (!homeShotRole().isEmpty()) GTEST_SKIP();
  HomeXServer x;
  const QString missing = x.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  HomeSessionBus bus;
  const QString noBus = bus.start();
  ASSERT_TRUE(noBus.isEmpty()) << noBus.toStdString();
  HomeProgramUser user;
  user.writeSettings(veldra::ThemeMode::light, true);
  const auto accessible = [&](QProcessEnvironment& env) {
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  };
  HomeProgram program(x, user, accessible);
  program.panel().setSubscriptionBody(kNodeListYaml);
  ASSERT_TRUE(program.signIn(x)) << program.output().toStdString();
  const QString window = waitForVisibleWindow(x);
  ASSERT_FALSE(window.isEmpty());
  x.xdotool({"windowsize", window, "1280", "800"});
  grabSettled(x, window, shotFolder() + "/node_list_home.png", QSize(1280, 800));
  // "Node list", the second destination.
  x.xdotool({"windowfocus", "--sync", window});
  x.xdotool({"key", "Tab"});
  settleFor(300);
  x.xdotool({"key", "Down"});
  settleFor(300);
  x.xdotool({"key", "Return"});
  std::optional<QPoint> jp, us, sg;
  veldra::test::spinUntil([&] {
    jp = homeCentreOf(x, bus, "^JP-01$");
    return jp.has_value();
  }, 30000);
  ASSERT_TRUE(jp.has_value()) << screenReaderTree(x, bus).toStdString() << program.output().toStdString();
  veldra::test::spinUntil([&] { return (us = homeCentreOf(x, bus, "^US-01$")).has_value(); }, 30000);
  veldra::test::spinUntil([&] { return (sg = homeCentreOf(x, bus, "^SG-01$")).has_value(); }, 30000);
  std::optional<QPoint> delayTest;
  veldra::test::spinUntil([&] { return (delayTest = homeCentreOf(x, bus, "^Delay test$")).has_value(); }, 30000);
  ASSERT_TRUE(us && sg && delayTest);
  const QImage listed = grabSettled(x, window, shotFolder() + "/node_list_light_1280x800.png", QSize(1280, 800));
  // Everything is found before the first press: the accessibility bus now and then stopped
  // answering the reader for minutes once the page was in use.

  // The group's delay test: the cards end on a result in the error colour, as nothing answers
  // on the nodes' ports. The delay text stands in the lower right of each card.
  const auto hasErrorText = [&](const QImage& shot, QPoint card) {
    const QRect face(card.x(), card.y(), 115, 45);
    int red = 0;
    for (int y = face.top(); y <= face.bottom(); ++y) {
      for (int px = face.left(); px <= face.right(); ++px) {
        const QColor c = shot.pixelColor(px, y);
        red += c.red() > 140 && c.green() < 90 && c.blue() < 90;
      }
    }
    return red > 10;
  };
  ASSERT_FALSE(hasErrorText(listed, *jp)) << "untested: no result yet";
  x.xdotool({"mousemove", QString::number(delayTest->x()), QString::number(delayTest->y()), "click", "1"});
  const QImage tested = grabUntil(x, window, shotFolder() + "/node_list_delays_1280x800.png", [&](const QImage& shot) {
    return hasErrorText(shot, *jp) && hasErrorText(shot, *us) && hasErrorText(shot, *sg);
  }, 30000);
  EXPECT_TRUE(hasErrorText(tested, *jp) && hasErrorText(tested, *us) && hasErrorText(tested, *sg)) << program.output().toStdString();

  const QString told = QStringLiteral("proxy selected: Proxy -> ");
  const int before = program.output().count(told);
  // One pointer run, so that the three taps land well within the 600 ms.
  x.xdotool({"mousemove", QString::number(jp->x()), QString::number(jp->y()), "click", "1", "mousemove",
             QString::number(us->x()), QString::number(us->y()), "click", "1", "mousemove", QString::number(sg->x()),
             QString::number(sg->y()), "click", "1"});
  // The 600 ms themselves are timed by the actions' tests on a fake clock: here the core hears
  // of the burst once, with its last tap.
  ASSERT_TRUE(program.waitFor(told + "SG-01", 20000)) << program.output().toStdString();
  settleFor(1500);  // no further selection may follow
  EXPECT_EQ(program.output().count(told), before + 1) << program.output().toStdString();
  EXPECT_FALSE(program.output().contains(told + "JP-01")) << "the earlier taps never reach the core";
  grabSettled(x, window, shotFolder() + "/node_list_selected_1280x800.png", QSize(1280, 800));
  x.xdotool({"windowsize", window, "400", "800"});
  grabSettled(x, window, shotFolder() + "/node_list_selected_400x800.png", QSize(400, 800));
  EXPECT_FALSE(program.finished()) << program.output().toStdString();
}
