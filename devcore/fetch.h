#pragma once
// HTTP requests the core makes itself (provider downloads, delay tests, probes), always
// through the direct outbound: never through a proxy, not even its own mixed port.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QSslCertificate>
#include <QUrl>

#include <functional>

namespace veldra::devcore {

struct FetchResult {
  int status = 0;  // 0: no HTTP answer
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  QString error;  // empty when an HTTP answer came
  bool timedOut = false;
  qint64 elapsedMs = 0;  // until the answer's head arrived (or the failure)
  QByteArray header(const QByteArray& name) const;
};

struct FetchOptions {
  int timeoutMs = 30000;
  bool followRedirects = true;
  qint64 maxBytes = 64 << 20;
  QByteArray method = "GET";
  QList<QPair<QByteArray, QByteArray>> headers;  // sent as given; a "User-Agent" replaces the core's
  QByteArray body;
  QList<QSslCertificate> extraCaCertificates;  // trusted beside the system's
};

// Sends the request to `url` (GET unless the options say otherwise); `done` runs once on `context`'s thread, never when `context` is gone.
void fetchDirect(QObject* context, const QUrl& url, FetchOptions options, std::function<void(FetchResult)> done);

}  // namespace veldra::devcore
