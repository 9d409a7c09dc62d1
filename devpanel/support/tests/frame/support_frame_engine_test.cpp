// The built-in chat frame in the real web engine, inside the program's host page: it starts a
// visitor, goes live, and the desk's answer to a message reaches the program as a reply preview
// without the message text ever being taken as markup.

#include <gtest/gtest.h>

#include <QUrl>

#include "panel/zavedo_support_rig.h"
#include "webview/support_web_engine.h"
#include "webview/webview_test_support.h"

namespace veldra {
namespace support_frame_engine_test {

using test::SupportRig;

test::EngineEnvironment& environment() {
  return test::engineEnvironment();
}
const bool kPrepared = (environment(), true);

// A message sent by the contact from elsewhere (another device), straight to the chat API.
int sendAs(const QString& origin, const std::string& token, const std::string& text) {
  const QUrl url(origin);
  httplib::SSLClient c("127.0.0.1", url.port());
  c.enable_server_certificate_verification(false);
  const httplib::Headers headers{{"X-Libredesk-Inbox-ID", test::TestSupportService::kInbox},
                                 {"Authorization", "Bearer " + token}};
  const auto r =
      c.Post("/api/v1/widget/chat/conversations", headers, Json{{"message", text}}.dump(), "application/json");
  return r ? r->status : 0;
}

TEST(SupportFrameEngineTest, TheBuiltInChatStartsAVisitorAndTheDesksReplyReachesThePreview) {
  SupportRig rig(environment().ca);
  auto controller = rig.make();
  auto engine = std::make_shared<WebEngineSupportEngine>();
  ZAvedoSupportPlatform platform = webEngineSupportPlatform(engine);
  platform.inboxClient = rig.inboxClient();
  ZAvedoLiveSupport client(*controller, platform);
  ZAvedoSupportPageHooks hooks;
  hooks.confirmExternal = [](QUrl) -> QCoro::Task<bool> { co_return false; };
  client.setPageHooks(hooks);

  client.open();
  ASSERT_TRUE(test::spinUntil([&] { return !client.loading() || client.failure(); }, 30000));
  ASSERT_FALSE(client.failure());
  // The frame made a visitor and handed its tokens to the program, which keeps them.
  const auto stored = [&] { return test::runSync(controller->store().readSupportTokens(rig.scope(*controller))); };
  ASSERT_TRUE(test::spinUntil([&] { return stored().has_value(); }, 10000));
  const std::string session = stored()->sessionToken().toStdString();
  EXPECT_FALSE(session.empty());
  EXPECT_FALSE(stored()->visitorToken().isEmpty());
  ASSERT_TRUE(test::spinUntil([&] { return client.connected(); }, 10000)) << "the live channel did not open";
  EXPECT_EQ(rig.service.liveReaders(), 1);

  // Closed, the kept page still listens: the desk's answer becomes the reply preview.
  client.close();
  ASSERT_EQ(sendAs(rig.service.origin(), session, "<img src=\"/report?markup=taken\">Hello"), 200);
  ASSERT_TRUE(test::spinUntil([&] { return client.preview().has_value(); }, 10000));
  EXPECT_EQ(client.preview()->name, QStringLiteral("Support Desk"));
  EXPECT_EQ(client.preview()->text, QStringLiteral("Thank"));
  EXPECT_TRUE(client.preview()->truncated);
  EXPECT_TRUE(client.unread());
  // The echoed markup was shown as text: no picture was asked for.
  test::spinUntil([] { return false; }, 300);
  EXPECT_EQ(rig.service.report("markup"), "");
  EXPECT_EQ(rig.service.hits("/widget"), 1);

  test::runSync(client.shutdown());
  test::spinUntil([] { return false; }, 200);
  engine->shutdown();
  test::spinUntil([] { return false; }, 100);
}

}  // namespace support_frame_engine_test
}  // namespace veldra
