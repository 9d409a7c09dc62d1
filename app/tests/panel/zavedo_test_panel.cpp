// The local test panel's servers and answers, compiled once for every test and benchmark
// that drives it.
#include "panel/zavedo_test_panel.h"

#include <QSslKey>
#include <QWebSocket>

#include <chrono>
#include <thread>

namespace veldra::test {

namespace {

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

}  // namespace

TestPanel::TestPanel(int servers) {
  for (int i = 0; i < servers; ++i) {
    auto s = std::make_unique<Server>();
    s->server = std::make_unique<LocalServer>(ca_);
    install(*s, i);
    s->server->start();
    servers_.push_back(std::move(s));
  }
}

TestPanel::~TestPanel() {
  released_ = true;
  for (auto& s : servers_) s->server->stop();
}

Json TestPanel::configDocument() const {
  Json d = Json::object();
  d["name"] = "Test Panel";
  d["RemoteHosts"] = bases();
  Json ext = Json::object();
  ext["trustedCaPem"] = caPem();
  if (!prefix_.empty()) ext["obfuscationPrefix"] = prefix_;
  d["extensions"] = ext;
  return d;
}

TestPanel::Socket::Socket(const TestCa& ca) : server_(QStringLiteral("panel"), QWebSocketServer::SecureMode) {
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

void TestPanel::Socket::sendToAll(const QString& text, quint64 frameBytes) {
  for (QWebSocket* c : clients_) {
    if (frameBytes) c->setOutgoingFrameSize(frameBytes);
    c->sendTextMessage(text);
  }
}

void TestPanel::Socket::dropAll() {
  for (QWebSocket* c : clients_) {
    c->abort();
    c->deleteLater();
  }
  clients_.clear();
}

void TestPanel::reply(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(prefix_ + body.dump(), "application/json");
}

bool TestPanel::faulted(Server& s, const httplib::Request& req, httplib::Response& res) {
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

void TestPanel::install(Server& s, int index) {
  auto& on = s.server->on();
  on.Get("/api/v1/guest/comm/config", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (faulted(s, req, res)) return;
    replyData(res, locked(guestConfig_));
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
    Json data = locked(subscription_);
    if (data.is_null()) {
      data = Json{{"plan_id", 1}, {"plan", {{"name", "Basic"}}}, {"u", 0}, {"d", 0}, {"transfer_enable", 1000},
                  {"expired_at", nullptr}, {"token", kToken},
                  {"subscribe_url", (base(index) + QStringLiteral("/sub?token=") + QString::fromLatin1(kToken)).toStdString()}};
    }
    replyData(res, data);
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
    const Json data = locked(appVersion_);
    if (req.get_param_value("token") != kToken) {
      reply(res, 403, Json{{"message", "Invalid token"}});
      return;
    }
    replyData(res, data);
  });
  on.Get("/api/v1/veldra-release-notes", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (faulted(s, req, res)) return;
    replyData(res, locked(releaseNotes_));
  });
  on.Get("/api/v1/support-sync-lite/config", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (faulted(s, req, res)) return;
    const Json data = locked(supportConfig_);
    if (data.is_null()) {
      reply(res, 404, Json{{"message", "Not Found"}});
      return;
    }
    replyData(res, data);
  });
  on.Get("/api/v1/support-sync-lite/identity", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (faulted(s, req, res)) return;
    if (req.get_header_value("Authorization") != kAuthorization) {
      reply(res, 401, Json{{"message", "Unauthenticated"}});
      return;
    }
    const Json data = locked(supportIdentity_);
    replyData(res, data);
  });
  on.Get("/sub", [this, &s](const httplib::Request& req, httplib::Response& res) {
    if (faulted(s, req, res)) return;
    std::lock_guard lock(mutex_);
    res.status = 200;
    res.set_content(subscriptionBody_, "text/yaml");
  });
}

}  // namespace veldra::test
