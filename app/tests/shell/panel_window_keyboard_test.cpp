// The signed-in window as the program builds it (the panel gate over the home page inside the
// support background, the caption bar on the real window plug-in), offscreen on a stepped frame
// clock against the local test panel: what Tab reaches on the panel home and that each stop
// shows the kit's ring, the sidebar and the dock by arrows and Return, and focus after a sheet.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <iostream>

#include "base/completion.h"
#include "base/local_config_encryption.h"
#include "l10n/app_localizations.h"
#include "manager/desktop_window.h"
#include "manager/window_header.h"
#include "manager/window_plugin.h"
#include "orvia_ui/dock/navigation_dock.h"
#include "orvia_ui/dock/navigation_sidebar.h"
#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/focus/roving_focus.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/theme.h"
#include "state/providers/settings.h"
#include "panel/zavedo_app_update.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_test_panel.h"
#include "settings/preferences_layer.h"
#include "settings/preferences_store.h"
#include "shell/application.h"
#include "shell/home/home_page.h"
#include "shell/panel_root.h"
#include "state/providers/navigation.h"
#include "state/providers/runtime_providers.h"
#include "support/test_support.h"
#include "tests/shell/shell_test_support.h"
#include "views/zavedo/zavedo_account_page.h"
#include "views/zavedo/zavedo_gate.h"
#include "views/zavedo/zavedo_data_page.h"
#include "views/zavedo/zavedo_store_views.h"
#include "orvia_ui/overlays/dialog.h"

using namespace veldra;
using namespace veldra::shell;

namespace {

class PanelWindowKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, '\x07'); }
};

class PanelWindowProfiles : public ZAvedoManagedProfiles {
 public:
  qint64 reserveId() override { return ++lastId; }
  bool exists(qint64 id) const override { return present.contains(id); }
  QCoro::Task<bool> canUseCached(qint64 id) override { co_return present.contains(id); }
  QCoro::Task<void> sync(qint64 id, QUrl, QString) override {
    present.insert(id);
    co_return;
  }
  QCoro::Task<void> remove(qint64 id) override {
    present.erase(id);
    co_return;
  }
  qint64 lastId = 700;
  std::set<qint64> present;
};

// The program's window signed in to the test panel: the root with the panel gate around its
// home, in a top-level window with the window plug-in (so the caption bar is built).
struct PanelWindowRig {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride clockOverride{clock};
  test::TestPanel panel{1};
  QTemporaryDir dir;
  QString asset = dumpJsonText(panel.configDocument());
  std::unique_ptr<Database> database = std::make_unique<Database>(dir.filePath(QStringLiteral("database.sqlite")));
  std::unique_ptr<PreferencesLayer> prefs;
  std::shared_ptr<ZAvedoSecretStore> secrets;
  std::shared_ptr<PanelWindowProfiles> profiles = std::make_shared<PanelWindowProfiles>();
  ZAvedoPanelParts parts;
  std::unique_ptr<state::Container> owned;
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  std::shared_ptr<manager::QtWindowPlugin> plugin;
  Application* root = nullptr;

  explicit PanelWindowRig(int width) {
    orvia::AnimationSwitch::setAnimationsDisabled(false);
    AppLocalizations::load(Locale{QStringLiteral("en")});
    LocalConfigEncryption::installKeyLoader(std::make_shared<PanelWindowKey>());
    prefs = test::runSync(PreferencesLayer::open(std::make_shared<AtomicFilePreferencesStore>(
        Completion<QString>::ready(dir.filePath(QStringLiteral("prefs.json"))))));
    secrets = std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QStringLiteral("secrets")));
    parts.readAsset = [this]() -> QCoro::Task<QString> { co_return asset; };
    parts.preferences = [this]() -> QCoro::Task<PreferencesLayer*> { co_return prefs.get(); };
    parts.secrets = [this]() -> QCoro::Task<std::shared_ptr<ZAvedoSecretStore>> { co_return secrets; };
    parts.profiles = [this](state::Container&,
                            std::function<ZAvedoConfig()>) -> std::shared_ptr<ZAvedoManagedProfiles> {
      return profiles;
    };
    owned = std::make_unique<state::Container>(std::vector<state::Override>{
        state::databaseProvider.overrideWithValue(database.get()), zavedoPanelPartsProvider.overrideWithValue(&parts)});
    plugin = std::make_shared<manager::QtWindowPlugin>(
        window.get(), [](const QString& m, const Json& a) { manager::desktopWindow().handleMethodCall(m, a); });
    manager::desktopWindow().setPlatform(plugin);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    ApplicationHooks hooks;
    state::Container* c = owned.get();
    hooks.wrapHome = [c](QWidget* host, std::function<QWidget*(QWidget*)> home) {
      return makePanelGate(*c, host, std::move(home));
    };
    root = new Application(*owned, std::move(hooks), ManagerFactories{}, appClock(), window.get());
    layout->addWidget(root);
    window->resize(width, 800);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    resize(width);
  }
  ~PanelWindowRig() {
    window.reset();
    manager::desktopWindow().setPlatform(nullptr);
  }
  state::Container& container() { return *owned; }
  ZAvedoGate* gate() const {
    for (QWidget* w : root->findChildren<QWidget*>()) {
      if (auto* gate = dynamic_cast<ZAvedoGate*>(w)) return gate;
    }
    return nullptr;
  }
  // Signed in with the test panel's account, once the home page shows.
  // On the sign-in page, once the panel's start has finished.
  bool atSignIn() {
    if (!test::spinUntil([&] { return gate() && gate()->shown() == ZAvedoGate::Shown::signIn; }, 10000)) return false;
    container().notifier(state::initProvider).setState(true);
    if (!test::spinUntil([&] { return !gate()->controller()->initializing(); }, 10000)) return false;
    settle();
    return true;
  }
  bool signIn() {
    if (!atSignIn()) return false;
    test::runSync(gate()->controller()->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
    if (!test::spinUntil([&] { return gate()->shown() == ZAvedoGate::Shown::home && root->homePage(); }, 10000))
      return false;
    settle();
    return true;
  }
  void resize(int width) {
    window->resize(width, 800);
    container().notifier(state::viewSizeProvider).setState(QSizeF(width, 800));
    settle();
  }
  // As the program's event loop runs: what was deleted later is gone too.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      clock.pumpUntilIdle(orvia::milliseconds(16), 400);
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  HomePage* home() const { return root->homePage(); }
  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    settle();
  }
  PageLabel page() { return container().read(state::currentPageLabelProvider); }
};

