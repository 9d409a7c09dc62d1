// The development panel against hostile clients: ids nested deep, guessed e-mail codes, damaged
// stored data, slow clients and live channels that would hold every worker, and requests that
// would grow its memory.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "dev_panel.h"
#include "devpanel/support/support_service.h"
#include "net/net_test_support.h"

namespace veldra::devpanel {
namespace {

using veldra::test::TestCa;
using Clock = std::chrono::steady_clock;

// A panel over a data folder with the support service on its server, as the program runs them.
struct HostilePanel {
  explicit HostilePanel(const QString& dir, DevPanelOptions extra = {}) : data(dir.toStdString()), options(std::move(extra)) {
    ca.writePem(dir + "/ca.pem");
    open();
  }
  ~HostilePanel() { close(); }
  void open() {
    options.database = data + "/devpanel.sqlite";
    options.dataDir = data;
    options.certificate = ca.serverCert();
    options.key = ca.serverKey();
    options.console = [this](const std::string& line) {
      std::lock_guard lock(consoleMutex);
      console += line + "\n";
    };
    panel = std::make_unique<DevPanel>(options);
    support = std::make_unique<SupportService>(SupportService::Options{});
    support->install(panel->server(0));
    panel->start();
  }
  void close() {
    if (support) support->shutdown();
    panel.reset();
    support.reset();
  }
  std::unique_ptr<httplib::SSLClient> client() const {
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", panel->port(0));
    c->set_ca_cert_path((data + "/ca.pem").c_str());
    c->enable_server_certificate_verification(true);
    c->set_tcp_nodelay(true);
    c->set_connection_timeout(5);  // a panel with no free worker fails the test, not hangs it
    return c;
  }
  std::pair<int, Json> post(const std::string& path, const std::string& body, const std::string& auth = {}) const {
    httplib::Headers h;
    if (!auth.empty()) h.emplace("Authorization", auth);
    auto r = client()->Post(path.c_str(), h, body, "application/json");
    return r ? std::pair{r->status, Json::parse(r->body, nullptr, false)} : std::pair{0, Json()};
  }
  std::string signIn() const {
    return post("/api/v1/passport/auth/login", R"({"email":"demo@veldra.dev","password":"veldra-demo"})")
        .second["data"]
        .value("auth_data", "");
  }
  std::string consoleText() {
    std::lock_guard lock(consoleMutex);
    return console;
  }

  TestCa ca{"VELDRA Devpanel Hostile CA"};
  std::string data;
  DevPanelOptions options;
  std::unique_ptr<DevPanel> panel;
  std::unique_ptr<SupportService> support;
  std::mutex consoleMutex;
  std::string console;
};

std::string nested(int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); }

// A TLS connection that sends what it is told when it is told, as a slow client does.
struct RawTls {
  explicit RawTls(int port) {
    static SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // A panel with no free worker never answers: the test fails instead of waiting for ever.
    const timeval wait{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) != 1) {
      SSL_free(ssl);
      ssl = nullptr;
    }
  }
  ~RawTls() {
    if (ssl) SSL_free(ssl);
    if (fd >= 0) ::close(fd);
  }
  bool send(const std::string& bytes) { return ssl && SSL_write(ssl, bytes.data(), int(bytes.size())) == int(bytes.size()); }
  // The first bytes of the answer (empty when the panel closed the connection).
  std::string read() {
    char buffer[256];
    const int n = ssl ? SSL_read(ssl, buffer, sizeof buffer) : 0;
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
  }
  int fd = -1;
  SSL* ssl = nullptr;
};

