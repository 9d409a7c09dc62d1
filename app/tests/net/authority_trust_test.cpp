// The trust in named authorities alone: a presented chain is accepted only when it builds to
// one of them, is valid now and names the host asked for.
#include <gtest/gtest.h>

#include <QSslConfiguration>

#include "net/authority_trust.h"
#include "net/net_test_support.h"

namespace veldra {
namespace {

TEST(AuthorityTrust, AcceptsOnlyAValidChainToANamedAuthorityForTheHost) {
  const test::TestCa trusted("VELDRA Trusted CA");
  const test::TestCa other("VELDRA Other CA");
  const QSslCertificate leaf = trusted.serverCertificate();
  const QList<QSslCertificate> anchors{trusted.caCertificate()};
  struct Case {
    const char* name;
    QList<QSslCertificate> chain;
    QList<QSslCertificate> authorities;
    QString host;
    bool accepted;
  };
  const Case cases[] = {
      {"leaf of the authority, its address", {leaf}, anchors, QStringLiteral("127.0.0.1"), true},
      {"leaf of the authority, its name", {leaf}, anchors, QStringLiteral("localhost"), true},
      {"leaf with the authority sent along", {leaf, trusted.caCertificate()}, anchors, QStringLiteral("127.0.0.1"), true},
      {"one of several authorities", {leaf}, {other.caCertificate(), trusted.caCertificate()}, QStringLiteral("localhost"), true},
      {"leaf of another authority", {other.serverCertificate()}, anchors, QStringLiteral("127.0.0.1"), false},
      {"another authority's leaf sent with the trusted one", {other.serverCertificate(), trusted.caCertificate()}, anchors,
       QStringLiteral("127.0.0.1"), false},
      {"self-signed leaf", {test::TestCa::selfSigned()}, anchors, QStringLiteral("127.0.0.1"), false},
      {"another host name", {leaf}, anchors, QStringLiteral("example.com"), false},
      {"another address", {leaf}, anchors, QStringLiteral("127.0.0.2"), false},
      {"a name for an address-only leaf", {trusted.issue("IP:127.0.0.1", -3600, 86400)}, anchors, QStringLiteral("localhost"), false},
      {"expired", {trusted.issue("IP:127.0.0.1,DNS:localhost", -7200, -3600)}, anchors, QStringLiteral("127.0.0.1"), false},
      {"not yet valid", {trusted.issue("IP:127.0.0.1,DNS:localhost", 3600, 7200)}, anchors, QStringLiteral("127.0.0.1"), false},
      {"no authority named", {leaf}, {}, QStringLiteral("127.0.0.1"), false},
      {"no chain", {}, anchors, QStringLiteral("127.0.0.1"), false},
      {"no host", {leaf}, anchors, QString(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chainEndsAtAuthority(c.chain, c.authorities, c.host), c.accepted) << c.name;
  }
}

// The system's roots are no anchors here, even for a certificate they would accept: a leaf
// that only they could vouch for is refused when the named authority is another.
TEST(AuthorityTrust, TheProcessRootsAreNoAnchors) {
  const test::TestCa process("VELDRA Process CA");
  const test::TestCa named("VELDRA Named CA");
  const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
  QSslConfiguration config = saved;
  config.addCaCertificates({process.caCertificate()});
  QSslConfiguration::setDefaultConfiguration(config);
  EXPECT_TRUE(QSslCertificate::verify({process.serverCertificate()}, QStringLiteral("127.0.0.1")).isEmpty());
  EXPECT_FALSE(chainEndsAtAuthority({process.serverCertificate()}, {named.caCertificate()}, QStringLiteral("127.0.0.1")));
  QSslConfiguration::setDefaultConfiguration(saved);
}

}  // namespace
}  // namespace veldra
