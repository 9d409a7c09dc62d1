/*
 * Performs HTTP GETs on top of QNetworkAccessManager and prepares the data around them:
 * cancellation, proxies, trust, credentials in addresses, unlabelled compression and file names
 * from headers. HttpClient::get sets the limits that span the whole call and loops over redirects;
 * getOnce runs a single hop and turns Qt's signals, timers and aborts into a response or an
 * HttpException. Both share one HttpCallState, through which a timer or a cancel token ends the
 * running hop. Request owns the long-lived clients, builds them on first use and drops them when
 * the application object ends.
 */
#include "net/request.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QSslError>
#include <QStringDecoder>

#include <map>

#include <qcoro/qcoronetworkreply.h>
#include <zlib.h>

#include "base/app_path.h"
#include "base/local_config_encryption.h"
#include "base/common_print.h"
#include "base/text_utils.h"

namespace veldra {

// ---- cancellation ----------------------------------------------------------------------

struct CancelToken::State {
  bool cancelled = false;
  int nextId = 0;
  // Ordered by id, so callbacks run in the order they were registered and a subscription can
  // remove its own.
  std::map<int, std::function<void()>> callbacks;
  Subscription parent;  // a child's link to its parent, ended with the child
};

// Copies of a token share this state, so cancelling one copy cancels them all.
CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::cancel() {
  if (state_->cancelled) return;
  // The flag is set before the callbacks run: one that asks isCancelled() sees true, and one that
  // registers another callback has it run at once.
  state_->cancelled = true;
  // The callbacks are moved out first, because one of them may add or remove registrations, which
  // would disturb the loop over the live map.
  auto callbacks = std::move(state_->callbacks);
  state_->callbacks.clear();
  for (auto& [id, cb] : callbacks) cb();
}

bool CancelToken::isCancelled() const { return state_->cancelled; }

// The link goes one way: cancelling the parent cancels the child, while cancelling the child
// leaves the parent running. A child of a cancelled parent starts out cancelled, since onCancel
// then runs its callback at once.
CancelToken CancelToken::child() const {
  CancelToken child;
  // A weak pointer, so that the parent's callback list does not keep a finished child alive.
  std::weak_ptr<State> weak = child.state_;
  child.state_->parent = onCancel([weak] {
    if (auto s = weak.lock()) {
      CancelToken target;
      // A token is only a handle, so this temporary one takes over the child's state in order to
      // call cancel() on it.
      target.state_ = s;
      target.cancel();
    }
  });
  return child;
}

Subscription CancelToken::onCancel(std::function<void()> callback) const {
  if (state_->cancelled) {
    callback();
    return {};
  }
  const int id = state_->nextId++;
  state_->callbacks.emplace(id, std::move(callback));
  // The weak pointer lets the subscription end after the token's state is gone, and avoids a cycle
  // when a child's state holds a subscription.
  return Subscription([weak = std::weak_ptr<State>(state_), id] {
    if (auto state = weak.lock()) state->callbacks.erase(id);
  });
}

// ---- responses and failures ------------------------------------------------------------

QList<QByteArray> HttpResponse::values(const QByteArray& name) const {
  QList<QByteArray> out;
  // getOnce stores header names in lower case, so lowering the requested name makes the lookup
  // ignore case.
  const QByteArray lower = name.toLower();
  for (const auto& [k, v] : headers) {
    if (k == lower) out.push_back(v);
  }
  return out;
}

// For headers that make sense once: none when missing, an exception carrying the whole response
// when repeated. Use values() where repeats are expected.
std::optional<QString> HttpResponse::value(const QByteArray& name) const {
  const auto all = values(name);
  if (all.isEmpty()) return std::nullopt;
  if (all.size() > 1) {
    throw HttpException(HttpErrorKind::unknown,
                        QStringLiteral("More than one value for the header ") + QString::fromLatin1(name), *this);
  }
  return QString::fromLatin1(all.first());
}

QString HttpException::compactText() const {
  return compactHttpFailure(QStringLiteral("HttpException"), wireNameQ(kind_), statusCode());
}

// Keeps scheme, host, port and path. Passwords and tokens usually sit in the dropped parts, so the
// result can go into messages.
QString redactedUrl(const QUrl& url) {
  return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

// ---- one client ------------------------------------------------------------------------

namespace {

class DirectiveProxyFactory : public QNetworkProxyFactory {
 public:
  explicit DirectiveProxyFactory(std::function<QString(const QUrl&)> find) : find_(std::move(find)) {}
  // The directive is looked up for each query, so a changed proxy setting applies without building
  // a new client.
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    if (!find_) return {QNetworkProxy(QNetworkProxy::NoProxy)};
    const auto directive = parseProxyDirective(find_(query.url()));
    // A directive that yields no proxy means a direct connection.
    if (!directive) return {QNetworkProxy(QNetworkProxy::NoProxy)};
    return {QNetworkProxy(QNetworkProxy::HttpProxy, directive->host, quint16(directive->port), directive->user,
                          directive->password)};
  }

 private:
  std::function<QString(const QUrl&)> find_;
};

bool isRedirect(int status) {
  // 300 and 304 are left out: they are handled by the ordinary status check in get().
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
  // Missing ports are filled with the scheme's default, so an https address without a port and one
  // with 443 are the same origin. The scheme counts too: http and https on one host differ.
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// The errors Qt derives from an answer's status (4xx and 5xx) rather than from the transfer.
bool isStatusError(QNetworkReply::NetworkError error) {
  // Qt numbers content and server errors in two blocks, which are tested as ranges. Its code for
  // status 407 lies in the proxy block and is therefore named by itself.
  const int code = int(error);
  return (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError) ||
         (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError) ||
         error == QNetworkReply::ProxyAuthenticationRequiredError;
}

// The body length an answer's head promises, as it arrives on the wire: none for answers
// without a body, for encoded bodies (Qt hands them over inflated) and without a length.
std::optional<qint64> declaredBodyLength(const HttpResponse& response) {
  const int status = response.statusCode;
  if (status < 200 || status == 204 || status == 304) return std::nullopt;
  const auto lengths = response.values("content-length");
  // With several lengths or a transfer encoding, the number does not reliably tell how many bytes
  // will come, so no length is promised.
  if (lengths.size() != 1 || !response.values("transfer-encoding").isEmpty()) return std::nullopt;
  for (const QByteArray& encoding : response.values("content-encoding")) {
    if (encoding.trimmed().toLower() != "identity") return std::nullopt;
  }
  bool ok = false;
  const qint64 length = lengths.first().trimmed().toLongLong(&ok);
  if (!ok || length < 0) return std::nullopt;
  return length;
}

// A reply's failure as a client error, when the reply carries no complete HTTP answer.
HttpException transportFailure(QNetworkReply* reply, bool certificateRefused, const QString& path) {
  const auto err = reply->error();
  const QString text = reply->errorString();
  using T = TransportCause::Type;
  auto connection = [&](T type, QString message) {
    return HttpException(HttpErrorKind::connectionError, text, std::nullopt, TransportCause{type, std::move(message)}, path);
  };
  switch (err) {
    case QNetworkReply::HostNotFoundError:
      return connection(T::socket, QStringLiteral("Failed host lookup: '%1'").arg(reply->url().host()));
    case QNetworkReply::ProxyNotFoundError:
      return connection(T::socket, QStringLiteral("Failed host lookup: proxy"));
    case QNetworkReply::SslHandshakeFailedError:
      // Qt reports one error for every failed handshake; the flag set in the sslErrors handler
      // tells a refused certificate from other TLS trouble.
      if (certificateRefused) return HttpException(HttpErrorKind::badCertificate, text, std::nullopt, std::nullopt, path);
      return connection(T::tls, text);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
      return connection(T::timeout, text);
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
      return connection(T::socket, text);
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
      return connection(T::httpProtocol, text);
    case QNetworkReply::OperationCanceledError:
      // getOnce deals with its own aborts before calling this function, so what arrives here was
      // cancelled by other means.
      return HttpException(HttpErrorKind::cancel, text, std::nullopt, std::nullopt, path);
    default:
      return HttpException(HttpErrorKind::unknown, text, std::nullopt, std::nullopt, path);
  }
}

}  // namespace


HttpClient::HttpClient(Options options) : options_(std::move(options)) {}
HttpClient::~HttpClient() = default;

// Built on first use, so the manager belongs to the thread that makes the first request; later
// calls must come from that same thread.
QNetworkAccessManager& HttpClient::manager() {
  if (!manager_) {
    manager_ = std::make_unique<QNetworkAccessManager>();
    // The manager takes ownership of the factory.
    manager_->setProxyFactory(new DirectiveProxyFactory(options_.findProxy));
    // getOnce still reads the reply after it has finished and then deletes it itself.
    manager_->setAutoDeleteReplies(false);
  }
  return *manager_;
}

QCoro::Task<HttpResponse> HttpClient::get(HttpCall call) {
  if (call.requestPath.isEmpty()) call.requestPath = redactedUrl(call.url);
  // Shared by the timer, the cancel callback and each hop, so an abort reaches whichever request
  // is running, and the total limit covers the redirects together rather than one by one.
  auto state = std::make_shared<HttpCallState>();
  std::optional<TimerHandle> total;
  Subscription cancelled;
  if (call.totalLimit) {
    const qint64 ms = call.totalLimit->count();
    total = appClock().schedule(*call.totalLimit, [state, ms] {
      state->abort(HttpErrorKind::receiveTimeout, QStringLiteral("Receive timeout after %1 ms").arg(ms));
    });
  }
  if (call.cancelToken) {
    cancelled = call.cancelToken->onCancel(
        [state] { state->abort(HttpErrorKind::cancel, QStringLiteral("The request was cancelled")); });
  }
  // Cancels the timer on every way out, exceptions included, so that it does not fire for a call
  // that is over.
  struct Cleanup {
    std::optional<TimerHandle>& total;
    ~Cleanup() {
      if (total) total->cancel();
    }
  } cleanup{total};

  QList<QPair<QByteArray, QByteArray>> headers = options_.defaultHeaders;
  for (const auto& h : call.headers) {
    // A header of the call replaces the default of the same name whatever its case: "user-agent"
    // displaces "User-Agent". For the same reason the last of two equal names within the call
    // wins.
    headers.erase(std::remove_if(headers.begin(), headers.end(),
                                 [&](const auto& d) { return d.first.toLower() == h.first.toLower(); }),
                  headers.end());
    headers.push_back(h);
  }
  QUrl url = call.url;
  // Checked before the first connection, so nothing is sent in plain text; redirect targets get
  // the same check below.
  if (call.httpsOnly && url.scheme().toLower() != QLatin1String("https")) {
    const QString message = QStringLiteral("Refused a plain http address: ") + redactedUrl(url);
    throw HttpException(HttpErrorKind::connectionError, message, std::nullopt,
                        TransportCause{TransportCause::Type::httpProtocol, message}, call.requestPath);
  }
  for (int hop = 0;; ++hop) {
    HttpResponse response = co_await getOnce(call, url, headers, state);
    if (call.followRedirects && isRedirect(response.statusCode)) {
      const auto locations = response.values("location");
      // A redirect status without a location cannot be followed and falls through to the status
      // check.
      if (!locations.isEmpty()) {
        // hop starts at 0, so five redirects are followed; a redirect in the sixth answer (hop 5)
        // fails.
        if (hop >= 5) {
          throw HttpException(HttpErrorKind::connectionError, QStringLiteral("Redirect limit exceeded"), response,
                              TransportCause{TransportCause::Type::httpProtocol, QStringLiteral("Redirect limit exceeded")},
                              call.requestPath);
        }
        // Relative locations are resolved against the current hop's address, not the first one.
        const QUrl next = url.resolved(QUrl(QString::fromUtf8(locations.first()).trimmed()));
        // Only web addresses are followed: a file:// or data: target would read local data,
        // and a file://host/share one would connect to that host with the user's credentials.
        const QString scheme = next.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
          const QString message = QStringLiteral("Refused a redirect to a non-web address (%1)")
                                      .arg(scheme.isEmpty() ? QStringLiteral("no scheme") : scheme);
          throw HttpException(HttpErrorKind::connectionError, message, response,
                              TransportCause{TransportCause::Type::httpProtocol, message}, call.requestPath);
        }
        if (call.httpsOnly && scheme != QLatin1String("https")) {
          const QString message = QStringLiteral("Refused a redirect from https to plain http: ") + redactedUrl(next);
          throw HttpException(HttpErrorKind::connectionError, message, response,
                              TransportCause{TransportCause::Type::httpProtocol, message}, call.requestPath);
        }
        // Credentials stay with their origin and never travel from https to plain http.
        if (!sameOrigin(url, next) ||
            (url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))) {
          // The list carries over to later hops, so a removed credential is not sent again even if
          // a later redirect leads back to the first origin.
          headers.erase(std::remove_if(headers.begin(), headers.end(),
                                       [](const auto& h) { return h.first.toLower() == "authorization"; }),
                        headers.end());
        }
        url = next;
        continue;
      }
    }
    const bool success = response.statusCode >= 200 && response.statusCode <= 299;
    // The same rule as in onHead of getOnce, which uses it to decide whether to keep the body.
    // Change both together, or an accepted answer could arrive without its body.
    const bool answer = call.acceptAnyStatus || success || (call.isAnswer && call.isAnswer(response.statusCode));
    if (!answer) {
      // The attached response has status and headers but an empty body, because getOnce does not
      // deliver the body of a refused status.
      throw HttpException(HttpErrorKind::badResponse,
                          QStringLiteral("The request failed with status %1").arg(response.statusCode), response,
                          std::nullopt, call.requestPath);
    }
    co_return response;
  }
}