QString describe(QWidget* w) {
  if (!w) return QStringLiteral("(none)");
  QString name;
  if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w)) name = a->text(QAccessible::Name);
  return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(typeid(*w).name()), name);
}

// Whether the keyboard's focus on `w` changes how it looks: the window around it with the focus
// there and with the focus on the home page itself or the gate (which draw none).
bool ringShows(PanelWindowRig& rig, QWidget* w) {
  const QRect area =
      QRect(w->mapTo(rig.window.get(), QPoint(0, 0)), w->size()).adjusted(-4, -4, 4, 4) & rig.window->rect();
  const QImage focused = rig.window->grab(area).toImage();
  QWidget* neutral = rig.home() ? static_cast<QWidget*>(rig.home()) : rig.gate();
  neutral->setFocus(Qt::OtherFocusReason);
  rig.settle();
  const QImage plain = rig.window->grab(area).toImage();
  w->setFocus(Qt::OtherFocusReason);
  rig.settle();
  return focused != plain;
}

struct Stop {
  QWidget* widget;
  bool ring;
};

// The stops Tab (or Shift+Tab) walks through from the focus now, until it comes round, with
// whether each showed a ring.
std::vector<Stop> walk(PanelWindowRig& rig, bool forward) {
  std::vector<Stop> stops;
  for (int i = 0; i < 60; ++i) {
    rig.key(forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    QWidget* now = QApplication::focusWidget();
    if (!now || std::any_of(stops.begin(), stops.end(), [now](const Stop& s) { return s.widget == now; })) break;
    stops.push_back({now, ringShows(rig, now)});
  }
  return stops;
}

// The distinct stops of `count` Tabs, each with whether it showed a ring.
std::vector<Stop> tabs(PanelWindowRig& rig, int count) {
  std::vector<Stop> stops;
  for (int i = 0; i < count; ++i) {
    rig.key(Qt::Key_Tab);
    QWidget* now = QApplication::focusWidget();
    if (now && std::none_of(stops.begin(), stops.end(), [now](const Stop& s) { return s.widget == now; }))
      stops.push_back({now, ringShows(rig, now)});
  }
  return stops;
}

QString shotFolder() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/panel");
  QDir().mkpath(dir);
  return dir;
}

// Tab until `w` has the focus; false when it does not come round.
bool tabTo(PanelWindowRig& rig, QWidget* w) {
  for (int i = 0; i < 60 && QApplication::focusWidget() != w; ++i) rig.key(Qt::Key_Tab);
  return QApplication::focusWidget() == w;
}

// Tab until the control a screen reader names `name` has the focus.
bool tabToNamed(PanelWindowRig& rig, const QString& name) {
  auto focusedName = [] {
    QWidget* w = QApplication::focusWidget();
    QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return a ? a->text(QAccessible::Name) : QString();
  };
  for (int i = 0; i < 60 && focusedName() != name; ++i) rig.key(Qt::Key_Tab);
  return focusedName() == name;
}

// Signed in, on General settings, with the keyboard on its row named `name`.
bool onSettingsRow(PanelWindowRig& rig, const QString& name) {
  if (!rig.signIn()) return false;
  rig.container().notifier(state::currentPageLabelProvider).setState(PageLabel::zavedoAccount);
  rig.settle();
  return tabToNamed(rig, name);
}

int stopAt(const std::vector<Stop>& stops, QWidget* w) {
  for (std::size_t i = 0; i < stops.size(); ++i) {
    if (stops[i].widget == w) return int(i);
  }
  return -1;
}

QWidget* named(const std::vector<Stop>& stops, const QString& name) {
  for (const Stop& s : stops) {
    if (QAccessible::queryAccessibleInterface(s.widget)->text(QAccessible::Name) == name) return s.widget;
  }
  return nullptr;
}

// Tab runs once round the whole window, Shift+Tab the same way back, every stop with the ring:
// the caption bar, the sidebar (its toggle, then the destination), the page from its bar down to
// the plan card's chevron; on a narrow window the caption bar, the page and then the dock. The
// page's scroll area is no stop. So it goes at each width as first built, and once the sidebar
// or the dock was built again for a new width.
TEST(PanelWindowKeyboard, TabGoesRoundTheWholeWindowAndEveryStopShowsTheRing) {
  const std::vector<std::vector<int>> runs{{1280}, {720}, {400}, {1280, 720}, {720, 1280}, {1280, 400}, {400, 1280}};
  for (const std::vector<int>& widths : runs) {
    const int width = widths.back();
    SCOPED_TRACE(::testing::Message() << widths.front() << " -> " << width);
    PanelWindowRig rig(widths.front());
    ASSERT_TRUE(rig.signIn());
    for (std::size_t i = 1; i < widths.size(); ++i) rig.resize(widths[i]);
    const std::vector<Stop> forward = walk(rig, true);
    QStringList seen;
    for (const Stop& s : forward) seen << describe(s.widget);
    SCOPED_TRACE(seen.join(u'\n').toStdString());
    for (const Stop& s : forward) {
      EXPECT_TRUE(s.ring) << describe(s.widget).toStdString();
      EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(s.widget), nullptr) << describe(s.widget).toStdString();
    }
    // Round the ring from the caption bar's first button, in reading order, each once.
    const bool wide = width > 600;
    std::vector<QWidget*> order;
    for (const char* name : {"Pin window", "Close"}) order.push_back(named(forward, QString::fromLatin1(name)));
    orvia::RovingFocusGroup* navigation = rig.home()->navigationFocusGroup();
    ASSERT_NE(navigation, nullptr);
    if (wide) {
      order.push_back(rig.home()->sidebarContainer()->sidebar()->sidebar()->pane()->toggleButton());
      order.push_back(navigation->items()[0]);
    }
    for (const char* name : {"Edit dashboard", "No node selected", "Start", "Rule", "Update nodes", "My plan details"})
      order.push_back(named(forward, QString::fromLatin1(name)));
    if (!wide) order.push_back(navigation->items()[0]);
    const int pin = stopAt(forward, order.front());
    ASSERT_GE(pin, 0);
    const int n = int(forward.size());
    int last = -1;
    for (QWidget* w : order) {
      ASSERT_NE(w, nullptr);
      const int at = stopAt(forward, w);
      ASSERT_GE(at, 0) << describe(w).toStdString();
      const int fromPin = (at - pin + n) % n;
      EXPECT_GT(fromPin, last) << describe(w).toStdString();
      last = fromPin;
    }
    // Shift+Tab: the same ring of stops the other way.
    const int from = stopAt(forward, QApplication::focusWidget());
    ASSERT_GE(from, 0);
    const std::vector<Stop> backward = walk(rig, false);
    QStringList back;
    for (const Stop& s : backward) back << describe(s.widget);
    SCOPED_TRACE(back.join(u'\n').toStdString());
    ASSERT_EQ(backward.size(), forward.size());
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(backward[std::size_t(i)].widget, forward[std::size_t(((from - 1 - i) % n + n) % n)].widget) << i;
      EXPECT_TRUE(backward[std::size_t(i)].ring) << describe(backward[std::size_t(i)].widget).toStdString();
    }
  }
}

