/*
 * Runs the panel's HTTP client stack against local servers with injected faults: choosing a
 * server, failing over, sorting failures into kinds, decoding answers and ending on time. The
 * calls are coroutines. Where real time will do, test::runSync drives them to their end; the
 * deadline tests install a FakeClock and use fakeTimeToEnd, so that limits of many seconds pass
 * quickly. A fault has to be set before the call that should meet it, and the panel's hit counts
 * then show which server was asked. Failures seen through ZAvedoHttpApi are ZAvedoException, while
 * those of the transport and the client below it arrive as HttpException.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>

#include "net/net_test_support.h"
#include "panel/zavedo_api.h"
#include "panel/zavedo_http.h"
#include "panel/zavedo_test_panel.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::PanelFault;
using test::TestPanel;

// Turns the ZAvedoException of a call into its kind and the panel's own message, so that a test
// can compare both as values. Another exception type is not caught here and fails the test as it
// passes through. If the call ends normally the test is marked failed, and the storage kind
// returned is a filler that no test here expects.
std::pair<ZAvedoFailure, std::optional<QString>> transportFailureWithMessage(const std::function<QCoro::Task<void>()>& call) {
  try {
    test::runSync(call());
  } catch (const ZAvedoException& e) {
    return {e.failure(), e.serverMessage()};
  }
  ADD_FAILURE() << "no panel failure";
  return {ZAvedoFailure::storage, std::nullopt};
}

ZAvedoFailure transportFailureOf(const std::function<QCoro::Task<void>()>& call) { return transportFailureWithMessage(call).first; }

TEST(ZAvedoTransportTest, ServerListRules) {
  // No base URL is named in this document, so the hosts alone make up the list, in their given
  // order.
  auto c = ZAvedoConfig::fromJson(parseJson(QByteArray(R"({"RemoteHosts":["https://b.example","https://c.example"]})")));
  EXPECT_EQ(ZAvedoTransport(c).servers(), (QStringList{"https://b.example", "https://c.example"}));
  // With replaceApiUrls false and a base URL set, the base URL leads and the hosts follow: a, then
  // b and c.
  c.extensions["replaceApiUrls"] = false;
  c.baseUrl = QStringLiteral("https://a.example");
  EXPECT_EQ(ZAvedoTransport(c).servers(), (QStringList{"https://a.example", "https://b.example", "https://c.example"}));
  // Nine different addresses are too many. The constructor itself refuses them, before any request
  // is made, and does so with a ZAvedoFormatError rather than a panel failure.
  Json nine = Json::array();
  for (int i = 0; i < 9; ++i) nine.push_back("https://h" + std::to_string(i) + ".example");
  c.extensions["apiUrls"] = nine;
  c.extensions["replaceApiUrls"] = true;
  try {
    ZAvedoTransport t(c);
    ADD_FAILURE();
  } catch (const ZAvedoFormatError& e) {
    EXPECT_EQ(e.message(), "Too many API servers");
  }
}

TEST(ZAvedoTransportTest, RacePicksTheLiveServerAmongDownAndSlow) {
  // Servers 0 and 2 are down and 1 is slow, which leaves 3 as the one that can win. It stands
  // last, so trying the servers strictly in order and waiting for each would not do.
  TestPanel panel(4);
  panel.setFault(0, PanelFault::down);
  panel.setFault(1, PanelFault::slow);
  panel.setFault(2, PanelFault::down);
  ZAvedoTransport transport(ZAvedoConfig::fromJson(panel.configDocument()));
  QElapsedTimer t;
  t.start();
  test::runSync(transport.prepare());
  // Measured in real time, since no fake clock is installed here: waiting for the slow server to
  // run out of time would reach this bound.
  EXPECT_LT(t.elapsed(), 5000);  // the probe's own limit
  EXPECT_EQ(transport.activeServer(), panel.base(3));
  ZAvedoRequestOptions o;
  o.replaySafe = true;
  o.authorization = QString::fromLatin1(TestPanel::kAuthorization);  // the panel lists a signed-in account's orders
  const Json answer = test::runSync(transport.request(QStringLiteral("user/order/fetch"), o));
  EXPECT_TRUE(answer["data"].is_array());
  // The request goes straight to the winner. The slow server may have been probed during the race,
  // but the order request itself must not reach it.
  EXPECT_EQ(panel.hits(3, "/api/v1/user/order/fetch"), 1);
  EXPECT_EQ(panel.hits(1, "/api/v1/user/order/fetch"), 0);
}

TEST(ZAvedoTransportTest, FailsOverWhenTheActiveServerDies) {
  TestPanel panel(3);
  panel.setFault(0, PanelFault::down);
  ZAvedoHttpApi api(ZAvedoConfig::fromJson(panel.configDocument()));
  test::runSync(api.transport().prepare());
  const QString first = api.transport().activeServer();
  // The index arithmetic below needs the active server to be 1 or 2, so the test stops here if the
  // dead server 0 was chosen.
  ASSERT_NE(first, panel.base(0));
  const int dying = first == panel.base(1) ? 1 : 2;
  // The two live indexes add up to 3: if 1 is dying the other is 2, and if 2 is dying it is 1.
  const int other = 3 - dying;
  panel.setFault(dying, PanelFault::down);
  // The active server was chosen while it was alive and goes down only now, so the failure is met
  // by the request and not by the race. With true as its last argument the GET moves on to the
  // other live server, which then stays the active one.
  const Json answer = test::runSync(api.request(QStringLiteral("user/order/fetch"), std::nullopt,
                                                QString::fromLatin1(TestPanel::kAuthorization), std::nullopt, true));
  EXPECT_TRUE(answer["data"].is_array());
  EXPECT_EQ(api.transport().activeServer(), panel.base(other));
  // A POST is never sent twice.
  panel.setFault(other, PanelFault::down);
  // All three servers are down by now. A safe GET would end as a network failure in this state;
  // the POST ends as uncertain, because an order may have been placed before the connection
  // failed.
  EXPECT_EQ(transportFailureOf([&]() -> QCoro::Task<void> {
              Json body = Json::object();
              body["plan_id"] = 1;
              co_await api.request(QStringLiteral("user/order/save"), body, QString::fromLatin1(TestPanel::kAuthorization));
            }),
            ZAvedoFailure::uncertain);
}

TEST(ZAvedoTransportTest, AllServersDownIsANetworkFailure) {
  TestPanel panel(3);
  for (int i = 0; i < 3; ++i) panel.setFault(i, PanelFault::down);
  ZAvedoHttpApi api(ZAvedoConfig::fromJson(panel.configDocument()));
  // Repeating the GET is allowed, yet no server is left to take it. The connection errors
  // underneath must come out as one ZAvedoException of the network kind, since an HttpException
  // would escape the helper.
  EXPECT_EQ(transportFailureOf([&]() -> QCoro::Task<void> {
              co_await api.request(QStringLiteral("user/order/fetch"), std::nullopt, QString::fromLatin1(TestPanel::kAuthorization),
                                   std::nullopt, true);
            }),
            ZAvedoFailure::network);
}

// One fault can mean different things depending on the request. A refusal is about credentials
// when no authorization was sent and about the session when it was; a server error is a plain bad
// response for a GET but leaves a POST uncertain. The message is checked along with the kind,
// because some rows must drop the panel's words and others must keep them.
TEST(ZAvedoTransportTest, FailureKindsOfTheFaults) {
  const QString auth = QString::fromLatin1(TestPanel::kAuthorization);
  const std::optional<QString> none;
  const std::optional<QString> internal = QStringLiteral("Internal error");
  const struct {
    PanelFault fault;
    bool authorized;
    bool post;
    ZAvedoFailure expected;
    std::optional<QString> message;
  } cases[] = {
      {PanelFault::unauthorized, false, false, ZAvedoFailure::credentials, none},
      {PanelFault::unauthorized, true, false, ZAvedoFailure::unauthorized, none},
      {PanelFault::forbiddenExpired, true, false, ZAvedoFailure::unauthorized, none},
      {PanelFault::forbiddenExpired, false, false, ZAvedoFailure::credentials, QStringLiteral("未登录或登陆已过期")},
      {PanelFault::malformed, true, false, ZAvedoFailure::response, none},
      {PanelFault::serverError, true, false, ZAvedoFailure::response, internal},
      // The outcome is unknown: the kind says so, and the panel's own words stay with it.
      {PanelFault::serverError, true, true, ZAvedoFailure::uncertain, internal},
  };
  for (const auto& k : cases) {
    // A panel with a single server leaves nothing to fail over to, so the fault itself decides the
    // result. Panel and API are new for each row, which keeps an active server or a fault from
    // carrying over.
    TestPanel panel(1);
    panel.setFault(0, k.fault);
    ZAvedoHttpApi api(ZAvedoConfig::fromJson(panel.configDocument()));
    const auto [got, message] = transportFailureWithMessage([&]() -> QCoro::Task<void> {
      // The request call takes no method argument: the post rows pass a body and the save path,
      // the others pass an empty optional and the fetch path.
      std::optional<Json> body;
      if (k.post) body = Json{{"plan_id", 1}};
      co_await api.request(k.post ? QStringLiteral("user/order/save") : QStringLiteral("user/order/fetch"), body,
                           k.authorized ? std::optional<QString>(auth) : std::nullopt);
    });
    EXPECT_EQ(got, k.expected) << int(k.fault) << " " << k.authorized << " " << k.post;
    EXPECT_EQ(message, k.message) << int(k.fault) << " " << k.authorized << " " << k.post;
  }
}

TEST(ZAvedoTransportTest, SignInAnswersAndObfuscation) {
  TestPanel panel(2);
  // The prefix is set before the first call, so the sign-in, its refusal, the settings and the
  // subscription below are all read through it.
  panel.setObfuscationPrefix("#!zv#");
  ZAvedoHttpApi api(ZAvedoConfig::fromJson(panel.configDocument()));
  // The spaces around the address must not spoil the sign-in, and the result is the authorization
  // value that later calls pass on.
  EXPECT_EQ(test::runSync(api.login(QStringLiteral(" user@example.com "), QStringLiteral("secret"))),
            QString::fromLatin1(TestPanel::kAuthorization));
  try {
    test::runSync(api.login(QStringLiteral("user@example.com"), QStringLiteral("wrong")));
    ADD_FAILURE();
  } catch (const ZAvedoException& e) {
    // A refused sign-in is a credentials failure that keeps the panel's words, so the form can
    // show them.
    EXPECT_EQ(e.failure(), ZAvedoFailure::credentials);
    EXPECT_EQ(e.serverMessage(), QStringLiteral("Incorrect email or password"));
  }
  const auto settings = test::runSync(api.authSettings());
  EXPECT_EQ(settings.termsUrl, QStringLiteral("https://t.example/tos"));
  const auto sub = test::runSync(api.subscription(QString::fromLatin1(TestPanel::kAuthorization)));
  EXPECT_EQ(sub.planName, QStringLiteral("Basic"));
}

// The obfuscation prefix goes wherever it stands, not only in front; without a prefix the
// text is read as it is.
TEST(ZAvedoTransportTest, EveryOccurrenceOfTheObfuscationPrefixIsRemoved) {
  // In the second row the prefix stands in front, before the inner object and within a string,
  // where x#!zv#y becomes xy. The third row has it at the end of a value and after the closing
  // brace.
  struct Case {
    const char* body;
    const char* prefix;
    const char* expected;
  } cases[] = {
      {R"(#!zv#{"data":{"a":"x"}})", "#!zv#", R"({"data":{"a":"x"}})"},
      {R"(#!zv#{"data":#!zv#{"a":"x#!zv#y"}})", "#!zv#", R"({"data":{"a":"xy"}})"},
      {R"({"data":{"a":"x#!zv#"}}#!zv#)", "#!zv#", R"({"data":{"a":"x"}})"},
      {R"({"data":{"a":"#!zv#"}})", "", R"({"data":{"a":"#!zv#"}})"},
  };
  for (const Case& c : cases) {
    // Both sides are compared as parsed JSON, so spacing and key order would not matter.
    EXPECT_EQ(zavedoDecodeAnswer(QByteArray(c.body), QString::fromLatin1(c.prefix)), parseJson(QByteArray(c.expected))) << c.body;
  }
  // Text that is not complete JSON comes out as a JsonError at this level, not as a
  // ZAvedoException.
  EXPECT_THROW(zavedoDecodeAnswer(QByteArray("{"), QString()), JsonError);
}

// An answer whose transfer breaks off after its head (the connection closed before the whole
// body came, a body that will not decompress) fails as a connection error: a part of a body is
// never handed on as the answer. A whole answer of that size comes through.
TEST(ZAvedoTransportTest, AnAnswerCutShortIsNoAnswer) {
  test::TestCa ca;
  test::LocalServer server(ca);
  const std::string whole = "{\"status\":\"success\",\"data\":{\"x\":\"" + std::string(200000, 'a') + "\"}}";
  server.on().Get("/cut", [&](const httplib::Request&, httplib::Response& res) {
    // The declared length is that of the whole text, 200036 bytes, but the provider stops at half,
    // 100018: six pieces of 16384 bytes (98304 together) and one of 1714. The next call returns
    // false, and the connection closes with the rest still owed.
    res.set_content_provider(whole.size(), "application/json", [&](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset >= whole.size() / 2) return false;  // the connection goes, half the body sent
      sink.write(whole.data() + offset, std::min<size_t>(16384, whole.size() / 2 - offset));
      return true;
    });
  });
  server.on().Get("/whole", [&](const httplib::Request&, httplib::Response& res) { res.set_content(whole, "application/json"); });
  server.start();
  // Uses the client directly, below the transport and the API, so that the failure can be checked
  // as the HttpException it starts as. The test authority is passed in because the local server's
  // certificate is issued by it.
  ZAvedoHttpClient client(std::make_unique<ZAvedoPlainAdapter>(TrustPolicy::general({ca.caCertificate()}), QString()),
                          ZAvedoHttpClient::Defaults{});
  const auto send = [&](const char* path) {
    ZAvedoHttpRequest r;
    r.url = QUrl(server.url(QString::fromLatin1(path)));
    return client.send(std::move(r));
  };
  EXPECT_EQ(test::runSync(send("/whole")).body.size(), qsizetype(whole.size()));
  try {
    const HttpResponse cut = test::runSync(send("/cut"));
    ADD_FAILURE() << "a cut answer came through with " << cut.body.size() << " of " << whole.size() << " bytes";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.kind(), HttpErrorKind::connectionError) << e.message().toStdString();
    // The head did arrive, yet the exception carries no response, so a caller cannot take a status
    // or half a body from it.
    EXPECT_FALSE(e.response().has_value());
  }
}

// Runs `call` while fake time moves on in steps and the servers keep talking in real time.
// Answers the fake time at which the call ended, or nothing when it still ran at `bound`.
std::optional<Millis> fakeTimeToEnd(FakeClock& clock, const std::function<QCoro::Task<void>()>& call, Millis bound) {
  auto done = std::make_shared<bool>(false);  // outlives this call if the task does
  // The call and the flag are parameters, so they are copied into the coroutine's frame and stay
  // valid if this function returns at the bound with the task still running. Captures would live
  // in the lambda object, which is gone by then.
  auto run = [](std::function<QCoro::Task<void>()> f, std::shared_ptr<bool> finished) -> QCoro::Task<void> {
    // An exception counts as an end like any other. A test that needs the kind of failure records
    // it inside its own call.
    try {
      co_await f();
    } catch (...) {
    }
    *finished = true;
  };
  const qint64 start = clock.monotonicMs();
  auto running = run(call, done);
  const Millis step(250);
  while (!*done && Millis(clock.monotonicMs() - start) < bound) {
    // Sockets get up to 15 ms of real time to deliver what is due before fake time moves by 250
    // ms. The measured time is therefore a multiple of 250 ms and can lie up to one step past the
    // true limit, which is why the callers allow Millis(250) on top. A bound of 60000 means at
    // most 240 steps.
    test::spinUntil([&] { return *done; }, 15);
    if (!*done) clock.advance(step);
  }
  if (!*done) return std::nullopt;
  return Millis(clock.monotonicMs() - start);
}

// A server that trickles its answer, or never completes the handshake, cannot hold the
// race past the connect time-out plus the probe's 5 s, nor a request past its own limits.
TEST(ZAvedoTransportTest, DeadlinesHoldAgainstDribblingAndSilentServers) {
  FakeClock clock;
  ScopedClock scoped(clock);
  TestPanel panel(2);
  panel.setFault(0, PanelFault::dribble);
  panel.setFault(1, PanelFault::down);
  const ZAvedoHttpClient::Defaults limits;  // connect 8 s, send 15 s, receive 20 s
  {
    // One server trickles and the other is down, so no probe can succeed and the race has to be
    // ended by its time limits.
    ZAvedoTransport transport(ZAvedoConfig::fromJson(panel.configDocument()));
    const auto took = fakeTimeToEnd(clock, [&] { return transport.prepare(); }, Millis(60000));
    ASSERT_TRUE(took.has_value()) << "the race is still open";
    // 8 s to connect, 5 s for the probe and one step of 250 ms make 13.25 s, far below the 60 s
    // bound.
    EXPECT_LE(*took, limits.connectTimeout + Millis(5000) + Millis(250));
    // The hit proves that the probe got through to the trickling server, so the race was not over
    // merely because nothing could be reached.
    EXPECT_GE(panel.hits(0, "/api/v1/guest/comm/config"), 1);
    EXPECT_EQ(transport.activeServer(), panel.base(0));  // no probe won
  }

  Json dribbling = panel.configDocument();
  // A single host keeps failover out of the measurement, so the time taken belongs to one try.
  dribbling["RemoteHosts"] = Json::array({toStd(panel.base(0))});
  // The TCP connection opens, but the TLS handshake on it never finishes. The wait therefore still
  // counts as connecting and has to end as connectionTimeout. Port 0 lets the system pick a free
  // port, which is read back below.
  QTcpServer silent;  // takes the connection, never says a word
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  Json mute = panel.configDocument();
  mute["RemoteHosts"] = Json::array({"https://127.0.0.1:" + std::to_string(silent.serverPort())});
  const struct {
    const char* what;
    Json config;
    HttpErrorKind kind;
    // For the trickling server the three limits add up to 43 s; for the silent one the 8 s of
    // connecting are all there is.
    Millis limit;
  } cases[] = {
      {"dribbling", dribbling, HttpErrorKind::receiveTimeout, limits.connectTimeout + limits.sendTimeout + limits.receiveTimeout},
      {"silent", mute, HttpErrorKind::connectionTimeout, limits.connectTimeout},
  };
  for (const auto& c : cases) {
    std::optional<HttpErrorKind> kind;  // outlives the transport, whose closing ends the call
    ZAvedoTransport transport(ZAvedoConfig::fromJson(c.config));
    const auto took = fakeTimeToEnd(
        clock,
        [&]() -> QCoro::Task<void> {
          // The transport is called directly here, so the HttpException with its exact time-out
          // kind is still visible.
          try {
            co_await transport.request(QStringLiteral("user/order/fetch"), ZAvedoRequestOptions{});
          } catch (const HttpException& e) {
            kind = e.kind();
          }
        },
        Millis(120000));
    ASSERT_TRUE(took.has_value()) << c.what << ": the request is still running";
    EXPECT_EQ(kind, c.kind) << c.what;
    EXPECT_LE(*took, c.limit + Millis(250)) << c.what;
  }
}

// Four dribbling servers failed over one by one held one safe GET for minutes, each try within
// its own limits: the whole request, race included, ends within 45 s (the subscription 60 s),
// the servers not reached are skipped, and the failure is the network one.
TEST(ZAvedoTransportTest, FailoverEndsWithinTheWholeRequestsLimit) {
  FakeClock clock;
  ScopedClock scoped(clock);
  TestPanel panel(4);
  // The list names just the four trickling servers, so each try can use up its own limits and none
  // can succeed.
  Json hosts = Json::array();
  for (int i = 0; i < 4; ++i) {
    panel.setFault(i, PanelFault::dribble);
    hosts.push_back(toStd(panel.base(i)));
  }
  Json config = panel.configDocument();
  config["RemoteHosts"] = hosts;
  const struct {
    const char* what;
    bool subscription;
    Millis limit;
  } cases[] = {
      {"safe GET", false, kZAvedoRequestTotalLimit},
      {"subscription", true, kZAvedoSubscriptionTotalLimit},
  };
  for (const auto& c : cases) {
    // A new API for each row makes the race start afresh instead of using the server settled on in
    // the row before.
    ZAvedoHttpApi api(ZAvedoConfig::fromJson(config));
    std::optional<ZAvedoFailure> failure;  // outlives the client, whose closing ends the call
    // Four tries of up to 43 s each come to 172 s. The 300 s bound lies above that, so an overrun
    // is reported with its measured time and not merely as still running.
    const auto took = fakeTimeToEnd(
        clock,
        [&]() -> QCoro::Task<void> {
          try {
            if (c.subscription) {
              co_await api.subscription(QString::fromLatin1(TestPanel::kAuthorization));
            } else {
              co_await api.request(QStringLiteral("user/order/fetch"), std::nullopt,
                                   QString::fromLatin1(TestPanel::kAuthorization), std::nullopt, true);
            }
          } catch (const ZAvedoException& e) {
            failure = e.failure();
          }
        },
        Millis(300000));
    ASSERT_TRUE(took.has_value()) << c.what << ": still running";
    EXPECT_LE(*took, c.limit + Millis(250)) << c.what;
    EXPECT_EQ(failure, ZAvedoFailure::network) << c.what;
  }
}

TEST(ZAvedoTransportTest, EnvelopeRules) {
  // A status of false is a failure even though data is present. Without a status the data key is
  // enough, even when its value is null.
  EXPECT_FALSE(zavedoSuccessEnvelope(parseJson(QByteArray(R"({"status":false,"data":{}})"))));
  EXPECT_TRUE(zavedoSuccessEnvelope(parseJson(QByteArray(R"({"data":null})"))));
  EXPECT_TRUE(zavedoSuccessEnvelope(parseJson(QByteArray(R"({"status":"success","data":{}})"))));
  // A message of 240 characters is passed on and one of 241 is dropped whole, not shortened. Text
  // containing a web address is dropped as well, however short.
  EXPECT_EQ(zavedoServerMessage(Json{{"message", std::string(241, 'a')}}), std::nullopt);
  EXPECT_EQ(zavedoServerMessage(Json{{"message", "see https://x"}}), std::nullopt);
  EXPECT_EQ(zavedoServerMessage(Json{{"message", std::string(240, 'a')}}), QString(240, QLatin1Char('a')));
}

}  // namespace
}  // namespace veldra
