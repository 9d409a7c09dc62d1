// The download client against local servers, and the helpers applied to its answers.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <zlib.h>

#include <sys/socket.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "base/clock.h"
#include "net/request.h"
#include "base/local_config_encryption.h"
#include "net/net_test_support.h"
#include "support/test_support.h"

namespace veldra {
namespace {

QByteArray compress(const QByteArray& data, bool gzip) {
  z_stream s{};
  deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(int(deflateBound(&s, uLong(data.size())) + 32), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  s.avail_in = uInt(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = uInt(out.size());
  deflate(&s, Z_FINISH);
  out.resize(int(s.total_out));
  deflateEnd(&s);
  return out;
}

TEST(DownloadTarget, UserInformationBecomesBasicAuthorization) {
  struct Case {
    const char* url;
    const char* requested;
    const char* credential;  // decoded "user:password"; nullptr for no header
  };
  const Case cases[] = {
      {"https://alice:p%40ss@example.com/sub?token=1", "https://example.com/sub?token=1", "alice:p@ss"},
      {"https://alice:50%zz@example.com/a", "https://example.com/a", "alice:50%zz"},
      {"https://example.com/plain", "https://example.com/plain", nullptr},
      {"https://%E7%94%A8:x@example.com/", "https://example.com/", "\xe7\x94\xa8:x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const DownloadTarget t = downloadTarget(QString::fromUtf8(c.url));
    EXPECT_EQ(t.url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.requested));
    if (c.credential) {
      ASSERT_EQ(t.headers.size(), 1);
      EXPECT_EQ(t.headers[0].first, "authorization");
      EXPECT_EQ(t.headers[0].second, "Basic " + QByteArray(c.credential).toBase64());
    } else {
      EXPECT_TRUE(t.headers.isEmpty());
    }
  }
  EXPECT_THROW(downloadTarget(QStringLiteral("https://a:%FF%FE@example.com/")), FormatError);
  EXPECT_THROW(downloadTarget(QStringLiteral("http://[::1")), FormatError);
}

TEST(CancelToken, CallbacksRunOnceUnlessTheirHandleWentFirst) {
  CancelToken token;
  int kept = 0;
  int dropped = 0;
  const Subscription keep = token.onCancel([&] { ++kept; });
  Subscription drop = token.onCancel([&] { ++dropped; });
  drop.reset();
  const CancelToken child = token.child();
  { const CancelToken gone = token.child(); }  // its link to the parent ends with it
  token.cancel();
  token.cancel();
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(dropped, 0);
  EXPECT_TRUE(child.isCancelled());
  int late = 0;
  EXPECT_FALSE(token.onCancel([&] { ++late; }).active());  // already cancelled: at once
  EXPECT_EQ(late, 1);
}

TEST(DecompressUnlabeled, InflatesOnlyRealGzipAndZlib) {
  const QByteArray text = QByteArray("proxies: []\n").repeated(50);
  EXPECT_EQ(decompressUnlabeled(compress(text, true)), text);
  const QByteArray zlib = compress(text, false);
  ASSERT_EQ(quint8(zlib[1]), 0xDA);
  EXPECT_EQ(decompressUnlabeled(zlib), text);

  const QByteArray unchanged[] = {
      QByteArray("\x1f", 1),
      QByteArray("\x1f\x8bnot gzip at all", 16),
      QByteArray("\x78\x00\x01\x02", 4),
      QByteArray("\x78\x9c garbage", 10),
      compress(text, true).left(20),  // truncated
      QByteArray("mixed-port: 7890"),
  };
  for (const auto& bytes : unchanged) EXPECT_EQ(decompressUnlabeled(bytes), bytes) << bytes.toHex().toStdString();

  // An inflated body past the limit is refused rather than filling memory.
  const QByteArray big(4096, 'a');
  EXPECT_THROW(decompressUnlabeled(compress(big, true), 1000), AppException);
}

TEST(FileNameForDisposition, ReadsBothForms) {
  struct Case {
    std::optional<QString> header;
    std::optional<QString> name;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {QStringLiteral("attachment; filename*=UTF-8''%E8%AE%A2%E9%98%85.yaml; filename=\"fallback.yaml\""),
       QString::fromUtf8("\xe8\xae\xa2\xe9\x98\x85.yaml")},
      {QStringLiteral("attachment; filename=\"my profile.yaml\""), QStringLiteral("my profile.yaml")},
      {QStringLiteral("attachment; FILENAME=plain.yaml"), QStringLiteral("plain.yaml")},
      {QStringLiteral("attachment; filename*=no-quotes.yaml"), std::nullopt},
      {QStringLiteral("attachment; filename*=UTF-8''"), QString()},
      {QStringLiteral("attachment; filename*=UTF-8'en'name.yaml''ignored"), QStringLiteral("ignored")},
      {QStringLiteral("inline"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header.value_or(QStringLiteral("<none>")).toStdString());
    EXPECT_EQ(getFileNameForDisposition(c.header), c.name);
  }
  EXPECT_THROW(getFileNameForDisposition(QStringLiteral("attachment; filename=\"open")), FormatError);
  EXPECT_THROW(getFileNameForDisposition(QStringLiteral("attachment; filename*=UTF-8''%zz")), FormatError);
}

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.on().Get("/sub", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      authorization = req.get_header_value("Authorization");
      userAgent = req.get_header_value("User-Agent");
      res.set_header("Content-Disposition", "attachment; filename*=UTF-8''my%20sub.yaml");
      const std::string body = compress(QByteArray("proxies: []\n"), true).toStdString();
      res.set_content(body, "application/octet-stream");
    });
    server.on().Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(kMaxDownloadBytes + 1, "application/octet-stream",
                               [](size_t offset, size_t length, httplib::DataSink& sink) {
                                 const std::string chunk(std::min<size_t>(length, 1 << 20), 'x');
                                 sink.write(chunk.data(), chunk.size());
                                 (void)offset;
                                 return true;
                               });
    });
    server.on().Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        headersSent = true;
        server.stall(sink);
        return false;
      });
    });
    server.on().Get("/hop", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      authorization = req.get_header_value("Authorization");
      res.set_redirect(req.get_param_value("to"));
    });
    server.on().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.start();
    other.on().Get("/landing", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      landingAuthorization = req.get_header_value("Authorization");
      landed = true;
      res.set_content("ok", "text/plain");
    });
    other.start();
  }

  std::mutex mutex;
  std::string authorization, userAgent, landingAuthorization;
  std::atomic<bool> headersSent{false};
  std::atomic<bool> landed{false};
  // The handlers write the members above on the servers' threads, also for a request the
  // test has abandoned: the servers come after them so that they stop first.
  test::LocalServer server;
  test::LocalServer other;
};

