#include "net/trust_policy.h"

#include <QSet>

#include "net/authority_trust.h"

#include <mutex>

namespace veldra {

namespace {
// The platform's roots, without their doubles.
QList<QSslCertificate> readPlatformRoots() {
  QList<QSslCertificate> out;
  QSet<QSslCertificate> seen;
  for (const QSslCertificate& c : QSslConfiguration::systemCaCertificates()) {
    if (!seen.contains(c)) {
      seen.insert(c);
      out.push_back(c);
    }
  }
  return out;
}

// What a missing or unknown issuer is refused with; any other error stands whatever vouches.
bool onlyUnvouched(const QList<QSslError>& errors) {
  if (errors.isEmpty()) return false;
  for (const QSslError& e : errors) {
    switch (e.error()) {
      case QSslError::UnableToGetIssuerCertificate:
      case QSslError::UnableToGetLocalIssuerCertificate:
      case QSslError::UnableToVerifyFirstCertificate:
      case QSslError::SelfSignedCertificate:
      case QSslError::SelfSignedCertificateInChain:
      case QSslError::CertificateUntrusted:
        break;
      default:
        return false;
    }
  }
  return true;
}
}  // namespace

TrustPolicy TrustPolicy::general(QList<QSslCertificate> authorities) {
  return TrustPolicy(Base::processDefault, std::move(authorities));
}

TrustPolicy TrustPolicy::platform(QList<QSslCertificate> authorities) {
  return TrustPolicy(Base::platformRoots, std::move(authorities));
}

QSslConfiguration TrustPolicy::sslConfiguration() const {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  // A default that lists authorities has the core's bundle in it.
  if (base_ == Base::platformRoots && !config.caCertificates().isEmpty()) config.setCaCertificates(platformRootCertificates());
  return config;
}

bool TrustPolicy::acceptsRefused(const QList<QSslError>& errors, const QList<QSslCertificate>& chain,
                                 const QString& host) const {
  return !authorities_.isEmpty() && onlyUnvouched(errors) && chainEndsAtAuthority(chain, authorities_, host);
}

const QList<QSslCertificate>& platformRootCertificates() {
  // The platform's folders hold most roots twice (one file each and the bundle).
  static const QList<QSslCertificate> roots = readPlatformRoots();
  return roots;
}

void trustByDefault(const QList<QSslCertificate>& certificates) {
  static std::mutex widening;
  std::lock_guard lock(widening);
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  // Only what is not trusted yet: the core's bundle mostly repeats the platform's roots, and
  // each kept copy holds its own parsed certificate for the life of the program. While the
  // default lists none, the roots are read for the comparison alone and not kept.
  const QList<QSslCertificate> listed = config.caCertificates();
  QList<QSslCertificate> fresh;
  {
    const QList<QSslCertificate> known = listed.isEmpty() ? readPlatformRoots() : listed;
    QSet<QSslCertificate> seen(known.begin(), known.end());
    for (const QSslCertificate& c : certificates) {
      if (!seen.contains(c)) {
        seen.insert(c);
        fresh.push_back(c);
      }
    }
  }
  if (fresh.isEmpty()) return;
  config.setCaCertificates((listed.isEmpty() ? platformRootCertificates() : listed) + fresh);
  QSslConfiguration::setDefaultConfiguration(config);
}

}  // namespace veldra
