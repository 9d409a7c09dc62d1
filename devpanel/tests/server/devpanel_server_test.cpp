// The development panel against real HTTPS clients: bad input, the purchase path, restarts
// over one data folder, the subscription profile, and the program's exit codes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <set>

#include "base/plain_yaml.h"
#include "dev_panel.h"
#include "models/subscription_info.h"
#include "net/net_test_support.h"
#include "support/free_ports.h"

namespace veldra::devpanel {
namespace {

using veldra::test::TestCa;

// A panel over a data folder, as the program runs it, and a client that trusts its authority.
struct Rig {
  // The authority's certificate must be in the folder before any request, because client() loads
  // ca.pem from there. The data folder has to exist already, and the rig creates only files in it.
  explicit Rig(const QString& dir) : data(dir.toStdString()) {
    ca.writePem(dir + "/ca.pem");
    open();
  }
  // Runs once from the constructor and again when a test restarts the panel over the same folder.
  // The old panel must be reset first: make_unique builds the new one before the assignment would
  // destroy the old one, and the two would then meet on one database.
  void open() {
    DevPanelOptions o;
    o.database = data + "/devpanel.sqlite";
    o.dataDir = data;
    // The callback holds this rig's address, so the rig must not be moved while its panel lives.
    o.console = [this](const std::string& line) { said.push_back(line); };
    o.certificate = ca.serverCert();
    o.key = ca.serverKey();
    panel = std::make_unique<DevPanel>(o);
    panel->start();
  }
  std::unique_ptr<httplib::SSLClient> client() const {
    // The port is asked of the running panel for each new client, so requests made after a restart
    // reach the new panel even if its port differs.
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", panel->port(0));
    c->set_ca_cert_path((data + "/ca.pem").c_str());
    // Verification is on, so a panel presenting a certificate from another authority fails the
    // request instead of being silently accepted.
    c->enable_server_certificate_verification(true);
    return c;
  }
  // Gives the status under "code" and the parsed answer under "body". An empty `auth` sends no
  // Authorization header at all, which is how the tests ask without a session.
  Json post(const std::string& path, const Json& body, const std::string& auth = {}) const {
    auto c = client();
    httplib::Headers h;
    if (!auth.empty()) h.emplace("Authorization", auth);
    auto r = c->Post(("/api/v1/" + path).c_str(), h, body.dump(), "application/json");
    // A body that is not JSON becomes a discarded value instead of throwing. With no answer at all
    // the result is null, and reading "code" from that temporary gives null, so a comparison with
    // a status fails as an ordinary expectation.
    return r ? Json{{"code", r->status}, {"body", Json::parse(r->body, nullptr, false)}} : Json();
  }
  // The query string travels inside `path`; nothing is escaped here, so callers pass values that
  // are already fit for a URL.
  Json get(const std::string& path, const std::string& auth = {}) const {
    auto c = client();
    httplib::Headers h;
    if (!auth.empty()) h.emplace("Authorization", auth);
    auto r = c->Get(("/api/v1/" + path).c_str(), h);
    return r ? Json{{"code", r->status}, {"body", Json::parse(r->body, nullptr, false)}} : Json();
  }
  // The last code the panel wrote for `email` into its codes file.
  std::string lastCode(const std::string& email) const {
    std::ifstream f(data + "/email-codes.txt");
    std::string stamp, who, code, last;
    // Fields are split at whitespace: a stamp, the address, the code. Later entries overwrite
    // earlier ones, so the newest code wins. The address is compared case-sensitively, and an
    // address without an entry, like a missing file, gives an empty string.
    while (f >> stamp >> who >> code) {
      if (who == email) last = code;
    }
    return last;
  }
  // Asks for a code, reads it back from the codes file and registers with it, so the order of the
  // two requests matters. The checks are EXPECT because gtest's ASSERT macros can't be used in a
  // function that returns a value. The result is the session value that post() and get() take as
  // `auth`.
  std::string registerAccount(const std::string& email, const std::string& password) const {
    EXPECT_EQ(post("passport/comm/sendEmailVerify", {{"email", email}})["code"], 200);
    const Json r = post("passport/auth/register", {{"email", email}, {"password", password}, {"email_code", lastCode(email)}});
    EXPECT_EQ(r["code"], 200) << r.dump();
    return r["body"]["data"].value("auth_data", "");
  }

