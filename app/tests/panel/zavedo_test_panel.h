#pragma once
// A local panel for the panel tests: several HTTPS servers under one test certificate
// authority, each one entry of the server list, speaking the panel's API paths and answer
// envelopes, with switchable faults per server.

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QSslKey>
#include <QWebSocket>
#include <QWebSocketServer>

#include "base/json.h"
#include "net/net_test_support.h"

namespace veldra::test {

// `dribble`: answers 200 at once, then one byte of body every few milliseconds, never ending.
enum class PanelFault { none, slow, down, unauthorized, forbiddenExpired, malformed, serverError, dribble };

class TestPanel {
 public:
  explicit TestPanel(int servers) {
    for (int i = 0; i < servers; ++i) {
      auto s = std::make_unique<Server>();
      s->server = std::make_unique<LocalServer>(ca_);
      install(*s, i);
      s->server->start();
      servers_.push_back(std::move(s));
    }
  }
  ~TestPanel() {
    released_ = true;
    for (auto& s : servers_) s->server->stop();
  }

  QString caPem() const { return QString::fromLatin1(ca_.caPem()); }
  // The authority that signed its certificate (other local stand-ins share it).
  const TestCa& ca() const { return ca_; }
  QString base(int i) const { return servers_[i]->server->url(QString()); }
  QStringList bases() const {
    QStringList out;
    for (int i = 0; i < int(servers_.size()); ++i) out.push_back(base(i));
    return out;
  }
  // A configuration document naming every server.
  Json configDocument() const {
    Json d = Json::object();
    d["name"] = "Test Panel";
    d["RemoteHosts"] = bases();
    Json ext = Json::object();
    ext["trustedCaPem"] = caPem();
    if (!prefix_.empty()) ext["obfuscationPrefix"] = prefix_;
    d["extensions"] = ext;
    return d;
  }
  void setFault(int i, PanelFault f) {
    if (f == PanelFault::down) servers_[i]->server->stop();
    servers_[i]->fault = f;
  }
  void setObfuscationPrefix(std::string prefix) { prefix_ = std::move(prefix); }
  std::string password() const {
    std::lock_guard lock(mutex_);
    return password_;
  }
  void setSlowMs(int ms) { slowMs_ = ms; }
  // Every answer of server `i` comes this much later.
  void setDelayMs(int i, int ms) { servers_[i]->delayMs = ms; }
  int hits(int i, const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = servers_[i]->hits.find(path);
    return it == servers_[i]->hits.end() ? 0 : it->second;
  }
  std::string lastBody() const {
    std::lock_guard lock(mutex_);
    return lastBody_;
  }
  std::string lastAuthorization() const {
    std::lock_guard lock(mutex_);
    return lastAuthorization_;
  }
  // The subscription served for the signed-in account.
  void setSubscription(Json data) {
    std::lock_guard lock(mutex_);
    subscription_ = std::move(data);
  }
  void setSubscriptionBody(std::string yaml) {
    std::lock_guard lock(mutex_);
    subscriptionBody_ = std::move(yaml);
  }
  // The services socket endpoint: a secure WebSocket server under the same authority.
  class Socket {
   public:
    explicit Socket(const TestCa& ca) : server_(QStringLiteral("panel"), QWebSocketServer::SecureMode) {
      QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
      ssl.setLocalCertificate(QSslCertificate(pemOf([&](BIO* b) { PEM_write_bio_X509(b, ca.serverCert()); })));
      ssl.setPrivateKey(QSslKey(pemOf([&](BIO* b) { PEM_write_bio_PrivateKey(b, ca.serverKey(), nullptr, nullptr, 0, nullptr, nullptr); }),
                                QSsl::Ec));
      ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
      server_.setSslConfiguration(ssl);
      server_.listen(QHostAddress::LocalHost, 0);
      port_ = server_.serverPort();
      QObject::connect(&server_, &QWebSocketServer::newConnection, &server_, [this] {
        while (QWebSocket* c = server_.nextPendingConnection()) {
          ++connections;
          clientKeys << QString::fromLatin1(c->request().rawHeader("X-Client-Key"));
          clients_.push_back(c);
          QObject::connect(c, &QWebSocket::textMessageReceived, c, [this](const QString& t) { received << t; });
          QObject::connect(c, &QWebSocket::disconnected, c, [this, c] { closeCodes << int(c->closeCode()); });
        }
      });
    }
    QString url() const { return QStringLiteral("wss://127.0.0.1:%1/ws").arg(server_.serverPort()); }
    // `frameBytes` splits a message into frames of that size (Qt's default otherwise).
    void sendToAll(const QString& text, quint64 frameBytes = 0) {
      for (QWebSocket* c : clients_) {
        if (frameBytes) c->setOutgoingFrameSize(frameBytes);
        c->sendTextMessage(text);
      }
    }
    // Drops every open connection as a failing server would.
    void dropAll() {
      for (QWebSocket* c : clients_) {
        c->abort();
        c->deleteLater();
      }
      clients_.clear();
    }
    int open() const { return int(clients_.size()); }
    void stopListening() { server_.close(); }
    void resumeListening() { server_.listen(QHostAddress::LocalHost, port_); }
    int connections = 0;
    QStringList clientKeys;
    QStringList received;
    QList<int> closeCodes;  // of the connections the client closed or lost

