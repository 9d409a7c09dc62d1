/*
 * Drives a real core process through CoreRpcClient over the pipe, without the lifecycle or the
 * service in between. CoreRig opens the pipe, starts the core with the pipe's address and tells
 * the binding which pid to expect; each test then waits for the connection before it sends calls.
 * Answers return through the client, while events go through the event manager to a Recorder.
 * Command-line flags make the core misbehave on purpose, so tests can watch how the client copes
 * with lost, repeated or unreadable answers. All of it shares one event loop, so waiting is done
 * with runSync and spinUntil, which keep that loop turning.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "core/core_rpc_client.h"
#include "core/core_stderr.h"
#include "core/sealed_data.h"
#include "kelvo_api/kelvo_lib.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::spinUntil;

void ensureKelvo() {
  if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
}

// A tiny HTTP server answering every request with "hello".
class HelloServer {
 public:
  HelloServer() {
    // Port 0 lets the system choose a free port, which port() then reports.
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      // One signal may stand for several waiting connections, so the queue is emptied each time.
      while (auto* socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          socket->readAll();
          // The length 5 matches "hello", so a client knows where the answer ends without the
          // connection closing. That lets the tunnel below stay open and remain in the connection
          // list.
          socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: keep-alive\r\n\r\nhello");
        });
      }
    });
  }
  quint16 port() const { return server.serverPort(); }
  QTcpServer server;
};

// Keeps the event kinds in order of arrival, so a test can compare which came first, along with
// the few values it checks later.
struct Recorder : CoreEventListener {
  QStringList kinds;
  QStringList logs;
  QStringList requestHosts;
  qint64 trafficDown = 0;
  void onLog(const Log& l) override {
    kinds << "log";
    logs << l.payload;
  }
  void onDelay(const Delay&) override { kinds << "delay"; }
  void onRequest(const TrackerInfo& t) override {
    kinds << "request";
    requestHosts << t.metadata->host;
  }
  void onRequestTraffic(const QHash<QString, RequestTrafficEntry>& t) override {
    kinds << "requestTraffic";
    // Keeps the highest value seen, so a later event with a smaller number or an empty table does
    // not erase the proof that traffic was counted.
    for (const auto& e : t) trafficDown = std::max(trafficDown, e.download);
  }
  void onDns(const DnsQuery&) override { kinds << "dns"; }
  void onLoaded(const QString&) override { kinds << "loaded"; }
};

struct CoreRig {
  QTemporaryDir home;
  QByteArray key = QByteArray(32, '\0');
  // A 64-bit number has at most 16 hex digits; it is padded with zeros on the left to 32, so the
  // name always has the same length.
  DesktopCoreTransportBinding binding{std::make_unique<IpcCoreTransport>(
      "\\\\.\\pipe\\CorvaneCore_" + QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(32, '0'))};
  std::shared_ptr<SpilledResults> spill;
  QProcess core;
  CoreStderrLines stderrLines;
  QStringList stderrText;
  std::unique_ptr<CoreRpcClient> client;
  CoreEventManager events;

  // The order matters: the pipe must be open before the core is started to dial it, stderr must be
  // connected before there is output, and the pid can be announced only once the process exists.
  explicit CoreRig(QStringList faults = {}) {
    ensureKelvo();
    for (int i = 0; i < 32; ++i) key[i] = char(i * 7 + 1);
    const QByteArray k = key;
    spill = std::make_shared<SpilledResults>(home.path(), [k] { return std::optional<QByteArray>(k); });
    test::runSync(binding.open());
    QObject::connect(&core, &QProcess::readyReadStandardError,
                     [this] { stderrText << stderrLines.feed(core.readAllStandardError()); });
    client = std::make_unique<CoreRpcClient>(binding, spill, &events);
    // The core takes the address as its first argument; the fault flags follow it.
    faults.prepend(binding.transport().address());
    core.start(VELDRA_OUT_DIR "/VELDRACore", faults);
    EXPECT_TRUE(core.waitForStarted(5000));
    binding.setExpectedPeerPid(core.processId());
  }
  // The client closes first, while its binding still exists. The core is then killed and waited
  // for, so the QProcess is not destroyed with a running child.
  ~CoreRig() {
    test::runSync(client->close());
    core.kill();
    core.waitForFinished(5000);
    test::runSync(binding.close());
  }
  // Sends one call and runs the event loop until its answer is there, for at most ten seconds. An
  // error answer surfaces as a CoreMethodException carrying the core's code.
  Json call(CoreMethod m, Json args = nullptr) {
    auto task = client->invoke(std::move(args), m, Millis(10000));
    return test::runSync(std::move(task));
  }
};

TEST(E2eCoreTest, DrivesTheDevelopmentCoreOverThePipe) {
  // The low threshold makes larger results travel through a file instead of the pipe, which gives
  // the check for leftover spill files below something to check.
  CoreRig rig({"--spill-threshold=300"});
  TransportConnectionWaiter waiter(rig.binding.events());
  const TransportConnected connected = test::runSync(waiter.future());
  EXPECT_EQ(connected.pid, std::optional<qint64>(rig.core.processId()));
  // The first connection on a fresh binding is generation 1.
  EXPECT_EQ(connected.generation, 1);

  Recorder recorder;
  const Subscription listening = rig.events.listen(recorder);
  EXPECT_EQ(rig.call(CoreMethod::coreInitialized), false);
  EXPECT_EQ(rig.call(CoreMethod::coreInit, {{"home-dir", rig.home.path().toStdString()},
                                            {"version", 1},
                                            {"config-encryption-key", rig.key.toBase64().toStdString()}}),
            true);
  // Started before the configuration is set up, so the log lines of the setup are recorded too.
  rig.call(CoreMethod::logStart);

  HelloServer hello;
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 mixedPort = probe.serverPort();
  // The probe only finds a free port; it must let go of it before the core is told to listen
  // there.
  probe.close();
  const QByteArray yaml = QStringLiteral(
                              "mixed-port: %1\nproxies:\n  - name: p1\n    type: http\n    server: 127.0.0.1\n"
                              "    port: 1\nproxy-groups:\n  - name: G\n    type: select\n    proxies: [p1, DIRECT]\n"
                              "rules:\n  - MATCH,G\n")
                              .arg(mixedPort)
                              .toUtf8();
  QFile config(rig.home.filePath("config.yaml"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(sealData(yaml, rig.key));
  config.close();
  rig.call(CoreMethod::configSetup, {{"selected-map", {{"G", "DIRECT"}}}, {"options", Json::object()}});

  const Json proxies = rig.call(CoreMethod::proxyList);
  EXPECT_EQ(proxies["proxies"]["G"]["now"], "DIRECT");
  // The core's own hidden "GLOBAL" selector stands with the configuration's groups.
  EXPECT_EQ(proxies["all"], Json::parse(R"(["p1","GLOBAL","G"])"));
  // The setup put G on DIRECT, so choosing p1 is a real change and is answered as one.
  EXPECT_EQ(rig.call(CoreMethod::proxySelect, {{"group-name", "G"}, {"proxy-name", "p1"}})["changed"], true);

  const QString testUrl = QStringLiteral("http://127.0.0.1:%1/").arg(hello.port());
  const Json delay = rig.call(CoreMethod::proxyTestDelay,
                              {{"proxy-name", "DIRECT"}, {"test-url", testUrl.toStdString()}, {"timeout", 2000}});
  // The measured time varies from run to run, so only its presence is checked.
  EXPECT_TRUE(delay.contains("value"));
  rig.call(CoreMethod::listenerStart);

  // curl through the mixed port reaches the local server.
  QProcess curl;
  curl.start("curl", {"-s", "--max-time", "5", "-x", QStringLiteral("http://127.0.0.1:%1").arg(mixedPort),
                      testUrl + "hello"});
  // HelloServer answers from this same thread, so the event loop has to keep running while curl
  // works; a blocking waitForFinished would starve the server curl is waiting for.
  ASSERT_TRUE(spinUntil([&] { return curl.state() == QProcess::NotRunning; }));
  EXPECT_EQ(curl.exitCode(), 0);
  EXPECT_EQ(curl.readAllStandardOutput(), "hello");

  // A tunnel kept open shows up in the connection list with its traffic.
  QTcpSocket tunnel;
  tunnel.connectToHost(QHostAddress::LocalHost, mixedPort);
  ASSERT_TRUE(spinUntil([&] { return tunnel.state() == QAbstractSocket::ConnectedState; }));
  tunnel.write(QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1\r\n\r\n").arg(hello.port()).toLatin1());
  QByteArray received;
  QObject::connect(&tunnel, &QTcpSocket::readyRead, [&] { received += tunnel.readAll(); });
  ASSERT_TRUE(spinUntil([&] { return received.contains("200 Connection established"); }));
  tunnel.write("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  // The buffer still holds the reply to CONNECT, so the end of the text is compared and not the
  // whole.
  ASSERT_TRUE(spinUntil([&] { return received.endsWith("hello"); }));
  ASSERT_TRUE(spinUntil([&] { return recorder.trafficDown > 0; }, 4000)) << "requestTraffic events arrive";

  const QList<TrackerInfo> list = test::runSync(rig.client->getConnections());
  // Only the tunnel is left; the connection curl made has ended with curl.
  ASSERT_EQ(list.size(), 1);
  EXPECT_GT(list[0].download, 0);
  EXPECT_EQ(list[0].metadata->destinationPort, QString::number(hello.port()));
  EXPECT_TRUE(QDir(rig.spill->spillDir()).entryList(QDir::Files).isEmpty()) << "the spill file is deleted";
  // The file exists and is sealed with the same key, yet it is not a spilled result, so reading it
  // through the spill store is refused.
  EXPECT_THROW(test::runSync(rig.spill->readSpilledText(rig.home.filePath("config.yaml"))), CoreMethodException);

  // Events came in order: the setup's log lines and providers before the delay, requests after.
  ASSERT_TRUE(spinUntil([&] { return recorder.kinds.contains("request"); }));
  // Gives the position of the first event of a kind, or -1 when none came; hence the check that
  // "log" is at least 0.
  const auto first = [&](const QString& k) { return recorder.kinds.indexOf(k); };
  EXPECT_GE(first("log"), 0);
  EXPECT_LT(first("loaded"), first("delay"));
  EXPECT_LT(first("delay"), first("request"));
  EXPECT_TRUE(recorder.logs.contains("log stream started"));
  EXPECT_TRUE(recorder.requestHosts.contains("127.0.0.1"));

  // A busy mixed port and a TUN device without rights answer with their codes.
  rig.call(CoreMethod::listenerStop);
  QTcpServer busy;
  // Keeps the port occupied for the rest of the test, so the core can't bind it.
  ASSERT_TRUE(busy.listen(QHostAddress::LocalHost, 0));
  rig.call(CoreMethod::configUpdate, {{"mixed-port", busy.serverPort()}});
  try {
    rig.call(CoreMethod::listenerStart);
    ADD_FAILURE();
  } catch (const CoreMethodException& e) {
    EXPECT_EQ(e.code(), "mixed_start_failed");
  }
  // The busy port is still held at this point, so the expected code also shows that the TUN
  // failure is the one reported.
  rig.call(CoreMethod::configUpdate, {{"tun", {{"enable", true}}}});
  try {
    rig.call(CoreMethod::listenerStart);
    ADD_FAILURE();
  } catch (const CoreMethodException& e) {
    EXPECT_EQ(e.code(), "tun_start_failed");
  }
  // A wrong key cannot open the sealed configuration.
  try {
    QFile other(rig.home.filePath("other.yaml"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // The other key is 32 bytes long as well, so the rejection comes from its content and not from
    // a wrong length.
    other.write(sealData(yaml, QByteArray(32, 'z')));
    other.close();
    rig.call(CoreMethod::configSetup, {{"base", {{"path", other.fileName().toStdString()}, {"overlay", nullptr}}}});
    ADD_FAILURE();
  } catch (const CoreMethodException& e) {
    EXPECT_EQ(e.code(), "config_rejected");
  }
}

// Requests far larger than the pipe's buffer reach the core whole, and the pipe stays in step:
// a small call after each one is answered too.
TEST(E2eCoreTest, LargeRequestsKeepThePipeInStep) {
  CoreRig rig;
  TransportConnectionWaiter waiter(rig.binding.events());
  test::runSync(waiter.future());
  // The sizes are 65536, 1048576 and 16777216 bytes: 64 KiB, 1 MiB and 16 MiB.
  for (const qsizetype size : {qsizetype(64) << 10, qsizetype(1) << 20, qsizetype(16) << 20}) {
    SCOPED_TRACE(size);
    const Json padded = {{"padding", std::string(size_t(size), 'p')}};
    EXPECT_EQ(rig.call(CoreMethod::coreInitialized, padded), false);
    // If part of the large request were left unread or cut off, the core would take the wrong
    // bytes for the start of this one and could not answer it.
    EXPECT_EQ(rig.call(CoreMethod::coreInitialized), false);
  }
  EXPECT_FALSE(rig.stderrText.join("\n").contains("unreadable request")) << rig.stderrText.join("\n").toStdString();
}

TEST(E2eCoreTest, AForkedChildIsRefusedAndNeverHearsAnything) {
  // Capturing starts before the rig does, so a refusal logged while the core connects is not
  // missed.
  test::LogCapture logs;
  CoreRig rig({"--fault-forked-child"});
  TransportConnectionWaiter waiter(rig.binding.events());
  const TransportConnected connected = test::runSync(waiter.future());
  EXPECT_EQ(connected.pid, std::optional<qint64>(rig.core.processId()));
  EXPECT_TRUE(spinUntil([&] { return logs.contains("IPC peer refused"); }));
  // Sends real frames after the refusal, so the forked child would have something to overhear if
  // it still held a working connection.
  EXPECT_EQ(rig.call(CoreMethod::coreInit, {{"home-dir", rig.home.path().toStdString()},
                                            {"version", 1},
                                            {"config-encryption-key", rig.key.toBase64().toStdString()}}),
            true);
  spinUntil([] { return false; }, 300);
  EXPECT_FALSE(rig.stderrText.join("\n").contains("forked child received a frame"));
}

TEST(E2eCoreTest, ACrashingCoreFailsThePendingCall) {
  CoreRig rig({"--fault-drop"});
  TransportConnectionWaiter waiter(rig.binding.events());
  test::runSync(waiter.future());
  // Issued before the kill, so the call is pending when the pipe breaks. The code checked below
  // shows that it ended with the disconnect and did not wait out its ten seconds.
  auto task = rig.client->invoke(nullptr, CoreMethod::coreGc, Millis(10000));
  rig.core.kill();
  try {
    test::runSync(std::move(task));
    ADD_FAILURE();
  } catch (const CoreMethodException& e) {
    EXPECT_EQ(e.code(), "transport_disconnected");
  }
}

TEST(E2eCoreTest, DuplicateAndMalformedAnswersLeaveTheClientRunning) {
  {
    // Lives in its own block, so this core and its pipe are gone before the second rig starts.
    CoreRig rig({"--fault-duplicate"});
    TransportConnectionWaiter waiter(rig.binding.events());
    test::runSync(waiter.future());
    EXPECT_EQ(rig.call(CoreMethod::coreInitialized), false);
    EXPECT_EQ(rig.call(CoreMethod::coreInitialized), false);
    // The extra answers must not leave entries behind: a repeated answer finds no waiting call and
    // is dropped.
    EXPECT_EQ(rig.client->pendingCount(), 0u);
  }
  test::LogCapture logs;
  CoreRig rig({"--fault-malformed"});
  TransportConnectionWaiter waiter(rig.binding.events());
  test::runSync(waiter.future());
  // No readable answer will come, so the limit is kept to half a second; the unreadable data is
  // logged and the call ends by its own timeout.
  auto task = rig.client->invoke(nullptr, CoreMethod::coreGc, Millis(500));
  EXPECT_THROW(test::runSync(std::move(task)), TimeoutException);
  EXPECT_TRUE(spinUntil([&] { return logs.contains("Failed to parse transport data: "); }));
}

TEST(CoreStderrTest, ACharacterSplitAcrossReadsComesOutWhole) {
  CoreStderrLines lines;
  const QByteArray text = QString("启动 core\nnext").toUtf8();
  QStringList out;
  // Fed one byte at a time, so each of the two Chinese characters, three bytes long in UTF-8, is
  // split over three reads. The first line is complete at the twelfth byte, the newline: 6 + 5 +
  // 1.
  for (int i = 0; i < text.size(); ++i) out << lines.feed(text.mid(i, 1));
  // "next" has no newline after it, so it comes out only when finish hands over what is still held
  // back.
  out << lines.finish();
  EXPECT_EQ(out, QStringList({"启动 core", "next"}));
}

}  // namespace
}  // namespace veldra
