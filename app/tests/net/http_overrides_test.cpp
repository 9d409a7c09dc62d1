// Routing of the application's own requests and its certificate rule, through a local
// HTTP CONNECT proxy and HTTPS servers whose certificate authority is made here.
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <algorithm>

#include "net/http_overrides.h"
#include "net/request.h"
#include "net/trust_policy.h"
#include "net/net_test_support.h"
#include "support/test_support.h"

namespace veldra {
namespace {

TEST(FindProxy, FollowsTheRunStateAndTheMixedPort) {
  test::FakeStateReader reader;
  struct Case {
    bool isStart, suspend;
    QStringList credentials;
    const char* url;
    const char* directive;
  };
  const Case cases[] = {
      {true, false, {}, "http://127.0.0.1:9090/x", "DIRECT"},
      {true, false, {}, "https://example.com/", "PROXY localhost:7890"},
      {true, false, {QStringLiteral("u:p")}, "https://example.com/", "PROXY u:p@localhost:7890"},
      {true, true, {}, "https://example.com/", "DIRECT"},
      {false, false, {}, "https://example.com/", "DIRECT"},
      {true, false, {}, "http://localhost:1/", "PROXY localhost:7890"},
  };
  for (const auto& c : cases) {
    reader.state = {c.isStart, c.suspend, 7890, c.credentials, true};
    EXPECT_EQ(findProxyForReader(reader, QUrl(QString::fromLatin1(c.url))), QString::fromLatin1(c.directive)) << c.url;
  }
  const auto parsed = parseProxyDirective(QStringLiteral("PROXY u:p@localhost:7890"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->user, QStringLiteral("u"));
  EXPECT_EQ(parsed->password, QStringLiteral("p"));
  EXPECT_EQ(parsed->port, 7890);
  EXPECT_FALSE(parseProxyDirective(QStringLiteral("DIRECT")));
}

class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trusted = std::make_unique<test::TestCa>("Trusted Test CA");
    untrusted = std::make_unique<test::TestCa>("Untrusted Test CA");
    good = std::make_unique<test::LocalServer>(*trusted);
    bad = std::make_unique<test::LocalServer>(*untrusted);
    for (auto* s : {good.get(), bad.get()}) {
      s->on().Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
      s->start();
    }
    plain.on().Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("plain", "text/plain"); });
    plain.start();
    // The trusted authority joins the default trust store the way the core's roots do.
    ASSERT_TRUE(dir.isValid());
    const QString bundle = dir.filePath(QStringLiteral("ca-certificates.crt"));
    ASSERT_TRUE(trusted->writePem(bundle));
    test::runSync(trustCoreRoots(bundle));
    reader = std::make_shared<test::FakeStateReader>();
    installHttpOverrides(std::make_shared<CorvaneHttpOverrides>(reader));
  }
  void TearDown() override { installHttpOverrides(nullptr); }

  std::unique_ptr<test::TestCa> trusted, untrusted;
  std::unique_ptr<test::LocalServer> good, bad;
  test::LocalServer plain;
  QTemporaryDir dir;
  std::shared_ptr<test::FakeStateReader> reader;
};

TEST_F(TlsTest, CoreRootsAreTrustedAndBadBundlesOnlyLogged) {
  Request req;
  EXPECT_EQ(test::runSync(req.getTextResponseForUrl(good->url(QStringLiteral("/hello")))).text(), QStringLiteral("hello"));
  // Listing the bundle ends Qt's lookup of the platform's roots on demand: they are listed beside it.
  const QList<QSslCertificate> listed = QSslConfiguration::defaultConfiguration().caCertificates();
  ASSERT_FALSE(platformRootCertificates().isEmpty());
  EXPECT_TRUE(std::all_of(platformRootCertificates().begin(), platformRootCertificates().end(),
                          [&](const QSslCertificate& root) { return listed.contains(root); }));
  EXPECT_TRUE(listed.contains(trusted->caCertificate()));
  test::LogCapture log;
  test::runSync(trustCoreRoots(dir.filePath(QStringLiteral("missing.crt"))));
  EXPECT_TRUE(log.contains(QStringLiteral("trustCoreRoots error ")));
}

// A bundle that adds nothing to the platform's roots leaves the default listing none, so the
// roots stay looked up on demand instead of parsed and kept.
TEST(CoreRoots, ABundleOfThePlatformsOwnRootsLeavesThemLookedUpOnDemand) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QByteArray pem;
  for (const QSslCertificate& root : QSslConfiguration::systemCaCertificates()) pem += root.toPem();
  ASSERT_FALSE(pem.isEmpty());
  const QString bundle = dir.filePath(QStringLiteral("ca-certificates.crt"));
  QFile file(bundle);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(pem) == pem.size());
  file.close();
  ASSERT_TRUE(QSslConfiguration::defaultConfiguration().caCertificates().isEmpty());
  test::runSync(trustCoreRoots(bundle));
  EXPECT_TRUE(QSslConfiguration::defaultConfiguration().caCertificates().isEmpty());
}

