// A test window for live support as the panel pages will show it: the home area inside the
// background host and an app-bar support action with its unread dot and reply preview card.
// Renders the states to PNG (beside the test program under "screens/") at 1280×800 and 400×800
// in light and dark. Under Xvfb (VELDRA_TEST_QPA=xcb) the screen's pixels are taken, so the
// chat's web content shows; offscreen the widgets alone are drawn.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSslConfiguration>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include <cstdio>

#include "base/completion.h"
#include "components/app_glyphs.h"
#include "components/components_test_support.h"
#include "components/support_background.h"
#include "components/zavedo_support_notification.h"
#include "manager/dialogs.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "pages/zavedo_live_support_page.h"
#include "panel/zavedo_live_support.h"
#include "panel/zavedo_support_rig.h"
#include "state/providers/location_permissions.h"
#include "webview/support_web_engine.h"
#include "webview/webview_test_support.h"

namespace veldra {
namespace support_shots_test {

using test::SupportRig;

// The comma expression runs engineEnvironment() for its effect while this file's globals are
// initialised, so the environment is in place before any test body here starts. The bool only
// gives that call somewhere to live.
const bool kPrepared = (test::engineEnvironment(), true);

// Configured: loaded, then a reply preview. Commands from the test become page messages.
const char* kShotFrame = R"(<!doctype html><html><body style="font-family:sans-serif;margin:0">
<div style="padding:16px;background:#2f6fed;color:white">Support chat</div>
<div style="padding:16px">Agent Ada: Hello! How can we help you today?</div>
<script>
window.addEventListener('message', function (e) {
  if (e.source !== window.parent || !e.data) return;
  if (e.data.type === 'configure') {
    window.parent.postMessage({ type: 'loaded' }, '*');
    window.parent.postMessage({ type: 'preview', notificationCount: 1,
      preview: { name: 'Ada', text: 'Hello! How can we help you today?', conversation: 'c1', key: 'm1' } }, '*');
  }
  if (e.data.command) window.parent.postMessage(e.data.command, '*');
});
window.parent.postMessage({ type: 'ready' }, '*');
</script></body></html>)";

QString screensFolder() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(dir);
  return dir;
}

// Resident memory in KiB of this process and its children (the engine's helper processes).
qint64 residentKiB() {
  // The status line reads like "VmRSS:   1234 kB": cutting the six-character label, trimming and
  // taking the first word leaves 1234. A process that has ended since it was listed has no file to
  // open and counts as 0.
  auto rssOf = [](const QString& pid) -> qint64 {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
  };
  // The sum adds each process's resident set, and pages shared between processes are counted once
  // for each of them. Read it as a figure to compare before and after, not as exact use.
  const qint64 self = QCoreApplication::applicationPid();
  qint64 total = rssOf(QString::number(self));
  // Children and grandchildren (the zygote forks the renderers).
  QSet<qint64> family{self};
  // One pass can meet a child before its parent, because the folder names are sorted as text
  // ("1000" comes before "999"). Later passes pick up such a child once its parent is in the
  // family, and the contains() check keeps a process from being added twice.
  for (int round = 0; round < 3; ++round) {
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
      bool ok = false;
      const qint64 n = pid.toLongLong(&ok);
      if (!ok || family.contains(n)) continue;
      QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
      if (!stat.open(QIODevice::ReadOnly)) continue;
      const QByteArray text = stat.readAll();
      // The program name in stat stands in parentheses and may itself hold spaces or ')', so the
      // split starts after the last ')'. From "77 (a b) S 42 ..." it leaves "S 42 ...", where
      // field 1 is the parent's pid, 42.
      const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
      if (fields.size() > 1 && family.contains(fields[1].toLongLong())) {
        family.insert(n);
        total += rssOf(pid);
      }
    }
  }
  return total;
}

bool onRealScreen() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// A small primary dot over the corner of the support action while a reply is unread.
class UnreadDot : public QWidget {
 public:
  // The callback only asks for a repaint. paintEvent() looks the colour up again each time, so no
  // colour is kept here that could go stale.
  explicit UnreadDot(QWidget* parent) : QWidget(parent), theme_(this, [this] { update(); }) {
    // The dot lies on top of the button as its child; without this it would swallow clicks on that
    // corner.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(10, 10);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(orvia::Theme::of(theme_)->colorScheme().error.toQColor());
    p.drawEllipse(rect());
  }

 private:
  orvia::WidgetThemeContext theme_;
};

