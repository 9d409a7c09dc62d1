#pragma once
// Which certificate authorities a TLS connection of the program accepts.
//
// The process default (QSslConfiguration::defaultConfiguration()) holds the platform's roots
// and, once trustCoreRoots has run at start, the core's bundle beside them. The program's general
// clients (subscriptions, downloads, updates, pictures) trust the default. The panel's own
// connections trust the platform's roots and the panel's `trustedCaPem` only, never the core's
// bundle. Qt stops looking roots up on demand once a configuration lists any authority, so
// every list built here names the platform's roots explicitly.

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace veldra {

class TrustPolicy {
 public:
  enum class Base { processDefault, platformRoots };

  // The process default, with `authorities` beside it.
  static TrustPolicy general(QList<QSslCertificate> authorities = {});
  // The platform's roots alone, with `authorities` beside them.
  static TrustPolicy platform(QList<QSslCertificate> authorities = {});

  Base base() const { return base_; }
  const QList<QSslCertificate>& authorities() const { return authorities_; }
  // The process default's settings with this policy's authorities, read at the call.
  QSslConfiguration sslConfiguration() const;

 private:
  TrustPolicy(Base base, QList<QSslCertificate> authorities) : base_(base), authorities_(std::move(authorities)) {}
  Base base_;
  QList<QSslCertificate> authorities_;
};

// The platform's own roots, read once (the first read takes a few hundred milliseconds).
const QList<QSslCertificate>& platformRootCertificates();

// Widens the process default by those of `certificates` it does not list yet, keeping what it
// trusts already.
void trustByDefault(const QList<QSslCertificate>& certificates);

}  // namespace veldra