QCoro::Task<HttpResponse> HttpClient::getOnce(const HttpCall& call, QUrl url,
                                              QList<QPair<QByteArray, QByteArray>> headers,
                                              std::shared_ptr<HttpCallState> state) {
  // An abort can fall between two hops, when there is no reply to stop; this check keeps the next
  // request from starting.
  if (state->abortedAs) throw HttpException(*state->abortedAs, state->abortMessage, std::nullopt, std::nullopt, call.requestPath);
  QNetworkRequest req(url);
  // Qt would otherwise follow redirects by itself and bypass the limit, scheme and credential
  // rules in get().
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  for (const auto& [name, value] : headers) req.setRawHeader(name, value);
  // Set after the header list, so the client's user agent replaces one given in the headers. It is
  // asked for on each hop and may change between requests.
  if (options_.userAgent) req.setHeader(QNetworkRequest::UserAgentHeader, options_.userAgent());
  // Read once per hop, so the TLS configuration and the sslErrors handler judge by the same
  // policy.
  const std::optional<TrustPolicy> trust = options_.trust ? std::optional(options_.trust()) : std::nullopt;
  if (trust) req.setSslConfiguration(trust->sslConfiguration());

  QNetworkReply* reply = manager().get(req);
  state->reply = reply;
  HttpResponse response;
  response.url = url;
  bool certificateRefused = false;
  bool deliver = true;      // the body belongs to the answer
  bool skipBody = false;    // a status that is no answer while streaming
  std::exception_ptr pieceFailure;
  qint64 received = 0;      // body bytes of the answer, kept or streamed
  std::optional<TimerHandle> idle;
  // Restarts the single idle timer, cancelling the previous one. The callback captures the shared
  // state and nothing of this frame, so it stays valid on its own.
  auto arm = [&](HttpErrorKind kind, Millis limit) {
    if (idle) idle->cancel();
    const qint64 ms = limit.count();
    idle = appClock().schedule(limit, [state, kind, ms] {
      state->abort(kind, kind == HttpErrorKind::connectionTimeout
                             ? QStringLiteral("Connection timeout after %1 ms").arg(ms)
                             : QStringLiteral("Receive timeout after %1 ms").arg(ms));
    });
  };
  // Until the head arrives the connect limit counts, or the receive limit when there is none.
  // onHead then switches to the receive limit or stops the timer.
  if (call.connectLimit) arm(HttpErrorKind::connectionTimeout, *call.connectLimit);
  else if (call.receiveLimit) arm(HttpErrorKind::receiveTimeout, *call.receiveLimit);

  // Only these connections are dropped at the end: the reply's own (the abort that reaches the
  // network thread among them) must stay, as an abort may finish the reply before it sends on.
  std::vector<QMetaObject::Connection> ours;
  ours.push_back(QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&, reply](const QList<QSslError>& errors) {
    // The trust policy is asked first; the general callback decides only about what the policy
    // does not accept.
    if (trust && trust->acceptsRefused(errors, reply->sslConfiguration().peerCertificateChain(), reply->url().host())) {
      reply->ignoreSslErrors(errors);
      return;
    }
    QSslCertificate certificate;
    // The callback takes one certificate, so the first error that carries one supplies it; without
    // one it gets a null certificate.
    for (const auto& e : errors) {
      if (!e.certificate().isNull()) {
        certificate = e.certificate();
        break;
      }
    }
    const bool allow = options_.allowBadCertificate &&
                       options_.allowBadCertificate(certificate, reply->url().host(), reply->url().port(443));
    // Errors can be ignored only while this signal is being handled; otherwise the handshake fails
    // and the flag explains why.
    if (allow) reply->ignoreSslErrors(errors);
    else certificateRefused = true;
  }));
  auto onHead = [&] {
    // Called on metadata, on each piece of data and at the end, but it does its work once: a
    // status of 0 means no head has been read yet.
    if (response.statusCode != 0) return;
    response.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (response.statusCode == 0) return;
    for (const auto& [k, v] : reply->rawHeaderPairs()) response.headers.push_back({k.toLower(), v});
    const bool redirect = call.followRedirects && isRedirect(response.statusCode) && !response.values("location").isEmpty();
    const bool success = response.statusCode >= 200 && response.statusCode <= 299;
    const bool answer = call.acceptAnyStatus || success || (call.isAnswer && call.isAnswer(response.statusCode));
    // A redirect's body is dropped even with acceptAnyStatus, since get() moves on to the next
    // address.
    deliver = !redirect && answer;
    if (call.receiveLimit) arm(HttpErrorKind::receiveTimeout, *call.receiveLimit);
    else if (idle) idle->cancel();
    if (call.onPiece && !deliver) {
      // Set before the abort, which may resume the coroutine at once; the flag tells it that this
      // cancellation is no failure. get() then judges the status.
      skipBody = true;
      reply->abort();
    }
  };
  // Aborting a reply finishes it at once, and that can end this coroutine and free its
  // frame inside the abort; a handler checks its watch on the frame after it.
  const Lifetime frame;
  auto onData = [&, frameAlive = frame.watch()] {
    onHead();
    if (!frameAlive) return;
    // Read even when the piece is then dropped, so that unwanted data does not pile up in the
    // reply.
    const QByteArray piece = reply->readAll();
    if (piece.isEmpty() || !deliver || pieceFailure || state->abortedAs) return;
    received += piece.size();
    // Each piece restarts the timer, so the receive limit bounds the silence between pieces and
    // not the whole transfer.
    if (call.receiveLimit) arm(HttpErrorKind::receiveTimeout, *call.receiveLimit);
    if (call.onPiece) {
      try {
        call.onPiece(response, piece);
      } catch (...) {
        // An exception must not travel through Qt's signal code, so it is kept and rethrown once
        // the wait has ended.
        pieceFailure = std::current_exception();
        reply->abort();
      }
      return;
    }
    response.body.append(piece);
    // A limit of 0 or less means none. The limit itself is still accepted: with 1000, a body of
    // 1000 bytes passes and one of 1001 is aborted.
    if (call.maxBodyBytes > 0 && response.body.size() > call.maxBodyBytes) {
      pieceFailure = std::make_exception_ptr(HttpException(
          HttpErrorKind::unknown, QStringLiteral("Response body is larger than %1 bytes").arg(call.maxBodyBytes),
          std::nullopt, std::nullopt, call.requestPath));
      reply->abort();
    }
  };
  ours.push_back(QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, onHead));
  ours.push_back(QObject::connect(reply, &QNetworkReply::readyRead, reply, onData));

  if (!reply->isFinished()) co_await reply;
  // Collects data that was not signalled yet and reads the head of an answer without a body. It is
  // skipped after an abort of our own, and may itself set pieceFailure, which is tested below.
  if (!pieceFailure && !state->abortedAs && !skipBody) onData();
  if (idle) idle->cancel();
  // The handlers refer to locals of this frame, so they must be gone before the coroutine returns
  // or throws.
  for (const auto& connection : ours) QObject::disconnect(connection);
  const auto error = reply->error();
  // Deletion is deferred because this code may be running inside one of the reply's own signals.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });
  // From here on a late timer or cancel finds no reply to abort.
  state->reply = nullptr;

  // The order of these checks matters: an abort of our own shows up in the reply as a
  // cancellation, so the real reason has to be reported before the reply's error is looked at.
  if (pieceFailure) std::rethrow_exception(pieceFailure);
  if (state->abortedAs) throw HttpException(*state->abortedAs, state->abortMessage, std::nullopt, std::nullopt, call.requestPath);
  if (skipBody) co_return response;
  // Qt reports a status of 400 and above as an error of its own; any other error after the
  // head means the body was cut (short of its length, a chunked stream ended, a reset).
  if (error != QNetworkReply::NoError && (response.statusCode == 0 || !isStatusError(error))) {
    throw transportFailure(reply, certificateRefused, call.requestPath);
  }
  // Qt 6.4 now and then finishes a reply whose connection closed mid-body without an error.
  if (deliver) {
    // With 1000 bytes declared and 600 received this throws, so a shortened file does not pass for
    // a complete one. A dropped body is not counted and therefore not checked.
    if (const auto expected = declaredBodyLength(response); expected && received < *expected) {
      const QString message = QStringLiteral("The connection closed after %1 of %2 body bytes").arg(received).arg(*expected);
      throw HttpException(HttpErrorKind::connectionError, message, std::nullopt,
                          TransportCause{TransportCause::Type::socket, message}, call.requestPath);
    }
  }
  co_return response;
}

