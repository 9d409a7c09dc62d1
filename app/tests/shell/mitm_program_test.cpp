// The built program on a private X server against the local test panel, with the development
// core recording the plain-HTTP exchanges that pass its mixed port (its test switch: the
// program itself never asks for capture). A local origin serves JSON, a gzip body and a
// picture; the test's client asks for them through the mixed port on one kept-alive
// connection. The live connections list shows it; its detail has the "HTTP requests" tab with
// the exchanges, and the first of them opens its page (the pages' contents are tested over the
// development core in the components' tests). Pictures at 1280×800 and 400×800 (the narrow pages opened at 400 px),
// light and dark (build folder, tests/panel/mitm_*.png).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

#include "panel/zavedo_test_panel.h"
#include "support/test_support.h"
#include "tests/shell/panel_desk.h"
#include "tests/shell/panel_program.h"
#include "tests/shell/program_user.h"
#include "tests/shell/traffic_program_support.h"
#include "tests/shell/panel_sign_in.h"

namespace {

using veldra::test::spinUntil;

QByteArray mitmProgramGzip(const QByteArray& plain) {
  // A gzip member with one stored deflate block: enough for a labelled body.
  QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  out += char(0x01);
  const quint16 len = quint16(plain.size());
  out += char(len & 0xff);
  out += char(len >> 8);
  out += char(~len & 0xff);
  out += char((~len >> 8) & 0xff);
  out += plain;
  const quint32 crc = [&] {
    quint32 c = 0xffffffffu;
    for (const char ch : plain) {
      c ^= quint8(ch);
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
  }();
  for (int i = 0; i < 4; ++i) out += char((crc >> (8 * i)) & 0xff);
  for (int i = 0; i < 4; ++i) out += char((quint32(plain.size()) >> (8 * i)) & 0xff);
  return out;
}

QByteArray mitmProgramPng() {
  QImage image(24, 16, QImage::Format_ARGB32);
  image.fill(QColor(0x2a, 0x7a, 0xe2));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

TEST(MitmProgramX11, ExchangesRecordedByTheDevelopmentCoreShowInTheConnectionDetail) {
  if (!qEnvironmentVariable("VELDRA_PANEL_SHOT_ROLE").isEmpty()) GTEST_SKIP();
  veldra::test::PanelDesk desk;
  const QString missing = desk.start();
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  veldra::test::TestPanel panel(1);
  veldra::test::PanelProgramFolder folder(QStringLiteral(VELDRA_OUT_DIR), panel.configDocument());
  ASSERT_TRUE(folder.valid());
  veldra::test::ProgramUser user;
  quint16 mixedPort = veldra::test::trafficFreePort();

  veldra::test::TrafficProgramOrigin origin;
  origin.routes["/api/user.json"] = {"Content-Type: application/json\r\n", R"({"name":"Ada","plan":"pro"})"};
  origin.routes["/notes.txt"] = {"Content-Type: text/plain; charset=utf-8\r\nContent-Encoding: gzip\r\n",
                                 mitmProgramGzip("first line\nsecond line\n")};
  origin.routes["/logo.png"] = {"Content-Type: image/png\r\n", mitmProgramPng()};

  for (const veldra::ThemeMode mode : {veldra::ThemeMode::light, veldra::ThemeMode::dark}) {
    const bool dark = mode == veldra::ThemeMode::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    // Each picture after a press waits until the window has changed from the one before it,
    // so the next press at a fixed place lands on the page it means.
    QImage last;
    const auto shot = [&](const QString& window, const QString& name, const QString& size) {
      const QString file = veldra::test::trafficProgramShots() + QStringLiteral("/mitm_%1_%2_%3.png").arg(name, dark ? "dark" : "light", size);
      last = last.isNull() || name == QLatin1String("home") ? desk.settled(window, file) : desk.settledChange(window, file, last);
      return last;
    };
    veldra::test::writeTrafficProgramSettings(user, mode, mixedPort, true);
    // The core the program starts records exchanges through its mixed port.
    qputenv("VELDRA_TEST_CORE_SWITCHES", "--record-exchanges");
    veldra::test::PanelDeskProgram program(desk, user, folder.program());
    qunsetenv("VELDRA_TEST_CORE_SWITCHES");
    const QString window = desk.visibleWindow();
    ASSERT_FALSE(window.isEmpty()) << program.output().toStdString();
    desk.xdotool({"windowsize", window, "1280", "800"});
    if (!dark) {
      ASSERT_TRUE(program.waitFor("panel gate: sign-in")) << program.output().toStdString();
      ASSERT_TRUE(veldra::test::typeTestPanelSignIn(desk, program, window)) << program.output().toStdString();
    } else {
      ASSERT_TRUE(program.waitFor("panel gate: home")) << "the session is kept\n" << program.output().toStdString();
    }
    // The set-up's own mixed port (the first set-up listens on the default one).
    mixedPort = program.listeningPort();
    ASSERT_NE(mixedPort, 0) << program.output().toStdString();

    // The client: one connection through the mixed port, kept open so that it stays live.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, mixedPort);
    ASSERT_TRUE(client.waitForConnected(5000));
    QByteArray answers;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { answers += client.readAll(); });
    for (const char* path : {"/api/user.json", "/notes.txt", "/logo.png"}) {
      const qsizetype before = answers.size();
      client.write(QByteArray("GET http://127.0.0.1:") + QByteArray::number(origin.port()) + path +
                   " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(origin.port()) +
                   "\r\nAccept: */*\r\nCookie: sid=SECRET\r\n\r\n");
      ASSERT_TRUE(spinUntil([&] { return answers.size() > before && answers.mid(before).contains("\r\n\r\n"); }, 10000))
          << path << "\n" << program.output().toStdString();
    }

    // The live connections, the connection's detail and its "HTTP requests" tab.
    // The home settles first (a restored window comes back at its last size).
    shot(window, QStringLiteral("home"), QStringLiteral("1280x800"));
    // A screen reader finds the counter in the first run; after a restart the bus may still
    // name the ended program first, so the counter is pressed where it stands.
    if (!dark) {
      ASSERT_TRUE(desk.act(QStringLiteral("^Live connections"))) << program.output().toStdString();
    } else {
      desk.xdotool({"mousemove", "613", "340", "click", "1"});
    }
    shot(window, QStringLiteral("connections"), QStringLiteral("1280x800"));
    // The connection's card: list rows are painted, so it is pressed where it stands.
    desk.xdotool({"mousemove", "1068", "297", "click", "1"});
    shot(window, QStringLiteral("detail"), QStringLiteral("1280x800"));
    // The "HTTP requests" segment (the tab control is painted too).
    desk.xdotool({"mousemove", "1163", "125", "click", "1"});
    // The rows are painted and not in the accessibility tree: the pictures show them.
    const QImage exchanges = shot(window, QStringLiteral("exchanges"), QStringLiteral("1280x800"));
    const QImage overview = QImage(veldra::test::trafficProgramShots() + QStringLiteral("/mitm_detail_%1_1280x800.png").arg(dark ? "dark" : "light"));
    ASSERT_FALSE(exchanges.isNull());
    EXPECT_NE(exchanges.copy(860, 160, 420, 200), overview.copy(860, 160, 420, 200)) << "the tab shows its list";
    // The first exchange (the JSON request) opens its page over the list: its overview.
    desk.xdotool({"mousemove", "1068", "200", "click", "1"});
    const QImage exchange = shot(window, QStringLiteral("exchange"), QStringLiteral("1280x800"));
    ASSERT_FALSE(exchange.isNull());
    EXPECT_NE(exchange.copy(860, 160, 420, 200), exchanges.copy(860, 160, 420, 200)) << "the exchange's page opened";
    // The narrow layout: a side sheet does not outlive the window narrowing, so the pages are
    // closed and opened again at 400 px from the home's counter, each pressed where it stands.
    desk.xdotool({"key", "Escape"});
    desk.xdotool({"key", "Escape"});
    desk.xdotool({"key", "Escape"});
    desk.xdotool({"windowsize", window, "400", "800"});
    shot(window, QStringLiteral("home"), QStringLiteral("400x800"));
    desk.xdotool({"mousemove", "111", "372", "click", "1"});
    shot(window, QStringLiteral("connections"), QStringLiteral("400x800"));
    desk.xdotool({"mousemove", "200", "500", "click", "1"});
    const QImage narrowOverview = shot(window, QStringLiteral("detail"), QStringLiteral("400x800"));
    desk.xdotool({"mousemove", "286", "457", "click", "1"});
    const QImage narrowExchanges = shot(window, QStringLiteral("exchanges"), QStringLiteral("400x800"));
    ASSERT_FALSE(narrowExchanges.isNull());
    EXPECT_NE(narrowExchanges.copy(20, 490, 360, 250), narrowOverview.copy(20, 490, 360, 250)) << "the narrow tab shows its list";
    desk.xdotool({"mousemove", "200", "530", "click", "1"});
    const QImage narrowExchange = shot(window, QStringLiteral("exchange"), QStringLiteral("400x800"));
    ASSERT_FALSE(narrowExchange.isNull());
    EXPECT_NE(narrowExchange.copy(20, 490, 360, 250), narrowExchanges.copy(20, 490, 360, 250)) << "the narrow exchange page opened";
    client.disconnectFromHost();
    program.stop();
  }
}