   private:
    template <typename F>
    static QByteArray pemOf(F write) {
      BIO* bio = BIO_new(BIO_s_mem());
      write(bio);
      char* data = nullptr;
      const long n = BIO_get_mem_data(bio, &data);
      QByteArray pem(data, int(n));
      BIO_free(bio);
      return pem;
    }
    QWebSocketServer server_;
    quint16 port_ = 0;
    std::vector<QWebSocket*> clients_;
  };
  // Starts the socket endpoint on first use.
  Socket& socket() {
    if (!socket_) socket_ = std::make_unique<Socket>(ca_);
    return *socket_;
  }

  // A remote configuration document served at "/docs/<name>" on every server.
  void setDocument(const std::string& name, std::string body) {
    std::lock_guard lock(mutex_);
    documents_[name] = std::move(body);
  }
  // The `data` of "client/app/getVersion" and of the release notes.
  void setAppVersion(Json data) {
    std::lock_guard lock(mutex_);
    appVersion_ = std::move(data);
  }
  // The support-sync answers (their `data`); a null configuration answers 404.
  void setSupportSync(Json config, Json identity) {
    std::lock_guard lock(mutex_);
    supportConfig_ = std::move(config);
    supportIdentity_ = std::move(identity);
  }
  // The `data` of "guest/comm/config" (the sign-in settings).
  void setGuestConfig(Json data) {
    std::lock_guard lock(mutex_);
    guestConfig_ = std::move(data);
  }
  void setReleaseNotes(Json data) {
    std::lock_guard lock(mutex_);
    releaseNotes_ = std::move(data);
  }
  // ---- the store: plans, currency, coupons, orders, payment methods and invitations.
  // The plans of "user/plan/fetch" (a list; with `id` one of them).
  void setPlans(Json plans) {
    std::lock_guard lock(mutex_);
    plans_ = std::move(plans);
  }
  // The `data` of "user/comm/config".
  void setUserConfig(Json data) {
    std::lock_guard lock(mutex_);
    userConfig_ = std::move(data);
  }
  // A coupon the panel accepts (`type`, `value`); any other code is refused with a message.
  void addCoupon(const std::string& code, Json answer) {
    std::lock_guard lock(mutex_);
    coupons_[code] = std::move(answer);
  }
  // The orders as the panel lists them (newest first); each needs `trade_no` and `status`.
  void setOrders(Json orders) {
    std::lock_guard lock(mutex_);
    orders_ = std::move(orders);
  }
  Json orders() const {
    std::lock_guard lock(mutex_);
    return orders_;
  }
  void setOrderStatus(const std::string& tradeNo, int status) {
    std::lock_guard lock(mutex_);
    if (Json* o = findOrder(tradeNo)) (*o)["status"] = status;
  }
  // The methods of "user/order/getPaymentMethod"; a method's `checkout` (left out of the
  // answer) is what its checkout answers: {"type": 0, "data": qr text}, {"type": 1, "data":
  // url} or {"type": -1} (the order completes at once).
  void setPaymentMethods(Json methods) {
    std::lock_guard lock(mutex_);
    methods_ = std::move(methods);
  }
  // An HTTP status answered on `path` (0: none) before the panel acts.
  void setPathStatus(const std::string& path, int status) {
    std::lock_guard lock(mutex_);
    pathStatus_[path] = status;
  }
  // `data` of "user/invite/fetch"; "user/invite/save" adds a usable code.
  void setInvite(Json data) {
    std::lock_guard lock(mutex_);
    invite_ = std::move(data);
  }
  Json invite() const {
    std::lock_guard lock(mutex_);
    return invite_;
  }
  // The notices of "user/notice/fetch": `pageSize` per page (0: every notice on every page,
  // as a panel that ignores `current` would), `total` as answered (none: left out).
  void setNotices(Json notices, int pageSize = 0, std::optional<Json> total = std::nullopt) {
    std::lock_guard lock(mutex_);
    notices_ = std::move(notices);
    noticePageSize_ = pageSize;
    noticeTotal_ = std::move(total);
  }
  // The `current` query of every notice request so far, in order.
  std::vector<std::string> noticePages() const {
    std::lock_guard lock(mutex_);
    return noticePages_;
  }
  // The body of the last request to `path`.
  std::string bodyOf(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = bodies_.find(path);
    return it == bodies_.end() ? std::string() : it->second;
  }
  static constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
  static constexpr const char* kAuthorization = "Bearer test-session";

