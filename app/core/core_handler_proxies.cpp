/*
 * Carries the operations on proxies, external providers and rule sets, each as one core call
 * followed by a decoder. Lookups that may find nothing go through find and return nullopt, changes
 * without a result go through command, and the rest use query, where a null answer throws. Nothing
 * is cached, so two calls in a row ask the core twice.
 */
#include "core/core_handler.h"

#include "core/core_handler_args.h"

namespace veldra {

using namespace corehandler;

// ---- proxies, providers and rule sets ------------------------------------------------

QCoro::Task<ProxiesData> CoreHandlerInterface::getProxies() {
  co_return record<ProxiesData>(co_await query(CoreMethod::proxyList));
}

QCoro::Task<ChangeProxyResult> CoreHandlerInterface::changeProxy(QString groupName, QString proxyName) {
  co_return record<ChangeProxyResult>(
      co_await query(CoreMethod::proxySelect, args({{"group-name", groupName}, {"proxy-name", proxyName}})));
}

// There are two separate limits: timeoutMs travels to the core as an argument, while the 30
// seconds bound the call itself and do not follow timeoutMs. With timeoutMs 5000 the call still
// gets 30000.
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
  // The outer list is checked by hand because its elements are arrays, which jsonList would
  // reject. An answer of [[{}], []] gives two lists, the second empty; [null] throws.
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

// Both parameters are texts, so swapping data and name at a call site would still compile.
QCoro::Task<void> CoreHandlerInterface::sideLoadExternalProvider(QString data, QString name) {
  co_await command(CoreMethod::providerSideLoad, args({{"name", name}, {"data", data}}));
}

QCoro::Task<QString> CoreHandlerInterface::dumpRuleSet(QString path) {
  co_return castText(co_await query(CoreMethod::ruleSetDump, args({{"path", path}})));
}

QCoro::Task<std::pair<RuleProviderBehavior, RuleProviderFormat>> CoreHandlerInterface::compileRuleSet(
    QString name, std::optional<QString> url) {
  // The url key is present in the arguments even without a url, as a default QString.
  const Json result =
      jsonObject(co_await query(CoreMethod::ruleSetCompile, args({{"name", name}, {"url", url.value_or(QString())}})));
  // A missing field becomes null and fails in castText as a type error; a text that names no known
  // value passes that and is caught by the check below, before either optional is dereferenced.
  const auto behavior = enumFromWire<RuleProviderBehavior>(castText(result.value("behavior", Json())));
  const auto format = enumFromWire<RuleProviderFormat>(castText(result.value("format", Json())));
  if (!behavior || !format) throw CoreResultTypeError("unknown rule-set behavior or format");
  co_return std::pair{*behavior, *format};
}

}  // namespace veldra
