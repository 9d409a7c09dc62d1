#include <gtest/gtest.h>

#include "helper_test_support.h"
#include "service/hub/routes.h"
#include "service/server.h"

namespace veldra::helper {
namespace {

using test::ParsedReply;
using test::RawClient;

class MemoryPublisher : public PortPublisher {
 public:
  void publish(uint16_t p) override { port = p; }
  void remove() override { removed = true; }
  uint16_t port = 0;
  bool removed = false;
};

// A served helper on loopback for the test's own account, with the stand-in core.
struct Served {
  explicit Served(std::string digest = test::fakeCoreSha256())
      : log(std::make_shared<LogRing>()),
        hub(CoreHubConfig{std::move(digest), [] { return test::bundleHelper(); }}, log) {
    ServerOptions options;
    options.ownerSid = test::ownSid();
    options.ioThreads = 2;
    options.readTimeout = std::chrono::milliseconds(1000);
    server = std::make_unique<HelperServer>(options, hub, publisher, status);
    server->start();
  }
  // Sends one request; `kept` tells whether the connection then serves another one.
  ParsedReply exchange(const std::string& raw, bool* kept = nullptr) {
    RawClient client(server->port());
    client.send(raw);
    auto reply = test::parseReply(client.readReply());
    if (kept) {
      client.send("GET /logs HTTP/1.1\r\n\r\n");
      *kept = test::parseReply(client.readReply(std::chrono::milliseconds(1000))).status == 200;
    }
    return reply;
  }
  std::shared_ptr<LogRing> log;
  ManagedCoreHub hub;
  MemoryPublisher publisher;
  NoServiceStatus status;
  std::unique_ptr<HelperServer> server;
};

std::string post(const std::string& path, const std::string& body, const std::string& extra = "") {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n" + extra + "\r\n" + body;
}

std::string get(const std::string& target, const std::string& extra = "Host: localhost:1234\r\n") {
  return "GET " + target + " HTTP/1.1\r\n" + extra + "\r\n";
}

std::string errorBody(const std::string& code, const std::string& message) {
  return "{\"code\":\"" + code + "\",\"message\":\"" + message + "\"}";
}

TEST(HttpApiTest, RejectionTableOverRawSockets) {
  Served served;
  const std::string digest = test::fakeCoreSha256();
  const std::string session(32, 'c');
  const std::string startBody = "{\"address\":\"" + std::string("\\\\\\\\.\\\\pipe\\\\CorvaneCore_") +
                                std::string(32, '0') + "\",\"sessionId\":\"" + session + "\"}";
  struct Case {
    std::string name;
    std::string request;
    int status;
    std::string body;  // empty: not compared
    bool protocolHeader;
    bool closes;
  };
  const std::string notFound = errorBody("notFound", "Helper endpoint not found");
  const std::string forbidden = errorBody("invalidRequest", "browser origins and non-local hosts are not allowed");
  const std::string badQuery = errorBody("invalidRequest", "invalid ping query");
  const std::string badJson = errorBody("invalidRequest", "invalid JSON request body");
  const std::string tooLarge = errorBody("invalidRequest", "request body exceeds 4096 bytes");
  const std::string lengthRequired = errorBody("invalidRequest", "request body length is required");
  const std::string badHeader = errorBody("invalidRequest", "invalid request header");
  const std::string badMethod = errorBody("invalidRequest", "Helper endpoint does not accept this method");
  const std::string unhandled = errorBody("internalError", "unhandled Helper request rejection");
  const std::string mismatch = errorBody("coreSha256Mismatch", "Core SHA256 mismatch");
  std::string upper = digest;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  const Case cases[] = {
      {"ping", get("/ping?coreSha256=" + digest), 200, test::bundleHelper().string(), true, false},
      {"ping trailing slash", get("/ping/?coreSha256=" + digest), 200, test::bundleHelper().string(), true, false},
      {"ping upper-case digest", get("/ping?coreSha256=" + upper), 409, mismatch, true, false},
      {"ping bare key", get("/ping?coreSha256"), 409, mismatch, true, false},
      {"ping no query", get("/ping"), 400, badQuery, true, false},
      {"ping extra key", get("/ping?coreSha256=" + digest + "&x=1"), 400, badQuery, true, false},
      {"ping key twice", get("/ping?coreSha256=" + digest + "&coreSha256=" + digest), 400, badQuery, true, false},
      {"ping POST", post("/ping", ""), 405, badMethod, false, false},
      {"ping HEAD", "HEAD /ping?coreSha256=" + digest + " HTTP/1.1\r\n\r\n", 405, "", false, false},
      {"ping sub-path", get("/ping/x"), 404, notFound, false, false},
      {"PING", get("/PING"), 404, notFound, false, false},
      {"unknown path", get("/nothing"), 404, notFound, false, false},
      {"GET start", get("/start"), 405, badMethod, false, false},
      {"origin", get("/nothing", "Origin: null\r\n"), 403, forbidden, false, true},
      {"empty origin", get("/ping?coreSha256=" + digest, "Origin:\r\n"), 403, forbidden, false, true},
      {"host LOCALHOST", get("/logs", "Host: LOCALHOST\r\n"), 200, "", false, false},
      {"host service name", get("/logs", "Host: VELDRAHelperService:80\r\n"), 200, "", false, false},
      {"host corvane name", get("/logs", "Host: corvanehelperservice\r\n"), 200, "", false, false},
      {"host with user info", get("/logs", "Host: me@127.0.0.1:9\r\n"), 200, "", false, false},
      {"no host", "GET /logs HTTP/1.1\r\n\r\n", 200, "", false, false},
      {"host ipv6 loopback", get("/logs", "Host: [::1]:80\r\n"), 403, forbidden, false, true},
      {"host other name", get("/logs", "Host: example.com\r\n"), 403, forbidden, false, true},
      {"host empty", get("/logs", "Host:\r\n"), 403, forbidden, false, true},
      {"host high byte", get("/logs", "Host: local\x80host\r\n"), 400, badHeader, false, false},
      {"origin high byte", get("/logs", "Origin: caf\xc3\xa9\r\n"), 400, badHeader, false, false},
      {"origin control byte", get("/logs", "Origin: a\x01z\r\n"), 400, badHeader, false, true},
      {"host control byte", get("/logs", "Host: local\x7fhost\r\n"), 400, badHeader, false, true},
      {"start chunked", "POST /start HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
       411, lengthRequired, false, false},
      {"start 4097", "POST /start HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4097\r\n\r\n" + std::string(4097, ' '),
       413, tooLarge, false, true},
      {"start length beyond 64 bits", "POST /start HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 18446744073709551610\r\n\r\n",
       413, tooLarge, false, true},
      {"start text/plain", post("/start", startBody, "Content-Type: text/plain\r\n"), 500, unhandled, false, false},
      {"start malformed media type", post("/start", startBody, "Content-Type: application\r\n"), 500, unhandled, false, false},
      {"start extra field", post("/start", "{\"address\":\"x\",\"sessionId\":\"y\",\"z\":\"\"}"), 400, badJson, false, false},
      {"start missing field", post("/start", "{\"sessionId\":\"" + session + "\"}"), 400, badJson, false, false},
      {"start number field", post("/start", "{\"address\":1,\"sessionId\":\"" + session + "\"}"), 400, badJson, false, false},
      {"start duplicate field",
       post("/start", "{\"address\":\"a\",\"sessionId\":\"" + session + "\",\"sessionId\":\"" + session + "\"}"), 400,
       badJson, false, false},
      {"start trailing data", post("/start", startBody + " x"), 400, badJson, false, false},
      {"start empty body", post("/start", ""), 400, badJson, false, false},
      {"start bad address", post("/start", "{\"address\":\"nope\",\"sessionId\":\"" + session + "\"}"), 400,
       errorBody("invalidRequest", "invalid Core address"), false, false},
      {"stop short session", post("/stop", "{\"sessionId\":\"abc\"}", "Content-Type: application/json; charset=utf-8\r\n"),
       400, errorBody("invalidRequest", "invalid Core session ID"), false, false},
      {"stop not running", post("/stop", "{\"sessionId\":\"" + session + "\"}", "Content-Type: Application/JSON\r\n"),
       200, "{\"sessionId\":\"" + session + "\",\"stopped\":false,\"reason\":\"notRunning\"}", false, false},
  };
  for (const auto& c : cases) {
    bool kept = false;
    const ParsedReply reply = served.exchange(c.request, &kept);
    EXPECT_EQ(reply.status, c.status) << c.name;
    if (!c.body.empty()) EXPECT_EQ(reply.body, c.body) << c.name;
    EXPECT_EQ(reply.has("x-corvane-helper-protocol: 8"), c.protocolHeader) << c.name;
    if (c.closes) {
      EXPECT_TRUE(reply.has("connection: close")) << c.name;
      EXPECT_FALSE(kept) << c.name;
    } else {
      EXPECT_TRUE(kept) << c.name;
    }
    if (reply.status == 200 && c.name.rfind("ping", 0) == 0) {
      EXPECT_TRUE(reply.has("content-type: text/plain; charset=utf-8")) << c.name;
    }
  }
  // A body of exactly 4096 bytes is accepted (whitespace after the JSON value).
  const std::string padded = "{\"sessionId\":\"" + session + "\"}" + std::string(4096 - 48, ' ');
  ASSERT_EQ(padded.size(), 4096u);
  EXPECT_EQ(served.exchange(post("/stop", padded)).status, 200);

  const auto lines = served.log->lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Helper ping rejected a Core SHA256 mismatch"), 2);
}

TEST(HttpApiTest, PingWithoutCoreFileAndLogsReply) {
  const auto dir = std::filesystem::temp_directory_path() / ("helper_ping_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto log = std::make_shared<LogRing>();
  ManagedCoreHub hub(CoreHubConfig{std::string(64, 'a'), [dir] { return dir / "VELDRAHelperService"; }}, log);
  HelperApi api(hub);
  HttpRequest ping{"GET", "/ping?coreSha256=" + std::string(64, 'a'), {}, "", false};
  const HttpReply reply = api.handle(ping);
  EXPECT_EQ(reply.status, 409);
  EXPECT_EQ(reply.contentType, "text/plain; charset=utf-8");
  EXPECT_EQ(reply.header(kProtocolHeader), "8");
  EXPECT_EQ(reply.body, "No such file or directory (os error 2)");
  EXPECT_EQ(log->lines(), std::vector<std::string>{"Helper ping failed: No such file or directory (os error 2)"});

  LogRing& ring = *log;
  ring.append("b");
  HttpRequest logs{"GET", "/logs?ignored=1", {}, "", false};
  const HttpReply logReply = api.handle(logs);
  EXPECT_EQ(logReply.status, 200);
  EXPECT_EQ(logReply.header("Cache-Control"), "no-store");
  EXPECT_EQ(logReply.body, "Helper ping failed: No such file or directory (os error 2)\nb");
  EXPECT_FALSE(logReply.header(kProtocolHeader));
  std::filesystem::remove_all(dir);
}

TEST(HttpApiTest, WorkerFailuresAreAnswered) {
  auto log = std::make_shared<LogRing>();
  // A helper path that cannot be read throws something that is not a helper failure.
  ManagedCoreHub hub(CoreHubConfig{std::string(64, 'a'), []() -> std::filesystem::path { throw std::runtime_error("boom"); }},
                     log);
  HelperApi api(hub);
  const HttpReply ping = api.handle(HttpRequest{"GET", "/ping?coreSha256=" + std::string(64, 'a'), {}, "", false});
  EXPECT_EQ(ping.status, 409);
  EXPECT_EQ(ping.body, "Helper ping task failed: boom");
  EXPECT_EQ(ping.header(kProtocolHeader), "8");
  const std::string body = "{\"address\":\"\\\\\\\\.\\\\pipe\\\\CorvaneCore_" + std::string(32, '0') +
                           "\",\"sessionId\":\"" + std::string(32, '0') + "\"}";
  const HttpReply start =
      api.handle(HttpRequest{"POST", "/start", {{"Content-Length", std::to_string(body.size())}}, body, false});
  EXPECT_EQ(start.status, 500);
  EXPECT_EQ(start.body, errorBody("internalError", "Core start task failed: boom"));
}

TEST(HttpApiTest, StartStopThroughTheServer) {
  Served served;
  const std::string session(32, 'd');
  const std::string body = "{\"address\":\"\\\\\\\\.\\\\pipe\\\\CorvaneCore_" + std::string(32, '0') +
                           "\",\"sessionId\":\"" + session + "\"}";
  RawClient client(served.server->port());
  client.send(post("/start", body, "Content-Type: application/json\r\n"));
  auto started = test::parseReply(client.readReply());
  ASSERT_EQ(started.status, 200) << started.body;
  EXPECT_EQ(started.body.rfind("{\"sessionId\":\"" + session + "\",\"pid\":", 0), 0u) << started.body;
  ASSERT_TRUE(test::eventually([&] {
    client.send(get("/logs"));
    return test::parseReply(client.readReply()).body.find("fake core for ") != std::string::npos;
  }));
  // Same keep-alive connection: stop with another session, then with the right one.
  client.send(post("/stop", "{\"sessionId\":\"" + std::string(32, 'e') + "\"}"));
  auto other = test::parseReply(client.readReply());
  EXPECT_EQ(other.status, 409);
  EXPECT_EQ(other.body, "{\"sessionId\":\"" + std::string(32, 'e') + "\",\"stopped\":false,\"reason\":\"sessionMismatch\"}");
  client.send(post("/stop", "{\"sessionId\":\"" + session + "\"}"));
  auto stopped = test::parseReply(client.readReply());
  EXPECT_EQ(stopped.status, 200);
  EXPECT_EQ(stopped.body, "{\"sessionId\":\"" + session + "\",\"stopped\":true}");
}

}  // namespace
}  // namespace veldra::helper