TEST_F(DownloadTest, SendsCredentialsAndAgentAndReturnsTheRawBody) {
  Request req;
  req.setUserAgentSource([] { return QStringLiteral("VELDRA/v1.2.3 clash-verge Platform/windows"); });
  QString url = server.url(QStringLiteral("/sub?token=secret"));
  url.replace(QStringLiteral("://"), QStringLiteral("://bob:pa%3Ass@"));
  const HttpResponse r = test::runSync(req.getFileResponseForUrl(url));
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_EQ(authorization, "Basic " + QByteArray("bob:pa:ss").toBase64().toStdString());
  EXPECT_EQ(userAgent, "VELDRA/v1.2.3 clash-verge Platform/windows");
  EXPECT_EQ(decompressUnlabeled(r.body), QByteArray("proxies: []\n"));
  EXPECT_EQ(getFileNameForDisposition(r.value("content-disposition")), QStringLiteral("my sub.yaml"));
}

TEST_F(DownloadTest, RefusesABodyOverTheCap) {
  Request req;
  test::LogCapture log;
  try {
    test::runSync(req.getFileResponseForUrl(server.url(QStringLiteral("/big"))));
    FAIL() << "no failure";
  } catch (const HttpException& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("larger than")));
  }
  EXPECT_TRUE(log.contains(QStringLiteral("getFileResponseForUrl error HttpException(unknown)")));
}

