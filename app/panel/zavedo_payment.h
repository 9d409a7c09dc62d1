#pragma once
// The order and payment values of the store: the checkout answer, payment fees, order status
// labels and times, payment icons, the invitation link and commission texts, and which panel
// addresses the application may hand to the system's opener.

#include <QString>
#include <QUrl>

#include <optional>

#include "base/json.h"
#include "panel/zavedo_subscription.h"

namespace veldra {

class AppLocalizations;

// An order's status as the panel sends it (0 to 4). A number outside that range is `unknown`;
// a missing status or one that reads as no integer is `unreadable`. Screens differ on the last
// two: the purchase page counts neither as open, the status label reads `unreadable` as
// pending, the order page loads neither.
enum class ZAvedoOrderStatus { pending = 0, processing = 1, cancelled = 2, completed = 3, credited = 4, unknown, unreadable };

ZAvedoOrderStatus zavedoOrderStatusOf(const Json& value);
// One of the five statuses the panel defines.
inline bool zavedoKnownStatus(ZAvedoOrderStatus s) { return s != ZAvedoOrderStatus::unknown && s != ZAvedoOrderStatus::unreadable; }
// Awaiting payment or being activated: the states a page keeps watching.
inline bool zavedoOpenStatus(ZAvedoOrderStatus s) { return s == ZAvedoOrderStatus::pending || s == ZAvedoOrderStatus::processing; }

// The panel's checkout answer: -1 settled at once, 0 a text to show as a QR code, 1 an https
// payment page.
struct ZAvedoPayment {
  int type = -1;
  std::optional<QString> data;
  bool operator==(const ZAvedoPayment&) const = default;
  // ZAvedoException(response) for anything else.
  static ZAvedoPayment fromJson(const Json& answer);
};

// An order of the list or an order's detail. Texts are the values' text forms (a number as its
// digits, a missing or null value empty).
struct ZAvedoOrder {
  QString tradeNo;
  bool tradeNoIsText = false;  // `trade_no` is a non-empty text
  ZAvedoOrderStatus status = ZAvedoOrderStatus::unreadable;
  std::optional<qint64> total;        // `total_amount` when it reads as an integer
  std::optional<QString> planName;    // when `plan` is a map holding a name
  QString period;                     // the price key
  Json createdAt, paidAt;             // Unix seconds as sent, read by zavedoOrderTime
  qint64 discount = 0, balance = 0, surplus = 0, surplusCredit = 0, handling = 0;  // cents
  std::optional<QString> paymentId;

  static ZAvedoOrder fromJson(const Json& order);
};

// A payment method; a missing id or unreadable fee fields fail with ZAvedoException(response).
struct ZAvedoPaymentMethod {
  Json id;      // exactly as the panel gave it, sent back at checkout
  QString key;  // the id's text form, what a page selects by
  QString name;
  QString iconAsset;
  double feePercent = 0;
  double feeFixed = 0;

  // The fee in cents for an order total in cents.
  qint64 fee(qint64 total) const;
  static ZAvedoPaymentMethod fromJson(const Json& method);
};

// The fee in cents for an order total in cents and one payment method; ZAvedoException(response)
// for a negative total or unreadable fee fields.
qint64 zavedoPaymentFee(qint64 total, const Json& method);
// The label of a status; an unreadable one reads as pending, an unknown one as "Unknown".
QString zavedoOrderStatus(const AppLocalizations& l10n, ZAvedoOrderStatus status);
// Resource path of the method's icon.
QString zavedoPaymentIconAsset(const Json& method);
// "2024-01-31 18:05:09" in local time for a Unix-seconds value, none otherwise.
std::optional<QString> zavedoOrderTime(const Json& value);

// An address the application may open outside itself: https, a host, no user information.
bool zavedoOpenableUrl(const QUrl& url);

// The registration link on the panel's website for a code; none without a usable website.
std::optional<QString> zavedoInviteLink(const QString& website, const QString& code);
// A commission in cents as shown on the invitation page ("No data" when unreadable).
QString zavedoCommission(const AppLocalizations& l10n, const Json& value, const QString& currency);
// "invite-<code>.png" for a plain code, else "invite-qr.png".
QString zavedoInviteFileName(const QString& code);

// Whether a traffic reset is worth offering: more than 90 % of the allowance used.
bool shouldShowZAvedoTrafficReset(const std::optional<ZAvedoSubscription>& subscription);

}  // namespace veldra
