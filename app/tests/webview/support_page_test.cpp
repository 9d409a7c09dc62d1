// The support page and the background host over the real engine and the support stand-in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QQuickWidget>
#include <QLabel>
#include <QTest>
#include <QPointer>
#include <QSslConfiguration>
#include <QWebEngineView>

#include "base/clock.h"
#include "components/components_test_support.h"
#include "components/support_background.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_data.h"
#include "pages/zavedo_live_support_page.h"
#include "panel/zavedo_live_support.h"
#include "panel/zavedo_support_rig.h"
#include "state/providers/location_permissions.h"
#include "webview/support_web_engine.h"
#include "webview/webview_test_support.h"

namespace veldra {
namespace support_page_test {

using test::SupportRig;

const bool kPrepared = (test::engineEnvironment(), true);

// A chat frame that reports "loaded" once configured, and on a command from the test (posted
// into the frame) sends one page message.
const char* kChatFrame = R"(<!doctype html><html><body>chat
<script>
window.addEventListener('message', function (e) {
  if (e.source !== window.parent || !e.data) return;
  if (e.data.type === 'configure') window.parent.postMessage({ type: 'loaded' }, '*');
  if (e.data.command) window.parent.postMessage(e.data.command, '*');
});
window.parent.postMessage({ type: 'ready' }, '*');
</script></body></html>)";

struct PageRig {
  SupportRig rig{test::engineEnvironment().ca};
  std::unique_ptr<ZAvedoController> controller;
  std::shared_ptr<test::WatchedSupportEngine> engine = std::make_shared<test::WatchedSupportEngine>();
  std::unique_ptr<state::Container> c;
  explicit PageRig(bool runtime = true) {
    rig.service.setFramePage(kChatFrame);
    controller = rig.make();
    // A conversation exists: the staff have replied to it.
    rig.service.acceptVisitor("visitor-1");
    rig.service.acceptSession("session-1");
    rig.service.setConversations(test::TestSupportService::agentReply("Hello! How can we help you today?"));
    test::runSync(controller->store().writeSupportTokens(
        rig.scope(*controller), ZAvedoSupportTokens(QStringLiteral("visitor-1"), QStringLiteral("session-1"))));
    ZAvedoSupportPlatform platform = webEngineSupportPlatform(engine);
    platform.inboxClient = rig.inboxClient();
    if (!runtime) platform.engine.reset();
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        zavedoSupportPlatformProvider.overrideWithValue(std::make_shared<const ZAvedoSupportPlatform>(platform))});
    c->notifier(state::desktopWindowVisibleProvider).set(true);
  }
  ~PageRig() {
    test::runSync(shutdownZAvedoLiveSupport(*c));
    engine->shutdown();
    c.reset();
    test::spinUntil([] { return false; }, 50);
  }
  std::shared_ptr<ZAvedoLiveSupport> client() { return c->read(zavedoLiveSupportProvider(controller.get())); }
};