// One complete panel window with its own service, controller, container and engine, so nothing
// counted in one window carries over to the next. Of the raw widget pointers only theme is deleted
// by the destructor; the others point into the tree built under it.
struct ShotWindow {
  SupportRig rig{test::engineEnvironment().ca};
  std::unique_ptr<ZAvedoController> controller;
  std::shared_ptr<WebEngineSupportEngine> engine = std::make_shared<WebEngineSupportEngine>();
  std::unique_ptr<state::Container> c;
  std::shared_ptr<ZAvedoLiveSupport> client;
  orvia::Theme* theme = nullptr;
  orvia::Navigator* navigator = nullptr;
  ZAvedoSupportBackground* background = nullptr;
  ZAvedoSupportNotification* notification = nullptr;
  QWidget* action = nullptr;
  UnreadDot* dot = nullptr;
  Subscription listening;
  // This is read before the constructor body installs its own configuration, so it holds the
  // process-wide default that the destructor puts back.
  QSslConfiguration savedSsl = QSslConfiguration::defaultConfiguration();

  ShotWindow(bool dark, QSize size) {
    // The service's page, accepted tokens and conversation are all set before the client is read
    // from the container and the home page is built, since the preload may ask for them from then
    // on.
    rig.service.setFramePage(kShotFrame);
    controller = rig.make();
    // A conversation exists: the staff have replied to it.
    rig.service.acceptVisitor("visitor-1");
    rig.service.acceptSession("session-1");
    rig.service.setConversations(test::TestSupportService::agentReply("Hello! How can we help you today?"));
    // The stored tokens carry the same two values the service has just been told to accept; change
    // them together.
    test::runSync(controller->store().writeSupportTokens(
        rig.scope(*controller), ZAvedoSupportTokens(QStringLiteral("visitor-1"), QStringLiteral("session-1"))));
    ZAvedoSupportPlatform platform = webEngineSupportPlatform(engine);
    platform.inboxClient = rig.inboxClient();
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        zavedoSupportPlatformProvider.overrideWithValue(std::make_shared<const ZAvedoSupportPlatform>(platform))});
    c->notifier(state::desktopWindowVisibleProvider).set(true);
    // The picture preview trusts the stand-in's authority like the engine does.
    QSslConfiguration ssl = savedSsl;
    // The authority is added to a copy, but setting that copy as the default affects the whole
    // process until the destructor restores savedSsl.
    ssl.addCaCertificate(rig.ca.caCertificate());
    QSslConfiguration::setDefaultConfiguration(ssl);
    client = c->read(zavedoLiveSupportProvider(controller.get()));

    const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                 orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    test::installComponentTexts(theme);
    // The view facts come from the requested size, and are provided before the navigator and its
    // pages exist, so the pages are built under them.
    orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    theme->resize(size);
    theme->setAutoFillBackground(true);
    QPalette pal = theme->palette();
    pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
    theme->setPalette(pal);
    navigator = new orvia::Navigator;
    theme->setChild(navigator);
    navigator->push(std::make_unique<orvia::CardPageRoute>([this](QWidget* parent) { return buildHome(parent); }));
    theme->show();
    // Subscribing reports later changes; the direct follow() call after it brings the card and the
    // dot in line with the state the client already has.
    listening = client->listen([this] { follow(); });
    follow();
  }
  ~ShotWindow() {
    // The order matters. The subscription ends first because its callback touches widgets deleted
    // below. The client is shut down while its container still exists, and the widgets go before
    // the container because the background was given a reference to it.
    listening = {};
    test::runSync(shutdownZAvedoLiveSupport(*c));
    engine->shutdown();
    delete theme;
    c.reset();
    QSslConfiguration::setDefaultConfiguration(savedSsl);
    test::spinUntil([] { return false; }, 50);
  }

  QWidget* buildHome(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->addWidget(new QLabel(QStringLiteral("Home")), 1);
    auto* button = new orvia::IconButton(orvia::IconButtonConfig{
        .onPressed = [this] { openSupport(); }, .icon = AppGlyphs::headset(), .tooltip = QStringLiteral("Contact support")});
    notification = new ZAvedoSupportNotification(
        button, [this] {
          // The conversation is chosen while the preview still exists, since opening support
          // clears the preview.
          client->openPreviewConversation();
          openSupport();
        },
        [this] {
          // The check keeps an empty preview from being dereferenced. The dismissal is started and
          // not waited for.
          if (client->preview()) (void)Completion<bool>::from(client->dismissPreview(*client->preview()));
        });
    action = button;
    row->addWidget(notification);
    column->addWidget(bar);
    auto* home = new QLabel(QStringLiteral("The panel home page"));
    home->setAlignment(Qt::AlignCenter);
    background = new ZAvedoSupportBackground(*c, *controller, home);
    column->addWidget(background, 1);
    dot = new UnreadDot(button);
    // The button has not been laid out yet, so its size hint stands in for its width. With a hint
    // of 40 the 10-pixel dot starts at x = 28 and leaves 2 pixels free at the right.
    dot->move(button->sizeHint().width() - 12, 4);
    return page;
  }

  void follow() {
    // The null checks let this run before buildHome() has made the widgets.
    if (notification) notification->setPreview(client->preview());
    if (dot) dot->setVisible(client->unread());
  }

  void openSupport() { (void)Completion<>::from(showZAvedoLiveSupport(action, *c, *controller)); }

  // The json text is pasted into the script as it is, so it must be a valid JavaScript expression
  // such as an object literal. The host page posts it into the iframe, and kShotFrame's listener
  // sends it back to the host as if the chat had raised it. A failed assertion here returns from
  // this helper only, not from the calling test.
  void command(const QString& json) {
    auto* view = dynamic_cast<WebEngineSupportView*>(client->view().get());
    ASSERT_NE(view, nullptr);
    view->page()->runJavaScript(
        QStringLiteral("document.querySelector('iframe').contentWindow.postMessage({command: %1}, '*');").arg(json));
  }

  // The condition is never true, so the time limit acts as a plain wait during which events are
  // still handled.
  void settle(int ms = 600) { test::spinUntil([] { return false; }, ms); }

  QImage shoot(const QString& name) {
    settle();
    // Widgets waiting for deleteLater() are removed now, so that they do not show up in the
    // picture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QImage image = onRealScreen() ? QGuiApplication::primaryScreen()->grabWindow(theme->winId()).toImage() : theme->grab().toImage();
    image.save(screensFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
  }
};

