/*
 * Carries panel requests over Qt's network stack and turns each outcome into a response or an
 * exception. createZAvedoClient stacks the adapters; ZAvedoHttpClient::send fills in defaults,
 * awaits the adapter's fetch and judges the status, and downloadZAvedoPublic follows redirects on
 * top of send. Time-outs, cancellation, closing and the size cap all abort through the shared
 * InFlight state, whose recorded reason fetch throws once it resumes. Closing is final for both
 * client and adapter.
 */
#include "panel/zavedo_http.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>

#include <qcoro/qcoronetworkreply.h>

#include "panel/zavedo_failure.h"
#include "panel/zavedo_proxy_adapter.h"

namespace veldra {
namespace {

// Qt reports a refused certificate and any other failed handshake under the same code;
// `certificateRefused`, set by the sslErrors handler in fetch, tells them apart.
HttpException zavedoTransportFailure(QNetworkReply* reply, bool certificateRefused) {
  const QString text = reply->errorString();
  using T = TransportCause::Type;
  auto connection = [&](T type) { return HttpException(HttpErrorKind::connectionError, text, std::nullopt, TransportCause{type, text}); };
  switch (reply->error()) {
    case QNetworkReply::SslHandshakeFailedError:
      if (certificateRefused) return HttpException(HttpErrorKind::badCertificate, text);
      return connection(T::tls);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
      return connection(T::timeout);
    case QNetworkReply::OperationCanceledError:
      return HttpException(HttpErrorKind::cancel, QStringLiteral("Request cancelled"));
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
      return connection(T::httpProtocol);
    default:
      return connection(T::socket);
  }
}

// An error of the transfer itself (the connection, its security, the protocol, a body that
// would not decompress), as opposed to the ones Qt derives from an answer's status code.
bool zavedoTransferError(QNetworkReply::NetworkError error) {
  // Qt numbers connection and proxy errors below 200 and status-derived ones above: a closed
  // connection (2) is a transfer error, a 404 (203) is not. The two protocol errors lie above 200
  // and are named separately.
  const int code = int(error);
  return (code > 0 && code < 200) || error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

}  // namespace

struct ZAvedoPlainAdapter::InFlight : HttpCallState {};

ZAvedoPlainAdapter::ZAvedoPlainAdapter(TrustPolicy trust, QString httpProxy)
    : trust_(std::move(trust)), httpProxy_(std::move(httpProxy)), inFlight_(std::make_shared<QList<std::weak_ptr<InFlight>>>()) {}

ZAvedoPlainAdapter::~ZAvedoPlainAdapter() { close(); }

// Created on first use, with the proxy fixed from then on. NoProxy is set explicitly so that an
// application-wide proxy is not picked up, and a proxy URL without a port gets 80.
QNetworkAccessManager& ZAvedoPlainAdapter::manager() {
  if (!manager_) {
    manager_ = std::make_unique<QNetworkAccessManager>();
    manager_->setAutoDeleteReplies(false);
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    if (httpProxy_.isEmpty()) {
      manager_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    } else {
      const QUrl p(httpProxy_, QUrl::StrictMode);
      manager_->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, p.host(), quint16(p.port(80))));
    }
  }
  return *manager_;
}

void ZAvedoPlainAdapter::close() {
  // Set before the loop, so a fetch started in reaction to an abort is refused before it can
  // append to the list being walked.
  closed_ = true;
  for (const auto& weak : *inFlight_) {
    if (auto f = weak.lock()) f->abort(HttpErrorKind::cancel, QStringLiteral("Request cancelled"));
  }
  inFlight_->clear();
}

