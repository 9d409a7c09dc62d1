/*
 * Runs two duties that follow the controller's session: a timed subscription refresh and a web
 * socket. sessionChanged() is the hub that starts and stops both as the session comes and goes.
 * Each socket attempt carries the generation_ it began with; lost() and disconnectSocket() raise
 * that number, so late signals and timers of a former socket are recognised and dropped. Timers
 * and coroutines hold a LifeWatch and check it after a wait, before they touch members again.
 */
#include "panel/zavedo_services.h"

#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QWebSocket>

#include <algorithm>

#include "panel/zavedo_http.h"
#include "panel/zavedo_update.h"
#include "settings/preferences_layer.h"

namespace veldra {
namespace {

constexpr Millis kSocketConnectLimit{8000};
constexpr Millis kSocketPingEvery{30000};
// Bounds recentTasks_: an id is refused as a duplicate until 128 newer ones have pushed it out.
constexpr int kRecentTaskIds = 128;

}  // namespace

// The controller is dereferenced here, so it must be set. The direct sessionChanged() call picks
// up a session that existed before the subscription; without it nothing would start until the
// controller's next change.
ZAvedoServices::ZAvedoServices(Parts parts) : parts_(std::move(parts)) {
  if (!parts_.refresh) parts_.refresh = [this] { return defaultRefresh(); };
  if (!parts_.updateCheck) parts_.updateCheck = [this] { return defaultUpdateCheck(); };
  lifetime_ += parts_.controller->listen([this] { sessionChanged(); });
  sessionChanged();
}

ZAvedoServices::~ZAvedoServices() {
  dispose();
  closeSocket();
}

Subscription ZAvedoServices::listen(std::function<void()> listener) {
  return changes_.subscribe([l = std::move(listener)](const int&) { l(); });
}

void ZAvedoServices::notify() {
  if (!disposed_) changes_.publish(0);
}

// ---- configuration and preferences ---------------------------------------------------

Json ZAvedoServices::socketConfig() const {
  // An absent section counts as an empty object, so the socket is simply off. A section of another
  // type throws, which the bool queries below turn into false and connectSocket() into a failed
  // attempt.
  const Json ws = parts_.controller->config().extension("websocket");
  if (ws.is_null()) return Json::object();
  if (!ws.is_object()) throw ZAvedoFormatError(QStringLiteral("Invalid websocket configuration"));
  return ws;
}

bool ZAvedoServices::socketConfigured() const {
  try {
    const Json ws = socketConfig();
    // Only a JSON true enables the socket; a string "true" does not. The address itself is checked
    // later, in connectSocket().
    return ws.contains("url") && ws["url"].is_string() && ws.contains("enabled") && ws["enabled"] == true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ZAvedoServices::tasksConfigured() const {
  try {
    const Json ws = socketConfig();
    return ws.contains("allowTasks") && ws["allowTasks"] == true;
  } catch (const std::exception&) {
    return false;
  }
}

QString ZAvedoServices::preferenceKey(const char* name) const {
  // The configuration's identity is part of the key, so a choice made for one panel does not carry
  // over to another.
  return QStringLiteral("zavedo.") + parts_.controller->config().identity() + QLatin1Char('.') + QString::fromLatin1(name);
}

bool ZAvedoServices::reporting() const {
  try {
    // Off unless stored as true. A true answer also implies that preferences is set, which
    // identify() relies on when it uses the pointer unchecked.
    return parts_.preferences && parts_.preferences->getBool(preferenceKey("reporting")).value_or(false);
  } catch (const std::exception&) {
    return false;
  }
}

bool ZAvedoServices::tasksEnabled() const {
  try {
    return parts_.preferences && parts_.preferences->getBool(preferenceKey("remoteTasks")).value_or(false);
  } catch (const std::exception&) {
    return false;
  }
}

// ---- session ----------------------------------------------------------------------

void ZAvedoServices::sessionChanged() {
  if (disposed_) return;
  const ZAvedoController::SessionPtr session = parts_.controller->session();
  // The key pairs the session with its last synchronisation time, so a refresh made by hand also
  // counts as a change: it clears the retry count and moves the automatic refresh to six hours
  // from now.
  SessionKey key{session, parts_.controller->refreshedAt()};
  if (!sessionKey_ || *sessionKey_ != key) {
    sessionKey_ = key;
    refreshRetries_ = 0;
    if (!session) {
      if (refreshTimer_) refreshTimer_->cancel();
      refreshTimer_.reset();
      refreshDue_.reset();
    } else {
      scheduleRefresh(kZAvedoRefreshEvery);
    }
  }
  if (!session) {
    disconnectSocket();
  } else if (socketConfigured() && !connecting_ && !socket_ && !reconnectTimer_) {
    connectSocket();
  }
}

// ---- socket -----------------------------------------------------------------------

void ZAvedoServices::connectSocket() {
  if (disposed_ || connecting_ || !parts_.controller->session()) return;
  // Stays true until opened(), lost() or disconnectSocket() clears it, which keeps
  // sessionChanged() from starting a second attempt meanwhile.
  connecting_ = true;
  const int generation = generation_;
  try {
    const Json ws = socketConfig();
    const QString text = ws.contains("url") && ws["url"].is_string() ? fromStd(ws["url"].get<std::string>()) : QString();
    const QUrl url(text, QUrl::StrictMode);
    // Only a strict wss address with a host and without user info or fragment passes. Anything
    // else throws and is handled as a failed attempt, so a bad address is tried again with growing
    // delays.
    if (!url.isValid() || url.scheme() != QLatin1String("wss") || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.hasFragment()) {
      throw ZAvedoFormatError(QStringLiteral("WSS required"));
    }
    QNetworkRequest request(url);
    if (ws.contains("sharedKey") && ws["sharedKey"].is_string()) {
      request.setRawHeader("X-Client-Key", QByteArray::fromStdString(ws["sharedKey"].get<std::string>()));
    }
    const TrustPolicy trust = zavedoTrust(parts_.controller->config());
    QSslConfiguration ssl = trust.sslConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(ssl);

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest);
    socket->setSslConfiguration(ssl);
    socket->setMaxAllowedIncomingFrameSize(kZAvedoMaxSocketMessageBytes);
    socket->setMaxAllowedIncomingMessageSize(kZAvedoMaxSocketMessageBytes);
    socket_ = socket;
    open_ = false;
    // A refused certificate ends the handshake unless the panel's trust policy accepts these
    // errors for this chain and host. The lambda owns copies of the policy and host, as it runs
    // after this function has returned.
    QObject::connect(socket, &QWebSocket::sslErrors, socket, [socket, trust, host = url.host()](const QList<QSslError>& errors) {
      if (trust.acceptsRefused(errors, socket->sslConfiguration().peerCertificateChain(), host)) socket->ignoreSslErrors(errors);
    });
    QObject::connect(socket, &QWebSocket::connected, socket, [this, generation] { opened(generation); });
    // A failing socket may emit both disconnected and error. The first one raises generation_ in
    // lost(), so the second is stale and does not count as another failure.
    QObject::connect(socket, &QWebSocket::disconnected, socket, [this, generation] { lost(generation); });
    QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), socket, [this, generation](QAbstractSocket::SocketError) { lost(generation); });
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this, generation](const QString& t) {
      if (generation == generation_) message(t);
    });
    const LifeWatch alive = lifetime_.watch();
    // Covers a connection that neither opens nor fails: after eight seconds without opened() the
    // attempt counts as lost.
    connectTimer_ = appClock().schedule(kSocketConnectLimit, [this, alive, generation] {
      if (alive && !open_) lost(generation);
    });
    socket->open(request);
  } catch (const std::exception&) {
    connecting_ = false;
    // lost() raises generation_ and sets the reconnect timer. finishAttempt() then looks at the
    // session again, and that timer keeps it from connecting at once.
    lost(generation);
    finishAttempt(generation);
  }
}