// The node selector and the plan card's chevron by keys: Space opens the plan sheet, Return on the
// bell the announcements and on the node selector the nodes; closing the sheet or the page gives
// the focus back to what opened it, never to the caption bar.
TEST(PanelWindowKeyboard, TheNodeSelectorAndThePlanChevronOpenByKeysAndTheFocusComesBack) {
  for (const int width : {1280, 400}) {
    SCOPED_TRACE(width);
    PanelWindowRig rig(width);
    ASSERT_TRUE(rig.signIn());
    const std::vector<Stop> stops = walk(rig, true);
    QWidget* node = named(stops, QStringLiteral("No node selected"));
    QWidget* chevron = named(stops, QStringLiteral("My plan details"));
    QWidget* notices = rig.root->findChild<QWidget*>(QStringLiteral("zavedo-notices-action"));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(chevron, nullptr);
    ASSERT_NE(notices, nullptr);
    manager::WindowHeaderContainer* header = rig.root->windowHeader();
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(tabTo(rig, chevron)) << describe(QApplication::focusWidget()).toStdString();
    rig.key(Qt::Key_Space);
    QWidget* inSheet = QApplication::focusWidget();
    EXPECT_NE(inSheet, chevron) << "the plan sheet takes the keyboard";
    EXPECT_FALSE(inSheet && header->windowHeader()->isAncestorOf(inSheet)) << describe(inSheet).toStdString();
    rig.key(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), chevron) << describe(QApplication::focusWidget()).toStdString();

    ASSERT_TRUE(tabTo(rig, notices)) << describe(QApplication::focusWidget()).toStdString();
    rig.key(Qt::Key_Return);
    QWidget* inNotices = QApplication::focusWidget();
    EXPECT_NE(inNotices, notices) << "the announcements take the keyboard";
    EXPECT_FALSE(inNotices && header->windowHeader()->isAncestorOf(inNotices)) << describe(inNotices).toStdString();
    rig.key(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), notices) << describe(QApplication::focusWidget()).toStdString();

    ASSERT_TRUE(tabTo(rig, node)) << describe(QApplication::focusWidget()).toStdString();
    rig.key(Qt::Key_Return);
    EXPECT_EQ(rig.page(), PageLabel::proxies);
  }
}

// The sign-in page at its default size: every Tab stop shows the ring, the "Remember password"
// box and the blue "Sign in" button among them (the button's ring whole, not cut at the form's
// edges), and the page's scroll area is no stop.
TEST(PanelWindowKeyboard, EveryStopOfTheSignInPageShowsTheRing) {
  PanelWindowRig rig(864);
  rig.window->resize(864, 650);
  rig.settle();
  ASSERT_TRUE(rig.atSignIn());
  rig.window->grab().save(shotFolder() + QStringLiteral("/kbd_signin_864x650.png"));
  QWidget* remember = rig.root->findChild<QWidget*>(QStringLiteral("auth-remember-password"));
  ASSERT_NE(remember, nullptr);
  const std::vector<Stop> stops = tabs(rig, 24);
  QStringList seen;
  for (const Stop& s : stops) seen << describe(s.widget);
  SCOPED_TRACE(seen.join(u'\n').toStdString());
  for (const Stop& s : stops) {
    EXPECT_TRUE(s.ring) << describe(s.widget).toStdString();
    EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(s.widget), nullptr) << describe(s.widget).toStdString();
  }
  EXPECT_GE(stopAt(stops, remember->focusProxy()), 0) << "the box is a stop";
  QWidget* signIn = named(stops, QStringLiteral("Sign in"));
  ASSERT_NE(signIn, nullptr);
  // The ring stands off the button on both ends: primary-coloured pixels just left and right of it.
  ASSERT_TRUE(tabTo(rig, signIn));
  const QImage shot = rig.window->grab().toImage();
  const QPoint at = signIn->mapTo(rig.window.get(), QPoint(0, signIn->height() / 2));
  orvia::WidgetThemeContext theme(signIn);
  const QColor primary = orvia::Theme::of(theme)->colorScheme().primary.toQColor();
  auto ringNear = [&](int from, int to) {
    for (int x = from; x <= to; ++x) {
      const QColor c = shot.pixelColor(x, at.y());
      if (std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green()) + std::abs(c.blue() - primary.blue()) < 60)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(ringNear(at.x() - 4, at.x() - 1)) << "left end";
  EXPECT_TRUE(ringNear(at.x() + signIn->width(), at.x() + signIn->width() + 3)) << "right end";
}

