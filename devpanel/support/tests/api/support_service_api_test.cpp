// The development support service through its web chat API, as the chat frame and the
// program's inbox client speak it: visitors and signed identities, messages answered by the
// desk, unread counts and previews, the live channel, and refused requests.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "devpanel/support/support_service.h"
#include "net/net_test_support.h"

namespace {

using veldra::devpanel::Json;
using veldra::devpanel::SupportService;

// Upper bound for one wait on the live channel. A wait returns as soon as its condition holds, so
// only an event that never comes costs the full ten seconds.
constexpr auto kWait = std::chrono::seconds(10);

// The desk answers after 20 ms instead of 800. Pings come every 200 ms instead of 10 s, which puts
// many of them inside one kWait; the default interval would equal kWait and race with it.
SupportService::Options quickOptions() {
  SupportService::Options o;
  o.replyDelay = std::chrono::milliseconds(20);
  o.livePing = std::chrono::milliseconds(200);
  return o;
}

// Status 0 means that no HTTP response came at all, and json is then null.
struct Answer {
  int status = 0;
  Json json;
};

// Keeps only the port and no reference to the service, so it may outlive it. Its request methods
// are const and change nothing shared, which lets a LiveReader use it from its own thread.
class Chat {
 public:
  explicit Chat(SupportService& service) {
    const std::string origin = service.origin();
    port_ = std::stoi(origin.substr(origin.rfind(':') + 1));
  }
  // Every request gets a client and a connection of its own, so a live channel that stays open
  // does not hold up the others.
  std::unique_ptr<httplib::SSLClient> client() const {
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port_);
    // The server's certificate comes from the test's own CA, which this client is not told about;
    // with verification on, the handshake would fail.
    c->enable_server_certificate_verification(false);
    // The limit applies to each wait for data, not to the whole response, so the pings keep a long
    // live channel from timing out.
    c->set_read_timeout(10, 0);
    return c;
  }
  httplib::Headers headers(const std::string& token) const {
    httplib::Headers h{{"X-Libredesk-Inbox-ID", SupportService::kInbox}};
    // An empty token sends no Authorization header at all, as the visitor and exchange requests
    // and the "no token" case need.
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    return h;
  }
  Answer send(const std::string& method, const std::string& path, const std::string& token,
              const std::string& body = std::string(), httplib::Headers extra = {}) const {
    auto c = client();
    httplib::Headers h = headers(token);
    for (const auto& [k, v] : extra) {
      // Headers is a multimap, so emplace alone would add a second value beside the default.
      // Erasing first makes the "another inbox" case send the foreign id only.
      h.erase(k);
      h.emplace(k, v);
    }
    // Any method other than GET and DELETE is sent as a POST, and only a POST carries the body.
    httplib::Result r = method == "GET"      ? c->Get(path.c_str(), h)
                        : method == "DELETE" ? c->Delete(path.c_str(), h)
                                             : c->Post(path.c_str(), h, body, "application/json");
    if (!r) return {};
    // Parsing without exceptions turns a body that is not JSON into a discarded value, so a caller
    // that needs only the status can still read it.
    return {r->status, Json::parse(r->body, nullptr, false)};
  }
  Answer post(const std::string& path, const std::string& token, const Json& body) const {
    return send("POST", path, token, body.dump());
  }

 private:
  int port_ = 0;
};

