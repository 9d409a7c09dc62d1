// The main window as the program builds it (the root inside a top-level window, the caption bar
// on the real window plug-in), offscreen on a stepped frame clock: the overlays it opens find
// the kit's texts at every width and in every language, the destinations are one keyboard
// group with a focus ring of their own, and what assistive technology reads of them.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include "tests/shell/shell_test_support.h"
#include "base/completion.h"
#include "l10n/app_localizations.h"
#include "l10n/intl/messages_all.h"
#include "manager/desktop_window.h"
#include "manager/dialogs.h"
#include "manager/window_header.h"
#include "manager/window_plugin.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/dock/navigation_dock.h"
#include "orvia_ui/dock/navigation_sidebar.h"
#include "orvia_ui/focus/roving_focus.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/lists/animated_visibility.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "shell/application.h"
#include "shell/home/home_page.h"
#include "shell/ui_texts.h"
#include "state/providers/navigation.h"
#include "state/providers/settings.h"
#include "system/error_texts.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::shell;

namespace {

const Locale kMainWindowLocales[] = {
    {QStringLiteral("en"), std::nullopt, std::nullopt}, {QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")},
    {QStringLiteral("es"), std::nullopt, std::nullopt}, {QStringLiteral("fr"), std::nullopt, std::nullopt},
    {QStringLiteral("ja"), std::nullopt, std::nullopt}, {QStringLiteral("ko"), std::nullopt, std::nullopt},
    {QStringLiteral("ru"), std::nullopt, std::nullopt},
};

// The root in a top-level window of its own, as the program's window holds it, with the
// window plug-in over that window (so the caption bar is built).
struct MainWindowRig {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride clockOverride{clock};
  test::DatabaseContainer data;
  state::Container& container = data.container;
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  std::shared_ptr<manager::QtWindowPlugin> plugin;
  Application* root = nullptr;

  explicit MainWindowRig(int width, const Locale& locale = kMainWindowLocales[0]) {
    orvia::AnimationSwitch::setAnimationsDisabled(false);
    AppLocalizations::load(locale);
    plugin = std::make_shared<manager::QtWindowPlugin>(window.get(), [](const QString& m, const Json& a) {
      manager::desktopWindow().handleMethodCall(m, a);
    });
    manager::desktopWindow().setPlatform(plugin);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    root = new Application(container, ApplicationHooks{}, ManagerFactories{}, appClock(), window.get());
    layout->addWidget(root);
    window->resize(width, 800);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    resize(width);
  }
  ~MainWindowRig() {
    window.reset();
    manager::desktopWindow().setPlatform(nullptr);
    AppLocalizations::load(kMainWindowLocales[0]);
  }
  void resize(int width) {
    window->resize(width, 800);
    container.notifier(state::viewSizeProvider).setState(QSizeF(width, 800));
    settle();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      clock.pumpUntilIdle(orvia::milliseconds(16), 400);
    }
    QCoreApplication::processEvents();
  }
  HomePage* home() const { return root->homePage(); }
  orvia::NavigationSidebar* sidebar() const { return home()->sidebarContainer()->sidebar()->sidebar(); }
  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    settle();
  }
  PageLabel page() { return container.read(state::currentPageLabelProvider); }
};

// A dialog of the service opened, then dismissed with Escape, as the user would.
template <typename T>
void openAndClose(MainWindowRig& rig, manager::Dialogs& dialogs, QCoro::Task<T> task, const char* what) {
  auto pending = Completion<T>::from(std::move(task));
  rig.settle();
  EXPECT_EQ(dialogs.openCount(), 1) << what;
  for (int i = 0; i < 3 && dialogs.openCount() > 0; ++i) rig.key(Qt::Key_Escape);
  if (dialogs.openCount() > 0) {
    // A sheet: its close button pops it off the root navigator.
    rig.root->frame()->navigator()->pop();
    rig.settle();
  }
  EXPECT_EQ(dialogs.openCount(), 0) << what;
  EXPECT_TRUE(pending.isDone()) << what;
}