QCoro::Task<HttpResponse> ZAvedoPlainAdapter::fetch(ZAvedoHttpRequest request) {
  if (closed_) throw HttpException(HttpErrorKind::cancel, QStringLiteral("Request cancelled"));
  if (!httpProxy_.isEmpty()) {
    const QUrl p(httpProxy_, QUrl::StrictMode);
    // Only a plain http URL with a host and no user info is accepted. This runs before manager(),
    // so a bad setting never reaches the network.
    if (!p.isValid() || p.scheme() != QLatin1String("http") || p.host().isEmpty() || !p.userInfo().isEmpty()) {
      throw ZAvedoFormatError(QStringLiteral("Invalid HTTP CONNECT proxy"));
    }
  }
  auto flight = std::make_shared<InFlight>();
  // Finished calls leave expired entries behind; clearing them here keeps the list from growing.
  inFlight_->erase(std::remove_if(inFlight_->begin(), inFlight_->end(), [](const auto& w) { return w.expired(); }),
                   inFlight_->end());
  inFlight_->push_back(flight);
  Subscription cancelled;
  if (request.cancelToken) {
    cancelled = request.cancelToken->onCancel([flight] { flight->abort(HttpErrorKind::cancel, QStringLiteral("Request cancelled")); });
  }
  // If the flight was aborted while subscribing to the token, no request is sent.
  if (flight->abortedAs) throw HttpException(*flight->abortedAs, flight->abortMessage);

  QNetworkRequest req(request.url);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
  req.setSslConfiguration(trust_.sslConfiguration());

  // A request without a body goes out without upload data, except POST, which passes even an empty
  // body.
  QNetworkReply* reply = request.body.isEmpty() && request.method != QLatin1String("POST")
                             ? manager().sendCustomRequest(req, request.method.toLatin1())
                             : manager().sendCustomRequest(req, request.method.toLatin1(), request.body);
  // From here on an abort can reach the running reply.
  flight->reply = reply;
  HttpResponse response;
  response.url = request.url;
  bool certificateRefused = false;
  // Until the connection is up only the connect time-out runs; then the receive time-out,
  // renewed by every piece. The deadline is never renewed.
  std::optional<TimerHandle> idle;
  std::optional<TimerHandle> deadline;
  // These fallbacks matter when fetch is called without ZAvedoHttpClient::send, which fills in
  // both limits.
  const Millis limit = request.receiveTimeout.value_or(Millis(20000));
  const Millis connectLimit = request.connectTimeout.value_or(Millis(8000));
  bool connected = false;
  // Restarts the idle timer: with a 20 s limit, pieces at 15 s and 30 s are both accepted although
  // the whole exchange exceeds 20 s. Only the optional deadline bounds the total.
  auto arm = [&] {
    if (idle) idle->cancel();
    const qint64 ms = limit.count();
    idle = appClock().schedule(limit, [flight, ms] {
      flight->abort(HttpErrorKind::receiveTimeout, QStringLiteral("Receive timeout after %1 ms").arg(ms));
    });
  };
  idle = appClock().schedule(connectLimit, [flight, ms = connectLimit.count()] {
    flight->abort(HttpErrorKind::connectionTimeout, QStringLiteral("Connection timeout after %1 ms").arg(ms));
  });
  if (request.deadline) {
    deadline = appClock().schedule(*request.deadline, [flight, ms = request.deadline->count()] {
      flight->abort(HttpErrorKind::receiveTimeout, QStringLiteral("No complete answer within %1 ms").arg(ms));
    });
  }
  // A TLS connection can emit both encrypted and requestSent; just the first switches from the
  // connect limit to the receive limit.
  auto onConnected = [&] {
    if (connected) return;
    connected = true;
    arm();
  };
  // Qt honours ignoreSslErrors only from within this signal's handler. After a refusal the
  // handshake fails by itself, and the flag shapes the resulting exception.
  QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&, reply](const QList<QSslError>& errors) {
    if (trust_.acceptsRefused(errors, reply->sslConfiguration().peerCertificateChain(), reply->url().host())) {
      reply->ignoreSslErrors(errors);
    } else {
      certificateRefused = true;
    }
  });
  QObject::connect(reply, &QNetworkReply::encrypted, reply, onConnected);
  QObject::connect(reply, &QNetworkReply::requestSent, reply, onConnected);
  auto onHead = [&] {
    // A non-zero status marks the head as taken, so repeated signals do not append the headers
    // twice. While Qt has no status yet, the head is left for a later call.
    if (response.statusCode != 0) return;
    response.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (response.statusCode == 0) return;
    // Names are lowercased, which the lookup of "location" in downloads relies on.
    for (const auto& [k, v] : reply->rawHeaderPairs()) response.headers.push_back({k.toLower(), v});
    connected = true;
    arm();
  };
  auto onData = [&] {
    onHead();
    const QByteArray piece = reply->readAll();
    if (piece.isEmpty() || flight->abortedAs) return;
    arm();
    response.body.append(piece);
    // A body of exactly maxBytes passes: with a cap of 10, pieces of 6 and 4 are kept, while 6 and
    // 5 abort. Zero or less turns the cap off.
    if (request.maxBytes > 0 && response.body.size() > request.maxBytes) {
      flight->abort(HttpErrorKind::unknown, QStringLiteral("Response too large"));
    }
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, onHead);
  QObject::connect(reply, &QNetworkReply::readyRead, reply, onData);
  if (!reply->isFinished()) co_await reply;
  // Collects bytes that arrived with the end of the reply, and the head of an answer without a
  // body.
  if (!flight->abortedAs) onData();
  if (idle) idle->cancel();
  if (deadline) deadline->cancel();
  // The handlers hold references to this coroutine's locals, so they must be cut off before it
  // ends.
  reply->disconnect();
  // Deletion is deferred because this code may be running inside one of the reply's own signals.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });
  flight->reply = nullptr;
  // Tested before the reply's error: an aborted reply reports OperationCanceledError, which would
  // turn a time-out into a cancellation.
  if (flight->abortedAs) throw HttpException(*flight->abortedAs, flight->abortMessage);
  // An answer whose transfer broke off after its head (the connection closed, a body that would
  // not decompress) is no answer: its body is not whole.
  if (reply->error() != QNetworkReply::NoError && (response.statusCode == 0 || zavedoTransferError(reply->error()))) {
    throw zavedoTransportFailure(reply, certificateRefused);
  }
  co_return response;
}

