/*
 * Declares the typed front of the core and the decoders behind it. A public operation awaits a
 * private step, the step reaches the subclass through invokeMethod, and a static decoder turns the
 * JSON into the declared type. The operations are not virtual, so a subclass changes how a call
 * travels but not how its answer is checked; the connection list is the exception, through
 * invokeConnections. Failures come out as exceptions when the task is awaited, except where an
 * operation is built on commandUnobserved.
 */
#pragma once
// The one way the rest of the application talks to the core: one typed operation per core
// method, each built on one of five steps that fix how a result is checked and how a
// failure is reported. Implementations supply `invokeMethod` and the process lifecycle.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "base/exceptions.h"
#include "base/ids.h"
#include "base/json.h"
#include "core/core_lifecycle.h"
#include "core/core_method.h"
#include "enum/rule_provider_behavior.h"
#include "enum/rule_provider_format.h"
#include "models/core_messages.h"
#include "models/mitm_exchange.h"
#include "models/network_probe.h"
#include "models/tracker_info.h"
#include "models/traffic.h"
#include "models/update_params.h"

namespace veldra {

// A core answer of the wrong form (not a CoreMethodException).
class CoreResultTypeError : public AppException {
 public:
  using AppException::AppException;
};

// Has no data members, so overlapping operations share nothing at this level; any ordering or
// locking between calls is up to the subclass that implements invokeMethod.
class CoreHandlerInterface {
 public:
  virtual ~CoreHandlerInterface() = default;

  // The raw result of one core call (null when the core answered nothing).
  virtual QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json> arguments = std::nullopt,
                                         std::optional<Millis> timeout = std::nullopt) = 0;
  // The operations below do not call these three themselves; what happens to a call while the core
  // is not running is decided by invokeMethod.
  virtual QCoro::Task<CoreLifecycleResult> start() = 0;
  virtual QCoro::Task<CoreLifecycleResult> restart() = 0;
  virtual QCoro::Task<CoreLifecycleResult> close() = 0;

  QCoro::Task<void> init(InitParams params, std::optional<QString> key);
  QCoro::Task<bool> isInit();
  QCoro::Task<void> forceGc();
  QCoro::Task<CoreMemoryStats> getMemoryStats();
  QCoro::Task<void> setupConfig(SetupParams params);
  QCoro::Task<void> clearRuntimeConfig();
  QCoro::Task<void> updateConfig(UpdateParams params);
  // The returned text is the complaint; nullopt means there was none. A call that fails throws
  // instead, so the two cases stay apart.
  QCoro::Task<std::optional<QString>> validateConfig(QString path);
  QCoro::Task<QString> decryptConfig(QString path, QString ageSecretKey);
  QCoro::Task<Json> readConfig(QString path);
  QCoro::Task<ProfileBase> getProfileBase(QString path);
  QCoro::Task<Json> getProfileOutbounds(QString path);
  QCoro::Task<QString> buildProfile(SetupBase base);
  QCoro::Task<void> clearEffect(qint64 profileId);
  QCoro::Task<Json> clientRequest(Json request);
  QCoro::Task<ProxiesData> getProxies();
  QCoro::Task<ChangeProxyResult> changeProxy(QString groupName, QString proxyName);
  QCoro::Task<Delay> testDelay(QString proxyName, QString testUrl, qint64 timeoutMs);
  QCoro::Task<QList<Json>> convertProxies(QString path);
  // The outer list has one entry for each element of the core's answer, in its order, and an inner
  // list may be empty.
  QCoro::Task<QList<QList<Json>>> decodeShareLinks(QStringList lines);
  // Keys are the indexes the core reported, so a filter without an issue has no entry and an empty
  // map means no issue was read.
  QCoro::Task<QMap<int, QString>> validateFilters(QStringList filters);
  QCoro::Task<QList<ExternalProvider>> getExternalProviders();
  // Gives nullopt when the core answers null; a failed call or an answer of the wrong form throws.
  QCoro::Task<std::optional<ExternalProvider>> getExternalProvider(QString name);
  QCoro::Task<void> updateExternalProvider(QString name);
  QCoro::Task<void> sideLoadExternalProvider(QString data, QString name);
  QCoro::Task<QString> dumpRuleSet(QString path);
  QCoro::Task<std::pair<RuleProviderBehavior, RuleProviderFormat>> compileRuleSet(QString name,
                                                                                  std::optional<QString> url);
  QCoro::Task<Traffic> getTraffic(bool onlyProxy);
  QCoro::Task<Traffic> getTotalTraffic(bool onlyProxy);
  // Completes normally even when the core call fails, as do startLog and stopLog; do not take
  // their completion as proof of success.
  QCoro::Task<void> resetTraffic();
  QCoro::Task<QList<TrackerInfo>> getConnections();
  QCoro::Task<qint64> getConnectionCount();
  QCoro::Task<void> closeConnection(QString id);
  QCoro::Task<void> closeConnections();
  QCoro::Task<void> resetConnections();
  QCoro::Task<void> clearDnsCache();
  QCoro::Task<void> reportNetworkChange();
  QCoro::Task<void> startLog();
  QCoro::Task<void> stopLog();
  QCoro::Task<void> startListener();
  QCoro::Task<void> stopListener();
  // Both true and false must be answered with a snapshot, because a null answer is an error here.
  QCoro::Task<RouteSnapshot> watchRoute(bool watch);
  QCoro::Task<RouteCheck> checkRoutes(CheckRoutesParams routes);
  QCoro::Task<OutboundIpResult> outboundIp(OutboundIpParams params);
  QCoro::Task<QList<ServiceCheckItem>> serviceCheck(ServiceCheckParams params);
  QCoro::Task<MitmExchangeList> getMitmExchanges(QString cursor);
  // An exchange or body the core does not have comes back as nullopt, not as an exception.
  QCoro::Task<std::optional<MitmExchange>> getMitmExchange(qint64 id);
  QCoro::Task<std::optional<MitmBody>> getMitmBody(qint64 id, bool response);