std::unique_ptr<HttpClient> createHttpClient(std::shared_ptr<const CorvaneHttpOverrides> overrides) {
  // The lambdas share ownership of the overrides, which thus live as long as the client does.
  HttpClient::Options o;
  o.findProxy = [overrides](const QUrl& uri) { return overrides->findProxyFor(uri); };
  o.allowBadCertificate = [overrides](const QSslCertificate& c, const QString& host, int port) {
    return overrides->allowBadCertificate(c, host, port);
  };
  return std::make_unique<HttpClient>(std::move(o));
}

// ---- the application's instance --------------------------------------------------------

Request::Request() = default;
Request::~Request() = default;

// References handed out by the client getters are invalid after this. The next getter call builds
// a new client.
void Request::endClients() {
  general_.reset();
  download_.reset();
  release_.reset();
  trusting_.clear();
}

HttpClient& Request::generalClient() {
  if (!general_) {
    HttpClient::Options o;
    o.defaultHeaders = {{"User-Agent", kBrowserUserAgent}};
    o.findProxy = [](const QUrl& uri) {
      // Looked up on each request, so overrides installed or replaced later apply to the existing
      // client. Without overrides the connection is direct and bad certificates are refused.
      auto overrides = httpOverrides();
      return overrides ? overrides->findProxyFor(uri) : QStringLiteral("DIRECT");
    };
    o.allowBadCertificate = [](const QSslCertificate& c, const QString& host, int port) {
      auto overrides = httpOverrides();
      return overrides && overrides->allowBadCertificate(c, host, port);
    };
    general_ = std::make_unique<HttpClient>(std::move(o));
  }
  return *general_;
}

