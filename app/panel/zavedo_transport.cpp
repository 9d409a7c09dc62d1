#include "panel/zavedo_transport.h"

#include <QUrlQuery>

#include <algorithm>

#include "base/async.h"
#include "base/clock.h"
#include "base/completion.h"
#include "panel/zavedo_failure.h"

namespace veldra {

struct ZAvedoTransport::State {
  ZAvedoConfig config;
  std::shared_ptr<ZAvedoHttpClient> client;
  QStringList servers;
  std::optional<QString> active;
  std::optional<Completion<>> preparation;
  bool prepared = false;
  QList<CancelToken> probeTokens;
  bool closed = false;

  QString activeServer() const { return active ? *active : servers.value(0); }
  QList<QPair<QByteArray, QByteArray>> headers(const std::optional<QString>& authorization) const {
    QList<QPair<QByteArray, QByteArray>> h{{"Accept", "application/json"}};
    const QString agent = config.userAgentForPlatform();
    if (!agent.isEmpty()) h.push_back({"User-Agent", agent.toUtf8()});
    if (authorization) h.push_back({"Authorization", authorization->toUtf8()});
    return h;
  }
};

namespace {

using TState = std::shared_ptr<ZAvedoTransport::State>;

QCoro::Task<void> zavedoProbe(TState s, QString server, CancelToken token, Completion<> done, std::shared_ptr<int> remaining) {
  try {
    ZAvedoHttpRequest r;
    r.url = s->config.withServer(server, s->config.apiPrefix).endpoint(QStringLiteral("guest/comm/config"));
    r.headers = s->headers(std::nullopt);
    r.receiveTimeout = kZAvedoProbeReceiveLimit;
    // However the answer trickles, a probe ends once its connection and receive time is up.
    r.deadline = s->client->defaults().connectTimeout + kZAvedoProbeReceiveLimit;
    r.probe = true;
    r.maxBytes = 1048576;
    r.cancelToken = token;
    const HttpResponse response = co_await s->client->send(std::move(r));
    if (!done.isDone()) {
      const Json j = zavedoDecodeAnswer(response.body, s->config.extensionText("obfuscationPrefix"));
      if (j.is_object() && j.contains("data") && j["data"].is_object()) {
        s->active = server;
        done.complete();
      }
    }
  } catch (...) {
    // A failed probe only counts down.
  }
  if (--*remaining == 0) done.complete();
}

QCoro::Task<void> zavedoRace(TState s) {
  if (s->closed) co_return;
  if (s->servers.size() < 2 && !s->config.builtInProxy().enabled()) co_return;
  Completion<> done;
  auto remaining = std::make_shared<int>(int(s->servers.size()));
  for (const QString& server : s->servers) {
    CancelToken token;
    s->probeTokens.push_back(token);
    zavedoProbe(s, server, token, done, remaining);  // runs on; frees itself when done
  }
  co_await done.wait();
  const auto tokens = s->probeTokens;
  s->probeTokens.clear();
  for (auto t : tokens) t.cancel();
}

QCoro::Task<void> zavedoDrivePreparation(TState s, Completion<> mine) {
  std::exception_ptr failure;
  try {
    co_await zavedoRace(s);
    s->prepared = true;
  } catch (...) {
    failure = std::current_exception();
  }
  if (s->preparation && s->preparation->sameAs(mine)) s->preparation.reset();
  if (failure) mine.fail(failure);
  else mine.complete();
}

QCoro::Task<void> zavedoPrepare(TState s, bool refresh) {
  if (s->closed) co_return;
  if (s->preparation) {
    Completion<> running = *s->preparation;
    co_await running.wait();
    co_return;
  }
  if (s->prepared && !refresh) co_return;
  Completion<> mine;
  s->preparation = mine;
  zavedoDrivePreparation(s, mine);
  co_await mine.wait();
}

QString zavedoQueryText(const Json& v) { return v.is_string() ? fromStd(v.get<std::string>()) : fromStd(v.dump()); }

bool zavedoNoUsableAnswer(const HttpException& e) {
  const auto status = e.statusCode();
  return !status || *status == 502 || *status == 503 || *status == 504;
}

}  // namespace

Json zavedoDecodeAnswer(const QByteArray& body, const QString& obfuscationPrefix) {
  const QByteArray prefix = obfuscationPrefix.toUtf8();
  if (prefix.isEmpty() || !body.contains(prefix)) return parseJson(body);
  QByteArray plain = body;
  return parseJson(plain.replace(prefix, QByteArray()));
}

ZAvedoTransport::ZAvedoTransport(ZAvedoConfig config, std::shared_ptr<ZAvedoHttpClient> client)
    : state_(std::make_shared<State>()) {
  QStringList servers;
  auto add = [&](const QString& s) {
    if (!servers.contains(s)) servers.push_back(s);
  };
  const Json replace = config.extension("replaceApiUrls");
  if (!(replace.is_boolean() && replace.get<bool>())) add(config.baseUrl);
  const Json urls = config.extension("apiUrls");
  if (urls.is_array()) {
    for (const Json& u : urls) {
      if (u.is_string()) add(fromStd(u.get<std::string>()));
    }
  }
  if (servers.size() > kZAvedoMaxServers) throw ZAvedoFormatError(QStringLiteral("Too many API servers"));
  for (const QString& s : servers) config.withServer(s, config.apiPrefix).endpoint(QString());
  state_->servers = servers;
  state_->client = client ? std::move(client) : std::shared_ptr<ZAvedoHttpClient>(createZAvedoClient(config));
  state_->config = std::move(config);
}

ZAvedoTransport::~ZAvedoTransport() { close(); }

QCoro::Task<void> ZAvedoTransport::prepare(bool refresh) { return zavedoPrepare(state_, refresh); }

Json ZAvedoTransport::decode(const QByteArray& body) const {
  return zavedoDecodeAnswer(body, state_->config.extensionText("obfuscationPrefix"));
}

QString ZAvedoTransport::activeServer() const { return state_->activeServer(); }
QStringList ZAvedoTransport::servers() const { return state_->servers; }
const ZAvedoConfig& ZAvedoTransport::config() const { return state_->config; }
ZAvedoHttpClient& ZAvedoTransport::client() { return *state_->client; }

void ZAvedoTransport::close() {
  if (state_->closed) return;
  state_->closed = true;
  const auto tokens = state_->probeTokens;
  state_->probeTokens.clear();
  for (auto t : tokens) t.cancel();
  state_->client->close();
}

QCoro::Task<Json> ZAvedoTransport::request(QString path, ZAvedoRequestOptions options) {
  TState s = state_;
  // Eight hostile servers failed over one by one took minutes: the request has one limit
  // across its race and tries, and the servers not reached within it are skipped.
  const qint64 start = appClock().monotonicMs();
  const auto timeLeft = [&] { return options.totalLimit - Millis(appClock().monotonicMs() - start); };
  co_await zavedoPrepare(s, false);
  QStringList candidates{s->activeServer()};
  for (const QString& server : s->servers) {
    if (!candidates.contains(server)) candidates.push_back(server);
  }
  for (int i = 0; i < candidates.size(); ++i) {
    const QString candidate = candidates[i];
    QUrl url = s->config.withServer(candidate, options.apiPrefix.value_or(s->config.apiPrefix)).endpoint(path);
    if (options.query && options.query->is_object()) {
      QUrlQuery q;
      for (auto it = options.query->begin(); it != options.query->end(); ++it) {
        q.addQueryItem(fromStd(it.key()), zavedoQueryText(it.value()));
      }
      url.setQuery(q);
    }
    ZAvedoHttpRequest r;
    r.method = options.method;
    r.url = url;
    r.headers = s->headers(options.authorization);
    // A request ends within its connect, send and receive time, however the answer trickles,
    // and within what is left of the whole request's limit.
    const Millis left = timeLeft();
    if (left <= Millis(0)) {
      throw HttpException(HttpErrorKind::connectionTimeout,
                          QStringLiteral("The panel request ran out of time after %1 ms").arg(options.totalLimit.count()));
    }
    const auto& limits = s->client->defaults();
    r.deadline = std::min(limits.connectTimeout + limits.sendTimeout + limits.receiveTimeout, left);
    if (options.data) {
      r.body = dumpJson(*options.data);
      r.headers.push_back({"Content-Type", "application/json"});
    }
    try {
      const HttpResponse response = co_await s->client->send(std::move(r));
      s->active = candidate;
      s->prepared = true;
      const QString prefix = s->config.extensionText("obfuscationPrefix");
      // A large answer (a shop of many plans) is read off the UI thread.
      if (response.body.size() <= kZAvedoInlineDecodeBytes) co_return zavedoDecodeAnswer(response.body, prefix);
      co_return co_await runInWorker([body = response.body, prefix] { return zavedoDecodeAnswer(body, prefix); });
    } catch (const HttpException& e) {
      const bool noAnswer = zavedoNoUsableAnswer(e);
      if (noAnswer) {
        s->prepared = false;
        if (s->active && *s->active == candidate) s->active.reset();
      }
      const bool again = !s->closed && options.replaySafe && options.method == QLatin1String("GET") && noAnswer &&
                         i + 1 < candidates.size() && e.kind() != HttpErrorKind::cancel;
      if (!again) throw;
    }
  }
  throw HttpException(HttpErrorKind::connectionError, QStringLiteral("No available client route"));
}

}  // namespace veldra
