#pragma once
// The development support service: a local stand-in for the live-support chat. It serves the
// web chat API under "/api/v1/widget/chat/" (visitors, identity exchange, conversations,
// messages, reply-preview dismissal, a live channel), the chat frame page "/widget" that the
// program's host page loads, and answers every message a user sends with a reply of its own
// desk. It runs either on an HTTPS server of its own (tests) or on the development panel's
// server beside the panel API. Test hooks (faults, hit counters, a replaceable frame page)
// are part of it, so that the tests and the program share one service.

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "devpanel/devpanel_json.h"

namespace veldra::devpanel {

// `unauthorized`: every request with an Authorization header answers 401. `down`: the own server
// stops; on a shared server every support request answers 503.
enum class SupportFault { none, slow, down, unauthorized, serverError };

class SupportService {
 public:
  static constexpr const char* kInbox = "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0";
  static constexpr const char* kConversation = "11111111-2222-4333-8444-555555555555";
  static constexpr const char* kMessage = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";
  // Request bodies above this answer 413: a chat message or an exchange is small.
  static constexpr std::size_t kMaxBody = 64 * 1024;
  // Longer message texts answer 422.
  static constexpr std::size_t kMaxText = 4000;

  struct Options {
    std::string inboxId = kInbox;
    // How long the desk "types" before its reply.
    std::chrono::milliseconds replyDelay{800};
    // The idle live channel sends a keep-alive line this often (so a gone reader is noticed).
    std::chrono::milliseconds livePing{10000};
    // Keeps the last request's Authorization header for `lastAuthorization` (tests only: it is
    // a credential).
    bool recordAuthorization = false;
  };
  // Open live channels, per contact and in all: each holds a server worker while it is open.
  static constexpr int kLivePerContact = 4;
  static constexpr int kLiveChannels = 32;
  // Visitors kept (the oldest is forgotten for a new one), and the size of what each brings.
  static constexpr std::size_t kMaxVisitors = 1000;
  static constexpr std::size_t kMaxAttributes = 4096;
  // Distinct paths counted, dismissals, identities and frame reports remembered.
  static constexpr std::size_t kRecorded = 1024;

  // On an HTTPS server of its own on 127.0.0.1 with an ephemeral port, started at once.
  SupportService(X509* cert, EVP_PKEY* key, Options options);
  // Routes only: `install` puts them on the program's server.
  explicit SupportService(Options options);
  ~SupportService();
  SupportService(const SupportService&) = delete;
  SupportService& operator=(const SupportService&) = delete;

  // Adds the support routes to `server`. Call `shutdown` before stopping that server: open
  // live channels hold a server thread each until then.
  void install(httplib::Server& server);
  // Ends the live channels and the reply worker; requests answer 503 afterwards.
  void shutdown();

  // The own server's origin ("https://127.0.0.1:PORT"); empty on a shared server.
  std::string origin() const;
  const std::string& inboxId() const { return options_.inboxId; }

  // An identity the exchange accepts: the panel signs `jwt` for a signed-in account; the
  // exchange hands out `sessionToken`, which names the account's contact (give one account
  // the same session token every time, and its conversations stay together).
  void registerIdentity(const std::string& jwt, const std::string& sessionToken, const std::string& displayName);

  // Test hooks.
  void setFault(SupportFault f);
  void setSlowMs(int ms) { slowMs_ = ms; }
  // A token the service accepts as a visitor's (and for reading), or as a signed-in contact's.
  void acceptVisitor(const std::string& token);
  void acceptSession(const std::string& token);
  // The one identity the exchange accepts (every other is forgotten).
  void setIdentity(std::string jwt, std::string sessionToken);
  // Replaces the `data` list of every conversations answer.
  void setConversations(Json data);
  // One conversation with one unread agent reply, in the conversations answer's form.
  static Json agentReply(const std::string& text, const std::string& at = "2026-01-02T03:04:05Z",
                                const std::string& name = "Ada", const std::string& messageId = kMessage);
  int hits(const std::string& path) const;
  std::string lastAuthorization() const;
  std::string lastInboxHeader() const;
  // "conversation/message" of every dismissal, oldest first.
  std::vector<std::string> dismissed() const;
  // The texts of every message of `agent`s (the desk's) or of contacts, oldest first.
  std::vector<std::string> messageTexts(bool agent) const;
  // What a frame page reported at "/report?name=value".
  std::string report(const std::string& name) const;
  // Replaces the chat frame page served at "/widget".
  void setFramePage(std::string html);
  // While held, a request for the chat frame is counted and then left unanswered (a service
  // that accepts the connection and never replies); releasing lets held requests answer.
  void holdFrame(bool held) { frameHeld_ = held; }
  // The requests held so far answer (late); later ones are held again.
  void answerHeldFrames() { ++frameRound_; }
  // The PNG served at "/picture.png" (a 1×1 picture by default).
  void setPicture(std::string png);
  // Open live channels.
  int liveReaders() const;