// A reader of the live channel on a thread of its own; it keeps every event it got.
class LiveReader {
 public:
  LiveReader(const Chat& chat, const std::string& token) {
    // The token is copied because the argument may be a temporary that ends with the constructor
    // call. The chat is captured by reference and must outlive this reader, so tests declare it
    // first.
    thread_ = std::thread([this, &chat, token] {
      auto c = chat.client();
      std::string buffer;
      // Blocks this thread until the channel ends or the callback returns false. Data arrives in
      // pieces that need not match lines.
      c->Get("/api/v1/widget/chat/live", chat.headers(token), [&](const char* data, size_t n) {
        buffer.append(data, n);
        // Takes out every complete line and leaves the unfinished rest for the next piece. After
        // {"type":"pi and then ng"} with a newline and {"ty, one ping event is stored and {"ty
        // stays in the buffer.
        for (size_t end; (end = buffer.find('\n')) != std::string::npos; buffer.erase(0, end + 1)) {
          std::lock_guard lock(mutex_);
          events_.push_back(Json::parse(buffer.substr(0, end), nullptr, false));
          changed_.notify_all();
        }
        // Returning false cancels the request. The flag is looked at only when data arrives, so an
        // idle channel notices it at its next ping.
        return !quit_;
      });
      // Reached however the request ended, refused or cut off included. Setting the flag under the
      // lock keeps a waiting thread from missing the change.
      std::lock_guard lock(mutex_);
      ended_ = true;
      changed_.notify_all();
    });
    // Nothing sent before the channel is open reaches it: wait for its greeting (or its end).
    next("hello");
  }
  ~LiveReader() {
    // The join then lasts until the next data or the end of the channel, about 200 ms at most when
    // idle with quickOptions.
    quit_ = true;
    thread_.join();
  }
  // The first event of `type` after the `skip` earlier ones of that type; null when none came.
  Json next(const std::string& type, size_t skip = 0) {
    // Events are never consumed: each call searches the whole list from the start, so the same
    // event can be fetched again. With hello, message, ping, message stored, next("message", 1)
    // gives the last one.
    std::unique_lock lock(mutex_);
    Json found;
    changed_.wait_for(lock, kWait, [&] {
      // Counted anew each time the condition is checked, because every check walks the list from
      // its beginning.
      size_t seen = 0;
      for (const Json& e : events_) {
        if (e.is_object() && e.value("type", "") == type && seen++ == skip) {
          found = e;
          return true;
        }
      }
      // Comes after the search, so an event that arrived before the channel ended is still found.
      // An ended channel stops the wait at once with a null result.
      return ended_;
    });
    return found;
  }
  bool ended() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWait, [&] { return ended_; });
  }

 private:
  // Started in the constructor's body, when the mutex and the other members it uses already exist,
  // and joined in the destructor before they are destroyed.
  std::thread thread_;
  std::atomic<bool> quit_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Json> events_;
  bool ended_ = false;
};

const std::string kApi = "/api/v1/widget/chat";

// Null stands for an empty list. The status is checked here too, so a refused request is reported
// as a failure and not taken for an inbox without conversations.
Json firstConversation(const Chat& chat, const std::string& token) {
  const Answer list = chat.send("GET", kApi + "/conversations", token);
  EXPECT_EQ(list.status, 200);
  EXPECT_EQ(list.json.value("status", ""), "success");
  return list.json["data"].empty() ? Json() : list.json["data"][0];
}

