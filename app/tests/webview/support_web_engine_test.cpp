#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>
#include <unistd.h>

#include "base/clock.h"
#include "state/global_state.h"
#include "panel/zavedo_support_rig.h"
#include "webview/webview_test_support.h"
#include "webview/support_web_engine.h"

namespace veldra {
namespace support_web_engine_test {

using test::SupportRig;
using test::TestSupportService;

test::EngineEnvironment& environment() { return test::engineEnvironment(); }
const bool kPrepared = (environment(), true);

// The chat frame: greets its parent, takes the configuration, probes what it can reach of the
// host page and what the device grants it, reports that to the stand-in, then speaks a few page
// messages.
const char* kFramePage = R"(<!doctype html><html><body>chat
<script>
var found = [];
function report(name, value) { found.push(name + '=' + encodeURIComponent(value)); }
var seen = false;
window.addEventListener('message', function (e) {
  if (e.source !== window.parent || !e.data || e.data.type !== 'configure' || seen) return;
  seen = true;
  report('channel', typeof qt === 'undefined' ? 'absent' : 'present');
  var parentScript = 'blocked';
  try { parentScript = typeof window.parent.VeldraSupport; } catch (x) {}
  report('parentScript', parentScript);
  var topChannel = 'blocked';
  try { topChannel = typeof window.top.qt; } catch (x) {}
  report('topChannel', topChannel);
  report('keyInConfig', JSON.stringify(e.data).indexOf('bridgeKey') >= 0 ? 'present' : 'absent');
  report('inbox', e.data.config && e.data.config.inboxID);
  report('agent', navigator.userAgent);
  // A forged bridge message straight at the host window: never reaches the application.
  window.parent.postMessage({ veldraBridge: JSON.stringify([{ type: 'image', url: 'https://pic.example/forged.png',
                                                              bridgeKey: 'guessedguessedguessed0' }]) }, '*');
  window.parent.postMessage({ type: 'tokens', visitorToken: 'visitor-web', sessionToken: 'session-web' }, '*');
  window.parent.postMessage({ type: 'unread', count: 2 }, '*');
  window.parent.postMessage({ type: 'loaded' }, '*');
  // What the chat may ask of the device: every answer must be a refusal.
  var refused = function (e) { return e && (e.code === 1 || e.name === 'NotAllowedError') ? 'denied' : 'other:' + (e && (e.name || e.code)); };
  Promise.all([
    new Promise(function (done) {
      navigator.geolocation.getCurrentPosition(function () { done('granted'); }, function (e) { done(refused(e)); }, { timeout: 5000 });
    }),
    navigator.mediaDevices ? navigator.mediaDevices.getUserMedia({ video: true, audio: true })
                                 .then(function () { return 'granted'; }, refused) : Promise.resolve('absent'),
    Notification.requestPermission()
  ]).then(function (answers) {
    report('location', answers[0]);
    report('camera', answers[1]);
    report('notifications', answers[2]);
    report('done', 'yes');
    // One request for every finding, so they arrive together.
    fetch('/report?' + found.join('&'));
  });
});
window.parent.postMessage({ type: 'ready' }, '*');
</script></body></html>)";

// The chat service's authority is one of the configuration's own: the engine's roots refuse
// it, the view accepts it, and the chat loads with the application's agent.
TEST(SupportWebEngineTest, TheChatFrameReachesNeitherTheChannelNorTheKeyAndTheBridgeWorks) {
  auto& package = state::GlobalState::instance().packageInfo;
  if (!package.isSet()) package.set({QStringLiteral("VELDRA"), QStringLiteral("2.7.1")});
  SupportRig rig(environment().ca);
  rig.service.setFramePage(kFramePage);
  auto controller = rig.make();
  auto engine = std::make_shared<test::WatchedSupportEngine>();
  ZAvedoSupportPlatform platform = webEngineSupportPlatform(engine);
  platform.inboxClient = rig.inboxClient();
  ZAvedoLiveSupport client(*controller, platform);
  std::vector<QUrl> images;
  ZAvedoSupportPageHooks hooks;
  hooks.image = [&](QUrl u) { images.push_back(u); };
  hooks.confirmExternal = [](QUrl) -> QCoro::Task<bool> { co_return false; };
  client.setPageHooks(hooks);
  EXPECT_FALSE(engine->started());

  client.open();
  ASSERT_TRUE(test::spinUntil([&] { return !client.loading() || client.failure(); }, 30000));
  ASSERT_FALSE(client.failure());
  EXPECT_TRUE(engine->started());
  ASSERT_TRUE(test::spinUntil([&] { return rig.service.report("done") == "yes"; }, 10000));
  EXPECT_EQ(rig.service.report("channel"), "absent");
  EXPECT_EQ(rig.service.report("parentScript"), "blocked");
  EXPECT_EQ(rig.service.report("topChannel"), "blocked");
  EXPECT_EQ(rig.service.report("keyInConfig"), "absent");
  EXPECT_EQ(rig.service.report("inbox"), TestSupportService::kInbox);
  EXPECT_EQ(rig.service.report("agent"), (QStringLiteral("VLWIN/") + package.get().version).toStdString());
  ASSERT_FALSE(engine->certificateErrors.empty()) << "the engine's own roots do not know the stand-in";
  EXPECT_EQ(engine->certificateErrors.front().path(), QStringLiteral("/widget"));
  // Accepted in the view only: the certificate store in the home (the engine makes an empty
  // one at its start) holds no authority.
  const std::string store = "sql:" + environment().home.filePath(QStringLiteral(".pki/nssdb")).toStdString();
  if (QFile::exists(environment().home.filePath(QStringLiteral(".pki/nssdb/cert9.db")))) {
    ASSERT_EQ(std::system(("certutil -L -d " + store + " >/dev/null 2>&1").c_str()), 0) << "certutil reads the store";
    // Every certificate is listed with its trust flags ("C,,"); the header line has commas too.
    const std::string listed = "certutil -L -d " + store + " 2>/dev/null | grep -v 'SSL,S/MIME' | grep -q ','";
    EXPECT_NE(std::system(listed.c_str()), 0) << "the store holds a certificate";
  }
  EXPECT_EQ(rig.service.report("location"), "denied");
  EXPECT_EQ(rig.service.report("camera"), "denied");
  EXPECT_EQ(rig.service.report("notifications"), "denied");
  EXPECT_EQ(rig.service.hits("/widget"), 1);

  // The relayed messages went through the host page with the key; the forged ones did not.
  const auto stored = [&] { return test::runSync(controller->store().readSupportTokens(rig.scope(*controller))); };
  ASSERT_TRUE(test::spinUntil([&] { return stored().has_value(); }, 10000));
  EXPECT_EQ(stored()->sessionToken(), "session-web");
  EXPECT_TRUE(client.unread());
  EXPECT_TRUE(images.empty());

  // Closing and opening again reuses the page without a second load.
  client.close();
  client.open();
  test::spinUntil([] { return false; }, 300);
  EXPECT_EQ(rig.service.hits("/widget"), 1);
  EXPECT_FALSE(client.loading());
  test::runSync(client.shutdown());
  test::spinUntil([] { return false; }, 200);
  engine->shutdown();
  test::spinUntil([] { return false; }, 100);
}

TEST(SupportWebEngineTest, AChatServiceWithAnUntrustedCertificateIsNeverReached) {
  FakeClock clock;
  ScopedClock scoped(clock);
  // The configuration's own authority is the panel's; the chat service's is another, which
  // neither it nor the engine's roots know.
  SupportRig rig(std::make_shared<test::TestCa>("VELDRA Untrusted Support CA"), false);
  rig.service.setFramePage(kFramePage);
  auto controller = rig.make();
  auto engine = std::make_shared<test::WatchedSupportEngine>();
  ZAvedoSupportPlatform platform = webEngineSupportPlatform(engine);
  platform.inboxClient = rig.inboxClient();
  ZAvedoLiveSupport client(*controller, platform);
  client.open();
  // The engine asks for the chat frame, refuses the stand-in's certificate and ends the frame's
  // load; the client is not told, so it goes on connecting until its time limit.
  ASSERT_TRUE(test::spinUntil([&] { return engine->frameCommitted() || client.failure(); }, 30000));
  ASSERT_FALSE(client.failure());
  ASSERT_FALSE(engine->certificateErrors.empty());
  EXPECT_EQ(engine->certificateErrors.front().path(), QStringLiteral("/widget"));
  EXPECT_TRUE(client.loading());
  clock.advance(Millis(ZAvedoLiveSupport::kStartupLimitMs));
  ASSERT_TRUE(test::spinUntil([&] { return client.failure().has_value(); }, 5000));
  EXPECT_EQ(client.failure(), ZAvedoSupportFailure::unavailable);
  EXPECT_EQ(rig.service.hits("/widget"), 0) << "the certificate error is refused, not passed over";
  test::runSync(client.shutdown());
  test::spinUntil([] { return false; }, 200);
  engine->shutdown();
  test::spinUntil([] { return false; }, 100);
}

// A page that no screen shows waits in a holder shown on no screen: a screen reader finds there
// no shown window and no document with the focus. Lent to a view in the program's window, the
// page is read as usual, and back in its holder it is gone from the reader again.
TEST(SupportWebEngineTest, AParkedPageIsNoShownWindowForAScreenReader) {
  QAccessible::setActive(true);
  WebEngineSupportEngine engine;
  ZAvedoSupportPageSetup setup;
  setup.hostUri = QUrl(QStringLiteral("https://host.invalid/"));
  setup.document = QStringLiteral("<!doctype html><html><body><p>chat</p><input autofocus></body></html>");
  bool loaded = false;
  ZAvedoSupportViewEvents events;
  events.loadFinished = [&](bool ok, QUrl) { loaded = ok; };
  auto view = std::static_pointer_cast<WebEngineSupportView>(engine.createView(setup, events));
  ASSERT_TRUE(test::spinUntil([&] { return loaded; }, 30000));
  const auto holders = [] {
    std::vector<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QWebEngineView*>(w) && w->isVisible()) found.push_back(w);
    }
    return found;
  };
  const auto hiddenFromReader = [](QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a && a->state().invisible && !a->state().focused && a->childCount() == 0;
  };
  ASSERT_EQ(holders().size(), 1u);
  test::spinUntil([] { return false; }, 500);  // the engine's tree comes in
  EXPECT_TRUE(hiddenFromReader(holders().front()));

  QWidget window;
  window.resize(400, 600);
  window.show();
  QWebEngineView* shown = view->attach(&window, {});
  ASSERT_NE(shown, nullptr);
  shown->resize(400, 600);
  shown->show();
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(shown);
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->state().invisible);
  EXPECT_TRUE(test::spinUntil([&] { return read->childCount() > 0; }, 10000)) << "the chat's document is read";

  view->detach();
  test::spinUntil([] { return false; }, 300);
  ASSERT_EQ(holders().size(), 1u);
  EXPECT_TRUE(hiddenFromReader(holders().front()));
  view->destroyNow();
  engine.shutdown();
  test::spinUntil([] { return false; }, 100);
  QAccessible::setActive(false);
}

}  // namespace support_web_engine_test
}  // namespace veldra