// While "Sign out?" is up, a screen reader's press on a sidebar destination under the scrim does
// nothing; once the question is answered the same press opens the page again.
TEST(PanelWindowKeyboard, AnAssistivePressUnderTheSignOutQuestionDoesNothing) {
  PanelWindowRig rig(1280);
  ASSERT_TRUE(rig.signIn());
  rig.container().notifier(state::currentPageLabelProvider).setState(PageLabel::zavedoAccount);
  rig.settle();
  ZAvedoLogoutItem* item = nullptr;
  ASSERT_TRUE(test::spinUntil(
      [&] {
        for (QWidget* w : rig.root->findChildren<QWidget*>()) {
          if (auto* found = dynamic_cast<ZAvedoLogoutItem*>(w); found && found->isVisible() && found->enabledNow()) item = found;
        }
        return item != nullptr;
      },
      5000));
  auto asking = Completion<>::from(item->run());
  const auto dialog = [&] { return rig.root->findChild<orvia::AlertDialog*>(); };
  ASSERT_TRUE(test::spinUntil([&] { return dialog() != nullptr; }, 5000));
  rig.settle();
  orvia::SidebarPane* pane = rig.home()->sidebarContainer()->sidebar()->sidebar()->pane();
  auto press = [&](QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->actionInterface(), nullptr);
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    rig.settle();
  };
  press(pane->row(2));
  EXPECT_EQ(rig.page(), PageLabel::zavedoAccount) << "the destination under the scrim took the press";
  EXPECT_NE(dialog(), nullptr) << "the question is still up";
  EXPECT_FALSE(asking.isDone());
  rig.key(Qt::Key_Escape);
  ASSERT_TRUE(test::spinUntil([&] { return asking.isDone(); }, 5000));
  rig.settle();
  press(pane->row(2));
  EXPECT_EQ(rig.page(), PageLabel::zavedoShop) << "with the question gone the press acts";
}

// The sign-in page scrolls under the kit's thin bar, not Qt's arrow bar; at its default size of
// 864 × 650 everything down to "Forgot password?" shows without a scroll.
TEST(PanelWindowKeyboard, TheSignInPageScrollsUnderTheKitsBar) {
  PanelWindowRig rig(864);
  rig.window->resize(864, 650);
  rig.settle();
  ASSERT_TRUE(rig.atSignIn());
  QScrollArea* area = nullptr;
  for (QScrollArea* a : rig.root->findChildren<QScrollArea*>()) {
    if (a->isVisible() && a->widget() && a->widget()->findChild<QWidget*>(QStringLiteral("auth-email"))) area = a;
  }
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << "the page fits at 864 x 650";
  rig.window->resize(864, 420);
  rig.settle();
  ASSERT_GT(area->verticalScrollBar()->maximum(), 0) << "a short window scrolls";
  EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << "no Qt arrow bar";
  orvia::Scrollbar* bar = nullptr;
  for (QWidget* w : area->findChildren<QWidget*>()) {
    if (auto* b = dynamic_cast<orvia::Scrollbar*>(w)) bar = b;
  }
  ASSERT_NE(bar, nullptr) << "the kit's bar over the page";
  const double top = bar->thumb().top;
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  rig.settle();
  EXPECT_GT(bar->thumb().top, top) << "the thumb follows the page";
  rig.window->grab().save(shotFolder() + QStringLiteral("/kbd_signin_864x420.png"));
}

int focusedRow(orvia::SidebarPane* pane) {
  for (int i = 0; i < pane->rowCount(); ++i) {
    if (pane->row(i)->hasFocus()) return i;
  }
  return -1;
}

// As on the home of the program without the panel: Tab reaches the current destination, arrows
// move between the destinations and Return or Space open them; one Tab stop for the group.
TEST(PanelWindowKeyboard, TheSidebarMovesByArrowsAndOpensByReturn) {
  PanelWindowRig rig(1280);
  ASSERT_TRUE(rig.signIn());
  orvia::SidebarPane* pane = rig.home()->sidebarContainer()->sidebar()->sidebar()->pane();
  for (int i = 0; i < 30 && focusedRow(pane) < 0; ++i) rig.key(Qt::Key_Tab);
  ASSERT_EQ(focusedRow(pane), 0) << "the current destination";
  EXPECT_TRUE(pane->rowRingShown(0));
  rig.key(Qt::Key_Down);
  EXPECT_EQ(focusedRow(pane), 1);
  EXPECT_TRUE(pane->rowRingShown(1));
  EXPECT_FALSE(pane->rowRingShown(0));
  rig.key(Qt::Key_Down);
  EXPECT_EQ(rig.page(), PageLabel::dashboard) << "the page stays until Return";
  rig.key(Qt::Key_Return);
  EXPECT_EQ(rig.page(), PageLabel::zavedoShop);
  EXPECT_EQ(focusedRow(pane), 2) << "the focus stays on the chosen row";
  rig.key(Qt::Key_End);
  EXPECT_EQ(focusedRow(pane), pane->rowCount() - 1);
  rig.key(Qt::Key_Home);
  rig.key(Qt::Key_Up);
  EXPECT_EQ(focusedRow(pane), pane->rowCount() - 1) << "the column wraps";
  rig.key(Qt::Key_Up);
  rig.key(Qt::Key_Space);
  EXPECT_EQ(rig.page(), PageLabel::zavedoAccount);
  // Tab leaves the group, goes through the page and comes round to the selected destination.
  rig.key(Qt::Key_Tab);
  EXPECT_EQ(focusedRow(pane), -1);
  for (int i = 0; i < 40 && focusedRow(pane) < 0; ++i) rig.key(Qt::Key_Tab);
  EXPECT_EQ(focusedRow(pane), pane->rowCount() - 2);
}

