#include "panel/zavedo_store_service.h"

#include "panel/zavedo_commerce.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_failure.h"

namespace veldra {
namespace {

using ControllerPtr = std::shared_ptr<ZAvedoController>;

// Each call keeps its own share of the controller: the service object may be gone while the
// request runs.
QCoro::Task<Json> get(ControllerPtr c, QString path, std::optional<Json> query = std::nullopt) {
  co_return co_await c->request(std::move(path), std::nullopt, std::move(query), true);
}

Json dataOf(const Json& answer) { return answer.value("data", Json()); }

QCoro::Task<std::optional<ZAvedoPlan>> fetchPlan(ControllerPtr c, qint64 id) {
  const Json answer = co_await get(c, QStringLiteral("user/plan/fetch"), Json{{"id", id}});
  if (!answer.contains("data") || answer["data"].is_null()) co_return std::nullopt;
  co_return ZAvedoPlan::fromJson(zavedoMap(answer["data"]));
}

QCoro::Task<std::vector<std::optional<ZAvedoOrder>>> fetchOrders(ControllerPtr c) {
  const Json list = dataOf(co_await get(c, QStringLiteral("user/order/fetch")));
  if (!list.is_array()) throw ZAvedoException(ZAvedoFailure::response);
  std::vector<std::optional<ZAvedoOrder>> orders;
  orders.reserve(list.size());
  for (const Json& o : list) orders.push_back(o.is_object() ? std::optional(ZAvedoOrder::fromJson(o)) : std::nullopt);
  co_return orders;
}

QCoro::Task<ZAvedoOrder> fetchOrderDetail(ControllerPtr c, QString tradeNo) {
  const Json answer = co_await get(c, QStringLiteral("user/order/detail"), Json{{"trade_no", toStd(tradeNo)}});
  co_return ZAvedoOrder::fromJson(dataOf(answer));
}

QCoro::Task<std::vector<ZAvedoPaymentMethod>> fetchPaymentMethods(ControllerPtr c) {
  const Json list = zavedoList(dataOf(co_await get(c, QStringLiteral("user/order/getPaymentMethod"))));
  std::vector<ZAvedoPaymentMethod> methods;
  for (const Json& m : list) methods.push_back(ZAvedoPaymentMethod::fromJson(m));
  co_return methods;
}

QCoro::Task<QString> saveOrder(ControllerPtr c, Json planId, QString period, std::optional<QString> couponCode) {
  Json body{{"plan_id", std::move(planId)}, {"period", toStd(period)}};
  if (couponCode) body["coupon_code"] = toStd(*couponCode);
  const Json data = dataOf(co_await c->request(QStringLiteral("user/order/save"), body));
  if (!data.is_string() || data.get<std::string>().empty()) throw ZAvedoException(ZAvedoFailure::uncertain);
  co_return fromStd(data.get<std::string>());
}

QCoro::Task<ZAvedoPayment> postCheckout(ControllerPtr c, QString tradeNo, std::optional<Json> methodId) {
  Json body{{"trade_no", toStd(tradeNo)}};
  if (methodId) body["method"] = *methodId;
  co_return ZAvedoPayment::fromJson(co_await c->request(QStringLiteral("user/order/checkout"), body));
}

QCoro::Task<bool> postCancel(ControllerPtr c, QString tradeNo) {
  const Json answer = co_await c->request(QStringLiteral("user/order/cancel"), Json{{"trade_no", toStd(tradeNo)}});
  co_return dataOf(answer) == Json(true);
}

QCoro::Task<qint64> checkCoupon(ControllerPtr c, QString code, Json planId, QString period, qint64 price) {
  const Json answer = co_await c->request(QStringLiteral("user/coupon/check"),
                                          Json{{"code", toStd(code)}, {"plan_id", std::move(planId)}, {"period", toStd(period)}},
                                          std::nullopt, true);
  co_return zavedoCouponDiscount(zavedoMap(dataOf(answer)), price);
}

QCoro::Task<ZAvedoSubscription> fetchSubscription(ControllerPtr c) {
  co_return ZAvedoSubscription::fromJson(zavedoMap(dataOf(co_await get(c, QStringLiteral("user/getSubscribe")))));
}

QCoro::Task<std::optional<ZAvedoCommConfig>> fetchCommConfig(ControllerPtr c) {
  const Json data = dataOf(co_await get(c, QStringLiteral("user/comm/config")));
  if (!data.is_object()) co_return std::nullopt;
  const Json currency = data.value("currency", Json());
  ZAvedoCommConfig config;
  config.currencyIsText = currency.is_string();
  config.currency = currency.is_null() ? QString() : currency.is_string() ? fromStd(currency.get<std::string>()) : fromStd(currency.dump());
  co_return config;
}

QCoro::Task<ZAvedoInvitation> fetchInvitation(ControllerPtr c) {
  const Json fetched = zavedoMap(dataOf(co_await get(c, QStringLiteral("user/invite/fetch"))));
  const Json codes = zavedoList(fetched.contains("codes") && !fetched["codes"].is_null() ? fetched["codes"] : Json::array());
  ZAvedoInvitation out;
  for (const Json& entry : codes) {
    if (zavedoInt(entry.value("status", Json())) != 0) continue;
    const Json code = entry.value("code", Json());
    if (!code.is_string()) continue;
    const QString text = fromStd(code.get<std::string>()).trimmed();
    if (!text.isEmpty()) out.code = text;
  }
  const Json stat = fetched.value("stat", Json());
  if (stat.is_array()) {
    if (stat.size() > 1) out.total = stat[1];
    if (stat.size() > 2) out.pending = stat[2];
    if (stat.size() > 3 && !stat[3].is_null()) out.rate = stat[3].is_string() ? fromStd(stat[3].get<std::string>()) : fromStd(stat[3].dump());
  }
  co_return out;
}

QCoro::Task<void> saveInvitation(ControllerPtr c) { co_await c->request(QStringLiteral("user/invite/save")); }

}  // namespace

QCoro::Task<Json> ZAvedoStoreService::planAnswer() const { return get(controller_, QStringLiteral("user/plan/fetch")); }
QCoro::Task<std::optional<ZAvedoPlan>> ZAvedoStoreService::plan(qint64 id) const { return fetchPlan(controller_, id); }
QCoro::Task<std::vector<std::optional<ZAvedoOrder>>> ZAvedoStoreService::orders() const { return fetchOrders(controller_); }
QCoro::Task<ZAvedoOrder> ZAvedoStoreService::orderDetail(QString tradeNo) const { return fetchOrderDetail(controller_, std::move(tradeNo)); }
QCoro::Task<std::vector<ZAvedoPaymentMethod>> ZAvedoStoreService::paymentMethods() const { return fetchPaymentMethods(controller_); }
QCoro::Task<QString> ZAvedoStoreService::placeOrder(Json planId, QString period, std::optional<QString> couponCode) const {
  return saveOrder(controller_, std::move(planId), std::move(period), std::move(couponCode));
}
QCoro::Task<ZAvedoPayment> ZAvedoStoreService::checkout(QString tradeNo, std::optional<Json> methodId) const {
  return postCheckout(controller_, std::move(tradeNo), std::move(methodId));
}
QCoro::Task<bool> ZAvedoStoreService::cancelOrder(QString tradeNo) const { return postCancel(controller_, std::move(tradeNo)); }
QCoro::Task<qint64> ZAvedoStoreService::couponDiscount(QString code, Json planId, QString period, qint64 price) const {
  return checkCoupon(controller_, std::move(code), std::move(planId), std::move(period), price);
}
QCoro::Task<ZAvedoSubscription> ZAvedoStoreService::subscription() const { return fetchSubscription(controller_); }
QCoro::Task<std::optional<ZAvedoCommConfig>> ZAvedoStoreService::commConfig() const { return fetchCommConfig(controller_); }
QCoro::Task<ZAvedoInvitation> ZAvedoStoreService::invitation() const { return fetchInvitation(controller_); }
QCoro::Task<void> ZAvedoStoreService::createInvitation() const { return saveInvitation(controller_); }

}  // namespace veldra