 private:
  struct Message {
    std::int64_t id = 0;
    std::string uuid;
    std::string conversation;
    bool agent = false;
    std::string text;
    std::string createdAt;
  };
  struct Conversation {
    std::string uuid;
    std::int64_t contact = 0;
    std::string createdAt;
    std::vector<Message> messages;
    // Agent messages up to this id are read (last seen) or their preview was dismissed.
    std::int64_t seenUpTo = 0;
    std::int64_t dismissedUpTo = 0;
  };
  struct Contact {
    std::int64_t id = 0;
    bool visitor = true;
    std::string name;
    std::string email;
    Json attributes = Json::object();
  };
  struct Identity {
    std::string sessionToken;
    std::string name;
  };
  struct LiveReader {
    std::int64_t contact = 0;
    std::vector<std::string> lines;
  };
  struct PendingReply {
    std::chrono::steady_clock::time_point due;
    std::string conversation;
    std::string text;
  };
  using Req = httplib::Request;
  using Res = httplib::Response;

  void startWorker();
  bool faulted(const Req& req, Res& res);
  // The contact of the request's bearer token, or 0 (answered 401) when the inbox header or
  // the token is not accepted. Call with the lock held.
  std::int64_t authorised(const Req& req, Res& res);
  std::optional<Json> body(const Req& req, Res& res) const;
  std::int64_t contactFor(const std::string& token, bool visitor, const std::string& name);
  // Forgets the oldest visitor with its tokens and conversations (under the lock).
  void forgetOldestVisitor();
  std::string newToken();
  std::string newUuid();
  Conversation* conversationOf(std::int64_t contact, const std::string& uuid);
  Message& addMessage(Conversation& c, bool agent, std::string text);
  Json messageJson(const Message& m) const;
  Json conversationJson(const Conversation& c, bool withMessages) const;
  void publish(std::int64_t contact, const Json& event);
  // Adds a message, sends it down the contact's live channels and, for the contact's own,
  // queues the desk's answer; gives the message's answer form.
  Json say(Conversation& c, bool agent, const std::string& text);
  void queueReply(const Conversation& c, const std::string& text);
  void replyWorker();
  void stream(const Req& req, Res& res, std::int64_t contact);

  Options options_;
  std::unique_ptr<httplib::Server> own_;
  std::thread ownThread_;
  int ownPort_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<SupportFault> fault_{SupportFault::none};
  std::atomic<int> slowMs_{20000};
  std::atomic<bool> frameHeld_{false};
  std::atomic<int> frameRound_{0};

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::thread worker_;
  std::vector<PendingReply> pending_;
  std::map<std::string, int> hits_;
  std::string lastAuthorization_;
  std::string lastInbox_;
  std::map<std::string, std::int64_t> tokens_;  // bearer token → contact
  std::map<std::int64_t, Contact> contacts_;
  std::map<std::string, Identity> identities_;  // jwt → identity
  std::map<std::string, Conversation> conversations_;
  std::optional<Json> conversationsOverride_;
  std::deque<std::string> dismissed_;
  std::deque<std::string> identityOrder_;  // jwts of identities_, oldest first
  std::map<std::string, std::string> reports_;
  std::vector<std::shared_ptr<LiveReader>> readers_;
  std::string framePage_;
  std::string picture_;
  std::int64_t nextContact_ = 1;
  std::size_t visitors_ = 0;
  std::int64_t nextMessage_ = 1;
};

}  // namespace veldra::devpanel