void ZAvedoServices::finishAttempt(int generation) {
  connecting_ = false;
  // A changed generation means the attempt was overtaken. sessionChanged() may have skipped
  // connecting while connecting_ was set, so the state is evaluated once more.
  if (!disposed_ && generation != generation_) sessionChanged();
}

void ZAvedoServices::opened(int generation) {
  if (connectTimer_) connectTimer_->cancel();
  connectTimer_.reset();
  if (disposed_ || generation != generation_ || !parts_.controller->session()) {
    closeSocket();
    finishAttempt(generation);
    return;
  }
  open_ = true;
  // Only a completed connection resets the count, so the next drop waits two seconds again.
  connectFailures_ = 0;
  schedulePing(generation);
  connecting_ = false;
  if (reporting()) identify(generation);  // runs on; the task frees itself when done
  notify();
}

QCoro::Task<void> ZAvedoServices::identify(int generation) {
  const LifeWatch alive = lifetime_.watch();
  try {
    const QString key = preferenceKey("deviceId");
    std::optional<QString> id = parts_.preferences->getString(key);
    if (!id) {
      // Twelve random bytes, filled as three 32-bit values, encode to 16 URL-safe characters.
      QByteArray raw(12, Qt::Uninitialized);
      QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), 3);
      id = QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
      // The id is stored before it is sent, so the panel never gets an id that the next connection
      // could not repeat. A refused write counts as a lost connection.
      if (!co_await parts_.preferences->setString(key, *id)) throw ZAvedoException(ZAvedoFailure::storage);
      if (!alive) co_return;
    }
    // The write may have taken a while; a socket opened since then belongs to another generation
    // and runs its own identify().
    if (disposed_ || generation != generation_) co_return;
    Json payload = Json::object();
    payload["nodeId"] = toStd(*id);
    payload["platform"] = "windows";
    payload["version"] = toStd(parts_.version);
    send(Json{{"event", "identify"}, {"payload", payload}});
  } catch (const std::exception&) {
    if (alive && !disposed_ && generation == generation_) lost(generation);
  }
}

