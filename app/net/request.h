#pragma once
// The application's own HTTP client: a general client (IP-quality lookups), a download
// client (user content: subscriptions, scripts, modules, icon sets) and a release client
// (update packages, always verifying certificates), plus the helpers the download callers
// apply to an answer.

#include <QNetworkReply>
#include <QPointer>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "base/enum_table.h"
#include "base/exceptions.h"
#include "lifetime/lifetime.h"
#include "enum/request_feed.h"
#include "net/http_overrides.h"
#include "net/trust_policy.h"

class QNetworkAccessManager;

namespace veldra {

// Cancels a request; a child is cancelled with its parent. Copies share one state.
class CancelToken {
 public:
  CancelToken();
  void cancel();
  bool isCancelled() const;
  CancelToken child() const;
  // Called once on cancellation (at once when already cancelled), unless the returned
  // handle went first.
  Subscription onCancel(std::function<void()> callback) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct HttpResponse {
  int statusCode = 0;
  QList<QPair<QByteArray, QByteArray>> headers;  // names in lower case
  QByteArray body;
  QUrl url;
  // Every value of a header (case-insensitive name).
  QList<QByteArray> values(const QByteArray& name) const;
  // The one value of a header; none when absent; HttpException when it occurs more than once.
  std::optional<QString> value(const QByteArray& name) const;
  QString text() const { return QString::fromUtf8(body); }
};

// Kinds of failure of the HTTP client.
enum class HttpErrorKind { connectionTimeout, sendTimeout, receiveTimeout, badCertificate, badResponse, cancel, connectionError, unknown };
template <>
struct EnumNames<HttpErrorKind> {
  static constexpr std::array<std::pair<HttpErrorKind, std::string_view>, 8> table{{
      {HttpErrorKind::connectionTimeout, "connectionTimeout"},
      {HttpErrorKind::sendTimeout, "sendTimeout"},
      {HttpErrorKind::receiveTimeout, "receiveTimeout"},
      {HttpErrorKind::badCertificate, "badCertificate"},
      {HttpErrorKind::badResponse, "badResponse"},
      {HttpErrorKind::cancel, "cancel"},
      {HttpErrorKind::connectionError, "connectionError"},
      {HttpErrorKind::unknown, "unknown"},
  }};
};

// The lower failure beneath a client error, as far as the platform tells it.
struct TransportCause {
  enum class Type { tls, timeout, socket, httpProtocol, other };
  Type type = Type::other;
  QString message;  // a socket error's message, e.g. "Failed host lookup: 'host'"
};

class HttpException : public AppException {
 public:
  HttpException(HttpErrorKind kind, QString message, std::optional<HttpResponse> response = std::nullopt,
                std::optional<TransportCause> cause = std::nullopt, QString requestPath = {})
      : AppException(std::move(message)),
        kind_(kind),
        response_(std::move(response)),
        cause_(std::move(cause)),
        requestPath_(std::move(requestPath)) {}
  HttpErrorKind kind() const { return kind_; }
  const std::optional<HttpResponse>& response() const { return response_; }
  const std::optional<TransportCause>& cause() const { return cause_; }
  const QString& requestPath() const { return requestPath_; }
  std::optional<int> statusCode() const {
    return response_ && response_->statusCode > 0 ? std::optional<int>(response_->statusCode) : std::nullopt;
  }
  QString compactText() const override;

