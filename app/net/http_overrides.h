#pragma once
// How the application's own HTTP traffic is routed and which certificates it accepts:
// through the core's mixed port while the proxy runs (direct to 127.0.0.1 and while
// stopped or suspended), with the user's certificate-checking switch.

#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

#include <qcoro/qcorotask.h>

namespace veldra {

// What a routing or certificate decision reads of the application state, at that moment.
struct HttpStateSnapshot {
  bool isStart = false;
  bool suspend = false;
  int mixedPort = 7890;
  QStringList credentials;  // "user:password", at most one
  bool checkCertificate = true;
};

// The state container's reader, behind an interface so any source of state can be used.
class HttpStateReader {
 public:
  virtual ~HttpStateReader() = default;
  virtual HttpStateSnapshot read() const = 0;
};

// "DIRECT" or "PROXY [credential@]localhost:<mixedPort>".
QString findProxyForReader(const HttpStateReader& reader, const QUrl& uri);
// Logs the refusal or acceptance and answers the opposite of `checkCertificate`.
bool allowBadCertificateForReader(const HttpStateReader& reader, const QSslCertificate& certificate,
                                  const QString& host, int port);

class CorvaneHttpOverrides {
 public:
  explicit CorvaneHttpOverrides(std::shared_ptr<const HttpStateReader> container);
  QString findProxyFor(const QUrl& uri) const { return findProxyForReader(*container_, uri); }
  bool allowBadCertificate(const QSslCertificate& certificate, const QString& host, int port) const {
    return allowBadCertificateForReader(*container_, certificate, host, port);
  }
  std::shared_ptr<const HttpStateReader> reader() const { return container_; }

 private:
  std::shared_ptr<const HttpStateReader> container_;
};

// The process-wide overrides; none until the entry installs them.
void installHttpOverrides(std::shared_ptr<CorvaneHttpOverrides> overrides);
std::shared_ptr<CorvaneHttpOverrides> httpOverrides();

// Adds the PEM certificates of the bundle to the process's default trust store, beside the
// system roots (see trust_policy.h). Never fails: problems are logged ("trustCoreRoots error ...").
QCoro::Task<void> trustCoreRoots(QString bundlePath);
// The bundle path inside the application's assets folder.
QString coreRootsAssetPath(const QString& assetsDir);

// A proxy directive read back: none for "DIRECT" or anything unreadable.
struct ProxyDirective {
  QString host;
  int port = 0;
  QString user;
  QString password;
};
std::optional<ProxyDirective> parseProxyDirective(const QString& directive);

}  // namespace veldra
