#pragma once
// The panel account's persistent state: the session and the remembered sign-in in the
// protected secret store (never in the clear on disk), the reminder dismissals in the
// preferences. Secret-store operations run one after another in call order.

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/async.h"
#include "base/json.h"
#include "panel/zavedo_failure.h"
#include "panel/zavedo_subscription.h"

namespace veldra {

class PreferencesLayer;

// A per-user protected store of texts under keys.
class ZAvedoSecretStore {
 public:
  virtual ~ZAvedoSecretStore() = default;
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<void> write(QString key, QString value) = 0;
  virtual QCoro::Task<void> remove(QString key) = 0;
};

// The protected store on this platform: one JSON object of entries, sealed with the local
// configuration key, readable by its owner only.
class ZAvedoSealedFileSecretStore : public ZAvedoSecretStore {
 public:
  explicit ZAvedoSealedFileSecretStore(QString path) : path_(std::move(path)) {}
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;
  // The name of the data file in the application's data folder.
  static constexpr const char* kFileName = "zavedo-secure-store.bin";

 private:
  QCoro::Task<Json> load();
  QCoro::Task<void> save(Json entries);
  QString path_;
  // Each change reads, edits and rewrites the whole file: two at once would lose one.
  std::shared_ptr<SerialQueue> changes_ = std::make_shared<SerialQueue>();
};

inline constexpr char kZAvedoSessionKey[] = "corvane.zavedo.session.v1";
inline constexpr char kZAvedoSupportTokensKey[] = "corvane.zavedo.support-tokens.v1";
inline constexpr char kZAvedoRememberedLoginKey[] = "corvane.zavedo.remembered-login.v1";

class ZAvedoSession {
 public:
  QString panel;
  QString email;
  QString authorization;
  qint64 profileId = 0;
  std::optional<ZAvedoSubscriptionSnapshot> subscription;

  QString encode(const std::optional<ZAvedoSubscriptionSnapshot>& replacement = std::nullopt) const;
  // Fails (JsonError or ZAvedoFormatError) unless panel, email, authorization are texts and
  // profileId an integer; a broken snapshot is dropped.
  static ZAvedoSession decode(const QString& text, const QDateTime& now);
  QString toString() const;  // never shows the authorization
};

// Whose live-support tokens: one sign-in of an account, at one support service and inbox.
struct ZAvedoSupportScope {
  ZAvedoSession session;
  QUrl baseUri;  // the support service's address
  QString inboxId;

  // 64 lowercase hexadecimal digits: another sign-in, panel, support host or inbox gives
  // another key.
  QString key() const;
  // Whether `session` is the sign-in these tokens belong to (same panel, e-mail and
  // authorization).
  bool owns(const std::optional<ZAvedoSession>& session) const;
};

inline constexpr qsizetype kZAvedoSupportTokenMaxLength = 4096;

// The live-support tokens of one scope. Each token is at most 4,096 visible ASCII
// characters (no blank); anything else fails with ZAvedoException(response).
class ZAvedoSupportTokens {
 public:
  ZAvedoSupportTokens(QString visitorToken, QString sessionToken, bool isSigned = false);
  const QString& visitorToken() const { return visitorToken_; }
  const QString& sessionToken() const { return sessionToken_; }
  bool isSigned() const { return signed_; }
  // {"visitorToken", "sessionToken"} and "signed": true only when signed.
  Json toJson() const;
  bool operator==(const ZAvedoSupportTokens&) const = default;

 private:
  QString visitorToken_;
  QString sessionToken_;
  bool signed_ = false;
};

struct ZAvedoReminderDismissals {
  std::optional<qint64> expiry;  // ms since the epoch
  bool traffic = false;
  bool operator==(const ZAvedoReminderDismissals&) const = default;
};

struct ZAvedoRememberedLogin {
  QString email;
  QString password;
};

class SecureZAvedoStore {
 public:
  SecureZAvedoStore(std::shared_ptr<ZAvedoSecretStore> secrets, PreferencesLayer* preferences);

  QCoro::Task<std::optional<QString>> readSession();
  QCoro::Task<void> writeSession(QString text);
  QCoro::Task<void> deleteSession();
  QCoro::Task<void> writeRememberedLogin(QString panel, QString email, QString password);
  QCoro::Task<std::optional<ZAvedoRememberedLogin>> readRememberedLogin(QString panel);
  QCoro::Task<void> deleteRememberedLogin();

  // Only for the account stored as signed in (else ZAvedoException(unauthorized)); every
  // failure is a ZAvedoException: `response` for stored shapes or tokens that break the
  // rules, `storage` for the rest.
  QCoro::Task<std::optional<ZAvedoSupportTokens>> readSupportTokens(ZAvedoSupportScope scope);
  // Empty unsigned tokens remove the scope's entry (and the key with the last entry).
  QCoro::Task<void> writeSupportTokens(ZAvedoSupportScope scope, ZAvedoSupportTokens tokens);

  std::optional<ZAvedoReminderDismissals> readReminderDismissals(const ZAvedoSession& session) const;
  QCoro::Task<void> writeReminderDismissals(ZAvedoSession session, std::optional<ZAvedoReminderDismissals> record);
  static QString reminderKey(const ZAvedoSession& session);

  PreferencesLayer* preferences() const { return preferences_; }

 private:
  // A chained support-token operation whose failures all become ZAvedoException.
  template <typename T>
  QCoro::Task<T> supportStorage(std::function<QCoro::Task<T>()> action);
  std::shared_ptr<ZAvedoSecretStore> secrets_;
  PreferencesLayer* preferences_;
  std::shared_ptr<SerialQueue> chain_;
};

}  // namespace veldra
