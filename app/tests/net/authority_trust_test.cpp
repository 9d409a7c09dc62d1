// The trust in named authorities alone: a presented chain is accepted only when it builds to
// one of them, is valid now and names the host asked for.
#include <gtest/gtest.h>

#include <QSslConfiguration>

#include "net/authority_trust.h"
#include "net/net_test_support.h"
#include "net/trust_policy.h"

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

// A policy's authorities are never listed (a list ends Qt's lookup of the platform's roots on
// demand); a handshake those roots refused goes on only when the errors say no more than that
// nothing vouched, and the chain builds to one of the policy's authorities for the host.
TEST(TrustPolicy, ARefusedHandshakeGoesOnOnlyForAnUnvouchedChainToItsAuthorities) {
  const test::TestCa panel("VELDRA Panel CA");
  const test::TestCa other("VELDRA Unnamed CA");
  const QSslCertificate leaf = panel.serverCertificate();
  const QString host = QStringLiteral("127.0.0.1");
  const QList<QSslError> unvouched{QSslError(QSslError::UnableToGetLocalIssuerCertificate, leaf),
                                   QSslError(QSslError::UnableToVerifyFirstCertificate, leaf)};
  struct Case {
    const char* name;
    TrustPolicy policy;
    QList<QSslError> errors;
    QList<QSslCertificate> chain;
    QString host;
    bool accepted;
  };
  const Case cases[] = {
      {"general, chain to its authority", TrustPolicy::general({panel.caCertificate()}), unvouched, {leaf}, host, true},
      {"platform, chain to its authority", TrustPolicy::platform({panel.caCertificate()}), unvouched, {leaf}, host, true},
      {"a self-signed authority sent along", TrustPolicy::platform({panel.caCertificate()}),
       {QSslError(QSslError::SelfSignedCertificateInChain, panel.caCertificate())}, {leaf, panel.caCertificate()}, host, true},
      {"no authority of its own", TrustPolicy::general(), unvouched, {leaf}, host, false},
      {"another authority's chain", TrustPolicy::general({panel.caCertificate()}), unvouched, {other.serverCertificate()}, host, false},
      {"another host", TrustPolicy::general({panel.caCertificate()}), unvouched, {leaf}, QStringLiteral("example.com"), false},
      {"the name refused too", TrustPolicy::general({panel.caCertificate()}),
       unvouched + QList<QSslError>{QSslError(QSslError::HostNameMismatch, leaf)}, {leaf}, host, false},
      {"a blocked certificate", TrustPolicy::general({panel.caCertificate()}),
       {QSslError(QSslError::CertificateBlacklisted, leaf)}, {leaf}, host, false},
      {"no error given", TrustPolicy::general({panel.caCertificate()}), {}, {leaf}, host, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.policy.acceptsRefused(c.errors, c.chain, c.host), c.accepted) << c.name;
}

TEST(TrustPolicy, ConfigurationsListNoAuthorityWhileTheDefaultListsNone) {
  const test::TestCa panel("VELDRA Listed Panel CA");
  const test::TestCa bundle("VELDRA Core Bundle CA");
  const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
  ASSERT_TRUE(saved.caCertificates().isEmpty()) << "the platform's roots are looked up on demand";
  EXPECT_TRUE(TrustPolicy::general({panel.caCertificate()}).sslConfiguration().caCertificates().isEmpty());
  EXPECT_TRUE(TrustPolicy::platform({panel.caCertificate()}).sslConfiguration().caCertificates().isEmpty());
  // Once the core's bundle widened the default, the panel's connections list the platform's roots alone.
  trustByDefault({bundle.caCertificate()});
  EXPECT_TRUE(TrustPolicy::general().sslConfiguration().caCertificates().contains(bundle.caCertificate()));
  const QList<QSslCertificate> platform = TrustPolicy::platform({panel.caCertificate()}).sslConfiguration().caCertificates();
  EXPECT_EQ(platform, platformRootCertificates());
  EXPECT_FALSE(platform.contains(panel.caCertificate()));
  QSslConfiguration::setDefaultConfiguration(saved);
}

}  // namespace
}  // namespace veldra
