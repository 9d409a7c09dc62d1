// The MITM readers against the development core's capture of plain HTTP through its mixed
// port: polling every 2 s (fake time) while an exchange is open, body decoding in workers.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <zlib.h>

#include "base/clock.h"
#include "route_test_support.h"
#include "state/providers/mitm_readers.h"

using namespace veldra;
using namespace veldra::state;
using test::spinUntil;

namespace {

// An origin server that answers only when the test says so.
struct HeldOrigin {
  QTcpServer server;
  // In the order they were accepted. Qt makes each one a child of the server, which deletes it, so
  // nothing is freed here.
  QList<QTcpSocket*> sockets;
  HeldOrigin() {
    // Port 0 lets the system choose, so port() means something only after this call.
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (auto* s = server.nextPendingConnection()) sockets << s;
    });
  }
  quint16 port() const { return server.serverPort(); }
};

// Lets the system choose a port and gives it up on return, when the socket closes, so that the
// core can listen on it.
quint16 unusedPort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

// Compresses in a single call: deflateBound gives room for the worst case, so Z_FINISH can end the
// stream at once, and the buffer is then cut to the bytes really written.
QByteArray gzipOf(const QByteArray& data) {
  z_stream z{};
  // Window bits of 31 are 15, the largest window, plus 16, which makes zlib write a gzip header
  // and trailer instead of its own.
  deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
  // zlib's next_in may be declared without const, but deflate only reads from it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(int(z.total_out));
  deflateEnd(&z);
  return out;
}

// Sockets and the core run in real time while polling follows the fake clock, so nothing is polled
// until a test calls poll(). The port is picked before the rig because it goes into the rig's
// configuration, and the container comes after the controller it uses.
struct MitmFixture {
  FakeClock clock;
  ScopedClock scoped{clock};
  HeldOrigin origin;
  quint16 mixed = unusedPort();
  routetest::DevCoreRig rig{{}, QStringLiteral("mixed-port: %1\n").arg(mixed).toUtf8(), Json{{"mitm-capture", true}}};
  Container c{routetest::routeOverrides(rig.controller)};
  QTcpSocket client;
  QByteArray received;