void ZAvedoServices::schedulePing(int generation) {
  const LifeWatch alive = lifetime_.watch();
  // Each shot arms the next one. The chain ends by itself once the generation has moved on or the
  // socket is gone.
  pingTimer_ = appClock().schedule(kSocketPingEvery, [this, alive, generation] {
    if (!alive || generation != generation_ || !socket_) return;
    socket_->ping();
    schedulePing(generation);
  });
}

void ZAvedoServices::closeSocket() {
  if (pingTimer_) pingTimer_->cancel();
  pingTimer_.reset();
  if (connectTimer_) connectTimer_->cancel();
  connectTimer_.reset();
  if (!socket_) return;
  QWebSocket* socket = socket_;
  // The member is cleared and the signals are cut before abort(), so closing cannot lead back into
  // lost(). deleteLater() is needed because this may run inside one of the socket's own signals.
  socket_ = nullptr;
  open_ = false;
  socket->disconnect();
  socket->abort();
  socket->deleteLater();
}

void ZAvedoServices::lost(int generation) {
  if (disposed_ || generation != generation_) return;
  // Raised before the socket is closed, so whatever still arrives for this attempt fails the check
  // above.
  ++generation_;
  connecting_ = false;
  closeSocket();
  if (parts_.controller->session() && !reconnectTimer_) {
    const int n = connectFailures_++;
    // The delay doubles from 2 seconds to a cap of 60: n = 0 gives 2, n = 3 gives 16, n = 5 gives
    // 64, cut to 60. The inner limit keeps the shift small however many failures add up.
    const qint64 seconds = std::min<qint64>(60, 2LL << std::min(n, 5));
    const LifeWatch alive = lifetime_.watch();
    reconnectTimer_ = appClock().schedule(Millis(seconds * 1000), [this, alive] {
      if (!alive) return;
      // Cleared first, because a set reconnectTimer_ means a reconnect is pending, and lost()
      // would then schedule no further one.
      reconnectTimer_.reset();
      connectSocket();
    });
  }
  notify();
}

void ZAvedoServices::disconnectSocket() {
  ++generation_;
  if (reconnectTimer_) reconnectTimer_->cancel();
  reconnectTimer_.reset();
  connecting_ = false;
  closeSocket();
  // Forgotten when the session ends, but not in lost(): a task repeated after a mere reconnect is
  // still recognised.
  recentTasks_.clear();
}

void ZAvedoServices::send(const Json& message) {
  // Nothing is queued: a message for a socket that is not open is dropped.
  if (socket_ && open_) socket_->sendTextMessage(dumpJsonText(message));
}

void ZAvedoServices::message(const QString& text) {
  if (disposed_) return;
  const ZAvedoSocketMessage m = readZAvedoSocketMessage(text, appClock().now().toSecsSinceEpoch());
  if (std::holds_alternative<ZAvedoSocketPing>(m)) {
    send(Json{{"event", "pong"}});
    return;
  }
  const auto* task = std::get_if<ZAvedoSocketTask>(&m);
  // Tasks need two consents, allowTasks in the panel's configuration and the stored remoteTasks
  // preference. Without both, the task is ignored and gets no answer.
  if (!task || !tasksConfigured() || !tasksEnabled()) return;
  if (recentTasks_.contains(task->id)) return;
  // Recorded before the task runs, so a repeat that arrives during a slow task is refused too.
  recentTasks_.push_back(task->id);
  while (recentTasks_.size() > kRecentTaskIds) recentTasks_.pop_front();
  runTask(task->id, task->action, generation_);  // runs on; the task frees itself when done
}

