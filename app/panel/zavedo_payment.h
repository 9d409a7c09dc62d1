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

// The panel's checkout answer: -1 settled at once, 0 a text to show as a QR code, 1 an https
// payment page.
struct ZAvedoPayment {
  int type = -1;
  std::optional<QString> data;
  bool operator==(const ZAvedoPayment&) const = default;
  // ZAvedoException(response) for anything else.
  static ZAvedoPayment fromJson(const Json& answer);
};

// The fee in cents for an order total in cents and one payment method; ZAvedoException(response)
// for a negative total or unreadable fee fields.
qint64 zavedoPaymentFee(qint64 total, const Json& method);
QString zavedoOrderStatus(const AppLocalizations& l10n, const Json& value);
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