  MitmFixture() {
    // Has to come before the connect below, which needs the mixed port to be listening.
    rig.call(CoreMethod::listenerStart);
    QObject::connect(&client, &QTcpSocket::readyRead, [this] { received += client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, mixed);
    // EXPECT rather than ASSERT, because a constructor cannot use gtest's ASSERT macros, which
    // return from the function.
    EXPECT_TRUE(spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
  }
  QByteArray host() const { return "127.0.0.1:" + QByteArray::number(origin.port()); }
  // Puts the full URL in the request line, the form a client uses towards an HTTP proxy. HTTP/1.1
  // without a Connection header leaves the connection open after the answer, which the polling
  // test relies on.
  void get(const QByteArray& path) {
    client.write("GET http://" + host() + path + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
  }
  // Finds the core's connection by the origin's port, which the list gives as a string. The id
  // stays empty if none appears in time, so callers can check it.
  QString connection() {
    QString id;
    spinUntil([&] {
      const Json list = rig.call(CoreMethod::connectionList);
      for (const auto& conn : list["connections"]) {
        if (conn["metadata"]["destinationPort"] == std::to_string(origin.port())) id = QString::fromStdString(conn["id"].get<std::string>());
      }
      return !id.isEmpty();
    });
    return id;
  }
  int reads(CoreMethod m) const { return rig.handler.count(m); }
  // Advances fake time by one poll and lets the read land.
  void poll() {
    clock.advance(kMitmPollInterval);
    routetest::settleLoop(80);
  }
};

TEST(MitmReaders, ExchangeListPollsWhileInProgressAndStopsWhenDone) {
  MitmFixture f;
  f.get("/slow");
  // Bytes waiting at the origin mean the core has passed the request on, so the exchange is open
  // and unanswered from here.
  ASSERT_TRUE(spinUntil([&] { return !f.origin.sockets.isEmpty() && f.origin.sockets[0]->bytesAvailable() > 0; }));
  const QString id = f.connection();
  ASSERT_FALSE(id.isEmpty());
  std::optional<MitmExchangeList> latest;
  // Loading and error states are skipped, so latest keeps the last list that was read.
  Subscription watching = f.c.listen(mitmExchangesProvider(id), [&](const auto&, const AsyncValue<MitmExchangeList>& v) {
    if (v.hasValue()) latest = *v.valueOrNull();
  }, true);
  ASSERT_TRUE(spinUntil([&] { return latest.has_value(); }));
  ASSERT_EQ(latest->exchanges.size(), 1u);
  EXPECT_TRUE(latest->exchanges[0].pending);
  const qint64 exchangeId = latest->exchanges[0].id;
  std::optional<MitmExchange> exchange;
  Subscription one = f.c.listen(mitmExchangeProvider(exchangeId), [&](const auto&, const auto& v) {
    // Two layers: the outer one says whether a value was read, the inner optional whether the core
    // has this exchange.
    if (v.hasValue() && *v.valueOrNull()) exchange = **v.valueOrNull();
  }, true);
  ASSERT_TRUE(spinUntil([&] { return exchange.has_value(); }));
  EXPECT_TRUE(exchange->pending);

  // Counts taken before the polls; the list and the single exchange each poll on their own, so two
  // polls must add two reads to both.
  const int listReads = f.reads(CoreMethod::mitmExchanges);
  const int exchangeReads = f.reads(CoreMethod::mitmExchange);
  f.poll();
  f.poll();
  EXPECT_EQ(f.reads(CoreMethod::mitmExchanges), listReads + 2) << "read again every 2 s";
  EXPECT_EQ(f.reads(CoreMethod::mitmExchange), exchangeReads + 2);

  // Content-Length ends the answer after the two bytes, so the exchange can complete while the
  // connection stays open.
  f.origin.sockets[0]->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  ASSERT_TRUE(spinUntil([&] { return f.received.endsWith("ok"); }));
  f.poll();
  EXPECT_FALSE(exchange->pending);
  const int doneExchange = f.reads(CoreMethod::mitmExchange);
  f.poll();
  EXPECT_EQ(f.reads(CoreMethod::mitmExchange), doneExchange) << "a complete exchange is not read again";
  EXPECT_FALSE(latest->closed);
  // A kept-alive connection can carry further requests, so the list goes on polling after its only
  // exchange is done.
  const int openReads = f.reads(CoreMethod::mitmExchanges);
  f.poll();
  EXPECT_EQ(f.reads(CoreMethod::mitmExchanges), openReads + 1) << "an open connection is still read";

  f.client.disconnectFromHost();
  // Polls inside the wait: the closing shows only in a fresh read, and reads come only when fake
  // time moves.
  ASSERT_TRUE(spinUntil([&] {
    f.poll();
    return latest->closed;
  }));
  const int closedReads = f.reads(CoreMethod::mitmExchanges);
  f.poll();
  f.poll();
  EXPECT_EQ(f.reads(CoreMethod::mitmExchanges), closedReads) << "closed and nothing pending: no polling";

  // An exchange the core does not have reads as none and is not polled.
  std::optional<AsyncValue<std::optional<MitmExchange>>> missing;
  Subscription gone = f.c.listen(mitmExchangeProvider(987654), [&](const auto&, const auto& v) { missing = v; }, true);
  ASSERT_TRUE(spinUntil([&] { return missing && missing->hasValue(); }));
  EXPECT_FALSE(missing->valueOrNull()->has_value());
  const int afterMissing = f.reads(CoreMethod::mitmExchange);
  f.poll();
  EXPECT_EQ(f.reads(CoreMethod::mitmExchange), afterMissing);
}

TEST(MitmReaders, LargeGzipBodyIsDecodedWhileTheUiThreadRuns) {
  MitmFixture f;
  QByteArray text;
  // The changing number keeps lines from being identical. At about 27 bytes a line, 3 MiB takes
  // some 117,000 lines, so i * 7919 stays near 925 million and fits an int; a text three times as
  // long would overflow it.
  for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) text += "line " + QByteArray::number(i * 7919) + " of the body\n";
  const QByteArray gz = gzipOf(text);
  f.get("/big");
  ASSERT_TRUE(spinUntil([&] { return !f.origin.sockets.isEmpty() && f.origin.sockets[0]->bytesAvailable() > 0; }));
  f.origin.sockets[0]->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Encoding: gzip\r\nContent-Length: " +
                             QByteArray::number(gz.size()) + "\r\n\r\n" + gz);
  ASSERT_TRUE(spinUntil([&] { return f.received.size() >= gz.size(); }));
  const QString id = f.connection();
  std::optional<MitmExchangeList> list;
  Subscription watching = f.c.listen(mitmExchangesProvider(id), [&](const auto&, const auto& v) {
    if (v.hasValue()) list = *v.valueOrNull();
  }, true);
  // The body is read only after a poll has shown the exchange complete.
  ASSERT_TRUE(spinUntil([&] {
    f.poll();
    return list && !list->exchanges.empty() && !list->exchanges[0].pending;
  }));

  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  // An interval of 0 fires on each turn of the event loop, so the count grows only while this
  // thread gets back to its loop.
  ticker.start(0);
  std::optional<AsyncValue<std::optional<MitmBodyContent>>> body;
  Subscription reading = f.c.listen(mitmBodyProvider(MitmBodyKey{list->exchanges[0].id, "text/plain", true}),
                                    [&](const auto&, const auto& v) { body = v; }, true);
  ASSERT_TRUE(spinUntil([&] { return body && !body->isLoading(); }));
  ticker.stop();
  ASSERT_TRUE(body->hasValue()) << "decoded";
  const std::optional<MitmBodyContent> content = *body->valueOrNull();
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(content->encoding, "gzip");
  // The content carries the body as it travelled, still compressed, with its encoding named beside
  // it.
  EXPECT_EQ(content->bytes, gz);
  EXPECT_GT(ticks, 0) << "the UI thread kept running while the body was read";

  // The export warning: once accepted, it stays accepted for the run.
  EXPECT_FALSE(f.c.read(mitmExportWarnedProvider));
  EXPECT_TRUE(f.c.notifier(mitmExportWarnedProvider).accept());
  EXPECT_TRUE(f.c.read(mitmExportWarnedProvider));
}

}  // namespace
