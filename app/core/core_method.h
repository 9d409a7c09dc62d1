/*
 * Defines what both ends of the core's pipe exchange and how its failures are told apart. A
 * CoreMethodCall goes out, or comes in as a callback, and a CoreMethodResponse answers it under
 * the same id. Methods travel as the names in the EnumNames table, which also feeds the reverse
 * lookup. A CoreMethodError in a response is data; CoreRpcClient turns it into a thrown
 * CoreMethodException, while a wait that ran out surfaces as a TimeoutException.
 */
#pragma once
// The vocabulary of the core's pipe: the method list with wire names, the three message
// records, the failure raised by a core call and the rules that classify failures.

#include <QString>

#include <QList>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "base/exceptions.h"
#include "base/json.h"
#include "base/log_level.h"

namespace veldra {

// A forward declaration is enough, since the response holds the list through a shared_ptr and does
// not look inside it here.
struct TrackerInfo;

// A new enumerator also needs a row in the table below, or it has no wire name and cannot be
// looked up.
enum class CoreMethod {
  coreInit, coreInitialized, coreGc, coreMemory, coreCrash,
  configSetup, configClear, configUpdate, configValidate, configDecrypt, configRead,
  profileBase, profileOutbounds, profileBuild, profileClearEffect,
  clientRequest,
  proxyList, proxySelect, proxyDefinition, proxyTestDelay, proxyValidate, proxyConvert,
  shareLinkEncode, shareLinkDecode, filterValidate,
  providerList, providerGet, providerUpdate, providerSideLoad,
  ruleSetDump, ruleSetCompile, geoUpdate,
  trafficCurrent, trafficTotal, trafficReset,
  connectionList, connectionCount, connectionClose, connectionCloseAll, connectionReset,
  dnsClearCache, networkChanged, logStart, logStop, listenerStart, listenerStop,
  routeWatch, routeCheck, probeOutboundIp, probeServices,
  mitmCertificate, mitmGenerateCertificate, mitmValidate, mitmIssueCertificate, mitmRunScript,
  mitmExchanges, mitmExchange, mitmBody,
  message,
};

template <>
struct EnumNames<CoreMethod> {
  using M = CoreMethod;
  // The size must equal the number of rows. Too small does not compile; too large compiles but
  // pads the end with {coreInit, ""}, and an empty name would then be found as coreInit.
  static constexpr std::array<std::pair<M, std::string_view>, 59> table{{
      {M::coreInit, "core.init"}, {M::coreInitialized, "core.initialized"}, {M::coreGc, "core.gc"},
      {M::coreMemory, "core.memory"}, {M::coreCrash, "core.crash"},
      {M::configSetup, "config.setup"}, {M::configClear, "config.clear"}, {M::configUpdate, "config.update"},
      {M::configValidate, "config.validate"}, {M::configDecrypt, "config.decrypt"}, {M::configRead, "config.read"},
      {M::profileBase, "profile.base"}, {M::profileOutbounds, "profile.outbounds"}, {M::profileBuild, "profile.build"},
      {M::profileClearEffect, "profile.clearEffect"},
      {M::clientRequest, "client.request"},
      {M::proxyList, "proxy.list"}, {M::proxySelect, "proxy.select"}, {M::proxyDefinition, "proxy.definition"},
      {M::proxyTestDelay, "proxy.testDelay"}, {M::proxyValidate, "proxy.validate"}, {M::proxyConvert, "proxy.convert"},
      {M::shareLinkEncode, "shareLink.encode"}, {M::shareLinkDecode, "shareLink.decode"},
      {M::filterValidate, "filter.validate"},
      {M::providerList, "provider.list"}, {M::providerGet, "provider.get"}, {M::providerUpdate, "provider.update"},
      {M::providerSideLoad, "provider.sideLoad"},
      {M::ruleSetDump, "ruleSet.dump"}, {M::ruleSetCompile, "ruleSet.compile"}, {M::geoUpdate, "geo.update"},
      {M::trafficCurrent, "traffic.current"}, {M::trafficTotal, "traffic.total"}, {M::trafficReset, "traffic.reset"},
      {M::connectionList, "connection.list"}, {M::connectionCount, "connection.count"},
      {M::connectionClose, "connection.close"}, {M::connectionCloseAll, "connection.closeAll"},
      {M::connectionReset, "connection.reset"},
      {M::dnsClearCache, "dns.clearCache"}, {M::networkChanged, "network.changed"}, {M::logStart, "log.start"},
      {M::logStop, "log.stop"}, {M::listenerStart, "listener.start"}, {M::listenerStop, "listener.stop"},
      {M::routeWatch, "route.watch"}, {M::routeCheck, "route.check"}, {M::probeOutboundIp, "probe.outboundIp"},
      {M::probeServices, "probe.services"},
      {M::mitmCertificate, "mitm.certificate"}, {M::mitmGenerateCertificate, "mitm.generateCertificate"},
      {M::mitmValidate, "mitm.validate"}, {M::mitmIssueCertificate, "mitm.issueCertificate"},
      {M::mitmRunScript, "mitm.runScript"},
      {M::mitmExchanges, "mitm.exchanges"}, {M::mitmExchange, "mitm.exchange"}, {M::mitmBody, "mitm.body"},
      {M::message, "message"},
  }};
};

// An invalid argument: names the argument and the value it refused.
class ArgumentError : public std::invalid_argument {
 public:
  // The base builds its text from the parameters before they are moved into the members. Example:
  // "Unknown Core method (name): foo.bar".
  ArgumentError(QString name, QString message, QString value)
      : std::invalid_argument((message + " (" + name + "): " + value).toStdString()),
        name_(std::move(name)), message_(std::move(message)), value_(std::move(value)) {}
  const QString& name() const { return name_; }
  const QString& message() const { return message_; }
  const QString& value() const { return value_; }

