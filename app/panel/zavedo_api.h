#pragma once
// "zavedo" (the ZAvedo… classes, the zavedo_ files) is the subscription panel the account layer
// talks to; this folder holds its clients, views/zavedo/ its screens.
// The panel API client: one door to the panel. Checks the answer envelope and turns every
// failure into one of the seven failure kinds.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "panel/zavedo_subscription.h"
#include "panel/zavedo_transport.h"

namespace veldra {

struct ZAvedoAuthSettings {
  bool emailVerify = false;
  bool inviteForce = false;
  bool captcha = false;
  QStringList emailSuffixes;
  std::optional<QString> termsUrl;
  bool operator==(const ZAvedoAuthSettings&) const = default;
  static ZAvedoAuthSettings fromJson(const Json& data);
};

// The server's message of an error answer: text of at most 240 characters without "://".
std::optional<QString> zavedoServerMessage(const Json& answer);
// An envelope that counts as success: an object holding `data` whose `status` is not false.
bool zavedoSuccessEnvelope(const Json& answer);

class ZAvedoHttpApi {
 public:
  explicit ZAvedoHttpApi(ZAvedoConfig config, std::shared_ptr<ZAvedoHttpClient> client = nullptr);

  // The whole answer; POST when `data` is given, GET otherwise.
  QCoro::Task<Json> request(QString path, std::optional<Json> data, std::optional<QString> authorization = std::nullopt,
                            std::optional<Json> query = std::nullopt, bool replaySafe = false);
  // The answer's `data` object; replay-safe exactly when there is no body.
  QCoro::Task<Json> requestData(QString path, std::optional<QString> authorization, std::optional<Json> data);

  QCoro::Task<QString> login(QString email, QString password);
  QCoro::Task<QString> registerAccount(QString email, QString emailCode, QString inviteCode, QString password);
  QCoro::Task<void> sendEmailCode(QString email);
  QCoro::Task<ZAvedoAuthSettings> authSettings();
  QCoro::Task<void> resetPassword(QString email, QString code, QString password);
  QCoro::Task<ZAvedoSubscription> subscription(QString authorization);
  QCoro::Task<std::optional<Json>> requestSupportSync(std::optional<QString> authorization);

  ZAvedoTransport& transport() { return *transport_; }
  void close() { transport_->close(); }

 private:
  std::shared_ptr<ZAvedoTransport> transport_;
};

}  // namespace veldra