TEST(MainWindowOverlays, EveryOverlayFindsTheKitTextsAtEveryWidthInEveryLanguage) {
  for (const Locale& locale : kMainWindowLocales) {
    for (const int width : {400, 720, 1280}) {
      SCOPED_TRACE((locale.toString() + QStringLiteral(" at %1").arg(width)).toStdString());
      MainWindowRig rig(width, locale);
      const orvia::UiLocalizations& texts = appUiLocalizations();
      ASSERT_NE(rig.home(), nullptr);
      // The caption buttons' tooltips are the kit's bubbles, on the window.
      manager::WindowHeaderContainer* header = rig.root->windowHeader();
      ASSERT_NE(header, nullptr);
      manager::CaptionButton* pin = header->windowHeader()->bar()->actions()->pinButton();
      QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
      QApplication::sendEvent(pin, &enter);
      rig.settle();
      if (width > 600) {
        orvia::NavigationSidebar* sidebar = rig.sidebar();
        ASSERT_NE(sidebar, nullptr);
        orvia::Tooltip* toggleTip = orvia::SidebarPane::tooltipOf(sidebar->pane()->toggleButton());
        ASSERT_NE(toggleTip, nullptr) << "the toggle has its tooltip";
        EXPECT_EQ(toggleTip->message(), sidebar->expanded() ? texts.showLess() : texts.showMore());
        sidebar->toggle();
        rig.settle();
      }
      if (width > 600 && width <= 840) {
        // The laptop toggle opens the overlay pane over the page: it reads the same texts.
        orvia::NavigationSidebar* sidebar = rig.sidebar();
        ASSERT_TRUE(sidebar->overlayShown());
        orvia::SidebarPane* pane = sidebar->overlayPane();
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->window(), rig.window.get());
        orvia::Tooltip* tip = orvia::SidebarPane::tooltipOf(pane->toggleButton());
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->message(), texts.showLess());
        rig.key(Qt::Key_Escape);
        EXPECT_FALSE(sidebar->overlayShown()) << "Escape closes the overlay";
      }
      if (width > 600) {
        // The rows' tooltips are the kit's, not Qt's own.
        orvia::SidebarPane* pane = rig.sidebar()->pane();
        EXPECT_TRUE(pane->row(0)->toolTip().isEmpty());
        EXPECT_EQ(orvia::SidebarPane::tooltipOf(pane->row(0)) != nullptr, !pane->rowTooltip(0).isEmpty());
      }
      // The notice of a desktop without a tray is in every table.
      EXPECT_FALSE(intl::message(QString(), QStringLiteral("trayUnavailableMinimized")).isEmpty());
      // The dialogs service's dialogs, sheets and banners over the root navigator.
      manager::DialogsEnv env;
      env.rootNavigator = [&rig] { return rig.root->frame()->navigator(); };
      env.hasConfirmedTunAuthorization = []() -> QCoro::Task<bool> { co_return false; };
      env.recordTunAuthorization = []() -> QCoro::Task<void> { co_return; };
      env.openExternalUrl = [](const QUrl&) { return true; };
      env.localizations = [] { return currentAppLocalizations(); };
      manager::Dialogs dialogs(env);
      openAndClose(rig, dialogs, dialogs.showMessage(QStringLiteral("message")), "message");
      openAndClose(rig, dialogs, dialogs.showAlert(QStringLiteral("alert")), "alert");
      openAndClose(rig, dialogs, dialogs.showUrlInput(QStringLiteral("address")), "address input");
      openAndClose(rig, dialogs, dialogs.showAgeSecretKeyInput(), "secret input");
      openAndClose(rig, dialogs, dialogs.confirmTunAuthorization(), "TUN explanation");
      openAndClose(rig, dialogs, dialogs.showFailureDetails({UpdatingMessage{QStringLiteral("p"), QStringLiteral("e")}}),
                   "failure details");
      dialogs.showBanner(QStringLiteral("banner"));
      rig.settle();
    }
  }
}

}  // namespace