HttpClient::Options Request::downloadOptions() {
  HttpClient::Options o;
  // Captures this, which holds because the clients built from these options are members of this
  // object.
  o.findProxy = [this](const QUrl& uri) { return findProxy(uri); };
  o.allowBadCertificate = [](const QSslCertificate& c, const QString& host, int port) {
    auto overrides = httpOverrides();
    return overrides && overrides->allowBadCertificate(c, host, port);
  };
  o.userAgent = [this] {
    return userAgent_ ? userAgent_() : packageUserAgent(QCoreApplication::applicationVersion());
  };
  return o;
}

HttpClient& Request::downloadClient() {
  if (!download_) download_ = std::make_unique<HttpClient>(downloadOptions());
  return *download_;
}

// A separate client per policy keeps a connection opened under one trust from being reused under
// another. The default policy without extra authorities uses the common download client.
HttpClient& Request::downloadClientTrusting(const TrustPolicy& trust) {
  if (trust.base() == TrustPolicy::Base::processDefault && trust.authorities().isEmpty()) return downloadClient();
  // The key is one byte for the base followed by the DER form of each authority. Order counts: the
  // same authorities in another order get their own client.
  QByteArray key(1, char(trust.base()));
  for (const QSslCertificate& authority : trust.authorities()) key += authority.toDer();
  std::unique_ptr<HttpClient>& client = trusting_[key];
  if (!client) {
    HttpClient::Options o = downloadOptions();
    o.trust = [trust] { return trust; };
    client = std::make_unique<HttpClient>(std::move(o));
  }
  return *client;
}

