/*
 * Turns the panel's loosely typed store JSON into plans, prices, display strings and coupon
 * discounts. Strict readers throw a ZAvedoException with the response failure on a wrong shape,
 * while lenient ones drop the value or fall back to zero or empty. Amounts stay integers in
 * hundredths of the currency unit until zavedoMoney formats them. Descriptions pass through
 * zavedoPlanRows, whose compact buffer zavedoPlanDescription unpacks into separate strings. The
 * functions share no changing state, so they can be called in any order.
 */
#include "panel/zavedo_commerce.h"

#include <QRegularExpression>

#include <cmath>

#include "l10n/app_localizations.h"

namespace veldra {
namespace {

// A string comes back without its JSON quotes, anything else as its JSON text: 5 gives "5" and
// null gives "null". A caller that wants null to be empty has to test for it first, as zavedoText
// does.
QString commerceTextForm(const Json& v) {
  if (v.is_string()) return fromStd(v.get<std::string>());
  return fromStd(v.dump());
}

// Accepts integers and integer texts such as " 42 ". A float fails even when whole, because its
// text "12.0" is no integer.
std::optional<qint64> commerceParseInt(const Json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<qint64>();
  // An unsigned value above the qint64 maximum would turn negative in the cast, so it counts as
  // unreadable.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= std::uint64_t(std::numeric_limits<qint64>::max())) return qint64(u);
    return std::nullopt;
  }
  bool ok = false;
  const qint64 n = commerceTextForm(v).trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

}  // namespace

const std::vector<QString>& zavedoPriceKeys() {
  static const std::vector<QString> keys{"month_price",      "quarter_price",   "half_year_price", "year_price",
                                         "two_year_price",   "three_year_price", "onetime_price",   "reset_price"};
  return keys;
}

// Zero means either a real 0 or an unreadable value. Code that must tell them apart uses
// commerceParseInt, as zavedoPrices does.
qint64 zavedoInt(const Json& value) { return commerceParseInt(value).value_or(0); }

Json zavedoMap(const Json& value) {
  if (!value.is_object()) throw ZAvedoException(ZAvedoFailure::response);
  return value;
}

// One element that is not an object rejects the whole list; a partial list is not returned.
Json zavedoList(const Json& value) {
  if (!value.is_array()) throw ZAvedoException(ZAvedoFailure::response);
  Json out = Json::array();
  for (const Json& e : value) out.push_back(zavedoMap(e));
  return out;
}

Json zavedoList(Json&& value) {
  if (!value.is_array()) throw ZAvedoException(ZAvedoFailure::response);
  // The elements are checked before the move, so the caller's value is still intact when this
  // throws.
  for (const Json& e : value) {
    if (!e.is_object()) throw ZAvedoException(ZAvedoFailure::response);
  }
  return std::move(value);
}

ZAvedoPriceMap zavedoPrices(const Json& plan) {
  ZAvedoPriceMap out;
  if (!plan.is_object()) return out;
  for (const QString& key : zavedoPriceKeys()) {
    const std::string k = toStd(key);
    if (!plan.contains(k) || plan[k].is_null()) continue;
    const auto n = commerceParseInt(plan[k]);
    // A price of 0 is kept as a real offer; a missing, null, negative or unreadable one leaves its
    // period out of the map.
    if (!n || *n < 0) continue;
    out.emplace_back(key, *n);
  }
  return out;
}

namespace {
// A switch of the plan that reads as off: false, 0, "0", and "false" where that text counts.
bool commerceOff(const Json& v, bool falseText) {
  if (v.is_boolean()) return !v.get<bool>();
  if (v.is_number_integer()) return v.get<qint64>() == 0;
  if (v.is_string()) return v.get<std::string>() == "0" || (falseText && v.get<std::string>() == "false");
  // Null, floats, arrays and objects do not switch anything off.
  return false;
}
}  // namespace

ZAvedoPlan ZAvedoPlan::fromJson(const Json& plan) {
  ZAvedoPlan p;
  // A plan that is no object gives the default plan instead of an exception.
  if (!plan.is_object()) return p;
  p.id = plan.value("id", Json());
  p.number = zavedoInt(p.id);
  if (plan.contains("id")) p.idText = commerceTextForm(plan["id"]);
  if (plan.contains("name") && plan["name"].is_string()) p.name = fromStd(plan["name"].get<std::string>());
  p.prices = zavedoPrices(plan);
  const Json traffic = plan.value("transfer_enable", Json(0));
  p.traffic = commerceTextForm(traffic);
  // The text "false" does not count as off for `renew`, but it does for `show` and `sell` below.
  p.renewOff = plan.contains("renew") && commerceOff(plan["renew"], false);
  p.offSale = (plan.contains("show") && commerceOff(plan["show"], true)) || (plan.contains("sell") && commerceOff(plan["sell"], true));
  return p;
}

ZAvedoPriceMap zavedoPurchasePrices(const ZAvedoPlan& plan, const std::optional<ZAvedoSubscription>& subscription, const QDateTime& now) {
  ZAvedoPriceMap out = plan.prices;
  const qint64 id = plan.number;
  // A traffic reset is offered just to the holder of this same plan, with a traffic allowance and
  // not expired. The id > 0 test matters because an unreadable id reads as 0 and must not match a
  // subscription's planId of 0.
  const bool keep = id > 0 && subscription && subscription->planId == id && subscription->transferEnable > 0 &&
                    subscription->statusAt(now) != ZAvedoSubscriptionStatus::expired;
  if (!keep) std::erase_if(out, [](const auto& e) { return e.first == QLatin1String("reset_price"); });
  return out;
}

// Amounts are in hundredths: 1234 with "USD" gives "USD 12.34". Without a currency the leading
// space is trimmed away.
QString zavedoMoney(const Json& amount, const QString& currency) {
  const qint64 n = zavedoInt(amount);
  // The magnitude as unsigned, so the most negative amount has one too.
  const std::uint64_t m = n < 0 ? std::uint64_t(0) - std::uint64_t(n) : std::uint64_t(n);
  // The sign is written on its own because m / 100 drops it for small amounts: -5 has to become
  // "-0.05".
  const QString text = currency + QLatin1Char(' ') + (n < 0 ? QStringLiteral("-") : QString()) + QString::number(m / 100) +
                       QLatin1Char('.') + QStringLiteral("%1").arg(uint(m % 100), 2, 10, QLatin1Char('0'));
  return text.trimmed();
}

QString zavedoPlanMoney(const AppLocalizations& l10n, const Json& amount, const QString& currency, bool symbol) {
  QString t = zavedoMoney(amount);
  // Whole amounts lose their decimals, others keep both digits: 1200 shows as "12" and 1250 as
  // "12.50".
  if (t.endsWith(QLatin1String(".00"))) t.chop(3);
  const QString upper = currency.toUpper();
  // The yen sign is matched in its normal and its full-width form.
  if (upper == QLatin1String("CNY") || upper == QLatin1String("RMB") || upper == QStringLiteral("\u00A5") || upper == QStringLiteral("\uFFE5")) {
    return symbol ? QStringLiteral("\u00A5") + t : l10n.zavedoYuanAmount(t);
  }
  return (currency + QLatin1Char(' ') + t).trimmed();
}

QString zavedoPeriod(const AppLocalizations& l10n, const QString& key) {
  if (key == QLatin1String("month_price")) return l10n.zavedoMonthly();
  if (key == QLatin1String("quarter_price")) return l10n.zavedoQuarterly();
  if (key == QLatin1String("half_year_price")) return l10n.zavedoHalfYear();
  if (key == QLatin1String("year_price")) return l10n.zavedoYearly();
  if (key == QLatin1String("two_year_price")) return l10n.zavedoTwoYears();
  if (key == QLatin1String("three_year_price")) return l10n.zavedoThreeYears();
  if (key == QLatin1String("onetime_price")) return l10n.zavedoOneTime();
  if (key == QLatin1String("reset_price")) return l10n.zavedoResetTraffic();
  // An unknown key is shown as it stands.
  return key;
}

QString zavedoShopPeriod(const AppLocalizations& l10n, const QString& key) {
  if (key == QLatin1String("month_price")) return l10n.zavedoPerMonth();
  return QStringLiteral("/") + zavedoPeriod(l10n, key);
}

namespace {

// Markup only ever starts with these: a text without them is its own plain form.
bool commerceHasMarkup(QStringView t) { return t.contains(u'<') || t.contains(u'&'); }

QString commercePlainText(QString t) {
  if (!commerceHasMarkup(t)) return t.trimmed();
  static const QRegularExpression lineEnds(QStringLiteral("<br\\s*/?>|</p\\s*>|</div\\s*>|</li\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
  // Closing tags and breaks become newlines before the tags go, or the lines would run together.
  // Entities are decoded after that, so "&lt;b&gt;" survives as the visible text "<b>" instead of
  // being removed as a tag.
  t.replace(lineEnds, QStringLiteral("\n"));
  t.replace(tags, QString());
  t.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
  t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  t.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  t.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  t.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
  return t.trimmed();
}

bool asciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Appends the plain text of a feature's value to `rows`; whether it was not empty. Plain
// ASCII (the usual feature) is copied as it stands, without a text of its own in between.
bool appendFeatureText(ZAvedoPlanRows& rows, const Json& value) {
  if (value.is_null()) return false;
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    std::size_t b = 0, e = s.size();
    bool plain = true;
    for (char c : s) {
      // A byte with the high bit set belongs to a multi-byte UTF-8 character, which the Latin-1
      // view below would misread.
      if (c == '<' || c == '&' || (static_cast<unsigned char>(c) & 0x80)) {
        plain = false;
        break;
      }
    }
    if (plain) {
      while (b < e && asciiSpace(s[b])) ++b;
      while (e > b && asciiSpace(s[e - 1])) --e;
      if (b == e) return false;
      rows.texts.append(QLatin1StringView(s.data() + b, qsizetype(e - b)));
      return true;
    }
  }
  const QString t = zavedoText(value);
  if (t.isEmpty()) return false;
  rows.texts.append(t);
  return true;
}

// Gives the codes kept in ZAvedoPlanRows::supported; a missing or unrecognised `support` is -1.
qint8 featureSupport(const Json& e) {
  if (!e.is_object() || !e.contains("support")) return -1;
  const Json& s = e["support"];
  if (s == true || s == 1 || s == "1" || s == "true") return 1;
  if (s == false || s == 0 || s == "0" || s == "false") return 0;
  return -1;
}

}  // namespace

QString zavedoText(const Json& value) {
  if (value.is_null()) return QString();
  return commercePlainText(commerceTextForm(value));
}

ZAvedoPlanRows zavedoPlanRows(const Json& content) {
  Json decoded;
  // Points into `content` or `decoded`, never at a copy, so `decoded` has to live as long as the
  // loop below.
  const Json* used = &content;
  if (content.is_string()) {
    const std::string& text = content.get_ref<const std::string&>();
    try {
      decoded = parseJson(text.data(), text.data() + text.size());
    } catch (const JsonError&) {
      try {
        // The JSON itself may be wrapped in markup: [&quot;A&quot;] fails the first parse and
        // reads as ["A"] once its entities are decoded.
        decoded = parseJson(zavedoText(content));
      } catch (const JsonError&) {
        decoded = content;
      }
    }
    used = &decoded;
  }
  if (used->is_object() && used->contains("features") && (*used)["features"].is_array()) used = &(*used)["features"];
  if (used->is_array()) {
    // An empty feature list gives an empty result, not the text "[]".
    if (used->empty()) return {};
    ZAvedoPlanRows rows;
    rows.ends.reserve(used->size());
    rows.supported.reserve(used->size());
    for (const Json& e : *used) {
      const Json* value = e.is_object() ? (e.contains("feature") ? &e["feature"] : nullptr) : e.is_string() ? &e : nullptr;
      if (!value || !appendFeatureText(rows, *value)) continue;
      // Both vectors grow only after a text was appended, which keeps their indexes in step. The
      // features "10 GB" and "Fast" give texts "10 GBFast" and ends 5 and 9.
      rows.ends.push_back(quint32(rows.texts.size()));
      rows.supported.push_back(featureSupport(e));
    }
    if (!rows.ends.empty()) {
      rows.texts.squeeze();
      return rows;
    }
  }
  ZAvedoPlanRows out;
  // Reached when there is no feature list or none of its entries has a readable text; the whole
  // content is then shown as text.
  out.text = zavedoText(content);
  return out;
}

ZAvedoPlanDescription zavedoPlanDescription(const Json& content) {
  const ZAvedoPlanRows rows = zavedoPlanRows(content);
  ZAvedoPlanDescription out;
  out.text = rows.text;
  out.features.reserve(rows.size());
  // toString copies each text out, since the views point into the local `rows`.
  for (std::size_t i = 0; i < rows.size(); ++i) out.features.push_back({rows.featureSupported(i), rows.featureText(i).toString()});
  return out;
}

// Type 1 takes off a fixed amount in the units of `price`, type 2 a percentage. Both round down:
// 15 percent of 999 is 149.85, so 149.
qint64 zavedoCouponDiscount(const Json& coupon, qint64 price) {
  if (!coupon.is_object() || !coupon.contains("value")) throw ZAvedoException(ZAvedoFailure::response);
  bool ok = false;
  const double value = commerceTextForm(coupon["value"]).trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < 0) throw ZAvedoException(ZAvedoFailure::response);
  // A missing type reads as 0 and is refused below like an unknown one.
  const qint64 type = coupon.contains("type") ? zavedoInt(coupon["type"]) : 0;
  long double discount = 0;
  if (type == 1) {
    discount = std::floor((long double)value);
  } else if (type == 2) {
    if (value > 100) throw ZAvedoException(ZAvedoFailure::response);
    discount = std::floor((long double)price * value / 100);
  } else {
    throw ZAvedoException(ZAvedoFailure::response);
  }
  if (price <= 0 || discount <= 0) return 0;
  // Caps the discount at the price: 5000 off 3000 gives 3000. Comparing before the cast also keeps
  // a huge coupon value from overflowing qint64.
  if (discount >= (long double)price) return price;
  return qint64(discount);
}

// Rethrows the stored exception to learn its type. A null pointer or another kind of exception
// ends in the general response error.
QString zavedoError(const AppLocalizations& l10n, std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ZAvedoException& e) {
    if (!e.serverMessage()) return zavedoFailureLabel(l10n, e.failure());
    // The request may have gone through whatever the panel said: the user is still told to
    // look at the orders before trying again.
    if (e.failure() == ZAvedoFailure::uncertain) return *e.serverMessage() + QLatin1Char('\n') + zavedoFailureLabel(l10n, e.failure());
    return *e.serverMessage();
  } catch (...) {
  }
  return l10n.zavedoResponseError();
}

}  // namespace veldra