namespace {

int focusedRow(orvia::SidebarPane* pane) {
  for (int i = 0; i < pane->rowCount(); ++i) {
    if (pane->row(i)->hasFocus()) return i;
  }
  return -1;
}

TEST(MainWindowKeyboard, TabLandsOnTheCurrentDestinationArrowsMoveAndEnterSelects) {
  MainWindowRig rig(1280);
  orvia::SidebarPane* pane = rig.sidebar()->pane();
  rig.container.notifier(state::currentPageLabelProvider).setState(PageLabel::proxies);
  rig.settle();
  // The window's first focus is on no caption button; the first Tab lands on the current page.
  QWidget* first = QApplication::focusWidget();
  manager::WindowHeaderContainer* header = rig.root->windowHeader();
  ASSERT_NE(header, nullptr);
  EXPECT_FALSE(first && header->windowHeader()->isAncestorOf(first)) << "first focus on a caption button";
  rig.key(Qt::Key_Tab);
  EXPECT_EQ(focusedRow(pane), 1) << "the current destination";
  EXPECT_TRUE(pane->rowRingShown(1)) << "the keyboard's focus shows the ring";
  // Arrows move between the destinations, Home and End jump; the page stays until Enter.
  rig.key(Qt::Key_Down);
  EXPECT_EQ(focusedRow(pane), 2);
  EXPECT_FALSE(pane->rowRingShown(1));
  EXPECT_TRUE(pane->rowRingShown(2));
  rig.key(Qt::Key_End);
  EXPECT_EQ(focusedRow(pane), pane->rowCount() - 1);
  rig.key(Qt::Key_Home);
  EXPECT_EQ(focusedRow(pane), 0);
  rig.key(Qt::Key_Up);
  EXPECT_EQ(focusedRow(pane), pane->rowCount() - 1) << "the column wraps";
  EXPECT_EQ(rig.page(), PageLabel::proxies);
  rig.key(Qt::Key_Return);
  EXPECT_EQ(rig.page(), PageLabel::zavedoAccount);
  EXPECT_EQ(focusedRow(rig.sidebar()->pane()), pane->rowCount() - 1) << "the focus stays on the chosen row";
  rig.key(Qt::Key_Up);
  rig.key(Qt::Key_Space);
  EXPECT_EQ(rig.page(), PageLabel::zavedoShop);
  // The group is one Tab stop: Tab leaves it, and Shift+Tab comes back to the selection.
  rig.key(Qt::Key_Tab);
  EXPECT_EQ(focusedRow(pane), -1);
  for (int i = 0; i < 20 && focusedRow(pane) < 0; ++i) rig.key(Qt::Key_Tab);
  EXPECT_EQ(focusedRow(pane), 2) << "Tab comes round to the selected destination";
}

TEST(MainWindowKeyboard, TheRingIsTheKeyboardsAndDiffersFromTheSelectedFill) {
  MainWindowRig rig(1280);
  orvia::SidebarPane* pane = rig.sidebar()->pane();
  QWidget* selected = pane->row(0);
  QWidget* other = pane->row(2);
  const QImage plain = other->grab().toImage();
  const QImage chosen = selected->grab().toImage();
  QTest::mouseClick(other, Qt::LeftButton);
  rig.settle();
  EXPECT_FALSE(pane->rowRingShown(2)) << "a click shows no ring";
  rig.container.notifier(state::currentPageLabelProvider).setState(PageLabel::dashboard);
  rig.settle();
  rig.key(Qt::Key_Down);
  rig.key(Qt::Key_Up);
  ASSERT_EQ(focusedRow(pane), 2);
  ASSERT_TRUE(pane->rowRingShown(2));
  const QImage ringed = other->grab().toImage();
  // The ring's edge is the primary colour, which neither the plain nor the selected row shows there.
  const QPoint edge(1, ringed.height() / 2);
  EXPECT_NE(ringed.pixel(edge), plain.pixel(edge));
  EXPECT_NE(ringed.pixel(edge), chosen.pixel(edge));
}

TEST(MainWindowKeyboard, TheDockIsOneGroupToo) {
  MainWindowRig rig(400);
  orvia::NavigationDock* dock = rig.home()->shell()->dock();
  ASSERT_TRUE(rig.home()->shell()->dockShown());
  rig.key(Qt::Key_Tab);
  orvia::RovingFocusGroup* group = dock->focusGroup();
  ASSERT_EQ(rig.home()->navigationFocusGroup(), group);
  ASSERT_NE(group->stop(), nullptr);
  EXPECT_TRUE(group->stop()->hasFocus()) << "the current slot";
  EXPECT_EQ(group->stop(), group->items()[0].data());
  rig.key(Qt::Key_Right);
  rig.key(Qt::Key_Right);
  EXPECT_TRUE(group->items()[2]->hasFocus());
  rig.key(Qt::Key_Return);
  EXPECT_EQ(rig.page(), PageLabel::zavedoShop);
  rig.key(Qt::Key_End);
  EXPECT_TRUE(group->items()[3]->hasFocus());
}

// What assistive technology reads under `node`: every descendant that is not reported invisible.
void collectShown(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& out) {
  for (int i = 0; i < node->childCount(); ++i) {
    QAccessibleInterface* child = node->child(i);
    if (child && !child->object()) {
      ADD_FAILURE() << "a node of a gone widget under " << node->object()->metaObject()->className() << " "
                    << node->object()->objectName().toStdString() << " at " << i << " of " << node->childCount();
      continue;
    }
    if (!child || child->state().invisible) continue;
    out.push_back(child);
    collectShown(child, out);
  }
}

TEST(MainWindowAccessibility, DestinationsAreNamedSelectableButtonsAndHiddenBarsAreLeftOut) {
  for (const int width : {1280, 400}) {
    SCOPED_TRACE(width);
    MainWindowRig rig(width);
    std::vector<QAccessibleInterface*> shown;
    collectShown(QAccessible::queryAccessibleInterface(rig.window.get()), shown);
    QStringList buttons, selected;
    bool heading = false;
    for (QAccessibleInterface* node : shown) {
      const QString name = node->text(QAccessible::Name);
      if (node->role() == QAccessible::Button) {
        EXPECT_FALSE(name.isEmpty()) << "an unnamed button";
        buttons << name;
        if (node->state().selected) selected << name;
        if (auto* actions = node->actionInterface()) {
          EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction())) << name.toStdString();
        }
      }
      if (node->role() == QAccessible::Heading && name == pageLabelText(PageLabel::dashboard)) heading = true;
    }
    for (const PageLabel label : {PageLabel::dashboard, PageLabel::proxies, PageLabel::zavedoShop, PageLabel::zavedoAccount}) {
      EXPECT_EQ(buttons.count(pageLabelText(label)), 1) << "one button per destination: " << pageLabelText(label).toStdString();
    }
    EXPECT_EQ(selected, QStringList{pageLabelText(PageLabel::dashboard)});
    EXPECT_TRUE(heading) << "the home page's heading is read";
    if (width > 600) EXPECT_TRUE(buttons.contains(appUiLocalizations().showLess())) << "the toggle is named";
    // Runs of unnamed fillers: no unnamed, action-less node holds just one child, all the way down.
    for (QAccessibleInterface* node : shown) {
      if (node->role() != QAccessible::Client || !node->text(QAccessible::Name).isEmpty()) continue;
      std::vector<QAccessibleInterface*> below;
      collectShown(node, below);
      int direct = 0;
      for (int i = 0; i < node->childCount(); ++i) direct += node->child(i) && !node->child(i)->state().invisible;
      EXPECT_FALSE(direct == 1 && node->child(0) && node->child(0)->role() == QAccessible::Client &&
                   node->child(0)->text(QAccessible::Name).isEmpty())
          << "a run of unnamed fillers at " << node->object()->metaObject()->className() << " "
          << node->object()->objectName().toStdString();
    }
  }
}

}  // namespace