  // Belongs to the rig and not to one open(), so a restarted panel shows the same certificate and
  // the ca.pem already written still fits it.
  TestCa ca{"VELDRA Devpanel Test CA"};
  std::string data;
  std::unique_ptr<DevPanel> panel;
  // Grows over restarts too, since open() does not clear it.
  std::vector<std::string> said;  // the console's lines
};

TEST(DevPanelServer, MalformedRequestsGetTheErrorEnvelopeAndServingGoesOn) {
  QTemporaryDir dir;
  Rig rig(dir.path());
  // One byte over the limit, and not JSON either: a 413 instead of a 400 shows that the size is
  // judged before the content.
  const std::string big(DevPanel::kBodyLimit + 1, 'x');
  struct Case {
    const char* name;
    const char* method;
    std::string path;
    std::string body;
    int status;
  };
  // The statuses separate the kinds of refusal: 400 for a body that is no JSON object, 422 for an
  // object with a missing or mistyped field, 404 for a path or method that is not served, 401 for
  // a missing session.
  const std::vector<Case> cases{
      {"bad JSON", "POST", "/api/v1/passport/auth/login", "{\"email\":", 400},
      {"not an object", "POST", "/api/v1/passport/auth/login", "[1,2]", 400},
      {"missing field", "POST", "/api/v1/passport/auth/login", R"({"email":"demo@veldra.dev"})", 422},
      {"wrong type", "POST", "/api/v1/passport/auth/login", R"({"email":"demo@veldra.dev","password":7})", 422},
      {"wrong type in a list", "POST", "/api/v1/passport/auth/register", R"({"email":["a@b.c"],"password":"x"})", 422},
      {"unknown path", "GET", "/api/v1/user/nothing", "", 404},
      {"unknown method", "POST", "/api/v1/guest/comm/config", "{}", 404},
      {"body over the limit", "POST", "/api/v1/passport/auth/login", big, 413},
      {"no session", "GET", "/api/v1/user/getSubscribe", "", 401},
      {"order without a session", "POST", "/api/v1/user/order/save", R"({"plan_id":1,"period":"month_price"})", 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new client for each case, so a connection the panel closes after one bad request can't
    // make the next case fail.
    auto client = rig.client();
    auto r = std::string(c.method) == "GET" ? client->Get(c.path.c_str()) : client->Post(c.path.c_str(), c.body, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    // The marker header is expected on refusals too, including the 404 and the 413, not just on
    // answers from a known route.
    EXPECT_EQ(r->get_header_value("X-Veldra-Devpanel"), "1");
    const Json body = Json::parse(r->body, nullptr, false);
    // Must stop the test here, because value() on anything but an object throws.
    ASSERT_TRUE(body.is_object()) << r->body;
    EXPECT_EQ(body.value("status", ""), "fail");
    EXPECT_TRUE(body["message"].is_string() && !body["message"].get<std::string>().empty());
  }
  // After all the bad requests the same panel instance still answers a plain one.
  EXPECT_EQ(rig.get("guest/comm/config")["code"], 200);
}

// Another account's session never reaches an order it does not own, and an unknown or
// wrong-secret payment link changes nothing.
TEST(DevPanelServer, SessionsAndPaymentLinksBelongToTheirAccount) {
  QTemporaryDir dir;
  Rig rig(dir.path());
  const std::string alice = rig.registerAccount("alice@example.com", "alice-pass");
  const std::string bob = rig.registerAccount("bob@example.com", "bob-pass-1");
  ASSERT_FALSE(alice.empty());
  ASSERT_NE(alice, bob);
  const Json saved = rig.post("user/order/save", {{"plan_id", 1}, {"period", "month_price"}}, alice);
  const std::string tradeNo = saved["body"].value("data", "");
  ASSERT_FALSE(tradeNo.empty()) << saved.dump();
  // Bob's session is valid, so the refusal is 400 and not 401: the order is treated as one he
  // can't use, in reading, cancelling and checkout alike.
  EXPECT_EQ(rig.get("user/order/detail?trade_no=" + tradeNo, bob)["code"], 400);
  EXPECT_EQ(rig.post("user/order/cancel", {{"trade_no", tradeNo}}, bob)["code"], 400);
  EXPECT_EQ(rig.post("user/order/checkout", {{"trade_no", tradeNo}, {"method", 1}}, bob)["code"], 400);
  const Json pay = rig.post("user/order/checkout", {{"trade_no", tradeNo}, {"method", 1}}, alice);
  const std::string url = pay["body"].value("data", "");
  ASSERT_EQ(pay["body"].value("type", 0), 1) << pay.dump();
  // The checkout gives a full address, while the client wants only the path and query, so the
  // origin is cut off before "/pay/".
  const std::string path = url.substr(url.find("/pay/"));
  auto c = rig.client();
  // Keeps the real trade number and swaps only the secret, so the 404 can come from nothing but
  // the wrong `t` value.
  EXPECT_EQ(c->Get((path.substr(0, path.find("?t=")) + "?t=wrong").c_str())->status, 404);
  // Read through Alice's session, this covers Bob's refused cancel and checkout as well as the
  // wrong link: none of them moved the order.
  EXPECT_EQ(rig.get("user/order/detail?trade_no=" + tradeNo, alice)["body"]["data"]["status"], int(OrderStatus::pending));
  EXPECT_EQ(rig.post("passport/auth/register", {{"email", "ALICE@example.com"}, {"password", "other-pass"},
                                                {"email_code", "000000"}})["code"], 422);
}

TEST(DevPanelServer, RegisterBuyPayAndThePlanIsApplied) {
  QTemporaryDir dir;
  Rig rig(dir.path());
  // Without the code it sent, registration is refused with the panel's message.
  const Json refused = rig.post("passport/auth/register", {{"email", "new@example.com"}, {"password", "password8"}, {"email_code", "1"}});
  EXPECT_EQ(refused["code"], 422);
  EXPECT_EQ(refused["body"].value("message", ""), "Incorrect email verification code");
  ASSERT_FALSE(rig.registerAccount("new@example.com", "password8").empty());
  // The code sent is the one already used for the first registration, yet the answer must name the
  // taken email and not the code.
  EXPECT_EQ(rig.post("passport/auth/register", {{"email", "new@example.com"}, {"password", "password8"},
                                                {"email_code", rig.lastCode("new@example.com")}})["body"]["message"],
            "Email already exists");
  const Json login = rig.post("passport/auth/login", {{"email", "new@example.com"}, {"password", "password8"}});
  const std::string auth = login["body"]["data"].value("auth_data", "");
  ASSERT_FALSE(auth.empty()) << login.dump();
  // A new account has no plan, and the field is then present as null.
  EXPECT_TRUE(rig.get("user/getSubscribe", auth)["body"]["data"]["plan_id"].is_null());

  // Checking a coupon must not use it up, as the order below is saved with the same one.
  const Json coupon = rig.post("user/coupon/check", {{"code", "WELCOME10"}, {"plan_id", 2}, {"period", "quarter_price"}}, auth);
  EXPECT_EQ(coupon["body"]["data"].value("type", 0), 2);
  const Json saved = rig.post("user/order/save", {{"plan_id", 2}, {"period", "quarter_price"}, {"coupon_code", "WELCOME10"}}, auth);
  const std::string tradeNo = saved["body"].value("data", "");
  ASSERT_FALSE(tradeNo.empty()) << saved.dump();
  EXPECT_EQ(rig.post("user/order/save", {{"plan_id", 1}, {"period", "month_price"}}, auth)["code"], 400) << "one open order";
  const Json detail = rig.get("user/order/detail?trade_no=" + tradeNo, auth)["body"]["data"];
  // The quarter price is 5400 and the coupon takes a tenth, 540, which leaves 4860 to pay.
  EXPECT_EQ(detail["total_amount"], 5400 - 540);
  EXPECT_EQ(detail["discount_amount"], 540);
  EXPECT_EQ(detail["status"], int(OrderStatus::pending));

  const Json methods = rig.get("user/order/getPaymentMethod", auth)["body"]["data"];
  ASSERT_EQ(methods.size(), 1u);
  EXPECT_EQ(methods[0]["name"], "Development gateway");
  const Json checkout = rig.post("user/order/checkout", {{"trade_no", tradeNo}, {"method", methods[0]["id"]}}, auth);
  ASSERT_EQ(checkout["body"].value("type", 0), 1) << checkout.dump();
  const std::string url = checkout["body"].value("data", "");
  const std::string prefix = rig.panel->origin(0) + "/pay/" + tradeNo + "?t=";
  // rfind with position 0 tries only the start of the string, so this is a "starts with" test. The
  // part after the prefix is the link's secret, which can't be known beforehand.
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  EXPECT_EQ(rig.get("user/order/detail?trade_no=" + tradeNo, auth)["body"]["data"]["status"], int(OrderStatus::pending)) << "not paid before the page";

  auto c = rig.client();
  // Opening the page is itself the payment: no other request is made between the pending order
  // above and the completed one below.
  auto page = c->Get(url.substr(rig.panel->origin(0).size()).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("Payment received"), std::string::npos);
  const Json paid = rig.get("user/order/detail?trade_no=" + tradeNo, auth)["body"]["data"];
  EXPECT_EQ(paid["status"], int(OrderStatus::completed));
  EXPECT_TRUE(paid["paid_at"].is_number());
  EXPECT_EQ(rig.post("user/order/cancel", {{"trade_no", tradeNo}}, auth)["code"], 400) << "a paid order stays paid";

  const Json sub = rig.get("user/getSubscribe", auth)["body"]["data"];
  EXPECT_EQ(sub["plan_id"], 2);
  EXPECT_EQ(sub["plan"]["name"], "Standard");
  // 300 GiB in bytes, 322122547200. The cast comes before the shift because the result does not
  // fit a 32-bit int.
  EXPECT_EQ(sub["transfer_enable"], int64_t(300) << 30);
  const int64_t expiry = sub["expired_at"].get<int64_t>();
  const int64_t now = int64_t(std::time(nullptr));
  // Three calendar months last from 89 days (1 February to 1 May in a common year) to 92, so open
  // bounds of 88 and 93 hold on any date and leave room for the seconds since the payment.
  EXPECT_GT(expiry, now + 88 * 86400);
  EXPECT_LT(expiry, now + 93 * 86400);
}

TEST(DevPanelServer, AccountsOrdersAndInvitationsSurviveARestart) {
  QTemporaryDir dir;
  std::string tradeNo;
  {
    Rig rig(dir.path());
    const std::string auth = rig.registerAccount("keep@example.com", "keep-pass");
    tradeNo = rig.post("user/order/save", {{"plan_id", 1}, {"period", "month_price"}}, auth)["body"].value("data", "");
    EXPECT_EQ(rig.get("user/invite/save", auth)["code"], 200);
    EXPECT_EQ(rig.post("user/changePassword", {{"old_password", "keep-pass"}, {"new_password", "kept-pass"}}, auth)["code"], 200);
    // Destroys the first panel completely before open() builds the next, which needs the database
    // for itself.
    rig.panel.reset();
    rig.open();  // the same folder: the first panel let go of its database
    // Signing in with the new password shows that the change reached the file and not just the
    // first panel's memory.
    const Json login = rig.post("passport/auth/login", {{"email", "keep@example.com"}, {"password", "kept-pass"}});
    const std::string again = login["body"]["data"].value("auth_data", "");
    ASSERT_FALSE(again.empty()) << login.dump();
    // `auth` was issued before both the password change and the restart, and it must outlast them.
    EXPECT_EQ(rig.get("user/getSubscribe", auth)["code"], 200) << "the session lives on";
    const Json orders = rig.get("user/order/fetch", again)["body"]["data"];
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]["trade_no"], tradeNo);
    EXPECT_EQ(rig.get("user/invite/fetch", again)["body"]["data"]["codes"].size(), 1u);
    // The demo account must still accept its password when the panel opens a folder that already
    // holds accounts.
    EXPECT_EQ(rig.post("passport/auth/login", {{"email", "demo@veldra.dev"}, {"password", "veldra-demo"}})["code"], 200);
  }
  // The file holds hashes, never the passwords.
  QFile db(dir.filePath("devpanel.sqlite"));
  // The rig's scope has ended, so the file is read after the panel has shut down.
  ASSERT_TRUE(db.open(QIODevice::ReadOnly));
  const QByteArray bytes = db.readAll();
  EXPECT_FALSE(bytes.contains("kept-pass"));
  EXPECT_FALSE(bytes.contains("veldra-demo"));
}

TEST(DevPanelServer, TheSubscriptionIsAProfileWithTheAccountsUserInfo) {
  QTemporaryDir dir;
  Rig rig(dir.path());
  const Json login = rig.post("passport/auth/login", {{"email", "demo@veldra.dev"}, {"password", "veldra-demo"}});
  const std::string auth = login["body"]["data"].value("auth_data", "");
  const Json sub = rig.get("user/getSubscribe", auth)["body"]["data"];
  const std::string url = sub.value("subscribe_url", "");
  ASSERT_EQ(url.rfind(rig.panel->origin(0) + "/api/v1/client/subscribe?token=", 0), 0u) << url;
  auto c = rig.client();
  // Sent without an Authorization header: the token in the address is all that identifies the
  // account.
  auto r = c->Get(url.substr(rig.panel->origin(0).size()).c_str());
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  // The header goes through the application's own reader, so the test covers the format that
  // reader expects. Its four numbers must equal what getSubscribe reported for the same account.
  const SubscriptionInfo info = SubscriptionInfo::formHString(QString::fromStdString(r->get_header_value("subscription-userinfo")));
  EXPECT_EQ(info.upload, sub["u"].get<qint64>());
  EXPECT_EQ(info.download, sub["d"].get<qint64>());
  EXPECT_EQ(info.total, sub["transfer_enable"].get<qint64>());
  EXPECT_EQ(info.expire, sub["expired_at"].get<qint64>());
  const Json profile = loadPlainYaml(r->body);
  ASSERT_TRUE(profile["proxies"].is_array());
  EXPECT_EQ(profile["proxies"].size(), 4u);
  // DIRECT is a built-in target of the core and not a listed proxy, so it is put in by hand before
  // the proxies' names are added.
  std::set<std::string> names{"DIRECT"};
  for (const Json& p : profile["proxies"]) {
    names.insert(p["name"].get<std::string>());
    EXPECT_TRUE(p.contains("server") && p.contains("port") && p.contains("type")) << p.dump();
  }
  for (const Json& g : profile["proxy-groups"]) {
    // A group may list only DIRECT or a proxy of this profile; a name without a definition would
    // leave the profile unusable. A group that lists another group would fail here too.
    for (const Json& member : g["proxies"]) EXPECT_TRUE(names.count(member.get<std::string>())) << member;
  }
  // Rules are tried in order and MATCH takes everything, so it has to come last.
  EXPECT_EQ(profile["rules"].back(), "MATCH,Proxy");
  EXPECT_EQ(c->Get("/api/v1/client/subscribe?token=unknown")->status, 403);
}

// ---- the program

struct Program {
  // The two literals are joined by the compiler, so VELDRA_OUT_DIR must be defined as a quoted
  // string.
  static QString path() { return QStringLiteral(VELDRA_OUT_DIR "/veldra-devpanel"); }
  // Fills the folder that the tests pass as --tls-dir. The first file that fails stops the rest
  // and gives false.
  static bool writeTls(const TestCa& ca, const QString& dir) {
    // `pem` prints into a memory buffer, which is then copied to the file. The data pointer
    // belongs to the BIO, so the BIO is freed only after the write.
    auto write = [](const QString& file, auto pem) {
      BIO* bio = BIO_new(BIO_s_mem());
      pem(bio);
      char* data = nullptr;
      const long n = BIO_get_mem_data(bio, &data);
      QFile f(file);
      const bool ok = f.open(QIODevice::WriteOnly) && f.write(data, n) == n;
      BIO_free(bio);
      return ok;
    };
    return ca.writePem(dir + "/ca.pem") &&
           write(dir + "/server.pem", [&](BIO* b) { PEM_write_bio_X509(b, ca.serverCert()); }) &&
           write(dir + "/server.key",
                 [&](BIO* b) { PEM_write_bio_PrivateKey(b, ca.serverKey(), nullptr, nullptr, 0, nullptr, nullptr); });
  }
};

// The panel listens on its port and the next one: a pair, so that neither is taken already.
int freePort() { return test::freePortPair(); }

// An empty database file starts a new panel, and the console says so; a new folder or a
// panel's own file says nothing of the kind.
TEST(DevPanelServer, AnEmptyDatabaseFileIsSaidToStartAfresh) {
  // Each rig here makes its own authority and overwrites ca.pem, so the rigs take turns on the
  // folder and each is gone before the next opens.
  QTemporaryDir dir;
  const std::string path = dir.filePath("devpanel.sqlite").toStdString();
  const auto emptyLines = [](const std::vector<std::string>& lines) {
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("is empty (0 bytes)") != std::string::npos; });
  };
  {
    Rig fresh(dir.path());
    EXPECT_EQ(emptyLines(fresh.said), 0) << "no file yet";
  }
  {
    Rig again(dir.path());
    EXPECT_EQ(emptyLines(again.said), 0) << "the panel's own file";
  }
  // Cuts the file to zero bytes but leaves it in place, which is a different case from the missing
  // file of the first rig.
  QFile::resize(QString::fromStdString(path), 0);
  Rig emptied(dir.path());
  // Exactly one line: the notice must be neither missing nor repeated.
  ASSERT_EQ(emptyLines(emptied.said), 1);
  EXPECT_NE(std::find_if(emptied.said.begin(), emptied.said.end(), [&](const std::string& l) { return l.find(path) != std::string::npos; }),
            emptied.said.end()) << "the line names the file";
  // Starting afresh includes making the demo account again, so its sign-in works straight away.
  EXPECT_EQ(emptied.post("passport/auth/login", {{"email", DevPanel::kDemoEmail}, {"password", "veldra-demo"}})["code"], 200);
}