TEST_F(DownloadTest, StalledBodyIsCutAtTwentySecondsOfFakeTime) {
  FakeClock clock;
  ScopedClock scoped(clock);
  Request req;
  std::optional<HttpErrorKind> kind;
  QString path;
  auto run = [](Request& r, QString url, std::optional<HttpErrorKind>& k, QString& p) -> QCoro::Task<void> {
    try {
      co_await r.getTextResponseForUrl(url);
    } catch (const HttpException& e) {
      k = e.kind();
      p = e.requestPath();
    }
  };
  const QString url = server.url(QStringLiteral("/stall"));
  auto task = run(req, url, kind, path);
  ASSERT_TRUE(test::spinUntil([&] { return headersSent.load(); }));
  clock.advance(Millis(19999));
  QCoreApplication::processEvents();
  EXPECT_FALSE(kind.has_value());
  clock.advance(Millis(1));
  ASSERT_TRUE(test::spinUntil([&] { return kind.has_value(); }));
  EXPECT_EQ(*kind, HttpErrorKind::receiveTimeout);
  EXPECT_EQ(path, url);
  QCoro::waitFor(std::move(task));
}

TEST_F(DownloadTest, BadStatusFailsWithTheResponseAndLogsNoQuery) {
  Request req;
  test::LogCapture log;
  try {
    test::runSync(req.getTextResponseForUrl(server.url(QStringLiteral("/missing?token=s3cret"))));
    FAIL() << "no failure";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.kind(), HttpErrorKind::badResponse);
    EXPECT_EQ(e.statusCode(), 404);
  }
  EXPECT_TRUE(log.contains(QStringLiteral("getTextResponseForUrl error HttpException(badResponse, HTTP 404)")));
  EXPECT_FALSE(log.contains(QStringLiteral("s3cret")));
}

TEST_F(DownloadTest, CredentialsStayWithTheirOrigin) {
  Request req;
  // Same origin: the header follows the redirect.
  QString same = server.url(QStringLiteral("/hop?to=/sub"));
  same.replace(QStringLiteral("://"), QStringLiteral("://u:p@"));
  test::runSync(req.getFileResponseForUrl(same));
  EXPECT_EQ(authorization, "Basic " + QByteArray("u:p").toBase64().toStdString());

  // Another origin (other port): the redirect is followed without the header.
  QString cross = server.url(QStringLiteral("/hop?to=")) + other.url(QStringLiteral("/landing"));
  cross.replace(QStringLiteral("://"), QStringLiteral("://u:p@"));
  const HttpResponse r = test::runSync(req.getFileResponseForUrl(cross));
  EXPECT_EQ(r.text(), QStringLiteral("ok"));
  EXPECT_TRUE(landed.load());
  EXPECT_EQ(landingAuthorization, "");
}

TEST_F(DownloadTest, RedirectsToNonWebAddressesFailAndReadNothing) {
  QTemporaryDir local;
  QFile secret(local.filePath("secret.txt"));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("local secret");
  secret.close();
  const QString targets[] = {QUrl::fromLocalFile(secret.fileName()).toString(), QStringLiteral("file://fileserver/share/x"),
                             QStringLiteral("data:text/plain,hello"), QStringLiteral("ftp://127.0.0.1/x")};
  for (const QString& target : targets) {
    SCOPED_TRACE(target.toStdString());
    Request req;
    try {
      const HttpResponse r = test::runSync(req.getFileResponseForUrl(
          server.url(QStringLiteral("/hop?to=")) + QString::fromLatin1(QUrl::toPercentEncoding(target))));
      ADD_FAILURE() << "followed, read: " << r.text().toStdString();
    } catch (const HttpException& e) {
      EXPECT_EQ(e.kind(), HttpErrorKind::connectionError);
      EXPECT_TRUE(e.message().startsWith(QStringLiteral("Refused a redirect to a non-web address"))) << e.message().toStdString();
    }
  }
}

