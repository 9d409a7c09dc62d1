#include "net/trust_policy.h"

#include <QSet>

#include <mutex>

namespace veldra {

namespace {
// The default as a list: while it lists none, Qt looks the platform's roots up on demand.
QList<QSslCertificate> defaultAuthorities(const QSslConfiguration& config) {
  const QList<QSslCertificate> listed = config.caCertificates();
  return listed.isEmpty() ? platformRootCertificates() : listed;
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
  if (base_ == Base::processDefault) {
    if (!authorities_.isEmpty()) config.setCaCertificates(defaultAuthorities(config) + authorities_);
  } else {
    config.setCaCertificates(platformRootCertificates() + authorities_);
  }
  return config;
}

const QList<QSslCertificate>& platformRootCertificates() {
  // The platform's folders hold most roots twice (one file each and the bundle).
  static const QList<QSslCertificate> roots = [] {
    QList<QSslCertificate> out;
    QSet<QSslCertificate> seen;
    for (const QSslCertificate& c : QSslConfiguration::systemCaCertificates()) {
      if (!seen.contains(c)) {
        seen.insert(c);
        out.push_back(c);
      }
    }
    return out;
  }();
  return roots;
}

void trustByDefault(const QList<QSslCertificate>& certificates) {
  static std::mutex widening;
  std::lock_guard lock(widening);
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  // Only what is not trusted yet: the core's bundle mostly repeats the platform's roots, and
  // each kept copy holds its own parsed certificate for the life of the program.
  QList<QSslCertificate> trusted = defaultAuthorities(config);
  QSet<QSslCertificate> seen(trusted.begin(), trusted.end());
  for (const QSslCertificate& c : certificates) {
    if (!seen.contains(c)) {
      seen.insert(c);
      trusted.push_back(c);
    }
  }
  config.setCaCertificates(trusted);
  QSslConfiguration::setDefaultConfiguration(config);
}

}  // namespace veldra
