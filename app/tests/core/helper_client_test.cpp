/*
 * Tests CoreManifest and HelperClient at three levels: with options made of plain lambdas, against
 * a real helper process started from a bundle folder, and against a local TCP server that sends
 * fixed HTTP replies. A client gets its port, manifest digest and expected helper path through
 * callbacks, so a test changes one input by swapping one callback. A failed readiness check shows
 * as an enum value plus a log line, while start and stop fail with a HelperException, which
 * helperFailure catches for inspection.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gmock/gmock.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "core/core_manifest.h"
#include "core/helper_client.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::runSync;

// A session id is 32 lowercase hexadecimal digits (128 bits); both constants are well formed, so a
// refusal can only come from their being different.
const QString kSession = QString(32, 'a');
const QString kOtherSession = QString(32, 'b');

QString bundleDir() { return QDir::cleanPath(QStringLiteral(VELDRA_OUT_DIR "/../tests/helper_bundle")); }

// The suffix is 32 characters long: the mode character followed by 31 zeros.
QString coreAddress(QChar mode = '0') { return QStringLiteral("\\\\.\\pipe\\CorvaneCore_") + mode + QString(31, '0'); }

// Has to return void, because ASSERT_TRUE leaves the function with a bare return. Truncate lets a
// test write one path again and again without remains of a longer earlier text.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Trimming allows a line break after the number, so "4100\n" gives 4100. An empty file, other
// text, 0 or 70000 throws the same "no published port" error, which also covers a file that exists
// but has not been filled yet.
int readPortFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw AppException("cannot read the helper's port: " + f.errorString());
  bool ok = false;
  const int port = f.readAll().trimmed().toInt(&ok);
  if (!ok || port < 1 || port > 65535) throw AppException(QStringLiteral("VELDRA Helper has no published port"));
  return port;
}

// The helper program (test build with the stand-in core's digest) in its own process.
class HelperProcess {
 public:
  // Blocks until the port is published or the wait runs out. Running out is not reported here, so
  // a test has to assert running() before it uses the client. dir_ is declared before portFile_
  // because the path is built from it during initialization.
  explicit HelperProcess(const QString& folder) : portFile_(dir_.filePath("port")) {
    // Ends with the test process, even when a test crashes.
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The owner is passed as a SID ending in the user id of the test process, for example
    // S-1-22-1-1000 for uid 1000.
    process_.start(QDir(folder).filePath("VELDRAHelperService"),
                   {"--owner-sid", QStringLiteral("S-1-22-1-%1").arg(getuid()), "--port-file", portFile_});
    // 500 rounds of 10 ms give the helper about 5 seconds to publish its port.
    for (int i = 0; i < 500 && !QFile::exists(portFile_); ++i) QThread::msleep(10);
  }
  // Asks the process to end, waits up to 5 seconds, then kills it and waits up to 2 more. This
  // runs before the members are destroyed, so the temporary folder with the port file goes only
  // after the process has been dealt with.
  ~HelperProcess() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(2000);
  }
  const QString& portFile() const { return portFile_; }
  // Tells whether the port file exists; the state of the process itself is not looked at.
  bool running() const { return QFile::exists(portFile_); }

 private:
  QTemporaryDir dir_;
  QString portFile_;
  QProcess process_;
};

// The lambdas hold their own copies of the paths and open the files again at each call, so the
// options may outlive the arguments and see a port or manifest that changes later.
HelperClient::Options optionsFor(const QString& portFile, const QString& folder) {
  HelperClient::Options o;
  o.readPort = [portFile] { return readPortFile(portFile); };
  o.readManifestDigest = [folder] { return CoreManifest(folder).readCoreSha256(); };
  o.expectedHelperPath = [folder] { return QDir(folder).filePath("VELDRAHelperService"); };
  return o;
}

// Returns the exception by value so that a test can check code, message and details one after
// another. If nothing is thrown, a failure is recorded and a filler exception comes back, which
// lets the following checks run. An exception of another type passes through and fails the test.
template <typename F>
HelperException helperFailure(F&& call) {
  try {
    call();
  } catch (const HelperException& e) {
    return e;
  }
  ADD_FAILURE() << "no HelperException";
  return HelperException("none", "none");
}

// The first check runs before the file exists. An unknown extra member does no harm, but uppercase
// digits, 63 digits instead of 64, a number, a list at the top level and broken JSON each give no
// value instead of an exception.
TEST(CoreManifestTest, ReadsOnlyAWellFormedDigest) {
  QTemporaryDir dir;
  const QString file = dir.filePath("manifest.json");
  const QString digest(64, 'e');
  EXPECT_EQ(CoreManifest(dir.path()).readCoreSha256(), std::nullopt);
  struct Case {
    QByteArray content;
    std::optional<QString> expected;
  } cases[] = {
      {"{\"coreSha256\":\"" + digest.toUtf8() + "\",\"other\":1}", digest},
      {"{\"coreSha256\":\"" + digest.toUpper().toUtf8() + "\"}", std::nullopt},
      {"{\"coreSha256\":\"" + QByteArray(63, 'e') + "\"}", std::nullopt},
      {"{\"coreSha256\":5}", std::nullopt},
      {"[\"" + digest.toUtf8() + "\"]", std::nullopt},
      {"{not json", std::nullopt},
  };
  for (const auto& c : cases) {
    writeFile(file, c.content);
    EXPECT_EQ(CoreManifest(dir.path()).readCoreSha256(), c.expected) << c.content.toStdString();
  }
}

// The third path is used only if the second names the running program and the third is an absolute
// path to a file with the helper's name. Otherwise the result is the helper's file name in the
// program's own folder. Comparison ignores case and the direction of slashes, while an accepted
// path comes back in its own spelling.
TEST(HelperClientTest, ResolvesTheExpectedHelperPath) {
  const QString exe = "C:\\Program Files\\VELDRA\\VELDRA.exe";
  EXPECT_EQ(HelperClient::resolveWindowsHelperPath(exe, "c:/program files/veldra/veldra.EXE", "D:\\Helper\\veldrahelperservice.EXE"),
            "D:\\Helper\\veldrahelperservice.EXE");
  EXPECT_EQ(HelperClient::resolveWindowsHelperPath(exe, "C:\\Other\\VELDRA.exe", "D:\\Helper\\VELDRAHelperService.exe"),
            "C:\\Program Files\\VELDRA\\" + helperExecutableName());
  // The file name fits here, but the path is relative, so the folder of the program wins.
  EXPECT_EQ(HelperClient::resolveWindowsHelperPath(exe, exe, "Helper\\VELDRAHelperService.exe"),
            "C:\\Program Files\\VELDRA\\" + helperExecutableName());
  EXPECT_EQ(HelperClient::resolveWindowsHelperPath(exe, exe, "D:\\Helper\\other.exe"),
            "C:\\Program Files\\VELDRA\\" + helperExecutableName());
  EXPECT_EQ(HelperClient::resolveWindowsHelperPath(exe, std::nullopt, "D:\\Helper\\VELDRAHelperService.exe"),
            "C:\\Program Files\\VELDRA\\" + helperExecutableName());
  EXPECT_TRUE(sameWindowsPath("C:/A/b.EXE", "c:\\a\\B.exe"));
}

// The lambda captures port by reference, so the second call can see 4200; a client that stored the
// first number would still give 4100.
TEST(HelperClientTest, TheBaseAddressReadsThePublishedPortAnew) {
  int port = 4100;
  HelperClient::Options o;
  o.readPort = [&port] { return port; };
  HelperClient client(o);
  EXPECT_EQ(client.baseUrl(), QStringLiteral("http://127.0.0.1:4100"));
  port = 4200;  // the helper published another one
  EXPECT_EQ(client.baseUrl(), QStringLiteral("http://127.0.0.1:4200"));
}

// The two counters show the order of the checks: first the time left, then the manifest, then the
// port. Each step that fails must keep the later ones from running.
TEST(HelperClientTest, ReadinessWithoutManifestOrTimeSendsNothing) {
  QTemporaryDir dir;
  int portReads = 0;
  int manifestReads = 0;
  HelperClient::Options o;
  o.readPort = [&] {
    ++portReads;
    throw AppException(QStringLiteral("VELDRA Helper has no published port"));
    // Never reached; it makes the lambda's deduced return type int, as readPort needs.
    return 0;
  };
  o.readManifestDigest = [&] {
    ++manifestReads;
    return CoreManifest(dir.path()).readCoreSha256();
  };
  o.expectedHelperPath = [] { return QString("/nowhere"); };
  HelperClient client(o);
  test::LogCapture logs;
  // With no time left, the check ends before the manifest is read.
  EXPECT_EQ(runSync(client.readiness(true, std::chrono::microseconds(0))), HelperReadiness::notReady);
  EXPECT_EQ(manifestReads, 0);
  // A missing manifest is not remembered: this call reads it once, and the next call reads it a
  // second time and finds the new file.
  EXPECT_EQ(runSync(client.readiness()), HelperReadiness::manifestMissing);
  EXPECT_EQ(portReads, 0);
  EXPECT_TRUE(logs.contains("Core manifest is missing or invalid"));
  // A manifest added later is read at the next check, which then pings.
  writeFile(dir.filePath("manifest.json"), "{\"coreSha256\":\"" + QByteArray(64, 'c') + "\"}");
  EXPECT_EQ(runSync(client.readiness()), HelperReadiness::notReady);
  EXPECT_EQ(portReads, 1);
  EXPECT_TRUE(logs.contains("helper ping failed: VELDRA Helper has no published port"));
  EXPECT_EQ(manifestReads, 2);
  runSync(client.readiness(false));
  EXPECT_EQ(manifestReads, 2);  // kept once read

  // The port callback's AppException is wrapped: the message stays general, and the original text
  // appears as the last part of toString.
  auto start = helperFailure([&] { runSync(client.start(coreAddress(), kSession)); });
  EXPECT_EQ(start.code(), "transportError");
  EXPECT_EQ(start.message(), "Unable to start Core through Helper");
  EXPECT_EQ(start.toString(),
            "HelperException(transportError, Unable to start Core through Helper, VELDRA Helper has no published port)");
  // "ABC" is too short and not lowercase, and it is refused before the port is read.
  auto session = helperFailure([&] { runSync(client.stop("ABC")); });
  EXPECT_EQ(session.code(), "invalidSessionId");
  EXPECT_EQ(session.message(), "Core session ID must be 128-bit lowercase hexadecimal");
  EXPECT_EQ(portReads, 3);  // two pings and the start; the bad session id reached nothing
}

// The digest is kept although each of the three pings fails, so a failed ping does not discard
// what was read from the manifest.
TEST(HelperClientTest, TheDigestIsReadOnceForEveryLaterCheck) {
  int manifestReads = 0;
  HelperClient::Options o;
  // The return type is spelled out because a body that only throws would be deduced as void, which
  // does not convert to a callback returning int.
  o.readPort = []() -> int { throw AppException(QStringLiteral("VELDRA Helper has no published port")); };
  o.readManifestDigest = [&] {
    ++manifestReads;
    return std::optional<QString>(QString(64, 'c'));
  };
  o.expectedHelperPath = [] { return QString("/nowhere"); };
  HelperClient client(o);
  test::LogCapture logs;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(runSync(client.readiness(false)), HelperReadiness::notReady);
  EXPECT_EQ(manifestReads, 1);
}

// Runs one core session through its whole life, so the steps depend on each other: start, a
// refused stop, a stop that works and a stop with nothing left to end.
TEST(HelperClientTest, AgainstTheHelperProcess) {
  HelperProcess helper(bundleDir());
  ASSERT_TRUE(helper.running());
  HelperClient client(optionsFor(helper.portFile(), bundleDir()));
  test::LogCapture logs;
  EXPECT_EQ(runSync(client.readiness()), HelperReadiness::ready) << logs.lines().join("\n").toStdString();

  const HelperStartResponse started = runSync(client.start(coreAddress(), kSession));
  EXPECT_EQ(started.sessionId, kSession);
  EXPECT_GT(started.pid, 0);
  // The refused stop must leave the core running; the next stop proves it by returning true.
  auto mismatch = helperFailure([&] { runSync(client.stop(kOtherSession)); });
  EXPECT_EQ(mismatch.code(), "sessionMismatch");
  EXPECT_EQ(mismatch.message(), "Helper refused to stop the requested Core session");
  ASSERT_TRUE(mismatch.details());
  EXPECT_EQ((*mismatch.details())["reason"], "sessionMismatch");
  EXPECT_EQ(runSync(client.stop(kSession)), HelperStopResponse{true});
  // Stopping again is no error: the answer is false because no core was running any more.
  EXPECT_EQ(runSync(client.stop(kSession)), HelperStopResponse{false});

  auto address = helperFailure([&] { runSync(client.start("\\\\.\\pipe\\Other", kSession)); });
  EXPECT_EQ(address.code(), "invalidRequest");
  EXPECT_EQ(address.message(), "invalid Core address");

  // A client whose manifest names another core, and one expecting the helper elsewhere.
  auto other = optionsFor(helper.portFile(), bundleDir());
  other.readManifestDigest = [] { return std::optional<QString>(QString(64, 'd')); };
  // Both mismatches end in the same notReady, so the log text is what tells a wrong digest from a
  // wrong path.
  EXPECT_EQ(runSync(HelperClient(other).readiness()), HelperReadiness::notReady);
  EXPECT_TRUE(logs.contains("Helper Core SHA256 mismatch"));
  auto elsewhere = optionsFor(helper.portFile(), bundleDir());
  elsewhere.expectedHelperPath = [] { return QString("/opt/other/VELDRAHelperService"); };
  EXPECT_EQ(runSync(HelperClient(elsewhere).readiness()), HelperReadiness::notReady);
  EXPECT_TRUE(logs.contains("helper executable path mismatch"));
}

// Works on its own copy because the core file is changed twice, and the shared bundle must stay
// intact for other tests. The order matters: the launch failure needs a core that still has the
// right digest.
TEST(HelperClientTest, VerificationAndLaunchFailuresFromTheHelper) {
  // A copy of the helper whose core file can be spoiled.
  QTemporaryDir folder;
  for (const char* name : {"VELDRAHelperService", "VELDRACore", "manifest.json"}) {
    ASSERT_TRUE(QFile::copy(QDir(bundleDir()).filePath(name), folder.filePath(name)));
  }
  const QString core = folder.filePath("VELDRACore");
  // Takes away the execute permission but keeps write access for the append below. The content
  // still matches the manifest, so verification passes and the launch fails with error 13, EACCES
  // on Linux.
  QFile::setPermissions(core, QFile::ReadOwner | QFile::WriteOwner);
  HelperProcess helper(folder.path());
  ASSERT_TRUE(helper.running());
  HelperClient client(optionsFor(helper.portFile(), folder.path()));

  auto launch = helperFailure([&] { runSync(client.start(coreAddress(), kSession)); });
  EXPECT_EQ(launch.code(), "processLaunchFailed");
  ASSERT_TRUE(launch.details());
  EXPECT_EQ((*launch.details())["osError"], 13);

  // One more byte changes the SHA-256. The file still cannot be executed, yet the error is now
  // about verification, which shows that the digest is checked before the launch and again at each
  // start.
  QFile spoil(core);
  ASSERT_TRUE(spoil.open(QIODevice::Append));
  spoil.write("x");
  // Closing flushes the buffered byte, so the helper reads the changed file.
  spoil.close();
  auto verify = helperFailure([&] { runSync(client.start(coreAddress(), kSession)); });
  EXPECT_EQ(verify.code(), "coreVerificationFailed");
  EXPECT_EQ(verify.message(), "Core executable SHA256 mismatch");
  EXPECT_FALSE(verify.details());
}

// Serves one canned reply per connection.
class CannedServer {
 public:
  // Listens on a port chosen by the system, so port() is valid as soon as the object exists. The
  // handlers capture this, so the object must stay in place while its sockets are in use.
  explicit CannedServer(QByteArray reply) : reply_(std::move(reply)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          // A request may arrive in pieces, so the text is collected until the blank line that
          // ends the headers; a body is not waited for. The buffer is shared by all connections
          // and never cleared, so use a new server for each request.
          request_ += socket->readAll();
          if (!request_.contains("\r\n\r\n")) return;
          socket->write(reply_);
          // The socket closes only after the pending reply has been written.
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  int port() const { return server_.serverPort(); }
  const QByteArray& request() const { return request_; }

 private:
  QTcpServer server_;
  QByteArray reply_;
  QByteArray request_;
};

// The length is counted from the body, and extra has to bring its own line end. reply(204, "")
// gives the status line, "Content-Length: 0" and the blank line.
QByteArray reply(int status, const QByteArray& body, const QByteArray& extra = "") {
  return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\n" + extra + "\r\n" + body;
}

// The port is copied, so the client keeps no reference to the server, but the server must live
// until the call has ended.
HelperClient cannedClient(const CannedServer& server, QString expected = "C:\\VELDRA\\VELDRAHelperService.exe") {
  HelperClient::Options o;
  const int port = server.port();
  o.readPort = [port] { return port; };
  o.readManifestDigest = [] { return std::optional<QString>(QString(64, 'a')); };
  o.expectedHelperPath = [expected] { return expected; };
  return HelperClient(o);
}

TEST(HelperClientTest, ReplyChecksAndFailureMapping) {
  test::LogCapture logs;
  {
    // The path differs from the expected one in case, slashes and a trailing line break and is
    // still accepted, because the protocol header says 8.
    CannedServer s(reply(200, "c:/veldra/veldrahelperservice.EXE\n", "x-corvane-helper-protocol: 8\r\n"));
    EXPECT_EQ(runSync(cannedClient(s).readiness()), HelperReadiness::ready);
    EXPECT_TRUE(s.request().startsWith("GET /ping?coreSha256=" + QByteArray(64, 'a') + " HTTP/1.1\r\n"));
  }
  // Each case ends in notReady and differs in its log line. An absent protocol header is logged as
  // null. The same status 409 means an inaccessible core with protocol 8, but an unrecognized
  // conflict without the header.
  struct ReadinessCase {
    QByteArray reply;
    QString log;
  } readinessCases[] = {
      {reply(200, "C:\\VELDRA\\VELDRAHelperService.exe", "x-corvane-helper-protocol: 7\r\n"), "helper protocol mismatch: 7"},
      {reply(200, "C:\\VELDRA\\VELDRAHelperService.exe"), "helper protocol mismatch: null"},
      {reply(200, "\xff\xfe", "x-corvane-helper-protocol: 8\r\n"), "helper ping returned invalid response"},
      {reply(409, "no core", "x-corvane-helper-protocol: 8\r\n"), "helper could not access the Core executable"},
      {reply(409, "{}"), "helper returned an unrecognized conflict (protocol null)"},
      {reply(503, ""), "helper ping returned HTTP 503 (protocol null)"},
  };
  // The log capture covers the whole test, so a new case needs a text that no earlier case has
  // logged.
  for (const auto& c : readinessCases) {
    CannedServer s(c.reply);
    EXPECT_EQ(runSync(cannedClient(s).readiness()), HelperReadiness::notReady) << c.log.toStdString();
    EXPECT_TRUE(logs.contains(c.log)) << c.log.toStdString();
  }

  // The session id must be the requested one, the pid must be positive and the body an object. An
  // error body with code and message passes both on, as with coreStopFailed; a 502 with plain text
  // becomes transportError.
  struct StartCase {
    QByteArray reply;
    QString code;
    QString message;
  } startCases[] = {
      {reply(200, "{\"sessionId\":\"" + QByteArray(32, 'b') + "\",\"pid\":5}"), "invalidResponse",
       "Helper returned an invalid start response"},
      {reply(200, "{\"sessionId\":\"" + QByteArray(32, 'a') + "\",\"pid\":0}"), "invalidResponse",
       "Helper returned an invalid start response"},
      {reply(200, "[]"), "invalidResponse", "Helper returned an invalid start response"},
      {reply(204, ""), "unexpectedStatus", "Helper start returned HTTP 204"},
      {reply(500, "{\"code\":\"coreStopFailed\",\"message\":\"stuck\"}"), "coreStopFailed", "stuck"},
      {reply(502, "gateway"), "transportError", "Helper start request failed"},
  };
  for (const auto& c : startCases) {
    CannedServer s(c.reply);
    auto client = cannedClient(s);
    auto e = helperFailure([&] { runSync(client.start(coreAddress(), kSession)); });
    EXPECT_EQ(e.code(), c.code) << c.reply.toStdString();
    EXPECT_EQ(e.message(), c.message) << c.reply.toStdString();
  }
  {
    // The reply contradicts itself, since it says stopped and gives notRunning as the reason, so
    // it is rejected although each member is readable.
    CannedServer s(reply(200, "{\"sessionId\":\"" + QByteArray(32, 'a') + "\",\"stopped\":true,\"reason\":\"notRunning\"}"));
    auto client = cannedClient(s);
    EXPECT_EQ(helperFailure([&] { runSync(client.stop(kSession)); }).code(), "invalidResponse");
  }
  {
    // A helper that accepts and never answers: the readiness deadline cancels the ping.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    HelperClient::Options o;
    const int port = silent.serverPort();
    o.readPort = [port] { return port; };
    o.readManifestDigest = [] { return std::optional<QString>(QString(64, 'a')); };
    o.expectedHelperPath = [] { return QString(); };
    HelperClient client(o);
    const auto begin = std::chrono::steady_clock::now();
    // The limit is 150 ms; the bound of one second leaves room for a slow machine and still shows
    // that no longer timeout took over.
    EXPECT_EQ(runSync(client.readiness(true, std::chrono::milliseconds(150))), HelperReadiness::notReady);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
    EXPECT_TRUE(logs.contains("helper ping failed: helper ping deadline exceeded"));
  }
  {
    // Nobody listens on the port any more.
    int port = 0;
    {
      QTcpServer gone;
      gone.listen(QHostAddress::LocalHost, 0);
      // The server closes at the end of this block, so the number stays well formed while nothing
      // answers on it. The port is read without trouble and the request itself fails.
      port = gone.serverPort();
    }
    HelperClient::Options o;
    o.readPort = [port] { return port; };
    o.readManifestDigest = [] { return std::optional<QString>(QString(64, 'a')); };
    o.expectedHelperPath = [] { return QString(); };
    HelperClient client(o);
    auto e = helperFailure([&] { runSync(client.stop(kSession)); });
    EXPECT_EQ(e.code(), "transportError");
    EXPECT_EQ(e.message(), "Helper stop request failed");
  }
}

}  // namespace
}  // namespace veldra