TEST_F(DownloadTest, HttpsOnlyDownloadsNeverAskInClear) {
  Request req;
  try {
    test::runSync(req.getTextResponseForUrl(other.url(QStringLiteral("/landing?token=s")), DownloadTransport::httpsOnly));
    ADD_FAILURE() << "asked in clear";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.message(), "Refused a plain http address: " + other.url(QStringLiteral("/landing")));
  }
  EXPECT_FALSE(landed.load());
  // Without the rule the same address is fetched.
  EXPECT_EQ(test::runSync(req.getTextResponseForUrl(other.url(QStringLiteral("/landing")))).text(), "ok");
}

// A streamed call aborts a reply whose status is no answer from inside the reply's own
// signal, which ends the call there and then: only the answer's pieces arrive.
TEST_F(DownloadTest, StreamedCallsSkipBodiesThatAreNoAnswer) {
  struct Case {
    QString url;
    std::optional<int> failsWith;
    QByteArray pieces;
  };
  const Case cases[] = {
      {server.url(QStringLiteral("/missing")), 404, {}},
      {server.url(QStringLiteral("/hop?to=")) + other.url(QStringLiteral("/landing")), std::nullopt, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    HttpClient client({});
    QByteArray pieces;
    QList<int> statuses;
    HttpCall call;
    call.url = QUrl(c.url);
    call.onPiece = [&](const HttpResponse& head, const QByteArray& piece) {
      statuses << head.statusCode;
      pieces += piece;
    };
    try {
      const HttpResponse r = test::runSync(client.get(std::move(call)));
      EXPECT_FALSE(c.failsWith) << "answered " << r.statusCode;
      EXPECT_EQ(r.statusCode, 200);
    } catch (const HttpException& e) {
      EXPECT_EQ(e.kind(), HttpErrorKind::badResponse);
      EXPECT_EQ(e.statusCode(), c.failsWith);
    }
    EXPECT_EQ(pieces, c.pieces);
    for (int status : statuses) EXPECT_EQ(status, 200);
  }
}


// How the raw server ends a connection after its answer: at once, with a reset, or once the
// client has had the bytes for a while (a transfer that stalls, then drops).
enum class RawEnd { close, reset, closeLater };

// A server on the test's event loop that answers every request with fixed bytes and then
// ends the connection.
class RawServer {
 public:
  RawServer(QByteArray answer, RawEnd end) : answer_(std::move(answer)), end_(end) {
    server_.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        auto request = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, request] {
          request->append(s->readAll());
          if (!request->contains("\r\n\r\n")) return;
          s->write(answer_);
          s->flush();
          s->waitForBytesWritten(2000);
          if (end_ == RawEnd::reset) {
            // A zero linger makes close() send a reset instead of an orderly end.
            const linger off{1, 0};
            ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &off, sizeof off);
            s->abort();
          } else if (end_ == RawEnd::closeLater) {
            QTimer::singleShot(100, s, [s] { s->disconnectFromHost(); });
          } else {
            s->disconnectFromHost();
          }
        });
      }
    });
  }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/file").arg(server_.serverPort())); }

 private:
  QTcpServer server_;
  QByteArray answer_;
  RawEnd end_;
};