namespace {

TEST(MainWindowCaption, IconAndNameABandWithoutASeamAndAPinThatKeepsTheWindow) {
  MainWindowRig rig(1280);
  manager::WindowHeaderContainer* header = rig.root->windowHeader();
  ASSERT_NE(header, nullptr);
  manager::WindowHeaderBar* bar = header->windowHeader()->bar();
  const double side = rig.container.read(state::sideWidthProvider);
  ASSERT_GT(side, 40);
  EXPECT_DOUBLE_EQ(bar->sideWidth(), side);
  const QImage band = bar->grab().toImage();
  const QImage sidebar = rig.home()->sidebarContainer()->sidebar()->grab().toImage();
  // Over the sidebar the band's last row is the sidebar's own colour (no divider); over the
  // page it is the divider.
  const QRgb chrome = sidebar.pixel(sidebar.width() / 2, sidebar.height() - 2);
  EXPECT_EQ(band.pixel(int(side) / 2 + 10, band.height() - 1), chrome);
  EXPECT_NE(band.pixel(int(side) + 60, band.height() - 1), band.pixel(int(side) + 60, 2));
  // The program's icon (its logo) and name at the start.
  const QRect icon = bar->iconRect().toRect();
  QSet<QRgb> iconColours, titleColours;
  for (int y = icon.top(); y <= icon.bottom(); ++y) {
    for (int x = icon.left(); x <= icon.right(); ++x) iconColours.insert(band.pixel(x, y));
  }
  const QRect title = bar->titleRect().toRect();
  for (int x = title.left(); x < title.left() + 50; ++x) titleColours.insert(band.pixel(x, band.height() / 2));
  EXPECT_GT(iconColours.size(), 2);
  EXPECT_GT(titleColours.size(), 2) << "the name is drawn";

  // Pinning: the glyph and the tooltip follow the window; the native window stays the same.
  manager::WindowHeaderActions* actions = bar->actions();
  const WId native = rig.window->winId();
  const AppLocalizations l10n;
  EXPECT_EQ(actions->pinButton()->tooltipText(), l10n.pinWindow());
  for (const bool pinned : {true, false}) {
    test::runSync(header->windowHeader()->controller().togglePin());
    rig.settle();
    EXPECT_EQ(rig.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), pinned);
    EXPECT_EQ(actions->pinGlyph()->selected(), pinned);
    EXPECT_EQ(actions->pinButton()->tooltipText(), pinned ? l10n.unpinWindow() : l10n.pinWindow());
    EXPECT_EQ(rig.window->winId(), native);
    EXPECT_TRUE(rig.window->isVisible());
  }
}

}  // namespace
