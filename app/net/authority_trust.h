#pragma once
// Trust in a few named certificate authorities alone, for a client that cannot be given extra
// roots and instead asks about every certificate it refused (the support web view).

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace veldra {

// Whether `chain` (leaf first, as the server presented it) builds to one of `authorities`, is
// valid now and names `host` (a DNS name or an IP address). Only `authorities` are anchors:
// the system's roots and any store of the user's play no part.
bool chainEndsAtAuthority(const QList<QSslCertificate>& chain, const QList<QSslCertificate>& authorities,
                          const QString& host);

}  // namespace veldra