TEST(SupportBackground, PreloadsOffStageAndThePageTakesTheChatOverWithoutLoadingAgain) {
  PageRig r;
  QWidget window;
  window.resize(1280, 800);
  auto* home = new QLabel(QStringLiteral("home"));
  auto* background = new ZAvedoSupportBackground(*r.c, *r.controller, home, &window);
  background->setGeometry(window.rect());
  window.show();
  const auto client = r.client();
  EXPECT_EQ(background->child(), home);
  EXPECT_EQ(home->geometry(), window.rect());

  // The chat loads off stage: laid out at 320 × 480 outside the host, never on screen.
  ASSERT_TRUE(test::spinUntil([&] { return background->host()->offStage() != nullptr || client->failure(); }, 30000));
  ASSERT_FALSE(client->failure());
  QWidget* box = background->host()->offStage();
  EXPECT_EQ(box->size(), QSize(320, 480));
  // What takes the keyboard in a view is its render widget, which goes on to the next view.
  const auto input = [](QWidget* view) { return view->focusProxy() ? view->focusProxy() : view; };
  QWidget* offStageView = box->findChild<QWebEngineView*>();
  ASSERT_NE(offStageView, nullptr);
  ASSERT_TRUE(test::spinUntil([&] { return offStageView->focusProxy() != nullptr; }, 10000));
  EXPECT_EQ(input(offStageView)->focusPolicy(), Qt::NoFocus) << "off stage, the chat takes no keyboard";
  EXPECT_FALSE(QRect(QPoint(), background->size()).intersects(box->geometry()));
  EXPECT_TRUE(client->heldByBackground());

  // Once the page reports "loaded", the host lets the view go.
  ASSERT_TRUE(test::spinUntil([&] { return !client->loading() || client->failure(); }, 30000));
  ASSERT_FALSE(client->failure());
  ASSERT_TRUE(test::spinUntil([&] { return background->host()->offStage() == nullptr; }, 5000));
  EXPECT_FALSE(client->heldByBackground());
  EXPECT_EQ(r.rig.service.hits("/widget"), 1);

  // Opening support shows the chat at once, without a second load.
  QElapsedTimer opened;
  opened.start();
  auto* page = new ZAvedoLiveSupportPage(client, &window);
  page->setGeometry(window.rect());
  page->show();
  page->raise();
  EXPECT_FALSE(page->overlayShown());
  EXPECT_TRUE(page->refreshEnabled());
  ASSERT_NE(page->viewWidget(), nullptr);
  EXPECT_LT(opened.elapsed(), 300);
  EXPECT_EQ(input(page->viewWidget())->focusPolicy(), Qt::StrongFocus) << "the shown chat takes Tab and a click";
  test::spinUntil([] { return false; }, 300);
  EXPECT_EQ(r.rig.service.hits("/widget"), 1);
  // The render widget's picture, at the size it is shown at (its pixels, without the DPR).
  const auto picture = [](QWidget* view) {
    auto* render = view ? view->findChild<QQuickWidget*>() : nullptr;
    return render ? render->grabFramebuffer().size() / render->devicePixelRatio() : QSize();
  };
  const QSize shownSize = page->viewWidget()->size();
  ASSERT_FALSE(shownSize.isEmpty());
  EXPECT_EQ(picture(page->viewWidget()), shownSize);
  QPointer<QWidget> render = page->viewWidget()->findChild<QQuickWidget*>();
  delete page;
  EXPECT_FALSE(client->displayed());

  // Closed, the page waits in a hidden view that keeps no picture of the shown size; opened
  // again, the chat is laid out and drawn at its page's size, still without a load.
  ASSERT_TRUE(render) << "the render widget goes on with the page";
  EXPECT_LE(picture(render->parentWidget()).width() * picture(render->parentWidget()).height(), 4);
  auto* again = new ZAvedoLiveSupportPage(client, &window);
  again->setGeometry(window.rect());
  again->show();
  again->raise();
  ASSERT_NE(again->viewWidget(), nullptr);
  test::spinUntil([] { return false; }, 300);
  EXPECT_EQ(picture(again->viewWidget()), again->viewWidget()->size());
  EXPECT_EQ(r.rig.service.hits("/widget"), 1);
  delete again;
}