// An id field is a number or a text; anything else is refused before it is looked at, however
// deep it nests, and the panel goes on serving.
TEST(DevPanelHostile, IdsThatAreNeitherNumbersNorTextsAreRefused) {
  QTemporaryDir dir;
  HostilePanel rig(dir.path());
  const std::string auth = rig.signIn();
  ASSERT_FALSE(auth.empty());
  const auto [saved, order] = rig.post("/api/v1/user/order/save", R"({"plan_id":1,"period":"month_price"})", auth);
  ASSERT_EQ(saved, 200) << order.dump();
  const std::string tradeNo = order.value("data", "");
  struct Case {
    const char* name;
    std::string path;
    std::string body;
    int status;
  };
  const std::string checkout = "/api/v1/user/order/checkout", coupon = "/api/v1/user/coupon/check";
  const std::string trade = R"({"trade_no":")" + tradeNo + R"(","method":)";
  const std::vector<Case> cases{
      {"method nested 150,000 deep", checkout, trade + nested(150000) + "}", 422},
      {"method an object", checkout, trade + R"({"id":1}})", 422},
      {"method a boolean", checkout, trade + "true}", 422},
      {"method an unknown number", checkout, trade + "99}", 400},
      {"coupon plan nested 150,000 deep", coupon, R"({"code":"WELCOME10","plan_id":)" + nested(150000) + "}", 422},
      {"coupon plan a list", coupon, R"({"code":"WELCOME10","plan_id":[1]})", 422},
      {"coupon plan as text", coupon, R"({"code":"WELCOME10","plan_id":"2"})", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [status, body] = rig.post(c.path, c.body, auth);
    EXPECT_EQ(status, c.status) << body.dump();
    EXPECT_TRUE(body.is_object() && body.contains("message") || status == 200) << body.dump();
  }
  // A method id and its text form are one id.
  const auto [byText, paid] = rig.post(checkout, trade + R"("1"})", auth);
  EXPECT_EQ(byText, 200) << paid.dump();
  EXPECT_EQ(paid.value("type", 0), 1);
}

// Wrong codes spend the code that was sent: the right one no longer works after five misses.
TEST(DevPanelHostile, AnEmailCodeTakesFiveWrongGuesses) {
  QTemporaryDir dir;
  HostilePanel rig(dir.path());
  const auto codeFor = [&](const std::string& email) {
    std::ifstream f(rig.data + "/email-codes.txt");
    std::string stamp, who, code, last;
    while (f >> stamp >> who >> code) {
      if (who == email) last = code;
    }
    return last;
  };
  const auto registerWith = [&](const std::string& email, const std::string& code) {
    return rig.post("/api/v1/passport/auth/register",
                    Json{{"email", email}, {"password", "password8"}, {"email_code", code}}.dump()).first;
  };
  for (const int misses : {4, 5}) {
    SCOPED_TRACE(misses);
    const std::string email = "guess" + std::to_string(misses) + "@example.com";
    ASSERT_EQ(rig.post("/api/v1/passport/comm/sendEmailVerify", Json{{"email", email}}.dump()).first, 200);
    const std::string code = codeFor(email);
    ASSERT_EQ(code.size(), 6u);
    const std::string wrong = code == "000000" ? "111111" : "000000";
    for (int i = 0; i < misses; ++i) ASSERT_EQ(registerWith(email, wrong), 422);
    EXPECT_EQ(registerWith(email, code), misses < 5 ? 200 : 422);
  }
}

// A stored document that does not parse is the panel's fault: 500, a short message the program
// may show, and a console line that names the document.
TEST(DevPanelHostile, ADamagedStoredDocumentIsAServerError) {
  QTemporaryDir dir;
  HostilePanel rig(dir.path());
  const std::string auth = rig.signIn();
  rig.close();
  {
    SQLite::Database db(rig.data + "/devpanel.sqlite", SQLite::OPEN_READWRITE);
    db.exec("UPDATE documents SET value = '{\"plans\": [' WHERE name = 'plans'");
  }
  rig.open();
  const auto [status, body] = rig.post("/api/v1/user/order/save", R"({"plan_id":1,"period":"month_price"})", auth);
  EXPECT_EQ(status, 500);
  const std::string message = body.value("message", "");
  EXPECT_FALSE(message.empty());
  EXPECT_LE(message.size(), 240u);
  EXPECT_EQ(message.find("://"), std::string::npos);
  EXPECT_NE(rig.consoleText().find("\"plans\""), std::string::npos) << rig.consoleText();
  // A request of the wrong shape is still the client's fault.
  EXPECT_EQ(rig.post("/api/v1/user/order/save", R"({"plan_id":1,"period":7})", auth).first, 422);
}

// Requests that need no account do not grow the panel: counters and records keep a bounded
// number of entries, visitors bring small details and the oldest is forgotten.
TEST(DevPanelHostile, RequestsWithoutAnAccountKeepWhatTheyLeaveBounded) {
  QTemporaryDir dir;
  HostilePanel rig(dir.path());
  auto c = rig.client();
  c->set_keep_alive(true);
  for (size_t i = 0; i < DevPanel::kRecorded; ++i) c->Get(("/pay/x" + std::to_string(i)).c_str());
  EXPECT_EQ(rig.panel->hits(0, "/pay/x0"), 1);
  c->Get("/pay/one-more");
  EXPECT_EQ(rig.panel->hits(0, "/pay/one-more"), 0) << "a new path past the bound is not counted";
  c->Get("/pay/x0");
  EXPECT_EQ(rig.panel->hits(0, "/pay/x0"), 2) << "counted paths go on counting";

  const httplib::Headers inbox{{"X-Libredesk-Inbox-ID", rig.support->inboxId()}};
  const std::string visitorPath = "/api/v1/widget/chat/auth/visitor";
  const std::string big = R"({"contact_custom_attributes":{"a":")" + std::string(SupportService::kMaxAttributes, 'x') + "\"}}";
  EXPECT_EQ(c->Post(visitorPath.c_str(), inbox, big, "application/json")->status, 413);
  std::vector<std::string> sessions;
  for (size_t i = 0; i <= SupportService::kMaxVisitors; ++i) {
    auto r = c->Post(visitorPath.c_str(), inbox, R"({"contact_custom_attributes":{"n":1}})", "application/json");
    ASSERT_TRUE(r && r->status == 200);
    sessions.push_back(Json::parse(r->body)["data"].value("session_token", ""));
  }
  const auto me = [&](const std::string& session) {
    httplib::Headers h = inbox;
    h.emplace("Authorization", "Bearer " + session);
    return c->Get("/api/v1/widget/chat/auth/me", h)->status;
  };
  EXPECT_EQ(me(sessions.front()), 401) << "the oldest visitor is forgotten";
  EXPECT_EQ(me(sessions[1]), 200);
  EXPECT_EQ(me(sessions.back()), 200);
}

