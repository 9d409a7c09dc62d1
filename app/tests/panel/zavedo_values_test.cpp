/*
 * Checks the panel's value readers and text helpers by feeding them literal JSON and comparing the
 * parsed value, the formatted text or the kind of failure that comes back. valuesDoc builds the
 * input, and valuesFailure turns a thrown panel exception into a plain value, so a refused
 * document is tested with one EXPECT_EQ. Moments are fixed and passed in as now, which keeps
 * status and day counts independent of when the tests run. Tests that compare interface texts hold
 * a ValuesEnglish for as long as they use its l10n.
 */
#include <gtest/gtest.h>

#include <limits>

#include "l10n/app_localizations.h"
#include "l10n/intl/messages_all.h"
#include "l10n/l10n.h"
#include "system/error_texts.h"
#include "panel/zavedo_commerce.h"
#include "panel/zavedo_store.h"
#include "panel/zavedo_subscription.h"

namespace veldra {
namespace {

Json valuesDoc(const char* text) { return parseJson(QByteArray(text)); }

// English texts, with the process registry restored afterwards.
struct ValuesEnglish {
  // Declared before l10n so that it is built first: the next member loads a locale, and that has
  // to happen inside this scope. Members go in reverse order, so the registry is put back last.
  intl::ScopedMessageRegistry registry;
  AppLocalizations l10n = loadStartupLocale(std::nullopt, *getLocaleForString(QStringLiteral("en")));
};

// Catches ZAvedoException alone; another exception passes through and fails the calling test.
// Since storage also stands for "nothing thrown", the helper suits tests that expect a different
// failure, as the ones here do with response.
ZAvedoFailure valuesFailure(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ZAvedoException& e) {
    return e.failure();
  }
  return ZAvedoFailure::storage;  // marker: no panel failure
}

TEST(ZAvedoSubscriptionTest, ReadingAndStatus) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000);
  const auto noPlan = ZAvedoSubscription::fromStatusResponse(valuesDoc(R"({"plan_id":null,"u":0,"d":0,"transfer_enable":0,"expired_at":null})"));
  EXPECT_EQ(noPlan.statusAt(now), ZAvedoSubscriptionStatus::noPlan);
  EXPECT_EQ(ZAvedoSubscription::fromJson(valuesDoc(R"({"u":"1024"})")).upload, 1024);
  EXPECT_EQ(valuesFailure([] { ZAvedoSubscription::fromJson(valuesDoc(R"({"u":1.5})")); }), ZAvedoFailure::response);
  EXPECT_EQ(valuesFailure([] { ZAvedoSubscription::fromJson(valuesDoc(R"({"u":-1})")); }), ZAvedoFailure::response);
  EXPECT_EQ(valuesFailure([] { ZAvedoSubscription::fromJson(valuesDoc(R"({"expired_at":8640000000001})")); }), ZAvedoFailure::response);
  // The status reader refuses a document that leaves fields out: compared with the one accepted at
  // the top, this lacks plan_id and expired_at.
  EXPECT_EQ(valuesFailure([] { ZAvedoSubscription::fromStatusResponse(valuesDoc(R"({"u":0,"d":0,"transfer_enable":1})")); }),
            ZAvedoFailure::response);
  EXPECT_EQ(valuesFailure([] { ZAvedoSubscription::fromStatusResponse(valuesDoc(R"({"u":0,"d":0,"transfer_enable":1,"expired_at":null,"plan":{"name":" "}})")); }),
            ZAvedoFailure::response);
  // Zero is a real moment, the epoch, and therefore long past. It must not be read as "no expiry",
  // which is what null means.
  const auto expired = ZAvedoSubscription::fromJson(valuesDoc(R"({"plan_id":1,"expired_at":0})"));
  EXPECT_EQ(expired.expiresAt, QDateTime::fromSecsSinceEpoch(0));
  EXPECT_EQ(expired.statusAt(now), ZAvedoSubscriptionStatus::expired);
  // For the next reset zero does mean nothing, and so do a negative number and a word: the field
  // is dropped and the rest of the document still reads.
  for (const char* reset : {R"({"next_reset_at":0})", R"({"next_reset_at":-5})", R"({"next_reset_at":"soon"})"}) {
    EXPECT_EQ(ZAvedoSubscription::fromJson(valuesDoc(reset)).nextResetAt, std::nullopt) << reset;
  }
  ZAvedoSubscription s;
  s.planId = 1;
  s.transferEnable = 100;
  // 60 + 40 reaches the limit of 100 and counts as exhausted, 60 + 39 does not. The warning starts
  // at 95 used of 100 and is still off at 94.
  s.upload = 60;
  s.download = 40;
  EXPECT_EQ(s.statusAt(now), ZAvedoSubscriptionStatus::exhausted);
  s.download = 39;
  EXPECT_EQ(s.statusAt(now), ZAvedoSubscriptionStatus::active);
  s.download = 35;
  EXPECT_TRUE(s.trafficAlmostUsed());
  s.download = 34;
  EXPECT_FALSE(s.trafficAlmostUsed());
  // The sum of these two does not fit in qint64, so the comparison with the limit has to cope with
  // overflow instead of adding blindly.
  s.upload = std::numeric_limits<qint64>::max();
  s.download = std::numeric_limits<qint64>::max();
  EXPECT_EQ(s.statusAt(now), ZAvedoSubscriptionStatus::exhausted);
}