TEST(SupportServiceApi, AVisitorsMessageIsAnsweredOnTheLiveChannelAndInTheInbox) {
  veldra::test::TestCa ca;
  SupportService service(ca.serverCert(), ca.serverKey(), quickOptions());
  Chat chat(service);

  const Answer visitor =
      chat.post(kApi + "/auth/visitor", "",
                {{"email", "ada@example.com"}, {"contact_custom_attributes", {{"zavedo_plan", "Pro"}}}});
  ASSERT_EQ(visitor.status, 200) << visitor.json.dump();
  const std::string session = visitor.json["data"].value("session_token", "");
  const std::string visitorToken = visitor.json["data"].value("visitor_token", "");
  ASSERT_FALSE(session.empty());
  ASSERT_NE(session, visitorToken);
  // Both tokens belong to the visitor: the inbox client checks the kept one before using it.
  for (const std::string& t : {session, visitorToken}) {
    const Answer me = chat.send("GET", kApi + "/auth/me", t);
    EXPECT_EQ(me.status, 200);
    EXPECT_EQ(me.json["data"]["is_visitor"], true);
  }

  // Opened before the first message is posted, as the channel carries only what is published while
  // it is open.
  LiveReader live(chat, session);
  ASSERT_FALSE(live.next("hello").is_null());
  const Answer opened = chat.post(kApi + "/conversations", session, {{"message", "Where is my <b>order</b>?"}});
  ASSERT_EQ(opened.status, 200) << opened.json.dump();
  const std::string conversation = opened.json["data"].value("uuid", "");
  ASSERT_EQ(opened.json["data"]["messages"].size(), 1u);
  EXPECT_EQ(opened.json["data"]["messages"][0]["author"]["type"], "contact");

  const std::string expected =
      "Thanks, ada! This is the development support desk: your message "
      "'Where is my <b>order</b>?' was received.";
  // The contact's own message is published too; the desk's reply follows.
  Json reply;
  // Index 0 is the contact's own message and index 1 the desk's reply; the third round is spare.
  for (size_t i = 0; i < 3 && reply.is_null(); ++i) {
    const Json e = live.next("message", i);
    ASSERT_FALSE(e.is_null()) << "no agent reply on the live channel";
    if (e["message"]["author"]["type"] == "agent") reply = e;
  }
  EXPECT_EQ(reply["message"]["text_content"], expected);
  EXPECT_EQ(reply["message"]["conversation_uuid"], conversation);
  EXPECT_EQ(reply["conversation"]["unread_message_count"], 1);

  // The inbox client's reading: one unread agent reply, the newest first.
  Json c = firstConversation(chat, session);
  EXPECT_EQ(c["uuid"], conversation);
  EXPECT_EQ(c["unread_message_count"], 1);
  EXPECT_EQ(c["notification_unread_message_count"], 1);
  ASSERT_EQ(c["unread_messages"].size(), 1u);
  EXPECT_EQ(c["unread_messages"][0]["text_content"], expected);
  EXPECT_EQ(c["unread_messages"][0]["author"]["type"], "agent");
  const std::string replyId = c["unread_messages"][0].value("uuid", "");

  // A dismissed preview no longer counts for notifications; read, nothing is unread.
  const Answer dismissed = chat.post(kApi + "/conversations/" + conversation + "/dismiss-reply-preview", session,
                                     {{"message_uuid", replyId}});
  EXPECT_EQ(dismissed.status, 200);
  EXPECT_EQ(dismissed.json["data"], true);
  c = firstConversation(chat, session);
  // Dismissing and reading are separate marks: the dismissal empties the notification count and
  // the preview list, while the total stays 1 until update-last-seen.
  EXPECT_EQ(c["unread_message_count"], 1);
  EXPECT_EQ(c["notification_unread_message_count"], 0);
  EXPECT_TRUE(c["unread_messages"].empty());
  EXPECT_EQ(
      chat.post(kApi + "/conversations/" + conversation + "/update-last-seen", session, Json::object()).status,
      200);
  EXPECT_EQ(firstConversation(chat, session)["unread_message_count"], 0);

  // A second message in the same conversation; the whole thread reads back in order.
  EXPECT_EQ(chat.post(kApi + "/conversations/" + conversation + "/messages", session, {{"message", "Thanks"}}).status,
            200);
  Json second;
  // Counting starts at the first message again, so the new reply is expected at index 3, after
  // contact, agent, contact. Comparing the text passes over the first reply.
  for (size_t i = 0; i < 6 && second.is_null(); ++i) {
    const Json e = live.next("message", i);
    ASSERT_FALSE(e.is_null());
    if (e["message"]["author"]["type"] == "agent" && e["message"]["text_content"] != expected) second = e;
  }
  // Read with the other token on purpose: both must reach the same contact's conversations.
  const Answer thread = chat.send("GET", kApi + "/conversations/" + conversation, visitorToken);
  ASSERT_EQ(thread.status, 200);
  std::vector<std::string> authors;
  for (const Json& m : thread.json["data"]["messages"]) authors.push_back(m["author"]["type"]);
  // This order is certain only because the test waited for each reply before going on.
  EXPECT_EQ(authors, (std::vector<std::string>{"contact", "agent", "contact", "agent"}));
}

