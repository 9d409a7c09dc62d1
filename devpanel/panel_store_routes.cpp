// The development panel's shop: plans, coupons, orders and the payment flow, notices and
// invitations.
#include <algorithm>
#include <optional>
#include <cstdlib>
#include <ctime>

#include "dev_panel.h"
#include "panel_crypto.h"
#include "panel_seed.h"

namespace veldra::devpanel {

namespace {

constexpr int64_t kGiB = int64_t(1) << 30;

// An id as the panel compares it: a number and its text form (1 and "1") are one id. Other
// values are no id; they are never turned into text, which would recurse through their nesting.
std::optional<std::string> idOf(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  // Numbers compare by their dumped text, so 1 matches "1" but 1.0, dumped as "1.0", does not.
  if (v.is_number()) return v.dump();
  return std::nullopt;
}

bool sameId(const Json& stored, const std::string& id) {
  const std::optional<std::string> own = idOf(stored);
  // A stored value that is no id, such as the null used when "id" is missing, matches nothing.
  return own && *own == id;
}

// Prices and amounts may come as numbers or decimal texts.
int64_t amountOf(const Json& v) {
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number()) return int64_t(v.get<double>());
  if (v.is_string()) return std::atoll(v.get<std::string>().c_str());
  return 0;
}

// The keys are the price fields of a plan. "onetime_price" and "reset_price" have no length and
// give 0; completeOrder handles those two apart.
int monthsOf(const std::string& period) {
  if (period == "month_price") return 1;
  if (period == "quarter_price") return 3;
  if (period == "half_year_price") return 6;
  if (period == "year_price") return 12;
  if (period == "two_year_price") return 24;
  if (period == "three_year_price") return 36;
  return 0;
}

// Works in UTC and lets timegm carry the overflow: month 13 rolls into the next year, and a day
// the month lacks moves on, so 31 January plus one month is 3 March, or 2 March in a leap year.
int64_t addMonths(int64_t from, int months) {
  const std::time_t t = std::time_t(from);
  std::tm tm = *std::gmtime(&t);
  tm.tm_mon += months;
  return int64_t(timegm(&tm));
}

}  // namespace

// For optional ids: an absent or null field gives an empty optional, while a boolean, array or
// object is refused with 422.
std::optional<std::string> DevPanel::idField(const Json& body, const char* field) {
  const auto it = body.find(field);
  if (it == body.end() || it->is_null()) return std::nullopt;
  std::optional<std::string> id = idOf(*it);
  if (!id) throw Refusal{422, std::string("The ") + field + " must be an integer or a string."};
  return id;
}

// Each call raises the counter, so it is made with `mutex_` held.
std::string DevPanel::newTradeNo() { return options_.ids.tradeNo(now(), ++orderCount_); }

// Marks the order paid and applies what was bought to the account. The account is written here but
// the order is changed only in memory: the caller saves it afterwards, in the same transaction.
// The plan is looked up in the current list, so if it or the account is gone, the order still
// completes and the account stays as it was.
void DevPanel::completeOrder(Order& o) {
  o.setStatus(OrderStatus::completed);
  o.doc["paid_at"] = now();
  std::optional<Account> a = store_->accountById(o.accountId);
  if (!a) return;
  Json plan;
  for (const Json& p : document("plans", Json::array())) {
    if (p.value("id", Json()) == o.doc.value("plan_id", Json())) plan = p;
  }
  if (plan.is_null()) return;
  const std::string period = o.doc.value("period", "");
  const int64_t planId = amountOf(plan["id"]);
  if (period == "reset_price") {
    // A reset clears the used traffic and leaves plan, allowance and expiry alone.
    a->u = a->d = 0;
  } else {
    // A renewal is the same plan, not yet expired. It keeps the traffic counters and extends from
    // the old expiry: with ten days left, a month runs from the end of those ten days. Any other
    // purchase, including one on an account without expiry, zeroes the counters and counts from
    // now.
    const bool renewal = a->planId == planId && a->expiredAt && *a->expiredAt > now();
    if (!renewal) a->u = a->d = 0;
    a->planId = planId;
    // Plans state gigabytes and accounts hold bytes: 300 becomes 322122547200.
    a->transferEnable = amountOf(plan.value("transfer_enable", Json(0))) * kGiB;
    // No expiry is how an account stores a purchase that does not run out.
    if (period == "onetime_price") a->expiredAt.reset();
    else a->expiredAt = addMonths(renewal ? *a->expiredAt : now(), monthsOf(period));
  }
  store_->updateAccount(*a);
}

