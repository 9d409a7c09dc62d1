#pragma once
// The one owner of the panel account state in panel mode: configuration in force, session,
// last subscription, whether the managed profile is usable, and the last failure. User
// actions run one at a time in arrival order (a sign-out that arrives during a refresh waits
// for it and then runs); every step that waits re-checks that the controller is not disposed
// and still holds the session it started with.

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/async.h"
#include "base/completion.h"
#include "base/json.h"
#include "lifetime/lifetime.h"
#include "net/trust_policy.h"
#include "panel/zavedo_api.h"
#include "panel/zavedo_profiles.h"
#include "panel/zavedo_store.h"

namespace veldra {

class ZAvedoController {
 public:
  using SessionPtr = std::shared_ptr<const ZAvedoSession>;

  // `client` is shared by every API object the controller makes (tests give one that trusts
  // their certificate authority); none makes one per configuration.
  ZAvedoController(ZAvedoConfig config, std::shared_ptr<ZAvedoManagedProfiles> profiles,
                   std::shared_ptr<SecureZAvedoStore> store, std::shared_ptr<ZAvedoHttpClient> client = nullptr);
  ~ZAvedoController();
  ZAvedoController(const ZAvedoController&) = delete;
  ZAvedoController& operator=(const ZAvedoController&) = delete;

  // Called synchronously after every change (never after dispose).
  Subscription listen(std::function<void()> listener);

  QCoro::Task<void> initialize();
  QCoro::Task<void> refresh();
  QCoro::Task<void> login(QString email, QString password, bool rememberPassword);
  QCoro::Task<void> logout();
  QCoro::Task<Json> request(QString path, std::optional<Json> data = std::nullopt, std::optional<Json> query = std::nullopt,
                            bool replaySafe = false);
  QCoro::Task<std::optional<ZAvedoRememberedLogin>> readRememberedLogin();
  // Registration signs in like login; the outcome is in session() and failure().
  QCoro::Task<void> registerAccount(QString email, QString emailCode, QString inviteCode, QString password);
  // Guest requests: they fail with ZAvedoException to the caller and leave failure() alone.
  QCoro::Task<void> sendEmailCode(QString email);
  QCoro::Task<ZAvedoAuthSettings> authSettings();
  QCoro::Task<void> resetPassword(QString email, QString code, QString password);
  QCoro::Task<void> forgetRememberedLogin();
  // Fails with ZAvedoException; a second call while one runs fails with `response`. A
  // remembered sign-in of the same account follows the new password; that step never fails
  // the change.
  QCoro::Task<void> changePassword(QString newPassword, QString oldPassword);
  bool changingPassword() const { return changingPassword_; }
  // The signed-in account's stored reminder dismissals, read once per session; none without
  // a session or when reading fails.
  std::optional<ZAvedoReminderDismissals> reminderDismissals();
  // Stores "don't remind me again" for the given expiry and/or the traffic reminder; nothing
  // without a session or without either. A failed write is ignored.
  QCoro::Task<void> dismissSubscriptionReminders(std::optional<QDateTime> expiry, bool traffic);
  // The support-sync configuration (identity false; none when the panel offers no support
  // sync) or the session's signed support identity. Calls with the same flag for the same
  // configuration and session share one request; a configuration that enables identity is
  // kept for 60 s. Fails with ZAvedoException (`unauthorized` once the session is gone).
  QCoro::Task<std::optional<Json>> requestSupportSync(bool identity);
  bool applyRemoteConfig(const ZAvedoConfig& config);
  void finishInitialization(std::optional<ZAvedoFailure> error = std::nullopt);
  void dispose();

  const ZAvedoConfig& config() const { return config_; }
  // What the pictures of the panel's notices are read with: the default plus `trustedCaPem`.
  TrustPolicy pictureTrust() const;
  SessionPtr session() const { return session_; }
  const std::optional<ZAvedoSubscription>& subscription() const { return subscription_; }
  const std::optional<QDateTime>& refreshedAt() const { return subscriptionUpdatedAt_; }
  bool profileReady() const { return profileReady_; }
  bool usingSavedProfile() const { return usingSavedProfile_; }
  bool initializing() const { return initializing_; }
  bool busy() const { return busy_; }
  bool disposed() const { return disposed_; }
  std::optional<ZAvedoFailure> failure() const { return error_; }
  const std::optional<QString>& failureMessage() const { return errorMessage_; }
  int pendingRequests() const { return pendingRequests_; }
  SecureZAvedoStore& store() { return *store_; }
  // Waits for the stored changes started so far (a session, reminders) to be written.
  QCoro::Task<void> drainStorage();