TEST(ZAvedoLiveSupportPage, FailuresOfferRetryAndTheMissingEngineAlsoItsDownload) {
  struct Case {
    const char* name;
    bool runtime;
    bool down;
    bool install;
  };
  const Case cases[] = {{"engine missing", false, false, true}, {"service down", true, true, false}};
  for (const Case& k : cases) {
    FakeClock clock;
    ScopedClock scoped(clock);
    PageRig r(k.runtime);
    if (k.down) r.rig.service.setFault(test::SupportFault::down);
    QWidget window;
    window.resize(400, 800);
    auto* page = new ZAvedoLiveSupportPage(r.client(), &window);
    page->setGeometry(window.rect());
    window.show();
    EXPECT_FALSE(page->refreshEnabled()) << k.name << ": no refresh while connecting";
    if (k.down) {
      // The chat frame's request fails inside the host page, which the client is not told: it
      // goes on connecting until its time limit.
      ASSERT_TRUE(test::spinUntil([&] { return r.engine->frameCommitted() || page->retryButton(); }, 30000)) << k.name;
      ASSERT_EQ(page->retryButton(), nullptr) << k.name;
      clock.advance(Millis(ZAvedoLiveSupport::kStartupLimitMs));
    }
    ASSERT_TRUE(test::spinUntil([&] { return page->retryButton() != nullptr; }, 40000)) << k.name;
    EXPECT_EQ(page->installButton() != nullptr, k.install) << k.name;
    if (page->installButton()) EXPECT_LT(page->installButton()->y(), page->retryButton()->y());
    EXPECT_FALSE(page->overlayShown()) << k.name;
    EXPECT_EQ(page->viewWidget(), nullptr) << k.name;
  }
}

// The texts the page shows in its body (the failure column's or the overlay's).
QStringList shownTexts(const QWidget* page) {
  QStringList texts;
  for (const QLabel* label : page->findChildren<QLabel*>()) {
    if (label->isVisibleTo(page->window())) texts << label->text();
  }
  return texts;
}

// The service takes the chat frame's request and never answers it: "Connecting to support…"
// stays for the whole time limit, then the page says support is unavailable and offers Retry;
// a retry waits the whole limit again, and once the service answers, Retry loads the chat. Time
// is the test's: the limit's last millisecond is seen from both sides.
TEST(ZAvedoLiveSupportPage, AChatThatNeverAnswersIsUnavailableAfterItsTimeLimitAndRetryLoadsIt) {
  FakeClock clock;
  ScopedClock scoped(clock);
  PageRig r;
  r.rig.service.holdFrame(true);
  QWidget window;
  window.resize(400, 800);
  auto* page = new ZAvedoLiveSupportPage(r.client(), &window);
  page->setGeometry(window.rect());
  window.show();
  const auto timesOut = [&](const char* step) {
    SCOPED_TRACE(step);
    // The view is built and its frame asked for; the limit runs from the page load's start.
    const int loads = r.rig.service.hits("/widget");
    ASSERT_TRUE(test::spinUntil([&] { return r.rig.service.hits("/widget") > loads || page->retryButton(); }, 30000));
    ASSERT_EQ(page->retryButton(), nullptr);
    clock.advance(Millis(ZAvedoLiveSupport::kStartupLimitMs - 1));
    test::spinUntil([] { return false; }, 300);
    EXPECT_TRUE(page->overlayShown()) << "still connecting just before the limit";
    EXPECT_TRUE(shownTexts(page).contains(QStringLiteral("Connecting to support…")));
    EXPECT_EQ(page->retryButton(), nullptr);
    EXPECT_FALSE(r.client()->failure());

    clock.advance(Millis(1));
    ASSERT_TRUE(test::spinUntil([&] { return page->retryButton() != nullptr; }, 5000));
    EXPECT_EQ(r.client()->failure(), ZAvedoSupportFailure::unavailable);
    EXPECT_TRUE(shownTexts(page).contains(QStringLiteral("Support is temporarily unavailable. Please try again.")))
        << shownTexts(page).join(u'|').toStdString();
    EXPECT_FALSE(page->overlayShown());
    EXPECT_EQ(page->viewWidget(), nullptr) << "the silent view is gone";
  };
  timesOut("opened");
  // The engine holds a new request for the same frame behind the abandoned one (about 20 s):
  // the service answers that one late, as a slow service would.
  r.rig.service.answerHeldFrames();
  QTest::mouseClick(page->retryButton(), Qt::LeftButton);
  timesOut("retried while the service is still silent");

  r.rig.service.holdFrame(false);
  const int loads = r.rig.service.hits("/widget");
  QTest::mouseClick(page->retryButton(), Qt::LeftButton);
  ASSERT_TRUE(test::spinUntil([&] { return (!r.client()->loading() && page->viewWidget()) || r.client()->failure(); }, 30000));
  ASSERT_FALSE(r.client()->failure());
  EXPECT_EQ(r.rig.service.hits("/widget"), loads + 1);
  EXPECT_EQ(page->retryButton(), nullptr);
  EXPECT_TRUE(test::spinUntil([&] { return !page->overlayShown(); }, 5000));
  clock.advance(Millis(ZAvedoLiveSupport::kStartupLimitMs));
  test::spinUntil([] { return false; }, 300);
  EXPECT_FALSE(r.client()->failure()) << "a loaded chat has no time limit";
}

