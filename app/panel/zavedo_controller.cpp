/*
 * Carries the panel account through restoring a stored session, signing in, refreshing the
 * subscription with its managed profile, and signing out. User actions pass through `run`, which
 * turns exceptions into `error_` and clears a session the panel refused; `request` and support
 * sync work beside it and throw to their caller. Sign-in and sign-out change the store through the
 * `storage` queue, which keeps their order. The session pointer marks which sign-in a coroutine
 * belongs to, so a late answer for an earlier one is discarded. A remote configuration waits until
 * no action or request is running.
 */
#include "panel/zavedo_controller.h"

#include "base/clock.h"
#include "base/common_print.h"
#include "base/ids.h"
#include "panel/zavedo_http.h"

namespace veldra {

namespace {
// The units differ: this one is compared with whole seconds from `secsTo`, the next with monotonic
// milliseconds.
constexpr qint64 kUserConfigCacheSeconds = 300;
constexpr qint64 kSupportSyncCacheMs = 60 * 1000;
}

TrustPolicy ZAvedoController::pictureTrust() const { return TrustPolicy::general(zavedoTrustedCas(config_)); }

ZAvedoController::ZAvedoController(ZAvedoConfig config, std::shared_ptr<ZAvedoManagedProfiles> profiles,
                                   std::shared_ptr<SecureZAvedoStore> store, std::shared_ptr<ZAvedoHttpClient> client)
    : config_(std::move(config)), profiles_(std::move(profiles)), store_(std::move(store)), sharedClient_(std::move(client)) {}

ZAvedoController::~ZAvedoController() { dispose(); }

Subscription ZAvedoController::listen(std::function<void()> listener) {
  // The published number carries nothing; a listener reads the new state through the getters.
  return changes_.subscribe([fn = std::move(listener)](const int&) { fn(); });
}

void ZAvedoController::notify() {
  if (!disposed_) changes_.publish(0);
}

ZAvedoHttpApi& ZAvedoController::client() {
  // Made on first use and again after `applyRemoteConfig` drops it, so a new API object always
  // starts from the configuration in force.
  if (!api_) api_ = std::make_shared<ZAvedoHttpApi>(config_, sharedClient_);
  return *api_;
}

void ZAvedoController::dispose() {
  if (disposed_) return;
  // Set first, so that `notify` is silent and resumed coroutines see the disposal before the API
  // object closes.
  disposed_ = true;
  forgetSupportSync();
  if (api_) api_->close();
}

void ZAvedoController::forgetSupportSync() {
  supportSyncCache_.reset();
  supportSyncInFlight_.clear();
}

// Failures do not leave this method: callers await it and then read `failure()`. Since a dropped
// action also returns normally, a return alone does not prove that the action ran.
QCoro::Task<void> ZAvedoController::run(std::function<QCoro::Task<void>()> action) {
  // One run at a time: one that arrives meanwhile is dropped, not queued. A queued second
  // sign-in would send its request again after the first one failed.
  if (disposed_ || busy_) co_return;
  // The controller may be destroyed while the action waits. Members are touched afterwards only
  // while this watch holds.
  const LifeWatch alive = lifetime_.watch();
  busy_ = true;
  error_.reset();
  errorMessage_.reset();
  notify();
  bool unauthorized = false;
  try {
    co_await action();
  } catch (const ZAvedoException& e) {
    if (alive) {
      error_ = e.failure();
      errorMessage_ = e.serverMessage();
    }
    // Only noted here, because `co_await` is not allowed inside a handler; the session is cleared
    // after the try block.
    unauthorized = e.failure() == ZAvedoFailure::unauthorized;
  } catch (const ZAvedoFormatError&) {
    if (alive) error_ = ZAvedoFailure::response;
  } catch (const JsonError&) {
    if (alive) error_ = ZAvedoFailure::response;
  } catch (...) {
    if (alive) error_ = ZAvedoFailure::storage;
  }
  if (alive && unauthorized) {
    // If clearing fails, the storage failure replaces `unauthorized` as the one shown.
    bool cleared = true;
    try {
      co_await clearSession(QStringLiteral("the panel refused it"));
    } catch (...) {
      cleared = false;
    }
    if (alive && !cleared) {
      profileReady_ = false;
      error_ = ZAvedoFailure::storage;
    }
  }
  if (!alive) co_return;
  // Must come before the next call, which leaves a waiting configuration alone while `busy_` is
  // set.
  busy_ = false;
  applyPendingRemoteConfig();
  notify();
}

QCoro::Task<void> ZAvedoController::initialize() {
  co_await run([this]() -> QCoro::Task<void> {
    const LifeWatch alive = lifetime_.watch();
    std::optional<QString> text;
    try {
      text = co_await store_->readSession();
    } catch (...) {
      // Kept as it is: a store that did not read now may read at the next start.
      logWarning(QStringLiteral("the stored panel session could not be read: ") + compactError(std::current_exception()));
      // Ends up in `run` as a `storage` failure, with the stored session untouched.
      throw;
    }
    if (!text || !alive || disposed_) co_return;
    SessionPtr restored;
    try {
      restored = std::make_shared<const ZAvedoSession>(ZAvedoSession::decode(*text, appClock().now()));
    } catch (...) {
    }
    // Unlike a failed read, text that does not decode is deleted. The failure is set directly,
    // without throwing, and `run` leaves it in place.
    if (!restored) {
      logSessionRemoval(QStringLiteral("the stored session does not read"));
      auto store = store_;
      co_await store->deleteSession();
      if (alive) error_ = ZAvedoFailure::storage;
      co_return;
    }
    // Adopted before the panel is compared, so that `clearSession` below finds the profile id and
    // removes the profile of a session that does not belong here.
    session_ = restored;
    if (config_.isConfigured() && restored->panel == config_.identity()) {
      if (restored->subscription) {
        subscription_ = restored->subscription->data;
        subscriptionUpdatedAt_ = restored->subscription->updatedAt;
      }
      const bool usable = co_await cachedProfileAvailable(restored->profileId);
      if (!current(restored, alive)) co_return;
      // The snapshot is judged by the present time, not by when it was stored: a usable profile is
      // not ready if its subscription is no longer active. Without a snapshot the profile alone
      // decides.
      profileReady_ = usable && (!subscription_ || subscription_->statusAt(appClock().now()) == ZAvedoSubscriptionStatus::active);
      co_return;
    }
    co_await clearSession(config_.isConfigured() ? QStringLiteral("it belongs to another panel")
                                                 : QStringLiteral("no panel is configured"));
  });
}

QCoro::Task<void> ZAvedoController::refresh() {
  co_await run([this]() { return refreshNow(); });
}

QCoro::Task<void> ZAvedoController::logout() {
  co_await run([this]() { return clearSession(QStringLiteral("signed out")); });
}

QCoro::Task<bool> ZAvedoController::cachedProfileAvailable(qint64 profileId) {
  // The local copy keeps the profiles object alive across the wait, even if the controller is
  // destroyed meanwhile. The same holds for the copies of `store_` and `api_` elsewhere.
  auto profiles = profiles_;
  if (!profiles->exists(profileId)) co_return false;
  co_return co_await profiles->canUseCached(profileId);
}

QCoro::Task<void> ZAvedoController::refreshNow() {
  // Held for comparison by pointer: signing in again, even to the same account, makes another
  // object, and this refresh then stops at its next check.
  const SessionPtr session = session_;
  if (!session || disposed_) co_return;
  const LifeWatch alive = lifetime_.watch();
  client();
  auto api = api_;
  const bool wasReady = profileReady_;
  const std::optional<ZAvedoSubscription> known = subscription_;
  ZAvedoSubscription fresh;
  std::exception_ptr failure;
  bool recoverable = false;
  try {
    fresh = co_await api->subscription(session->authorization);
  } catch (const ZAvedoException& e) {
    failure = std::current_exception();
    // Only these two kinds let the saved profile stay in use; a refused session or any other error
    // does not.
    recoverable = e.failure() == ZAvedoFailure::network || e.failure() == ZAvedoFailure::response;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (!current(session, alive)) co_return;
    bool keep = false;
    // The profile must have been ready before this refresh and the last known subscription, if
    // there is one, still active. The failure is thrown on even when the profile is kept, so the
    // user sees both.
    if (recoverable && wasReady && (!known || known->statusAt(appClock().now()) == ZAvedoSubscriptionStatus::active)) {
      keep = co_await cachedProfileAvailable(session->profileId);
    }
    if (!current(session, alive)) co_return;
    profileReady_ = keep;
    usingSavedProfile_ = keep;
    std::rethrow_exception(failure);
  }
  if (!current(session, alive)) co_return;
  subscription_ = fresh;
  subscriptionUpdatedAt_ = appClock().now();
  usingSavedProfile_ = false;
  // In this order: a snapshot stored beside reminders that still wait to be armed again
  // would bring the old dismissals back with it after a crash.
  rearmSubscriptionReminders(session, fresh);
  saveSubscription(session, fresh);

  // An inactive subscription is a valid answer, not a failure: the profile goes, while the session
  // stays signed in and `error_` stays empty.
  if (fresh.statusAt(appClock().now()) != ZAvedoSubscriptionStatus::active) {
    profileReady_ = false;
    auto profiles = profiles_;
    co_await profiles->remove(session->profileId);
    co_return;
  }
  // Without an address there is nothing to sync. A cached profile may still serve, but the refresh
  // is reported as failed.
  if (!fresh.subscribeUrl || fresh.subscribeUrl->isEmpty()) {
    const bool usable = co_await cachedProfileAvailable(session->profileId);
    if (!current(session, alive)) co_return;
    profileReady_ = usable;
    usingSavedProfile_ = usable;
    throw ZAvedoException(ZAvedoFailure::profile);
  }
  bool cachedUsable = false;
  bool failed = false;
  try {
    const QUrl uri = config_.subscriptionUri(*fresh.subscribeUrl);
    auto profiles = profiles_;
    Completion<> sync = Completion<>::from(profiles->sync(session->profileId, uri, config_.name));
    // Published so that `clearSession`, which a refused `request` can start during this refresh,
    // waits for the sync before it removes the profile.
    profileSync_ = sync;
    try {
      co_await sync.wait();
    } catch (...) {
      // `sameAs` keeps this refresh from clearing the entry of a later sync.
      if (alive && profileSync_ && profileSync_->sameAs(sync)) profileSync_.reset();
      throw;
    }
    if (alive && profileSync_ && profileSync_->sameAs(sync)) profileSync_.reset();
  } catch (const ZAvedoProfileSyncException& e) {
    failed = true;
    // Only this exception tells whether the earlier profile survived; after any other error it
    // counts as unusable.
    cachedUsable = e.cachedProfileUsable();
  } catch (...) {
    failed = true;
  }
  if (!current(session, alive)) co_return;
  if (failed) {
    profileReady_ = cachedUsable;
    usingSavedProfile_ = cachedUsable;
    throw ZAvedoException(ZAvedoFailure::profile);
  }
  profileReady_ = true;
}

void ZAvedoController::saveSubscription(SessionPtr session, ZAvedoSubscription subscription) {
  // A failed snapshot write costs only the cached view at the next start.
  ZAvedoSubscriptionSnapshot snapshot{std::move(subscription), appClock().now()};
  const QString text = session->encode(snapshot);
  auto store = store_;
  // Not awaited, so the refresh goes on without the write. The session is checked when the write's
  // turn comes, not when it is queued; otherwise a snapshot could bring back a session that was
  // cleared meanwhile.
  Completion<>::from(storage([store, text, session, this, alive = lifetime_.watch()]() -> QCoro::Task<void> {
    if (!alive || disposed_ || session_ != session) co_return;
    co_await store->writeSession(text);
  }));
}

void ZAvedoController::logSessionRemoval(const QString& reason) {
  logInfo(QStringLiteral("panel session removed: ") + reason);
}

QCoro::Task<void> ZAvedoController::clearSession(QString reason) {
  // The members are reset before the first wait, so new requests fail at once and running ones
  // find their session no longer current. This copy still gives the profile id. The remembered
  // login is not touched.
  const SessionPtr previous = session_;
  logSessionRemoval(reason);
  const LifeWatch alive = lifetime_.watch();
  session_.reset();
  userConfigCache_.reset();
  forgetSupportSync();
  dismissalsSession_.reset();
  dismissals_.reset();
  subscription_.reset();
  subscriptionUpdatedAt_.reset();
  usingSavedProfile_ = false;
  profileReady_ = false;
  notify();
  if (profileSync_) {
    // A copy, because the refresh resets the member when its sync ends. Removing the profile
    // earlier would let the sync write it again.
    const Completion<> sync = *profileSync_;
    try {
      co_await sync.wait();
    } catch (...) {
    }
    if (!alive) co_return;
  }
  std::exception_ptr removeFailure;
  if (previous) {
    try {
      auto profiles = profiles_;
      co_await profiles->remove(previous->profileId);
    } catch (...) {
      // Held back so that the stored session is deleted even when the profile cannot be removed;
      // thrown at the end.
      removeFailure = std::current_exception();
    }
    if (!alive) co_return;
  }
  auto store = store_;
  co_await storage([this, alive, store]() -> QCoro::Task<void> {
    if (alive && session_) co_return;  // a new sign-in came first
    co_await store->deleteSession();
  });
  if (removeFailure) std::rethrow_exception(removeFailure);
}

// Runs store changes in call order. Each call makes its own completion the tail and waits for the
// one before: with A running, B waits for A and C for B. After the first wait no member is used,
// so a queued write can finish without the controller.
QCoro::Task<void> ZAvedoController::storage(std::function<QCoro::Task<void>()> action) {
  const Completion<> previous = storageTail_;
  Completion<> mine;
  storageTail_ = mine;
  try {
    co_await previous.wait();
  } catch (...) {
  }
  try {
    co_await action();
  } catch (...) {
    // Completed on failure too, or every later change would wait forever.
    mine.complete();
    throw;
  }
  mine.complete();
}

QCoro::Task<void> ZAvedoController::drainStorage() {
  // Covers what is queued at this moment; changes that start during the wait are not included.
  const Completion<> tail = storageTail_;
  try {
    co_await tail.wait();
  } catch (...) {
  }
}

QCoro::Task<void> ZAvedoController::login(QString email, QString password, bool rememberPassword) {
  co_await run([this, email, password, rememberPassword]() -> QCoro::Task<void> {
    // Returns without a failure, so `failure()` stays empty when signing in does not apply.
    if (initializing_ || session_ || !config_.isConfigured()) co_return;
    if (email.trimmed().isEmpty() || password.isEmpty()) throw ZAvedoException(ZAvedoFailure::credentials);
    const LifeWatch alive = lifetime_.watch();
    client();
    auto api = api_;
    const QString token = co_await api->login(email, password);
    if (!alive || disposed_) co_return;
    const QString panel = config_.identity();
    auto store = store_;
    try {
      co_await storage([store, rememberPassword, panel, email, password]() -> QCoro::Task<void> {
        if (rememberPassword) {
          co_await store->writeRememberedLogin(panel, email.trimmed(), password);
        } else {
          co_await store->deleteRememberedLogin();
        }
      });
    } catch (...) {
      // A login that could not be remembered does not stop the sign-in; the failure is only shown.
      if (alive) error_ = ZAvedoFailure::storage;
    }
    if (!alive || disposed_) co_return;
    const std::optional<ZAvedoFailure> rememberError = error_;
    co_await acceptSession(email, token);
    if (alive && !error_ && rememberError) error_ = rememberError;
  });
}

QCoro::Task<void> ZAvedoController::acceptSession(QString email, QString authorization) {
  if (disposed_) co_return;
  const LifeWatch alive = lifetime_.watch();
  auto session = std::make_shared<ZAvedoSession>();
  session->panel = config_.identity();
  session->email = email.trimmed();
  session->authorization = authorization;
  session->profileId = profiles_->reserveId();
  const QString text = session->encode();
  auto store = store_;
  try {
    // Written before `session_` is set: if the write fails, the controller stays signed out and
    // reports `storage`. A refresh that fails later for lack of network leaves the new session in
    // place.
    co_await storage([store, text]() -> QCoro::Task<void> { co_await store->writeSession(text); });
  } catch (...) {
    throw ZAvedoException(ZAvedoFailure::storage);
  }
  if (!alive || disposed_) co_return;
  session_ = session;
  co_await refreshNow();
}

QCoro::Task<Json> ZAvedoController::request(QString path, std::optional<Json> data, std::optional<Json> query, bool replaySafe) {
  const SessionPtr session = session_;
  if (!session || disposed_) throw ZAvedoException(ZAvedoFailure::unauthorized);
  const bool userConfig = path == QLatin1String("user/comm/config") && !data;
  // A copy stored at 12:00:00 still answers at 12:04:59 and is fetched anew from 12:05:00.
  if (userConfig && userConfigCache_ && userConfigCache_->first.secsTo(appClock().now()) < kUserConfigCacheSeconds) {
    // A copy: co_return of a member moves from it, which would empty the cache for the next caller.
    Json cached = userConfigCache_->second;
    co_return cached;
  }
  client();
  auto api = api_;
  const LifeWatch alive = lifetime_.watch();
  ++pendingRequests_;
  // Counts down on every way out, exceptions included. The last request to finish lets a postponed
  // configuration in.
  struct Done {
    ZAvedoController* self;
    LifeWatch alive;
    ~Done() {
      if (!alive) return;
      --self->pendingRequests_;
      self->applyPendingRemoteConfig();
    }
  } done{this, alive};
  try {
    Json answer = co_await api->request(path, data, session->authorization, query, replaySafe);
    // An answer for a session that has ended is withheld from the caller. The handler below passes
    // this exception on, since the session is no longer current.
    if (!current(session, alive)) throw ZAvedoException(ZAvedoFailure::unauthorized);
    if (userConfig) userConfigCache_ = std::make_pair(appClock().now(), answer);
    co_return answer;
  } catch (const ZAvedoException& e) {
    if (e.failure() != ZAvedoFailure::unauthorized || !current(session, alive)) throw;
  }
  // Set before clearing, because `clearSession` notifies and listeners should find the reason
  // together with the lost session.
  error_ = ZAvedoFailure::unauthorized;
  errorMessage_.reset();
  co_await clearSession(QStringLiteral("the panel refused it (") + path + u')');
  if (alive) notify();
  throw ZAvedoException(ZAvedoFailure::unauthorized);
}

QCoro::Task<std::optional<Json>> ZAvedoController::requestSupportSync(bool identity) {
  const SessionPtr session = session_;
  if (disposed_ || !session) throw ZAvedoException(ZAvedoFailure::unauthorized);
  const SupportSyncKey key{configGeneration_, session};
  // The signed identity is never served from the cache; it can only join a request already
  // running.
  if (!identity) {
    if (supportSyncCache_ && supportSyncCache_->key == key &&
        appClock().monotonicMs() - supportSyncCache_->startedMs < kSupportSyncCacheMs) {
      std::optional<Json> cached = supportSyncCache_->answer;
      co_return cached;
    }
    supportSyncCache_.reset();
  }
  // Joining callers share the outcome, a failure included.
  for (const SupportSyncFlight& flight : supportSyncInFlight_) {
    if (flight.key == key && flight.identity == identity) {
      const Completion<std::optional<Json>> joined = flight.answer;
      co_return co_await joined.wait();
    }
  }
  const LifeWatch alive = lifetime_.watch();
  const auto answer = Completion<std::optional<Json>>::from(supportSyncRequest(key, identity));
  supportSyncInFlight_.push_back({key, identity, answer});
  std::optional<Json> result;
  std::exception_ptr failure;
  try {
    result = co_await answer.wait();
  } catch (...) {
    failure = std::current_exception();
  }
  // Found by its completion, not by position: the list may have been emptied or changed during the
  // wait.
  if (alive) std::erase_if(supportSyncInFlight_, [&](const SupportSyncFlight& f) { return f.answer.sameAs(answer); });
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

QCoro::Task<std::optional<Json>> ZAvedoController::supportSyncRequest(SupportSyncKey key, bool identity) {
  client();
  auto api = api_;
  const LifeWatch alive = lifetime_.watch();
  ++pendingRequests_;
  std::optional<Json> answer;
  std::exception_ptr failure;
  try {
    answer = co_await api->requestSupportSync(identity ? std::optional<QString>(key.session->authorization) : std::nullopt);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) throw ZAvedoException(ZAvedoFailure::unauthorized);
  // Counting down may apply a postponed configuration right here. The generation then moves on,
  // say from 3 to 4, and the comparison below asks again under a key with 4.
  --pendingRequests_;
  applyPendingRemoteConfig();
  if (failure) std::rethrow_exception(failure);
  if (disposed_ || session_ != key.session) throw ZAvedoException(ZAvedoFailure::unauthorized);
  if (identity) co_return answer;
  // A configuration that changed meanwhile may answer otherwise: ask again under it.
  if (configGeneration_ != key.configGeneration) co_return co_await requestSupportSync(false);
  // Any other answer is not kept, so the next call asks the panel again. The 60 seconds run from
  // the arrival of the answer.
  if (answer && answer->contains("identityEnabled") && answer->at("identityEnabled") == true) {
    supportSyncCache_ = SupportSyncCache{appClock().monotonicMs(), key, *answer};
  }
  co_return answer;
}

bool ZAvedoController::applyRemoteConfig(const ZAvedoConfig& config) {
  // A configuration for another address or prefix is refused, because the session belongs to the
  // panel named by `identity()`.
  if (disposed_ || config.identity() != config_.identity()) return false;
  if (busy_ || pendingRequests_ > 0) {
    // Only the latest postponed configuration is kept. False here means not yet applied.
    pendingRemoteConfig_ = config;
    return false;
  }
  // With these fields equal, the API object and the caches stay, and the call still reports
  // success.
  if (config.website == config_.website && config.telegramGroup == config_.telegramGroup &&
      config.subscriptionFlag == config_.subscriptionFlag && config.extensions.dump() == config_.extensions.dump()) {
    return true;
  }
  if (api_) api_->close();
  api_.reset();
  userConfigCache_.reset();
  forgetSupportSync();
  config_ = config;
  // Makes support-sync keys taken under the earlier configuration unequal to new ones.
  ++configGeneration_;
  notify();
  return true;
}

void ZAvedoController::applyPendingRemoteConfig() {
  if (!pendingRemoteConfig_ || busy_ || pendingRequests_ > 0 || disposed_) return;
  // Emptied before applying, so the same configuration is not applied twice.
  const ZAvedoConfig next = *std::exchange(pendingRemoteConfig_, std::nullopt);
  applyRemoteConfig(next);
}

void ZAvedoController::finishInitialization(std::optional<ZAvedoFailure> error) {
  if (disposed_) return;
  initializing_ = false;
  // Without an error given, a failure left by `initialize` stays visible.
  if (error) error_ = error;
  notify();
}

}  // namespace veldra
