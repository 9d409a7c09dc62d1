/*
 * Sends plain HTTP requests through the core's mixed port to a local server and compares what the
 * core recorded with what went over the wire. A test sets up a configuration, starts the listener,
 * drives a client socket, finds the connection's id by the server's port, and with it asks for the
 * exchanges. The ids in that list then lead to headers and bodies. The core may finish a record
 * after the client has its bytes, so the lists are polled until the last exchange is no longer
 * pending.
 */
#include <gtest/gtest.h>

#include "core_rig.h"
#include "models/mitm_exchange.h"

namespace veldra::devtest {
namespace {

// Port 0 lets the system choose a port. The server is destroyed on return, which frees the number
// for the core's listener to bind.
quint16 freePort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

// Gives the id of the first listed connection to `port`, or an empty string when there is none.
// The core reports the destination port as text, hence the conversion before comparing.
QString connectionTo(CoreRig& rig, quint16 port) {
  const Json list = rig.call(CoreMethod::connectionList);
  for (const auto& c : list["connections"]) {
    if (c["metadata"]["destinationPort"] == std::to_string(port)) return QString::fromStdString(c["id"].get<std::string>());
  }
  return {};
}

TEST(DevCoreMitmTest, RecordsPlainHttpExchangesWhileCapturing) {
  LocalHttp http;
  http.routes["/a"] = {200, "Content-Type: text/plain\r\n", "hello"};
  http.routes["/b"] = {201, {}, "pong"};
  // Sent as is, because the normal route form always adds a Content-Length. The chunks carry 3 and
  // 2 bytes, the second with an extension after its size, so the decoded body is "abcde".
  http.routes["/chunked"] = {200, {}, {}, false,
                             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;x=1\r\nde\r\n0\r\n\r\n"};
  // Announces 10 bytes and sends none, as an answer to HEAD may; a normal route would announce the
  // size of its own body.
  http.routes["/head"] = {200, {}, {}, false, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"};
  const quint16 origin = QUrl(http.url("/")).port();
  CoreRig rig;
  const quint16 mixed = freePort();
  const QByteArray config = QStringLiteral("mixed-port: %1\n").arg(mixed).toUtf8();
  rig.setup(config, {{"mitm-capture", true}});
  rig.call(CoreMethod::listenerStart);

  QTcpSocket client;
  QByteArray received;
  // `received` is never cleared, so each wait below looks at the end of everything read so far.
  // The expected ending must therefore differ from the one the previous answer left.
  QObject::connect(&client, &QTcpSocket::readyRead, [&] { received += client.readAll(); });
  client.connectToHost(QHostAddress::LocalHost, mixed);
  ASSERT_TRUE(spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
  const QByteArray host = "127.0.0.1:" + QByteArray::number(origin);
  client.write("GET http://" + host + "/a HTTP/1.1\r\nHost: " + host + "\r\nAuthorization: Bearer t\r\n\r\n");
  // Waiting for the whole answer before writing again keeps a single request in flight, which
  // fixes the order of the recorded exchanges.
  ASSERT_TRUE(spinUntil([&] { return received.endsWith("hello"); }));
  client.write("POST http://" + host + "/b HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 4\r\n\r\nping");
  ASSERT_TRUE(spinUntil([&] { return received.endsWith("pong"); }));

  // A chunked answer and a bodiless answer to HEAD keep the stream in step for the next one.
  client.write("GET http://" + host + "/chunked HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
  ASSERT_TRUE(spinUntil([&] { return received.endsWith("0\r\n\r\n"); }));
  client.write("HEAD http://" + host + "/head HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
  // The longer ending is needed: the chunked answer before it already ends in "0\r\n\r\n", so that
  // alone would be true at once.
  ASSERT_TRUE(spinUntil([&] { return received.endsWith("Content-Length: 10\r\n\r\n"); }));
  client.write("GET http://" + host + "/a HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
  ASSERT_TRUE(spinUntil([&] { return received.endsWith("hello"); }));

  // Looked up while the client is still connected; the id stays usable after the connection has
  // ended.
  const QString connection = connectionTo(rig, origin);
  ASSERT_FALSE(connection.isEmpty());
  MitmExchangeList list;
  // Five requests went over this one connection, so five exchanges are expected, in the order
  // sent.
  ASSERT_TRUE(spinUntil([&] {
    list = MitmExchangeList::fromJson(rig.call(CoreMethod::mitmExchanges, {{"id", connection.toStdString()}}));
    return list.exchanges.size() == 5 && !list.exchanges[4].pending;
  }));
  // Sizes count the decoded body: chunks of 3 and 2 bytes make 5, without the chunk framing.
  EXPECT_EQ(list.exchanges[2].responseSize, 5);
  EXPECT_EQ(list.exchanges[3].method, "HEAD");
  // The recorded size is what arrived, not the 10 bytes the header announced.
  EXPECT_EQ(list.exchanges[3].responseSize, 0);
  EXPECT_FALSE(list.exchanges[3].pending);
  EXPECT_EQ(list.exchanges[4].status, 200);
  EXPECT_EQ(list.exchanges[4].responseSize, 5);
  EXPECT_TRUE(list.capturing);
  EXPECT_TRUE(list.since.has_value());
  EXPECT_FALSE(list.closed);
  EXPECT_EQ(list.exchanges[0].method, "GET");
  EXPECT_EQ(list.exchanges[0].url, "http://" + host + "/a");
  EXPECT_EQ(list.exchanges[0].status, 200);
  EXPECT_EQ(list.exchanges[0].responseSize, 5);
  EXPECT_EQ(list.exchanges[1].status, 201);
  EXPECT_EQ(list.exchanges[1].requestSize, 4);

  const MitmExchange first = MitmExchange::fromJson(rig.call(CoreMethod::mitmExchange, {{"id", list.exchanges[0].id}}));
  EXPECT_EQ(first.connection, connection);
  EXPECT_EQ(first.proto, "HTTP/1.1");
  // Names are compared exactly, so the lookups below also show that the record keeps the spelling
  // of the header names.
  const auto values = [](const HeaderMap& headers, const QString& name) {
    for (const auto& [header, list] : headers) {
      if (header == name) return list;
    }
    return QStringList();
  };
  EXPECT_EQ(values(first.requestHeader, "Authorization"), QStringList{"Bearer t"});
  EXPECT_EQ(values(first.responseHeader, "Content-Type"), QStringList{"text/plain"});
  EXPECT_TRUE(first.actions.empty());
  // `response` chooses the side of the exchange: false gives the request body, true the answer's.
  // The data arrives in Base64.
  const auto body = [&](qint64 id, bool response) {
    return MitmBody::fromJson(rig.call(CoreMethod::mitmBody, {{"id", id}, {"response", response}}));
  };
  EXPECT_EQ(QByteArray::fromBase64(body(list.exchanges[0].id, true).data.toLatin1()), "hello");
  EXPECT_EQ(QByteArray::fromBase64(body(list.exchanges[1].id, false).data.toLatin1()), "ping");
  EXPECT_EQ(QByteArray::fromBase64(body(list.exchanges[1].id, true).data.toLatin1()), "pong");
  EXPECT_EQ(QByteArray::fromBase64(body(list.exchanges[2].id, true).data.toLatin1()), "abcde");

  // Ended connections say so; unknown exchanges are answered with nothing.
  client.disconnectFromHost();
  EXPECT_TRUE(spinUntil([&] {
    return MitmExchangeList::fromJson(rig.call(CoreMethod::mitmExchanges, {{"id", connection.toStdString()}})).closed;
  }));
  // An unknown id of the right type is answered with null. Only a malformed request fails, such as
  // a body query without "response" or a numeric id where the connection's text id belongs.
  EXPECT_TRUE(rig.call(CoreMethod::mitmExchange, {{"id", 9999}}).is_null());
  EXPECT_TRUE(rig.call(CoreMethod::mitmBody, {{"id", 9999}, {"response", true}}).is_null());
  EXPECT_EQ(rig.failure(CoreMethod::mitmBody, {{"id", list.exchanges[0].id}}), "invalid_arguments");
  EXPECT_EQ(rig.failure(CoreMethod::mitmExchanges, {{"id", 5}}), "invalid_arguments");
  EXPECT_EQ(rig.failure(CoreMethod::mitmCertificate), "unsupported");

  // With capture off nothing new is recorded; what was recorded stays readable.
  rig.setup(config, {{"mitm-capture", false}});
  QTcpSocket second;
  QByteArray secondReceived;
  QObject::connect(&second, &QTcpSocket::readyRead, [&] { secondReceived += second.readAll(); });
  second.connectToHost(QHostAddress::LocalHost, mixed);
  ASSERT_TRUE(spinUntil([&] { return second.state() == QAbstractSocket::ConnectedState; }));
  second.write("GET http://" + host + "/a HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
  ASSERT_TRUE(spinUntil([&] { return secondReceived.endsWith("hello"); }));
  // The second client is still connected here, so the lookup finds a live connection, which must
  // report no exchanges and not be closed.
  const MitmExchangeList off =
      MitmExchangeList::fromJson(rig.call(CoreMethod::mitmExchanges, {{"id", connectionTo(rig, origin).toStdString()}}));
  EXPECT_FALSE(off.capturing);
  EXPECT_TRUE(off.exchanges.empty());
  EXPECT_FALSE(off.closed);
  // This exchange belongs to the first connection: neither the new set-up nor the end of that
  // connection dropped it.
  EXPECT_TRUE(rig.call(CoreMethod::mitmExchange, {{"id", list.exchanges[1].id}}).is_object());
}

// The program never asks for capture: with its test switch the core records all the same.
// A running listener follows a set-up or an update that names another mixed port.
TEST(DevCoreMitmTest, TheTestSwitchRecordsWithoutBeingAskedAndTheListenerFollowsItsPort) {
  LocalHttp http;
  http.routes["/a"] = {200, "Content-Type: text/plain\r\n", "hello"};
  const quint16 origin = QUrl(http.url("/")).port();
  const QByteArray host = "127.0.0.1:" + QByteArray::number(origin);
  CoreRig rig({"--record-exchanges"});
  const quint16 first = freePort();
  // Capture is turned off explicitly, so what is recorded below can only come from the switch.
  rig.setup(QStringLiteral("mixed-port: %1\n").arg(first).toUtf8(), {{"mitm-capture", false}});
  rig.call(CoreMethod::listenerStart);
  // Picked while the listener holds the first port, so the system hands out another one. The third
  // port is picked after the move for the same reason.
  const quint16 second = freePort();
  rig.setup(QStringLiteral("mixed-port: %1\n").arg(second).toUtf8(), {{"mitm-capture", false}});
  const quint16 third = freePort();
  rig.call(CoreMethod::configUpdate, {{"mixed-port", third}});
  // Moving must also release the old port: a listener left behind on either one would accept this
  // probe.
  for (const quint16 closed : {first, second}) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, closed);
    EXPECT_FALSE(probe.waitForConnected(1000)) << closed;
  }
  QTcpSocket client;
  QByteArray received;
  QObject::connect(&client, &QTcpSocket::readyRead, [&] { received += client.readAll(); });
  client.connectToHost(QHostAddress::LocalHost, third);
  ASSERT_TRUE(spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
  client.write("GET http://" + host + "/a HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
  ASSERT_TRUE(spinUntil([&] { return received.endsWith("hello"); }));
  const QString connection = connectionTo(rig, origin);
  ASSERT_FALSE(connection.isEmpty());
  MitmExchangeList list;
  ASSERT_TRUE(spinUntil([&] {
    list = MitmExchangeList::fromJson(rig.call(CoreMethod::mitmExchanges, {{"id", connection.toStdString()}}));
    return list.exchanges.size() == 1 && !list.exchanges[0].pending;
  }));
  // The core reports capturing although the set-up asked for none, so the switch outweighs the
  // option.
  EXPECT_TRUE(list.capturing);
  EXPECT_EQ(list.exchanges[0].status, 200);
}

}  // namespace
}  // namespace veldra::devtest