HttpClient& Request::releaseClient() {
  if (!release_) {
    HttpClient::Options o;
    o.defaultHeaders = {{"User-Agent", kBrowserUserAgent}};
    o.findProxy = [this](const QUrl& uri) { return findProxy(uri); };
    // Update packages are always verified, whatever the user's certificate setting.
    o.allowBadCertificate = [](const QSslCertificate&, const QString&, int) { return false; };
    // The authorities are read again on each hop, so a change of releaseCas_ applies to the
    // existing client.
    o.trust = [this] { return TrustPolicy::general(releaseCas_); };
    release_ = std::make_unique<HttpClient>(std::move(o));
  }
  return *release_;
}

QString Request::findProxy(const QUrl& uri) const {
  if (!proxyReader_) return QStringLiteral("DIRECT");
  return findProxyForReader(*proxyReader_, uri);
}

// The label is kept as a plain pointer across the wait, so it has to be a string literal or live
// as long.
QCoro::Task<HttpResponse> Request::download(QString url, DownloadTransport transport, const char* label) {
  std::exception_ptr failure;
  try {
    // Inside the try block, so an address that cannot be parsed is logged like a failed transfer.
    const DownloadTarget target = downloadTarget(url);
    HttpCall call;
    call.url = target.url;
    call.headers = target.headers;
    call.cancelToken = CancelToken();
    call.totalLimit = kDownloadLimit;
    call.maxBodyBytes = kMaxDownloadBytes;
    call.requestPath = url;
    call.httpsOnly = transport == DownloadTransport::httpsOnly;
    auto result = co_await downloadClient().get(std::move(call));
    co_return result;
  } catch (...) {
    failure = std::current_exception();
  }
  logWarning(QString::fromLatin1(label) + QStringLiteral(" error ") + compactError(failure));
  // The caller gets the original exception, with its type and details; the log line is an
  // addition, not a replacement.
  std::rethrow_exception(failure);
}