TEST(ZAvedoLiveSupportPage, AnImageOpensOnePreviewAtATime) {
  orvia::ScopedAnimationsDisabled animations{true};
  PageRig r;
  QWidget window;
  test::installComponentTexts(&window);
  window.resize(400, 800);
  auto* navigator = new orvia::Navigator(&window);
  navigator->setGeometry(window.rect());
  window.show();
  QPointer<ZAvedoLiveSupportPage> page;
  navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) {
    page = new ZAvedoLiveSupportPage(r.client(), parent);
    return page.data();
  }));
  ASSERT_TRUE(test::spinUntil([&] { return page && navigator->current() && !navigator->current()->isPushHeld(); }, 5000));
  orvia::Route* pageRoute = navigator->current();
  const QUrl picture(r.rig.service.origin() + QStringLiteral("/picture.png"));
  page->openImage(picture);
  ASSERT_TRUE(page->previewOpen());
  orvia::Route* preview = navigator->current();
  EXPECT_NE(preview, pageRoute);
  page->openImage(picture);
  EXPECT_EQ(navigator->current(), preview) << "a second picture is ignored while one is shown";
  navigator->pop();
  ASSERT_TRUE(test::spinUntil([&] { return !page->previewOpen(); }, 5000));
  page->openImage(picture);
  EXPECT_TRUE(page->previewOpen()) << "once closed, the next picture opens";
}

TEST(SupportImagePreview, LoadsThePictureInMemoryOrShowsError) {
  SupportRig rig(test::engineEnvironment().ca);
  SupportImagePreview plain(QUrl(QStringLiteral("http://example.com/a.png")));
  EXPECT_EQ(plain.phase(), SupportImagePreview::Phase::failed);
  SupportImagePreview untrusted(QUrl(rig.service.origin() + QStringLiteral("/picture.png")));
  ASSERT_TRUE(test::spinUntil([&] { return untrusted.phase() != SupportImagePreview::Phase::loading; }, 10000));
  EXPECT_EQ(untrusted.phase(), SupportImagePreview::Phase::failed) << "certificate errors are refused";
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  const QSslConfiguration before = config;
  config.addCaCertificate(rig.ca.caCertificate());
  QSslConfiguration::setDefaultConfiguration(config);
  SupportImagePreview trusted(QUrl(rig.service.origin() + QStringLiteral("/picture.png")));
  ASSERT_TRUE(test::spinUntil([&] { return trusted.phase() != SupportImagePreview::Phase::loading; }, 10000));
  QSslConfiguration::setDefaultConfiguration(before);
  EXPECT_EQ(trusted.phase(), SupportImagePreview::Phase::shown);
  EXPECT_EQ(trusted.image().size(), QSize(1, 1));
  EXPECT_EQ(trusted.zoom(), 1.0);
}

