/*
 * Turns the panel's loosely typed JSON about payments and orders into checked values, and formats
 * such values for the screens. Numbers may arrive as JSON numbers or as text, so the parsers share
 * one integer reader and one text form. Payment answers and methods are strict and fail with the
 * `response` failure, because money or an opened address depends on them. Orders are lenient:
 * beyond being an object, unreadable fields become empty, none or a status of their own. The
 * functions keep no state between calls and can be used in any order.
 */
#include "panel/zavedo_payment.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>

#include "l10n/app_localizations.h"
#include "panel/zavedo_commerce.h"
#include "panel/zavedo_config.h"
#include "panel/zavedo_failure.h"

namespace veldra {
namespace {

QString paymentTextForm(const Json& v) {
  if (v.is_string()) return fromStd(v.get<std::string>());
  return fromStd(v.dump());
}

// Text is trimmed first, so " 12 " gives 12. The JSON number 12.0 is written as "12.0" and gives
// none, as do null and booleans.
std::optional<qint64> paymentParseInt(const Json& v) {
  if (v.is_number_integer()) return zavedoInt(v);
  bool ok = false;
  const qint64 n = paymentTextForm(v).trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

[[noreturn]] void badAnswer() { throw ZAvedoException(ZAvedoFailure::response); }

// A fee field: absent is 0; otherwise a finite, non-negative number.
double feeField(const Json& method, const char* key) {
  if (!method.is_object() || !method.contains(key) || method[key].is_null()) return 0;
  const Json& v = method[key];
  double d = 0;
  if (v.is_number()) {
    d = v.get<double>();
  } else {
    bool ok = false;
    d = paymentTextForm(v).trimmed().toDouble(&ok);
    if (!ok) badAnswer();
  }
  // Needed after the text branch too: Qt reads "nan" and "inf" as numbers, and neither may reach
  // the fee.
  if (!std::isfinite(d) || d < 0) badAnswer();
  return d;
}

}  // namespace

ZAvedoPayment ZAvedoPayment::fromJson(const Json& answer) {
  if (!answer.is_object()) badAnswer();
  // Accepts the body bare or wrapped in "data". A "type" at the top settles it: there "data" is
  // the payload itself and must not be unwrapped.
  const Json& body = !answer.contains("type") && answer.contains("data") && answer["data"].is_object() ? answer["data"] : answer;
  const Json type = body.value("type", Json());
  const auto t = type.is_null() ? std::nullopt : paymentParseInt(type);
  const Json data = body.value("data", Json());
  // Type -1 counts only together with a literal true, and is the one result without text. Any
  // other -1 answer fails on the next check.
  if (t == -1 && data.is_boolean() && data.get<bool>()) return ZAvedoPayment{-1, std::nullopt};
  if (!t || (*t != 0 && *t != 1) || !data.is_string() || data.get<std::string>().empty()) badAnswer();
  const QString text = fromStd(data.get<std::string>());
  // Type 1 text must pass the https rule; type 0 text is returned unchecked.
  if (*t == 1 && !zavedoOpenableUrl(QUrl(text, QUrl::StrictMode))) badAnswer();
  return ZAvedoPayment{int(*t), text};
}

namespace {
qint64 feeFor(qint64 total, double percent, double fixed) {
  // A total of 1999 with 2.5 percent and 30 fixed gives 49.975 + 30 = 79.975, rounded to 80. The
  // fixed part is in the same unit as the total.
  const double fee = double(total) * percent / 100.0 + fixed;
  // Beyond what an amount can hold the fee is no amount at all.
  if (!std::isfinite(fee) || fee >= 9.2e18) badAnswer();
  return qint64(std::round(fee));
}

QString textForm(const Json& v) { return v.is_null() ? QString() : paymentTextForm(v); }
}  // namespace

qint64 zavedoPaymentFee(qint64 total, const Json& method) {
  if (total < 0) badAnswer();
  // Nothing to pay means no fee, not even the fixed part, and the method's fee fields are then not
  // examined.
  if (total == 0) return 0;
  return feeFor(total, feeField(method, "handling_fee_percent"), feeField(method, "handling_fee_fixed"));
}

qint64 ZAvedoPaymentMethod::fee(qint64 total) const {
  if (total < 0) badAnswer();
  if (total == 0) return 0;
  // Same result as zavedoPaymentFee, using percentages and amounts that fromJson has already
  // checked.
  return feeFor(total, feePercent, feeFixed);
}

ZAvedoPaymentMethod ZAvedoPaymentMethod::fromJson(const Json& method) {
  // The id is the one member a method cannot lack; it is kept both raw and as a text key. An
  // unreadable fee also fails the method.
  if (!method.is_object() || !method.contains("id") || method["id"].is_null()) badAnswer();
  ZAvedoPaymentMethod m;
  m.id = method["id"];
  m.key = paymentTextForm(m.id);
  m.name = textForm(method.value("name", Json()));
  m.iconAsset = zavedoPaymentIconAsset(method);
  m.feePercent = feeField(method, "handling_fee_percent");
  m.feeFixed = feeField(method, "handling_fee_fixed");
  return m;
}

ZAvedoOrder ZAvedoOrder::fromJson(const Json& order) {
  if (!order.is_object()) badAnswer();
  const auto field = [&](const char* key) { return order.value(key, Json()); };
  ZAvedoOrder o;
  const Json tradeNo = field("trade_no");
  o.tradeNo = textForm(tradeNo);
  // A numeric trade number such as 123 still gives the text "123", but this flag stays false for
  // it.
  o.tradeNoIsText = tradeNo.is_string() && !o.tradeNo.isEmpty();
  o.status = zavedoOrderStatusOf(field("status"));
  // Stays none when missing or unreadable, so an unknown total can be told from a total of 0.
  o.total = paymentParseInt(field("total_amount"));
  const Json plan = field("plan");
  if (plan.is_object() && plan.contains("name")) o.planName = textForm(plan["name"]);
  o.period = textForm(field("period"));
  o.createdAt = field("created_at");
  o.paidAt = field("paid_at");
  o.discount = zavedoInt(field("discount_amount"));
  o.balance = zavedoInt(field("balance_amount"));
  o.surplus = zavedoInt(field("surplus_amount"));
  o.surplusCredit = zavedoInt(field("surplus_credit"));
  o.handling = zavedoInt(field("handling_amount"));
  if (const Json id = field("payment_id"); !id.is_null()) o.paymentId = paymentTextForm(id);
  return o;
}

ZAvedoOrderStatus zavedoOrderStatusOf(const Json& value) {
  const std::optional<qint64> n = paymentParseInt(value);
  if (!n) return ZAvedoOrderStatus::unreadable;
  // The cast relies on the enumerators for 0 to 4 matching the server's numbers; the range check
  // keeps other values, such as 5, out of it.
  return *n >= 0 && *n <= 4 ? ZAvedoOrderStatus(*n) : ZAvedoOrderStatus::unknown;
}

QString zavedoOrderStatus(const AppLocalizations& l10n, ZAvedoOrderStatus status) {
  switch (status) {
    // A status that could not be read is shown as pending, while a readable number outside the
    // range is shown as unknown.
    case ZAvedoOrderStatus::unreadable:
    case ZAvedoOrderStatus::pending: return l10n.zavedoPending();
    case ZAvedoOrderStatus::processing: return l10n.zavedoProcessing();
    case ZAvedoOrderStatus::cancelled: return l10n.zavedoCancelled();
    case ZAvedoOrderStatus::completed: return l10n.zavedoCompleted();
    case ZAvedoOrderStatus::credited: return l10n.zavedoDiscounted();
    case ZAvedoOrderStatus::unknown: break;
  }
  return l10n.unknown();
}

QString zavedoPaymentIconAsset(const Json& method) {
  QString kind;
  // The first key holding non-blank text wins and later ones are ignored. For a blank "type" and a
  // "payment" of "EPay", the kind is "epay", and only then does the exact name choose between the
  // two brand icons.
  for (const char* key : {"type", "payment_type", "payment"}) {
    if (method.is_object() && method.contains(key) && method[key].is_string()) {
      const QString t = fromStd(method[key].get<std::string>()).trimmed();
      if (!t.isEmpty()) {
        kind = t.toLower();
        break;
      }
    }
  }
  const QString name = method.is_object() && method.contains("name") && method["name"].is_string()
                           ? fromStd(method["name"].get<std::string>()).trimmed()
                           : QString();
  if (kind == QLatin1String("alipay") || (kind == QLatin1String("epay") && name == QStringLiteral("支付宝"))) {
    return QStringLiteral("assets/images/payment_alipay.svg");
  }
  if (kind == QLatin1String("wxpay") || (kind == QLatin1String("epay") && name == QStringLiteral("微信支付"))) {
    return QStringLiteral("assets/images/payment_wxpay.svg");
  }
  return QStringLiteral("assets/images/payment_wallet.svg");
}

std::optional<QString> zavedoOrderTime(const Json& value) {
  const auto seconds = paymentParseInt(value);
  // The start of 9999-12-31 UTC.
  constexpr qint64 kLast = 253402214400;
  // Stopping a day before the end of 9999 leaves room for zones ahead of UTC, so the local year
  // keeps four digits.
  if (!seconds || *seconds <= 0 || *seconds > kLast) return std::nullopt;
  return QDateTime::fromSecsSinceEpoch(*seconds).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool zavedoOpenableUrl(const QUrl& url) {
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty();
}

std::optional<QString> zavedoInviteLink(const QString& website, const QString& code) {
  if (website.isEmpty()) return std::nullopt;
  QUrl url;
  try {
    url = ZAvedoConfig::secureUri(website);
  } catch (const ZAvedoFormatError&) {
    return std::nullopt;
  }
  if (url.path().isEmpty()) url.setPath(QStringLiteral("/"));
  // A query component: a space becomes "+".
  QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(code, QByteArrayLiteral(" ")));
  // Spaces were left out of the encoding above so they can be replaced here. A real plus is
  // already "%2B" by now: "a b+c" becomes "a+b%2Bc".
  encoded.replace(QLatin1Char(' '), QLatin1Char('+'));
  url.setFragment(QStringLiteral("/register?code=") + encoded, QUrl::StrictMode);
  return url.toString(QUrl::FullyEncoded);
}

QString zavedoCommission(const AppLocalizations& l10n, const Json& value, const QString& currency) {
  if (!paymentParseInt(value)) return l10n.noData();
  const QString amount = zavedoMoney(value);
  const QString upper = currency.toUpper();
  if (upper == QLatin1String("CNY") || upper == QLatin1String("RMB") || upper == QStringLiteral("¥") || upper == QStringLiteral("￥")) {
    return QStringLiteral("¥") + amount;
  }
  // The currency is printed as given, not in upper case. Trimming removes the leading space when
  // it is empty.
  return (currency + QLatin1Char(' ') + amount).trimmed();
}

QString zavedoInviteFileName(const QString& code) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  // Only plain codes go into the file name; one like "a/b" gets the fixed name, so a path
  // separator cannot get in.
  return plain.match(code).hasMatch() ? QStringLiteral("invite-") + code + QStringLiteral(".png") : QStringLiteral("invite-qr.png");
}

bool shouldShowZAvedoTrafficReset(const std::optional<ZAvedoSubscription>& subscription) {
  if (!subscription || subscription->transferEnable <= 0) return false;
  // Strictly above nine tenths: 50 up and 41 down of 100 shows it, exactly 90 does not. Adding as
  // doubles avoids integer overflow, and the check above rules out division by zero.
  return (double(subscription->upload) + double(subscription->download)) / double(subscription->transferEnable) > 0.9;
}

}  // namespace veldra
