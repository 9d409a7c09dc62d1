/*
 * Exercises the support inbox's requests over TLS against local servers, and its reading of
 * conversation lists directly on built JSON. Requests run as coroutine tasks, and a helper turns
 * the exception of a failed one into a value that can be compared. The failure kinds separate a
 * refused sign-in (expired), trouble worth calling temporary (network), an answer or argument that
 * breaks the rules (response) and a request that was called off (cancelled). Counters at the
 * service show whether a request was sent, and the inbox's own count of active requests must
 * return to zero.
 */
#include <gtest/gtest.h>

#include "base/clock.h"
#include "panel/zavedo_http.h"
#include "panel/zavedo_support_inbox.h"
#include "panel/zavedo_test_support_service.h"
#include "support/test_support.h"

namespace veldra {
namespace support_inbox_test {

using test::SupportFault;
using test::TestSupportService;
using Failure = ZAvedoSupportInboxFailure;

// The test authority is put into the trust policy because the local servers use certificates from
// it, which a general policy alone would not accept.
std::shared_ptr<ZAvedoHttpClient> trustingClient(const test::TestCa& ca) {
  return std::make_shared<ZAvedoHttpClient>(std::make_unique<ZAvedoPlainAdapter>(TrustPolicy::general({ca.caCertificate()}), QString()),
                                            ZAvedoHttpClient::Defaults{});
}

// Runs the task to its end and gives its failure kind, or nothing when it succeeded. Any other
// type of exception passes through and fails the test.
template <typename T>
std::optional<Failure> failureOf(QCoro::Task<T> task) {
  try {
    test::runSync(std::move(task));
  } catch (const ZAvedoSupportInboxException& e) {
    return e.failure();
  }
  return std::nullopt;
}

// Makes a task out of a completion that is already under way, so that `failureOf` can read its
// result. The completion is taken by value and so lives in the coroutine while it is awaited.
template <typename T>
QCoro::Task<T> awaitOf(Completion<T> c) {
  co_return co_await c.wait();
}

const QString kInbox = QString::fromLatin1(TestSupportService::kInbox);

TEST(ZAvedoSupportInboxTest, RequestsCarryTheTokenAndInboxAndRulesStopBadInputBeforeSending) {
  test::TestCa ca;
  TestSupportService service(ca);
  service.acceptVisitor("visitor-1");
  service.setConversations(TestSupportService::agentReply("Hello there, how can I help?"));
  ZAvedoSupportInbox inbox(trustingClient(ca));
  const QUrl origin(service.origin());

  test::runSync(inbox.verifyVisitor(origin, kInbox, QStringLiteral("visitor-1"), CancelToken()));
  EXPECT_EQ(service.lastAuthorization(), "Bearer visitor-1");
  EXPECT_EQ(service.lastInboxHeader(), TestSupportService::kInbox);
  // A bare trailing slash on the origin is accepted, whereas the "/chat" path in the table below
  // is not.
  const auto result = test::runSync(inbox.fetch(QUrl(service.origin() + "/"), kInbox, QStringLiteral("visitor-1"), CancelToken()));
  EXPECT_TRUE(result.unread);
  ASSERT_TRUE(result.preview);
  EXPECT_EQ((*result.preview)["text"], "Hello");
  EXPECT_EQ((*result.preview)["truncated"], true);
  EXPECT_EQ((*result.preview)["name"], "Ada Support");
  EXPECT_EQ((*result.preview)["key"], TestSupportService::kMessage);

  struct Case {
    const char* what;
    QUrl origin;
    QString inbox;
    QString token;
  };
  const std::vector<Case> bad{
      {"token with a space", origin, kInbox, QStringLiteral("a b")},
      {"token outside ASCII", origin, kInbox, QStringLiteral("tök")},
      {"token of 4097", origin, kInbox, QString(4097, QLatin1Char('t'))},
      {"empty token", origin, kInbox, QString()},
      {"origin with a path", QUrl(service.origin() + "/chat"), kInbox, QStringLiteral("visitor-1")},
      {"plain http", QUrl(QString(service.origin()).replace("https", "http")), kInbox, QStringLiteral("visitor-1")},
      {"inbox of 35", origin, kInbox.left(35), QStringLiteral("visitor-1")},
  };
  // Taken before the bad calls: an unchanged count afterwards shows that they were stopped
  // locally, since the failure kind alone could also come from an answer.
  const int before = service.hits("/api/v1/widget/chat/conversations");
  for (const auto& c : bad) {
    EXPECT_EQ(failureOf(inbox.fetch(c.origin, c.inbox, c.token, CancelToken())), Failure::response) << c.what;
  }
  EXPECT_EQ(service.hits("/api/v1/widget/chat/conversations"), before);
  EXPECT_EQ(inbox.activeRequests(), 0u);

  // A 4096-character token is allowed (the service refuses it as unknown).
  EXPECT_EQ(failureOf(inbox.fetch(origin, kInbox, QString(4096, QLatin1Char('t')), CancelToken())), Failure::expired);
}

TEST(ZAvedoSupportInboxTest, StatusesAndOversizedAnswersAreClassified) {
  test::TestCa ca;
  test::LocalServer server(ca);
  // Atomic because the handler runs on the server's threads while the test changes the values.
  std::atomic<int> status{200};
  std::atomic<int> mode{0};  // 0 status only, 1 big announced length, 2 growing chunked body
  server.on().Get("/api/v1/widget/chat/conversations", [&](const httplib::Request&, httplib::Response& res) {
    if (mode == 1) {
      res.status = 200;
      // 2 MiB is 2097152 bytes, so this body is one byte over it, and its length is announced in
      // the header.
      res.set_content(std::string(2097153, ' '), "application/json");
      return;
    }
    if (mode == 2) {
      res.status = 200;
      // The provider is called again after the handler has returned, so the running total lives on
      // the heap and is shared with it.
      auto sent = std::make_shared<size_t>(0);
      res.set_chunked_content_provider("application/octet-stream", [sent](size_t, httplib::DataSink& sink) {
        // No length is announced here, so the inbox has to count what arrives. The server stops by
        // itself after 34 chunks of 65536 bytes, 2228224 in all, which is past 2 MiB but still
        // finite.
        if (*sent > 2200000) return false;
        std::string chunk(65536, ' ');
        *sent += chunk.size();
        return sink.write(chunk.data(), chunk.size());
      });
      return;
    }
    res.status = status;
    // The redirect leads to an address where no answer is expected; the 302 itself has to be
    // reported as a response failure.
    if (status == 302) res.set_header("Location", "https://127.0.0.1:1/elsewhere");
    res.set_content("{\"status\":\"error\"}", "application/json");
  });
  server.start();
  ZAvedoSupportInbox inbox(trustingClient(ca));
  const QUrl origin(server.url(QString()));
  auto fetch = [&] { return failureOf(inbox.fetch(origin, kInbox, QStringLiteral("tok"), CancelToken())); };
  // 401 and 410 mean that the token is no longer good, 429 and the 5xx codes count as network
  // trouble, and the rest are response failures. The last row is a 200 whose body says "error", so
  // a good status alone is not enough.
  const std::vector<std::pair<int, Failure>> table{{302, Failure::response}, {401, Failure::expired}, {410, Failure::expired},
                                                   {429, Failure::network},  {503, Failure::network}, {500, Failure::network},
                                                   {404, Failure::response}, {200, Failure::response}};
  for (const auto& [s, expected] : table) {
    status = s;
    EXPECT_EQ(fetch(), expected) << s;
  }
  mode = 1;
  EXPECT_EQ(fetch(), Failure::response);
  mode = 2;
  EXPECT_EQ(fetch(), Failure::response);
  EXPECT_EQ(inbox.activeRequests(), 0u);
}

TEST(ZAvedoSupportInboxTest, CancellingTimingOutAndClosing) {
  test::TestCa ca;
  TestSupportService service(ca);
  service.acceptVisitor("visitor-1");
  service.setFault(SupportFault::slow);
  // Long enough that the answer is still outstanding when the test cancels, times out or closes.
  service.setSlowMs(3000);
  ZAvedoSupportInbox inbox(trustingClient(ca));
  const QUrl origin(service.origin());

  CancelToken token;
  auto task = inbox.fetch(origin, kInbox, QStringLiteral("visitor-1"), token);
  // Holding the running task as a completion lets the test act while the request is open and read
  // the outcome later.
  Completion<ZAvedoSupportInboxResult> done = Completion<ZAvedoSupportInboxResult>::from(std::move(task));
  // Waiting for the hit makes sure that the request is really in flight, so the cancel below
  // interrupts it and does not merely prevent it.
  ASSERT_TRUE(test::spinUntil([&] { return service.hits("/api/v1/widget/chat/conversations") == 1; }));
  token.cancel();
  ASSERT_TRUE(test::spinUntil([&] { return done.isDone(); }));
  EXPECT_EQ(failureOf(awaitOf(done)), Failure::cancelled);

  {
    // The block limits the fake clock to this part; the requests before and after it run on the
    // normal one.
    FakeClock clock;
    ScopedClock scoped(clock);
    Completion<ZAvedoSupportInboxResult> slow =
        Completion<ZAvedoSupportInboxResult>::from(inbox.fetch(origin, kInbox, QStringLiteral("visitor-1"), CancelToken()));
    ASSERT_TRUE(test::spinUntil([&] { return service.hits("/api/v1/widget/chat/conversations") == 2; }));
    // The limit is reached in one step. A timeout is reported as network trouble, unlike a cancel
    // by the caller.
    clock.advance(Millis(ZAvedoSupportInbox::kTimeoutMs));
    ASSERT_TRUE(test::spinUntil([&] { return slow.isDone(); }));
    EXPECT_EQ(failureOf(awaitOf(slow)), Failure::network);
  }

  Completion<ZAvedoSupportInboxResult> open =
      Completion<ZAvedoSupportInboxResult>::from(inbox.fetch(origin, kInbox, QStringLiteral("visitor-1"), CancelToken()));
  ASSERT_TRUE(test::spinUntil([&] { return service.hits("/api/v1/widget/chat/conversations") == 3; }));
  // Closing ends the open request as cancelled, though its own token was never cancelled, and
  // later calls fail the same way.
  inbox.close();
  ASSERT_TRUE(test::spinUntil([&] { return open.isDone(); }));
  EXPECT_EQ(failureOf(awaitOf(open)), Failure::cancelled);
  EXPECT_EQ(failureOf(inbox.verifyVisitor(origin, kInbox, QStringLiteral("visitor-1"), CancelToken())), Failure::cancelled);
  EXPECT_EQ(inbox.activeRequests(), 0u);
}

TEST(ZAvedoSupportInboxTest, ExchangeAndDismissal) {
  test::TestCa ca;
  TestSupportService service(ca);
  service.setIdentity("aa.bb.cc", "chat-session-1");
  ZAvedoSupportInbox inbox(trustingClient(ca));
  const QUrl origin(service.origin());
  EXPECT_EQ(test::runSync(inbox.exchangeIdentity(origin, kInbox, QStringLiteral("aa.bb.cc"), CancelToken())),
            QStringLiteral("chat-session-1"));
  EXPECT_EQ(service.lastAuthorization(), "");  // the identity travels in the body only
  // An identity the service does not know is refused like an outdated token.
  EXPECT_EQ(failureOf(inbox.exchangeIdentity(origin, kInbox, QStringLiteral("xx.yy.zz"), CancelToken())), Failure::expired);

  EXPECT_TRUE(test::runSync(inbox.dismissReplyPreview(origin, kInbox, QStringLiteral("chat-session-1"), CancelToken(),
                                                      QString::fromLatin1(TestSupportService::kConversation),
                                                      QString::fromLatin1(TestSupportService::kMessage))));
  ASSERT_EQ(service.dismissed().size(), 1u);
  EXPECT_EQ(service.dismissed()[0], std::string(TestSupportService::kConversation) + "/" + TestSupportService::kMessage);
  // The conversation id is checked for its form; a malformed one is a response failure.
  EXPECT_EQ(failureOf(inbox.dismissReplyPreview(origin, kInbox, QStringLiteral("chat-session-1"), CancelToken(),
                                                QStringLiteral("not-an-id"), QString::fromLatin1(TestSupportService::kMessage))),
            Failure::response);

  // An exchange answer that leaves out `is_visitor` is refused.
  test::LocalServer odd(ca);
  odd.on().Post("/api/v1/widget/chat/auth/exchange", [](const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    // The answer reports success and has a session token and a user, so the absent `is_visitor` is
    // the only thing left to refuse.
    res.set_content(R"({"status":"success","data":{"identity_provider":"support-sync","session_token":"s","user":{"user_id":3}}})",
                    "application/json");
  });
  odd.start();
  EXPECT_EQ(failureOf(inbox.exchangeIdentity(QUrl(odd.url(QString())), kInbox, QStringLiteral("aa.bb.cc"), CancelToken())),
            Failure::response);
}

// Builds one message as the service would send it. The empty last name and the relative avatar
// path are deliberate inputs for the checks of name and address below.
Json message(const std::string& uuid, const std::string& at, qint64 id, const std::string& text,
             const std::string& authorType = "agent") {
  return Json{{"uuid", uuid}, {"id", id}, {"created_at", at}, {"text_content", text},
              {"author", {{"type", authorType}, {"first_name", "Bo"}, {"last_name", ""}, {"avatar_url", "/a.png"}}}};
}

TEST(ZAvedoSupportInboxTest, ConversationsPickTheNewestAgentReply) {
  const QUrl origin(QStringLiteral("https://chat.example"));
  const std::string conv = TestSupportService::kConversation;
  const std::string m1 = "aaaaaaaa-0000-4000-8000-000000000001";
  const std::string m2 = "aaaaaaaa-0000-4000-8000-000000000002";
  auto answer = [](Json data) { return Json{{"status", "success"}, {"data", std::move(data)}}; };
  // The unread count is fixed at 2 whatever the number of messages passed in, so unread and
  // preview can differ.
  auto conversation = [&](Json messages, const std::string& uuid) {
    return Json{{"uuid", uuid}, {"unread_message_count", 2}, {"unread_messages", std::move(messages)}};
  };

  // Equal times: the larger id wins; the avatar resolves against the origin.
  auto r = ZAvedoSupportInbox::parseConversations(
      answer(Json::array({conversation(Json::array({message(m1, "2026-01-01T00:00:00Z", 9, "first"),
                                                    message(m2, "2026-01-01T00:00:00Z", 10, "second")}),
                                       conv)})),
      origin);
  ASSERT_TRUE(r.preview);
  EXPECT_EQ((*r.preview)["key"], m2);
  EXPECT_EQ((*r.preview)["avatar"], "https://chat.example/a.png");
  // The empty last name leaves no trailing space behind.
  EXPECT_EQ((*r.preview)["name"], "Bo");

  // An invalid conversation id still reports unread, without a preview.
  r = ZAvedoSupportInbox::parseConversations(
      answer(Json::array({conversation(Json::array({message(m1, "2026-01-01T00:00:00Z", 1, "hi")}), "nope")})), origin);
  EXPECT_TRUE(r.unread);
  EXPECT_FALSE(r.preview);

  // A visitor's own message never previews; an HTML-only body gives no text; an attachment does.
  Json html = message(m1, "2026-01-01T00:00:00Z", 1, "");
  // The plain text is empty and only the HTML body has content, which is not used as a substitute.
  html["content"] = "<b>bold</b>";
  Json file = html;
  file["attachments"] = Json::array({Json{{"name", "a.pdf"}}});
  // The visitor's message is the newer one, yet it is passed over; the agent's has neither text
  // nor attachment, so nothing is left to preview while the unread count still holds.
  r = ZAvedoSupportInbox::parseConversations(
      answer(Json::array({conversation(Json::array({message(m2, "2026-01-02T00:00:00Z", 1, "me", "contact"), html}), conv)})),
      origin);
  EXPECT_TRUE(r.unread);
  EXPECT_FALSE(r.preview);
  r = ZAvedoSupportInbox::parseConversations(answer(Json::array({conversation(Json::array({file}), conv)})), origin);
  ASSERT_TRUE(r.preview);
  EXPECT_EQ((*r.preview)["attachment"], true);
  EXPECT_EQ((*r.preview)["text"], "");

  // Grapheme clusters: five exactly is not truncated; a family emoji counts once.
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::vector<std::tuple<std::string, std::string, bool>> texts{
      {"abcde", "abcde", false}, {"abcdefghijk", "abcde", true}, {family + "abcd", family + "abcd", false},
      {"  a \n b  ", "a b", false}};
  // White space collapses before counting: "  a \n b  " becomes "a b", three characters, and is
  // not truncated although the raw text is longer than five.
  for (const auto& [in, out, truncated] : texts) {
    r = ZAvedoSupportInbox::parseConversations(
        answer(Json::array({conversation(Json::array({message(m1, "2026-01-01T00:00:00Z", 1, in)}), conv)})), origin);
    ASSERT_TRUE(r.preview) << in;
    EXPECT_EQ((*r.preview)["text"], out) << in;
    EXPECT_EQ((*r.preview)["truncated"], truncated) << in;
  }

  // No unread count: nothing; null data: the empty list; over 200: refused.
  r = ZAvedoSupportInbox::parseConversations(answer(Json::array({Json{{"uuid", conv}, {"unread_message_count", 0}}})), origin);
  EXPECT_FALSE(r.unread);
  EXPECT_FALSE(ZAvedoSupportInbox::parseConversations(answer(nullptr), origin).unread);
  // 201 conversations are refused as a whole with an exception; the list is not cut down to the
  // first 200.
  EXPECT_THROW(ZAvedoSupportInbox::parseConversations(answer(Json(Json::array_t(201, Json::object()))), origin),
               ZAvedoSupportInboxException);
}

}  // namespace support_inbox_test
}  // namespace veldra