TEST(PanelWindowKeyboard, TheDockMovesByArrowsAndOpensByReturn) {
  PanelWindowRig rig(400);
  rig.panel.setPlans(Json::array({Json{{"id", 1}, {"name", "Basic"}, {"month_price", 1200}}}));
  ASSERT_TRUE(rig.signIn());
  ASSERT_TRUE(rig.home()->shell()->dockShown());
  orvia::RovingFocusGroup* group = rig.home()->shell()->dock()->focusGroup();
  ASSERT_EQ(rig.home()->navigationFocusGroup(), group);
  auto inGroup = [&] {
    for (const auto& item : group->items()) {
      if (item && item->hasFocus()) return true;
    }
    return false;
  };
  for (int i = 0; i < 30 && !inGroup(); ++i) rig.key(Qt::Key_Tab);
  ASSERT_TRUE(group->items()[0]->hasFocus()) << describe(QApplication::focusWidget()).toStdString();
  rig.key(Qt::Key_Right);
  rig.key(Qt::Key_Right);
  EXPECT_TRUE(group->items()[2]->hasFocus());
  rig.key(Qt::Key_Return);
  EXPECT_EQ(rig.page(), PageLabel::zavedoShop);
  ASSERT_TRUE(test::spinUntil(
      [&] {
        rig.settle();
        return rig.root->findChild<QWidget*>(QStringLiteral("zavedo-shop-buy")) != nullptr;
      },
      10000));
  // Tab leaves the dock for the caption bar, goes through the page (built after the dock) and
  // comes round to the dock.
  rig.key(Qt::Key_Tab);
  EXPECT_FALSE(inGroup());
  EXPECT_TRUE(rig.root->windowHeader()->windowHeader()->isAncestorOf(QApplication::focusWidget()))
      << describe(QApplication::focusWidget()).toStdString();
  QWidget* shop = rig.home()->pageElementOf(PageLabel::zavedoShop);
  ASSERT_NE(shop, nullptr);
  bool throughShop = false;
  for (int i = 0; i < 40 && !inGroup(); ++i) {
    rig.key(Qt::Key_Tab);
    throughShop = throughShop || shop->isAncestorOf(QApplication::focusWidget());
  }
  EXPECT_TRUE(group->items()[2]->hasFocus());
  EXPECT_TRUE(throughShop);
}

// A resize that swaps the sidebar and the dock, or builds the sidebar again, while a destination
// has the keyboard: the keyboard goes to the same destination in the navigation shown now, with
// its ring; from the support entry, which the dock lacks, to the dock's current destination.
TEST(PanelWindowKeyboard, TheKeyboardFollowsTheDestinationWhenTheNavigationIsBuiltAgain) {
  PanelWindowRig rig(1280);
  ASSERT_TRUE(rig.signIn());
  auto focusedItem = [&]() -> int {
    orvia::RovingFocusGroup* group = rig.home()->navigationFocusGroup();
    if (!group) return -2;
    for (std::size_t i = 0; i < group->items().size(); ++i) {
      if (group->items()[i] && group->items()[i]->hasFocus()) return int(i);
    }
    return -1;
  };
  orvia::RovingFocusGroup* group = rig.home()->navigationFocusGroup();
  ASSERT_NE(group, nullptr);
  for (int i = 0; i < 30 && focusedItem() < 0; ++i) rig.key(Qt::Key_Tab);
  rig.key(Qt::Key_Down);
  ASSERT_EQ(focusedItem(), 1);
  for (const int width : {400, 1280, 720, 400, 720}) {
    SCOPED_TRACE(width);
    rig.resize(width);
    EXPECT_EQ(focusedItem(), 1) << describe(QApplication::focusWidget()).toStdString();
    if (QWidget* w = QApplication::focusWidget()) EXPECT_TRUE(ringShows(rig, w)) << describe(w).toStdString();
    rig.window->grab().save(shotFolder() + QStringLiteral("/kbd_navigation_built_again_%1.png").arg(width));
  }
  EXPECT_EQ(rig.page(), PageLabel::dashboard);
  rig.resize(1280);
  rig.key(Qt::Key_End);
  ASSERT_EQ(focusedItem(), int(rig.home()->navigationFocusGroup()->items().size()) - 1) << "the support entry";
  rig.resize(400);
  EXPECT_EQ(focusedItem(), 0) << describe(QApplication::focusWidget()).toStdString();
}

// Loads English again when a test that changed the language ends.
struct EnglishAfter {
  ~EnglishAfter() { AppLocalizations::load(Locale{QStringLiteral("en")}); }
};

// A language chosen from the Language row's menu by keys builds General settings again in the
// new language: the keyboard is back on the Language row, with its ring.
TEST(PanelWindowKeyboard, AfterALanguageChoiceTheKeyboardIsBackOnTheLanguageRow) {
  for (const int width : {1280, 400}) {
    SCOPED_TRACE(width);
    EnglishAfter english;
    PanelWindowRig rig(width);
    ASSERT_TRUE(onSettingsRow(rig, QStringLiteral("Language"))) << describe(QApplication::focusWidget()).toStdString();
    QPointer<QWidget> row = QApplication::focusWidget();
    // Default, English, Spanish.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}) rig.key(key);
    ASSERT_EQ(rig.container().read(state::appSettingProvider).locale, QStringLiteral("es"));
    // As the locale manager does once the new tables are in use.
    AppLocalizations::load(Locale{QStringLiteral("es")});
    rig.container().notifier(state::loadedLocaleProvider).setState(QStringLiteral("es"));
    rig.settle();
    EXPECT_TRUE(row.isNull()) << "the page was built again";
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr) << "the keyboard is on nothing";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(now)->text(QAccessible::Name), AppLocalizations().language());
    EXPECT_TRUE(ringShows(rig, now)) << describe(now).toStdString();
    rig.window->grab().save(shotFolder() + QStringLiteral("/kbd_language_row_es_%1.png").arg(width));
  }
}

// A row of General settings that opens a page, by Return: the page takes the keyboard, and
// Escape closes it and gives the keyboard back to the row that opened it, with its ring; also
// when the window crossed the narrow width while the page was up (the page opens again on the
// window's own navigator).
TEST(PanelWindowKeyboard, ARowThatOpensAPageGetsTheKeyboardBackWhenItCloses) {
  const std::vector<std::vector<int>> runs{{1280}, {400}, {1280, 400}, {720, 400}, {400, 1280}};
  for (const std::vector<int>& widths : runs) {
    for (const char* name : {"Theme", "System settings"}) {
      SCOPED_TRACE(::testing::Message() << widths.front() << " -> " << widths.back() << " " << name);
      PanelWindowRig rig(widths.front());
      ASSERT_TRUE(onSettingsRow(rig, QString::fromLatin1(name))) << describe(QApplication::focusWidget()).toStdString();
      QPointer<QWidget> row = QApplication::focusWidget();
      rig.key(Qt::Key_Return);
      for (std::size_t i = 1; i < widths.size(); ++i) rig.resize(widths[i]);
      QWidget* opened = QApplication::focusWidget();
      ASSERT_NE(opened, nullptr) << "the page takes the keyboard";
      EXPECT_NE(opened, row.data()) << "the page takes the keyboard";
      EXPECT_FALSE(rig.root->windowHeader()->windowHeader()->isAncestorOf(opened)) << describe(opened).toStdString();
      rig.key(Qt::Key_Escape);
      ASSERT_FALSE(row.isNull());
      EXPECT_EQ(QApplication::focusWidget(), row.data()) << describe(QApplication::focusWidget()).toStdString();
      EXPECT_TRUE(ringShows(rig, row)) << describe(row).toStdString();
    }
  }
}

