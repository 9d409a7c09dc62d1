#pragma once
// Which certificate authorities a TLS connection of the program accepts.
//
// The process default (QSslConfiguration::defaultConfiguration()) trusts the platform's roots
// and, once trustCoreRoots has run at start, what the core's bundle adds to them. The program's
// general clients (subscriptions, downloads, updates, pictures) trust the default. The panel's
// own connections trust the platform's roots and the panel's `trustedCaPem` only, never the
// core's bundle.
//
// While a configuration lists no authority, Qt looks the platform's roots up on demand, one
// file per handshake; a list holds every root parsed twice for the life of the program. So a
// policy's own authorities are never listed: the connection is made against the platform's
// roots, and a chain they refuse is checked against the authorities alone (acceptsRefused).

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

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
  // The process default's settings with this policy's base, read at the call.
  QSslConfiguration sslConfiguration() const;
  // Whether a handshake refused with `errors` is to go on all the same: the errors only say
  // that no trusted root vouches for the chain, and `chain` (leaf first) builds to one of this
  // policy's authorities, is valid now and names `host`.
  bool acceptsRefused(const QList<QSslError>& errors, const QList<QSslCertificate>& chain, const QString& host) const;

 private:
  TrustPolicy(Base base, QList<QSslCertificate> authorities) : base_(base), authorities_(std::move(authorities)) {}
  Base base_;
  QList<QSslCertificate> authorities_;
};

// The platform's own roots, read once (the first read takes a few hundred milliseconds) and
// kept: only for a list that must name them beside others.
const QList<QSslCertificate>& platformRootCertificates();

// Widens the process default by those of `certificates` it does not trust yet, keeping what it
// trusts already; when none is new, the default is left as it is (still looked up on demand).
void trustByDefault(const QList<QSslCertificate>& certificates);

}  // namespace veldra
