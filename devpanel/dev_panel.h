#pragma once
// The development panel: the subscription panel's API under "/api/v1" on loopback HTTPS
// servers that share one state, with the development payment gateway, the subscription
// profile, the notice picture and the services socket. Tests start it in memory with their
// policies and switch its faults and answers; the program starts it over a data folder.

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devpanel/support/connection_watch.h"
#include "panel_policies.h"
#include "panel_seed.h"
#include "panel_socket.h"
#include "panel_store.h"

namespace veldra::devpanel {

// `dribble`: answers 200 at once, then one byte of body every few milliseconds, never ending.
enum class PanelFault { none, slow, down, unauthorized, forbiddenExpired, malformed, serverError, dribble };

// The port of a server was taken by another program.
class PortInUse : public std::runtime_error {
 public:
  explicit PortInUse(int port) : std::runtime_error("port in use"), port(port) {}
  int port;
};

struct DevPanelOptions {
  std::string database = ":memory:";
  PanelClock clock = systemClock;
  CodeSource emailCodes = randomEmailCode;
  IdSource ids = randomIds();
  PanelSeed seed = seedDemoStore;
  // Requests a kept-alive connection may carry; then the server closes it.
  int keepAliveRequests = 1000;
  // Keeps each path's last body and the last Authorization for the tests to read back; the
  // program keeps no request's secrets.
  bool recordRequests = false;
  int servers = 1;
  int port = 0;  // of the first server; 0: any free port
  X509* certificate = nullptr;  // borrowed; the server's, signed by the development authority
  EVP_PKEY* key = nullptr;
  std::string demoPassword = "veldra-demo";
  // Sets the demo account's password to `demoPassword` on an existing data folder too.
  bool resetDemoPassword = false;
  // Where "email-codes.txt" and the identity secret live; empty: nowhere.
  std::string dataDir;
  int passwordIterations = 600;
  // Each server's workers: kept-alive connections and the chat's live channels hold one each
  // while they are open (the live channels are capped well below this).
  int workers = 128;
  // How long one request may take to arrive; a slower client's connection is cut.
  std::chrono::milliseconds requestDeadline{10000};
  // Lines for the console (e-mail codes, payments).
  std::function<void(const std::string&)> console;
};

using IdentityHook = std::function<void(const std::string& jwt, const std::string& session, const std::string& name)>;

class DevPanel {
 public:
  static constexpr const char* kDemoEmail = "demo@veldra.dev";
  static constexpr const char* kToken = kTestToken;
  static constexpr const char* kAuthorization = kTestSession;
  static constexpr size_t kBodyLimit = 1 << 20;
  // Distinct request paths counted, and notice pages remembered: a client that invents paths
  // does not grow the panel.
  static constexpr size_t kRecorded = 1024;

  // Opens and seeds the database (StoreError) and binds the servers (PortInUse).
  explicit DevPanel(DevPanelOptions options);
  virtual ~DevPanel();
  DevPanel(const DevPanel&) = delete;
  DevPanel& operator=(const DevPanel&) = delete;

  // Routes may be added (the support service's) before `start`.
  httplib::Server& server(int i) { return *servers_[i]->http; }
  // The support service the panel names in "support-sync-lite/config" (an empty origin: none,
  // answered with 404); `hook` receives each identity token the panel signs, with the account's
  // support session token and display name. Before `start`.
  void setSupport(std::string origin, std::string inbox, IdentityHook hook) {
    supportOrigin_ = std::move(origin);
    supportInbox_ = std::move(inbox);
    onIdentity_ = std::move(hook);
  }
  void start();
  void stop();

  int servers() const { return int(servers_.size()); }
  int port(int i) const { return servers_[i]->port; }
  std::string origin(int i) const { return "https://127.0.0.1:" + std::to_string(servers_[i]->port); }

  // ---- test switches and counters
  // Another GET route on server i behind the request path's faults, counters and delays; before
  // `start`.
  void serve(int i, const std::string& path, std::function<void(const httplib::Request&, httplib::Response&)> handler);
  void setFault(int i, PanelFault f);
  void setSlowMs(int ms) { slowMs_ = ms; }
  void setDelayMs(int i, int ms) { servers_[i]->delayMs = ms; }
  void setObfuscationPrefix(std::string prefix) { prefix_ = std::move(prefix); }
  // Answers uncompressed (the HTTP library compresses JSON for a client that accepts it, which
  // for a 16 MB answer takes the library's brotli tens of seconds): for benchmarks of the client.
  void setUncompressedAnswers(bool on) { uncompressed_ = on; }
  int hits(int i, const std::string& path) const;
  // The last registration's body.
  std::string lastBody() const;
  std::string lastAuthorization() const;
  std::string bodyOf(const std::string& path) const;
  void setPathStatus(const std::string& path, int status);
  // Sends `email` a code, as its request for one would.
  void sendCode(const std::string& email);
  std::vector<std::string> noticePages() const;
  int checkouts() const;
  int ordersCreated() const;