QCoro::Task<void> ZAvedoServices::runTask(QString id, QString action, int generation) {
  const LifeWatch alive = lifetime_.watch();
  // This answer stands for an unknown action and also for a refresh asked for while the controller
  // is busy.
  QString status = QStringLiteral("unsupported");
  try {
    if (action == QLatin1String("refresh_subscription") && !parts_.controller->busy()) {
      co_await parts_.controller->refresh();
      if (!alive) co_return;
      status = parts_.controller->failure() ? QStringLiteral("failed") : QStringLiteral("ok");
    } else if (action == QLatin1String("check_update")) {
      co_await checkUpdate();
      if (!alive) co_return;
      status = updateFailed_ ? QStringLiteral("failed") : QStringLiteral("ok");
    }
  } catch (const std::exception&) {
    if (!alive) co_return;
    status = QStringLiteral("failed");
  }
  // The result goes only to the connection that sent the task; after a reconnect it is dropped.
  if (disposed_ || generation != generation_) co_return;
  send(Json{{"event", "task_result"}, {"payload", {{"id", toStd(id)}, {"status", toStd(status)}}}});
}

// ---- update check -----------------------------------------------------------------

QCoro::Task<void> ZAvedoServices::checkUpdate() {
  // One check at a time: a call while one runs returns at once.
  if (disposed_ || updateRunning_) co_return;
  const LifeWatch alive = lifetime_.watch();
  updateRunning_ = true;
  updateFailed_ = false;
  notify();
  try {
    co_await parts_.updateCheck();
  } catch (const std::exception&) {
    // The error ends here, so callers learn the outcome from updateCheckFailed(), which holds
    // until the next check starts.
    if (alive && !disposed_) updateFailed_ = true;
  }
  if (alive) {
    updateRunning_ = false;
    notify();
  }
}

QCoro::Task<void> ZAvedoServices::defaultUpdateCheck() {
  co_await checkZAvedoAppUpdate(*parts_.controller, parts_.version);
}

// ---- automatic refresh ------------------------------------------------------------

void ZAvedoServices::scheduleRefresh(Millis delay) {
  if (refreshTimer_) refreshTimer_->cancel();
  // The due time is kept beside the timer so that refreshSubscriptionIfDue() can compare it with
  // the clock by itself.
  refreshDue_ = appClock().now().addMSecs(delay.count());
  const LifeWatch alive = lifetime_.watch();
  refreshTimer_ = appClock().schedule(delay, [this, alive] {
    if (!alive || disposed_) return;
    refreshTimer_.reset();
    refreshSubscription();  // runs on; the task frees itself when done
  });
}

void ZAvedoServices::refreshSubscriptionIfDue() {
  if (disposed_ || !refreshDue_ || appClock().now() < *refreshDue_) return;
  // The call moves refreshDue_ ahead before it first waits, by a minute when the controller is
  // busy and six hours otherwise, so calling this repeatedly starts no second refresh.
  refreshSubscription();  // runs on; the task frees itself when done
}

QCoro::Task<void> ZAvedoServices::refreshSubscription() {
  ZAvedoController& c = *parts_.controller;
  if (c.busy() || c.initializing()) {
    scheduleRefresh(kZAvedoRefreshBusyDelay);
    co_return;
  }
  const LifeWatch alive = lifetime_.watch();
  const std::optional<SessionKey> captured = sessionKey_;
  // The next regular run is set before waiting, so the cycle goes on whatever the refresh does.
  // The lines below only shorten it.
  scheduleRefresh(kZAvedoRefreshEvery);
  try {
    co_await parts_.refresh();
  } catch (const std::exception&) {
  }
  if (!alive || disposed_) co_return;
  const auto failure = c.failure();
  // If the key changed meanwhile, sessionChanged() has already set a new schedule. Other kinds of
  // failure keep the six hours, as a quick retry is meant for network and response trouble only.
  if (sessionKey_ == captured && failure && (*failure == ZAvedoFailure::network || *failure == ZAvedoFailure::response)) {
    // With steady failures the runs come at 0, 15, 30 and 45 minutes, then every six hours. Only a
    // new session key gives the quick retries back.
    if (refreshRetries_ < 3) {
      ++refreshRetries_;
      scheduleRefresh(kZAvedoRefreshRetry);
    } else {
      scheduleRefresh(kZAvedoRefreshEvery);
    }
  }
}

QCoro::Task<void> ZAvedoServices::defaultRefresh() {
  ZAvedoController& c = *parts_.controller;
  if (c.session() && !c.busy()) co_await c.refresh();
}

void ZAvedoServices::dispose() {
  if (disposed_) return;
  // Set first, so that notify(), lost() and sessionChanged() do nothing while the rest is taken
  // down.
  disposed_ = true;
  if (refreshTimer_) refreshTimer_->cancel();
  refreshTimer_.reset();
  disconnectSocket();
  lifetime_.end();
}

}  // namespace veldra
