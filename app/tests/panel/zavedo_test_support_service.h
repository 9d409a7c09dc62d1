#pragma once
// A local stand-in for the live-support chat service: one HTTPS server under a test
// certificate authority serving the web chat API the inbox client speaks (visitor check,
// identity exchange, conversations, reply-preview dismissal) and a small chat frame page
// that speaks the support page script's messages, with switchable faults.

#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "base/json.h"
#include "net/net_test_support.h"

namespace veldra::test {

// `badToken`: every authorised request answers 401.
enum class SupportFault { none, slow, down, badToken, serverError };

class TestSupportService {
 public:
  static constexpr const char* kInbox = "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0";
  static constexpr const char* kConversation = "11111111-2222-4333-8444-555555555555";
  static constexpr const char* kMessage = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";

  explicit TestSupportService(const TestCa& ca) : server_(std::make_unique<LocalServer>(ca)) {
    install();
    server_->start();
  }
  ~TestSupportService() { server_->stop(); }

  QString origin() const { return server_->url(QString()); }
  void setFault(SupportFault f) {
    if (f == SupportFault::down) server_->stop();
    fault_ = f;
  }
  void setSlowMs(int ms) { slowMs_ = ms; }
  // Tokens the service accepts as a visitor's, and session tokens it accepts for reading.
  void acceptVisitor(const std::string& token) {
    std::lock_guard lock(mutex_);
    visitors_.insert(token);
    sessions_.insert(token);
  }
  void acceptSession(const std::string& token) {
    std::lock_guard lock(mutex_);
    sessions_.insert(token);
  }
  void revoke(const std::string& token) {
    std::lock_guard lock(mutex_);
    sessions_.erase(token);
    visitors_.erase(token);
  }
  // The identity token the exchange accepts, and the session token it hands out for it.
  void setIdentity(std::string jwt, std::string sessionToken) {
    std::lock_guard lock(mutex_);
    jwt_ = std::move(jwt);
    exchanged_ = std::move(sessionToken);
  }
  // The `data` list of the conversations answer.
  void setConversations(Json data) {
    std::lock_guard lock(mutex_);
    conversations_ = std::move(data);
  }
  // One conversation with one unread agent reply.
  static Json agentReply(const std::string& text, const std::string& at = "2026-01-02T03:04:05Z",
                         const std::string& name = "Ada", const std::string& messageId = kMessage) {
    Json message{{"uuid", messageId},
                 {"id", 7},
                 {"created_at", at},
                 {"text_content", text},
                 {"content_type", "text"},
                 {"author", {{"type", "agent"}, {"first_name", name}, {"last_name", "Support"}, {"avatar_url", nullptr}}}};
    return Json::array({Json{{"uuid", kConversation}, {"unread_message_count", 1}, {"unread_messages", Json::array({message})}}});
  }
  int hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
  }
  std::string lastAuthorization() const {
    std::lock_guard lock(mutex_);
    return lastAuthorization_;
  }
  std::string lastInboxHeader() const {
    std::lock_guard lock(mutex_);
    return lastInbox_;
  }
  std::vector<std::string> dismissed() const {
    std::lock_guard lock(mutex_);
    return dismissed_;
  }
  // What the frame page reported at "/report?name=value".
  std::string report(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = reports_.find(name);
    return it == reports_.end() ? std::string() : it->second;
  }
  // The chat frame page served at "/widget".
  void setFramePage(std::string html) {
    std::lock_guard lock(mutex_);
    framePage_ = std::move(html);
  }
  // While held, a request for the chat frame is counted and then left unanswered (a service
  // that accepts the connection and never replies); releasing lets held requests answer.
  void holdFrame(bool held) { frameHeld_ = held; }
  // The requests held so far answer (late); later ones are held again.
  void answerHeldFrames() { ++frameRound_; }
  // The PNG served at "/picture.png" (a 1×1 picture by default).
  void setPicture(std::string png) {
    std::lock_guard lock(mutex_);
    picture_ = std::move(png);
  }

