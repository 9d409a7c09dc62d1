#pragma once
// The store's panel calls, typed: plans, orders and their details, checkout, cancellation,
// payment methods, coupon checks, invitations and the shop settings. Each call goes through
// the controller's request (its paths, bodies, replay safety and its kept shop settings) and
// returns records; an answer of the wrong shape fails with ZAvedoException(response) and no
// message, as the screens' own readers did.

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "panel/zavedo_commerce.h"
#include "panel/zavedo_payment.h"
#include "panel/zavedo_subscription.h"

namespace veldra {

class ZAvedoController;

// The shop settings ("user/comm/config").
struct ZAvedoCommConfig {
  QString currency;  // text form of `currency`
  bool currencyIsText = false;
};

// The invitation page's answer: the last unused code and the commission figures.
struct ZAvedoInvitation {
  std::optional<QString> code;
  Json pending, total;          // commissions as sent, read by zavedoCommission; null: none
  std::optional<QString> rate;  // text form of the commission rate
};

class ZAvedoStoreService {
 public:
  explicit ZAvedoStoreService(std::shared_ptr<ZAvedoController> controller) : controller_(std::move(controller)) {}

  // Every plan: the whole answer, for a caller that reads it off the UI thread (a description
  // can be long) with zavedoList, ZAvedoPlan::fromJson and zavedoPlanRows.
  QCoro::Task<Json> planAnswer() const;
  // One plan; none when the panel answers without one.
  QCoro::Task<std::optional<ZAvedoPlan>> plan(qint64 id) const;
  // Every order; an entry that is no map is none (readers that show only some entries fail
  // only for those).
  QCoro::Task<std::vector<std::optional<ZAvedoOrder>>> orders() const;
  QCoro::Task<ZAvedoOrder> orderDetail(QString tradeNo) const;
  QCoro::Task<std::vector<ZAvedoPaymentMethod>> paymentMethods() const;
  // The new order's trade number; an answer without one fails as `uncertain` (the order may exist).
  QCoro::Task<QString> placeOrder(Json planId, QString period, std::optional<QString> couponCode) const;
  QCoro::Task<ZAvedoPayment> checkout(QString tradeNo, std::optional<Json> methodId) const;
  // Whether the panel confirmed the cancellation.
  QCoro::Task<bool> cancelOrder(QString tradeNo) const;
  // The discount in cents a coupon gives on `price`.
  QCoro::Task<qint64> couponDiscount(QString code, Json planId, QString period, qint64 price) const;
  QCoro::Task<ZAvedoSubscription> subscription() const;
  // None when the answer's data is no map.
  QCoro::Task<std::optional<ZAvedoCommConfig>> commConfig() const;
  QCoro::Task<ZAvedoInvitation> invitation() const;
  QCoro::Task<void> createInvitation() const;

 private:
  std::shared_ptr<ZAvedoController> controller_;
};

}  // namespace veldra
