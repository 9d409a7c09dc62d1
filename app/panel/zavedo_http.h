#pragma once
// The panel's HTTP client: any method, no automatic redirects, per-request extras that reach
// the adapter, time limits on appClock(), cancellation and a forced close. TLS trusts the
// platform roots plus the configuration's `trustedCaPem`; a bad certificate is always refused.
// Connections are direct unless the configuration names an HTTP CONNECT proxy.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "net/request.h"
#include "net/trust_policy.h"
#include "panel/zavedo_config.h"

class QNetworkAccessManager;

namespace veldra {

inline constexpr qint64 kZAvedoDefaultMaxBytes = 16LL * 1024 * 1024;

struct ZAvedoHttpRequest {
  QString method = QStringLiteral("GET");
  QUrl url;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  std::optional<Millis> connectTimeout;  // until the connection is up (or the answer begins)
  std::optional<Millis> receiveTimeout;  // between pieces of the answer
  std::optional<Millis> deadline;        // the whole exchange, however the answer trickles
  std::optional<CancelToken> cancelToken;
  // Extras read by the adapters.
  qint64 maxBytes = kZAvedoDefaultMaxBytes;  // "zavedoMaxBytes"
  bool probe = false;                        // "zavedoProbe"
  std::function<QCoro::Task<void>(QByteArray)> validateDownload;  // "zavedoValidateDownload"
};

// One way of carrying a request; answers every status (the client judges it).
class ZAvedoHttpAdapter {
 public:
  virtual ~ZAvedoHttpAdapter() = default;
  virtual QCoro::Task<HttpResponse> fetch(ZAvedoHttpRequest request) = 0;
  // Aborts every request in flight ("Request cancelled") and refuses new ones.
  virtual void close() = 0;
};

// The platform adapter over Qt's network stack.
class ZAvedoPlainAdapter : public ZAvedoHttpAdapter {
 public:
  // `httpProxy`: empty for direct connections; otherwise checked on first use.
  ZAvedoPlainAdapter(TrustPolicy trust, QString httpProxy);
  ~ZAvedoPlainAdapter() override;
  QCoro::Task<HttpResponse> fetch(ZAvedoHttpRequest request) override;
  void close() override;

 private:
  QNetworkAccessManager& manager();
  struct InFlight;
  TrustPolicy trust_;
  QString httpProxy_;
  bool closed_ = false;
  std::unique_ptr<QNetworkAccessManager> manager_;
  std::shared_ptr<QList<std::weak_ptr<InFlight>>> inFlight_;
};

class ZAvedoHttpClient {
 public:
  struct Defaults {
    QString userAgent = QStringLiteral("VELDRA");
    Millis connectTimeout{8000};
    Millis sendTimeout{15000};
    Millis receiveTimeout{20000};
  };
  ZAvedoHttpClient(std::unique_ptr<ZAvedoHttpAdapter> adapter, Defaults defaults);
  ~ZAvedoHttpClient();

  // Sends with the defaults filled in; `accept` decides which statuses are answers (default
  // 200 to 299); any other status fails with an HttpException carrying the response.
  QCoro::Task<HttpResponse> send(ZAvedoHttpRequest request, std::function<bool(int)> accept = {});
  ZAvedoHttpAdapter& adapter() { return *adapter_; }
  const Defaults& defaults() const { return defaults_; }
  bool checksDownloads() const { return checksDownloads_; }
  void setChecksDownloads(bool value) { checksDownloads_ = value; }
  void close();
  bool closed() const { return closed_; }

 private:
  std::unique_ptr<ZAvedoHttpAdapter> adapter_;
  Defaults defaults_;
  bool checksDownloads_ = false;
  bool closed_ = false;
};

// The certificates of the configuration's `trustedCaPem`.
QList<QSslCertificate> zavedoTrustedCas(const ZAvedoConfig& config);
// What the panel's own connections trust: the platform's roots plus `trustedCaPem`.
TrustPolicy zavedoTrust(const ZAvedoConfig& config);
// The panel client for a configuration; with the built-in proxy enabled its adapter routes
// through the proxy nodes (`pickProxyStart(nodeCount)` picks the first node of a download).
std::unique_ptr<ZAvedoHttpClient> createZAvedoClient(const ZAvedoConfig& config,
                                                     std::function<int(int)> pickProxyStart = {});

struct ZAvedoDownloadOptions {
  std::optional<CancelToken> cancelToken;
  QList<QPair<QByteArray, QByteArray>> headers;
  qint64 maxBytes = kZAvedoDefaultMaxBytes;
  std::function<QCoro::Task<void>(QByteArray)> validateBody;
};
// A public download: HTTPS on every hop, at most 4 redirects followed by hand, a size cap.
QCoro::Task<HttpResponse> downloadZAvedoPublic(ZAvedoHttpClient& client, QUrl uri, ZAvedoDownloadOptions options);

}  // namespace veldra
