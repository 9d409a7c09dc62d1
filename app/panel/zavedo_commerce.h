#pragma once
// Readers for the panel's loosely shaped store values: integers, maps and lists, prices,
// money amounts, plan texts and coupon arithmetic. A value of the wrong shape never passes
// as another shape.

#include <QString>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "base/json.h"
#include "panel/zavedo_subscription.h"

namespace veldra {

class AppLocalizations;

using ZAvedoPriceMap = std::vector<std::pair<QString, qint64>>;

struct ZAvedoPlanFeature {
  std::optional<bool> supported;
  QString text;
  bool operator==(const ZAvedoPlanFeature&) const = default;
};
struct ZAvedoPlanDescription {
  std::vector<ZAvedoPlanFeature> features;
  QString text;
};
// The same description kept compact for a plan of any number of features: their texts one
// after another in one buffer, where each one ends, and whether each is included.
struct ZAvedoPlanRows {
  QString text;
  QString texts;
  std::vector<quint32> ends;
  std::vector<qint8> supported;  // 1 included, 0 not included, -1 not said
  std::size_t size() const { return ends.size(); }
  QStringView featureText(std::size_t i) const {
    const quint32 begin = i == 0 ? 0 : ends[i - 1];
    return QStringView(texts).mid(begin, ends[i] - begin);
  }
  std::optional<bool> featureSupported(std::size_t i) const {
    return supported[i] < 0 ? std::nullopt : std::optional<bool>(supported[i] == 1);
  }
};

// A plan of the shop, without its description (read by zavedoPlanRows).
struct ZAvedoPlan {
  Json id;              // exactly as the panel gave it, sent back with orders and coupon checks
  qint64 number = 0;    // the id as an integer, 0 without one
  std::optional<QString> idText;  // the id's text form, none without one
  QString name;         // empty unless a text
  ZAvedoPriceMap prices;  // zavedoPrices
  QString traffic;      // text form of `transfer_enable` (GB)
  bool renewOff = false;  // `renew` says the plan cannot be renewed
  bool offSale = false;   // `show` or `sell` says the plan is hidden or not sold
  static ZAvedoPlan fromJson(const Json& plan);
};

// The eight price keys, in the fixed order of every price map.
const std::vector<QString>& zavedoPriceKeys();

qint64 zavedoInt(const Json& value);
Json zavedoMap(const Json& value);   // ZAvedoException(response) unless an object
Json zavedoList(const Json& value);  // ZAvedoException(response) unless an array of objects
Json zavedoList(Json&& value);       // the same, taking the value over instead of copying it
ZAvedoPriceMap zavedoPrices(const Json& plan);
ZAvedoPriceMap zavedoPurchasePrices(const ZAvedoPlan& plan, const std::optional<ZAvedoSubscription>& subscription, const QDateTime& now);
QString zavedoMoney(const Json& amount, const QString& currency = QString());
QString zavedoPlanMoney(const AppLocalizations& l10n, const Json& amount, const QString& currency, bool symbol = false);
QString zavedoPeriod(const AppLocalizations& l10n, const QString& key);
QString zavedoShopPeriod(const AppLocalizations& l10n, const QString& key);
QString zavedoText(const Json& value);
ZAvedoPlanDescription zavedoPlanDescription(const Json& content);
ZAvedoPlanRows zavedoPlanRows(const Json& content);
qint64 zavedoCouponDiscount(const Json& coupon, qint64 price);
QString zavedoError(const AppLocalizations& l10n, std::exception_ptr error);

}  // namespace veldra
