#pragma once
// One piece of live-support work tied to the account it was started for: the support
// settings, the service and host addresses, the stored chat tokens, the signed-identity
// answer, and the payload a page load or an inbox request needs. Every step checks before and
// after each wait that the account, the panel and the settings are still those it started
// with; otherwise it fails with `unauthorized`.

#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/async.h"
#include "lifetime/lifetime.h"
#include "base/json.h"
#include "panel/zavedo_store.h"
#include "panel/zavedo_subscription.h"

namespace veldra {

class ZAvedoController;
class ZAvedoConfig;

// The support settings: compared part by part.
struct ZAvedoSupportSettings {
  std::optional<Json> baseUrl;
  std::optional<Json> enabled;
  std::optional<Json> inboxId;
  std::optional<Json> timezone;
  bool operator==(const ZAvedoSupportSettings&) const = default;
  bool isEnabled() const { return enabled && *enabled == Json(true); }
  bool isDisabled() const { return enabled && *enabled == Json(false); }
};

// The built-in support service and inbox (build settings).
QString zavedoDefaultSupportOrigin();
QString zavedoDefaultSupportInbox();

struct ZAvedoSupportProfile {
  QString email;
  std::map<QString, QString> attributes;  // contact_custom_attributes
  bool empty() const { return email.isEmpty() && attributes.empty(); }
  Json toJson() const;
  bool operator==(const ZAvedoSupportProfile&) const = default;
};

struct ZAvedoSupportPayload {
  QUrl hostUri;
  QUrl baseUrl;
  QString inboxId;
  QString timezone;
  ZAvedoSupportProfile profile;
  std::optional<ZAvedoSupportTokens> tokens;
  bool isSigned = false;
};

struct ZAvedoSupportInboxAccess {
  QUrl baseUrl;
  QString inboxId;
  bool isSigned = false;
  QString token;
  ZAvedoSupportTokens tokens{QString(), QString()};
};

// Value texts of the visitor profile.
QString zavedoSupportTraffic(qint64 bytes);
QString zavedoSupportPlanName(const std::optional<QString>& name);
ZAvedoSupportProfile zavedoSupportProfile(const QString& email, const ZAvedoSubscription& subscription);

class ZAvedoSupportSession {
 public:
  explicit ZAvedoSupportSession(ZAvedoController& controller, bool guest = false);
  ~ZAvedoSupportSession();
  ZAvedoSupportSession(const ZAvedoSupportSession&) = delete;
  ZAvedoSupportSession& operator=(const ZAvedoSupportSession&) = delete;

  static ZAvedoSupportSettings settingsOf(const ZAvedoConfig& config);

  bool isCurrent() const;
  bool guest() const { return guest_; }
  bool isSigned() const { return signed_; }
  QCoro::Task<ZAvedoSupportPayload> load();
  QCoro::Task<std::optional<ZAvedoSupportPayload>> restore();
  QCoro::Task<QString> issueIdentity();
  QCoro::Task<void> saveTokens(ZAvedoSupportTokens tokens);
  QCoro::Task<std::optional<ZAvedoSupportInboxAccess>> readInbox(std::optional<bool> signedHint);
  QCoro::Task<void> saveInboxToken(QString token, ZAvedoSupportTokens tokens, std::function<bool()> stillWanted);
  void dispose();

 private:
  struct Endpoint {
    QUrl baseUrl;
    QUrl hostUri;
    QString inboxId;
    QString timezone;
  };
  struct ScopeReading {
    QString email;
    QUrl hostUri;
    ZAvedoSupportScope scope;
    QString timezone;
    std::optional<ZAvedoSupportTokens> tokens;
  };
  Endpoint readEndpoint() const;
  QCoro::Task<ScopeReading> readScope(int generation);
  QCoro::Task<bool> usesSignedIdentity(const ZAvedoSupportScope& scope, int generation);
  QCoro::Task<std::optional<ZAvedoSupportPayload>> loadPayload(bool restoring);
  void check(std::optional<int> generation) const;
  bool matches() const;

  ZAvedoController& controller_;
  std::shared_ptr<const ZAvedoSession> account_;
  std::unique_ptr<ZAvedoConfig> configuration_;
  ZAvedoSupportSettings settings_;
  bool guest_ = false;
  std::optional<ZAvedoSupportScope> scope_;
  bool signed_ = false;
  bool disposed_ = false;
  bool accountChanged_ = false;
  int generation_ = 0;
  Subscription listening_;
  Lifetime lifetime_;
};

}  // namespace veldra