 private:
  QString name_, message_, value_;
};

// Exact lookup (letter case counts); unknown names raise ArgumentError "Unknown Core method".
CoreMethod coreMethodFromWireName(const QString& name);

// The failure as the core reports it. `code` is what the classifiers compare; `message` is for
// people.
struct CoreMethodError {
  QString code;
  QString message;
  std::optional<Json> details;
  bool operator==(const CoreMethodError&) const = default;
  static CoreMethodError fromJson(const Json& j);
  Json toJson() const;
};

struct CoreMethodCall {
  // Ties an answer to its call; absent when the sender gave none, and a response without it
  // matches no waiting call.
  std::optional<QString> id;
  // Just a starting value: fromJson throws when the method is missing or unknown, so this default
  // never stands in for a bad name.
  CoreMethod method = CoreMethod::message;
  Json arguments;
  bool operator==(const CoreMethodCall&) const = default;
  static CoreMethodCall fromJson(const Json& j);
  static CoreMethodCall fromJson(Json&& j);  // takes the arguments out of `j`
  Json toJson() const;
};

struct CoreMethodResponse {
  std::optional<QString> id;
  Json result;
  // When set, it wins over `result`: CoreRpcClient fails the call and does not look at the result.
  std::optional<CoreMethodError> error;
  // Set when the answer was written to a file instead of the pipe; it has to be resolved through
  // SpilledResults before `result` means anything.
  std::optional<QString> file;
  // A spilled connection list, already read into records off the UI thread ("result" is then null).
  std::shared_ptr<const QList<TrackerInfo>> trackerInfos;
  // trackerInfos is compared by pointer, so two responses holding separate but equal lists are
  // unequal. toJson leaves that member out.
  bool operator==(const CoreMethodResponse&) const = default;
  static CoreMethodResponse fromJson(const Json& j);
  static CoreMethodResponse fromJson(Json&& j);  // takes the result out of `j`
  Json toJson() const;
};

// Raised for an error reply and for transport trouble alike, so callers tell the two apart by
// code().
class CoreMethodException : public AppException {
 public:
  CoreMethodException(QString code, QString message, std::optional<Json> details = std::nullopt);
  const QString& code() const { return code_; }
  const QString& coreMessage() const { return coreMessage_; }
  const std::optional<Json>& details() const { return details_; }
  // True for "transport_disconnected", "transport_error" and "core_unavailable": the core could
  // not be reached, as opposed to having refused the call.
  bool isCoreUnavailable() const;
  QString compactText() const override { return text(); }
  // "CoreMethodException(code, message, details)"
  QString text() const;

 private:
  QString code_;
  // The bare message; the base class gets the full text with code and details instead.
  QString coreMessage_;
  std::optional<Json> details_;
};

// A wait that ran out; not a CoreMethodException.
class TimeoutException : public AppException {
 public:
  // durationMs stays 0 when the thrower gives none, as CoreRpcClient does.
  explicit TimeoutException(QString message, qint64 durationMs = 0)
      : AppException(std::move(message)), durationMs_(durationMs) {}
  qint64 durationMs() const { return durationMs_; }

 private:
  qint64 durationMs_;
};

// True for a TimeoutException and for the codes "no_response" and "core_unavailable". This is not
// the same set as isCoreUnavailable(): "transport_disconnected" gives false here.
bool isUnansweredCoreError(std::exception_ptr error);
// Debug for time-outs and an unavailable core; warning for the rest, a null pointer included.
LogLevel coreFailureLogLevel(std::exception_ptr error);

}  // namespace veldra