// A body that ends short of what its head promised is a failure for every kind of call,
// whatever its status; a body that is whole, also one read up to the close, is an answer.
// (A cut chunked stream is not here: Qt 6.4 now and then finishes it as if whole, and the
// reply shows nothing that tells the two apart.)
TEST(HttpClientBody, CutBodiesFailAndWholeOnesAreAnswers) {
  struct Case {
    const char* name;
    QByteArray answer;
    RawEnd end;
    std::optional<QByteArray> body;  // none: the call fails
  };
  const QByteArray part(4000, 'p');
  const QByteArray shortHead = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
  const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const Case cases[] = {
      {"short of its length", shortHead + part, RawEnd::close, std::nullopt},
      {"short of its length, later", shortHead + part, RawEnd::closeLater, std::nullopt},
      {"reset short of its length", shortHead + part, RawEnd::reset, std::nullopt},
      {"error status cut", "HTTP/1.1 404 Not Found\r\nContent-Length: 100000\r\n\r\n" + part, RawEnd::close, std::nullopt},
      {"whole by length", "HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n" + part, RawEnd::close, part},
      {"whole by chunks", chunkedHead + "fa0\r\n" + part + "\r\n0\r\n\r\n", RawEnd::close, part},
      {"read to the close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + part, RawEnd::close, part},
      {"whole error status", "HTTP/1.1 404 Not Found\r\nContent-Length: 4000\r\n\r\n" + part, RawEnd::close, part},
      {"no body by status", "HTTP/1.1 304 Not Modified\r\nContent-Length: 4000\r\n\r\n", RawEnd::close, QByteArray()},
  };
  for (const Case& c : cases) {
    for (const bool streamed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (streamed ? ", streamed" : ", kept"));
      RawServer server(c.answer, c.end);
      HttpClient client({});
      QByteArray pieces;
      HttpCall call;
      call.url = server.url();
      call.acceptAnyStatus = true;
      if (streamed) call.onPiece = [&](const HttpResponse&, const QByteArray& piece) { pieces += piece; };
      try {
        const HttpResponse r = test::runSync(client.get(std::move(call)));
        EXPECT_TRUE(c.body) << "a cut body was accepted with " << (streamed ? pieces : r.body).size() << " bytes";
        if (c.body) EXPECT_EQ(streamed ? pieces : r.body, *c.body);
      } catch (const HttpException& e) {
        EXPECT_FALSE(c.body) << "failed: " << e.message().toStdString();
        EXPECT_EQ(e.kind(), HttpErrorKind::connectionError) << e.message().toStdString();
      }
    }
  }
}

// The download callers see the cut as a failure and log it.
TEST(HttpClientBody, DownloadOfACutBodyFails) {
  RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nproxies: []\n", RawEnd::close);
  Request req;
  test::LogCapture log;
  EXPECT_THROW(test::runSync(req.getFileResponseForUrl(server.url().toString())), HttpException);
  EXPECT_TRUE(log.contains(QStringLiteral("getFileResponseForUrl error HttpException(connectionError)")));
}

// Qt's network thread of a client closes its cached TLS connections when it ends: after the
// application object, that ran against an application already gone (a warning at every end,
// a crash when it raced the destruction). With fatal warnings the child's end tells.
TEST(RequestProcessEnd, TheProcessWideClientsEndWithTheApplicationObject) {
  test::TestCa ca{"Process End Test CA"};
  test::LocalServer server{ca};
  server.on().Get("/a", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
  server.start();
  QTemporaryDir dir;
  const QString bundle = dir.filePath(QStringLiteral("ca.pem"));
  ASSERT_TRUE(ca.writePem(bundle));

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VELDRA_CHILD_CA"), bundle);
  env.insert(QStringLiteral("QT_FATAL_WARNINGS"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.start(QStringLiteral(VELDRA_OUT_DIR "/veldra_test_child"), {QStringLiteral("fetch"), server.url(QStringLiteral("/a"))});
  ASSERT_TRUE(child.waitForFinished(120000));
  const std::string out = child.readAllStandardOutput().toStdString();
  const std::string err = child.readAllStandardError().toStdString();
  EXPECT_NE(out.find("fetched 5"), std::string::npos) << out << err;
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err;
  EXPECT_EQ(child.exitCode(), 0) << err;
}

}  // namespace
}  // namespace veldra