ZAvedoHttpClient::ZAvedoHttpClient(std::unique_ptr<ZAvedoHttpAdapter> adapter, Defaults defaults)
    : adapter_(std::move(adapter)), defaults_(std::move(defaults)) {}

ZAvedoHttpClient::~ZAvedoHttpClient() { close(); }

void ZAvedoHttpClient::close() {
  if (closed_) return;
  closed_ = true;
  adapter_->close();
}

// Caller values win over the defaults, and header names are compared without case, so "user-agent"
// also suppresses the default agent.
QCoro::Task<HttpResponse> ZAvedoHttpClient::send(ZAvedoHttpRequest request, std::function<bool(int)> accept) {
  if (closed_) throw HttpException(HttpErrorKind::cancel, QStringLiteral("Request cancelled"));
  bool hasAgent = false;
  for (const auto& h : request.headers) hasAgent = hasAgent || h.first.toLower() == "user-agent";
  if (!hasAgent) request.headers.push_back({"User-Agent", defaults_.userAgent.toUtf8()});
  if (!request.connectTimeout) request.connectTimeout = defaults_.connectTimeout;
  if (!request.receiveTimeout) request.receiveTimeout = defaults_.receiveTimeout;
  HttpResponse response = co_await adapter_->fetch(std::move(request));
  const bool ok = accept ? accept(response.statusCode) : (response.statusCode >= 200 && response.statusCode <= 299);
  if (!ok) {
    // Copied out first because the arguments below are evaluated in no fixed order and one of them
    // moves the response away.
    const int status = response.statusCode;
    throw HttpException(HttpErrorKind::badResponse, QStringLiteral("The request failed with status %1").arg(status),
                        std::move(response));
  }
  co_return response;
}

QList<QSslCertificate> zavedoTrustedCas(const ZAvedoConfig& config) {
  const QString pem = config.extensionText("trustedCaPem");
  return pem.isEmpty() ? QList<QSslCertificate>{} : QSslCertificate::fromData(pem.toUtf8(), QSsl::Pem);
}

