// The built program on a private X server against the local test panel, with traffic through
// the development core's mixed port to a local HTTP origin: a long download and two quiet
// connections. The panel home's connection counters open the live connections and the recent
// requests; close-all in the live list ends every connection in the core. Pictures at
// 1280×800 and 400×800, light and dark (build folder, tests/panel/traffic_*.png).
#include <gtest/gtest.h>

#include <QImage>
#include <QTcpSocket>

#include <map>
#include <optional>

#include "panel/zavedo_test_panel.h"
#include "support/test_support.h"
#include "tests/shell/panel_desk.h"
#include "tests/shell/panel_program.h"
#include "tests/shell/program_user.h"
#include "tests/shell/traffic_program_support.h"
#include "tests/shell/panel_sign_in.h"

namespace {

using veldra::test::spinUntil;
using veldra::test::TrafficProgramOrigin;
using veldra::test::trafficFreePort;
using veldra::test::trafficProgramShots;

// A client connection through the mixed port; what it receives is counted and dropped.
struct TrafficProgramClient {
  QTcpSocket socket;
  qint64 received = 0;
  TrafficProgramClient(quint16 mixed, const QByteArray& host, const QByteArray& path) {
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll().size(); });
    socket.connectToHost(QHostAddress::LocalHost, mixed);
    socket.waitForConnected(5000);
    socket.write("GET http://" + host + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
  }
  bool open() const { return socket.state() == QAbstractSocket::ConnectedState; }
};

}  // namespace

TEST(TrafficProgramX11, TheHomeCountersOpenTheTrafficPagesAndCloseAllEndsTheConnections) {
  if (!qEnvironmentVariable("VELDRA_PANEL_SHOT_ROLE").isEmpty()) GTEST_SKIP();
  veldra::test::PanelDesk desk;
  const QString missing = desk.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  veldra::test::TestPanel panel(1);
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  veldra::test::ProgramUser user;
  quint16 mixedPort = trafficFreePort();
  TrafficProgramOrigin origin;
  const QByteArray byAddress = "127.0.0.1:" + QByteArray::number(origin.port());
  const QByteArray byName = "localhost:" + QByteArray::number(origin.port());
  // Where the counters stand at each width, found by a screen reader in the first run before
  // any press (later runs press there with the pointer).
  std::map<int, std::map<QString, QPoint>> counters;
  // The panel home counts live connections and recent requests (no DNS counter: the DNS page
  // is tested over the development core in the components' tests).
  const QStringList names{QStringLiteral("Live connections"), QStringLiteral("Recent requests")};

  for (const veldra::ThemeMode mode : {veldra::ThemeMode::light, veldra::ThemeMode::dark}) {
    const bool dark = mode == veldra::ThemeMode::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    veldra::test::writeTrafficProgramSettings(user, mode, mixedPort, false);
    veldra::test::PanelDeskProgram program(desk, user, folder.program());
    const QString window = desk.visibleWindow();
    ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
    desk.xdotool({"windowsize", window, "1280", "800"});
    if (!dark) {
      ASSERT_TRUE(program.waitFor("panel gate: sign-in")) << program.output().toStdString();
      ASSERT_TRUE(veldra::test::typeTestPanelSignIn(desk, program, window)) << program.output().toStdString();
    } else {
      ASSERT_TRUE(program.waitFor("panel gate: home")) << "the session is kept\n" << program.output().toStdString();
    }
    mixedPort = program.listeningPort();
    ASSERT_NE(mixedPort, 0) << program.output().toStdString();

    // Two quiet connections, then a long download by name (the core resolves it: a DNS query).
    TrafficProgramClient chat(mixedPort, byAddress, "/chat");
    TrafficProgramClient ping(mixedPort, byAddress, "/ping");
    ASSERT_TRUE(spinUntil([&] { return chat.received > 0 && ping.received > 0; }, 10000)) << program.output().toStdString();
    TrafficProgramClient download(mixedPort, byName, "/big");
    ASSERT_TRUE(spinUntil([&] { return download.received > (1 << 20); }, 10000)) << program.output().toStdString();

    // The screen reader finds the counters in the wide layout before the first press; in the
    // narrow one (where it does not see them reliably) they are pressed where they stand.
    if (counters.empty()) {
      desk.settled(window, trafficProgramShots() + QStringLiteral("/traffic_closing.png"));
      for (const QString& name : names) {
        const auto at = desk.centre(QLatin1Char('^') + name);
        ASSERT_TRUE(at) << name.toStdString() << "\n" << program.output().toStdString();
        counters[1280][name] = *at;
      }
      counters[400] = {{names[0], QPoint(111, 372)}, {names[1], QPoint(288, 372)}};
    }
    for (const int width : {1280, 400}) {
      const QString size = QStringLiteral("%1x800").arg(width);
      const auto shot = [&](const QString& name) {
        return desk.settled(window, trafficProgramShots() + QStringLiteral("/traffic_%1_%2_%3.png").arg(name, dark ? "dark" : "light", size));
      };
      desk.xdotool({"windowsize", window, QString::number(width), "800"});
      const QImage home = shot(QStringLiteral("home"));
      ASSERT_FALSE(home.isNull());
      // The title row of the home: a sheet or its scrim covers it, and it is back once the sheet
      // has closed (nothing in it ticks).
      const auto titleRow = [](const QImage& image) { return image.copy(0, 60, image.width(), 1); };
      for (const QString& name : names) {
        const QPoint at = counters[width][name];
        desk.xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        const QImage sheet = desk.settledChange(
            window, trafficProgramShots() + QStringLiteral("/traffic_%1_%2_%3.png").arg(QString(name).replace(u' ', u'_').toLower(), dark ? "dark" : "light", size),
            home, QRect(0, 60, home.width(), 1));
        EXPECT_NE(titleRow(sheet), titleRow(home)) << name.toStdString() << " opened over the home";
        desk.xdotool({"key", "Escape"});
        EXPECT_TRUE(spinUntil([&] {
          const QImage now = desk.grab(window, trafficProgramShots() + QStringLiteral("/traffic_closing.png"));
          return !now.isNull() && titleRow(now) == titleRow(home);
        }, 15000)) << name.toStdString() << " closed";
      }
    }

    // Close-all from the live list ends every connection in the core.
    desk.xdotool({"windowsize", window, "1280", "800"});
    {
      const QImage home = desk.settled(window, trafficProgramShots() + QStringLiteral("/traffic_closing.png"));
      const QImage wideTitle = home.copy(0, 60, home.width(), 1);
      const QPoint at = counters[1280][names[0]];
      desk.xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
      ASSERT_TRUE(spinUntil([&] {
        const QImage now = desk.grab(window, trafficProgramShots() + QStringLiteral("/traffic_closing.png"));
        return !now.isNull() && now.copy(0, 60, now.width(), 1) != wideTitle;
      }, 15000)) << "the live connections opened";
      desk.settled(window, trafficProgramShots() + QStringLiteral("/traffic_close_all_%1_before.png").arg(dark ? "dark" : "light"));
      // The bar's close-all button where it stands in the 1280 × 800 sheet (after presses the
      // screen reader may stall: the pointer presses it).
      desk.xdotool({"mousemove", "1193", "67", "click", "1"});
      ASSERT_TRUE(spinUntil([&] { return !download.open() && !chat.open() && !ping.open(); }, 10000))
          << "the core ended the connections\n" << program.output().toStdString();
      desk.settled(window, trafficProgramShots() + QStringLiteral("/traffic_close_all_%1_after.png").arg(dark ? "dark" : "light"));
    }
    program.stop();
  }
}