QCoro::Task<HttpResponse> Request::getFileResponseForUrl(QString url, DownloadTransport transport) {
  return download(std::move(url), transport, "getFileResponseForUrl");
}

QCoro::Task<HttpResponse> Request::getTextResponseForUrl(QString url, DownloadTransport transport) {
  return download(std::move(url), transport, "getTextResponseForUrl");
}

namespace {
// qAddPostRoutine takes a plain function without arguments, hence this wrapper.
void endProcessClients() { request().endClients(); }
}  // namespace

Request& request() {
  static Request instance;
  // Ended with the static after the application object, a client's network thread closed its
  // cached TLS connections against an application already gone, racing its destruction.
  static const bool endsWithApplication = [] {
    // Post routines run while the application object is being destroyed. The static around it
    // registers this one a single time, on the first call of request().
    qAddPostRoutine(endProcessClients);
    return true;
  }();
  (void)endsWithApplication;
  return instance;
}

// ---- helpers ---------------------------------------------------------------------------

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding; none when an escape is invalid.
std::optional<QByteArray> percentDecode(const QByteArray& in) {
  QByteArray out;
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.append(in[i]);
      continue;
    }
    // An escape needs two more characters: "%41" becomes "A" (4 x 16 + 1 = 65), while "%4" at the
    // end is invalid.
    if (i + 2 >= in.size()) return std::nullopt;
    const int hi = hexValue(in[i + 1]);
    const int lo = hexValue(in[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.append(char(hi * 16 + lo));
    i += 2;
  }
  return out;
}

