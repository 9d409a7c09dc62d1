#include <gtest/gtest.h>

#include "panel/zavedo_support_rig.h"
#include "panel/zavedo_support_session.h"

namespace veldra {
namespace support_session_test {

using test::SupportRig;
using test::TestSupportService;

// The task's result is dropped, so nullopt means it succeeded. Only ZAvedoException is turned into
// a value; any other exception leaves the helper and fails the test.
template <typename T>
std::optional<ZAvedoFailure> failureOf(QCoro::Task<T> task) {
  try {
    test::runSync(std::move(task));
  } catch (const ZAvedoException& e) {
    return e.failure();
  }
  return std::nullopt;
}

TEST(ZAvedoSupportSessionTest, SettingsComeFromTheExtensionsOrTheBuiltInDefaults) {
  ZAvedoConfig config;
  auto s = ZAvedoSupportSession::settingsOf(config);
  EXPECT_TRUE(s.isEnabled());
  EXPECT_EQ(s.timezone, Json("Asia/Shanghai"));
  EXPECT_EQ(s.inboxId, Json(zavedoDefaultSupportInbox().toStdString()));

  // With both addresses present, supportApi wins over the baseURL inside liveSupport. The missing
  // timezone still takes its default, so defaults apply per field and not only when the whole
  // object is absent.
  config.extensions["liveSupport"] = Json{{"baseURL", "https://a.example"}, {"enabled", false}, {"inboxID", "x"}};
  config.extensions["supportApi"] = "https://b.example";
  s = ZAvedoSupportSession::settingsOf(config);
  EXPECT_TRUE(s.isDisabled());
  EXPECT_EQ(s.baseUrl, Json("https://b.example"));
  EXPECT_EQ(s.timezone, Json("Asia/Shanghai"));

  // A value of the wrong type is not treated as a missing one: support is not enabled, and even
  // the supportApi left from the step above gives no base address.
  config.extensions["liveSupport"] = "on";
  s = ZAvedoSupportSession::settingsOf(config);
  EXPECT_FALSE(s.isEnabled());
  EXPECT_FALSE(s.baseUrl);
}

TEST(ZAvedoSupportSessionTest, EndpointRulesDecideWhetherAPageCanLoad) {
  SupportRig rig;
  const std::string origin = rig.service.origin().toStdString();
  const std::string inbox = TestSupportService::kInbox;
  struct Case {
    const char* what;
    Json live;
    bool loads;
  };
  // The accepted rows show that a lone slash after the origin, an inbox in capitals and a missing
  // timezone are fine. In the others one value breaks a rule: the address must be a bare origin
  // other than the panel's, the inbox may not be a character short or long, and enabled must be a
  // real boolean.
  const std::vector<Case> table{
      {"stand-in", Json{{"baseURL", origin}, {"inboxID", inbox}, {"timezone", "Europe/Berlin"}}, true},
      {"slash path", Json{{"baseURL", origin + "/"}, {"inboxID", inbox}}, true},
      {"inbox in capitals", Json{{"baseURL", origin}, {"inboxID", QString::fromStdString(inbox).toUpper().toStdString()}}, true},
      {"path", Json{{"baseURL", origin + "/chat"}, {"inboxID", inbox}}, false},
      {"query", Json{{"baseURL", origin + "/?a=1"}, {"inboxID", inbox}}, false},
      {"panel origin", Json{{"baseURL", rig.panel.base(0).toStdString()}, {"inboxID", inbox}}, false},
      {"inbox of 35", Json{{"baseURL", origin}, {"inboxID", inbox.substr(1)}}, false},
      {"inbox of 37", Json{{"baseURL", origin}, {"inboxID", inbox + "0"}}, false},
      {"timezone with a space", Json{{"baseURL", origin}, {"inboxID", inbox}, {"timezone", "Europe/ Berlin"}}, false},
      {"disabled", Json{{"baseURL", origin}, {"inboxID", inbox}, {"enabled", false}}, false},
      {"enabled as text", Json{{"baseURL", origin}, {"inboxID", inbox}, {"enabled", "true"}}, false},
  };
  for (const auto& c : table) {
    // Each row replaces the whole liveSupport object, so no field carries over from the row
    // before. The controller is made afterwards to pick it up.
    rig.config.extensions["liveSupport"] = c.live;
    auto controller = rig.make();
    ZAvedoSupportSession session(*controller);
    const auto failure = failureOf(session.load());
    EXPECT_EQ(!failure, c.loads) << c.what;
    // Disabled support fails with the same kind as a malformed setting, so the failure alone does
    // not tell them apart.
    if (failure) EXPECT_EQ(*failure, ZAvedoFailure::response) << c.what;
  }
}

TEST(ZAvedoSupportSessionTest, VisitorProfileTexts) {
  // Units step by 1024 and start at KB, so 1536 gives 1536 / 1024 = 1.50 KB. The largest qint64 is
  // just under 8 * 2^60 and rounds up to 8.00 EB, which checks that the top of the range does not
  // overflow.
  const std::vector<std::pair<qint64, QString>> traffic{
      {0, "0.00 KB"}, {1536, "1.50 KB"}, {1048576, "1.00 MB"}, {1073741824LL * 5, "5.00 GB"}, {std::numeric_limits<qint64>::max(), "8.00 EB"}};
  for (const auto& [bytes, text] : traffic) EXPECT_EQ(zavedoSupportTraffic(bytes), text) << bytes;

  EXPECT_EQ(zavedoSupportPlanName(std::nullopt), "--");
  // Control characters do not count as a name, so a text made only of them falls back to the same
  // dashes as no name. The next case shows an inner tab becoming a space and the outer spaces
  // being trimmed.
  EXPECT_EQ(zavedoSupportPlanName(QStringLiteral("\x01\x02\x7f")), "--");
  EXPECT_EQ(zavedoSupportPlanName(QStringLiteral(" Pro\tPlan ")), "Pro Plan");
  const QString wide = QString(300, QChar(0x4e2d));  // three UTF-8 bytes each
  const QString cut = zavedoSupportPlanName(wide);
  // The limit is in UTF-8 bytes, not characters: 85 * 3 = 255 fits in 256, while an 86th character
  // would need 258. The cut falls between characters, never inside one.
  EXPECT_EQ(cut.size(), 85);
  EXPECT_LE(cut.toUtf8().size(), 256);

  ZAvedoSubscription s;
  s.upload = 1024;
  s.download = 1024;
  s.transferEnable = 1048576;
  s.planName = QStringLiteral("Basic");
  s.expiresAt = QDateTime(QDate(2025, 1, 31), QTime(16, 0), Qt::UTC);
  const auto p = zavedoSupportProfile(QStringLiteral("a@b.example"), s);
  // Used traffic is upload plus download: 1024 + 1024 = 2048 bytes, or 2.00 KB.
  EXPECT_EQ(p.attributes.at("zavedo_used_traffic"), "2.00 KB");
  EXPECT_EQ(p.attributes.at("zavedo_total_traffic"), "1.00 MB");
  EXPECT_EQ(p.attributes.at("zavedo_expires_at"), "2025-01-31T16:00:00.000Z");
  s.expiresAt.reset();
  // A plan without an expiry keeps the attribute and fills it with dashes instead of leaving it
  // out.
  EXPECT_EQ(zavedoSupportProfile(QStringLiteral("a@b.example"), s).attributes.at("zavedo_expires_at"), "--");
}

TEST(ZAvedoSupportSessionTest, SignedIdentityFollowsThePanelAnswer) {
  SupportRig rig;
  const std::string origin = rig.service.origin().toStdString();
  const std::string inbox = TestSupportService::kInbox;
  struct Case {
    const char* what;
    Json sync;  // null: 404
    std::optional<bool> isSigned;  // none: fails with response
  };
  const std::vector<Case> table{
      {"no sync offered", Json(), false},
      {"no member", Json{{"baseURL", origin}}, false},
      {"disabled", Json{{"identityEnabled", false}}, false},
      {"same inbox in capitals",
       Json{{"identityEnabled", true}, {"baseURL", origin}, {"inboxID", QString::fromStdString(inbox).toUpper().toStdString()}}, true},
      {"other origin", Json{{"identityEnabled", true}, {"baseURL", "https://elsewhere.example"}, {"inboxID", inbox}}, std::nullopt},
      {"other inbox", Json{{"identityEnabled", true}, {"baseURL", origin}, {"inboxID", "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f1"}},
       std::nullopt},
      {"truthy text", Json{{"identityEnabled", "yes"}, {"baseURL", origin}, {"inboxID", inbox}}, std::nullopt},
  };
  for (const auto& c : table) {
    // Set before the load, which is what asks for it. The second document is the answer that
    // carries the identity token.
    rig.panel.setSupportSync(c.sync, Json{{"jwt", "aa.bb.cc"}});
    auto controller = rig.make();
    ZAvedoSupportSession session(*controller);
    try {
      const auto payload = test::runSync(session.load());
      // This tests that the optional holds a value, not that the value is true, so unsigned rows
      // pass here. Rows with nullopt must have thrown before this point.
      ASSERT_TRUE(c.isSigned) << c.what;
      EXPECT_EQ(payload.isSigned, *c.isSigned) << c.what;
      // The two ways of naming the visitor exclude each other: a signed payload has an empty
      // profile, an unsigned one carries the profile.
      EXPECT_EQ(payload.profile.empty(), *c.isSigned) << c.what;
      if (*c.isSigned) EXPECT_EQ(test::runSync(session.issueIdentity()), "aa.bb.cc");
    } catch (const ZAvedoException& e) {
      EXPECT_FALSE(c.isSigned) << c.what;
      EXPECT_EQ(e.failure(), ZAvedoFailure::response) << c.what;
    }
  }
  // A malformed identity token is refused.
  rig.panel.setSupportSync(Json{{"identityEnabled", true}, {"baseURL", origin}, {"inboxID", inbox}}, Json{{"jwt", "aa.bb"}});
  auto controller = rig.make();
  ZAvedoSupportSession session(*controller);
  // This load succeeds because the sync answer is valid. The token with two parts instead of three
  // is refused only when issueIdentity asks for it.
  test::runSync(session.load());
  EXPECT_EQ(failureOf(session.issueIdentity()), ZAvedoFailure::response);
  // Signed tokens never carry a session token.
  EXPECT_EQ(failureOf(session.saveTokens(ZAvedoSupportTokens(QStringLiteral("v"), QStringLiteral("s"), true))), ZAvedoFailure::response);
  // The refused save must leave nothing behind in the store.
  EXPECT_EQ(test::runSync(controller->store().readSupportTokens(rig.scope(*controller))), std::nullopt);
}

TEST(ZAvedoSupportSessionTest, RestoreNeedsAStoredConversationAndTheInboxUsesTheStoredToken) {
  SupportRig rig;
  auto controller = rig.make();
  {
    ZAvedoSupportSession session(*controller);
    // Without stored tokens there is nothing to restore, yet the inbox read below still gives an
    // access, unsigned and with an empty token.
    EXPECT_EQ(test::runSync(session.restore()), std::nullopt);
    const auto access = test::runSync(session.readInbox(std::nullopt));
    ASSERT_TRUE(access);
    EXPECT_FALSE(access->isSigned);
    EXPECT_EQ(access->token, "");
    test::runSync(session.load());
    test::runSync(session.saveTokens(ZAvedoSupportTokens(QStringLiteral("visitor-1"), QStringLiteral("session-1"))));
  }
  ZAvedoSupportSession session(*controller);
  // The session that saved the tokens is gone, so they can only reach this one through the
  // controller it shares with it.
  const auto payload = test::runSync(session.restore());
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->profile.email, "user@example.com");
  EXPECT_EQ(payload->profile.attributes.at("zavedo_plan"), "Basic");
  EXPECT_EQ(payload->hostUri.path(), "/veldra-support/");
  ASSERT_TRUE(payload->tokens);
  EXPECT_EQ(payload->tokens->sessionToken(), "session-1");
  const auto access = test::runSync(session.readInbox(false));
  EXPECT_EQ(access->token, "session-1");

