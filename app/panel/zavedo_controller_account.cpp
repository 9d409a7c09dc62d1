/*
 * Runs the panel calls that need no session, the password change, and the storage work for the
 * remembered login and the reminder dismissals. Guest calls go through guestRequest, which counts
 * them in pendingRequests_; stored data is written through storage(). A coroutine here may resume
 * after the controller is gone or the session has changed, so most take a LifeWatch, the session
 * or the panel identity before suspending and compare it afterwards. Failures the caller must see
 * arrive as ZAvedoException, while the reminder and remembered-password updates swallow storage
 * errors.
 */
#include "panel/zavedo_controller.h"

#include "base/clock.h"
#include "base/completion.h"

// The controller's account steps (sign-up, codes, passwords, the remembered login and the
// subscription reminders), in a unit of their own: with the session steps the controller's
// coroutines took over 10 s to compile.

namespace veldra {

// Waits for drainStorage() before reading. An unconfigured or disposed controller gives nullopt,
// and an exception during the wait or the read becomes a storage failure.
QCoro::Task<std::optional<ZAvedoRememberedLogin>> ZAvedoController::readRememberedLogin() {
  if (disposed_ || !config_.isConfigured()) co_return std::nullopt;
  const LifeWatch alive = lifetime_.watch();
  const QString panel = config_.identity();
  auto store = store_;
  std::optional<ZAvedoRememberedLogin> found;
  try {
    co_await drainStorage();
    found = co_await store->readRememberedLogin(panel);
  } catch (...) {
    throw ZAvedoException(ZAvedoFailure::storage);
  }
  // The configuration may have moved to another panel during the read; a login found for the old
  // identity is then dropped. `alive` is tested first because the other tests read members.
  if (!alive || disposed_ || config_.identity() != panel) co_return std::nullopt;
  co_return found;
}

// Throws a response failure while initializing or disposed, both before the call and when the
// answer arrives too late, so a result is never handed to a controller that has moved on.
template <typename T>
QCoro::Task<T> ZAvedoController::guestRequest(std::function<QCoro::Task<T>(std::shared_ptr<ZAvedoHttpApi>)> call) {
  if (initializing_ || disposed_) throw ZAvedoException(ZAvedoFailure::response);
  client();
  auto api = api_;
  const LifeWatch alive = lifetime_.watch();
  ++pendingRequests_;
  // The destructor runs on return and on throw alike, so the count drops whichever way the call
  // ends. The count falls before applyPendingRemoteConfig(), which therefore no longer sees this
  // request as pending.
  struct Done {
    ZAvedoController* self;
    LifeWatch alive;
    ~Done() {
      if (!alive) return;
      --self->pendingRequests_;
      self->applyPendingRemoteConfig();
    }
  } done{this, alive};
  // A void call has no result to hold across the lifetime check, hence the two branches.
  if constexpr (std::is_void_v<T>) {
    co_await call(api);
    if (!alive || initializing_ || disposed_) throw ZAvedoException(ZAvedoFailure::response);
  } else {
    T result = co_await call(api);
    if (!alive || initializing_ || disposed_) throw ZAvedoException(ZAvedoFailure::response);
    co_return result;
  }
}

namespace {
// These helpers take their arguments by value: the coroutine frame then owns them across
// suspension and does not depend on the lambda that started it.
QCoro::Task<QString> guestRegister(std::shared_ptr<ZAvedoHttpApi> api, QString email, QString code, QString invite, QString password) {
  co_return co_await api->registerAccount(email, code, invite, password);
}
QCoro::Task<void> guestSendCode(std::shared_ptr<ZAvedoHttpApi> api, QString email) { co_await api->sendEmailCode(email); }
QCoro::Task<ZAvedoAuthSettings> guestAuthSettings(std::shared_ptr<ZAvedoHttpApi> api) { co_return co_await api->authSettings(); }
QCoro::Task<void> guestReset(std::shared_ptr<ZAvedoHttpApi> api, QString email, QString code, QString password) {
  co_await api->resetPassword(email, code, password);
}
}  // namespace

// Does nothing, without an error, when a session exists, the controller is initializing or no
// panel is configured. Otherwise the returned token is passed to acceptSession, so a sign-up also
// signs in.
QCoro::Task<void> ZAvedoController::registerAccount(QString email, QString emailCode, QString inviteCode, QString password) {
  co_await run([this, email, emailCode, inviteCode, password]() -> QCoro::Task<void> {
    if (initializing_ || session_ || !config_.isConfigured()) co_return;
    const LifeWatch alive = lifetime_.watch();
    const QString token = co_await guestRequest<QString>([email, emailCode, inviteCode, password](std::shared_ptr<ZAvedoHttpApi> api) {
      return guestRegister(std::move(api), email, emailCode, inviteCode, password);
    });
    if (!alive || disposed_) co_return;
    co_await acceptSession(email, token);
  });
}

QCoro::Task<void> ZAvedoController::sendEmailCode(QString email) {
  co_await guestRequest<void>([email](std::shared_ptr<ZAvedoHttpApi> api) { return guestSendCode(std::move(api), email); });
}

QCoro::Task<ZAvedoAuthSettings> ZAvedoController::authSettings() {
  co_return co_await guestRequest<ZAvedoAuthSettings>([](std::shared_ptr<ZAvedoHttpApi> api) { return guestAuthSettings(std::move(api)); });
}

QCoro::Task<void> ZAvedoController::resetPassword(QString email, QString code, QString password) {
  co_await guestRequest<void>(
      [email, code, password](std::shared_ptr<ZAvedoHttpApi> api) { return guestReset(std::move(api), email, code, password); });
}

QCoro::Task<void> ZAvedoController::forgetRememberedLogin() {
  auto store = store_;
  try {
    co_await storage([store]() -> QCoro::Task<void> { co_await store->deleteRememberedLogin(); });
  } catch (...) {
    throw ZAvedoException(ZAvedoFailure::storage);
  }
}

// Throws unauthorized without a session and response when another change is still running. Later
// failures are held in `failed` and thrown at the end, after changingPassword_ has been cleared.
QCoro::Task<void> ZAvedoController::changePassword(QString newPassword, QString oldPassword) {
  if (disposed_ || !session_) throw ZAvedoException(ZAvedoFailure::unauthorized);
  if (changingPassword_) throw ZAvedoException(ZAvedoFailure::response);
  changingPassword_ = true;
  const LifeWatch alive = lifetime_.watch();
  const SessionPtr session = session_;
  std::optional<ZAvedoFailure> failed;
  try {
    const Json body{{"old_password", toStd(oldPassword)}, {"new_password", toStd(newPassword)}};
    const Json answer = co_await request(QStringLiteral("user/changePassword"), body);
    // Only an object whose `data` is the boolean true counts as success: {"data": true} passes,
    // while {"data": false}, a missing key or an array becomes a response failure.
    if (!(answer.is_object() && answer.contains("data") && answer["data"] == true)) throw ZAvedoException(ZAvedoFailure::response);
  } catch (const ZAvedoException& e) {
    // The panel's own words stay out: the form shows its own texts for these kinds.
    failed = e.failure();
  } catch (...) {
    // An error of another type does not tell whether the panel applied the change, so it is
    // reported as uncertain.
    failed = ZAvedoFailure::uncertain;
  }
  // Runs while changingPassword_ is still set, so a second change cannot overlap this update.
  if (!failed) co_await updateRememberedPassword(session, newPassword);
  if (alive) changingPassword_ = false;
  if (failed) throw ZAvedoException(*failed);
}

// Replaces the password only where a login is already remembered for the same account; it never
// creates one. Storage errors end here, because the panel has already accepted the new password
// and the change must still count as done.
QCoro::Task<void> ZAvedoController::updateRememberedPassword(SessionPtr session, QString newPassword) {
  const LifeWatch alive = lifetime_.watch();
  const auto isCurrent = [this, alive, session] {
    return alive && !disposed_ && session_ == session && config_.identity() == session->panel;
  };
  if (!isCurrent()) co_return;
  auto store = store_;
  try {
    co_await storage([store, session, newPassword, isCurrent]() -> QCoro::Task<void> {
      const auto remembered = co_await store->readRememberedLogin(session->panel);
      // Emails are compared without regard to case, and the write below keeps the stored spelling.
      if (!remembered || remembered->email.toLower() != session->email.toLower()) co_return;
      // Checked again because the session can end or change while the read is suspended.
      if (!isCurrent()) co_return;
      bool written = true;
      try {
        co_await store->writeRememberedLogin(session->panel, remembered->email, newPassword);
      } catch (...) {
        // A catch block cannot contain co_await, so the handler only notes the failure and the
        // delete follows outside it.
        written = false;
      }
      // No stale password is offered at the next sign-in.
      if (!written && isCurrent()) co_await store->deleteRememberedLogin();
    });
  } catch (...) {
  }
}

// Caches the stored value per session. The session is noted before the read, so a failed read or
// missing preferences leaves nullopt for the rest of that session instead of being retried on each
// call.
std::optional<ZAvedoReminderDismissals> ZAvedoController::reminderDismissals() {
  if (!session_) return std::nullopt;
  if (dismissalsSession_ != session_) {
    dismissalsSession_ = session_;
    dismissals_.reset();
    try {
      if (store_->preferences()) dismissals_ = store_->readReminderDismissals(*session_);
    } catch (...) {
    }
  }
  return dismissals_;
}

QCoro::Task<void> ZAvedoController::dismissSubscriptionReminders(std::optional<QDateTime> expiry, bool traffic) {
  const SessionPtr session = session_;
  if (!session || disposed_ || (!traffic && !expiry)) co_return;
  const std::optional<ZAvedoReminderDismissals> stored = reminderDismissals();
  ZAvedoReminderDismissals next;
  // Dismissing one reminder keeps the other: with expiry E stored, a call with no expiry and
  // traffic true saves both E and traffic.
  next.traffic = traffic || (stored && stored->traffic);
  next.expiry = expiry ? std::optional<qint64>(expiry->toMSecsSinceEpoch()) : (stored ? stored->expiry : std::nullopt);
  co_await saveReminderDismissals(session, next);
}

// Ignores a session that is no longer current and skips the write when nothing changes.
QCoro::Task<void> ZAvedoController::saveReminderDismissals(SessionPtr session, std::optional<ZAvedoReminderDismissals> dismissals) {
  if (disposed_ || session != session_) co_return;
  if (dismissals == reminderDismissals()) co_return;
  // The cache is updated before storage is tried, so the dismissal holds for this session even
  // when preferences are missing or the write fails.
  dismissals_ = dismissals;
  auto store = store_;
  if (!store->preferences()) co_return;
  const ZAvedoSession copy = *session;
  try {
    co_await storage([store, copy, dismissals]() -> QCoro::Task<void> { co_await store->writeReminderDismissals(copy, dismissals); });
  } catch (...) {
  }
}

// Drops dismissals whose cause has passed, so that the reminder can show again.
void ZAvedoController::rearmSubscriptionReminders(SessionPtr session, const ZAvedoSubscription& subscription) {
  const std::optional<ZAvedoReminderDismissals> stored = reminderDismissals();
  if (!stored) return;
  ZAvedoReminderDismissals next;
  // The traffic dismissal lasts while usage is still nearly exhausted, or while no positive quota
  // is given to judge by.
  next.traffic = stored->traffic && (subscription.transferEnable <= 0 || subscription.trafficAlmostUsed());
  // The expiry dismissal belongs to one exact date: stored 1000 ms against a new expiry of 2000 ms
  // is dropped, while a subscription without a date keeps it.
  if (stored->expiry && (!subscription.expiresAt || subscription.expiresAt->toMSecsSinceEpoch() == *stored->expiry)) {
    next.expiry = stored->expiry;
  }
  // With neither dismissal left the result is nullopt, not an empty record.
  const std::optional<ZAvedoReminderDismissals> result =
      next.traffic || next.expiry ? std::optional<ZAvedoReminderDismissals>(next) : std::nullopt;
  (void)Completion<>::from(saveReminderDismissals(std::move(session), result));
}

}  // namespace veldra