// In a sheet the chat keeps to the sheet's rounded corners: the sheets cut what they paint, but
// the chat's view is composed on its own, so it is cut by a mask (else its square corners lay a
// lighter patch over the scrim). The desktop form at 1280 and the floating bottom sheet at 400.
TEST(ZAvedoLiveSupportPage, TheChatKeepsToTheSheetsRoundedCorners) {
  for (const bool wide : {true, false}) {
    const char* what = wide ? "form sheet" : "bottom sheet";
    PageRig r;
    const auto scheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF));
    auto* theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    std::unique_ptr<orvia::Theme> owner(theme);
    test::installComponentTexts(theme);
    theme->resize(wide ? QSize(1280, 800) : QSize(400, 800));
    auto* navigator = new orvia::Navigator(theme);
    theme->setChild(navigator);
    theme->show();
    navigator->push(std::make_unique<orvia::CardPageRoute>([](QWidget* parent) { return new QWidget(parent); }));
    ZAvedoLiveSupportPage* page = nullptr;
    QWidget* box = nullptr;
    if (wide) {
      auto route = std::make_unique<orvia::FormSheetRoute>(
          QColor(0, 0, 0, 140), QString(), [&](QWidget* parent) { return page = new ZAvedoLiveSupportPage(r.client(), parent); },
          orvia::FormSheetLayout::bottomAligned);
      orvia::FormSheetRoute* sheet = route.get();
      navigator->push(std::move(route));
      ASSERT_TRUE(test::spinUntil([&] { return sheet->viewport() != nullptr; }, 5000));
      box = sheet->viewport()->card();
    } else {
      auto route = std::make_unique<orvia::SnapSheetRoute>(
          [&](QWidget* parent, orvia::SheetScrollController*) { return page = new ZAvedoLiveSupportPage(r.client(), parent); },
          QColor(0, 0, 0, 140), QString());
      orvia::SnapSheetRoute* sheet = route.get();
      navigator->push(std::move(route));
      ASSERT_TRUE(test::spinUntil([&] { return sheet->viewport() != nullptr; }, 5000));
      box = sheet->viewport()->surface();
    }
    ASSERT_TRUE(test::spinUntil([&] { return page && page->viewWidget() && !page->overlayShown(); }, 40000)) << what;
    test::spinUntil([] { return false; }, 800);
    QWidget* holder = page->viewWidget()->parentWidget();
    ASSERT_NE(holder, nullptr);
    const QRect at(holder->mapFromGlobal(box->mapToGlobal(QPoint())), box->size());
    ASSERT_GE(holder->mapTo(box, QPoint(0, holder->height())).y(), box->height() - 2) << what << ": the chat reaches the bottom";
    const QRegion shown = holder->mask().isEmpty() ? QRegion(holder->rect()) : holder->mask();
    EXPECT_FALSE(shown.contains(QPoint(at.left() + 2, at.bottom() - 2))) << what << ": the bottom start corner";
    EXPECT_FALSE(shown.contains(QPoint(at.right() - 2, at.bottom() - 2))) << what << ": the bottom end corner";
    EXPECT_TRUE(shown.contains(QPoint(at.center().x(), at.bottom() - 2))) << what << ": the bottom edge between them";
    EXPECT_TRUE(shown.contains(holder->rect().center())) << what;
  }
}

}  // namespace support_page_test
}  // namespace veldra

namespace veldra::support_page_test {

// A chat frame that asks for new windows: from a timer once configured (no user gesture); and on
// a click on its green box, at once and again a second later (the click's activation still holds,
// the view may be gone by then). It reports every attempt and whether it got a window.
const char* kOpeningFrame = R"(<!doctype html><html><body style="margin:0">
<div id="box" style="height:400px;background:#1b8a3a"></div>
<script>
var tries = 0;
function ask(name) {
  var w = window.open(location.origin + '/popup-' + name);
  fetch('/report?' + name + '=' + (w ? 'window' : 'none') + '&tries=' + (++tries));
}
window.addEventListener('message', function (e) {
  if (e.source !== window.parent || !e.data || e.data.type !== 'configure') return;
  window.parent.postMessage({ type: 'loaded' }, '*');
  setTimeout(function () { ask('timer'); }, 300);
});
document.getElementById('box').addEventListener('click', function () {
  ask('clicked');
  setTimeout(function () { ask('later'); }, 1000);
});
window.parent.postMessage({ type: 'ready' }, '*');
</script></body></html>)";

