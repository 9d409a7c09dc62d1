#pragma once
// Every panel request goes through the transport: a list of up to eight API servers, a race of
// cheap probes that picks a reachable one, and failover of repeatable requests that got no
// usable answer. The state is shared with the running probes and requests, so closing or
// dropping the transport never leaves them pointing at freed memory.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "panel/zavedo_config.h"
#include "panel/zavedo_http.h"

namespace veldra {

inline constexpr int kZAvedoMaxServers = 8;
inline constexpr Millis kZAvedoProbeReceiveLimit{5000};
// The whole of one request, its race and every failover included (each try keeps its own
// limits within it); the subscription, the account's largest answer, gets longer.
inline constexpr Millis kZAvedoRequestTotalLimit{45000};
inline constexpr Millis kZAvedoSubscriptionTotalLimit{60000};

struct ZAvedoRequestOptions {
  std::optional<QString> apiPrefix;
  std::optional<QString> authorization;
  std::optional<Json> data;
  QString method = QStringLiteral("GET");
  std::optional<Json> query;  // an object; values are sent as text
  bool replaySafe = false;
  Millis totalLimit = kZAvedoRequestTotalLimit;
};

class ZAvedoTransport {
 public:
  // Fails with "Too many API servers" or the address errors of the configuration.
  explicit ZAvedoTransport(ZAvedoConfig config, std::shared_ptr<ZAvedoHttpClient> client = nullptr);
  ~ZAvedoTransport();
  ZAvedoTransport(const ZAvedoTransport&) = delete;
  ZAvedoTransport& operator=(const ZAvedoTransport&) = delete;

  QCoro::Task<void> prepare(bool refresh = false);
  QCoro::Task<Json> request(QString path, ZAvedoRequestOptions options);
  Json decode(const QByteArray& body) const;
  QString activeServer() const;
  QStringList servers() const;
  const ZAvedoConfig& config() const;
  ZAvedoHttpClient& client();
  void close();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Answers up to this size are decoded on the calling thread; larger ones in a worker.
inline constexpr qsizetype kZAvedoInlineDecodeBytes = 64 * 1024;
// The answer text with every occurrence of the obfuscation prefix removed, decoded as JSON.
Json zavedoDecodeAnswer(const QByteArray& body, const QString& obfuscationPrefix);

}  // namespace veldra
