// The development panel's own pages: the payment gateway, the notice picture, the terms and the
// subscription profile.
#include "dev_panel.h"
#include "panel_seed.h"

namespace veldra::devpanel {

namespace {

std::string page(const std::string& title, const std::string& text) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title><style>body{font-family:sans-serif;max-width:36em;margin:4em auto;padding:0 1em}</style></head><body><h1>" +
         title + "</h1><p>" + text + "</p></body></html>";
}

// A YAML double-quoted scalar: JSON's string form is one.
std::string quoted(const Json& v) { return v.dump(); }

}  // namespace

std::string DevPanel::profileFor(const Account& a) const {
  const bool active = a.planId && (!a.expiredAt || *a.expiredAt > now()) && a.u + a.d < a.transferEnable;
  const Json nodes = active ? document("nodes", Json::array()) : Json::array();
  std::string y;
  y.reserve(256 + nodes.size() * 160);
  y += "mixed-port: 7890\nallow-lan: false\nmode: rule\nlog-level: info\n";
  y += nodes.empty() ? "proxies: []\n" : "proxies:\n";
  std::string names;
  for (const Json& n : nodes) {
    y += "  - {";
    bool first = true;
    for (auto it = n.begin(); it != n.end(); ++it) {
      if (!first) y += ", ";
      first = false;
      y += it.key() + ": " + quoted(it.value());
    }
    // Each account's nodes carry its own secret, as a panel's do.
    const std::string type = n.value("type", "");
    if (type == "ss" || type == "trojan") y += ", password: \"" + a.token + "\"";
    if (type == "vmess") y += ", uuid: \"" + a.token.substr(0, 8) + "-" + a.token.substr(8, 4) + "-" + a.token.substr(12, 4) + "-" +
                              a.token.substr(16, 4) + "-" + a.token.substr(20, 12) + "\"";
    y += "}\n";
    names += ", " + quoted(n.value("name", Json("")));
  }
  y += "proxy-groups:\n";
  // DIRECT first: the nodes are stand-ins, so the selection that works is the default.
  y += "  - {name: Proxy, type: select, proxies: [DIRECT" + names + "]}\n";
  if (!nodes.empty()) y += "  - {name: Auto, type: url-test, url: \"http://www.gstatic.com/generate_204\", interval: 300, proxies: [" + names.substr(2) + "]}\n";
  y += "rules:\n  - DOMAIN-SUFFIX,local,DIRECT\n  - IP-CIDR,127.0.0.0/8,DIRECT,no-resolve\n  - MATCH,Proxy\n";
  return y;
}

void DevPanel::installPages(Server& s) {
  on(s, "GET", "/api/v1/client/subscribe", [this](const httplib::Request& req, httplib::Response& res, const Server&) {
    std::optional<Json> stored;
    Account a;
    {
      std::lock_guard lock(mutex_);
      std::optional<Account> found = req.has_param("token") ? store_->accountByToken(req.get_param_value("token")) : std::nullopt;
      if (!found) throw Refusal{403, "Invalid token"};
      a = *found;
      stored = store_->document("subscription_body");
    }
    // A stored profile stands in for the account's.
    std::string yaml = stored ? stored->get<std::string>() : profileFor(a);
    res.status = 200;
    res.set_header("subscription-userinfo", "upload=" + std::to_string(a.u) + "; download=" + std::to_string(a.d) +
                                                "; total=" + std::to_string(a.transferEnable) +
                                                "; expire=" + std::to_string(a.expiredAt.value_or(0)));
    res.set_header("profile-update-interval", "24");
    res.set_header("content-disposition", "attachment; filename*=UTF-8''VELDRA%20Dev");
    res.set_content(std::move(yaml), "text/yaml; charset=utf-8");
  });

  on(s, "GET", R"(/pay/([0-9A-Za-z]+))", [this](const httplib::Request& req, httplib::Response& res, const Server&) {
    std::lock_guard lock(mutex_);
    std::optional<Order> o = store_->order(req.matches[1].str());
    res.status = 404;
    if (!o || o->paySecret.empty() || req.get_param_value("t") != o->paySecret) {
      return res.set_content(page("Payment not found", "This payment link is not valid."), "text/html; charset=utf-8");
    }
    res.status = 200;
    if (o->status() == OrderStatus::completed) return res.set_content(page("Payment received", "This order is already paid."), "text/html; charset=utf-8");
    if (o->status() != OrderStatus::pending) {
      res.status = 409;
      return res.set_content(page("Payment refused", "This order is no longer open."), "text/html; charset=utf-8");
    }
    store_->transaction([&] {
      completeOrder(*o);
      store_->saveOrder(*o);
    });
    say("order " + o->tradeNo + " paid at the development gateway");
    res.set_content(page("Payment received", "Order " + o->tradeNo + " is paid. You can return to VELDRA."),
                    "text/html; charset=utf-8");
  });

  static const std::string picture = noticePicture();
  on(s, "GET", "/assets/notice.png", [](const auto&, httplib::Response& res, const Server&) {
    res.status = 200;
    res.set_content(picture, "image/png");
  });

  // An IP echo in the format of a CDN's trace (the first of the program's echo rows): the
  // development setup's outbound-IP check asks it in place of the public services. The address
  // is the caller's as the panel sees it; no country is known for it.
  on(s, "GET", "/echo/1/cdn-cgi/trace", [](const httplib::Request& req, httplib::Response& res, const Server&) {
    res.status = 200;
    res.set_content("ip=" + req.remote_addr + "\nloc=\n", "text/plain");
  });

  on(s, "GET", "/tos", [](const auto&, httplib::Response& res, const Server&) {
    res.status = 200;
    res.set_content(page("Terms of service", "The development panel holds sample data only. Nothing here is a real service."),
                    "text/html; charset=utf-8");
  });
}

}  // namespace veldra::devpanel
