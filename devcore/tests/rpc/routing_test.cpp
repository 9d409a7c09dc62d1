/*
 * Sends real HTTP requests through a core's mixed port and checks which rule and proxy chain each
 * connection is reported with. One local server is fetched by name and by address, so two
 * different rules must match, and the pushed request events must agree with the connection list. A
 * group's choice is then changed to see the next connection's chain follow it.
 */
#include <gtest/gtest.h>

#include "core_rig.h"
#include "models/tracker_info.h"

namespace veldra::devtest {
namespace {

struct Requests : CoreEventListener {
  QList<TrackerInfo> seen;
  void onRequest(const TrackerInfo& t) override { seen << t; }
};

// Sends one GET through the mixed port and waits for the answer's body; the connection stays
// open (and listed) while the socket lives.
std::unique_ptr<QTcpSocket> fetchThrough(quint16 mixed, const QByteArray& hostPort, const QByteArray& body) {
  auto client = std::make_unique<QTcpSocket>();
  // Shared with the readyRead handler, which can still run after this function returns, because
  // the caller keeps the socket.
  auto received = std::make_shared<QByteArray>();
  QTcpSocket* socket = client.get();
  QObject::connect(socket, &QTcpSocket::readyRead, [socket, received] { *received += socket->readAll(); });
  socket->connectToHost(QHostAddress::LocalHost, mixed);
  EXPECT_TRUE(spinUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }));
  socket->write("GET http://" + hostPort + "/a HTTP/1.1\r\nHost: " + hostPort + "\r\n\r\n");
  EXPECT_TRUE(spinUntil([&] { return received->endsWith(body); })) << hostPort.toStdString();
  return client;
}

TEST(DevCoreRoutingTest, ConnectionsCarryTheRuleThatMatchedThemAndItsChain) {
  LocalHttp http;
  http.routes["/a"] = {200, {}, "hello"};
  const QByteArray origin = QByteArray::number(QUrl(http.url("/")).port());
  const quint16 mixed = closedPort();
  CoreRig rig;
  Requests requests;
  const Subscription listening = rig.eventManager.listen(requests);
  rig.setup(QStringLiteral("mixed-port: %1\n"
                           "proxies:\n  - {name: p1, type: ss, server: 127.0.0.1, port: 1}\n"
                           "proxy-groups:\n  - {name: Pick, type: select, proxies: [p1, DIRECT]}\n"
                           "rules:\n"
                           "  - DOMAIN-SUFFIX,localhost,Pick\n"
                           "  - IP-CIDR,127.0.0.0/8,DIRECT,no-resolve\n"
                           "  - MATCH,DIRECT\n")
                .arg(mixed)
                .toUtf8());
  rig.call(CoreMethod::listenerStart);

  const auto byName = fetchThrough(mixed, "localhost:" + origin, "hello");
  const auto byAddress = fetchThrough(mixed, "127.0.0.1:" + origin, "hello");
  ASSERT_TRUE(spinUntil([&] { return requests.seen.size() == 2; }));

  // The two client sockets are still in scope here, so both connections are open and must be
  // listed.
  const QList<TrackerInfo> listed = trackerInfosOf(rig.call(CoreMethod::connectionList));
  const struct {
    const char* host;
    const char* rule;
    const char* payload;
    // The proxy that was picked comes first, then the group that picked it.
    QStringList chains;
  } cases[] = {
      {"localhost", "DOMAIN-SUFFIX", "localhost", {"p1", "Pick"}},
      {"127.0.0.1", "IP-CIDR", "127.0.0.0/8", {"DIRECT"}},
  };
  for (const auto& c : cases) {
    // The cast gives both pointers the same const type, without which the braced list has no
    // single element type.
    for (const QList<TrackerInfo>* records : {static_cast<const QList<TrackerInfo>*>(&requests.seen), &listed}) {
      const auto it = std::find_if(records->begin(), records->end(),
                                   [&](const TrackerInfo& t) { return t.metadata->host == c.host; });
      ASSERT_NE(it, records->end()) << c.host;
      EXPECT_EQ(it->rule, c.rule) << c.host;
      EXPECT_EQ(it->rulePayload, c.payload) << c.host;
      EXPECT_EQ(it->chains, c.chains) << c.host;
    }
  }

  // Choosing another member of the group changes the chain of the next connection.
  rig.call(CoreMethod::proxySelect, {{"group-name", "Pick"}, {"proxy-name", "DIRECT"}});
  const auto again = fetchThrough(mixed, "localhost:" + origin, "hello");
  ASSERT_TRUE(spinUntil([&] { return requests.seen.size() == 3; }));
  EXPECT_EQ(requests.seen.last().chains, (QStringList{"DIRECT", "Pick"}));
}

}  // namespace
}  // namespace veldra::devtest
