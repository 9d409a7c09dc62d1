/*
 * Decides the proxy and the certificate exceptions for the application's own requests from a state
 * snapshot read afresh for each decision. A process-wide slot, guarded by a mutex, holds the
 * overrides object that forwards to these functions. The directive text built here can be read
 * back by the parser at the end. Separately, a coroutine loads a PEM bundle in a worker and adds
 * it to the default trust.
 */
#include "net/http_overrides.h"

#include <QFile>

#include <mutex>

#include "base/async.h"
#include "base/exceptions.h"
#include "base/common_print.h"
#include "net/trust_policy.h"

namespace veldra {

namespace {
const QStringList kDirectHosts{QStringLiteral("127.0.0.1")};

std::mutex& overridesMutex() {
  static std::mutex m;
  return m;
}
// Touch the slot only with overridesMutex() held.
std::shared_ptr<CorvaneHttpOverrides>& overridesSlot() {
  static std::shared_ptr<CorvaneHttpOverrides> slot;
  return slot;
}
}  // namespace

QString findProxyForReader(const HttpStateReader& reader, const QUrl& uri) {
  // Only this literal address is direct: a URL naming "localhost" still goes through the proxy
  // while it runs.
  if (kDirectHosts.contains(uri.host())) return QStringLiteral("DIRECT");
  // One read serves the whole directive, so the running flag, credential and port belong to the
  // same moment.
  const HttpStateSnapshot state = reader.read();
  if (!state.isStart || state.suspend) return QStringLiteral("DIRECT");
  QString directive = QStringLiteral("PROXY ");
  if (!state.credentials.isEmpty()) directive += state.credentials.first() + u'@';
  return directive + QStringLiteral("localhost:") + QString::number(state.mixedPort);
}

bool allowBadCertificateForReader(const HttpStateReader& reader, const QSslCertificate& certificate,
                                  const QString& host, int port) {
  const bool check = reader.read().checkCertificate;
  logWarning(QStringLiteral("untrusted certificate for %1:%2 issued by %3, check: %4")
                 .arg(host)
                 .arg(port)
                 .arg(certificate.issuerDisplayName())
                 .arg(check ? QStringLiteral("true") : QStringLiteral("false")));
  return !check;
}

CorvaneHttpOverrides::CorvaneHttpOverrides(std::shared_ptr<const HttpStateReader> container)
    : container_(std::move(container)) {}

void installHttpOverrides(std::shared_ptr<CorvaneHttpOverrides> overrides) {
  std::lock_guard lock(overridesMutex());
  overridesSlot() = std::move(overrides);
}

// Returns a shared copy taken under the lock, so the caller's object survives a later install.
std::shared_ptr<CorvaneHttpOverrides> httpOverrides() {
  std::lock_guard lock(overridesMutex());
  return overridesSlot();
}

QString coreRootsAssetPath(const QString& assetsDir) {
  return assetsDir + QStringLiteral("/core/Clash.Meta/component/ca/ca-certificates.crt");
}

QCoro::Task<void> trustCoreRoots(QString bundlePath) {
  try {
    // All in a worker: a full bundle takes hundreds of milliseconds to read, parse and merge
    // with the system's roots (the default configuration is guarded for any thread).
    auto trust = [bundlePath]() {
      QFile file(bundlePath);
      if (!file.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("cannot read ") + bundlePath);
      const QByteArray pem = file.readAll();
      // A blank bundle is skipped without a log line, while text holding no certificate throws.
      if (pem.trimmed().isEmpty()) return;
      const auto certificates = QSslCertificate::fromData(pem, QSsl::Pem);
      if (certificates.isEmpty()) throw AppException(QStringLiteral("no readable certificates in the bundle"));
      trustByDefault(certificates);
    };
    co_await runInWorker(std::move(trust));
  } catch (const std::exception& e) {
    logWarning(QStringLiteral("trustCoreRoots error ") + compactError(e));
  }
}

std::optional<ProxyDirective> parseProxyDirective(const QString& directive) {
  if (!directive.startsWith(QStringLiteral("PROXY "))) return std::nullopt;
  QString rest = directive.mid(6).trimmed();
  ProxyDirective out;
  // The last '@' ends the credential and the first ':' inside it ends the user. "PROXY
  // user:p@s:1@localhost:7890" gives user "user", password "p@s:1", host "localhost" and port
  // 7890.
  const qsizetype at = rest.lastIndexOf(u'@');
  if (at >= 0) {
    const QString credential = rest.left(at);
    rest = rest.mid(at + 1);
    const qsizetype colon = credential.indexOf(u':');
    out.user = colon < 0 ? credential : credential.left(colon);
    out.password = colon < 0 ? QString() : credential.mid(colon + 1);
  }
  const qsizetype colon = rest.lastIndexOf(u':');
  // Refuses both a missing port separator (-1) and an empty host (0).
  if (colon <= 0) return std::nullopt;
  bool ok = false;
  out.host = rest.left(colon);
  out.port = rest.mid(colon + 1).toInt(&ok);
  if (!ok || out.port <= 0 || out.port > 65535) return std::nullopt;
  return out;
}

}  // namespace veldra
