/*
 * Makes one HTTP request without a proxy and hands back its outcome as a FetchResult. A request
 * gets its own manager, which owns the reply and the timer. Four signals (timeout, head seen, body
 * bytes, finished) write into one shared State; a timeout or an oversized body just sets a flag
 * and aborts, so the result is put together in the finished handler. That handler then frees the
 * manager and calls done.
 */
#include "fetch.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace veldra::devcore {

// Header names compare without regard to case; the first match wins, and a missing header gives an
// empty value.
QByteArray FetchResult::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

void fetchDirect(QObject* context, const QUrl& url, FetchOptions options, std::function<void(FetchResult)> done) {
  // Only the network: a "file:" or other local scheme would hand out local files.
  if (url.scheme() != "http" && url.scheme() != "https") {
    // The refusal goes through the event loop, so done never runs before fetchDirect has returned,
    // as with a real request. The timer is bound to context and drops the call if context is
    // destroyed.
    QTimer::singleShot(0, context, [done, url] {
      FetchResult r;
      r.error = QStringLiteral("only http and https addresses are fetched: ") + url.scheme();
      done(std::move(r));
    });
    return;
  }
  // A manager of its own: a delay test measures a fresh connection, not a pooled one.
  auto* manager = new QNetworkAccessManager();
  manager->setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request(url);
  // The policy for followed redirects allows http to https but refuses https to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       options.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                               : QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("VELDRACore"));
  for (const auto& [name, value] : options.headers) request.setRawHeader(name, value);
  if (!options.extraCaCertificates.isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(options.extraCaCertificates);
    request.setSslConfiguration(tls);
  }
  // A GET that carries a body goes through sendCustomRequest, since get() sends none.
  QNetworkReply* reply = options.method == "GET" && options.body.isEmpty()
                             ? manager->get(request)
                             : manager->sendCustomRequest(request, options.method, options.body);

  struct State {
    FetchResult result;
    QElapsedTimer clock;
    bool headSeen = false;
    bool finished = false;
    bool tooLarge = false;
  };
  auto state = std::make_shared<State>();
  state->clock.start();
  // The handlers hang on manager, not on context: if context goes, the request still ends and
  // cleans up, and just done is skipped.
  QPointer<QObject> guard(context);

  auto* timer = new QTimer(manager);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, manager, [state, reply] {
    state->result.timedOut = true;
    reply->abort();
  });
  // A limit of zero or less becomes 1 ms.
  timer->start(std::max(1, options.timeoutMs));

  QObject::connect(reply, &QNetworkReply::metaDataChanged, manager, [state] {
    if (state->headSeen) return;
    state->headSeen = true;
    state->result.elapsedMs = state->clock.elapsed();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, manager, [state, reply, options] {
    state->result.body += reply->readAll();
    if (state->result.body.size() > options.maxBytes) {
      state->tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, manager, [state, reply, manager, guard, done] {
    if (state->finished) return;
    state->finished = true;
    FetchResult r = std::move(state->result);
    // With no head seen, the time until the failure is reported.
    if (!state->headSeen) r.elapsedMs = state->clock.elapsed();
    // abort() closes the reply, so what is left is read just from one still open.
    if (reply->isOpen()) r.body += reply->readAll();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The flags come before the status: an aborted reply may already have a valid status, say 200,
    // with half a body.
    if (r.timedOut) {
      r.status = 0;
      r.error = QStringLiteral("timed out");
    } else if (state->tooLarge) {
      r.status = 0;
      r.error = QStringLiteral("the answer is too large");
    } else if (status.isValid()) {
      r.status = status.toInt();
      for (const auto& pair : reply->rawHeaderPairs()) r.headers.append(pair);
    } else {
      r.error = reply->errorString();
    }
    manager->deleteLater();
    if (guard) done(std::move(r));
  });
}

}  // namespace veldra::devcore
