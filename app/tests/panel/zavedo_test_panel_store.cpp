// The local test panel's store: plans, coupons, orders, payment, notices and invitations.
#include "panel/zavedo_test_panel.h"

#include <algorithm>
#include <cstdlib>

namespace veldra::test {

namespace {

// The success envelope of the store's answers. Checkout builds its own, because it needs a type
// beside the data.
Json ok(Json data) { return Json{{"status", "success"}, {"data", std::move(data)}}; }

// The false turns off parse exceptions, so broken JSON, an empty body or a bare array all become
// an empty object. Handlers then see missing fields and answer with their own refusal.
Json bodyJson(const httplib::Request& req) {
  Json body = Json::parse(req.body, nullptr, false);
  return body.is_object() ? body : Json::object();
}

// Gives strings without quotes and everything else as JSON text, so an id of 3 and an id of "3"
// compare equal.
std::string textOf(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

}  // namespace

// Takes no lock: the caller must hold mutex_ for as long as it uses the pointer. The pointer leads
// into orders_, so inserting an order makes it invalid. Null means no such order.
Json* TestPanel::findOrder(const std::string& tradeNo) {
  for (Json& o : orders_) {
    if (o.value("trade_no", "") == tradeNo) return &o;
  }
  return nullptr;
}

// Called first in each store handler; true means the response is already written and the handler
// must return. It locks mutex_ itself, so it has to run before the handler takes that lock.
bool TestPanel::storeFaulted(Server& s, const httplib::Request& req, httplib::Response& res) {
  if (faulted(s, req, res)) return true;
  int status = 0;
  {
    std::lock_guard lock(mutex_);
    // Keeps only the latest body per path. A request refused by a status set for its path is still
    // recorded, one answered by faulted() is not.
    bodies_[req.path] = req.body;
    auto it = pathStatus_.find(req.path);
    if (it != pathStatus_.end()) status = it->second;
  }
  // Zero means no status is set for the path. A 503 would say "Internal error", a 403 "Refused".
  if (status) {
    reply(res, status, Json{{"message", status >= 500 ? "Internal error" : "Refused"}});
    return true;
  }
  return false;
}

// The handlers work on the members of the panel, not of the server, so an order saved through one
// server is visible through another. Those members are read and changed under mutex_.
void TestPanel::installStore(Server& s) {
  auto& on = s.server->on();
  on.Get("/api/v1/user/plan/fetch", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (storeFaulted(s, req, res)) return;
    std::lock_guard lock(mutex_);
    if (req.has_param("id")) {
      for (const Json& p : plans_) {
        if (textOf(p.value("id", Json())) == req.get_param_value("id")) return reply(res, 200, ok(p));
      }
      return reply(res, 400, Json{{"message", "This plan does not exist"}});
    }
    reply(res, 200, ok(plans_));
  });
  on.Get("/api/v1/user/comm/config", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (storeFaulted(s, req, res)) return;
    std::lock_guard lock(mutex_);
    reply(res, 200, ok(userConfig_));
  });
  on.Post("/api/v1/user/coupon/check", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (storeFaulted(s, req, res)) return;
    const Json body = bodyJson(req);
    std::lock_guard lock(mutex_);
    auto it = coupons_.find(body.value("code", ""));
    if (it == coupons_.end()) return reply(res, 400, Json{{"message", "Invalid coupon"}});
    reply(res, 200, ok(it->second));
  });
  on.Post("/api/v1/user/order/save", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (storeFaulted(s, req, res)) return;
    const Json body = bodyJson(req);
    std::lock_guard lock(mutex_);
    // An account may hold one open order: status 0 or 1 blocks a new one, while cancelled (2) and
    // paid (3) orders do not.
    for (const Json& o : orders_) {
      const int status = int(o.value("status", Json(0)).is_number() ? o["status"].get<int>() : 0);
      if (status == 0 || status == 1) return reply(res, 400, Json{{"message", "You have an unpaid or pending order"}});
    }
    Json plan;
    for (const Json& p : plans_) {
      if (textOf(p.value("id", Json())) == textOf(body.value("plan_id", Json()))) plan = p;
    }
    const std::string period = body.value("period", "");
    // An unknown plan, an unknown period and a period priced null all get this answer; null marks
    // a period that is not for sale.
    if (plan.is_null() || !plan.contains(period) || plan[period].is_null()) return reply(res, 400, Json{{"message", "Invalid period"}});
    // Prices may be numbers or text, so "1500" counts as 1500.
    qint64 total = plan[period].is_number() ? plan[period].get<qint64>() : std::stoll(plan[period].get<std::string>());
    qint64 discount = 0;
    if (body.contains("coupon_code")) {
      auto it = coupons_.find(body.value("coupon_code", ""));
      if (it == coupons_.end()) return reply(res, 400, Json{{"message", "Invalid coupon"}});
      const double v = std::stod(textOf(it->second.value("value", Json(0))));
      // Type 2 is a percentage, rounded down: 15 percent of 999 is 149.85 and gives 149. Other
      // types, or none, take the value as a fixed amount. The cap below keeps the total from going
      // under zero.
      discount = it->second.value("type", 1) == 2 ? qint64(double(total) * v / 100) : qint64(v);
      discount = std::min(discount, total);
    }
    // The counter goes up before use, so a count of 0 gives 2026100001. The creation time below
    // adds the same counter, which makes each later order a second newer.
    const std::string tradeNo = "2026" + std::to_string(100000 + ++orderCount_);
    Json order{{"trade_no", tradeNo}, {"status", 0}, {"plan_id", plan["id"]}, {"plan", {{"id", plan["id"]}, {"name", plan.value("name", "")}}},
               {"period", period}, {"total_amount", total - discount}, {"discount_amount", discount}, {"created_at", 1766000000 + orderCount_},
               {"paid_at", nullptr}, {"handling_amount", nullptr}, {"balance_amount", nullptr}, {"surplus_amount", nullptr}};
    // Inserted at the front, so that order/fetch lists the newest first.
    orders_.insert(orders_.begin(), order);
    reply(res, 200, ok(tradeNo));
  });
  on.Get("/api/v1/user/order/fetch", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (storeFaulted(s, req, res)) return;
    std::lock_guard lock(mutex_);
    reply(res, 200, ok(orders_));
  });
  on.Get("/api/v1/user/order/detail", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (storeFaulted(s, req, res)) return;
    std::lock_guard lock(mutex_);
    if (Json* o = findOrder(req.get_param_value("trade_no"))) return reply(res, 200, ok(*o));
    reply(res, 400, Json{{"message", "Order does not exist"}});
  });
  on.Post("/api/v1/user/order/cancel", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (storeFaulted(s, req, res)) return;
    const Json body = bodyJson(req);
    std::lock_guard lock(mutex_);
    Json* o = findOrder(body.value("trade_no", ""));
    // A missing order and one past status 0 get the same refusal. Once cancelled, an order no
    // longer blocks order/save.
    if (!o || (*o)["status"] != 0) return reply(res, 400, Json{{"message", "Only pending orders can be cancelled"}});
    (*o)["status"] = 2;
    reply(res, 200, ok(true));
  });
  on.Get("/api/v1/user/order/getPaymentMethod", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (storeFaulted(s, req, res)) return;
    std::lock_guard lock(mutex_);
    Json out = Json::array();
    // Works on a copy: the checkout answer is hidden from the client here but must stay in
    // methods_, where order/checkout reads it.
    for (Json m : methods_) {
      m.erase("checkout");
      out.push_back(m);
    }
    reply(res, 200, ok(out));
  });
  on.Post("/api/v1/user/order/checkout", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (storeFaulted(s, req, res)) return;
    const Json body = bodyJson(req);
    std::lock_guard lock(mutex_);
    // Counted before the order is checked, so refused payments count too, but requests stopped by
    // storeFaulted do not.
    ++checkouts_;
    Json* o = findOrder(body.value("trade_no", ""));
    if (!o || (*o)["status"] != 0) return reply(res, 400, Json{{"message", "Order cannot be paid"}});
    // Stands when the request names no method, an unknown one, or one without a checkout answer of
    // its own.
    Json answer = Json{{"type", -1}, {"data", true}};
    if (body.contains("method")) {
      for (const Json& m : methods_) {
        if (m.value("id", Json()) == body["method"]) answer = m.value("checkout", answer);
      }
    }
    // Type -1 settles the order at once. With any other type it stays at status 0, so it can be
    // checked out again and still blocks a new order.
    if (answer.value("type", 0) == -1) {
      (*o)["status"] = 3;
      (*o)["paid_at"] = 1766000500;
    }
    res.status = 200;
    Json envelope = answer;
    envelope["status"] = "success";
    if (answer.value("type", 0) == -1) envelope["data"] = true;
    // Written without reply(), so the prefix is put before the JSON here.
    res.set_content(prefix_ + envelope.dump(), "application/json");
  });
  on.Get("/api/v1/user/notice/fetch", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (storeFaulted(s, req, res)) return;
    std::lock_guard lock(mutex_);
    const std::string current = req.has_param("current") ? req.get_param_value("current") : std::string();
    // Recorded as sent, empty when the parameter is absent, and before any clamping.
    noticePages_.push_back(current);
    Json page = Json::array();
    if (noticePageSize_ <= 0) {
      page = notices_;
    } else {
      // Missing or unreadable numbers become 0 and are raised to page 1. With a page size of 5,
      // page 2 covers indexes 5 to 9; a page past the end is empty.
      const int index = std::max(1, std::atoi(current.c_str()));
      for (int i = (index - 1) * noticePageSize_; i < int(notices_.size()) && i < index * noticePageSize_; ++i) {
        page.push_back(notices_[i]);
      }
    }
    Json envelope = ok(page);
    // The total is set on its own and need not match the number of notices; unset, the field is
    // left out.
    if (noticeTotal_) envelope["total"] = *noticeTotal_;
    reply(res, 200, envelope);
  });
  on.Get("/api/v1/user/invite/fetch", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (storeFaulted(s, req, res)) return;
    std::lock_guard lock(mutex_);
    reply(res, 200, ok(invite_));
  });
  on.Get("/api/v1/user/invite/save", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (storeFaulted(s, req, res)) return;
    std::lock_guard lock(mutex_);
    // Replaces missing or null codes with an empty array, which the append below needs.
    if (!invite_.contains("codes") || !invite_["codes"].is_array()) invite_["codes"] = Json::array();
    // Numbered after the codes already held: with two of them the new one is INV3abc.
    invite_["codes"].push_back(Json{{"code", "INV" + std::to_string(invite_["codes"].size() + 1) + "abc"}, {"status", 0}});
    reply(res, 200, ok(true));
  });
}

}  // namespace veldra::test