// The page's hooks with the "External link" question answered no, and every question kept.
std::vector<QUrl>* recordQuestions(ZAvedoLiveSupport& client) {
  static std::vector<QUrl> asked;
  asked.clear();
  ZAvedoSupportPageHooks hooks;
  hooks.confirmExternal = [](QUrl uri) -> QCoro::Task<bool> {
    asked.push_back(uri);
    co_return false;
  };
  client.setPageHooks(std::move(hooks));
  return &asked;
}

// A new window asked for by the chat is never opened and leaves nothing behind in its page:
// neither one asked for from a timer while the preloaded page has no view (showing the page
// afterwards once took the program down), nor one asked for by a click, nor the one the same
// click asks for after the view is gone. Only the clicked one reaches the question.
TEST(ZAvedoLiveSupportPage, NewWindowsAreNeverOpenedAndOnlyAClickedOneAsksFirst) {
  PageRig r;
  r.rig.service.setFramePage(kOpeningFrame);
  QWidget window;
  window.resize(1000, 800);
  auto* background = new ZAvedoSupportBackground(*r.c, *r.controller, new QLabel(QStringLiteral("home")), &window);
  background->setGeometry(window.rect());
  window.show();
  const auto client = r.client();
  ASSERT_TRUE(test::spinUntil([&] { return !client->loading() || client->failure(); }, 30000));
  ASSERT_FALSE(client->failure());
  ASSERT_TRUE(test::spinUntil([&] { return !r.rig.service.report("timer").empty(); }, 10000));
  EXPECT_EQ(r.rig.service.report("timer"), "none");

  const auto show = [&] {
    auto* page = new ZAvedoLiveSupportPage(client, &window);
    page->setGeometry(window.rect());
    page->show();
    page->raise();
    return page;
  };
  ZAvedoLiveSupportPage* page = show();
  std::vector<QUrl>* asked = recordQuestions(*client);
  ASSERT_NE(page->viewWidget(), nullptr);
  QWidget* input = page->viewWidget()->focusProxy();
  ASSERT_NE(input, nullptr);
  test::spinUntil([] { return false; }, 500);
  QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(input->width() / 2, 200));
  ASSERT_TRUE(test::spinUntil([&] { return !r.rig.service.report("clicked").empty(); }, 10000));
  EXPECT_EQ(*asked, std::vector<QUrl>{QUrl(r.rig.service.origin() + QStringLiteral("/popup-clicked"))});
  // The second request of the click comes while no view shows the page.
  delete page;
  ASSERT_TRUE(test::spinUntil([&] { return !r.rig.service.report("later").empty(); }, 10000));

  page = show();
  ASSERT_NE(page->viewWidget(), nullptr);
  test::spinUntil([] { return false; }, 500);
  EXPECT_FALSE(client->failure());
  EXPECT_FALSE(page->overlayShown());
  EXPECT_EQ(r.rig.service.hits("/widget"), 1) << "the chat goes on without loading again";
  EXPECT_EQ(r.rig.service.report("tries"), "3");
  EXPECT_EQ(*asked, std::vector<QUrl>{QUrl(r.rig.service.origin() + QStringLiteral("/popup-clicked"))})
      << "the request after the view went asks nothing: the page is not shown";
  for (const char* name : {"/popup-timer", "/popup-clicked", "/popup-later"})
    EXPECT_EQ(r.rig.service.hits(name), 0) << name << " was loaded";
  delete page;
}

}  // namespace veldra::support_page_test