// The announcements page opened from the panel home's bell, and the window crossing the narrow
// width while it is up: the bar's buttons are made again for the new width, and Escape gives
// the keyboard to the bell built in the place of the one that opened the page.
TEST(PanelWindowKeyboard, ThePageOfABarButtonBuiltAgainGivesTheKeyboardToTheNewButton) {
  for (const std::vector<int>& widths : std::vector<std::vector<int>>{{1280, 400}, {400, 1280}}) {
    SCOPED_TRACE(::testing::Message() << widths.front() << " -> " << widths.back());
    PanelWindowRig rig(widths.front());
    ASSERT_TRUE(rig.signIn());
    ASSERT_TRUE(tabToNamed(rig, QStringLiteral("Announcements"))) << describe(QApplication::focusWidget()).toStdString();
    rig.key(Qt::Key_Return);
    QWidget* opened = QApplication::focusWidget();
    ASSERT_TRUE(opened && QAccessible::queryAccessibleInterface(opened)->text(QAccessible::Name) != QStringLiteral("Announcements"))
        << "the page takes the keyboard";
    rig.resize(widths.back());
    rig.key(Qt::Key_Escape);
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now, rig.root->findChild<QWidget*>(QStringLiteral("zavedo-notices-action"))) << describe(now).toStdString();
    EXPECT_TRUE(ringShows(rig, now)) << describe(now).toStdString();
  }
}

// The window crossing the narrow width moves each page out of its own navigator or into a new
// one: a control of the page keeps the keyboard, with its ring; the plan's details, a form
// beside the sidebar on a wide window, close with the wide layout and give the keyboard back to
// the chevron that opened them. Never onto nothing or the caption bar's pin.
TEST(PanelWindowKeyboard, CrossingTheNarrowWidthLeavesTheKeyboardWhereTheUserWas) {
  for (const std::vector<int>& widths : std::vector<std::vector<int>>{{1280, 400}, {400, 1280}, {720, 400}}) {
    SCOPED_TRACE(::testing::Message() << widths.front() << " -> " << widths.back() << " Theme row");
    PanelWindowRig rig(widths.front());
    ASSERT_TRUE(onSettingsRow(rig, QStringLiteral("Theme"))) << describe(QApplication::focusWidget()).toStdString();
    QPointer<QWidget> row = QApplication::focusWidget();
    rig.resize(widths.back());
    ASSERT_FALSE(row.isNull());
    EXPECT_EQ(QApplication::focusWidget(), row.data()) << describe(QApplication::focusWidget()).toStdString();
    EXPECT_TRUE(ringShows(rig, row)) << describe(row).toStdString();
  }
  for (const int width : {1280, 720}) {
    SCOPED_TRACE(::testing::Message() << width << " -> 400 plan details");
    PanelWindowRig rig(width);
    ASSERT_TRUE(rig.signIn());
    ASSERT_TRUE(tabToNamed(rig, QStringLiteral("My plan details"))) << describe(QApplication::focusWidget()).toStdString();
    QPointer<QWidget> chevron = QApplication::focusWidget();
    rig.key(Qt::Key_Space);
    ASSERT_NE(QApplication::focusWidget(), chevron.data()) << "the form takes the keyboard";
    rig.resize(400);
    ASSERT_FALSE(chevron.isNull());
    EXPECT_EQ(QApplication::focusWidget(), chevron.data()) << describe(QApplication::focusWidget()).toStdString();
  }
}