// The outbound-IP echo of the development setup: a trace of the caller's address, with no
// country known for it, asked without an account.
TEST(DevPanelServer, TheEchoAnswersATraceOfTheCallersAddress) {
  QTemporaryDir dir;
  Rig rig(dir.path());
  auto r = rig.client()->Get("/echo/1/cdn-cgi/trace");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // The client connects over loopback, hence the address. The loc line stays, with nothing after
  // the sign, when no country is known.
  EXPECT_EQ(r->body, "ip=127.0.0.1\nloc=\n");
}

TEST(DevPanelProgram, ExitCodesForABadDatabaseAndATakenPort) {
  QTemporaryDir dir;
  TestCa ca("VELDRA Devpanel Program CA");
  ASSERT_TRUE(Program::writeTls(ca, dir.path()));
  const QString data = dir.filePath("data");
  // The test makes the folder itself, because the bad file must be there before the program first
  // runs.
  QDir().mkpath(data);
  {
    QFile f(data + "/devpanel.sqlite");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Not empty, and without the header an SQLite file begins with, so it can't pass for a new
    // database. The scope closes the file, and so flushes it, before the program reads it.
    f.write(QByteArray(8192, 'z'));
  }
  const int port = freePort();
  const QStringList args{"--data", data, "--port", QString::number(port), "--tls-dir", dir.path()};
  QProcess corrupt;
  corrupt.start(Program::path(), args);
  ASSERT_TRUE(corrupt.waitForFinished(10000));
  EXPECT_EQ(corrupt.exitCode(), 3);
  EXPECT_TRUE(corrupt.readAllStandardError().contains("database")) << "a clear message";

  // With the bad file gone, only the port can stop the next run, so exit code 2 is told apart from
  // 3.
  QFile::remove(data + "/devpanel.sqlite");
  QTcpServer holder;
  // Port 0 lets the system pick a free one, and `holder` keeps it until the test ends.
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  QProcess taken;
  taken.start(Program::path(), {"--data", data, "--port", QString::number(holder.serverPort()), "--tls-dir", dir.path()});
  ASSERT_TRUE(taken.waitForFinished(10000));
  EXPECT_EQ(taken.exitCode(), 2);
  // The whole error output must be this one line; trimmed() drops just the line ending.
  EXPECT_EQ(taken.readAllStandardError().trimmed(),
            QStringLiteral("veldra-devpanel: port %1 is in use by another program").arg(holder.serverPort()).toUtf8());
}

