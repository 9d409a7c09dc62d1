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

#include <QWebSocket>
#include <QWebSocketServer>

#include "base/json.h"
#include "net/net_test_support.h"

namespace veldra::test {

// `dribble`: answers 200 at once, then one byte of body every few milliseconds, never ending.
enum class PanelFault { none, slow, down, unauthorized, forbiddenExpired, malformed, serverError, dribble };

class TestPanel {
 public:
  explicit TestPanel(int servers);
  ~TestPanel();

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
  Json configDocument() const;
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
    explicit Socket(const TestCa& ca);
    QString url() const { return QStringLiteral("wss://127.0.0.1:%1/ws").arg(server_.serverPort()); }
    // `frameBytes` splits a message into frames of that size (Qt's default otherwise).
    void sendToAll(const QString& text, quint64 frameBytes = 0);
    // Drops every open connection as a failing server would.
    void dropAll();
    int open() const { return int(clients_.size()); }
    void stopListening() { server_.close(); }
    void resumeListening() { server_.listen(QHostAddress::LocalHost, port_); }
    int connections = 0;
    QStringList clientKeys;
    QStringList received;
    QList<int> closeCodes;  // of the connections the client closed or lost

   private:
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

  void reply(httplib::Response& res, int status, const Json& body);
  // A success answer carrying `data`.
  void replyData(httplib::Response& res, const Json& data) { reply(res, 200, Json{{"status", "success"}, {"data", data}}); }
  // A copy of a document the test may change from its own thread.
  Json locked(const Json& document) const {
    std::lock_guard lock(mutex_);
    return document;
  }
  // Applies the server's fault; true when the request was answered by it.
  bool faulted(Server& s, const httplib::Request& req, httplib::Response& res);
  Json* findOrder(const std::string& tradeNo);
  // Counts, records the body and answers a configured status; true when answered.
  bool storeFaulted(Server& s, const httplib::Request& req, httplib::Response& res);
  void installStore(Server& s);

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
  void install(Server& s, int index);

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