TEST(SupportServiceApi, ASignedIdentityIsExchangedForItsAccountsSessionAndKeepsItsConversations) {
  veldra::test::TestCa ca;
  SupportService service(ca.serverCert(), ca.serverKey(), quickOptions());
  Chat chat(service);
  service.registerIdentity("aaa.bbb.ccc", "session-ada", "Ada Lovelace");

  // Sent without a bearer token, since the jwt in the body is what identifies the account. It must
  // be registered first; an unregistered one answers 401.
  const Answer exchanged = chat.send("POST", kApi + "/auth/exchange", "", Json{{"jwt", "aaa.bbb.ccc"}}.dump());
  ASSERT_EQ(exchanged.status, 200) << exchanged.json.dump();
  const Json& data = exchanged.json["data"];
  EXPECT_EQ(data["identity_provider"], "support-sync");
  EXPECT_EQ(data["session_token"], "session-ada");
  EXPECT_EQ(data["user"]["is_visitor"], false);
  EXPECT_GT(data["user"]["user_id"].get<int>(), 0);
  EXPECT_EQ(chat.send("GET", kApi + "/auth/me", "session-ada").json["data"]["is_visitor"], false);

  LiveReader live(chat, "session-ada");
  ASSERT_EQ(chat.post(kApi + "/conversations", "session-ada", {{"message", "Hello"}}).status, 200);
  Json reply;
  for (size_t i = 0; i < 3 && reply.is_null(); ++i) {
    const Json e = live.next("message", i);
    ASSERT_FALSE(e.is_null());
    if (e["message"]["author"]["type"] == "agent") reply = e;
  }
  EXPECT_EQ(reply["message"]["text_content"],
            "Thanks, Ada Lovelace! This is the development support desk: your message 'Hello' was received.");

  // The panel signs a fresh token for the same account later: the same contact, the same thread.
  service.registerIdentity("ddd.eee.fff", "session-ada", "Ada Lovelace");
  const Answer again = chat.send("POST", kApi + "/auth/exchange", "", Json{{"jwt", "ddd.eee.fff"}}.dump());
  EXPECT_EQ(again.json["data"]["user"]["user_id"], data["user"]["user_id"]);
  EXPECT_FALSE(firstConversation(chat, "session-ada").is_null());
  // Another account sees none of it.
  service.registerIdentity("ggg.hhh.iii", "session-bob", "Bob");
  ASSERT_EQ(chat.send("POST", kApi + "/auth/exchange", "", Json{{"jwt", "ggg.hhh.iii"}}.dump()).status, 200);
  EXPECT_TRUE(firstConversation(chat, "session-bob").is_null());
  // Another account's conversation answers 404, just like one that does not exist, so the answer
  // does not reveal that the id is in use.
  EXPECT_EQ(chat.send("GET", kApi + "/conversations/" + reply["message"].value("conversation_uuid", ""), "session-bob")
                .status,
            404);
}

