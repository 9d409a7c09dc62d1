#include "core/core_handler.h"

#include "base/async.h"
#include "base/common_print.h"

namespace veldra {

namespace {
Json args(std::initializer_list<std::pair<const char*, Json>> entries) {
  Json j = Json::object();
  for (const auto& [key, value] : entries) j[key] = value;
  return j;
}
}  // namespace

// ---- decoders ------------------------------------------------------------------------

QString CoreHandlerInterface::typeText(const Json& value) { return QString::fromUtf8(value.type_name()); }

Json CoreHandlerInterface::jsonObject(const Json& value) {
  if (!value.is_object()) throw CoreResultTypeError("expected a JSON object, found " + typeText(value));
  return value;
}

QList<Json> CoreHandlerInterface::jsonList(const Json& value) {
  if (!value.is_array()) throw CoreResultTypeError("expected a list, found " + typeText(value));
  QList<Json> out;
  for (const Json& item : value) {
    if (!item.is_object()) throw CoreResultTypeError("expected a list of objects, found " + typeText(item));
    out.push_back(item);
  }
  return out;
}

QMap<int, QString> CoreHandlerInterface::issues(const Json& value) {
  if (!value.is_array()) throw CoreResultTypeError("expected a list, found " + typeText(value));
  QMap<int, QString> out;
  for (const Json& item : value) {
    if (!item.is_object()) continue;
    const auto index = item.find("index");
    const auto message = item.find("message");
    if (index == item.end() || !index->is_number() || message == item.end() || !message->is_string()) continue;
    out.insert(index->is_number_float() ? int(index->get<double>()) : index->get<int>(),
               QString::fromStdString(message->get<std::string>()));
  }
  return out;
}

namespace {
bool castBool(const Json& value) {
  if (!value.is_boolean()) throw CoreResultTypeError("expected a boolean, found " + CoreHandlerInterface::typeText(value));
  return value.get<bool>();
}
QString castText(const Json& value) {
  if (!value.is_string()) throw CoreResultTypeError("expected a text, found " + CoreHandlerInterface::typeText(value));
  return QString::fromStdString(value.get<std::string>());
}
}  // namespace

// ---- steps ---------------------------------------------------------------------------

QCoro::Task<Json> CoreHandlerInterface::call(CoreMethod method, std::optional<Json> arguments,
                                             std::optional<Millis> timeout) {
  co_return co_await invokeMethod(method, std::move(arguments), timeout);
}

QCoro::Task<Json> CoreHandlerInterface::query(CoreMethod method, std::optional<Json> arguments,
                                              std::optional<Millis> timeout) {
  Json result = co_await call(method, std::move(arguments), timeout);
  if (result.is_null()) {
    throw CoreMethodException(QStringLiteral("empty_result"), "Core answered " + wireNameQ(method) + " with nothing");
  }
  co_return result;
}

QCoro::Task<std::optional<Json>> CoreHandlerInterface::find(CoreMethod method, std::optional<Json> arguments) {
  Json result = co_await call(method, std::move(arguments));
  if (result.is_null()) co_return std::nullopt;
  co_return std::optional<Json>(std::move(result));
}

QCoro::Task<void> CoreHandlerInterface::command(CoreMethod method, std::optional<Json> arguments) {
  co_await call(method, std::move(arguments));
}

QCoro::Task<void> CoreHandlerInterface::commandUnobserved(CoreMethod method) {
  try {
    co_await call(method);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    commonPrint().log(wireNameQ(method) + " failed: " + compactError(error), coreFailureLogLevel(error));
  }
}

QCoro::Task<QList<TrackerInfo>> CoreHandlerInterface::invokeConnections() {
  const Json raw = co_await query(CoreMethod::connectionList);
  if (!raw.is_object()) throw CoreResultTypeError("expected a JSON object, found " + typeText(raw));
  co_return trackerInfosOf(raw);
}

// ---- operations ----------------------------------------------------------------------

QCoro::Task<void> CoreHandlerInterface::init(InitParams params, std::optional<QString> key) {
  Json a = params.toJson();
  if (key) a["config-encryption-key"] = *key;
  co_await command(CoreMethod::coreInit, std::move(a));
}

QCoro::Task<bool> CoreHandlerInterface::isInit() { co_return castBool(co_await query(CoreMethod::coreInitialized)); }

QCoro::Task<void> CoreHandlerInterface::forceGc() { co_await command(CoreMethod::coreGc); }

QCoro::Task<CoreMemoryStats> CoreHandlerInterface::getMemoryStats() {
  co_return record<CoreMemoryStats>(co_await query(CoreMethod::coreMemory));
}

QCoro::Task<void> CoreHandlerInterface::setupConfig(SetupParams params) {
  co_await command(CoreMethod::configSetup, params.toJson());
}

QCoro::Task<void> CoreHandlerInterface::clearRuntimeConfig() { co_await command(CoreMethod::configClear); }

QCoro::Task<void> CoreHandlerInterface::updateConfig(UpdateParams params) {
  co_await command(CoreMethod::configUpdate, params.toJson());
}

QCoro::Task<std::optional<QString>> CoreHandlerInterface::validateConfig(QString path) {
  const std::optional<Json> complaint = co_await find(CoreMethod::configValidate, args({{"path", path}}));
  if (!complaint) co_return std::nullopt;
  co_return castText(*complaint);
}

QCoro::Task<QString> CoreHandlerInterface::decryptConfig(QString path, QString ageSecretKey) {
  co_return castText(
      co_await query(CoreMethod::configDecrypt, args({{"path", path}, {"age-secret-key", ageSecretKey}})));
}

QCoro::Task<Json> CoreHandlerInterface::readConfig(QString path) {
  co_return jsonObject(co_await query(CoreMethod::configRead, args({{"path", path}})));
}

QCoro::Task<ProfileBase> CoreHandlerInterface::getProfileBase(QString path) {
  co_return record<ProfileBase>(co_await query(CoreMethod::profileBase, args({{"path", path}})));
}

QCoro::Task<Json> CoreHandlerInterface::getProfileOutbounds(QString path) {
  co_return jsonObject(co_await query(CoreMethod::profileOutbounds, args({{"path", path}})));
}

QCoro::Task<QString> CoreHandlerInterface::buildProfile(SetupBase base) {
  co_return castText(co_await query(CoreMethod::profileBuild, base.toJson()));
}

QCoro::Task<void> CoreHandlerInterface::clearEffect(qint64 profileId) {
  co_await command(CoreMethod::profileClearEffect, args({{"profile-id", profileId}}));
}

QCoro::Task<Json> CoreHandlerInterface::clientRequest(Json request) {
  co_return jsonObject(co_await query(CoreMethod::clientRequest, std::move(request), Millis(35000)));
}

QCoro::Task<ProxiesData> CoreHandlerInterface::getProxies() {
  co_return record<ProxiesData>(co_await query(CoreMethod::proxyList));
}

QCoro::Task<ChangeProxyResult> CoreHandlerInterface::changeProxy(QString groupName, QString proxyName) {
  co_return record<ChangeProxyResult>(
      co_await query(CoreMethod::proxySelect, args({{"group-name", groupName}, {"proxy-name", proxyName}})));
}

QCoro::Task<Delay> CoreHandlerInterface::testDelay(QString proxyName, QString testUrl, qint64 timeoutMs) {
  co_return record<Delay>(co_await query(
      CoreMethod::proxyTestDelay, args({{"proxy-name", proxyName}, {"test-url", testUrl}, {"timeout", timeoutMs}}),
      Millis(30000)));
}

QCoro::Task<QList<Json>> CoreHandlerInterface::convertProxies(QString path) {
  co_return jsonList(co_await query(CoreMethod::proxyConvert, args({{"path", path}})));
}

QCoro::Task<QList<QList<Json>>> CoreHandlerInterface::decodeShareLinks(QStringList lines) {
  const Json result = co_await query(CoreMethod::shareLinkDecode, args({{"lines", toJsonValue(lines)}}));
  if (!result.is_array()) throw CoreResultTypeError("expected a list, found " + typeText(result));
  QList<QList<Json>> out;
  for (const Json& line : result) out.push_back(jsonList(line));
  co_return out;
}

QCoro::Task<QMap<int, QString>> CoreHandlerInterface::validateFilters(QStringList filters) {
  co_return issues(co_await query(CoreMethod::filterValidate, args({{"filters", toJsonValue(filters)}})));
}

QCoro::Task<QList<ExternalProvider>> CoreHandlerInterface::getExternalProviders() {
  co_return recordList<ExternalProvider>(co_await query(CoreMethod::providerList));
}

QCoro::Task<std::optional<ExternalProvider>> CoreHandlerInterface::getExternalProvider(QString name) {
  const std::optional<Json> found = co_await find(CoreMethod::providerGet, args({{"name", name}}));
  if (!found) co_return std::nullopt;
  co_return record<ExternalProvider>(*found);
}

QCoro::Task<void> CoreHandlerInterface::updateExternalProvider(QString name) {
  co_await command(CoreMethod::providerUpdate, args({{"name", name}}));
}

QCoro::Task<void> CoreHandlerInterface::sideLoadExternalProvider(QString data, QString name) {
  co_await command(CoreMethod::providerSideLoad, args({{"name", name}, {"data", data}}));
}

QCoro::Task<QString> CoreHandlerInterface::dumpRuleSet(QString path) {
  co_return castText(co_await query(CoreMethod::ruleSetDump, args({{"path", path}})));
}

QCoro::Task<std::pair<RuleProviderBehavior, RuleProviderFormat>> CoreHandlerInterface::compileRuleSet(
    QString name, std::optional<QString> url) {
  const Json result =
      jsonObject(co_await query(CoreMethod::ruleSetCompile, args({{"name", name}, {"url", url.value_or(QString())}})));
  const auto behavior = enumFromWire<RuleProviderBehavior>(castText(result.value("behavior", Json())));
  const auto format = enumFromWire<RuleProviderFormat>(castText(result.value("format", Json())));
  if (!behavior || !format) throw CoreResultTypeError("unknown rule-set behavior or format");
  co_return std::pair{*behavior, *format};
}

QCoro::Task<Traffic> CoreHandlerInterface::getTraffic(bool onlyProxy) {
  co_return record<Traffic>(co_await query(CoreMethod::trafficCurrent, args({{"only-proxy", onlyProxy}})));
}

QCoro::Task<Traffic> CoreHandlerInterface::getTotalTraffic(bool onlyProxy) {
  co_return record<Traffic>(co_await query(CoreMethod::trafficTotal, args({{"only-proxy", onlyProxy}})));
}

QCoro::Task<void> CoreHandlerInterface::resetTraffic() { co_await commandUnobserved(CoreMethod::trafficReset); }

QCoro::Task<QList<TrackerInfo>> CoreHandlerInterface::getConnections() { co_return co_await invokeConnections(); }

QCoro::Task<qint64> CoreHandlerInterface::getConnectionCount() {
  const Json result = co_await query(CoreMethod::connectionCount);
  if (!result.is_number()) throw CoreResultTypeError("expected a number, found " + typeText(result));
  co_return result.is_number_float() ? qint64(result.get<double>()) : result.get<qint64>();
}

QCoro::Task<void> CoreHandlerInterface::closeConnection(QString id) {
  co_await command(CoreMethod::connectionClose, args({{"id", id}}));
}
QCoro::Task<void> CoreHandlerInterface::closeConnections() { co_await command(CoreMethod::connectionCloseAll); }
QCoro::Task<void> CoreHandlerInterface::resetConnections() { co_await command(CoreMethod::connectionReset); }
QCoro::Task<void> CoreHandlerInterface::clearDnsCache() { co_await command(CoreMethod::dnsClearCache); }
QCoro::Task<void> CoreHandlerInterface::reportNetworkChange() { co_await command(CoreMethod::networkChanged); }
QCoro::Task<void> CoreHandlerInterface::startLog() { co_await commandUnobserved(CoreMethod::logStart); }
QCoro::Task<void> CoreHandlerInterface::stopLog() { co_await commandUnobserved(CoreMethod::logStop); }
QCoro::Task<void> CoreHandlerInterface::startListener() { co_await command(CoreMethod::listenerStart); }
QCoro::Task<void> CoreHandlerInterface::stopListener() { co_await command(CoreMethod::listenerStop); }

QCoro::Task<RouteSnapshot> CoreHandlerInterface::watchRoute(bool watch) {
  co_return record<RouteSnapshot>(co_await query(CoreMethod::routeWatch, args({{"watch", watch}})));
}

QCoro::Task<RouteCheck> CoreHandlerInterface::checkRoutes(CheckRoutesParams routes) {
  co_return record<RouteCheck>(co_await query(CoreMethod::routeCheck, routes.toJson(), coreGuardFor(10000)));
}

QCoro::Task<OutboundIpResult> CoreHandlerInterface::outboundIp(OutboundIpParams params) {
  const Millis guard = coreGuardFor(params.timeout, 2);
  co_return record<OutboundIpResult>(co_await query(CoreMethod::probeOutboundIp, params.toJson(), guard));
}

QCoro::Task<QList<ServiceCheckItem>> CoreHandlerInterface::serviceCheck(ServiceCheckParams params) {
  const Millis guard = coreGuardFor(params.timeout, 6);
  co_return recordList<ServiceCheckItem>(co_await query(CoreMethod::probeServices, params.toJson(), guard));
}

QCoro::Task<MitmExchangeList> CoreHandlerInterface::getMitmExchanges(QString cursor) {
  co_return record<MitmExchangeList>(co_await query(CoreMethod::mitmExchanges, args({{"id", cursor}})));
}

QCoro::Task<std::optional<MitmExchange>> CoreHandlerInterface::getMitmExchange(qint64 id) {
  const std::optional<Json> found = co_await find(CoreMethod::mitmExchange, args({{"id", id}}));
  if (!found) co_return std::nullopt;
  co_return record<MitmExchange>(*found);
}

QCoro::Task<std::optional<MitmBody>> CoreHandlerInterface::getMitmBody(qint64 id, bool response) {
  std::optional<Json> found = co_await find(CoreMethod::mitmBody, args({{"id", id}, {"response", response}}));
  if (!found) co_return std::nullopt;
  // A body of megabytes takes longer than a frame to turn into text: read it in a worker.
  auto answer = std::make_shared<const Json>(std::move(*found));
  std::optional<MitmBody> body = co_await runInWorker([answer] { return record<MitmBody>(*answer); });
  co_return body;
}

}  // namespace veldra