 private:
  struct Server {
    std::unique_ptr<LocalServer> server;
    std::atomic<PanelFault> fault{PanelFault::none};
    std::atomic<int> delayMs{0};
    std::map<std::string, int> hits;
  };

  void reply(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(prefix_ + body.dump(), "application/json");
  }
  // Applies the server's fault; true when the request was answered by it.
  bool faulted(Server& s, const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(mutex_);
      ++s.hits[req.path];
      if (req.has_header("Authorization")) lastAuthorization_ = req.get_header_value("Authorization");
    }
    if (const int delay = s.delayMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    switch (s.fault.load()) {
      case PanelFault::slow:
        for (int waited = 0; waited < slowMs_ && !released_; waited += 5) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return false;
      case PanelFault::dribble:
        res.status = 200;
        // A type the server does not compress, so every byte leaves at once.
        res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
          if (released_ || !sink.is_writable()) return false;
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          return sink.write(" ", 1);
        });
        return true;
      case PanelFault::unauthorized:
        reply(res, 401, Json{{"message", "Unauthenticated"}});
        return true;
      case PanelFault::forbiddenExpired:
        reply(res, 403, Json{{"message", "未登录或登陆已过期"}});
        return true;
      case PanelFault::malformed:
        res.status = 200;
        res.set_content("{\"status\":", "application/json");
        return true;
      case PanelFault::serverError:
        reply(res, 500, Json{{"message", "Internal error"}});
        return true;
      default:
        return false;
    }
  }

  Json* findOrder(const std::string& tradeNo) {
    for (Json& o : orders_) {
      if (o.value("trade_no", "") == tradeNo) return &o;
    }
    return nullptr;
  }
  static Json ok(Json data) { return Json{{"status", "success"}, {"data", std::move(data)}}; }
  // Counts, records the body and answers a configured status; true when answered.
  bool storeFaulted(Server& s, const httplib::Request& req, httplib::Response& res) {
    if (faulted(s, req, res)) return true;
    int status = 0;
    {
      std::lock_guard lock(mutex_);
      bodies_[req.path] = req.body;
      auto it = pathStatus_.find(req.path);
      if (it != pathStatus_.end()) status = it->second;
    }
    if (status) {
      reply(res, status, Json{{"message", status >= 500 ? "Internal error" : "Refused"}});
      return true;
    }
    return false;
  }
  static Json bodyJson(const httplib::Request& req) {
    Json body = Json::parse(req.body, nullptr, false);
    return body.is_object() ? body : Json::object();
  }
  static std::string textOf(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

  void installStore(Server& s) {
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
      for (const Json& o : orders_) {
        const int status = int(o.value("status", Json(0)).is_number() ? o["status"].get<int>() : 0);
        if (status == 0 || status == 1) return reply(res, 400, Json{{"message", "You have an unpaid or pending order"}});
      }
      Json plan;
      for (const Json& p : plans_) {
        if (textOf(p.value("id", Json())) == textOf(body.value("plan_id", Json()))) plan = p;
      }
      const std::string period = body.value("period", "");
      if (plan.is_null() || !plan.contains(period) || plan[period].is_null()) return reply(res, 400, Json{{"message", "Invalid period"}});
      qint64 total = plan[period].is_number() ? plan[period].get<qint64>() : std::stoll(plan[period].get<std::string>());
      qint64 discount = 0;
      if (body.contains("coupon_code")) {
        auto it = coupons_.find(body.value("coupon_code", ""));
        if (it == coupons_.end()) return reply(res, 400, Json{{"message", "Invalid coupon"}});
        const double v = std::stod(textOf(it->second.value("value", Json(0))));
        discount = it->second.value("type", 1) == 2 ? qint64(double(total) * v / 100) : qint64(v);
        discount = std::min(discount, total);
      }
      const std::string tradeNo = "2026" + std::to_string(100000 + ++orderCount_);
      Json order{{"trade_no", tradeNo}, {"status", 0}, {"plan_id", plan["id"]}, {"plan", {{"id", plan["id"]}, {"name", plan.value("name", "")}}},
                 {"period", period}, {"total_amount", total - discount}, {"discount_amount", discount}, {"created_at", 1766000000 + orderCount_},
                 {"paid_at", nullptr}, {"handling_amount", nullptr}, {"balance_amount", nullptr}, {"surplus_amount", nullptr}};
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
      if (!o || (*o)["status"] != 0) return reply(res, 400, Json{{"message", "Only pending orders can be cancelled"}});
      (*o)["status"] = 2;
      reply(res, 200, ok(true));
    });
    on.Get("/api/v1/user/order/getPaymentMethod", [this, &s](const httplib::Request& req, httplib::Response& res) {
      if (storeFaulted(s, req, res)) return;
      std::lock_guard lock(mutex_);
      Json out = Json::array();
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
      ++checkouts_;
      Json* o = findOrder(body.value("trade_no", ""));
      if (!o || (*o)["status"] != 0) return reply(res, 400, Json{{"message", "Order cannot be paid"}});
      Json answer = Json{{"type", -1}, {"data", true}};
      if (body.contains("method")) {
        for (const Json& m : methods_) {
          if (m.value("id", Json()) == body["method"]) answer = m.value("checkout", answer);
        }
      }
      if (answer.value("type", 0) == -1) {
        (*o)["status"] = 3;
        (*o)["paid_at"] = 1766000500;
      }
      res.status = 200;
      Json envelope = answer;
      envelope["status"] = "success";
      if (answer.value("type", 0) == -1) envelope["data"] = true;
      res.set_content(prefix_ + envelope.dump(), "application/json");
    });
    on.Get("/api/v1/user/notice/fetch", [this, &s](const httplib::Request& req, httplib::Response& res) {
      if (storeFaulted(s, req, res)) return;
      std::lock_guard lock(mutex_);
      const std::string current = req.has_param("current") ? req.get_param_value("current") : std::string();
      noticePages_.push_back(current);
      Json page = Json::array();
      if (noticePageSize_ <= 0) {
        page = notices_;
      } else {
        const int index = std::max(1, std::atoi(current.c_str()));
        for (int i = (index - 1) * noticePageSize_; i < int(notices_.size()) && i < index * noticePageSize_; ++i) {
          page.push_back(notices_[i]);
        }
      }
      Json envelope = ok(page);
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
      if (!invite_.contains("codes") || !invite_["codes"].is_array()) invite_["codes"] = Json::array();
      invite_["codes"].push_back(Json{{"code", "INV" + std::to_string(invite_["codes"].size() + 1) + "abc"}, {"status", 0}});
      reply(res, 200, ok(true));
    });
  }