TEST(ZAvedoSubscriptionTest, DaysAndSnapshots) {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000);
  // Part days round up: one hour is 1 day, a day and one millisecond are 2. A moment reached or
  // passed gives 0, and no expiry gives no number.
  EXPECT_EQ(subscriptionDaysUntil(now.addSecs(3600), now), 1);
  EXPECT_EQ(subscriptionDaysUntil(now.addMSecs(86400000 + 1), now), 2);
  EXPECT_EQ(subscriptionDaysUntil(now, now), 0);
  EXPECT_EQ(subscriptionDaysUntil(now.addSecs(-5), now), 0);
  EXPECT_EQ(subscriptionDaysUntil(std::nullopt, now), std::nullopt);
  ZAvedoSubscription s;
  // 259200000 ms are exactly three days, which is not yet "soon"; one millisecond less is.
  s.expiresAt = now.addMSecs(259200000);
  EXPECT_FALSE(s.expiresSoonAt(now));
  EXPECT_TRUE(s.expiresSoonAt(now.addMSecs(1)));
  s.planId = 2;
  s.subscribeUrl = QStringLiteral("https://x.example/s/abc");
  const ZAvedoSubscriptionSnapshot snap{s, now.addSecs(-10)};
  EXPECT_EQ(ZAvedoSubscriptionSnapshot::tryDecode(snap.toJson(), now), snap);
  // A snapshot stamped ten seconds ahead of now is refused, so a clock that was set back yields no
  // snapshot.
  const ZAvedoSubscriptionSnapshot future{s, now.addSecs(10)};
  EXPECT_EQ(ZAvedoSubscriptionSnapshot::tryDecode(future.toJson(), now), std::nullopt);
  // A session with a broken snapshot still decodes, without it.
  const auto session = ZAvedoSession::decode(
      QStringLiteral(R"({"panel":"https://p/api/v1","email":"a@b","authorization":"t","profileId":7,"subscription":{"updatedAt":"x"}})"), now);
  EXPECT_EQ(session.profileId, 7);
  EXPECT_FALSE(session.subscription.has_value());
  EXPECT_FALSE(session.toString().contains(QStringLiteral("t,")));
  EXPECT_ANY_THROW(ZAvedoSession::decode(QStringLiteral(R"({"panel":"p","email":"e","authorization":"t","profileId":"7"})"), now));
}

TEST(ZAvedoStoreTest, ReminderKeyIgnoresCaseAndBlanks) {
  ZAvedoSession a;
  a.panel = QStringLiteral("https://p.example/api/v1");
  a.email = QStringLiteral(" User@Example.com ");
  ZAvedoSession b = a;
  b.email = QStringLiteral("user@example.com");
  EXPECT_EQ(SecureZAvedoStore::reminderKey(a), SecureZAvedoStore::reminderKey(b));
  EXPECT_TRUE(SecureZAvedoStore::reminderKey(a).startsWith(QStringLiteral("zavedo.reminders.dismissed.v1.")));
  // The prefix is 30 characters long, which leaves 64 for the part that tells accounts apart.
  EXPECT_EQ(SecureZAvedoStore::reminderKey(a).size(), 30 + 64);
}

TEST(ZAvedoCommerceTest, IntegersPricesMoney) {
  EXPECT_EQ(zavedoInt(Json("42")), 42);
  EXPECT_EQ(zavedoInt(Json(" 42 ")), 42);
  // The JSON type decides, not the value: 42.0 is a floating-point number and gives 0, while the
  // text "42" is read, blanks around it included.
  EXPECT_EQ(zavedoInt(Json(42.0)), 0);
  EXPECT_EQ(zavedoInt(Json("4.2")), 0);
  EXPECT_EQ(zavedoInt(Json()), 0);
  EXPECT_EQ(zavedoInt(Json(true)), 0);
  EXPECT_EQ(zavedoInt(Json(-7)), -7);
  // Null, fractional and negative prices are left out; a number in quotes is accepted, and 0 stays
  // because it is a price too.
  const auto prices = zavedoPrices(valuesDoc(
      R"({"month_price":null,"quarter_price":"300","half_year_price":12.5,"year_price":-1,"onetime_price":0})"));
  ASSERT_EQ(prices.size(), 2u);
  EXPECT_EQ(prices[0], std::make_pair(QStringLiteral("quarter_price"), qint64(300)));
  EXPECT_EQ(prices[1], std::make_pair(QStringLiteral("onetime_price"), qint64(0)));
  EXPECT_EQ(zavedoMoney(Json(0)), "0.00");
  // The sign has to be carried apart from the whole part: -5 / 100 is 0 in integers and would lose
  // the minus.
  EXPECT_EQ(zavedoMoney(Json(-5)), "-0.05");
  EXPECT_EQ(zavedoMoney(Json(5), QStringLiteral("USD")), "USD 0.05");
  EXPECT_EQ(zavedoMoney(Json(-250), QStringLiteral("USD")), "USD -2.50");
  EXPECT_EQ(zavedoMoney(Json("x")), "0.00");
  // The whole 64-bit range, the most negative value included.
  EXPECT_EQ(zavedoMoney(Json(std::numeric_limits<qint64>::min())), "-92233720368547758.08");
  // A double keeps 53 significant bits, so the final .07 survives only if the digits are worked
  // out in integers.
  EXPECT_EQ(zavedoMoney(Json(std::numeric_limits<qint64>::max())), "92233720368547758.07");
  ValuesEnglish english;
  const AppLocalizations& l10n = english.l10n;
  // Plan prices drop the cents when they are zero: 1200 gives 12, 1250 gives 12.50. A lower-case
  // currency code still finds its sign.
  EXPECT_EQ(zavedoPlanMoney(l10n, Json(1200), QStringLiteral("cny"), true), QStringLiteral("\u00A5") + "12");
  EXPECT_EQ(zavedoPlanMoney(l10n, Json(1250), QStringLiteral("USD")), "USD 12.50");
  EXPECT_EQ(zavedoPlanMoney(l10n, Json(1200), QString()), "12");
  EXPECT_EQ(zavedoShopPeriod(l10n, QStringLiteral("month_price")), "/mo");
  EXPECT_EQ(zavedoShopPeriod(l10n, QStringLiteral("quarter_price")), "/Three months");
  EXPECT_EQ(zavedoPeriod(l10n, QStringLiteral("other")), "other");
}

TEST(ZAvedoCommerceTest, PurchasePricesKeepResetOnlyForTheHeldPlan) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000);
  const Json plan = valuesDoc(R"({"id":3,"month_price":100,"reset_price":50})");
  ZAvedoSubscription held;
  held.planId = 3;
  held.transferEnable = 10;
  held.upload = 20;  // exhausted still may buy a reset
  // Goes through ZAvedoPlan::fromJson as well, so the plan reader and the price filter are tested
  // together. The cases below change one thing each from the held plan that does offer a reset.
  auto hasReset = [&](const std::optional<ZAvedoSubscription>& s, const Json& p) {
    for (const auto& e : zavedoPurchasePrices(ZAvedoPlan::fromJson(p), s, now)) {
      if (e.first == QLatin1String("reset_price")) return true;
    }
    return false;
  };
  EXPECT_TRUE(hasReset(held, plan));
  EXPECT_FALSE(hasReset(std::nullopt, plan));
  auto other = held;
  other.planId = 4;
  EXPECT_FALSE(hasReset(other, plan));
  auto noTraffic = held;
  noTraffic.transferEnable = 0;
  EXPECT_FALSE(hasReset(noTraffic, plan));
  auto expired = held;
  expired.expiresAt = now.addSecs(-1);
  EXPECT_FALSE(hasReset(expired, plan));
  EXPECT_FALSE(hasReset(held, valuesDoc(R"({"id":0,"reset_price":50})")));
}

