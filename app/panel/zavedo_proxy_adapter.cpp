/*
 * Carries a request over a list of routes, the direct one and the proxy nodes, until one gives an
 * acceptable answer. fetch registers the request so that close can cancel it, then route orders
 * the candidates and tries them in turn through direct or viaNode. The outcome feeds two memories:
 * the last good node, which belongs to one adapter, and the fallback cache, which adapters can
 * share. The adapter may be destroyed while a request is suspended, so members are used after an
 * await only once the life watch has been checked.
 */
#include "panel/zavedo_proxy_adapter.h"

#include <QCryptographicHash>

#include "base/clock.h"
#include "base/completion.h"
#include "core/core_controller.h"
#include "panel/zavedo_transport.h"

namespace veldra {
namespace {

constexpr Millis kNodeAttemptLimit{5000};
constexpr Millis kFastDirectLimit{5000};
constexpr qint64 kDirectRememberSeconds = 10800;
constexpr int kMaxCacheKeys = 32;
// Lies outside the node indices, which start at 0, so one list of integers can hold both kinds of
// route.
constexpr int kDirect = -1;

HttpException proxyFailed() {
  return HttpException(HttpErrorKind::connectionError, QStringLiteral("Built-in proxy request failed"));
}
HttpException cancelled() { return HttpException(HttpErrorKind::cancel, QStringLiteral("Request cancelled")); }

// Both parameters are taken by value because this task is not awaited and can outlive the viaNode
// call that started it. Every exception goes into the completion, since nobody would receive it
// from the task.
QCoro::Task<void> settleCoreAnswer(Completion<Json> answer, QCoro::Task<Json> call) {
  try {
    answer.complete(co_await std::move(call));
  } catch (...) {
    answer.fail(std::current_exception());
  }
}

bool isRedirect(int s) { return s == 301 || s == 302 || s == 303 || s == 307 || s == 308; }

// The answer of a download attempt must be a usable redirect or a body that passes the check.
QCoro::Task<void> checkDownloadAnswer(const ZAvedoHttpRequest& request, const HttpResponse& response) {
  if (isRedirect(response.statusCode)) {
    const auto locations = response.values("location");
    if (locations.size() != 1 || locations.first().trimmed().isEmpty()) {
      throw ZAvedoFormatError(QStringLiteral("Missing download redirect location"));
    }
    ZAvedoConfig::secureUri(request.url.resolved(QUrl(QString::fromUtf8(locations.first()).trimmed())).toString(QUrl::FullyEncoded));
    co_return;
  }
  if (response.statusCode < 200 || response.statusCode > 299) throw ZAvedoFormatError(QStringLiteral("Download request was rejected"));
  co_await request.validateDownload(response.body);
}

}  // namespace

// ---- fallback cache -----------------------------------------------------------------

std::shared_ptr<ZAvedoFallbackCache> ZAvedoFallbackCache::shared() {
  static const auto cache = std::make_shared<ZAvedoFallbackCache>();
  return cache;
}

namespace {
ZAvedoCoreRequest& installedCoreRequest() {
  static ZAvedoCoreRequest request;
  return request;
}
QCoro::Task<Json> processCoreRequest(Json request) { co_return co_await coreController().core().clientRequest(std::move(request)); }
}  // namespace

void installZAvedoCoreRequest(ZAvedoCoreRequest request) { installedCoreRequest() = std::move(request); }

ZAvedoCoreRequest zavedoCoreRequest() {
  // The installed function is looked up when the adapter is given its route to the core, so a
  // later install does not change adapters that already hold one. The default finds the core anew
  // on each request.
  if (installedCoreRequest()) return installedCoreRequest();
  return [](Json request) { return processCoreRequest(std::move(request)); };
}

void ZAvedoFallbackCache::purge() {
  const QDateTime now = appClock().now();
  // Runs from the end so that a removal does not shift entries still to be visited. Keys and
  // entries share their index, so each removal is done in both lists.
  for (qsizetype i = keys_.size() - 1; i >= 0; --i) {
    if (entries_[i].expiresAt <= now) {
      keys_.removeAt(i);
      entries_.removeAt(i);
    }
  }
}

std::optional<ZAvedoFallbackCache::Entry> ZAvedoFallbackCache::route(const QString& key) {
  purge();
  const qsizetype i = keys_.indexOf(key);
  return i < 0 ? std::nullopt : std::optional<Entry>(entries_[i]);
}

void ZAvedoFallbackCache::remember(const QString& key, const std::optional<Entry>& seen) {
  purge();
  const QDateTime now = appClock().now();
  qsizetype i = keys_.indexOf(key);
  // A repeated success does not prolong the entry: one stored at 12:00 expires at 15:00 even if
  // the route works again at 14:00. When the entry has gone meanwhile, the deadline the request
  // saw at its start is kept; only a request that saw none starts a new period of 10800 seconds.
  const QDateTime expiry = i >= 0 ? entries_[i].expiresAt : seen ? seen->expiresAt : now.addSecs(kDirectRememberSeconds);
  if (expiry <= now) return;
  // With 32 keys held, a new one pushes out the key inserted first. Updating a known key needs no
  // room and leaves its place in the order unchanged.
  if (i < 0 && keys_.size() > kMaxCacheKeys - 1) {
    keys_.removeFirst();
    entries_.removeFirst();
  }
  // The new revision makes the entry differ from earlier snapshots even though the expiry is the
  // same, which is what forget compares.
  const Entry entry{expiry, ++revision_};
  i = keys_.indexOf(key);
  if (i >= 0) {
    entries_[i] = entry;
  } else {
    keys_.push_back(key);
    entries_.push_back(entry);
  }
}

void ZAvedoFallbackCache::forget(const QString& key, const std::optional<Entry>& seen) {
  if (!seen) return;
  const qsizetype i = keys_.indexOf(key);
  // Only the entry the caller saw is dropped. If another request has confirmed the route since,
  // the revision differs and the late failure leaves the newer entry alone.
  if (i >= 0 && entries_[i] == *seen) {
    keys_.removeAt(i);
    entries_.removeAt(i);
  }
}

// ---- adapter ----------------------------------------------------------------------

ZAvedoProxyAdapter::ZAvedoProxyAdapter(ZAvedoConfig config, std::unique_ptr<ZAvedoHttpAdapter> plain, ZAvedoCoreRequest core,
                                       std::shared_ptr<ZAvedoFallbackCache> cache, int startIndex)
    : config_(std::move(config)),
      proxy_(config_.builtInProxy()),
      plain_(std::move(plain)),
      core_(std::move(core)),
      cache_(cache),
      start_(startIndex) {}

ZAvedoProxyAdapter::~ZAvedoProxyAdapter() { close(); }

QString ZAvedoProxyAdapter::routeKey() const {
  // Computed once, as the configuration is fixed at construction. Adapters with equal settings get
  // the same key and so share what the cache knows, while a change of server, mode, nodes or
  // certificates starts afresh.
  if (!routeKey_) {
    Json list = Json::array({toStd(config_.baseUrl), toStd(config_.apiPrefix), toStd(proxy_.mode), proxy_.nodes,
                             config_.extension("apiUrls"), config_.extension("httpProxy"), config_.extension("trustedCaPem")});
    routeKey_ = QString::fromLatin1(QCryptographicHash::hash(dumpJson(list), QCryptographicHash::Sha256).toHex());
  }
  return *routeKey_;
}

void ZAvedoProxyAdapter::close() {
  if (closed_) return;
  closed_ = true;
  // The list is copied and emptied first because cancelling may resume a fetch that removes its
  // own item from pending_ during the loop. closed_ is already set, so such a request does not
  // move on to another route.
  const auto pending = pending_;
  pending_.clear();
  for (auto [id, token] : pending) token.cancel();
  plain_->close();
}

QCoro::Task<HttpResponse> ZAvedoProxyAdapter::fetch(ZAvedoHttpRequest request) {
  ZAvedoConfig::secureUri(request.url.toString(QUrl::FullyEncoded));
  if (closed_) throw cancelled();
  CancelToken cancel;
  const quint64 id = ++nextPending_;
  pending_.push_back({id, cancel});
  Subscription link;
  // Each request gets its own token, reached both by the caller's cancellation and by close. The
  // link has to live as long as this coroutine, or the caller's token would no longer reach it.
  if (request.cancelToken) link = request.cancelToken->onCancel([cancel]() mutable { cancel.cancel(); });
  const LifeWatch alive = lifetime_.watch();
  std::exception_ptr failure;
  HttpResponse response;
  try {
    response = co_await route(std::move(request), cancel);
  } catch (...) {
    // The failure is held back so that the item leaves pending_ on success and failure alike.
    failure = std::current_exception();
  }
  if (alive) pending_.removeIf([id](const auto& p) { return p.first == id; });
  if (failure) std::rethrow_exception(failure);
  co_return response;
}

QCoro::Task<HttpResponse> ZAvedoProxyAdapter::viaNode(const ZAvedoHttpRequest& request, int node, CancelToken cancel) {
  Json headers = Json::object();
  for (const auto& [name, value] : request.headers) headers[name.toStdString()] = value.toStdString();
  Json call = Json::object();
  call["url"] = toStd(request.url.toString(QUrl::FullyEncoded));
  call["method"] = toStd(request.method);
  call["headers"] = headers;
  // The call travels as JSON, whose strings must be text, so the body goes out as Base64 and comes
  // back the same way.
  call["body"] = request.body.toBase64().toStdString();
  call["proxy"] = proxy_.nodes[std::size_t(node)];
  call["trustedCaPem"] = toStd(config_.extensionText("trustedCaPem"));
  call["timeoutMs"] = 5000;
  Completion<Json> answer;
  settleCoreAnswer(answer, core_(call));  // runs on; the task frees itself when done
  // A cancelled or closed request stops waiting at once; the core call finishes on its own.
  Subscription stop = cancel.onCancel([answer]() mutable { answer.fail(std::make_exception_ptr(cancelled())); });
  // The core is told the same 5000 ms; this wait of our own covers a core that does not answer at
  // all.
  if (!co_await answer.waitFor(appClock(), kNodeAttemptLimit)) throw ZAvedoFormatError(QStringLiteral("Node attempt timed out"));
  const Json out = answer.get();
  if (!out.is_object() || !out.contains("status") || !out["status"].is_number_integer() || !out.contains("headers") ||
      !out["headers"].is_object()) {
    throw ZAvedoFormatError(QStringLiteral("Invalid core client answer"));
  }
  HttpResponse response;
  response.url = request.url;
  response.statusCode = out["status"].get<int>();
  // A header with several values becomes several entries with a lower-case name: {"Set-Cookie":
  // ["a", "b"]} gives two "set-cookie" entries. Values that are not text are skipped, but a header
  // that is no list rejects the whole answer.
  for (auto it = out["headers"].begin(); it != out["headers"].end(); ++it) {
    if (!it.value().is_array()) throw ZAvedoFormatError(QStringLiteral("Invalid core client answer"));
    for (const Json& v : it.value()) {
      if (v.is_string()) response.headers.push_back({QByteArray::fromStdString(it.key()).toLower(), QByteArray::fromStdString(v.get<std::string>())});
    }
  }
  // A missing body stays empty, while a malformed one is an error rather than a partly decoded
  // answer.
  if (out.contains("body") && out["body"].is_string()) {
    const auto body = QByteArray::fromBase64Encoding(QByteArray::fromStdString(out["body"].get<std::string>()),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!body) throw ZAvedoFormatError(QStringLiteral("Invalid core client answer"));
    response.body = *body;
  }
  // A limit of 0 means none. The core hands over the whole body, so the size can be judged only
  // after decoding.
  if (request.maxBytes > 0 && response.body.size() > request.maxBytes) throw ZAvedoFormatError(QStringLiteral("Response too large"));
  co_return response;
}

QCoro::Task<HttpResponse> ZAvedoProxyAdapter::direct(ZAvedoHttpRequest request, bool fast, CancelToken cancel) {
  // A child token lets the time limit below stop this attempt alone. Cancelling the request's own
  // token would make route give up instead of trying the next route.
  CancelToken inner = cancel.child();
  request.cancelToken = inner;
  request.connectTimeout = Millis(4000);
  request.receiveTimeout = Millis(fast ? 5000 : 8000);
  bool expired = false;
  std::optional<TimerHandle> limit;
  if (fast) {
    // expired is captured by reference, so the timer must be cancelled before this frame ends;
    // that is done ahead of both throws below.
    limit = appClock().schedule(kFastDirectLimit, [inner, &expired]() mutable {
      expired = true;
      inner.cancel();
    });
  }
  std::exception_ptr failure;
  HttpResponse response;
  try {
    response = co_await plain_->fetch(std::move(request));
  } catch (...) {
    failure = std::current_exception();
  }
  if (limit) limit->cancel();
  inner.cancel();
  // The limit ends the attempt by cancelling it, so this is checked first: the caller gets a
  // timeout, not a cancellation it never asked for.
  if (expired) throw HttpException(HttpErrorKind::receiveTimeout, QStringLiteral("Receive timeout after 5000 ms"));
  if (failure) std::rethrow_exception(failure);
  co_return response;
}

bool ZAvedoProxyAdapter::validProbe(const HttpResponse& response) const {
  if (response.statusCode != 200) return false;
  try {
    // A page from something between us and the panel can also carry status 200, so the probe asks
    // for a decodable answer with a "data" object. A decoding error simply counts as no.
    const Json j = zavedoDecodeAnswer(response.body, config_.extensionText("obfuscationPrefix"));
    return j.is_object() && j.contains("data") && j["data"].is_object();
  } catch (const std::exception&) {
    return false;
  }
}

QCoro::Task<HttpResponse> ZAvedoProxyAdapter::route(ZAvedoHttpRequest request, CancelToken cancel) {
  const LifeWatch alive = lifetime_.watch();
  // Downloads keep their own entry, so a direct route that works for ordinary requests says
  // nothing about downloads, and the other way round.
  const QString key = (request.validateDownload ? QStringLiteral("download:") : QString()) + routeKey();
  const std::optional<ZAvedoFallbackCache::Entry> seen =
      proxy_.mode == QLatin1String("fallback") ? cache_->route(key) : std::nullopt;
  // The first mention of a route decides its place. With a cached direct route, last good node 2,
  // start 1 and three nodes, the order is direct, 2, 1, 0.
  QList<int> order;
  auto add = [&order](int r) {
    if (!order.contains(r)) order.push_back(r);
  };
  if (seen) add(kDirect);
  if (lastGood_) add(*lastGood_);
  const int count = int(proxy_.nodes.size());
  for (int i = 0; i < count; ++i) add((start_ + i) % count);
  if (proxy_.mode != QLatin1String("proxy-only")) add(kDirect);
  // A failed request may still have reached the panel, so anything but GET and HEAD gets only the
  // first route; a second could carry out the action twice.
  const bool replaySafe = request.method == QLatin1String("GET") || request.method == QLatin1String("HEAD");
  if (!replaySafe && order.size() > 1) order = order.mid(0, 1);
  // An upload is refused before any route carries it, with the one size error the callers know.
  if (request.body.size() > kZAvedoMaxRequestBody) throw ZAvedoFormatError(QStringLiteral("Response too large"));

  for (qsizetype i = 0; i < order.size(); ++i) {
    // alive is tested first because closed_ belongs to the adapter and may not be read once that
    // is gone.
    if (!alive || closed_ || cancel.isCancelled()) throw cancelled();
    const int r = order[i];
    const bool last = i == order.size() - 1;
    HttpResponse response;
    std::exception_ptr failure;
    try {
      response = r == kDirect ? co_await direct(request, seen.has_value(), cancel) : co_await viaNode(request, r, cancel);
      if (!alive) throw cancelled();
      if (request.validateDownload) co_await checkDownloadAnswer(request, response);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!alive) throw cancelled();
    // A failure caused by closing or cancelling tells nothing about the route, so the memories
    // below are left as they are.
    const bool open = !closed_ && !cancel.isCancelled();
    if (failure) {
      if (open) {
        if (lastGood_ == r) lastGood_.reset();
        if (r == kDirect) cache_->forget(key, seen);
      }
      if (!last && open) continue;
      if (!open) throw cancelled();
      try {
        std::rethrow_exception(failure);
      } catch (const HttpException& e) {
        // Past the last route, HTTP errors reach the caller unchanged, except the size error,
        // which is reported as a failed proxy like every other kind of exception.
        if (e.message() == QLatin1String("Response too large")) throw proxyFailed();
        throw;
      } catch (...) {
        throw proxyFailed();
      }
    }
    // Gateway errors are blamed on the route. Other statuses, such as 404 or 500, came through it
    // and count as a working route unless a probe was asked for.
    const bool failedAnswer = response.statusCode == 502 || response.statusCode == 503 || response.statusCode == 504;
    const bool failedProbe = request.probe && !validProbe(response);
    if (open) {
      if (failedAnswer) {
        if (lastGood_ == r) lastGood_.reset();
        if (r == kDirect) cache_->forget(key, seen);
      } else if (!failedProbe) {
        if (r != kDirect) {
          lastGood_ = r;
          // A thrown error or gateway status on the direct route has already dropped the entry.
          // This covers the remaining case, where direct answered, failed the probe, and a node
          // then succeeded.
          if (seen && cache_->route(key) == seen) cache_->forget(key, seen);
        } else if (replaySafe) {
          cache_->remember(key, seen);
        }
      }
    }
    // On the last route, or for a request that may not be repeated, the failing answer itself is
    // returned and the caller sees its status.
    if ((failedAnswer || failedProbe) && replaySafe && !last) continue;
    co_return response;
  }
  // Reached only with an empty order, which means mode "proxy-only" without nodes; otherwise the
  // last route has returned or thrown.
  throw HttpException(HttpErrorKind::connectionError, QStringLiteral("No available client route"));
}

}  // namespace veldra