// Slow clients and live channels opened without an account hold no worker a sign-in needs:
// a request that arrives too slowly is cut, and live channels are capped per visitor and in all.
TEST(DevPanelHostile, SlowClientsAndLiveChannelsLeaveRoomForASignIn) {
  QTemporaryDir dir;
  DevPanelOptions options;
  options.requestDeadline = std::chrono::milliseconds(1500);
  HostilePanel rig(dir.path(), options);
  const int port = rig.panel->port(0);
  std::signal(SIGPIPE, SIG_IGN);  // writes to a connection the panel cut

  // 60 slow clients, each with the start of a request line.
  std::vector<std::unique_ptr<RawTls>> slow;
  for (int i = 0; i < 60; ++i) {
    slow.push_back(std::make_unique<RawTls>(port));
    ASSERT_TRUE(slow.back()->send("GET /api/v1/guest/comm/con")) << i;
  }
  // 64 live channels asked for by 16 visitors.
  auto c = rig.client();
  const httplib::Headers inbox{{"X-Libredesk-Inbox-ID", rig.support->inboxId()}};
  std::vector<std::unique_ptr<RawTls>> live;
  int refusedForTheVisitor = 0, open = 0, refused = 0;
  for (int v = 0; v < 16; ++v) {
    auto r = c->Post("/api/v1/widget/chat/auth/visitor", inbox, "{}", "application/json");
    ASSERT_TRUE(r && r->status == 200);
    const std::string session = Json::parse(r->body)["data"].value("session_token", "");
    for (int k = 0; k < 5; ++k) {
      live.push_back(std::make_unique<RawTls>(port));
      live.back()->send("GET /api/v1/widget/chat/live HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + session +
                        "\r\nX-Libredesk-Inbox-ID: " + rig.support->inboxId() + "\r\n\r\n");
      const std::string answer = live.back()->read();
      if (answer.rfind("HTTP/1.1 200", 0) == 0) {
        ++open;
        continue;
      }
      if (answer.rfind("HTTP/1.1 429", 0) == 0) ++(k == 4 && v < 8 ? refusedForTheVisitor : refused);
      live.pop_back();
    }
  }
  EXPECT_EQ(open, SupportService::kLiveChannels);
  EXPECT_EQ(refusedForTheVisitor, 8) << "a fifth channel of one visitor";
  EXPECT_EQ(open + refused + refusedForTheVisitor, 80);

  const auto started = Clock::now();
  EXPECT_FALSE(rig.signIn().empty());
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));

  // A client that sends its request a byte at a time, each within the per-read time-out, is cut
  // at the deadline; the live channels, being answered, stay open.
  RawTls trickle(port);
  const std::string request = "GET /api/v1/guest/comm/config HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  bool cut = false;
  const auto begun = Clock::now();
  for (size_t i = 0; i < request.size() && !cut; ++i) {
    cut = !trickle.send(request.substr(i, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!cut) cut = trickle.read().empty();
  EXPECT_TRUE(cut) << "the trickling client got its answer";
  EXPECT_LT(Clock::now() - begun, std::chrono::seconds(4));
  EXPECT_EQ(rig.support->liveReaders(), SupportService::kLiveChannels);
}

}  // namespace
}  // namespace veldra::devpanel
