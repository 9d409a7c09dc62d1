// The development panel's servers, the shared request path (faults, counters, envelopes,
// limits) and the test switches.
#include "dev_panel.h"

#include <filesystem>

#include <openssl/pem.h>

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "panel_crypto.h"
#include "panel_seed.h"

namespace veldra::devpanel {

namespace {

// Lets `write` print into a memory BIO and returns the bytes. The QByteArray copies them, which it
// must do before BIO_free releases the buffer `data` points into.
template <typename F>
QByteArray pemOf(F write) {
  BIO* bio = BIO_new(BIO_s_mem());
  write(bio);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  QByteArray pem(data, int(n));
  BIO_free(bio);
  return pem;
}

// The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty: an empty text is found everywhere and the loop would not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
}

}  // namespace

DevPanel::DevPanel(DevPanelOptions options) : options_(std::move(options)) {
  // An empty file opens as a new database: it is seeded afresh, and the console says why the
  // accounts it held are gone (every other damaged file is refused).
  std::error_code unreadable;
  // Looked at before the store opens the file, since seeding writes to it. A missing file is no
  // regular file and passes silently.
  if (options_.database != ":memory:" && std::filesystem::is_regular_file(options_.database, unreadable) &&
      std::filesystem::file_size(options_.database, unreadable) == 0 && !unreadable) {
    say("the database " + options_.database + " is empty (0 bytes): it is set up as a new panel with the demo account");
  }
  store_ = std::make_unique<PanelStore>(options_.database);
  try {
    options_.seed(*store_, options_);
  } catch (const SQLite::Exception& e) {
    // Seeding errors leave as StoreError, so a caller handles one type for every database failure
    // it is told of here.
    throw StoreError(e.what());
  }
  connections_ = std::make_unique<ConnectionWatch>(options_.requestDeadline);
  for (int i = 0; i < options_.servers; ++i) {
    // Each Server lives on the heap because its handlers keep a reference to it; moving the
    // pointer into `servers_` leaves that address unchanged.
    auto s = std::make_unique<Server>();
    s->index = i;
    s->http = std::make_unique<httplib::SSLServer>(options_.certificate, options_.key);
    // Only one program may hold a port: the library's default shares it with any other.
    s->http->set_socket_options([](socket_t sock) {
      // SO_REUSEADDR lets a restarted panel bind again while old connections of its port are still
      // in TIME_WAIT.
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // An idle keep-alive connection would hold a test's stop() for its time-out.
    s->http->set_keep_alive_max_count(size_t(std::max(1, options_.keepAliveRequests)));
    s->http->set_payload_max_length(kBodyLimit);
    // Small answers leave at once rather than behind the peer's delayed acknowledgement.
    s->http->set_tcp_nodelay(true);
    const auto workers = size_t(std::max(1, options_.workers));
    // The library owns the pool it gets from this factory and deletes it when listening ends.
    s->http->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    // Only the first server gets the configured port; the others, and the first when it is 0, take
    // any free one. Binding here and listening in `start` means the ports are known while routes
    // can still be added.
    const int wanted = i == 0 ? options_.port : 0;
    if (wanted) {
      if (!s->http->bind_to_port("127.0.0.1", wanted)) throw PortInUse(wanted);
      s->port = wanted;
    } else {
      s->port = s->http->bind_to_any_port("127.0.0.1");
      if (s->port < 0) throw PortInUse(0);
    }
    install(*s);
    connections_->watch(static_cast<httplib::SSLServer&>(*s->http));
    servers_.push_back(std::move(s));
  }
}

DevPanel::~DevPanel() { stop(); }

// A server whose thread exists is skipped, so a second call does nothing to it. The wait for
// is_running lets a `stop` that follows at once find a server it can end.
void DevPanel::start() {
  for (auto& s : servers_) {
    if (s->thread.joinable()) continue;
    httplib::Server* http = s->http.get();
    s->thread = std::thread([http] { http->listen_after_bind(); });
    while (!http->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void DevPanel::stop() {
  // Set before the joins: handlers held in the `slow` or `dribble` fault watch this flag, and
  // without it a join could wait for the whole slow time, 30000 ms by default.
  released_ = true;
  for (auto& s : servers_) {
    if (s->thread.joinable()) {
      s->http->stop();
      s->thread.join();
    }
  }
}

int64_t DevPanel::now() const { return options_.clock(); }

void DevPanel::say(const std::string& line) const {
  if (options_.console) options_.console(line);
}

// ---- the request path

void DevPanel::on(Server& s, const char* method, const std::string& path, Handler h) {
  // Wraps the handler so that faults come first and the known exceptions become error envelopes. A
  // handler can therefore refuse by throwing from any depth. Other exceptions go on to the
  // server's exception handler, which answers 500.
  auto wrapped = [this, &s, h = std::move(h)](const httplib::Request& req, httplib::Response& res) {
    if (faulted(s, req, res)) return;
    try {
      h(req, res, s);
    } catch (const Refusal& r) {
      reply(res, r.status, Json{{"status", "fail"}, {"message", r.message}}, s);
    } catch (const DamagedRecord& e) {
      // The panel's own fault: said on its console, answered as a server error.
      say(std::string("cannot answer ") + req.path + ": " + e.what());
      reply(res, 500, Json{{"status", "fail"}, {"message", "The panel's stored data is damaged."}}, s);
    } catch (const Json::exception&) {
      // A handler that reads a field as the wrong JSON type ends here, so the client gets a 422
      // rather than a server error.
      reply(res, 422, Json{{"status", "fail"}, {"message", "The given data was invalid."}}, s);
    }
  };
  if (std::string(method) == "GET") s.http->Get(path, wrapped);
  else s.http->Post(path, wrapped);
}

// Runs before every handler added through `on`. The request is counted and recorded first, so
// tests also see those that a fault answers. Then come the delay, the server's fault and last the
// path's status.
bool DevPanel::faulted(Server& s, const httplib::Request& req, httplib::Response& res) {
  int status = 0;
  {
    // Held for this block only: sleeping below with the lock would stall the requests of all
    // servers.
    std::lock_guard lock(mutex_);
    // With kRecorded paths in the map, a new path goes uncounted while the known ones still count
    // up.
    if (auto it = s.hits.find(req.path); it != s.hits.end()) ++it->second;
    else if (s.hits.size() < kRecorded) s.hits.emplace(req.path, 1);
    if (options_.recordRequests) {
      if (req.has_header("Authorization")) lastAuthorization_ = req.get_header_value("Authorization");
      bodies_[req.path] = req.body;
    }
    if (auto it = pathStatus_.find(req.path); it != pathStatus_.end()) status = it->second;
  }
  if (const int delay = s.delayMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  switch (s.fault.load()) {
    case PanelFault::slow:
      // Waits in 5 ms steps to notice `released_` soon, then goes on to the path's status or the
      // real handler: slow delays an answer but does not replace it.
      for (int waited = 0; waited < slowMs_ && !released_; waited += 5) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      break;
    case PanelFault::dribble:
      res.status = 200;
      // A type the server does not compress, so every byte leaves at once.
      res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
        // Returning false breaks the stream off. The sink is never told it is done, so the client
        // sees no regular end of the body.
        if (released_ || !sink.is_writable()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return sink.write(" ", 1);
      });
      return true;
    case PanelFault::unauthorized: reply(res, 401, Json{{"message", "Unauthenticated"}}, s); return true;
    case PanelFault::forbiddenExpired: reply(res, 403, Json{{"message", "未登录或登陆已过期"}}, s); return true;
    case PanelFault::malformed:
      res.status = 200;
      // Written directly, not through `reply`, so the cut-off JSON goes out without the prefix.
      res.set_content("{\"status\":", "application/json");
      return true;
    case PanelFault::serverError: reply(res, 500, Json{{"message", "Internal error"}}, s); return true;
    // `none` and `down` change nothing here; `down` takes effect in `setFault`, which stops the
    // server.
    default: break;
  }
  // 0 means no status is set, so setPathStatus(path, 0) lifts an earlier one. A 503 is answered
  // with "Internal error", a 404 with "Refused".
  if (status) {
    reply(res, status, Json{{"message", status >= 500 ? "Internal error" : "Refused"}}, s);
    return true;
  }
  return false;
}

void DevPanel::reply(httplib::Response& res, int status, const Json& body, const Server& s) const {
  res.status = status;
  std::string text = body.dump();
  // Seeded documents name the panel's own address, whatever port it serves on.
  replaceAll(text, "{{panel}}", origin(s.index));
  // The library compresses only the content types it names, "application/json" exactly.
  res.set_content(prefix_ + text, uncompressed_ ? "application/json; charset=utf-8" : "application/json");
}

void DevPanel::replyData(httplib::Response& res, const Json& data, const Server& s) const {
  reply(res, 200, Json{{"status", "success"}, {"data", data}}, s);
}

Json DevPanel::body(const httplib::Request& req) {
  // No body counts as an empty object, so a missing required field is then reported by name with
  // 422, while broken JSON or an array gets 400.
  if (req.body.empty()) return Json::object();
  Json b = Json::parse(req.body, nullptr, false);
  if (b.is_discarded() || !b.is_object()) throw Refusal{400, "The request body is not a JSON object."};
  return b;
}

// Absent, null and "" are treated alike: refused when required, otherwise returned as "". A value
// of another type, such as 5, is refused even for an optional field.
std::string DevPanel::text(const Json& body, const char* field, bool required) {
  const auto it = body.find(field);
  if (it == body.end() || it->is_null() || (it->is_string() && it->get<std::string>().empty())) {
    if (required) throw Refusal{422, std::string("The ") + field + " field is required."};
    return {};
  }
  if (!it->is_string()) throw Refusal{422, std::string("The ") + field + " must be a string."};
  return it->get<std::string>();
}

Account DevPanel::account(const httplib::Request& req) const {
  const std::string authorization = req.get_header_value("Authorization");
  std::optional<Account> a;
  if (!authorization.empty()) a = store_->accountBySession(authorization);
  if (!a) throw Refusal{401, "Unauthenticated"};
  return *a;
}

Json DevPanel::document(const std::string& name, Json fallback) const {
  std::optional<Json> d = store_->document(name);
  return d ? std::move(*d) : std::move(fallback);
}

int64_t DevPanel::testAccountId() const {
  const std::optional<Account> a = store_->accountByEmail(kTestEmail);
  return a ? a->id : 0;
}

void DevPanel::install(Server& s) {
  // Every answer says what it is, so a launcher can tell this panel from another program.
  s.http->set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Veldra-Devpanel", "1");
  });
  // Unknown paths, bodies over the limit and failing handlers get the error envelope.
  s.http->set_error_handler([this, &s](const httplib::Request&, httplib::Response& res) {
    // The library calls this for every error status, including those `reply` has already answered;
    // a body that is there must stay.
    if (!res.body.empty()) return;
    const char* message = res.status == 404 ? "Not Found" : res.status == 413 ? "The request body is too large." : "Bad request";
    reply(res, res.status, Json{{"status", "fail"}, {"message", message}}, s);
  });
  s.http->set_exception_handler([this, &s](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    reply(res, 500, Json{{"status", "fail"}, {"message", "Internal error"}}, s);
  });
  installAccount(s);
  installStore(s);
  installPages(s);
}

// ---- test switches

void DevPanel::putDocument(const std::string& name, const Json& value) {
  // `mutex_` is not recursive. Methods that already hold it, such as `addCoupon`, call the store
  // directly, since calling `putDocument` would deadlock.
  std::lock_guard lock(mutex_);
  store_->setDocument(name, value);
}

void DevPanel::serve(int i, const std::string& path, std::function<void(const httplib::Request&, httplib::Response&)> handler) {
  on(*servers_[i], "GET", path, [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res, const Server&) {
    handler(req, res);
  });
}

void DevPanel::setFault(int i, PanelFault f) {
  if (f == PanelFault::down) {
    // The server stops accepting first; were the connections cut before that, a new one could slip
    // in between. Setting another fault later does not start it again.
    servers_[i]->http->stop();
    // A connection the server accepted before would go on answering.
    connections_->cutAll(static_cast<httplib::SSLServer&>(*servers_[i]->http));
  }
  servers_[i]->fault = f;
}

int DevPanel::hits(int i, const std::string& path) const {
  std::lock_guard lock(mutex_);
  // Uses find rather than [], so asking for a path never requested adds no entry.
  auto it = servers_[i]->hits.find(path);
  return it == servers_[i]->hits.end() ? 0 : it->second;
}

// Empty unless `recordRequests` is on, as bodies are not kept otherwise.
std::string DevPanel::lastBody() const { return bodyOf("/api/v1/passport/auth/register"); }

std::string DevPanel::lastAuthorization() const {
  std::lock_guard lock(mutex_);
  return lastAuthorization_;
}

std::string DevPanel::bodyOf(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = bodies_.find(path);
  return it == bodies_.end() ? std::string() : it->second;
}

void DevPanel::sendCode(const std::string& email) {
  std::lock_guard lock(mutex_);
  sendEmailCode(email);
}

void DevPanel::setPathStatus(const std::string& path, int status) {
  std::lock_guard lock(mutex_);
  pathStatus_[path] = status;
}

std::vector<std::string> DevPanel::noticePages() const {
  std::lock_guard lock(mutex_);
  return noticePages_;
}

int DevPanel::checkouts() const {
  std::lock_guard lock(mutex_);
  return checkouts_;
}

int DevPanel::ordersCreated() const {
  std::lock_guard lock(mutex_);
  return orderCount_;
}

void DevPanel::setSubscription(Json data) { putDocument("subscription", data); }

void DevPanel::setSubscriptionBody(std::string yaml) {
  std::lock_guard lock(mutex_);
  store_->setDocument("subscription_body", Json(std::move(yaml)));
}

std::string DevPanel::subscriptionBody() const {
  std::lock_guard lock(mutex_);
  // The fallback is a JSON text because get<std::string> throws on null.
  return document("subscription_body", Json("")).get<std::string>();
}

void DevPanel::setAppVersion(Json data) { putDocument("app_version", data); }

void DevPanel::setSupportSync(Json config, Json identity) {
  // One lock covers both writes, so a reader holding it cannot meet the new config with the old
  // identity.
  std::lock_guard lock(mutex_);
  store_->setDocument("support_config", config);
  store_->setDocument("support_identity", identity);
}

void DevPanel::setGuestConfig(Json data) { putDocument("guest_config", data); }

void DevPanel::setReleaseNotes(Json data) { putDocument("release_notes", data); }

void DevPanel::setPlans(Json plans) { putDocument("plans", plans); }

void DevPanel::setUserConfig(Json data) { putDocument("user_config", data); }

void DevPanel::addCoupon(const std::string& code, Json answer) {
  // Held from reading to writing back, or two calls at once could lose a coupon. A known code gets
  // its answer replaced.
  std::lock_guard lock(mutex_);
  Json coupons = document("coupons", Json::object());
  coupons[code] = std::move(answer);
  store_->setDocument("coupons", coupons);
}

void DevPanel::setPaymentMethods(Json methods) { putDocument("payment_methods", methods); }

void DevPanel::setNotices(Json notices, int pageSize, std::optional<Json> total) {
  std::lock_guard lock(mutex_);
  store_->setDocument("notices", notices);
  // Without a total, null is stored, which overwrites the total of an earlier call.
  store_->setDocument("notice_total", total.value_or(Json()));
  noticePageSize_ = pageSize;
}

void DevPanel::setNodes(Json nodes) { putDocument("nodes", nodes); }

// `port` counts only on the first call, which creates the socket; later calls return that one
// whatever they pass.
PanelSocket& DevPanel::socket(int port) {
  if (!socket_) {
    const QByteArray cert = pemOf([&](BIO* b) { PEM_write_bio_X509(b, options_.certificate); });
    const QByteArray key = pemOf([&](BIO* b) { PEM_write_bio_PrivateKey(b, options_.key, nullptr, nullptr, 0, nullptr, nullptr); });
    socket_ = std::make_unique<PanelSocket>(cert, key, quint16(port));
  }
  return *socket_;
}

}  // namespace veldra::devpanel