// The core's bundle mostly repeats the platform's roots (here it is the same list): the default
// lists each authority once, whatever the bundle repeats, and keeps what the bundle adds.
TEST_F(TlsTest, ABundleRepeatingTrustedRootsListsEachAuthorityOnce) {
  const QList<QSslCertificate> before = QSslConfiguration::defaultConfiguration().caCertificates();
  test::TestCa added("Added Test CA");
  QByteArray pem;
  for (const QSslCertificate& root : platformRootCertificates()) pem += root.toPem();
  pem += trusted->caCertificate().toPem() + added.caCertificate().toPem() + added.caCertificate().toPem();
  const QString bundle = dir.filePath(QStringLiteral("repeating.crt"));
  QFile file(bundle);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(pem) == pem.size());
  file.close();
  test::runSync(trustCoreRoots(bundle));
  const QList<QSslCertificate> listed = QSslConfiguration::defaultConfiguration().caCertificates();
  EXPECT_EQ(QSet<QSslCertificate>(listed.begin(), listed.end()).size(), listed.size()) << "no authority listed twice";
  EXPECT_EQ(listed.size(), before.size() + 1);
  EXPECT_TRUE(listed.contains(added.caCertificate()));
  EXPECT_EQ(listed.mid(0, before.size()), before) << "what was trusted stays, in its order";
}

TEST_F(TlsTest, UntrustedCertificateFollowsTheUserSwitchExceptForReleases) {
  Request req;
  test::LogCapture log;
  reader->state.checkCertificate = true;
  try {
    test::runSync(req.getTextResponseForUrl(bad->url(QStringLiteral("/hello"))));
    FAIL() << "accepted";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.kind(), HttpErrorKind::badCertificate);
  }
  const QString expected = QStringLiteral("untrusted certificate for 127.0.0.1:%1 issued by Untrusted Test CA ")
                               .arg(bad->port());
  const QStringList warnings = log.lines(LogLevel::warning).filter(expected);
  ASSERT_EQ(warnings.size(), 1) << log.lines().join('\n').toStdString();
  EXPECT_TRUE(warnings[0].endsWith(QStringLiteral(", check: true")));

  reader->state.checkCertificate = false;
  EXPECT_EQ(test::runSync(req.getTextResponseForUrl(bad->url(QStringLiteral("/hello")))).text(), QStringLiteral("hello"));
  // The general client and clients made from the overrides follow the same switch.
  HttpCall call;
  call.url = QUrl(bad->url(QStringLiteral("/hello")));
  EXPECT_EQ(test::runSync(req.generalClient().get(call)).text(), QStringLiteral("hello"));
  auto client = createHttpClient(httpOverrides());
  EXPECT_EQ(test::runSync(client->get(call)).text(), QStringLiteral("hello"));

  // Update traffic verifies whatever the switch says.
  try {
    test::runSync(req.releaseClient().get(call));
    FAIL() << "release client accepted an untrusted certificate";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.kind(), HttpErrorKind::badCertificate);
  }
}

TEST_F(TlsTest, DownloadsGoThroughTheMixedPortOnlyOnceTheReaderIsSet) {
  test::TestProxy proxy("alice:secret");
  reader->state = {true, false, proxy.port(), {QStringLiteral("alice:secret")}, true};
  Request req;
  QString named = good->url(QStringLiteral("/hello"));
  named.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
  // Before the entry sets the reader, downloads connect directly even while running.
  EXPECT_EQ(test::runSync(req.getTextResponseForUrl(named)).text(), QStringLiteral("hello"));
  EXPECT_TRUE(proxy.requestLines().isEmpty());

  req.setProxyReader(reader);
  EXPECT_EQ(test::runSync(req.getTextResponseForUrl(named)).text(), QStringLiteral("hello"));
  ASSERT_FALSE(proxy.requestLines().isEmpty());
  EXPECT_EQ(proxy.requestLines().last(), QStringLiteral("CONNECT localhost:%1 HTTP/1.1").arg(good->port()));
  EXPECT_EQ(proxy.authorizations().last(), QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("alice:secret").toBase64()));

  // 127.0.0.1 itself stays direct only by its literal address; "localhost" goes through the proxy.
  const int before = int(proxy.requestLines().size());
  EXPECT_EQ(test::runSync(req.getTextResponseForUrl(plain.url(QStringLiteral("/hello")))).text(), QStringLiteral("plain"));
  EXPECT_EQ(proxy.requestLines().size(), before);
  QString viaName = plain.url(QStringLiteral("/hello"));
  viaName.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
  EXPECT_EQ(test::runSync(req.getTextResponseForUrl(viaName)).text(), QStringLiteral("plain"));
  EXPECT_TRUE(proxy.requestLines().last().startsWith(QStringLiteral("GET http://localhost:")));

  // Suspended: direct again, read at the moment of the request.
  reader->state.suspend = true;
  const int count = int(proxy.requestLines().size());
  test::runSync(req.getTextResponseForUrl(named));
  EXPECT_EQ(proxy.requestLines().size(), count);
}

}  // namespace
}  // namespace veldra