  // ---- answers the tests set (documents of the store)
  void setSubscription(Json data);
  void setSubscriptionBody(std::string yaml);
  std::string subscriptionBody() const;
  void setAppVersion(Json data);
  void setSupportSync(Json config, Json identity);
  void setGuestConfig(Json data);
  void setReleaseNotes(Json data);
  void setPlans(Json plans);
  void setUserConfig(Json data);
  void addCoupon(const std::string& code, Json answer);
  void setOrders(Json orders);
  Json orders() const;
  void setOrderStatus(const std::string& tradeNo, OrderStatus status);
  void setPaymentMethods(Json methods);
  void setInvite(Json data);
  Json invite() const;
  void setNotices(Json notices, int pageSize = 0, std::optional<Json> total = std::nullopt);
  // The nodes every subscription profile lists (objects of the core's proxy format).
  void setNodes(Json nodes);

  // The services socket endpoint (started on first use; the program starts it on `port`).
  PanelSocket& socket(int port = 0);

  // The profile an account's subscription serves.
  std::string profileFor(const Account& a) const;

 private:
  struct Server {
    std::unique_ptr<httplib::Server> http;
    std::thread thread;
    int port = 0;
    int index = 0;
    std::atomic<PanelFault> fault{PanelFault::none};
    std::atomic<int> delayMs{0};
    std::map<std::string, int> hits;
  };
  // A refusal answered with the error envelope.
  struct Refusal {
    int status;
    std::string message;
  };
  using Handler = std::function<void(const httplib::Request&, httplib::Response&, const Server&)>;

  void install(Server& s);
  void installAccount(Server& s);
  void installStore(Server& s);
  void installPages(Server& s);
  void on(Server& s, const char* method, const std::string& path, Handler h);
  // Counts, records and applies the switched fault; true when that answered the request.
  bool faulted(Server& s, const httplib::Request& req, httplib::Response& res);

  void reply(httplib::Response& res, int status, const Json& body, const Server& s) const;
  void replyData(httplib::Response& res, const Json& data, const Server& s) const;
  static Json body(const httplib::Request& req);
  static std::string text(const Json& body, const char* field, bool required = true);
  // An id field given as a number or a text (1 and "1" alike); absent or null: none; else 422.
  static std::optional<std::string> idField(const Json& body, const char* field);
  // The account the request's Authorization names (under the lock).
  Account account(const httplib::Request& req) const;
  std::string issueSession(const Account& a);
  int64_t now() const;
  void say(const std::string& line) const;
  std::string sendEmailCode(const std::string& email);
  // A wrong code counts against the one sent; too many and it is spent (under the lock).
  bool emailCodeMatches(const std::string& email, const std::string& code);
  void completeOrder(Order& o);
  std::string newTradeNo();
  Json subscriptionOf(const Account& a, const Server& s) const;
  Json inviteOf(const Account& a) const;
  Json document(const std::string& name, Json fallback = Json()) const;
  void putDocument(const std::string& name, const Json& value);
  int64_t testAccountId() const;
  std::string identitySecret();

  DevPanelOptions options_;
  std::unique_ptr<PanelStore> store_;
  // Outlives the servers, whose connections it watches.
  std::unique_ptr<ConnectionWatch> connections_;
  std::vector<std::unique_ptr<Server>> servers_;
  std::unique_ptr<PanelSocket> socket_;
  std::string supportOrigin_;
  std::string supportInbox_;
  IdentityHook onIdentity_;
  std::atomic<bool> released_{false};
  std::atomic<int> slowMs_{30000};
  std::string prefix_;
  std::atomic<bool> uncompressed_{false};
  mutable std::mutex mutex_;
  std::string lastAuthorization_;
  std::map<std::string, std::string> bodies_;
  std::map<std::string, int> pathStatus_;
  std::vector<std::string> noticePages_;  // the latest pages asked for, at most kRecorded
  std::map<std::string, int> codeMisses_;  // e-mail → wrong codes against the one it was sent
  int noticePageSize_ = 0;
  int orderCount_ = 0;
  int checkouts_ = 0;
};

}  // namespace veldra::devpanel
