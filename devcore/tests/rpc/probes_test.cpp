/*
 * Sends delay, outbound-address and service probes to the core through a CoreRig and decodes the
 * answers with the application's message types. Loopback servers supply the outcomes: a quick
 * answer, an error status, a route that hangs past the timeout and a closed port. Routes and
 * configuration are in place before a probe runs. The route hits an outbound probe returns are
 * later handed back to the core, to ask whether those decisions still hold.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSslKey>
#include <QSslServer>

#include "core_rig.h"
#include "models/core_messages.h"
#include "models/network_probe.h"

namespace veldra::devtest {
namespace {


// Probes through p1 are expected to succeed with the chain DIRECT, whatever its server entry says.
// Block lists REJECT first, and that stays its choice until a test selects p1.
const QByteArray kConfig =
    "proxies:\n  - {name: p1, type: ss, server: 127.0.0.1, port: 1}\n"
    "proxy-groups:\n  - {name: Block, type: select, proxies: [REJECT, p1]}\n";

TEST(DevCoreProbesTest, DelayTestsMeasureTheDirectOutbound) {
  LocalHttp http;
  http.routes["/generate_204"] = {204, {}, {}};
  http.routes["/hang"] = {200, {}, {}, true};
  CoreRig rig;
  rig.setup(kConfig);
  const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
  // A value of 1 or more is a measured delay, 0 a failure and -1 a timeout. The low bound of 1
  // matters: a loopback answer that took next to no time must not come out as 0 and read as
  // failed.
  const struct {
    const char* proxy;
    QString url;
    int timeout;
    qint64 low, high;  // the expected value's range
  } cases[] = {
      {"p1", http.url("/generate_204"), 3000, 1, 3000},
      {"DIRECT", http.url("/generate_204"), 3000, 1, 3000},
      {"p1", refused, 3000, 0, 0},             // failed
      {"p1", http.url("/hang"), 200, -1, -1},  // timed out
      {"Block", http.url("/generate_204"), 3000, 0, 0},  // the group's choice rejects
  };
  for (const auto& c : cases) {
    const Json answer = rig.call(CoreMethod::proxyTestDelay,
                                 {{"proxy-name", c.proxy}, {"test-url", c.url.toStdString()}, {"timeout", c.timeout}});
    const Delay delay = Delay::fromJson(answer);
    EXPECT_EQ(delay.name, c.proxy);
    EXPECT_EQ(delay.url, c.url);
    ASSERT_TRUE(delay.value.has_value()) << c.proxy << " " << c.url.toStdString();
    EXPECT_GE(*delay.value, c.low) << c.url.toStdString();
    EXPECT_LE(*delay.value, c.high) << c.url.toStdString();
  }
  // Events arrive apart from the answers, hence the wait. The count comes before the refused calls
  // below, so 5 covers the five cases alone.
  EXPECT_TRUE(spinUntil([&] { return rig.events.delays.size() == 5; })) << "every result is also a delay event";

  // Each refused call has one bad argument and is otherwise well formed, which ties the error code
  // to it: an unknown proxy, an ftp address, a timeout of 0.
  EXPECT_EQ(rig.failure(CoreMethod::proxyTestDelay, {{"proxy-name", "ghost"}, {"test-url", refused.toStdString()}, {"timeout", 100}}),
            "proxy_not_found");
  EXPECT_EQ(rig.failure(CoreMethod::proxyTestDelay, {{"proxy-name", "p1"}, {"test-url", "ftp://x/"}, {"timeout", 100}}),
            "invalid_arguments");
  EXPECT_EQ(rig.failure(CoreMethod::proxyTestDelay, {{"proxy-name", "p1"}, {"test-url", refused.toStdString()}, {"timeout", 0}}),
            "invalid_arguments");
}

#ifdef VELDRA_DEVPANEL_TLS_DIR
// An HTTPS server with the development panel's certificate, answering every request with `body`.
class DevPanelTls {
 public:
  // If either file cannot be opened this returns before listen(), so a caller checks listening()
  // before it uses url().
  explicit DevPanelTls(QByteArray body) : body_(std::move(body)) {
    QFile cert(QStringLiteral(VELDRA_DEVPANEL_TLS_DIR "/server.pem")), key(QStringLiteral(VELDRA_DEVPANEL_TLS_DIR "/server.key"));
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) return;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(cert.readAll()));
    tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
    server_.setSslConfiguration(tls);
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          if (!socket->readAll().contains("\r\n\r\n")) return;
          socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
          // disconnectFromHost() sends what is already written before it closes, so the answer is
          // not cut short.
          socket->disconnectFromHost();
        });
      }
    });
    // Port 0 lets the system pick a free port, which url() reads back.
    server_.listen(QHostAddress::LocalHost, 0);
  }
  QString url(const QString& path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path); }
  bool listening() const { return server_.isListening(); }

 private:
  // Declared before server_ and so destroyed after it: the handlers that read body_ go away with
  // the server first.
  QByteArray body_;
  QSslServer server_;
};

// Built with the development panel, the core's outbound-address check trusts that panel's
// authority, so the development setup's echo answers it.
TEST(DevCoreProbesTest, TheOutboundAddressCheckTrustsTheDevelopmentPanel) {
  DevPanelTls echo("ip=127.0.0.1\nloc=\n");
  ASSERT_TRUE(echo.listening());
  CoreRig rig;
  rig.setup(kConfig);
  const OutboundIpResult ip = OutboundIpResult::fromJson(rig.call(
      CoreMethod::probeOutboundIp,
      {{"proxy-name", "DIRECT"}, {"urls", {echo.url(QStringLiteral("/echo/1/cdn-cgi/trace")).toStdString()}}, {"timeout", 3000}}));
  EXPECT_FALSE(ip.error.has_value()) << ip.error.value_or(QString()).toStdString();
  EXPECT_EQ(ip.body, "ip=127.0.0.1\nloc=\n");
}
#endif

TEST(DevCoreProbesTest, OutboundIpAndServiceProbes) {
  LocalHttp http;
  http.routes["/ip"] = {200, {}, "{\"ip\":\"203.0.113.9\"}"};
  http.routes["/down"] = {500, {}, "oops"};
  http.routes["/hang"] = {200, {}, {}, true};
  // The region a service names for its visitor: a trace answer's "loc" line, a page's data.
  http.routes["/trace"] = {200, {}, "fl=9f\nip=203.0.113.9\nloc=jp\nwarp=off\n"};
  http.routes["/page"] = {403, {}, "<script>var cfg = {\"countryCode\": \"SG\", \"hl\": \"en\"};</script>"};
  // Each argument points one service name at a local route, so no real service is contacted.
  // "unheard", asked for below, gets no address here and is expected to come back as failed.
  CoreRig rig({"--service-url=google=" + http.url("/ip"), "--service-url=netflix=" + http.url("/down"),
               "--service-url=youtube=" + http.url("/trace"), "--service-url=tiktok=" + http.url("/page"),
               "--service-url=claude=" + http.url("/hang"),
               QStringLiteral("--service-url=github=http://127.0.0.1:%1/").arg(closedPort())});
  rig.setup(kConfig);

  // The first address that answers is reported, after the ones that did not.
  const OutboundIpResult ip = OutboundIpResult::fromJson(rig.call(
      CoreMethod::probeOutboundIp,
      {{"proxy-name", "p1"}, {"urls", {http.url("/down").toStdString(), http.url("/ip").toStdString()}}, {"timeout", 2000}}));
  // /down is tried first, but its status 500 does not count as an answer, so the probe moves on to
  // /ip.
  EXPECT_EQ(ip.url, http.url("/ip"));
  EXPECT_EQ(ip.body, "{\"ip\":\"203.0.113.9\"}");
  EXPECT_FALSE(ip.error.has_value());
  EXPECT_GE(ip.delay, 1);
  EXPECT_EQ(ip.chains, QStringList{"DIRECT"});
  EXPECT_GT(ip.coreEpoch, 0);
  const OutboundIpResult none = OutboundIpResult::fromJson(rig.call(
      CoreMethod::probeOutboundIp, {{"proxy-name", ""}, {"urls", {http.url("/down").toStdString()}}, {"timeout", 2000}}));
  // The error is dereferenced on the next line, so a missing one has to end the test here.
  ASSERT_TRUE(none.error.has_value());
  EXPECT_TRUE(none.error->contains("HTTP 500"));
  EXPECT_TRUE(none.body.isEmpty());
  const OutboundIpResult blocked = OutboundIpResult::fromJson(rig.call(
      CoreMethod::probeOutboundIp, {{"proxy-name", "Block"}, {"urls", {http.url("/ip").toStdString()}}, {"timeout", 2000}}));
  EXPECT_TRUE(blocked.error.has_value());
  // A hit reads as host, proxy asked for, outbound used. /down and /ip share a host, so the same
  // hit appears twice: repeats are kept.
  EXPECT_EQ(ip.hits, (std::vector<RouteHit>(2, RouteHit{"127.0.0.1", "p1", "DIRECT"})))
      << "one decision per address tried";
  EXPECT_EQ(blocked.hits, (std::vector<RouteHit>{RouteHit{"127.0.0.1", "Block", "REJECT"}}));

  // A route holds while its decisions would still be made; a new choice moves the version.
  const RouteSnapshot watched = RouteSnapshot::fromJson(rig.call(CoreMethod::routeWatch, {{"watch", true}}));
  EXPECT_EQ(watched.coreEpoch, ip.coreEpoch);
  // The question holds two lists of hits, and held answers with one flag for each list. Once Block
  // selects p1, its recorded REJECT would no longer be decided, so the second flag turns false
  // while the p1 list still holds.
  const Json question = CheckRoutesParams{{ip.hits, blocked.hits}}.toJson();
  EXPECT_EQ(RouteCheck::fromJson(rig.call(CoreMethod::routeCheck, question)).held, (std::vector<bool>{true, true}));
  rig.call(CoreMethod::proxySelect, {{"group-name", "Block"}, {"proxy-name", "p1"}});
  const RouteCheck after = RouteCheck::fromJson(rig.call(CoreMethod::routeCheck, question));
  EXPECT_EQ(after.held, (std::vector<bool>{true, false}));
  EXPECT_EQ(after.routeVersion, watched.routeVersion + 1);
  EXPECT_TRUE(spinUntil([&] { return rig.events.routes.size() == 1; })) << "a watched route reports its move";

  const Json items = rig.call(CoreMethod::probeServices,
                              {{"proxy-name", "DIRECT"},
                               {"names", {"google", "netflix", "claude", "github", "unheard", "youtube", "tiktok"}},
                               {"timeout", 300}});
  // The loop below indexes expected[] by position, so the size must match, and the items must come
  // in the order the names were given.
  ASSERT_EQ(items.size(), 7u);
  // Status and region are found separately. The trace's "loc=jp" is reported in upper case as JP,
  // and the tiktok page yields SG from its countryCode although its status 403 makes it
  // unavailable.
  const struct {
    const char* status;
    const char* region;
  } expected[] = {{"available", ""}, {"unavailable", ""}, {"timeout", ""}, {"failed", ""},
                  {"failed", ""},    {"available", "JP"}, {"unavailable", "SG"}};
  for (size_t i = 0; i < items.size(); ++i) {
    const ServiceCheckItem item = ServiceCheckItem::fromJson(items[i]);
    EXPECT_EQ(item.status, expected[i].status) << item.name.toStdString();
    EXPECT_EQ(item.region, expected[i].region) << item.name.toStdString();
    EXPECT_GT(item.checkedAt, 0);
  }
  EXPECT_GE(ServiceCheckItem::fromJson(items[0]).delay, 1);

  EXPECT_EQ(rig.failure(CoreMethod::probeOutboundIp, {{"proxy-name", "ghost"}, {"urls", {"http://x/"}}, {"timeout", 100}}),
            "proxy_not_found");
  // An empty proxy name is accepted by the earlier probe of /down, so the empty address list is
  // what is refused here.
  EXPECT_EQ(rig.failure(CoreMethod::probeOutboundIp, {{"proxy-name", ""}, {"urls", Json::array()}, {"timeout", 100}}),
            "invalid_arguments");
  EXPECT_EQ(rig.failure(CoreMethod::probeServices, {{"proxy-name", ""}, {"names", {1, 2}}, {"timeout", 100}}),
            "invalid_arguments");
}

}  // namespace
}  // namespace veldra::devtest