// Call with `mutex_` held. A stored "invite_stat" wins over the computed figures, which is how the
// tests fix them; the demo seed stores none.
Json DevPanel::inviteOf(const Account& a) const {
  Json codes = Json::array();
  for (const InviteCode& c : store_->inviteCodes(a.id)) {
    codes.push_back(Json{{"user_id", a.id}, {"code", c.code}, {"status", c.status}, {"pv", 0}, {"created_at", c.createdAt},
                         {"updated_at", c.createdAt}});
  }
  Json stat = document("invite_stat");
  if (stat.is_null()) {
    // Registered through the account's codes, commission earned, pending, rate in percent.
    stat = Json::array({store_->invitedCount(a.id), a.commissionBalance, 0, document("invite_rate", Json(10))});
  }
  return Json{{"codes", codes}, {"stat", stat}};
}

// Registers the shop's handlers. They share a pattern: parse the body first, then take `mutex_`,
// since the store has no lock of its own, and call account(req) before answering, even where its
// result is not used. Refusals are thrown as Refusal, so nothing after the throw runs.
void DevPanel::installStore(Server& s) {
  on(s, "GET", "/api/v1/user/plan/fetch", [this](const httplib::Request& req, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    account(req);
    const Json plans = document("plans", Json::array());
    // Without an id the whole list is the answer; with one, the single plan, compared as text
    // because the query gives "2" where the document holds 2.
    if (!req.has_param("id")) return replyData(res, plans, s);
    for (const Json& p : plans) {
      if (sameId(p.value("id", Json()), req.get_param_value("id"))) return replyData(res, p, s);
    }
    throw Refusal{400, "This plan does not exist"};
  });

  on(s, "GET", "/api/v1/user/comm/config", [this](const httplib::Request& req, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    account(req);
    replyData(res, document("user_config", Json::object()), s);
  });

  on(s, "POST", "/api/v1/user/coupon/check", [this](const httplib::Request& req, auto& res, const Server& s) {
    const Json b = body(req);
    const std::string code = text(b, "code");
    const std::optional<std::string> planId = idField(b, "plan_id");
    std::lock_guard lock(mutex_);
    account(req);
    const Json coupons = document("coupons", Json::object());
    const auto it = coupons.find(code);
    if (it == coupons.end()) throw Refusal{400, "Invalid coupon"};
    const Json limit = it->value("limit_plan_ids", Json());
    // The limit counts only when the coupon has a list and the request names a plan. A null list
    // allows every plan, and [1, "2"] accepts plan 2 in either form.
    if (limit.is_array() && planId &&
        std::none_of(limit.begin(), limit.end(), [&](const Json& id) { return sameId(id, *planId); })) {
      throw Refusal{400, "The coupon code cannot be used for this subscription"};
    }
    replyData(res, *it, s);
  });

  on(s, "POST", "/api/v1/user/order/save", [this](const httplib::Request& req, auto& res, const Server& s) {
    const Json b = body(req);
    const std::string period = text(b, "period");
    if (!b.contains("plan_id") || !(b["plan_id"].is_number_integer() || b["plan_id"].is_string())) {
      throw Refusal{422, "The plan_id field is required."};
    }
    // The check above lets through just integers and strings, for which idOf has a value, so the
    // dereference needs no test.
    const std::string planId = *idOf(b["plan_id"]);
    const std::string couponCode = text(b, "coupon_code", false);
    std::lock_guard lock(mutex_);
    const Account a = account(req);
    // One open order per account. The check and the save below run under the same lock, so two
    // requests at once cannot both pass.
    for (const Order& o : store_->orders(a.id)) {
      if (o.status() == OrderStatus::pending || o.status() == OrderStatus::processing) throw Refusal{400, "You have an unpaid or pending order"};
    }
    Json plan;
    for (const Json& p : document("plans", Json::array())) {
      if (sameId(p.value("id", Json()), planId)) plan = p;
    }
    // A null price means the plan is not sold for that period, and is refused like a missing one.
    if (plan.is_null() || !plan.contains(period) || plan[period].is_null()) throw Refusal{400, "Invalid period"};
    const int64_t total = amountOf(plan[period]);
    int64_t discount = 0;
    if (!couponCode.empty()) {
      const Json coupons = document("coupons", Json::object());
      const auto it = coupons.find(couponCode);
      if (it == coupons.end()) throw Refusal{400, "Invalid coupon"};
      // The value may be stored as 10 or "10"; going through idOf gives text for either, and
      // anything else counts as 0.
      const double v = std::atof(idOf(it->value("value", Json(0))).value_or("0").c_str());
      // Type 1 takes an amount off, type 2 a percentage.
      discount = it->value("type", 1) == 2 ? int64_t(double(total) * v / 100) : int64_t(v);
      // Keeps the total from going below zero: 500 off a price of 300 takes 300. The order is then
      // free, and checkout completes it without a payment method.
      discount = std::min(discount, total);
    }
    Order o;
    o.tradeNo = newTradeNo();
    o.accountId = a.id;
    o.paySecret = randomHex(16);
    const int64_t created = now();
    // The document is both what clients receive and what later steps read: completeOrder uses
    // "plan_id" and "period", checkout uses "total_amount", which already has the discount taken
    // off.
    o.doc = Json{{"trade_no", o.tradeNo}, {"status", int(OrderStatus::pending)}, {"plan_id", plan["id"]}, {"plan", {{"id", plan["id"]}, {"name", plan.value("name", "")}}},
                 {"period", period}, {"total_amount", total - discount}, {"discount_amount", discount}, {"created_at", created},
                 {"paid_at", nullptr}, {"handling_amount", nullptr}, {"balance_amount", nullptr}, {"surplus_amount", nullptr},
                 {"payment_id", nullptr}, {"coupon_code", couponCode.empty() ? Json() : Json(couponCode)}};
    store_->saveOrder(o);
    replyData(res, o.tradeNo, s);
  });

  on(s, "GET", "/api/v1/user/order/fetch", [this](const httplib::Request& req, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    const Account a = account(req);
    Json list = Json::array();
    for (const Order& o : store_->orders(a.id)) list.push_back(o.doc);
    replyData(res, list, s);
  });

  on(s, "GET", "/api/v1/user/order/detail", [this](const httplib::Request& req, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    const Account a = account(req);
    const std::optional<Order> o = store_->order(req.get_param_value("trade_no"));
    // Another account's order gets the same refusal as one that does not exist, so the answer does
    // not tell them apart.
    if (!o || o->accountId != a.id) throw Refusal{400, "Order does not exist"};
    replyData(res, o->doc, s);
  });

  on(s, "POST", "/api/v1/user/order/cancel", [this](const httplib::Request& req, auto& res, const Server& s) {
    const std::string tradeNo = text(body(req), "trade_no");
    std::lock_guard lock(mutex_);
    const Account a = account(req);
    std::optional<Order> o = store_->order(tradeNo);
    // Status and owner are checked under the lock that also covers the save, so an order cannot be
    // paid between the two.
    if (!o || o->accountId != a.id || o->status() != OrderStatus::pending) throw Refusal{400, "Only pending orders can be cancelled"};
    o->setStatus(OrderStatus::cancelled);
    store_->saveOrder(*o);
    replyData(res, true, s);
  });

  on(s, "GET", "/api/v1/user/order/getPaymentMethod", [this](const httplib::Request& req, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    account(req);
    Json out = Json::array();
    // Taken by value because the entry is changed: "checkout" is the panel's own scripted answer
    // and stays out of the list clients see.
    for (Json m : document("payment_methods", Json::array())) {
      m.erase("checkout");
      out.push_back(m);
    }
    replyData(res, out, s);
  });

  on(s, "POST", "/api/v1/user/order/checkout", [this](const httplib::Request& req, auto& res, const Server& s) {
    const Json b = body(req);
    const std::string tradeNo = text(b, "trade_no");
    const std::optional<std::string> methodId = idField(b, "method");
    std::lock_guard lock(mutex_);
    // Counted before the checks below, so attempts refused by them are included.
    ++checkouts_;
    const Account a = account(req);
    std::optional<Order> o = store_->order(tradeNo);
    if (!o || o->accountId != a.id || o->status() != OrderStatus::pending) throw Refusal{400, "Order cannot be paid"};
    // Type -1 means settled at once. It stays the answer when no method is given, which the total
    // check below permits for a free order alone.
    Json answer = Json{{"type", -1}, {"data", true}};
    if (methodId) {
      std::optional<Json> method;
      for (const Json& m : document("payment_methods", Json::array())) {
        if (sameId(m.value("id", Json()), *methodId)) method = m;
      }
      if (!method) throw Refusal{400, "Payment method is not available"};
      // Stored in the form the method has, not the form the client sent.
      o->doc["payment_id"] = (*method)["id"];
      if (method->contains("checkout")) {
        answer = (*method)["checkout"];  // the tests' scripted gateways
      } else {
        // The link carries the order's number and its secret. The order remains pending here.
        answer = Json{{"type", 1}, {"data", origin(s.index) + "/pay/" + o->tradeNo + "?t=" + o->paySecret}};
      }
    } else if (amountOf(o->doc.value("total_amount", Json(0))) > 0) {
      // Only a free order completes without a gateway.
      throw Refusal{400, "Payment method is not available"};
    }
    // completeOrder comes first because it sets the status and payment time that saveOrder then
    // writes. The transaction keeps the account and the order together: neither the plan without
    // the paid order nor the reverse can remain. For other types only the chosen method is saved.
    store_->transaction([&] {
      if (answer.value("type", 0) == -1) completeOrder(*o);
      store_->saveOrder(*o);
    });
    // The answer's type and data sit at the top level beside "status", not nested under "data".
    Json envelope = answer;
    envelope["status"] = "success";
    if (answer.value("type", 0) == -1) envelope["data"] = true;
    reply(res, 200, envelope, s);
  });

  on(s, "GET", "/api/v1/user/notice/fetch", [this](const httplib::Request& req, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    account(req);
    const std::string current = req.has_param("current") ? req.get_param_value("current") : std::string();
    // Keeps the last kRecorded page requests: when full, the oldest goes before the new one is
    // added. Each entry is cut to 64 characters, so a long parameter takes no more room.
    if (noticePages_.size() == kRecorded) noticePages_.erase(noticePages_.begin());
    noticePages_.push_back(current.substr(0, 64));
    const Json notices = document("notices", Json::array());
    Json page = Json::array();
    if (noticePageSize_ <= 0) {
      page = notices;
    } else {
      // atoi gives 0 for a missing or non-numeric page, which max turns into page 1. With a page
      // size of 2, page 2 covers indexes 2 and 3; a page past the end gives an empty list.
      const int index = std::max(1, std::atoi(current.c_str()));
      for (int i = (index - 1) * noticePageSize_; i < int(notices.size()) && i < index * noticePageSize_; ++i) {
        page.push_back(notices[size_t(i)]);
      }
    }
    Json envelope{{"status", "success"}, {"data", page}};
    // A stored total (null: none) stands in for the count.
    const Json total = document("notice_total", Json(notices.size()));
    if (!total.is_null()) envelope["total"] = total;
    reply(res, 200, envelope, s);
  });

  on(s, "GET", "/api/v1/user/invite/fetch", [this](const httplib::Request& req, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    replyData(res, inviteOf(account(req)), s);
  });

  on(s, "GET", "/api/v1/user/invite/save", [this](const httplib::Request& req, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    const Account a = account(req);
    // All codes of the account count towards the ten, whatever their status. The number held is
    // also passed on for making the new code.
    const std::size_t held = store_->inviteCodes(a.id).size();
    if (held >= 10) throw Refusal{400, "The maximum number of creations has been reached"};
    store_->insertInviteCode(InviteCode{options_.ids.inviteCode(held), a.id, 0, now()});
    replyData(res, true, s);
  });

  on(s, "GET", "/api/v1/user/invite/details", [this](const httplib::Request& req, auto& res, const Server& s) {
    std::lock_guard lock(mutex_);
    account(req);
    // No commission is ever paid here: the panel lists none.
    Json envelope{{"status", "success"}, {"data", Json::array()}, {"total", 0}};
    reply(res, 200, envelope, s);
  });
}