 private:
  HttpErrorKind kind_;
  std::optional<HttpResponse> response_;
  std::optional<TransportCause> cause_;
  QString requestPath_;
};

// One request as a call describes it.
struct HttpCall {
  QUrl url;
  QList<QPair<QByteArray, QByteArray>> headers;
  std::optional<CancelToken> cancelToken;
  bool followRedirects = true;
  bool acceptAnyStatus = false;            // every status is an answer
  std::optional<Millis> totalLimit;        // from sending to the last byte
  std::optional<Millis> connectLimit;      // to the response headers
  std::optional<Millis> receiveLimit;      // to the first bytes and between two pieces
  qint64 maxBodyBytes = 0;                 // 0: no cap (a streamed body is not kept)
  QString requestPath;                     // written into a timeout failure; defaults to the URL without query
  bool httpsOnly = false;                  // every address, the first and each redirect's, must be https
  // Streams the body: called for every piece; a throw aborts the request with that failure.
  std::function<void(const HttpResponse& head, const QByteArray& piece)> onPiece;
  // Decides whether a status is an answer when streaming (no body read for the others).
  std::function<bool(int status)> isAnswer;
};

// One request in flight: its reply, and why it was aborted (the first reason wins).
struct HttpCallState {
  QPointer<QNetworkReply> reply;
  std::optional<HttpErrorKind> abortedAs;
  QString abortMessage;
  void abort(HttpErrorKind kind, QString message) {
    if (abortedAs) return;
    abortedAs = kind;
    abortMessage = std::move(message);
    if (reply) reply->abort();
  }
};

// One client: its default headers, proxy rule and certificate rule.
class HttpClient {
 public:
  struct Options {
    QList<QPair<QByteArray, QByteArray>> defaultHeaders;
    std::function<QString(const QUrl&)> findProxy;  // proxy directive per request
    std::function<bool(const QSslCertificate&, const QString& host, int port)> allowBadCertificate;
    std::function<QString()> userAgent;              // set per request when given
    std::function<TrustPolicy()> trust;              // unset: the process default
  };
  explicit HttpClient(Options options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends a GET; redirects are followed by hand (at most 5) so an authorization header never
  // goes to another origin or from https to http. With `httpsOnly` a plain http address, also
  // a redirect's, fails the call before it is requested.
  QCoro::Task<HttpResponse> get(HttpCall call);

 private:
  QCoro::Task<HttpResponse> getOnce(const HttpCall& call, QUrl url, QList<QPair<QByteArray, QByteArray>> headers,
                                    std::shared_ptr<HttpCallState> state);
  QNetworkAccessManager& manager();
  Options options_;
  std::unique_ptr<QNetworkAccessManager> manager_;
};

// A client shaped by the overrides: their proxy rule and their certificate rule.
std::unique_ptr<HttpClient> createHttpClient(std::shared_ptr<const CorvaneHttpOverrides> overrides);

// Address actually requested and the headers taken from its user information.
struct DownloadTarget {
  QList<QPair<QByteArray, QByteArray>> headers;
  QUrl url;
};

// The browser agent that the general and release clients send.
inline constexpr char kBrowserUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36";
inline constexpr Millis kDownloadLimit{20000};
// Largest body a user-content download accepts, and the largest inflated body.
inline constexpr qint64 kMaxDownloadBytes = 64LL * 1024 * 1024;
inline constexpr qint64 kMaxInflatedBytes = 64LL * 1024 * 1024;

// Whether a download may be served over plain http, also through a redirect.
enum class DownloadTransport { anyWeb, httpsOnly };

class Request {
 public:
  Request();
  ~Request();

  HttpClient& generalClient();
  HttpClient& downloadClient();
  // The download client trusting what `trust` says (a panel's own authorities beside the
  // default, for what it serves itself); one client per policy, as a cached connection keeps
  // its first trust.
  HttpClient& downloadClientTrusting(const TrustPolicy& trust);
  HttpClient& releaseClient();

  // Set once by the entry after the overrides are installed; until then downloads go direct.
  void setProxyReader(std::shared_ptr<const HttpStateReader> reader) { proxyReader_ = std::move(reader); }
  // The download client's user agent (the user's global agent, else the package agent).
  void setUserAgentSource(std::function<QString()> source) { userAgent_ = std::move(source); }
  // Certificates the release client trusts beyond the default store (tests, pinned roots).
  void setReleaseCaCertificates(QList<QSslCertificate> certificates) { releaseCas_ = std::move(certificates); }
  const QList<QSslCertificate>& releaseCaCertificates() const { return releaseCas_; }

  QCoro::Task<HttpResponse> getFileResponseForUrl(QString url, DownloadTransport transport = DownloadTransport::anyWeb);
  QCoro::Task<HttpResponse> getTextResponseForUrl(QString url, DownloadTransport transport = DownloadTransport::anyWeb);

  // The update download: see update_package.h.
  QCoro::Task<QString> downloadPanelRelease(CancelToken cancelToken, QString directory, QString fileName,
                                            std::function<void(qint64 received, qint64 total)> onProgress,
                                            QString url);

  QString findProxy(const QUrl& uri) const;

  // Ends the clients and their network threads; a later use makes them anew. The end of the
  // application object calls it for the process-wide instance.
  void endClients();

 private:
  QCoro::Task<HttpResponse> download(QString url, DownloadTransport transport, const char* label);
  HttpClient::Options downloadOptions();
  std::shared_ptr<const HttpStateReader> proxyReader_;
  std::function<QString()> userAgent_;
  QList<QSslCertificate> releaseCas_;
  std::unique_ptr<HttpClient> general_;
  std::unique_ptr<HttpClient> download_;
  std::unique_ptr<HttpClient> release_;
  std::map<QByteArray, std::unique_ptr<HttpClient>> trusting_;  // by the base and the authorities' DER bytes
};

// The process-wide instance, created on first use (UI thread).
Request& request();

// The address to request and the basic authorization from its user information.
DownloadTarget downloadTarget(const QString& url);
// Inflates a gzip or zlib body the server did not label; anything else comes back unchanged.
QByteArray decompressUnlabeled(const QByteArray& bytes, qint64 maxOutput = kMaxInflatedBytes);
// The file name of a "content-disposition" value (the RFC 5987 "filename*" form first).
std::optional<QString> getFileNameForDisposition(const std::optional<QString>& header);
// A URL for logs: scheme, host, port and path only (no user information, query or fragment).
QString redactedUrl(const QUrl& url);


}  // namespace veldra