public:
  int checkouts() const {
    std::lock_guard lock(mutex_);
    return checkouts_;
  }
  int ordersCreated() const {
    std::lock_guard lock(mutex_);
    return orderCount_;
  }

private:
  void install(Server& s, int index) {
    auto& on = s.server->on();
    on.Get("/api/v1/guest/comm/config", [this, &s](const httplib::Request& req, httplib::Response& res) {
      if (faulted(s, req, res)) return;
      Json data;
      {
        std::lock_guard lock(mutex_);
        data = guestConfig_;
      }
      reply(res, 200, Json{{"status", "success"}, {"data", data}});
    });
    on.Post("/api/v1/passport/auth/login", [this, &s](const httplib::Request& req, httplib::Response& res) {
      if (faulted(s, req, res)) return;
      Json body = Json::parse(req.body, nullptr, false);
      if (body.is_object() && body.value("email", "") == "user@example.com" && body.value("password", "") == password()) {
        reply(res, 200, Json{{"status", "success"}, {"data", {{"auth_data", kAuthorization}}}});
      } else {
        reply(res, 422, Json{{"status", "fail"}, {"message", "Incorrect email or password"}});
      }
    });
    on.Get("/api/v1/user/getSubscribe", [this, &s, index](const httplib::Request& req, httplib::Response& res) {
      if (faulted(s, req, res)) return;
      if (req.get_header_value("Authorization") != kAuthorization) {
        reply(res, 401, Json{{"message", "Unauthenticated"}});
        return;
      }
      Json data;
      {
        std::lock_guard lock(mutex_);
        data = subscription_;
      }
      if (data.is_null()) {
        data = Json{{"plan_id", 1}, {"plan", {{"name", "Basic"}}}, {"u", 0}, {"d", 0}, {"transfer_enable", 1000},
                    {"expired_at", nullptr}, {"token", kToken},
                    {"subscribe_url", (base(index) + QStringLiteral("/sub?token=") + QString::fromLatin1(kToken)).toStdString()}};
      }
      reply(res, 200, Json{{"status", "success"}, {"data", data}});
    });
    installStore(s);
    on.Get(R"(/docs/(\w+))", [this, &s](const httplib::Request& req, httplib::Response& res) {
      if (faulted(s, req, res)) return;
      std::lock_guard lock(mutex_);
      const auto it = documents_.find(req.matches[1].str());
      if (it == documents_.end()) {
        res.status = 404;
        return;
      }
      res.status = 200;
      res.set_content(it->second, "text/plain");
    });
    on.Post("/api/v1/passport/auth/register", [this, &s](const httplib::Request& req, httplib::Response& res) {
      if (faulted(s, req, res)) return;
      {
        std::lock_guard lock(mutex_);
        lastBody_ = req.body;
      }
      Json body = Json::parse(req.body, nullptr, false);
      if (body.is_object() && body.value("email", "") == "new@example.com") {
        reply(res, 200, Json{{"status", "success"}, {"data", {{"auth_data", kAuthorization}}}});
      } else {
        reply(res, 422, Json{{"status", "fail"}, {"message", "Email already registered"}});
      }
    });
    on.Post("/api/v1/passport/comm/sendEmailVerify", [this, &s](const httplib::Request& req, httplib::Response& res) {
      if (faulted(s, req, res)) return;
      reply(res, 200, Json{{"status", "success"}, {"data", true}});
    });
    on.Post("/api/v1/passport/auth/forget", [this, &s](const httplib::Request& req, httplib::Response& res) {
      if (faulted(s, req, res)) return;
      Json body = Json::parse(req.body, nullptr, false);
      const bool ok = body.is_object() && body.value("email_code", "") == "123456";
      reply(res, ok ? 200 : 422, ok ? Json{{"status", "success"}, {"data", true}} : Json{{"message", "Incorrect code"}});
    });
    on.Post("/api/v1/user/changePassword", [this, &s](const httplib::Request& req, httplib::Response& res) {
      if (faulted(s, req, res)) return;
      Json body = Json::parse(req.body, nullptr, false);
      const bool ok = req.get_header_value("Authorization") == kAuthorization && body.is_object() &&
                      body.value("old_password", "") == password() && body.contains("new_password") && body["new_password"].is_string();
      if (ok) {
        std::lock_guard lock(mutex_);
        password_ = body["new_password"].get<std::string>();
      }
      reply(res, ok ? 200 : 422, ok ? Json{{"status", "success"}, {"data", true}} : Json{{"message", "Old password is wrong"}});
    });
    on.Get("/api/v1/client/app/getVersion", [this, &s](const httplib::Request& req, httplib::Response& res) {
      if (faulted(s, req, res)) return;
      Json data;
      {
        std::lock_guard lock(mutex_);
        data = appVersion_;
      }
      if (req.get_param_value("token") != kToken) {
        reply(res, 403, Json{{"message", "Invalid token"}});
        return;
      }
      reply(res, 200, Json{{"status", "success"}, {"data", data}});
    });
    on.Get("/api/v1/veldra-release-notes", [this, &s](const httplib::Request& req, httplib::Response& res) {
      if (faulted(s, req, res)) return;
      Json data;
      {
        std::lock_guard lock(mutex_);
        data = releaseNotes_;
      }
      reply(res, 200, Json{{"status", "success"}, {"data", data}});
    });
    on.Get("/api/v1/support-sync-lite/config", [this, &s](const httplib::Request& req, httplib::Response& res) {
      if (faulted(s, req, res)) return;
      Json data;
      {
        std::lock_guard lock(mutex_);
        data = supportConfig_;
      }
      if (data.is_null()) {
        reply(res, 404, Json{{"message", "Not Found"}});
        return;
      }
      reply(res, 200, Json{{"status", "success"}, {"data", data}});
    });
    on.Get("/api/v1/support-sync-lite/identity", [this, &s](const httplib::Request& req, httplib::Response& res) {
      if (faulted(s, req, res)) return;
      if (req.get_header_value("Authorization") != kAuthorization) {
        reply(res, 401, Json{{"message", "Unauthenticated"}});
        return;
      }
      Json data;
      {
        std::lock_guard lock(mutex_);
        data = supportIdentity_;
      }
      reply(res, 200, Json{{"status", "success"}, {"data", data}});
    });
    on.Get("/sub", [this, &s](const httplib::Request& req, httplib::Response& res) {
      if (faulted(s, req, res)) return;
      std::lock_guard lock(mutex_);
      res.status = 200;
      res.set_content(subscriptionBody_, "text/yaml");
    });
  }

  TestCa ca_{"VELDRA Panel Test CA"};
  std::map<std::string, std::string> documents_;
  std::unique_ptr<Socket> socket_;
  Json appVersion_ = Json::object();
  Json releaseNotes_ = Json::object();
  Json guestConfig_ = Json{{"is_email_verify", 0}, {"tos_url", "https://t.example/tos"}};
  Json supportConfig_;
  Json supportIdentity_ = Json::object();
  std::vector<std::unique_ptr<Server>> servers_;
  std::atomic<bool> released_{false};
  std::string prefix_;
  std::string password_ = "secret";  // the account's, changed by "user/changePassword"
  int slowMs_ = 30000;
  mutable std::mutex mutex_;
  std::string lastAuthorization_;
  std::string lastBody_;
  Json subscription_;
  Json plans_ = Json::array();
  Json userConfig_ = Json{{"currency", "CNY"}};
  std::map<std::string, Json> coupons_;
  Json orders_ = Json::array();
  Json methods_ = Json::array();
  std::map<std::string, int> pathStatus_;
  std::map<std::string, std::string> bodies_;
  Json notices_ = Json::array();
  int noticePageSize_ = 0;
  std::optional<Json> noticeTotal_;
  std::vector<std::string> noticePages_;
  Json invite_ = Json{{"codes", Json::array()}, {"stat", Json::array({0, 0, 0, 10})}};
  int orderCount_ = 0;
  int checkouts_ = 0;
  std::string subscriptionBody_ =
      "proxies:\n  - {name: a, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: x}\n"
      "proxy-groups:\n  - {name: Proxy, type: select, proxies: [a]}\n";
};

}  // namespace veldra::test