// Keys alone from Buy now to the order, on the wide form and the narrow sheet: after Confirm order
// the keyboard is inside the order page (not on the caption bar's pin, nor nowhere), Tab goes
// round inside the form while it is up, and closing it gives the keyboard back to Buy now.
TEST(PanelWindowKeyboard, TheOrderAfterConfirmOrderHoldsTheKeyboardUntilItCloses) {
  for (const int width : {1280, 400}) {
    SCOPED_TRACE(width);
    PanelWindowRig rig(width);
    // The account's own plan (renewing it asks nothing) and a method paid by a QR code.
    rig.panel.setPlans(Json::array({Json{{"id", 1}, {"name", "Basic"}, {"month_price", 1200}}}));
    rig.panel.setPaymentMethods(Json::array({Json{{"id", 1}, {"name", "Alipay"}, {"payment", "alipay"},
                                                  {"checkout", {{"type", 0}, {"data", "https://qr.example/pay/1"}}}}}));
    ASSERT_TRUE(rig.signIn());
    // Buy plans from the sidebar (the dock on a narrow window) by arrows and Return.
    orvia::RovingFocusGroup* group = rig.home()->navigationFocusGroup();
    ASSERT_NE(group, nullptr);
    for (int i = 0; i < 40 && !group->items()[0]->hasFocus(); ++i) rig.key(Qt::Key_Tab);
    ASSERT_TRUE(group->items()[0]->hasFocus()) << describe(QApplication::focusWidget()).toStdString();
    rig.key(width > 600 ? Qt::Key_Down : Qt::Key_Right);
    rig.key(width > 600 ? Qt::Key_Down : Qt::Key_Right);
    rig.key(Qt::Key_Return);
    ASSERT_EQ(rig.page(), PageLabel::zavedoShop);
    ASSERT_TRUE(test::spinUntil(
        [&] {
          rig.settle();
          return rig.root->findChild<QWidget*>(QStringLiteral("zavedo-shop-buy")) != nullptr;
        },
        10000));
    ASSERT_TRUE(tabToNamed(rig, QStringLiteral("Buy now"))) << describe(QApplication::focusWidget()).toStdString();
    QPointer<QWidget> buy = QApplication::focusWidget();
    rig.key(Qt::Key_Return);
    ZAvedoPurchasePage* purchase = nullptr;
    ASSERT_TRUE(test::spinUntil(
        [&] {
          rig.settle();
          for (QWidget* w : rig.root->findChildren<QWidget*>()) {
            if (auto* p = dynamic_cast<ZAvedoPurchasePage*>(w)) purchase = p;
          }
          return purchase && purchase->confirmButton()->buttonConfig().onPressed;
        },
        10000));
    ASSERT_TRUE(tabTo(rig, purchase->confirmButton())) << describe(QApplication::focusWidget()).toStdString();
    rig.key(Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil(
        [&] {
          rig.settle();
          auto* order = purchase->orderPage() ? static_cast<ZAvedoOrderPage*>(purchase->orderPage()) : nullptr;
          return order && order->dataPage() && order->dataPage()->data() && !order->dataPage()->loading();
        },
        10000));
    rig.settle();
    QWidget* order = purchase->orderPage();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "the keyboard is on no control after Confirm order";
    EXPECT_TRUE(order->isAncestorOf(focused)) << describe(focused).toStdString();
    // A control of the order, not its scroll view (no ring, no name) left over from its loading.
    EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(focused), nullptr) << describe(focused).toStdString();
    // Tab stays inside the form: never the caption bar, the sidebar or the page under the scrim.
    orvia::Route* form = nullptr;
    for (orvia::Route* r : orvia::routesCarrying(order)) {
      if (!r->isFirst()) form = r;
    }
    ASSERT_NE(form, nullptr);
    const std::vector<Stop> stops = tabs(rig, 12);
    ASSERT_FALSE(stops.empty());
    for (const Stop& s : stops) EXPECT_TRUE(form->box()->isAncestorOf(s.widget)) << describe(s.widget).toStdString();
    // Pay by Return: the order is read again and built anew under the keyboard, which stays on
    // Pay (not on the sheet's close button, where the next Return would close the purchase).
    ASSERT_TRUE(tabTo(rig, order->findChild<QWidget*>(QStringLiteral("zavedo-pay-order"))))
        << describe(QApplication::focusWidget()).toStdString();
    QPointer<QWidget> pay = QApplication::focusWidget();
    rig.key(Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil(
        [&] {
          rig.settle();
          auto* page = static_cast<ZAvedoOrderPage*>(order);
          return page->dataPage() && !page->dataPage()->loading();
        },
        10000));
    rig.settle();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(pay.isNull()) << "Pay was built again";
    EXPECT_EQ(orvia::focusIdOf(QApplication::focusWidget()), QStringLiteral("order/pay"))
        << describe(QApplication::focusWidget()).toStdString();
    // Closing the form gives the keyboard back to what opened it.
    rig.key(Qt::Key_Escape);
    ASSERT_TRUE(test::spinUntil(
        [&] {
          rig.settle();
          return QApplication::focusWidget() && QApplication::focusWidget() == buy.data();
        },
        5000))
        << describe(QApplication::focusWidget()).toStdString();
  }
}

// Whether the keyboard is on a control of the page shown (not on nothing, the caption bar or
// the navigation).
bool inPage(PanelWindowRig& rig, PageLabel label) {
  QWidget* now = QApplication::focusWidget();
  QWidget* page = rig.home()->pageElementOf(label);
  return now && page && page->isAncestorOf(now) && (now->focusPolicy() & Qt::TabFocus);
}

// The card editor and the node selector by keys: entering the editor by Return, adding a card
// and leaving with Done each build the page anew under the keyboard, and the node selector
// switches to the node list; the keyboard lands on a control of the page shown every time,
// never on the caption bar's pin or on nothing, and the next Tab goes on from there.
TEST(PanelWindowKeyboard, TheCardEditorAndTheNodeSelectorLeaveTheKeyboardInThePage) {
  for (const int width : {1280, 400}) {
    SCOPED_TRACE(width);
    PanelWindowRig rig(width);
    ASSERT_TRUE(rig.signIn());
    manager::WindowHeader* header = rig.root->windowHeader()->windowHeader();
    const auto onPage = [&](PageLabel label) {
      return inPage(rig, label) && !header->isAncestorOf(QApplication::focusWidget());
    };
    ASSERT_TRUE(tabToNamed(rig, QStringLiteral("Edit dashboard"))) << describe(QApplication::focusWidget()).toStdString();
    rig.key(Qt::Key_Return);
    EXPECT_TRUE(onPage(PageLabel::dashboard)) << "in the editor: " << describe(QApplication::focusWidget()).toStdString();
    const auto addButton = [&] {
      QAccessibleInterface* a = QApplication::focusWidget() ? QAccessible::queryAccessibleInterface(QApplication::focusWidget()) : nullptr;
      return a && a->text(QAccessible::Name).startsWith(QStringLiteral("Add "));
    };
    for (int i = 0; i < 40 && !addButton(); ++i) rig.key(Qt::Key_Tab);
    ASSERT_TRUE(addButton()) << describe(QApplication::focusWidget()).toStdString();
    rig.key(Qt::Key_Return);
    EXPECT_TRUE(onPage(PageLabel::dashboard)) << "after adding a card: " << describe(QApplication::focusWidget()).toStdString();
    QWidget* after = QApplication::focusWidget();
    rig.key(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), after);
    EXPECT_FALSE(header->isAncestorOf(QApplication::focusWidget())) << "Tab goes on in the page";
    ASSERT_TRUE(tabToNamed(rig, QStringLiteral("Done"))) << describe(QApplication::focusWidget()).toStdString();
    rig.key(Qt::Key_Return);
    EXPECT_TRUE(onPage(PageLabel::dashboard)) << "after Done: " << describe(QApplication::focusWidget()).toStdString();
    ASSERT_TRUE(tabToNamed(rig, QStringLiteral("No node selected"))) << describe(QApplication::focusWidget()).toStdString();
    rig.key(Qt::Key_Return);
    ASSERT_EQ(rig.page(), PageLabel::proxies);
    QWidget* now = QApplication::focusWidget();
    EXPECT_FALSE(now && header->isAncestorOf(now)) << describe(now).toStdString();
    rig.key(Qt::Key_Tab);
    EXPECT_TRUE(onPage(PageLabel::proxies)) << "Tab enters the node list: " << describe(QApplication::focusWidget()).toStdString();
  }
}

