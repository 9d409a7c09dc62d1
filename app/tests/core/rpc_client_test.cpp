/*
 * Drives CoreRpcClient, SpilledResults and CoreEventManager with the test in the place of the
 * core. Requests land in the fake server's sent list, answers and events enter through message(),
 * and the client's timeouts move only when the fake clock is advanced. Answers that name a file
 * are read by a worker, so the tests for them poll on the real clock. Events are queued by
 * sendEvent and reach the listeners in drain or from the event loop. The long comparison tests
 * hold the quick readers to what parseJson and trackerInfosOf make of the same text.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/clock.h"
#include "base/common_print.h"
#include "core/core_rpc_client.h"
#include "fake_pipe.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// The order of the members matters: binding is built from server and clock, and client, which
// points to binding, events and clock, is declared last so that it is destroyed first.
struct Rig {
  FakeClock clock;
  std::shared_ptr<test::FakePipeServer> server = std::make_shared<test::FakePipeServer>();
  QTemporaryDir home;
  std::shared_ptr<SpilledResults> spill;
  DesktopCoreTransportBinding binding;
  CoreEventManager events;
  std::unique_ptr<CoreRpcClient> client;

  Rig()
      : spill(std::make_shared<SpilledResults>(home.path(), [] { return std::optional<QByteArray>(); })),
        binding(std::make_unique<IpcCoreTransport>("\\\\.\\pipe\\CorvaneCore_test", test::fakeBind(server), &clock)) {
    QDir(home.path()).mkpath("responses");
    client = std::make_unique<CoreRpcClient>(binding, spill, &events, &clock);
    // Has to come before a test calls server->connect(), since the fake server drops events as
    // long as no callback is registered.
    test::runSync(binding.open());
  }
  // Needs at least one sent request, because back() on an empty list is not allowed.
  Json lastRequest() const { return Json::parse(server->sent.back().toStdString()); }
  void answer(const QString& id, Json result) {
    Json r = {{"id", id.toStdString()}, {"result", std::move(result)}};
    server->message(QByteArray::fromStdString(r.dump()));
  }
  // Starts a call; the outcome lands in the returned holder.
  struct Outcome {
    // Set last, after value or error, so once it is true the outcome is final.
    bool done = false;
    Json value;
    std::exception_ptr error;
  };
  // The coroutine starts at once and runs to its first wait, so with a connected pipe the request
  // is already in sent when this returns. The lambda captures nothing: parameters are copied into
  // the coroutine's frame, while captures would be lost with the temporary lambda. The shared
  // holder lets the outcome outlive both the caller and the client.
  std::shared_ptr<Outcome> start(CoreMethod method, Millis timeout, Json args = nullptr) {
    auto out = std::make_shared<Outcome>();
    [](CoreRpcClient* c, CoreMethod m, Millis t, Json a, std::shared_ptr<Outcome> o) -> QCoro::Task<void> {
      try {
        o->value = co_await c->invoke(std::move(a), m, t);
      } catch (...) {
        // Nobody awaits this task, so the exception is stored here or it would be lost.
        o->error = std::current_exception();
      }
      o->done = true;
    }(client.get(), method, timeout, std::move(args), out);
    return out;
  }
};

// Rethrows the stored exception to find its type and returns it by value. Another type records a
// failure and leaves the test with a logic_error, as there is no E to return. The pointer must
// hold an exception, because rethrowing a null one is undefined.
template <typename E>
E errorOf(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const E& x) {
    return x;
  } catch (...) {
  }
  ADD_FAILURE() << "unexpected error type";
  throw std::logic_error("unexpected");
}

TEST(CoreMethodTest, WireNamesAndClassification) {
  EXPECT_EQ(coreMethodFromWireName("connection.closeAll"), CoreMethod::connectionCloseAll);
  EXPECT_EQ(coreMethodFromWireName("shareLink.decode"), CoreMethod::shareLinkDecode);
  // Wire names are matched exactly, including case, and the exception carries the refused text in
  // value().
  for (const QString bad : {"Connection.closeAll", "", "core.INIT"}) {
    try {
      coreMethodFromWireName(bad);
      ADD_FAILURE() << bad.toStdString();
    } catch (const ArgumentError& e) {
      EXPECT_EQ(e.message(), "Unknown Core method");
      EXPECT_EQ(e.value(), bad);
    }
  }
  // An error member that is no object is ignored, so the response counts as having neither error
  // nor result. An error object without a message, as in the next check, is rejected instead.
  auto r = CoreMethodResponse::fromJson(Json::parse(R"({"id":"3","error":"text"})"));
  EXPECT_FALSE(r.error.has_value());
  EXPECT_TRUE(r.result.is_null());
  EXPECT_THROW(CoreMethodResponse::fromJson(Json::parse(R"({"id":"3","error":{"code":"x"}})")), JsonError);
  // Null arguments are written out, not left out. The text comparison also fixes the member order,
  // so Json has to keep the order of insertion.
  CoreMethodCall call{QString("1"), CoreMethod::coreGc, nullptr};
  EXPECT_EQ(call.toJson().dump(), R"({"id":"1","method":"core.gc","arguments":null})");
  auto transportError = std::make_exception_ptr(CoreMethodException("transport_error", "x"));
  // The two classifications are independent: transport_error is logged at debug level but does not
  // count as unanswered, whereas no_response does.
  EXPECT_FALSE(isUnansweredCoreError(transportError));
  EXPECT_EQ(coreFailureLogLevel(transportError), LogLevel::debug);
  EXPECT_TRUE(isUnansweredCoreError(std::make_exception_ptr(CoreMethodException("no_response", "x"))));
  EXPECT_EQ(coreFailureLogLevel(std::make_exception_ptr(CoreMethodException("config_rejected", "x"))),
            LogLevel::warning);
  EXPECT_EQ(CoreMethodException("c", "m").text(), "CoreMethodException(c, m, null)");
}

// Ids are decimal strings counted from "1", so calls[i] has the id i + 1: answering "7" finishes
// calls[6] while calls[1] goes on waiting. The answers come out of order to show that only the id
// links them to a call.
TEST(RpcClientTest, NumbersRequestsAndMatchesAnswersById) {
  Rig rig;
  rig.server->connect(42);
  std::vector<std::shared_ptr<Rig::Outcome>> calls;
  for (int i = 0; i < 10; ++i) calls.push_back(rig.start(CoreMethod::coreGc, Millis(1000)));
  EXPECT_EQ(rig.lastRequest()["id"], "10");
  EXPECT_EQ(Json::parse(rig.server->sent.front().toStdString()).dump(),
            R"({"id":"1","method":"core.gc","arguments":null})");
  rig.answer("7", 7);
  rig.answer("1", "one");
  EXPECT_TRUE(calls[6]->done);
  EXPECT_EQ(calls[6]->value, 7);
  EXPECT_EQ(calls[0]->value, "one");
  EXPECT_FALSE(calls[1]->done);
  // An error reply fails the call with its code.
  rig.server->message(R"({"id":"2","error":{"code":"config_rejected","message":"bad","details":[1]}})");
  auto e = errorOf<CoreMethodException>(calls[1]->error);
  EXPECT_EQ(e.code(), "config_rejected");
  EXPECT_EQ(e.details(), Json::parse("[1]"));
  // Calls still pending when the client goes away fail at once instead of hanging.
  rig.client.reset();
  ASSERT_TRUE(calls[2]->done);
  EXPECT_EQ(errorOf<CoreMethodException>(calls[2]->error).code(), "transport_disconnected");
}

// Shows that answers to other calls extend the wait, and that the extension has an end. With no
// extension the slow call would fail at 30 s; 30 s counted from the last answer at 45 s would give
// 75 s. It fails at 45 + 15 = 60 s, twice its timeout.
TEST(RpcClientTest, TimeoutStretchesWhileTheCoreKeepsAnswering) {
  Rig rig;
  rig.server->connect(1);
  test::LogCapture logs;
  auto slow = rig.start(CoreMethod::proxyTestDelay, Millis(30000));
  // The core answers other calls every 5 s.
  for (int t = 5; t <= 45; t += 5) {
    rig.clock.advance(Millis(5000));
    auto other = rig.start(CoreMethod::coreGc, Millis(30000));
    // The slow call has the id "1" and the short ones take "2" to "10", so the id is read back
    // from the request just sent.
    rig.answer(QString::fromStdString(rig.lastRequest()["id"].get<std::string>()), nullptr);
    ASSERT_TRUE(other->done);
  }
  EXPECT_FALSE(slow->done) << "still waiting at 45 s";
  // Stopping 1 ms short of 60 s and then adding that millisecond fixes the exact moment of the
  // timeout.
  rig.clock.advance(Millis(14999));
  EXPECT_FALSE(slow->done);
  rig.clock.advance(Millis(1));
  ASSERT_TRUE(slow->done);
  EXPECT_EQ(errorOf<TimeoutException>(slow->error).message(), "Core method proxy.testDelay timed out");
  EXPECT_TRUE(logs.contains("Core method proxy.testDelay timed out after 60000ms"));
  // A call that timed out must leave the table of pending calls, or its entry would stay for good
  // if no answer came.
  EXPECT_EQ(rig.client->pendingCount(), 0u);
}

// With no answer to any call nothing extends the wait, so the call ends exactly at its own 10,000
// ms.
TEST(RpcClientTest, SilentCoreTimesOutAfterTheTimeout) {
  Rig rig;
  rig.server->connect(1);
  auto call = rig.start(CoreMethod::coreMemory, Millis(10000));
  rig.clock.advance(Millis(9999));
  EXPECT_FALSE(call->done);
  rig.clock.advance(Millis(1));
  EXPECT_TRUE(call->done);
  EXPECT_NO_THROW(errorOf<TimeoutException>(call->error));
}

// Waiting for a connection is limited by the call's timeout too, but fails with a text of its own,
// and the request is never sent.
TEST(RpcClientTest, WaitsForTheConnectionThenTimesOut) {
  Rig rig;
  auto call = rig.start(CoreMethod::coreGc, Millis(5000));
  rig.clock.advance(Millis(4999));
  EXPECT_FALSE(call->done);
  rig.clock.advance(Millis(1));
  ASSERT_TRUE(call->done);
  EXPECT_EQ(errorOf<TimeoutException>(call->error).message(), "Core transport connection timed out");
  EXPECT_TRUE(rig.server->sent.isEmpty());
  // A call that starts before the connection goes out once the core connects.
  auto later = rig.start(CoreMethod::coreGc, Millis(5000));
  rig.server->connect(9);
  ASSERT_EQ(rig.server->sent.size(), 1);
  // The id is "2" because the call that timed out before any connection had already used up "1".
  rig.answer("2", true);
  EXPECT_EQ(later->value, true);
}

// Each way of ending the transport must finish the waiting calls at once, since their timeout of
// 60 s never comes on a clock that stands still. The texts differ so that a lost pipe can be told
// from a closed client.
TEST(RpcClientTest, DisconnectAndCloseFailPendingCalls) {
  Rig rig;
  rig.server->connect(1);
  auto a = rig.start(CoreMethod::coreGc, Millis(60000));
  auto b = rig.start(CoreMethod::proxyList, Millis(60000));
  rig.server->disconnect();
  ASSERT_TRUE(a->done && b->done);
  EXPECT_EQ(errorOf<CoreMethodException>(a->error).code(), "transport_disconnected");
  EXPECT_EQ(errorOf<CoreMethodException>(b->error).coreMessage(), "Core transport disconnected");
  // After a disconnect the same binding accepts a new connection without being opened again.
  rig.server->connect(1);
  auto c = rig.start(CoreMethod::coreGc, Millis(60000));
  test::runSync(rig.client->close());
  EXPECT_EQ(errorOf<CoreMethodException>(c->error).coreMessage(), "Core RPC client is closed");
  // A call made after close fails with the closed text, and the unchanged count shows that nothing
  // was written to the pipe.
  const auto sentBefore = rig.server->sent.size();
  auto d = rig.start(CoreMethod::coreGc, Millis(60000));
  EXPECT_EQ(errorOf<CoreMethodException>(d->error).coreMessage(), "Core RPC client is closed");
  EXPECT_EQ(rig.server->sent.size(), sentBefore);
}

// The arguments hold a key, so the request must wait until the process with the expected pid is at
// the other end.
TEST(RpcClientTest, PeerWithTheWrongPidIsDroppedAndNeverSentTo) {
  Rig rig;
  rig.binding.setExpectedPeerPid(77);
  auto call = rig.start(CoreMethod::coreInit, Millis(8000), Json{{"config-encryption-key", "secret"}});
  rig.server->connect(66);
  // Uses the id of the waiting call, so the call would finish here if messages from the wrong peer
  // were accepted.
  rig.server->message(R"({"id":"1","result":true})");
  EXPECT_EQ(rig.server->dropped, 1);
  EXPECT_TRUE(rig.server->sent.isEmpty());
  EXPECT_FALSE(call->done);
  // The fake only counts dropClient, so the test has to report the disconnect itself before the
  // right peer can connect.
  rig.server->disconnect();
  rig.server->connect(77);
  ASSERT_EQ(rig.server->sent.size(), 1);
  rig.answer("1", true);
  EXPECT_EQ(call->value, true);
}

// The first four messages are unusable: bytes that are not UTF-8, a list, a method that is no
// callback and an unknown method. The fifth is a core event and must still be queued after them.
TEST(RpcClientTest, UnreadableFramesAndCallbacksAreLoggedAndDropped) {
  Rig rig;
  rig.server->connect(1);
  test::LogCapture logs;
  rig.server->message("\xff\xfe");
  rig.server->message("[1]");
  rig.server->message(R"({"method":"core.gc","arguments":null})");
  rig.server->message(R"({"method":"no.such","arguments":null})");
  rig.server->message(R"({"id":"5","method":"message","arguments":{"type":"loaded","data":"p"}})");
  EXPECT_TRUE(logs.contains("Failed to parse transport data: "));
  EXPECT_TRUE(logs.contains("Unknown core callback method: core.gc"));
  EXPECT_EQ(logs.lines(LogLevel::error).size(), 3);
  EXPECT_TRUE(rig.server->sent.isEmpty()) << "callbacks get no reply";
  // The event stays queued because neither drain nor the event loop runs in this test.
  EXPECT_EQ(rig.events.queued(), 1u);
}

// Answers from the core, framed or spilled, are held to the nesting limit: one level
// more than the limit is refused with the reader's message, the limit itself is read.
TEST(RpcClientTest, CoreAnswersNestedBeyondTheLimitAreRefused) {
  // Builds the text by hand with a chosen depth: 256 levels are the object plus 255 lists, 257
  // levels the object plus 256.
  const auto nestedAnswer = [](const char* id, int levels) {
    // {"id":..,"result":[[...]]}: the object is one level, the lists the rest.
    const int lists = levels - 1;
    return QByteArray(R"({"id":")") + id + R"(","result":)" + QByteArray(lists, '[') + QByteArray(lists, ']') + "}";
  };
  struct Case {
    int levels;
    bool read;
  };
  // The first two cases sit on both sides of the limit. The third is so deep that a reader
  // recursing without a limit could run out of stack.
  const std::vector<Case> cases = {{kMaxNestingDepth, true}, {kMaxNestingDepth + 1, false}, {100000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levels);
    Rig rig;
    rig.server->connect(1);
    test::LogCapture logs;
    auto call = rig.start(CoreMethod::coreGc, Millis(1000));
    rig.server->message(nestedAnswer("1", c.levels));
    // A refused message is dropped as a whole, so its id reaches no call and the call keeps
    // waiting instead of failing.
    EXPECT_EQ(call->done, c.read);
    EXPECT_EQ(logs.contains("nest deeper than 256 levels"), !c.read);

    // The second half skips the client and resolves a file directly. Here the refusal comes back
    // as an error in the response.
    SpilledResults spill(rig.home.path(), [] { return std::optional<QByteArray>(); });
    const QString path = spill.spillDir() + "/deep.json";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(nestedAnswer("2", c.levels));
    f.close();
    CoreMethodResponse r;
    r.id = "2";
    r.file = path;
    const CoreMethodResponse out = test::runSync(spill.resolveSpilledResponse(r, CoreMethod::proxyList));
    EXPECT_EQ(out.error.has_value(), !c.read);
    if (out.error) EXPECT_TRUE(out.error->message.contains("nest deeper than 256 levels")) << out.error->message.toStdString();
  }
}

TEST(RpcClientTest, SpilledAnswersAndLateFiles) {
  Rig rig;
  rig.server->connect(1);
  const QString dir = rig.spill->spillDir();
  // Creates the parent folder first, since opening a file for writing does not create missing
  // folders.
  auto write = [](const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  // A spilled connection list arrives as records read in the worker; the file is deleted.
  TrackerInfo c1;
  c1.id = "c1";
  c1.start = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
  c1.chains = {"DIRECT"};
  c1.rule = "MATCH";
  c1.metadata.edit().host = "example.com";
  // The list holds one record and the number 3; only the record is expected in the result, so an
  // entry that is no object is skipped without failing the call.
  Json spilled = {{"result", {{"connections", {c1.toJson(), 3}}}}};
  write(dir + "/a.json", QByteArray::fromStdString(spilled.dump()));
  auto connections = std::make_shared<std::optional<QList<TrackerInfo>>>();
  [](CoreRpcClient* c, std::shared_ptr<std::optional<QList<TrackerInfo>>> out) -> QCoro::Task<void> {
    *out = co_await c->getConnections(Millis(5000));
  }(rig.client.get(), connections);
  rig.server->message(QByteArray(R"({"id":"1","file":")") + (dir + "/a.json").toUtf8() + "\"}");
  // The file is read in a worker, so the result is not there when message() returns. The fake
  // clock would never end a sleep by itself, hence the short sleeps on the system clock.
  test::runSync([](auto o) -> QCoro::Task<void> {
    while (!o->has_value()) co_await systemClock().sleep(Millis(2));
  }(connections));
  EXPECT_EQ(**connections, QList<TrackerInfo>({c1}));
  EXPECT_FALSE(QFile::exists(dir + "/a.json"));
  // Plain invoke gets the records back as JSON; a malformed connection or a spilled error
  // fails the call (spill_error, or the error's own code) and the file is deleted.
  write(dir + "/a2.json", QByteArray::fromStdString(spilled.dump()));
  // The record has nothing but an id, so the record reader refuses it and the whole call fails.
  write(dir + "/bad.json", R"({"result":{"connections":[{"id":"c2"}]}})");
  write(dir + "/err.json", R"({"error":{"code":"busy","message":"later"}})");
  // All three calls start before the first answer, which gives them the ids 2, 3 and 4 used in the
  // messages below.
  auto plain = rig.start(CoreMethod::connectionList, Millis(5000));
  auto bad = rig.start(CoreMethod::connectionList, Millis(5000));
  auto err = rig.start(CoreMethod::connectionList, Millis(5000));
  rig.server->message(QByteArray(R"({"id":"2","file":")") + (dir + "/a2.json").toUtf8() + "\"}");
  rig.server->message(QByteArray(R"({"id":"3","file":")") + (dir + "/bad.json").toUtf8() + "\"}");
  rig.server->message(QByteArray(R"({"id":"4","file":")") + (dir + "/err.json").toUtf8() + "\"}");
  for (const auto& o : {plain, bad, err}) {
    test::runSync([](std::shared_ptr<Rig::Outcome> o) -> QCoro::Task<void> {
      while (!o->done) co_await systemClock().sleep(Millis(2));
    }(o));
  }
  // The value is the bare list of records, not the object around it, and the number 3 from the
  // file is missing here as well.
  EXPECT_EQ(plain->value, Json::array({c1.toJson()}));
  EXPECT_EQ(errorOf<CoreMethodException>(bad->error).code(), "spill_error");
  EXPECT_EQ(errorOf<CoreMethodException>(err->error).code(), "busy");
  EXPECT_FALSE(QFile::exists(dir + "/bad.json"));
  EXPECT_FALSE(QFile::exists(dir + "/err.json"));
  // A file in a subfolder is outside the spill folder: the call fails, the file stays.
  write(dir + "/sub/b.json", R"({"result":1})");
  auto outside = rig.start(CoreMethod::connectionList, Millis(5000));
  rig.server->message(QByteArray(R"({"id":"5","file":")") + (dir + "/sub/b.json").toUtf8() + "\"}");
  test::runSync([](std::shared_ptr<Rig::Outcome> o) -> QCoro::Task<void> {
    while (!o->done) co_await systemClock().sleep(Millis(2));
  }(outside));
  EXPECT_EQ(errorOf<CoreMethodException>(outside->error).code(), "spill_error");
  EXPECT_TRUE(QFile::exists(dir + "/sub/b.json"));
  // A list instead of an object: spill_error, file deleted.
  write(dir + "/c.json", "[1,2]");
  auto list2 = rig.start(CoreMethod::connectionList, Millis(5000));
  rig.server->message(QByteArray(R"({"id":"6","file":")") + (dir + "/c.json").toUtf8() + "\"}");
  test::runSync([](std::shared_ptr<Rig::Outcome> o) -> QCoro::Task<void> {
    while (!o->done) co_await systemClock().sleep(Millis(2));
  }(list2));
  EXPECT_EQ(errorOf<CoreMethodException>(list2->error).code(), "spill_error");
  EXPECT_FALSE(QFile::exists(dir + "/c.json"));
  // Late answers with a spill path as file or result: deleted, nothing else.
  write(dir + "/late1.json", "{}");
  write(dir + "/late2.txt", "x");
  // No call has the ids 99 or 98, so nobody would ever read these files. The second message names
  // its file as a plain result string, which has to be recognized as a spill path too. Both files
  // are gone when message() returns, so no wait is needed.
  rig.server->message(QByteArray(R"({"id":"99","file":")") + (dir + "/late1.json").toUtf8() + "\"}");
  rig.server->message(QByteArray(R"({"id":"98","result":")") + (dir + "/late2.txt").toUtf8() + "\"}");
  EXPECT_FALSE(QFile::exists(dir + "/late1.json"));
  EXPECT_FALSE(QFile::exists(dir + "/late2.txt"));
  // A spilled text outside the folder is refused.
  try {
    test::runSync(rig.spill->readSpilledText("/tmp/elsewhere.yaml"));
    ADD_FAILURE();
  } catch (const CoreMethodException& e) {
    EXPECT_EQ(e.coreMessage(), "Core wrote a file outside its spill directory: /tmp/elsewhere.yaml");
  }
}

// Writes each event as a short text into one list, so a single comparison covers content and order
// across all kinds of event. The subscription is a member and therefore ends with the recorder.
struct OrderRecorder : CoreEventListener {
  QStringList seen;
  Subscription listening;
  // Makes the listener end its own subscription from inside its callback, while the event is still
  // being delivered.
  bool removeSelf = false;
  void onLoaded(const QString& p) override {
    seen << "loaded:" + p;
    if (removeSelf) listening.reset();
  }
  void onGeoUpdate(const GeoUpdateEvent& g) override { seen << QStringLiteral("geo:%1").arg(g.skipped); }
  void onRequestTraffic(const QHash<QString, RequestTrafficEntry>& t) override {
    // Download is written before upload: upload 4 with download 9 gives "traffic:9/4".
    seen << QStringLiteral("traffic:%1/%2").arg(t["a"].download).arg(t["a"].upload);
  }
  void onLog(const Log& l) override { seen << "log:" + wireNameQ(l.logLevel) + ":" + l.payload; }
  void onRequest(const TrackerInfo& t) override { seen << "request:" + t.id + ":" + t.metadata->host; }
  void onDns(const DnsQuery& q) override { seen << "dns:" + q.domain + ":" + q.answers.join(","); }
  // A delay without a value shows as -2 in the recorded text.
  void onDelay(const Delay& d) override { seen << QStringLiteral("delay:%1:%2").arg(d.name).arg(d.value.value_or(-2)); }
  void onRouteChanged(const RouteSnapshot& r) override {
    seen << QStringLiteral("route:%1/%2").arg(r.coreEpoch).arg(r.routeVersion);
  }
};

// Delay and route events arrive as records; malformed ones and traffic numbers beyond 64 bits
// are dispatch failures, logged, and the next event still arrives.
TEST(CoreEventsTest, DelayRouteAndTrafficPayloadsAreReadAndCheckedBeforeListenersRun) {
  test::LogCapture logs;
  // Four of the seven events are bad: a delay without a name, an epoch given as text, a download
  // of 18446744073709551615 and an upload of 1e30. The last event has the largest signed 64-bit
  // number, 9223372036854775807, which must still be accepted.
  const Json payload = Json::parse(R"([
      {"type":"delay","data":{"name":"p","url":"http://t","value":120}},
      {"type":"delay","data":{"url":"http://t"}},
      {"type":"routeChanged","data":{"core-epoch":3,"route-version":9}},
      {"type":"routeChanged","data":{"core-epoch":"three"}},
      {"type":"requestTraffic","data":[{"id":"a","upload":1,"download":18446744073709551615}]},
      {"type":"requestTraffic","data":[{"id":"a","upload":1e30,"download":2}]},
      {"type":"requestTraffic","data":[{"id":"a","upload":4,"download":9223372036854775807}]}])");
  CoreEventManager manager;
  OrderRecorder recorder;
  recorder.listening = manager.listen(recorder);
  // Decoding does not reject the bad payloads; they are found when the event is dispatched, which
  // is why the errors are counted after drain.
  for (const auto& e : coreEventsFromData(payload)) manager.sendEvent(e);
  manager.drain();
  EXPECT_EQ(recorder.seen, QStringList({"delay:p:120", "route:3/9", "traffic:9223372036854775807/4"}));
  EXPECT_EQ(logs.lines(LogLevel::error).size(), 4);
  EXPECT_TRUE(logs.contains("Unable to dispatch Core event delay: "));
  EXPECT_TRUE(logs.contains("Unable to dispatch Core event routeChanged: "));
  EXPECT_TRUE(logs.contains("Unable to dispatch Core event requestTraffic: download"));
  EXPECT_TRUE(logs.contains("Unable to dispatch Core event requestTraffic: upload"));
}

// Log lines, requests and DNS queries reach listeners as records; a payload that does not
// read is logged and skipped, and the next event still arrives.
TEST(CoreEventsTest, RecordPayloadsAreReadBeforeListenersRun) {
  test::LogCapture logs;
  TrackerInfo t;
  t.id = "r1";
  t.start = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
  t.metadata.edit().host = "example.com";
  DnsQuery q;
  q.domain = "example.org";
  q.type = "A";
  q.answers = {"1.2.3.4"};
  q.time = t.start;
  // The second entry lacks the fields of a request and the third has text where an object belongs;
  // both lie between good entries, so the later ones show that delivery goes on.
  const Json payload = {
      {{"type", "log"}, {"data", {{"LogLevel", "warning"}, {"Payload", "hi"}, {"dateTime", "x"}}}},
      {{"type", "request"}, {"data", {{"id", "broken"}}}},
      {{"type", "dns"}, {"data", "not an object"}},
      {{"type", "request"}, {"data", t.toJson()}},
      {{"type", "dns"}, {"data", q.toJson()}},
  };
  CoreEventManager manager;
  OrderRecorder first, second;
  first.listening = manager.listen(first);
  second.listening = manager.listen(second);
  for (const auto& e : coreEventsFromData(payload)) manager.sendEvent(e);
  manager.drain();
  const QStringList expected{"log:warning:hi", "request:r1:example.com", "dns:example.org:1.2.3.4"};
  EXPECT_EQ(first.seen, expected);
  EXPECT_EQ(second.seen, expected);
  EXPECT_EQ(logs.lines(LogLevel::error).size(), 4);  // two bad payloads, for each listener
  EXPECT_TRUE(logs.contains("Unable to dispatch Core event request: "));
  EXPECT_TRUE(logs.contains("Unable to dispatch Core event dns: "));
}

TEST(CoreEventsTest, DecodesInOrderAndKeepsGoingAfterFailures) {
  test::LogCapture logs;
  // Of the seven entries four become events. The 3, the "x" and the unknown type "Log", which
  // differs from "log" only by case, are left out with one error line in all. The loaded event
  // with an object as data is kept, since its content is checked only at dispatch.
  auto events = coreEventsFromData(Json::parse(
      R"([{"type":"loaded","data":"p1"},3,"x",{"type":"Log","data":{}},{"type":"loaded","data":{"bad":1}},
          {"type":"geoUpdate","data":{"type":"geoip","updating":false,"error":null}},
          {"type":"requestTraffic","data":[{"id":"a","upload":1.9,"download":7}]}])"));
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(logs.lines(LogLevel::error).size(), 1);
  EXPECT_TRUE(logs.contains("Unable to parse Core event: "));
  CoreEventManager manager;
  OrderRecorder first, second;
  first.removeSelf = true;
  first.listening = manager.listen(first);
  second.listening = manager.listen(second);
  for (const auto& e : events) manager.sendEvent(e);
  manager.drain();
  // The first listener leaves during "p1" and gets nothing more, and its leaving must not make the
  // second listener miss an event.
  EXPECT_EQ(first.seen, QStringList({"loaded:p1"}));
  // The bad loaded event leaves no entry, and the upload of 1.9 is cut to 1.
  EXPECT_EQ(second.seen, QStringList({"loaded:p1", "geo:0", "traffic:7/1"}));
  EXPECT_TRUE(logs.contains("Unable to dispatch Core event loaded: "));
  // A single object in place of a list counts as a list of one event.
  EXPECT_EQ(coreEventsFromData(Json::parse(R"({"type":"crash","data":"x"})")).size(), 1u);
}

// A listener whose handle goes while an earlier listener handles the same event is not
// called for it.
TEST(CoreEventsTest, AListenerLeftDuringAnEventIsNotCalled) {
  struct Closer : CoreEventListener {
    Subscription* other = nullptr;
    void onLoaded(const QString&) override { other->reset(); }
  };
  CoreEventManager manager;
  Closer closer;
  OrderRecorder later;
  // Points to a handle that is still empty; it is filled when later subscribes and is used only
  // during delivery.
  closer.other = &later.listening;
  // Closer has to subscribe before later, because the test needs it to be called first for the
  // same event.
  const Subscription closing = manager.listen(closer);
  later.listening = manager.listen(later);
  for (const auto& e : coreEventsFromData(Json::parse(R"([{"type":"loaded","data":"p1"}])"))) manager.sendEvent(e);
  manager.drain();
  EXPECT_TRUE(later.seen.isEmpty());
}

// A drain queued on the event loop finds the manager gone (the sanitizer run catches a write
// into it); a live manager still delivers from the loop.
TEST(CoreEventsTest, QueuedDeliveryOutlivesNoManager) {
  const CoreEvent event = coreEventsFromData(Json::parse(R"([{"type":"loaded","data":"p1"}])")).at(0);
  auto gone = std::make_unique<CoreEventManager>();
  // Queues a drain on the event loop; the manager is destroyed before the loop has had a chance to
  // run it.
  gone->sendEvent(event);
  gone.reset();
  CoreEventManager manager;
  OrderRecorder recorder;
  recorder.listening = manager.listen(recorder);
  manager.sendEvent(event);
  // Nothing calls drain here, so delivery can only come from the loop. The same turns of the loop
  // also reach the drain left behind by the destroyed manager.
  EXPECT_TRUE(test::spinUntil([&] { return !recorder.seen.isEmpty(); }));
  EXPECT_EQ(recorder.seen, QStringList({"loaded:p1"}));
}

// The spilled reader decodes straight from the file; whatever it reads must equal what the
// application's own parser and record reader make of the same text, error texts included.
TEST(RpcClientTest, SpilledReadsMatchTheApplicationsParser) {
  QTemporaryDir home;
  SpilledResults spill(home.path(), [] { return std::optional<QByteArray>(); });
  QDir().mkpath(spill.spillDir());
  const QString path = spill.spillDir() + "/r.json";
  // Writes the text to a single path and resolves it as the client would. The reader must delete
  // the file each time, whether the answer is good or bad, which is checked before the path is
  // used again.
  auto resolve = [&](const QByteArray& text, CoreMethod method) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    CoreMethodResponse r;
    r.id = "1";
    r.file = path;
    CoreMethodResponse out = test::runSync(spill.resolveSpilledResponse(r, method));
    EXPECT_FALSE(QFile::exists(path));
    return out;
  };
  const std::string meta = R"("metadata":{"network":"tcp","host":"a.example","uid":7,"sourceGeoIP":["CN"],)"
                           R"("mitm":true,"processPath":null})";
  // Plain forms, then forms the fast path hands to the record reader: a real number, a zone
  // offset, another date form, a DNS mode, repeated keys, nulls, negative numbers.
  const std::vector<std::string> items = {
      R"({"id":"a","upload":1,"download":2,"start":"2026-01-01T00:00:00.000Z",)" + meta +
          R"(,"chains":["P","DIRECT"],"rule":"Match","rulePayload":"","extra":{"x":[1]}})",
      R"({"id":"b","upload":1.9,"start":"2026-01-01T08:00:00.250+08:00","metadata":{"dnsMode":"fake-ip"},)"
      R"("chains":[],"rule":"R","rulePayload":"p","downloadSpeed":-3,"uploadSpeed":null})",
      R"({"id":"c","start":"2026-02-03T04:05:06Z","metadata":{},"chains":[],"rule":"","rulePayload":"","id":"c2"})",
      R"({"id":"d","upload":null,"start":"2026-02-03 04:05:06.000","metadata":{"host":"h","host":null},)"
      R"("chains":["x"],"rule":"","rulePayload":""})",
      R"(5)",
  };
  // Repeats the five items up to count entries and puts at in position where. Every fifth entry is
  // the number 5, which yields no record.
  auto listOf = [&](std::size_t count, const std::string& at, std::size_t where) {
    std::string text = R"({"id":"9","result":{"connections":[)";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text += ",";
      text += i == where ? at : items[i % items.size()];
    }
    return QByteArray::fromStdString(text + "]}}");
  };
  // Enough records for the reader to split the work; the second list gives the fields whose
  // values are shared between records more distinct values than the reader keeps.
  std::string distinct = R"({"id":"9","result":{"connections":[)";
  for (int i = 0; i < 8200; ++i) {
    // The remainder gives 5000 different values for network, country, chain and payload, which
    // repeat from record 5000 on. The process name differs in all 8200 records, while the rule has
    // only three values.
    const std::string n = std::to_string(i % 5000);
    if (i > 0) distinct += ",";
    distinct += R"({"id":"a","start":"2026-01-01T00:00:00.000Z","metadata":{"network":"n)" + n + R"(","process":"p)" +
                std::to_string(i) + R"(","sourceGeoIP":["g)" + n + R"("]},"chains":["c)" + n + R"(","DIRECT"],)" +
                R"("rule":"r)" + std::to_string(i % 3) + R"(","rulePayload":"q)" + n + R"("})";
  }
  // Putting items[0] at position 0 changes nothing, so the first text is simply the repeated
  // items.
  for (const QByteArray& good : {listOf(8200, items[0], 0), QByteArray::fromStdString(distinct + "]}}")}) {
    const CoreMethodResponse read = resolve(good, CoreMethod::connectionList);
    ASSERT_FALSE(read.error) << read.error->message.toStdString();
    ASSERT_TRUE(read.trackerInfos);
    const QList<TrackerInfo> expected = trackerInfosOf(Json::parse(good.toStdString())["result"]);
    ASSERT_EQ(read.trackerInfos->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
      ASSERT_EQ((*read.trackerInfos)[i], expected[i]) << i;
      ASSERT_EQ((*read.trackerInfos)[i].toString(), expected[i].toString()) << i;
    }
  }
  // The first malformed connection fails the call with the record reader's text, whichever
  // part of the list it lies in.
  for (std::size_t where : {std::size_t(3), std::size_t(8190)}) {
    const QByteArray bad = listOf(8200, R"({"id":"x","start":"2026-01-01T00:00:00.000Z","metadata":{"uid":"7"}})", where);
    QString reason;
    try {
      // Must throw; otherwise reason stays empty and the check for the position fails.
      trackerInfosOf(Json::parse(bad.toStdString())["result"]);
    } catch (const std::exception& e) {
      reason = compactError(e);
    }
    const CoreMethodResponse failed = resolve(bad, CoreMethod::connectionList);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, "spill_error");
    EXPECT_EQ(failed.error->message, reason);
    // The position counts all entries of the whole list, including skipped numbers: "[8190]", not
    // a position within some part of it.
    EXPECT_TRUE(reason.contains(QStringLiteral("[%1]").arg(where))) << reason.toStdString();
  }
  // Any other answer keeps its tree as the application's parser builds it: member order,
  // number types, repeated keys; what the fast parser refuses is read as before.
  const QByteArray other =
      R"({"result":{"z":1,"a":[-1,0,18446744073709551615,1.5,-0.0,2.5e300,"\u00e9\ud83d\ude00",true,null],"z":{"k":2}},"id":"3"})";
  const CoreMethodResponse tree = resolve(other, CoreMethod::proxyList);
  ASSERT_FALSE(tree.error);
  const Json reference = Json::parse(other.toStdString())["result"];
  // Comparing the dumps covers member order, the repeated "z" and the way numbers are written. A
  // dump cannot tell a signed 0 from an unsigned one, so the number types are checked separately
  // below.
  EXPECT_EQ(tree.result.dump(), reference.dump());
  EXPECT_EQ(tree.result["a"][0].is_number_integer(), true);
  EXPECT_EQ(tree.result["a"][1].is_number_unsigned(), reference["a"][1].is_number_unsigned());
  // The id inside the file replaces the "1" that was set on the response.
  EXPECT_EQ(tree.id, std::optional<QString>("3"));
  for (const QByteArray& broken : {QByteArray(R"({"result":[1,)"), QByteArray("{\"result\":\"\xff\"}"),
                                   QByteArray(R"({"result":123456789012345678901234567890})")}) {
    QString reason;
    try {
      // If the parser accepts the text, reason holds its dump, otherwise its error, so one string
      // stands for either result and the test need not say which of the three texts are refused.
      const Json j = parseJson(broken);
      reason = QString::fromStdString(j.dump());
    } catch (const std::exception& e) {
      reason = compactError(e);
    }
    const CoreMethodResponse r = resolve(broken, CoreMethod::proxyList);
    if (r.error) {
      EXPECT_EQ(r.error->message, reason);
    } else {
      // The response holds only the inner value, so the outer object is rebuilt before the texts
      // are compared.
      EXPECT_EQ(QString::fromStdString(Json{{"result", r.result}}.dump()), reason);
    }
  }
}

// An answer in one message reaches getConnections as records read straight from the message:
// the same records, or the same failure, as the application's parser and record reader give.
TEST(RpcClientTest, ConnectionListsInOneMessageReadAsTheApplicationsParserReadsThem) {
  Rig rig;
  rig.server->connect(1);
  // Exactly one side is filled: the list after success, the error text after a failure.
  struct Read {
    std::optional<QList<TrackerInfo>> list;
    QString error;
  };
  // The helper writes the opening brace and the id itself, so the argument has to begin with the
  // next member and end with the closing brace.
  auto read = [&](const QByteArray& answerAfterId) {
    auto out = std::make_shared<Read>();
    auto done = std::make_shared<bool>(false);
    [](CoreRpcClient* c, std::shared_ptr<Read> o, std::shared_ptr<bool> d) -> QCoro::Task<void> {
      try {
        o->list = co_await c->getConnections(Millis(5000));
      } catch (const std::exception& e) {
        o->error = compactError(e);
      }
      *d = true;
    }(rig.client.get(), out, done);
    const QString id = QString::fromStdString(rig.lastRequest()["id"].get<std::string>());
    rig.server->message("{\"id\":\"" + id.toUtf8() + "\"," + answerAfterId);
    // No polling is needed here: an answer inside the message is read before message() returns,
    // unlike one that names a file.
    EXPECT_TRUE(*done);
    return *out;
  };
  // Runs the plain parser and record reader on the result alone and catches their failure in the
  // same form, so both sides can be compared field by field.
  auto expected = [](const QByteArray& result) {
    Read r;
    try {
      r.list = trackerInfosOf(parseJson(result));
    } catch (const std::exception& e) {
      r.error = compactError(e);
    }
    return r;
  };
  const QByteArray plain =
      R"({"id":"a","upload":1,"download":2,"start":"2026-01-01T00:00:00.000Z","metadata":{"network":"tcp",)"
      R"("host":"a.example","uid":7,"sourceGeoIP":["CN"],"mitm":true,"processPath":null},"chains":["P","DIRECT"],)"
      R"("rule":"Match","rulePayload":"","extra":{"x":[1]}})";
  // Forms the fast reader hands to the record reader: a real number, a zone offset, a DNS
  // mode, a negative speed, a repeated key, a number beyond 63 bits; items that are no object.
  const QByteArray unusual =
      R"({"id":"b","upload":1.9,"start":"2026-01-01T08:00:00.250+08:00","metadata":{"dnsMode":"fake-ip"},)"
      R"("chains":[],"rule":"R","rulePayload":"p","downloadSpeed":-3,"uploadSpeed":null,"id":"b2",)"
      R"("download":18446744073709551615})";
  const QByteArray malformed = R"({"id":"x","start":"2026-01-01T00:00:00.000Z","metadata":{"uid":"7"}})";
  QByteArrayList many(300, plain);  // over what the reader keeps its working memory for
  // Besides good, unusual and malformed records, the cases cover a repeated "connections" member,
  // an object where the list belongs and a result that is no object. Success is not required; what
  // matters is that both readers agree.
  const QList<QByteArray> results = {
      "{\"connections\":[" + plain + "," + unusual + ",5,null]}",
      "{\"connections\":[" + many.join(',') + "," + unusual + "]}",
      "{\"connections\":[" + plain + "," + malformed + "]}",
      R"({"connections":[],"connections":[)" + plain + "]}",
      R"({"connections":{}})",
      "[]",
  };
  for (const QByteArray& result : results) {
    const Read got = read("\"result\":" + result + "}");
    const Read want = expected(result);
    EXPECT_EQ(got.error, want.error) << result.toStdString();
    EXPECT_EQ(got.list, want.list) << result.toStdString();
    if (got.list && want.list) {
      for (qsizetype i = 0; i < want.list->size(); ++i) EXPECT_EQ((*got.list)[i].toString(), (*want.list)[i].toString());
    }
  }
  // Agreement alone would also hold if both readers succeeded, so this makes sure that the long
  // list ending in the unusual record really is a failing case.
  EXPECT_FALSE(expected(results[1]).error.isEmpty());
  // An error answer is the core's error; a plain call for the list gets the message's tree.
  EXPECT_EQ(read(R"("result":{"connections":[]},"error":{"code":"busy","message":"later"}})").error,
            "CoreMethodException(busy, later, null)");
  // A plain call builds no records, so it returns the whole tree, with the extra member "more" and
  // the values of the unusual record unchanged.
  auto raw = rig.start(CoreMethod::connectionList, Millis(5000));
  const QByteArray tree = "{\"connections\":[" + unusual + "],\"more\":1}";
  rig.answer(QString::fromStdString(rig.lastRequest()["id"].get<std::string>()), parseJson(tree));
  ASSERT_TRUE(raw->done);
  EXPECT_EQ(raw->value, parseJson(tree));
}

}  // namespace
}  // namespace veldra