 private:
  // The serialised run: an action that arrives while another runs does not run.
  QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
  QCoro::Task<void> refreshNow();
  // Forgets the session and removes its managed profile; `reason` goes to the log.
  QCoro::Task<void> clearSession(QString reason);
  static void logSessionRemoval(const QString& reason);
  QCoro::Task<void> acceptSession(QString email, QString authorization);
  QCoro::Task<bool> cachedProfileAvailable(qint64 profileId);
  QCoro::Task<void> storage(std::function<QCoro::Task<void>()> action);
  // Counts as an in-flight request; fails with `response` while initializing or disposed.
  template <typename T>
  QCoro::Task<T> guestRequest(std::function<QCoro::Task<T>(std::shared_ptr<ZAvedoHttpApi>)> call);
  // The configuration in force (by its generation) and the session a support sync is for.
  struct SupportSyncKey {
    int configGeneration = 0;
    SessionPtr session;
    bool operator==(const SupportSyncKey&) const = default;
  };
  struct SupportSyncCache {
    qint64 startedMs = 0;  // monotonic
    SupportSyncKey key;
    Json answer;
  };
  struct SupportSyncFlight {
    SupportSyncKey key;
    bool identity = false;
    Completion<std::optional<Json>> answer;
  };
  QCoro::Task<std::optional<Json>> supportSyncRequest(SupportSyncKey key, bool identity);
  void forgetSupportSync();
  void saveSubscription(SessionPtr session, ZAvedoSubscription subscription);
  QCoro::Task<void> saveReminderDismissals(SessionPtr session, std::optional<ZAvedoReminderDismissals> dismissals);
  // A renewal (new expiry) or a traffic reset (usage below 95 %) arms the reminders again.
  void rearmSubscriptionReminders(SessionPtr session, const ZAvedoSubscription& subscription);
  QCoro::Task<void> updateRememberedPassword(SessionPtr session, QString newPassword);
  void applyPendingRemoteConfig();
  ZAvedoHttpApi& client();
  void notify();
  bool current(const SessionPtr& started, const LifeWatch& alive) const {
    return alive && !disposed_ && session_ == started;
  }

  ZAvedoConfig config_;
  std::shared_ptr<ZAvedoManagedProfiles> profiles_;
  std::shared_ptr<SecureZAvedoStore> store_;
  std::shared_ptr<ZAvedoHttpClient> sharedClient_;
  std::shared_ptr<ZAvedoHttpApi> api_;
  SessionPtr session_;
  std::optional<ZAvedoSubscription> subscription_;
  std::optional<QDateTime> subscriptionUpdatedAt_;
  bool profileReady_ = false;
  bool usingSavedProfile_ = false;
  bool initializing_ = true;
  bool busy_ = false;
  bool disposed_ = false;
  std::optional<ZAvedoFailure> error_;
  std::optional<QString> errorMessage_;
  int pendingRequests_ = 0;
  bool changingPassword_ = false;
  std::optional<ZAvedoConfig> pendingRemoteConfig_;
  std::optional<Completion<>> profileSync_;
  Completion<> storageTail_ = Completion<>::ready();
  std::optional<std::pair<QDateTime, Json>> userConfigCache_;
  SessionPtr dismissalsSession_;  // whose dismissals are cached
  std::optional<ZAvedoReminderDismissals> dismissals_;
  int configGeneration_ = 0;  // advances whenever the configuration in force is replaced
  std::optional<SupportSyncCache> supportSyncCache_;
  std::vector<SupportSyncFlight> supportSyncInFlight_;
  Broadcast<int> changes_;
  Lifetime lifetime_;
};

}  // namespace veldra