// A page opened from a row of General settings by Return, and the language changed while it is
// up (the hub is built again in the new language): Escape gives the keyboard to the row built
// in the old one's place, found by its id.
TEST(PanelWindowKeyboard, ALanguageChangeWhileAPageIsOpenStillGivesTheKeyboardBackToItsRow) {
  for (const int width : {1280, 400}) {
    SCOPED_TRACE(width);
    EnglishAfter english;
    PanelWindowRig rig(width);
    ASSERT_TRUE(onSettingsRow(rig, QStringLiteral("Theme"))) << describe(QApplication::focusWidget()).toStdString();
    QPointer<QWidget> row = QApplication::focusWidget();
    rig.key(Qt::Key_Return);
    ASSERT_NE(QApplication::focusWidget(), row.data()) << "the page takes the keyboard";
    AppLocalizations::load(Locale{QStringLiteral("ru")});
    rig.container().notifier(state::loadedLocaleProvider).setState(QStringLiteral("ru"));
    rig.settle();
    rig.key(Qt::Key_Escape);
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    // The row built anew in Russian (the keyboard on its surface, the row carrying the id).
    QWidget* holder = now;
    while (holder && orvia::focusIdOf(holder).isEmpty()) holder = holder->parentWidget();
    ASSERT_NE(holder, nullptr) << describe(now).toStdString();
    EXPECT_EQ(orvia::focusIdOf(holder), QStringLiteral("settings/theme")) << describe(now).toStdString();
    EXPECT_TRUE(row.isNull()) << "the row that opened the page was built again";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(now)->text(QAccessible::Name), AppLocalizations().theme());
    EXPECT_TRUE(ringShows(rig, now)) << describe(now).toStdString();
  }
}

// The purchase sheet by keys: choosing a billing period builds its tiles again, and the
// keyboard stays on the period chosen (not on the sheet's close button, where the next Return
// would close the purchase); Tab goes on from there.
TEST(PanelWindowKeyboard, ChoosingABillingPeriodKeepsTheKeyboardOnIt) {
  for (const int width : {1280, 400}) {
    SCOPED_TRACE(width);
    PanelWindowRig rig(width);
    rig.panel.setPlans(Json::array({Json{{"id", 1}, {"name", "Basic"}, {"month_price", 1200}, {"quarter_price", 3300}}}));
    ASSERT_TRUE(rig.signIn());
    rig.container().notifier(state::currentPageLabelProvider).setState(PageLabel::zavedoShop);
    ASSERT_TRUE(test::spinUntil(
        [&] {
          rig.settle();
          return rig.root->findChild<QWidget*>(QStringLiteral("zavedo-shop-buy")) != nullptr;
        },
        10000));
    ASSERT_TRUE(tabToNamed(rig, QStringLiteral("Buy now"))) << describe(QApplication::focusWidget()).toStdString();
    rig.key(Qt::Key_Return);
    ZAvedoPurchasePage* purchase = nullptr;
    ASSERT_TRUE(test::spinUntil(
        [&] {
          rig.settle();
          for (QWidget* w : rig.root->findChildren<QWidget*>()) {
            if (auto* p = dynamic_cast<ZAvedoPurchasePage*>(w)) purchase = p;
          }
          return purchase && purchase->findChild<QWidget*>(QStringLiteral("zavedo-period-quarter_price"));
        },
        10000));
    QPointer<QWidget> quarter = purchase->findChild<QWidget*>(QStringLiteral("zavedo-period-quarter_price"));
    ASSERT_TRUE(tabTo(rig, quarter)) << describe(QApplication::focusWidget()).toStdString();
    rig.key(Qt::Key_Space);
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(orvia::focusIdOf(now), QStringLiteral("purchase/period/quarter_price")) << describe(now).toStdString();
    EXPECT_TRUE(purchase->isAncestorOf(now));
    EXPECT_TRUE(ringShows(rig, now)) << describe(now).toStdString();
    rig.key(Qt::Key_Tab);
    EXPECT_TRUE(purchase->isAncestorOf(QApplication::focusWidget())) << describe(QApplication::focusWidget()).toStdString();
    EXPECT_NE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name), AppLocalizations().close())
        << "Tab goes on from the period, not from the start of the sheet";
  }
}

// Pictures of the keyboard's stops on the panel home at the three widths in both themes
// (build folder, tests/panel/kbd_*.png).
TEST(PanelWindowKeyboard, PicturesOfTheFocusedStops) {
  for (const int width : {1280, 720, 400}) {
    for (const bool dark : {false, true}) {
      PanelWindowRig rig(width);
      ASSERT_TRUE(rig.signIn());
      rig.container().notifier(state::themeSettingProvider).update([dark](ThemeProps t) {
        t.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
        return t;
      });
      rig.settle();
      const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
      auto save = [&](const QString& name) {
        const QString file = shotFolder() + QStringLiteral("/kbd_%1_%2_%3.png").arg(name, theme).arg(width);
        EXPECT_TRUE(rig.window->grab().save(file)) << file.toStdString();
      };
      for (const QString& name : {QStringLiteral("No node selected"), QStringLiteral("My plan details")}) {
        ASSERT_TRUE(tabToNamed(rig, name)) << name.toStdString();
        save(QString(name).replace(u' ', u'_').toLower());
      }
      // The sidebar's destination, or the dock's on a narrow window.
      orvia::RovingFocusGroup* group = rig.home()->navigationFocusGroup();
      ASSERT_NE(group, nullptr);
      auto inGroup = [group] {
        return std::any_of(group->items().begin(), group->items().end(),
                           [](const auto& item) { return item && item->hasFocus(); });
      };
      for (int i = 0; i < 60 && !inGroup(); ++i) rig.key(Qt::Key_Tab);
      ASSERT_TRUE(inGroup());
      save(QStringLiteral("destination"));
    }
  }
}

}  // namespace

