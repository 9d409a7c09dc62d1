#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/clock.h"
#include "base/json.h"
#include "kelvo_api/kelvo_editor.h"
#include "kelvo_api/kelvo_ipc.h"
#include "kelvo_api/kelvo_lib.h"
#include "kelvo_api/kelvo_services.h"
#include "kelvo_api/native/pipe_address.h"
#include "support/test_support.h"

namespace kelvo {
namespace {

using veldra::test::spinUntil;

QString libraryPath() { return QStringLiteral(VELDRA_OUT_DIR "/libkelvo.so"); }

// Each test may run in its own process.
void ensureInit() {
  if (!isKelvoLibInitialized()) veldra::test::runSync(KelvoLib::initFrom(libraryPath()));
}

// Declared first: these run before the library is initialised.
TEST(KelvoLibTest, OperationsBeforeInitFailWithoutTouchingTheLibrary) {
  ASSERT_FALSE(isKelvoLibInitialized());
  EXPECT_THROW(RopeBridge::create("x"), KelvoStateError);
  EXPECT_THROW(hotKeyEvents(), KelvoStateError);
  EXPECT_THROW(veldra::test::runSync(KelvoLib::initFrom("relative/libkelvo.so")), KelvoStateError);
  EXPECT_FALSE(isKelvoLibInitialized());
}

TEST(KelvoLibTest, InitOnceChecksTheHashAndDecodesAnswers) {
  ensureInit();
  EXPECT_TRUE(isKelvoLibInitialized());
  EXPECT_THROW(veldra::test::runSync(KelvoLib::initFrom(libraryPath())), KelvoStateError);
  EXPECT_TRUE(isKelvoLibInitialized());
  try {
    KelvoLib::decodeAnswer(QByteArray(1, char(7)), nullptr);
    ADD_FAILURE();
  } catch (const AppException& e) {
    EXPECT_EQ(e.message(), "Unsupported message (action=7)");
  }
  KelvoWriter panic;
  panic.text("boom");
  EXPECT_THROW(KelvoLib::decodeAnswer(QByteArray(1, char(3)) + panic.out, nullptr), KelvoPanicException);
}

// A failure while a synchronous call is prepared: the bindings' own errors reach the caller
// as they are, anything else as a panic that names the operation.
TEST(KelvoLibTest, FailuresPreparingASyncCallArePanicsUnlessTheyAreTheBindingsOwn) {
  const auto rethrown = [](std::exception_ptr error) -> QString {
    try {
      std::rethrow_exception(KelvoLib::syncAbort(error, abi::Function::ipcServerSend));
    } catch (const KelvoPanicException& e) {
      return "panic: " + e.message();
    } catch (const AppException& e) {
      return "own: " + e.message();
    }
    return {};
  };
  EXPECT_EQ(rethrown(std::make_exception_ptr(KelvoTextError("text"))), "own: text");
  EXPECT_EQ(rethrown(std::make_exception_ptr(DisposedHandleException("gone"))), "own: gone");
  EXPECT_EQ(rethrown(std::make_exception_ptr(KelvoStateError("early"))), "own: early");
  EXPECT_EQ(rethrown(std::make_exception_ptr(EditorOpenError(EditorOpenErrorKind::notUtf8, "bytes"))), "own: bytes");
  EXPECT_EQ(rethrown(std::make_exception_ptr(KelvoPanicException("native"))), "panic: native");
  EXPECT_EQ(rethrown(std::make_exception_ptr(std::bad_alloc())),
            "panic: EXECUTE_SYNC_ABORT std::bad_alloc (preparing ipcServerSend)");
}

TEST(KelvoLibTest, RopeThroughTheBindings) {
  ensureInit();
  RopeBridge rope = RopeBridge::create("alpha:\n  beta: [1, 2]\n");
  for (int i = 0; i < 50; ++i) EXPECT_EQ(rope.lenLines(), 3);  // a handle lent to many calls stays usable
  rope.insert(0, "😀");
  EXPECT_EQ(rope.lenChars(), 23);
  EXPECT_EQ(rope.slice(0, 1), "😀");
  EXPECT_EQ(rope.cachedLinesRange(0, 2), QStringList({"😀alpha:", "  beta: [1, 2]"}));
  RopeBridge snap = rope.snapshot();
  rope.remove(0, 1);
  EXPECT_EQ(snap.line(0), "😀alpha:");
  EXPECT_TRUE(snap.sameText(rope, 0, 1, ""));
  EXPECT_FALSE(rope.sameText(snap, 0, 0, ""));
  const auto folds = veldra::test::runSync(foldsComputeAll(rope, 2));
  ASSERT_EQ(folds.size(), 1u);
  EXPECT_EQ(folds[0], (KelvoFoldRange{0, 1}));
  EXPECT_EQ(foldsFindMatchingBracket(rope, rope.getText().indexOf('[')), rope.getText().indexOf(']'));
  EXPECT_EQ(veldra::test::runSync(rope.utf8Bytes()), rope.getText().toUtf8());
  snap.dispose();
  EXPECT_THROW(snap.lenChars(), DisposedHandleException);

  // An upload whose chunk boundary splits a character; an invalid one fails at finish.
  const QByteArray text = QString("ab中文cd").toUtf8();
  RopeUpload upload = RopeUpload::create(text.size());
  veldra::test::runSync(upload.push(text.left(3)));
  veldra::test::runSync(upload.push(text.mid(3)));
  RopeBridge loaded = veldra::test::runSync(upload.finish());
  upload.dispose();
  EXPECT_EQ(loaded.getText(), "ab中文cd");
  RopeUpload bad = RopeUpload::create(2);
  veldra::test::runSync(bad.push(QByteArray("\xC3\x28", 2)));
  try {
    veldra::test::runSync(bad.finish());
    ADD_FAILURE();
  } catch (const EditorOpenError& e) {
    EXPECT_EQ(e.kind(), EditorOpenErrorKind::notUtf8);
  }

  QTemporaryDir dir;
  RopeBridge missing = veldra::test::runSync(openEditorFile(dir.filePath("none.yaml"), "x"));
  EXPECT_EQ(missing.getText(), "x");
  QFile latin(dir.filePath("latin.yaml"));
  ASSERT_TRUE(latin.open(QIODevice::WriteOnly));
  latin.write("caf\xE9");
  latin.close();
  try {
    veldra::test::runSync(openEditorFile(latin.fileName()));
    ADD_FAILURE();
  } catch (const EditorOpenError& e) {
    EXPECT_EQ(e.kind(), EditorOpenErrorKind::notUtf8);
  }
}

TEST(KelvoLibTest, CharsetAndScripts) {
  ensureInit();
  auto utf8 = veldra::test::runSync(transcodeCharset(QByteArray("\xD6\xD0\xCE\xC4"), "gbk", false));
  ASSERT_TRUE(utf8.has_value());
  EXPECT_EQ(QString::fromUtf8(*utf8), "中文");
  EXPECT_FALSE(veldra::test::runSync(transcodeCharset("abc", "no-such-charset", false)).has_value());

  const QString config = R"({"mixed-port":7890,"proxies":[{"name":"a"}]})";
  const QString result =
      veldra::test::runSync(evaluateScript("const main = (config) => {\n  return config;\n}", config));
  EXPECT_EQ(veldra::parseJson(result), veldra::parseJson(config));
  const QString changed = veldra::test::runSync(
      evaluateScript("function main(c) { c['mixed-port'] = 1; return c; }", config));
  EXPECT_EQ(veldra::parseJson(changed)["mixed-port"], 1);
  // No host objects: the engine has no way out.
  EXPECT_THROW(veldra::test::runSync(evaluateScript("function main(c) { return require('fs'); }", config)),
               KelvoTextError);
  try {
    veldra::test::runSync(
        evaluateScript("function main(c) { while (true) {} }", config, std::chrono::milliseconds(200)));
    ADD_FAILURE();
  } catch (const KelvoTextError& e) {
    EXPECT_TRUE(e.message().contains("timed out"));
  }
}

// A script that allocates without end meets the memory limit and fails with a clear
// error; this process lives on and the next script runs as usual.
TEST(KelvoLibTest, ScriptsThatAllocateWithoutEndFailClearly) {
  ensureInit();
  const QString config = R"({"proxies":[]})";
  const char* hostile[] = {
      "function main(c) { const a = []; for (;;) a.push('x'.repeat(1 << 20) + a.length); }",
      "function main(c) { let s = 'ab'; for (;;) { s = s + s; c.keep = s; } }",
      "function main(c) { const a = []; for (let i = 0;; ++i) a.push({i, n: [i, i, i]}); }",
  };
  for (const char* script : hostile) {
    try {
      veldra::test::runSync(evaluateScript(script, config, std::chrono::milliseconds(60000), std::size_t(256) << 20));
      ADD_FAILURE() << script;
    } catch (const KelvoTextError& e) {
      EXPECT_TRUE(e.message().contains("memory")) << script << ": " << e.message().toStdString();
    }
  }
  const QString same = veldra::test::runSync(evaluateScript("const main = (config) => {\n  return config;\n}", config));
  EXPECT_EQ(veldra::parseJson(same), veldra::parseJson(config));
}

// The answer is bounded as the script's memory is: 16 MiB of JSON text pass, more is refused.
TEST(KelvoLibTest, AScriptsAnswerOver16MiBIsRefused) {
  ensureInit();
  const QString config = R"({"proxies":[]})";
  // The text's quotes count: 'x' times (16 MiB - 2) is exactly 16 MiB of JSON text.
  const QString fits = veldra::test::runSync(evaluateScript(
      "function main(c) { return 'x'.repeat(16 * 1024 * 1024 - 2); }", config, std::chrono::milliseconds(60000)));
  EXPECT_EQ(fits.size(), 16 * 1024 * 1024);
  try {
    veldra::test::runSync(evaluateScript("function main(c) { c.big = 'x'.repeat(50 * 1024 * 1024); return c; }", config,
                                         std::chrono::milliseconds(60000), std::size_t(1) << 30));
    ADD_FAILURE() << "a 50 MB answer was passed back";
  } catch (const KelvoTextError& e) {
    EXPECT_EQ(e.message(), "the script's answer is larger than 16 MiB");
  }
}

TEST(KelvoLibTest, HotKeysRegisterOrReportThemselvesUnavailable) {
  ensureInit();
  try {
    const auto failures = veldra::test::runSync(setHotKeys({}));
    EXPECT_TRUE(failures.empty());
  } catch (const KelvoTextError& e) {
    EXPECT_TRUE(e.message().contains("unavailable")) << e.message().toStdString();
  }
}

int connectClient(const QString& address) {
  const std::string path = native::pipeSocketPath(address.toStdString());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
void writeFrame(int fd, const QByteArray& data) {
  const quint32 n = quint32(data.size());
  QByteArray frame(reinterpret_cast<const char*>(&n), 4);
  frame += data;
  ASSERT_EQ(::write(fd, frame.constData(), size_t(frame.size())), frame.size());
}

// Exactly `n` bytes from a blocking socket, or fewer at its end.
QByteArray readExactly(int fd, qsizetype n) {
  QByteArray out(n, '\0');
  qsizetype got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, out.data() + got, size_t(n - got));
    if (r <= 0) break;
    got += r;
  }
  out.truncate(got);
  return out;
}
QByteArray readFrame(int fd) {
  const QByteArray length = readExactly(fd, 4);
  if (length.size() != 4) return {};
  quint32 n = 0;
  std::memcpy(&n, length.constData(), 4);
  return readExactly(fd, qsizetype(n));
}

// A frame far larger than the socket holds is handed over at once to a client that reads
// nothing for a second; the rest goes out as the client reads, and a later frame queues
// behind it, so the client reads both whole and in order.
TEST(KelvoLibTest, PipeServerSendsLargeFramesWithoutWaitingForTheClient) {
  ensureInit();
  const QString address = "\\\\.\\pipe\\CorvaneCore_kelvotest_slow" + QString::number(::getpid());
  IpcServer server = veldra::test::runSync(IpcServer::bind(address));
  std::vector<IpcEvent> events;
  auto stream = server.events();
  stream->listen([&](const IpcEvent& e) { events.push_back(e); }, nullptr, nullptr);
  const int fd = connectClient(address);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(spinUntil([&] { return !events.empty(); }));
  QByteArray big(16 * 1024 * 1024, 'x');
  big[0] = '<';
  big[big.size() - 1] = '>';
  std::atomic<bool> sent{false};
  std::atomic<bool> sentBeforeReading{false};
  std::atomic<bool> done{false};
  QByteArray first, second;
  std::thread client([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    sentBeforeReading = sent.load();
    first = readFrame(fd);
    second = readFrame(fd);
    done = true;
  });
  std::string failure;
  try {
    server.send(big);
    server.send("after");
  } catch (const std::exception& e) {
    failure = e.what();
    ::shutdown(fd, SHUT_RDWR);  // ends the client's reads
  }
  sent = true;
  const bool read = spinUntil([&] { return done.load(); }, 30000);
  if (!read) ::shutdown(fd, SHUT_RDWR);
  client.join();
  ASSERT_EQ(failure, "");
  ASSERT_TRUE(read);
  EXPECT_TRUE(sentBeforeReading) << "the sends waited for the client";
  EXPECT_EQ(first.size(), big.size());
  EXPECT_TRUE(first == big);
  EXPECT_EQ(second, "after");
  // The connection is still good both ways.
  server.send("again");
  EXPECT_EQ(readFrame(fd), "again");
  writeFrame(fd, "ping");
  EXPECT_TRUE(spinUntil([&] { return events.size() >= 2; }));
  EXPECT_EQ(events.back().data, "ping");
  ::close(fd);
  veldra::test::runSync(server.close());
}

TEST(KelvoLibTest, PipeServerFramesPeersAndReconnects) {
  ensureInit();
  const QString address = "\\\\.\\pipe\\CorvaneCore_kelvotest" + QString::number(::getpid());
  IpcServer server = veldra::test::runSync(IpcServer::bind(address));
  std::vector<IpcEvent> events;
  auto stream = server.events();
  const int fd = connectClient(address);
  ASSERT_GE(fd, 0);
  writeFrame(fd, "first");
  writeFrame(fd, "second");
  // Items posted before anybody listens are kept.
  spinUntil([] { return false; }, 100);  // let the server post before anybody listens
  stream->listen([&](const IpcEvent& e) { events.push_back(e); }, nullptr, nullptr);
  ASSERT_TRUE(spinUntil([&] { return events.size() >= 3; }));
  EXPECT_EQ(events[0].kind, IpcEventKind::connected);
  EXPECT_EQ(events[0].pid, std::optional<quint32>(quint32(::getpid())));
  EXPECT_EQ(events[1].data, "first");
  EXPECT_EQ(events[2].data, "second");
  server.send("reply");
  char buf[9];
  ASSERT_EQ(::read(fd, buf, 9), 9);
  EXPECT_EQ(QByteArray(buf + 4, 5), "reply");
  ::close(fd);
  ASSERT_TRUE(spinUntil([&] { return events.size() >= 4; }));
  EXPECT_EQ(events[3].kind, IpcEventKind::disconnected);
  EXPECT_THROW(server.send("nobody"), KelvoTextError);
  const int again = connectClient(address);
  ASSERT_TRUE(spinUntil([&] { return events.size() >= 5; }));
  EXPECT_EQ(events[4].kind, IpcEventKind::connected);
  veldra::test::runSync(server.close());
  ::close(again);
  const QString socketPath = QString::fromStdString(native::pipeSocketPath(address.toStdString()));
  EXPECT_FALSE(QFile::exists(socketPath));
  EXPECT_EQ(QFileInfo(QFileInfo(socketPath).absolutePath()).permissions() &
                (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions());
}

// The server reads on the caller's thread, at most a budget per turn: a frame larger than
// that arrives whole, a second client waits until the first has gone, a dropped client
// leaves without a reason, an oversized length ends the connection with one, and closing
// ends the stream.
TEST(KelvoLibTest, PipeServerReadsLargeFramesDropsPeersAndRefusesOversizedOnes) {
  ensureInit();
  const QString address = "\\\\.\\pipe\\CorvaneCore_kelvotest_big" + QString::number(::getpid());
  IpcServer server = veldra::test::runSync(IpcServer::bind(address));
  std::vector<IpcEvent> events;
  bool ended = false;
  auto stream = server.events();
  stream->listen([&](const IpcEvent& e) { events.push_back(e); }, nullptr, [&] { ended = true; });
  const int first = connectClient(address);
  const int second = connectClient(address);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  QByteArray big(3 * 1024 * 1024 + 17, 'x');
  big[0] = '<';
  big[big.size() - 1] = '>';
  // Written from another thread: the socket holds far less than the frame.
  std::thread writer([&] {
    writeFrame(first, big);
    writeFrame(first, "after");
  });
  const bool three = spinUntil([&] { return events.size() >= 3; });
  writer.join();
  ASSERT_TRUE(three);
  EXPECT_EQ(events[0].kind, IpcEventKind::connected);
  EXPECT_EQ(events[1].data, big);
  EXPECT_EQ(events[2].data, "after");
  spinUntil([] { return false; }, 50);
  EXPECT_EQ(events.size(), 3u);  // the second client waits its turn

  server.dropClient();
  ASSERT_TRUE(spinUntil([&] { return events.size() >= 5; }));
  EXPECT_EQ(events[3].kind, IpcEventKind::disconnected);
  EXPECT_FALSE(events[3].error.has_value());
  EXPECT_EQ(events[4].kind, IpcEventKind::connected);
  char none;
  EXPECT_EQ(::read(first, &none, 1), 0);

  const quint32 oversized = 256u * 1024u * 1024u + 1u;
  ASSERT_EQ(::write(second, &oversized, 4), 4);
  ASSERT_TRUE(spinUntil([&] { return events.size() >= 6; }));
  EXPECT_EQ(events[5].kind, IpcEventKind::disconnected);
  ASSERT_TRUE(events[5].error.has_value());
  EXPECT_TRUE(events[5].error->contains("too large")) << events[5].error->toStdString();

  veldra::test::runSync(server.close());
  EXPECT_TRUE(ended);
  EXPECT_EQ(connectClient(address), -1);
  ::close(first);
  ::close(second);
}

// A handler may drop the last copy of the server while a pump hands out its events: the rest
// of that pump's events still come, and nothing is read after it.
TEST(KelvoLibTest, PipeServerDroppedInsideAHandlerFinishesThePumpSafely) {
  ensureInit();
  const QString address = "\\\\.\\pipe\\CorvaneCore_kelvotest_drop" + QString::number(::getpid());
  std::optional<IpcServer> server(veldra::test::runSync(IpcServer::bind(address)));
  std::vector<QByteArray> messages;
  auto stream = server->events();
  stream->listen(
      [&](const IpcEvent& e) {
        if (e.kind != IpcEventKind::message) return;
        messages.push_back(e.data);
        server.reset();
      },
      nullptr, nullptr);
  const int fd = connectClient(address);
  ASSERT_GE(fd, 0);
  QByteArray both;
  for (const QByteArray& m : {QByteArray("one"), QByteArray("two")}) {
    const quint32 n = quint32(m.size());
    both += QByteArray(reinterpret_cast<const char*>(&n), 4) + m;
  }
  ASSERT_EQ(::write(fd, both.constData(), size_t(both.size())), both.size());
  ASSERT_TRUE(spinUntil([&] { return messages.size() >= 2; }));
  writeFrame(fd, "three");
  spinUntil([] { return false; }, 50);
  EXPECT_EQ(messages, (std::vector<QByteArray>{"one", "two"}));
  ::close(fd);
}

}  // namespace
}  // namespace kelvo