TEST(DevPanelProgram, ServesPrintsItsLinesAndStopsOnTerm) {
  QTemporaryDir dir;
  TestCa ca("VELDRA Devpanel Program CA");
  ASSERT_TRUE(Program::writeTls(ca, dir.path()));
  // Left uncreated on purpose of the check below: the program makes this folder and sets its
  // permissions.
  const QString data = dir.filePath("data");
  int port = 0;
  QProcess p;
  QByteArray out;
  // Another program on the machine may take a port between its choice and the panel's start
  // (the panel then exits 2): a new pair then.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port = freePort();
    p.start(Program::path(), {"--data", data, "--port", QString::number(port), "--tls-dir", dir.path(), "--demo-password", "pw-12345678"});
    out.clear();
    // Waits for the three lines in steps of at most 100 ms, about 10 seconds in all, and gives up
    // early if the program exits.
    for (int i = 0; i < 100 && out.count('\n') < 3 && p.state() != QProcess::NotRunning; ++i) {
      p.waitForReadyRead(100);
      out += p.readAllStandardOutput();
    }
    out += p.readAllStandardOutput();
    // The exit code means something only once the process has ended, so the state is tested first.
    // Only exit code 2 leads to another try; a running panel or any other failure goes on to the
    // checks.
    if (p.state() != QProcess::NotRunning || p.exitCode() != 2) break;
  }
  EXPECT_EQ(out, QStringLiteral("veldra-devpanel: serving https://127.0.0.1:%1\n"
                                "veldra-devpanel: demo sign-in demo@veldra.dev / pw-12345678\n"
                                "veldra-devpanel: email codes are written to %2/email-codes.txt\n")
                     .arg(port)
                     .arg(data)
                     .toUtf8());
  // Sessions, tokens and password hashes live there: the folder it made is the owner's alone.
  EXPECT_EQ(QFile::permissions(data) & 0x0077, QFileDevice::Permissions());
  // A second panel on the same folder is refused: the first one holds the database.
  QProcess second;
  // It gets a free port pair of its own, so the database is the only thing left to clash over:
  // exit code 3, not 2.
  second.start(Program::path(), {"--data", data, "--port", QString::number(freePort()), "--tls-dir", dir.path()});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitCode(), 3);
  httplib::SSLClient c("127.0.0.1", port);
  c.set_ca_cert_path((dir.path() + "/ca.pem").toStdString().c_str());
  // The first panel must still serve after the second was refused, and it must accept the password
  // given on its command line.
  auto r = c.Post("/api/v1/passport/auth/login", R"({"email":"demo@veldra.dev","password":"pw-12345678"})", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(5000));
  // On Unix terminate() sends SIGTERM. A process killed by the signal would count as a crash, so a
  // normal exit with code 0 shows that the program handles it and shuts down by itself.
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}

}  // namespace
}  // namespace veldra::devpanel