// Two colour schemes at two widths make four windows with three pictures each, twelve files in
// all, named like support_home_1280_light.png.
TEST(SupportShots, TestWindowAtEachWidthLightAndDark) {
  bool measured = false;
  for (const bool dark : {false, true}) {
    for (const int width : {1280, 400}) {
      const QString tag = QStringLiteral("%1_%2").arg(width).arg(dark ? "dark" : "light");
      // Memory is measured around the first window only; later ones would start with whatever the
      // engine has kept from the earlier ones.
      const qint64 before = measured ? 0 : residentKiB();
      ShotWindow w(dark, QSize(width, 800));
      // Preloaded behind the home page; the reply shows as the dot and the card.
      ASSERT_TRUE(test::spinUntil([&] { return (!w.client->loading() && w.client->preview()) || w.client->failure(); }, 30000))
          << tag.toStdString();
      ASSERT_FALSE(w.client->failure());
      ASSERT_TRUE(test::spinUntil([&] { return w.notification->card() != nullptr; }, 5000));
      EXPECT_TRUE(w.dot->isVisible());
      EXPECT_TRUE(w.notification->card()->preview().name.startsWith(QStringLiteral("Ada")));
      if (!measured) {
        measured = true;
        std::printf("support engine memory: %lld KiB before, %lld KiB with the chat loaded\n",
                    static_cast<long long>(before), static_cast<long long>(residentKiB()));
      }
      w.shoot(QStringLiteral("support_home_") + tag);

      // Opening support moves the preloaded chat into view without a second load.
      w.openSupport();
      ASSERT_TRUE(test::spinUntil([&] { return w.client->displayed(); }, 5000)) << tag.toStdString();
      // The routes are looked up by controller, and the one entry shows that the support page is
      // registered for this window.
      ASSERT_EQ(supportRoutes().count(w.controller.get()), 1u);
      w.settle(800);
      // The single request is the background's preload; a second would mean that opening the page
      // had loaded the chat again.
      EXPECT_EQ(w.rig.service.hits("/widget"), 1) << tag.toStdString();
      EXPECT_EQ(w.client->preview(), std::nullopt) << "opening support clears the preview";
      w.shoot(QStringLiteral("support_page_") + tag);

      // A picture in the chat opens the preview.
      w.command(QStringLiteral("{type: 'image', url: '%1/picture.png'}").arg(w.rig.service.origin()));
      w.settle(800);
      w.shoot(QStringLiteral("support_picture_") + tag);
      // The picture lies on top of the support page, so this first pop closes the picture and the
      // next one closes the page. The wait between them lets the first transition finish.
      w.navigator->pop();
      w.settle(600);
      // Closing the page ends its entry and gives the chat back to the background.
      w.navigator->pop();
      // supportRoutes() is not part of the window, so its entry has to be gone before the loop
      // builds the next one.
      ASSERT_TRUE(test::spinUntil([&] { return supportRoutes().empty(); }, 5000)) << tag.toStdString();
      EXPECT_TRUE(test::spinUntil([&] { return !w.client->displayed(); }, 5000));

    }
  }
}

}  // namespace support_shots_test
}  // namespace veldra