TrustPolicy zavedoTrust(const ZAvedoConfig& config) { return TrustPolicy::platform(zavedoTrustedCas(config)); }

// Without the built-in proxy the plain adapter is used directly; with it, the plain adapter is
// moved inside the proxy adapter.
std::unique_ptr<ZAvedoHttpClient> createZAvedoClient(const ZAvedoConfig& config, std::function<int(int)> pickProxyStart) {
  ZAvedoHttpClient::Defaults d;
  const QString agent = config.userAgentForPlatform();
  if (!agent.isEmpty()) d.userAgent = agent;
  std::unique_ptr<ZAvedoHttpAdapter> adapter =
      std::make_unique<ZAvedoPlainAdapter>(zavedoTrust(config), config.extensionText("httpProxy"));
  const ZAvedoBuiltinProxy proxy = config.builtInProxy();
  bool proxied = false;
  if (proxy.enabled()) {
    // Subscription downloads start at a node of their own choice and keep their own cache.
    const int nodes = int(proxy.nodes.size());
    // Clamped to a valid index: with 3 nodes, a pick of 5 becomes 2. Without a picker the start is
    // node 0 and the shared cache is used.
    const int start = pickProxyStart ? std::clamp(pickProxyStart(nodes), 0, nodes - 1) : 0;
    auto cache = pickProxyStart ? std::make_shared<ZAvedoFallbackCache>() : ZAvedoFallbackCache::shared();
    adapter = std::make_unique<ZAvedoProxyAdapter>(config, std::move(adapter), zavedoCoreRequest(), std::move(cache), start);
    proxied = true;
  }
  auto client = std::make_unique<ZAvedoHttpClient>(std::move(adapter), d);
  // Tells downloadZAvedoPublic that the adapter receives the body check, so it is not repeated
  // there.
  client->setChecksDownloads(proxied);
  return client;
}

QCoro::Task<HttpResponse> downloadZAvedoPublic(ZAvedoHttpClient& client, QUrl uri, ZAvedoDownloadOptions options) {
  const bool adapterChecks = options.validateBody && client.checksDownloads();
  auto isRedirect = [](int s) { return s == 301 || s == 302 || s == 303 || s == 307 || s == 308; };
  QUrl current = uri;
  // Five sends allow four redirects; a fifth redirect answer ends in "Too many redirects".
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Applied on each pass, so a redirect target meets the same check as the first address.
    current = ZAvedoConfig::secureUri(current.toString(QUrl::FullyEncoded));
    ZAvedoHttpRequest r;
    r.url = current;
    r.headers = options.headers;
    r.cancelToken = options.cancelToken;
    r.maxBytes = options.maxBytes;
    if (adapterChecks) r.validateDownload = options.validateBody;
    const bool strict = bool(options.validateBody);
    // Redirects must count as accepted, or send would throw before they could be followed. With a
    // validator only 2xx is otherwise taken; without one a 304, for example, is returned as the
    // answer.
    auto accept = [&isRedirect, strict](int s) { return isRedirect(s) || (s >= 200 && s <= (strict ? 299 : 399)); };
    HttpResponse response;
    try {
      response = co_await client.send(std::move(r), accept);
    } catch (const HttpException& e) {
      // Matches the abort text set in fetch word for word; changing one without the other loses
      // this translation.
      if (e.message() == QLatin1String("Response too large")) throw ZAvedoFormatError(QStringLiteral("Download too large"));
      throw;
    }
    if (isRedirect(response.statusCode)) {
      const auto locations = response.values("location");
      if (locations.size() != 1 || locations.first().trimmed().isEmpty()) {
        throw ZAvedoFormatError(QStringLiteral("Missing redirect location"));
      }
      // Resolving against the current address lets a relative location such as "/b" keep the host.
      current = current.resolved(QUrl(QString::fromUtf8(locations.first()).trimmed()));
      continue;
    }
    if (options.validateBody && !adapterChecks) co_await options.validateBody(response.body);
    co_return response;
  }
  throw ZAvedoFormatError(QStringLiteral("Too many redirects"));
}

}  // namespace veldra
