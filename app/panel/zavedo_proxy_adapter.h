#pragma once
// The built-in proxy adapter: per request, goes directly or through one of the configuration's
// proxy nodes (carried by the core's client requests), in an order that prefers what worked
// last. The fallback cache remembers for three hours that the direct route worked.

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "panel/zavedo_http.h"

namespace veldra {

inline constexpr qint64 kZAvedoMaxRequestBody = 1048576;

class ZAvedoFallbackCache {
 public:
  struct Entry {
    QDateTime expiresAt;
    qint64 revision = 0;
    bool operator==(const Entry&) const = default;
  };
  // The process-wide cache of every client but subscription downloads.
  static std::shared_ptr<ZAvedoFallbackCache> shared();

  std::optional<Entry> route(const QString& key);
  void remember(const QString& key, const std::optional<Entry>& seen);
  void forget(const QString& key, const std::optional<Entry>& seen);
  int size() const { return int(keys_.size()); }

 private:
  void purge();
  QList<QString> keys_;  // insertion order
  QList<Entry> entries_;
  qint64 revision_ = 0;
};

// The core's "client.request": one map in, one map out.
using ZAvedoCoreRequest = std::function<QCoro::Task<Json>(Json)>;
// Replaces the route to the core that createZAvedoClient hands its proxy adapters (the
// default is the process-wide core handler).
void installZAvedoCoreRequest(ZAvedoCoreRequest request);
ZAvedoCoreRequest zavedoCoreRequest();

class ZAvedoProxyAdapter : public ZAvedoHttpAdapter {
 public:
  ZAvedoProxyAdapter(ZAvedoConfig config, std::unique_ptr<ZAvedoHttpAdapter> plain, ZAvedoCoreRequest core,
                     std::shared_ptr<ZAvedoFallbackCache> cache, int startIndex = 0);
  ~ZAvedoProxyAdapter() override;
  QCoro::Task<HttpResponse> fetch(ZAvedoHttpRequest request) override;
  void close() override;

  std::optional<int> lastGoodNode() const { return lastGood_; }
  QString routeKey() const;

 private:
  QCoro::Task<HttpResponse> route(ZAvedoHttpRequest request, CancelToken cancel);
  QCoro::Task<HttpResponse> viaNode(const ZAvedoHttpRequest& request, int node, CancelToken cancel);
  QCoro::Task<HttpResponse> direct(ZAvedoHttpRequest request, bool fast, CancelToken cancel);
  bool validProbe(const HttpResponse& response) const;

  ZAvedoConfig config_;
  ZAvedoBuiltinProxy proxy_;
  std::unique_ptr<ZAvedoHttpAdapter> plain_;
  ZAvedoCoreRequest core_;
  std::shared_ptr<ZAvedoFallbackCache> cache_;
  int start_;
  mutable std::optional<QString> routeKey_;
  QList<std::pair<quint64, CancelToken>> pending_;
  quint64 nextPending_ = 0;
  std::optional<int> lastGood_;
  bool closed_ = false;
  Lifetime lifetime_;
};

}  // namespace veldra