TEST(SupportServiceApi, RefusedRequestsGetTheErrorEnvelopeAndTheServiceGoesOn) {
  veldra::test::TestCa ca;
  SupportService service(ca.serverCert(), ca.serverKey(), quickOptions());
  Chat chat(service);
  service.acceptSession("s1");
  const Answer opened = chat.post(kApi + "/conversations", "s1", {{"message", "Hi"}});
  ASSERT_EQ(opened.status, 200);
  const std::string conv = kApi + "/conversations/" + opened.json["data"].value("uuid", "");
  // Has the form of a real id, so these cases test the lookup and not the format.
  const std::string unknownConv = kApi + "/conversations/99999999-2222-4333-8444-555555555555";

  struct Case {
    const char* what;
    std::string method, path, token, body;
    int status;
    httplib::Headers extra = {};
  };
  // A body of the wrong shape or type answers 400, a well-formed message with an unacceptable text
  // 422. The limits are hit separately: 4001 characters exceed kMaxText but stay far below
  // kMaxBody, while a text of 65536 characters plus 14 bytes of JSON around it makes 65550 and
  // passes kMaxBody.
  const std::vector<Case> cases = {
      {"malformed JSON", "POST", kApi + "/auth/exchange", "", "{\"jwt\": ", 400},
      {"a body that is no object", "POST", kApi + "/auth/exchange", "", "[\"a.b.c\"]", 400},
      {"a missing jwt", "POST", kApi + "/auth/exchange", "", "{}", 400},
      {"a jwt of the wrong type", "POST", kApi + "/auth/exchange", "", "{\"jwt\": 5}", 400},
      {"an identity nobody registered", "POST", kApi + "/auth/exchange", "", "{\"jwt\": \"x.y.z\"}", 401},
      {"a visitor e-mail of the wrong type", "POST", kApi + "/auth/visitor", "", "{\"email\": 3}", 400},
      {"no token", "GET", kApi + "/conversations", "", "", 401},
      {"an unknown token", "GET", kApi + "/conversations", "nobody", "", 401},
      {"another inbox",
       "GET",
       kApi + "/conversations",
       "s1",
       "",
       401,
       {{"X-Libredesk-Inbox-ID", "00000000-0000-4000-8000-000000000000"}}},
      {"a missing message", "POST", kApi + "/conversations", "s1", "{}", 400},
      {"a message of the wrong type", "POST", kApi + "/conversations", "s1", "{\"message\": 7}", 400},
      {"a blank message", "POST", conv + "/messages", "s1", "{\"message\": \" \\n \"}", 422},
      {"a message over the text limit", "POST", conv + "/messages", "s1",
       Json{{"message", std::string(SupportService::kMaxText + 1, 'a')}}.dump(), 422},
      {"a body over the request limit", "POST", conv + "/messages", "s1",
       Json{{"message", std::string(SupportService::kMaxBody, 'a')}}.dump(), 413},
      {"a body over the server's limit", "POST", conv + "/messages", "s1",
       Json{{"message", std::string(SupportService::kMaxBody * 5, 'a')}}.dump(), 413},
      {"an unknown conversation", "GET", unknownConv, "s1", "", 404},
      {"a message to an unknown conversation", "POST", unknownConv + "/messages", "s1", "{\"message\": \"x\"}", 404},
      {"a dismissal without a message id", "POST", conv + "/dismiss-reply-preview", "s1", "{\"message_uuid\": 1}", 400},
      {"an unknown path", "GET", kApi + "/nothing/here", "s1", "", 404},
      {"an unknown method", "DELETE", kApi + "/conversations", "s1", "", 404},
      {"a path outside the API", "GET", "/nothing", "", "", 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer a = chat.send(c.method, c.path, c.token, c.body, c.extra);
    EXPECT_EQ(a.status, c.status);
    // The envelope is the same for every refusal, also for oversized bodies and for paths outside
    // the API.
    EXPECT_EQ(a.json.value("status", ""), "error") << a.json.dump();
    EXPECT_TRUE(a.json.contains("message") && a.json["message"].is_string());
  }
  // None of it stopped or changed the service: the one conversation still reads back whole.
  const Answer thread = chat.send("GET", conv, "s1");
  ASSERT_EQ(thread.status, 200);
  // Only the first message is checked, because the desk's delayed reply may or may not be in the
  // thread yet.
  EXPECT_EQ(thread.json["data"]["messages"][0]["text_content"], "Hi");
  // Both requests carry the accepted inbox header, so the differing answers come from inbox_id in
  // the query.
  EXPECT_EQ(chat.send("GET", "/widget?inbox_id=00000000-0000-4000-8000-000000000000", "").status, 404);
  EXPECT_EQ(chat.send("GET", std::string("/widget?inbox_id=") + SupportService::kInbox, "").status, 200);
}

TEST(SupportServiceApi, TheLiveChannelEndsWhenTheServiceStops) {
  veldra::test::TestCa ca;
  // Held by pointer so that the service can be destroyed while the chat and the open reader still
  // exist.
  auto service = std::make_unique<SupportService>(ca.serverCert(), ca.serverKey(), quickOptions());
  Chat chat(*service);
  service->acceptVisitor("v1");
  LiveReader live(chat, "v1");
  ASSERT_FALSE(live.next("hello").is_null());
  ASSERT_FALSE(live.next("ping").is_null()) << "an idle channel keeps telling it is there";
  EXPECT_EQ(service->liveReaders(), 1);
  service.reset();  // would hang here while a channel held the server
  EXPECT_TRUE(live.ended());
}

}  // namespace