  // Decoders of results, shared with the tests.
  static Json jsonObject(const Json& value);
  static QList<Json> jsonList(const Json& value);
  static QMap<int, QString> issues(const Json& value);
  template <typename R>
  static R record(const Json& value) {
    if (!value.is_object()) throw CoreResultTypeError("expected a JSON object, found " + typeText(value));
    // The copy is made with parentheses on purpose: brace initialization of this JSON type can
    // wrap the value in a one-element array, which fromJson would not read as an object.
    return R::fromJson(Json(value));
  }
  template <typename R>
  static QList<R> recordList(const Json& value) {
    QList<R> out;
    // jsonList has checked the kind of each element before the first fromJson runs, so a stray
    // non-object stops the conversion before any record is built.
    for (const Json& item : jsonList(value)) out.push_back(R::fromJson(item));
    return out;
  }
  // Gives the JSON kind for error texts, such as "null" or "array", and not the value itself, so
  // contents of an answer do not end up in the message.
  static QString typeText(const Json& value);

 protected:
  // The connection list: a spilled answer may already come as records.
  virtual QCoro::Task<QList<TrackerInfo>> invokeConnections();

 private:
  // The single path to invokeMethod for the steps below; a missing timeout is handed on as nullopt
  // for the implementation to interpret.
  QCoro::Task<Json> call(CoreMethod method, std::optional<Json> arguments = std::nullopt,
                         std::optional<Millis> timeout = std::nullopt);
  // A null answer fails with "empty_result".
  QCoro::Task<Json> query(CoreMethod method, std::optional<Json> arguments = std::nullopt,
                          std::optional<Millis> timeout = std::nullopt);
  // A null answer is "absent".
  QCoro::Task<std::optional<Json>> find(CoreMethod method, std::optional<Json> arguments = std::nullopt);
  // For calls whose answer carries nothing of use; errors still propagate.
  QCoro::Task<void> command(CoreMethod method, std::optional<Json> arguments = std::nullopt);
  // Failures are logged and swallowed.
  QCoro::Task<void> commandUnobserved(CoreMethod method);
};

}  // namespace veldra