QString strictUtf8(const QByteArray& bytes) {
  // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
  // input.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) throw FormatError(QStringLiteral("Invalid UTF-8 in an escaped text"));
  return text;
}

}  // namespace

// Splits an address into one without user info and a Basic authorization header, so the
// credentials follow the header rules of get(): "user:p%40ss" is sent as "user:p@ss" in Base64.
DownloadTarget downloadTarget(const QString& url) {
  QUrl address;
  if (auto web = webUri(url)) {
    address = *web;
  } else {
    address = QUrl(url, QUrl::TolerantMode);
    if (!address.isValid()) throw FormatError(QStringLiteral("Invalid address: ") + address.errorString());
  }
  if (address.userInfo().isEmpty()) return {{}, address};
  const QByteArray encoded = address.userInfo(QUrl::FullyEncoded).toUtf8();
  QStringList parts;
  for (const QByteArray& part : encoded.split(':')) {
    const auto decoded = percentDecode(part);
    // Each part is decoded alone, so a bad escape in one leaves just that part as written. Bytes
    // that are not UTF-8 throw instead.
    parts.push_back(decoded ? strictUtf8(*decoded) : QString::fromUtf8(part));
  }
  const QByteArray credential = parts.join(u':').toUtf8().toBase64();
  address.setUserInfo(QString());
  return {{{"authorization", "Basic " + credential}}, address};
}