 private:
  static std::string onePixelPng() {
    static const unsigned char png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                                        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                                        0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
                                        0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
                                        0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char*>(png), sizeof(png));
  }
  static void reply(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
  }
  // Counts the request and applies the fault; true when the fault answered.
  bool faulted(const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(mutex_);
      ++hits_[req.path];
      lastAuthorization_ = req.get_header_value("Authorization");
      lastInbox_ = req.get_header_value("X-Libredesk-Inbox-ID");
    }
    switch (fault_.load()) {
      case SupportFault::slow:
        for (int waited = 0; waited < slowMs_ && !server_->released(); waited += 5) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
      case SupportFault::badToken:
        if (req.has_header("Authorization")) {
          reply(res, 401, Json{{"status", "error"}});
          return true;
        }
        return false;
      case SupportFault::serverError:
        reply(res, 503, Json{{"status", "error"}});
        return true;
      default:
        return false;
    }
  }
  std::string bearer(const httplib::Request& req) const {
    const std::string h = req.get_header_value("Authorization");
    return h.rfind("Bearer ", 0) == 0 ? h.substr(7) : std::string();
  }
  bool inboxOk(const httplib::Request& req) const { return req.get_header_value("X-Libredesk-Inbox-ID") == kInbox; }

  void install() {
    auto& on = server_->on();
    on.Get("/api/v1/widget/chat/auth/me", [this](const httplib::Request& req, httplib::Response& res) {
      if (faulted(req, res)) return;
      std::lock_guard lock(mutex_);
      if (!inboxOk(req) || !sessions_.count(bearer(req))) return reply(res, 401, Json{{"status", "error"}});
      reply(res, 200, Json{{"status", "success"}, {"data", {{"is_visitor", visitors_.count(bearer(req)) > 0}}}});
    });
    on.Post("/api/v1/widget/chat/auth/exchange", [this](const httplib::Request& req, httplib::Response& res) {
      if (faulted(req, res)) return;
      const Json body = Json::parse(req.body, nullptr, false);
      std::lock_guard lock(mutex_);
      if (!inboxOk(req) || !body.is_object() || body.value("jwt", "") != jwt_ || jwt_.empty()) {
        return reply(res, 401, Json{{"status", "error"}});
      }
      sessions_.insert(exchanged_);
      reply(res, 200,
            Json{{"status", "success"},
                 {"data",
                  {{"identity_provider", "support-sync"},
                   {"session_token", exchanged_},
                   {"user", {{"user_id", 42}, {"is_visitor", false}}}}}});
    });
    on.Get("/api/v1/widget/chat/conversations", [this](const httplib::Request& req, httplib::Response& res) {
      if (faulted(req, res)) return;
      std::lock_guard lock(mutex_);
      if (!inboxOk(req) || !sessions_.count(bearer(req))) return reply(res, 401, Json{{"status", "error"}});
      reply(res, 200, Json{{"status", "success"}, {"data", conversations_}});
    });
    on.Post(R"(/api/v1/widget/chat/conversations/([0-9a-f-]+)/dismiss-reply-preview)",
            [this](const httplib::Request& req, httplib::Response& res) {
              if (faulted(req, res)) return;
              const Json body = Json::parse(req.body, nullptr, false);
              std::lock_guard lock(mutex_);
              if (!inboxOk(req) || !sessions_.count(bearer(req))) return reply(res, 401, Json{{"status", "error"}});
              dismissed_.push_back(std::string(req.matches[1]) + "/" + body.value("message_uuid", ""));
              reply(res, 200, Json{{"status", "success"}, {"data", true}});
            });
    on.Get("/widget", [this](const httplib::Request& req, httplib::Response& res) {
      if (faulted(req, res)) return;
      const int round = frameRound_;
      while (frameHeld_ && round == frameRound_ && !server_->released()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::lock_guard lock(mutex_);
      res.status = 200;
      res.set_header("Cache-Control", "no-store");
      res.set_content(framePage_, "text/html; charset=utf-8");
    });
    on.Get("/report", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        for (const auto& [k, v] : req.params) reports_[k] = v;
      }
      res.status = 204;
    });
    on.Get("/picture.png", [this](const httplib::Request& req, httplib::Response& res) {
      if (faulted(req, res)) return;
      std::lock_guard lock(mutex_);
      res.status = 200;
      res.set_content(picture_, "image/png");
    });
    on.Get("/file.txt", [this](const httplib::Request& req, httplib::Response& res) {
      if (faulted(req, res)) return;
      res.status = 200;
      res.set_header("Content-Disposition", "attachment; filename=\"file.txt\"");
      res.set_content("transcript", "application/octet-stream");
    });
  }

  std::unique_ptr<LocalServer> server_;
  std::atomic<SupportFault> fault_{SupportFault::none};
  std::atomic<int> slowMs_{20000};
  mutable std::mutex mutex_;
  std::map<std::string, int> hits_;
  std::string lastAuthorization_;
  std::string lastInbox_;
  std::set<std::string> visitors_;
  std::set<std::string> sessions_;
  std::string jwt_;
  std::string exchanged_;
  Json conversations_ = Json::array();
  std::vector<std::string> dismissed_;
  std::map<std::string, std::string> reports_;
  std::string framePage_ = "<!doctype html><title>chat</title>";
  std::atomic<bool> frameHeld_{false};
  std::atomic<int> frameRound_{0};
  std::string picture_ = onePixelPng();
};

}  // namespace veldra::test