  // A confirmed visitor token becomes the session token, unless someone stored others meanwhile.
  test::runSync(controller->store().writeSupportTokens(rig.scope(*controller), ZAvedoSupportTokens(QStringLiteral("visitor-2"), QString())));
  // The store was written behind the session's back, with an empty session token. The read picks
  // that up and falls back to the visitor token.
  const auto second = test::runSync(session.readInbox(false));
  EXPECT_EQ(second->token, "visitor-2");
  test::runSync(session.saveInboxToken(QStringLiteral("visitor-2"), second->tokens, [] { return true; }));
  EXPECT_EQ(test::runSync(controller->store().readSupportTokens(rig.scope(*controller)))->sessionToken(), "visitor-2");
  // second->tokens was read before the save above and still has the empty session token, so it no
  // longer matches the store and the save is refused.
  EXPECT_EQ(failureOf(session.saveInboxToken(QStringLiteral("other"), second->tokens, [] { return true; })), ZAvedoFailure::response);
}

TEST(ZAvedoSupportSessionTest, SigningOutDuringALoadFailsItAsUnauthorized) {
  SupportRig rig;
  auto controller = rig.make();
  // Set after rig.make(), so that signing in is not slowed. The delay keeps the load waiting on
  // server 0 while logout runs.
  rig.panel.setDelayMs(0, 400);
  ZAvedoSupportSession session(*controller);
  Completion<ZAvedoSupportPayload> load = Completion<ZAvedoSupportPayload>::from(session.load());
  test::runSync(controller->logout());
  ASSERT_TRUE(test::spinUntil([&] { return load.isDone(); }));
  EXPECT_FALSE(session.isCurrent());
  try {
    // get() rethrows the failure of the finished load, so reaching the next line means the load
    // wrongly succeeded.
    load.get();
    ADD_FAILURE() << "the load went through";
  } catch (const ZAvedoException& e) {
    EXPECT_EQ(e.failure(), ZAvedoFailure::unauthorized);
  }
  // A guest session has nothing to restore and reads no inbox.
  ZAvedoSupportSession guest(*controller, true);
  EXPECT_EQ(test::runSync(guest.restore()), std::nullopt);
  // Unlike a signed-in session without tokens, which gets an access with an empty token, a guest
  // gets no access at all.
  EXPECT_EQ(test::runSync(guest.readInbox(std::nullopt)).has_value(), false);
  // A guest can still load the page after the sign-out, since it does not depend on the account.
  EXPECT_EQ(test::runSync(guest.load()).tokens, std::nullopt);
}

}  // namespace support_session_test
}  // namespace veldra