// ---- the tests' orders and invitations, on their account

void DevPanel::setOrders(Json orders) {
  std::lock_guard lock(mutex_);
  const int64_t id = testAccountId();
  store_->transaction([&] {
    store_->removeOrders(id);
    // The list is newest first; stored oldest first so that it reads back in its order.
    for (auto it = orders.rbegin(); it != orders.rend(); ++it) store_->saveOrder(Order{it->value("trade_no", ""), id, randomHex(16), *it});
  });
}

Json DevPanel::orders() const {
  std::lock_guard lock(mutex_);
  Json out = Json::array();
  for (const Order& o : store_->orders(testAccountId())) out.push_back(o.doc);
  return out;
}

// Changes just the status in the order's document. It does not go through completeOrder, so
// setting `completed` gives the account no plan. An unknown number is ignored.
void DevPanel::setOrderStatus(const std::string& tradeNo, OrderStatus status) {
  std::lock_guard lock(mutex_);
  if (std::optional<Order> o = store_->order(tradeNo)) {
    o->setStatus(status);
    store_->saveOrder(*o);
  }
}

void DevPanel::setInvite(Json data) {
  std::lock_guard lock(mutex_);
  const int64_t id = testAccountId();
  store_->transaction([&] {
    store_->removeInviteCodes(id);
    for (const Json& c : data.value("codes", Json::array())) {
      store_->insertInviteCode(InviteCode{c.value("code", ""), id, c.value("status", 0), 1766000000});
    }
    // A missing "stat" is stored as an empty array, not null, so inviteOf returns it as it is and
    // does not compute the figures.
    store_->setDocument("invite_stat", data.value("stat", Json::array()));
  });
}

Json DevPanel::invite() const {
  std::lock_guard lock(mutex_);
  const std::optional<Account> a = store_->accountById(testAccountId());
  // JSON null when the account no longer exists.
  return a ? inviteOf(*a) : Json();
}

}  // namespace veldra::devpanel