TEST(ZAvedoCommerceTest, TextsDescriptionsCoupons) {
  // Line breaks and closing paragraphs become new lines, other tags vanish, and entities are
  // decoded twice: &amp;lt; becomes &lt; and then <.
  EXPECT_EQ(zavedoText(Json("a<br/>b</p><b>c</b> &amp;lt; &quot;")), "a\nb\nc < \"");
  EXPECT_EQ(zavedoText(Json()), "");
  auto d = zavedoPlanDescription(Json("[]"));
  EXPECT_TRUE(d.features.empty());
  EXPECT_EQ(d.text, "");
  d = zavedoPlanDescription(Json(R"([{"feature":"A","support":1},{"feature":"B","support":false}])"));
  ASSERT_EQ(d.features.size(), 2u);
  EXPECT_EQ(d.features[0].supported, true);
  EXPECT_EQ(d.features[1].supported, false);
  d = zavedoPlanDescription(Json("<p>Fast</p> lines"));
  EXPECT_TRUE(d.features.empty());
  EXPECT_EQ(d.text, "Fast\n lines");
  // JSON that is not a feature list is shown as it came, with its tags removed.
  d = zavedoPlanDescription(Json(R"({"x":"<b>y</b>"})"));
  EXPECT_EQ(d.text, R"({"x":"y"})");
  // 15 % of 999 is 149.85 and is cut to 149. A fixed discount stops at the price: 500 off 300
  // gives 300.
  EXPECT_EQ(zavedoCouponDiscount(valuesDoc(R"({"type":2,"value":15})"), 999), 149);
  EXPECT_EQ(zavedoCouponDiscount(valuesDoc(R"({"type":1,"value":500})"), 300), 300);
  EXPECT_EQ(zavedoCouponDiscount(valuesDoc(R"({"type":2,"value":100})"), 300), 300);
  EXPECT_EQ(zavedoCouponDiscount(valuesDoc(R"({"type":1,"value":"12.9"})"), 300), 12);
  for (const char* bad : {R"({"type":2,"value":100.5})", R"({"type":3,"value":1})", R"({"type":1,"value":"x"})",
                          R"({"type":1,"value":-1})", R"({"type":1,"value":"inf"})"}) {
    EXPECT_EQ(valuesFailure([&] { zavedoCouponDiscount(valuesDoc(bad), 300); }), ZAvedoFailure::response) << bad;
  }
  ValuesEnglish english;
  const AppLocalizations& l10n = english.l10n;
  EXPECT_EQ(zavedoError(l10n, std::make_exception_ptr(ZAvedoException(ZAvedoFailure::network))), l10n.zavedoNetworkError());
  // A foreign exception gets the general text; its own message "x" must not reach the user.
  EXPECT_EQ(zavedoError(l10n, std::make_exception_ptr(std::runtime_error("x"))),
            "Unexpected service response. Check the address and ZAvedo version.");
  EXPECT_EQ(zavedoError(l10n, std::make_exception_ptr(ZAvedoException(ZAvedoFailure::response, QStringLiteral("Plan sold out")))),
            "Plan sold out");
  // An order that may exist: the panel's words and the advice to look at the orders first.
  EXPECT_EQ(zavedoError(l10n, std::make_exception_ptr(ZAvedoException(ZAvedoFailure::uncertain, QStringLiteral("Internal error")))),
            "Internal error\nThe request may have succeeded. Refresh your orders before trying again.");
  EXPECT_EQ(zavedoError(l10n, std::make_exception_ptr(ZAvedoException(ZAvedoFailure::uncertain))),
            "The request may have succeeded. Refresh your orders before trying again.");
  EXPECT_EQ(valuesFailure([] { zavedoList(valuesDoc("[1]")); }), ZAvedoFailure::response);
}

}  // namespace
}  // namespace veldra