// Decides by the first bytes, not by a header, and gives the input back unchanged when it is too
// short, not compressed, damaged or cut off. Only running out of memory, a failed start or a
// result above maxOutput throws.
QByteArray decompressUnlabeled(const QByteArray& bytes, qint64 maxOutput) {
  if (bytes.size() < 2) return bytes;
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  int windowBits = 0;
  // Adding 16 makes zlib expect a gzip wrapper. For the zlib format, the first two bytes read as
  // one number must divide by 31: 0x789C is 30876 = 31 x 996.
  if (b0 == 0x1F && b1 == 0x8B) windowBits = 15 + 16;
  else if (b0 == 0x78 && (0x7800 + b1) % 31 == 0) windowBits = 15;
  else return bytes;

  z_stream stream{};
  if (inflateInit2(&stream, windowBits) != Z_OK) throw AppException(QStringLiteral("inflate could not start"));
  // Frees zlib's state on each return and throw below.
  struct End {
    z_stream& s;
    ~End() { inflateEnd(&s); }
  } end{stream};
  // zlib's field is not const, but inflate only reads the input.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  QByteArray out;
  char buffer[64 * 1024];
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    const int rc = inflate(&stream, Z_NO_FLUSH);
    const qsizetype produced = qsizetype(sizeof buffer - stream.avail_out);
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) return bytes;  // not really compressed
    if (rc == Z_MEM_ERROR) throw AppException(QStringLiteral("inflate ran out of memory"));
    out.append(buffer, produced);
    // Checked after each block of at most 64 KiB, so a small input that expands enormously is
    // stopped soon after it passes the limit.
    if (out.size() > maxOutput) {
      throw AppException(QStringLiteral("Inflated body is larger than %1 bytes").arg(maxOutput));
    }
    // Bytes after the end of the first stream are ignored.
    if (rc == Z_STREAM_END) return out;
    if (rc == Z_BUF_ERROR || (stream.avail_in == 0 && produced == 0)) return bytes;  // truncated
  }
}

namespace {

struct HeaderParameters {
  std::map<QString, QString> values;  // lower-case names
};

// Skips the text before the first semicolon and collects the parameters after it. A parameter
// without "=" gets an empty value, and a repeated name keeps its last value.
HeaderParameters parseHeaderValue(const QString& header) {
  HeaderParameters out;
  qsizetype i = header.indexOf(u';');
  if (i < 0) return out;
  ++i;
  const qsizetype n = header.size();
  while (i < n) {
    while (i < n && (header[i] == u' ' || header[i] == u'\t' || header[i] == u';')) ++i;
    if (i >= n) break;
    const qsizetype nameStart = i;
    while (i < n && header[i] != u'=' && header[i] != u';') ++i;
    const QString name = header.mid(nameStart, i - nameStart).trimmed().toLower();
    QString value;
    if (i < n && header[i] == u'=') {
      ++i;
      while (i < n && (header[i] == u' ' || header[i] == u'\t')) ++i;
      // Inside quotes a semicolon belongs to the value: filename="a;b.yaml" gives a;b.yaml.
      if (i < n && header[i] == u'"') {
        ++i;
        bool closed = false;
        while (i < n) {
          if (header[i] == u'\\' && i + 1 < n) {
            // A backslash takes the next character literally, so an escaped quote does not end the
            // value.
            value.append(header[i + 1]);
            i += 2;
            continue;
          }
          if (header[i] == u'"') {
            closed = true;
            ++i;
            break;
          }
          value.append(header[i++]);
        }
        if (!closed) throw FormatError(QStringLiteral("Failed to parse header value: unterminated quoted string"));
        while (i < n && header[i] != u';') ++i;
      } else {
        const qsizetype start = i;
        while (i < n && header[i] != u';') ++i;
        value = header.mid(start, i - start).trimmed();
      }
    }
    if (!name.isEmpty()) out.values[name] = value;
  }
  return out;
}

}  // namespace

// Prefers the extended "filename*" over "filename". The result is the name as sent, so a caller
// must not take it for a checked path.
std::optional<QString> getFileNameForDisposition(const std::optional<QString>& header) {
  if (!header) return std::nullopt;
  const HeaderParameters params = parseHeaderValue(*header);
  if (auto it = params.values.find(QStringLiteral("filename*")); it != params.values.end()) {
    // The encoded name follows the two quotes: UTF-8''a%20b.yaml gives "a b.yaml". The charset in
    // front is not read; the bytes must be UTF-8. With a language between the quotes there is no
    // such pair, and the plain "filename" is used.
    const QStringList parts = it->second.split(QStringLiteral("''"));
    if (parts.size() >= 2) {
      const auto decoded = percentDecode(parts[1].toUtf8());
      if (!decoded) throw FormatError(QStringLiteral("Invalid percent escape in the file name"));
      return strictUtf8(*decoded);
    }
  }
  if (auto it = params.values.find(QStringLiteral("filename")); it != params.values.end()) return it->second;
  return std::nullopt;
}

}  // namespace veldra
