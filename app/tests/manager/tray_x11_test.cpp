// The tray on a real X11 desktop: Xvfb with the trayer tray host, the tray client over the
// QSystemTrayIcon native side, the icon embedded in the host and the menu following the run
// state; and the same without a tray host.

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QWidget>

#include <gtest/gtest.h>

#include "manager/tray_menu.h"
#include "manager/tray_plugin.h"
#include "support/test_support.h"
#include "tray_x11_session.h"

using namespace veldra;
using namespace veldra::manager;

namespace {

// What one menu action shows, comparable as a whole so that a complete menu, its order included,
// is checked in one comparison. The expected lists fill the members by position and leave the rest
// at their defaults: {"Exit"} is a plain entry and {"", false, false, true} a separator.
// Reordering the members would silently change what those lists mean.
struct TrayX11MenuEntry {
  QString text;
  bool checkable = false;
  bool checked = false;
  bool separator = false;
  bool operator==(const TrayX11MenuEntry&) const = default;
};

// Separators are actions as well, so they appear in the list. The text is taken unshortened,
// including the tab and the key hint after it.
std::vector<TrayX11MenuEntry> trayX11Entries(QMenu* menu) {
  std::vector<TrayX11MenuEntry> out;
  for (QAction* a : menu->actions()) out.push_back({a->text(), a->isCheckable(), a->isChecked(), a->isSeparator()});
  return out;
}

// Compares the part of the text before the tab, so "Stop" finds "Stop\tCtrl+Alt+S". Null when no
// entry has that label.
QAction* trayX11Action(QMenu* menu, const QString& label) {
  for (QAction* a : menu->actions()) {
    if (a->text().section(QLatin1Char('\t'), 0, 0) == label) return a;
  }
  return nullptr;
}

// The parent of an X window, as xwininfo reports it.
QString trayX11ParentOf(WId window) {
  // The process inherits this program's environment, so it asks the same X server that the test's
  // own windows are on.
  QProcess xwininfo;
  xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-children"), QStringLiteral("-id"), QString::number(window)});
  xwininfo.waitForFinished(5000);
  const QString out = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
  for (const QString& line : out.split(QLatin1Char('\n'))) {
    // Returned with xwininfo's remark on the window, because the caller looks for "root window" in
    // it. A tool that is absent or times out yields no such line and so an empty string.
    if (line.contains(QLatin1String("Parent window id:"))) return line.trimmed();
  }
  return {};
}

// QSystemTrayIcon does not expose the window it docks, so it is found among the top-level widgets
// by its class name. 0 means that it does not exist yet.
WId trayX11IconWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (QLatin1String(w->metaObject()->className()).contains(QLatin1String("SystemTrayIcon"))) return w->winId();
  }
  return 0;
}

}  // namespace

TEST(TrayX11Child, IconAppearsAndMenuFollowsRunState) {
  // In an ordinary run of the whole program the role is empty and this test steps aside. In a
  // child a mismatched role would skip too, and runChild would then miss its "1 test" passed line
  // and report a failure.
  if (test::trayX11Role() != QLatin1String("tray-host")) GTEST_SKIP() << "runs as a child of TrayX11";
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  state::Container container;
  Tray client;
  // The plug-in is given the client and then set as its platform. The test keeps its own handle to
  // look at the real icon and menu.
  auto plugin = makeTrayPlugin(client, container);
  client.setPlatform(plugin);
  AppTray glue(client);
  int toggles = 0;
  // The parent saw trayer's window; its tray selection may be taken a moment later.
  ASSERT_TRUE(test::spinUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 20000));
  glue.hooks.toggleRunning = [&] { ++toggles; };

  TrayState stopped;
  stopped.mode = Mode::rule;
  test::runSync(glue.update(stopped, true));
  ASSERT_TRUE(client.isShown());
  EXPECT_FALSE(container.read(trayHostMissingProvider));
  ASSERT_NE(plugin->icon(), nullptr);
  EXPECT_TRUE(plugin->icon()->isVisible());
  EXPECT_EQ(plugin->icon()->toolTip(), QStringLiteral("VELDRA"));
  // Embedded: the icon's window now lives inside the host, not on the root window.
  WId iconWindow = 0;
  // The host takes the icon window over in its own time, so this polls. An empty parent counts as
  // not embedded yet, which covers both an absent window and a failed query. The last window found
  // is kept for the failure message.
  ASSERT_TRUE(test::spinUntil([&] {
    iconWindow = trayX11IconWindow();
    const QString parent = iconWindow ? trayX11ParentOf(iconWindow) : QString();
    return !parent.isEmpty() && !parent.contains(QLatin1String("root window"));
  }, 20000)) << "icon window " << iconWindow << " parent: " << trayX11ParentOf(iconWindow).toStdString();

  using E = TrayX11MenuEntry;
  // While stopped, the first toggle reads "Start", there is no TUN entry, and of the three modes
  // Rule alone is checked.
  EXPECT_EQ(trayX11Entries(plugin->menu()),
            (std::vector<E>{{"Show"}, {"Start", true, false}, {"", false, false, true}, {"Rule", true, true},
                            {"Global", true, false}, {"Direct", true, false}, {"", false, false, true},
                            {"Auto launch", true, false}, {"Copy environment variables"}, {"", false, false, true},
                            {"Exit"}}));

  TrayState running = stopped;
  running.isStart = true;
  running.tunEnable = true;
  running.mode = Mode::global;
  // With control and alt added below, this key must come out as the hint "Ctrl+Alt+S" behind the
  // Stop label.
  HotKeyAction startKey{HotAction::start, 7 * 65536 + 0x16, {}};
  startKey.modifiers.insert(KeyboardModifier::control);
  startKey.modifiers.insert(KeyboardModifier::alt);
  running.hotKeys.insert(HotAction::start, startKey);
  test::runSync(glue.update(running, true));
  // The second update must relabel Start, move the check from Rule to Global and bring in TUN with
  // a separator of its own. Stop stays unchecked: its label tells the run state, not its check
  // mark.
  EXPECT_EQ(trayX11Entries(plugin->menu()),
            (std::vector<E>{{"Show"}, {"Stop\tCtrl+Alt+S", true, false}, {"", false, false, true},
                            {"Rule", true, false}, {"Global", true, true}, {"Direct", true, false},
                            {"", false, false, true}, {"TUN", true, true}, {"", false, false, true},
                            {"Auto launch", true, false}, {"Copy environment variables"}, {"", false, false, true},
                            {"Exit"}}));

  // Choosing an entry of the real menu runs its action through the client.
  QAction* stop = trayX11Action(plugin->menu(), QStringLiteral("Stop"));
  ASSERT_NE(stop, nullptr);
  // The trigger reaches the hook synchronously, so the count is read without turning the event
  // loop.
  stop->trigger();
  EXPECT_EQ(toggles, 1);

  test::runSync(glue.shutdown());
  // Shutting down hides the icon but leaves the object in place, so it can still be asked.
  EXPECT_FALSE(plugin->icon()->isVisible());
}

TEST(TrayX11Child, WithoutHostTheWindowStaysReachable) {
  if (test::trayX11Role() != QLatin1String("no-host")) GTEST_SKIP() << "runs as a child of TrayX11";
  state::Container container;
  Tray client;
  auto plugin = makeTrayPlugin(client, container);
  client.setPlatform(plugin);
  AppTray glue(client);
  std::vector<bool> heard;
  // Listening starts before the first update, so that the first report is heard. The subscription
  // is held until the test ends.
  Subscription sub = container.listen(trayHostMissingProvider, [&](const auto&, bool missing) { heard.push_back(missing); });
  test::runSync(glue.update(TrayState{}, true));
  TrayState running;
  running.isStart = true;
  // A second update with another state gives the client a reason to try again; the missing host
  // must not be announced twice.
  test::runSync(glue.update(running, true));
  EXPECT_FALSE(client.isShown());
  EXPECT_EQ(plugin->icon(), nullptr);
  EXPECT_TRUE(container.read(trayHostMissingProvider));
  EXPECT_EQ(heard, std::vector<bool>{true});  // said once
}

TEST(TrayX11, IconAppearsInARealTrayHostAndMenuFollowsRunState) {
  // A child carries a role, so it can never start further children from here.
  if (!test::trayX11Role().isEmpty()) GTEST_SKIP();
  test::TrayX11Session session;
  const QString missing = session.start(true);
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  // The filter has to match the child test's full name. After a rename it would select nothing,
  // and runChild would report that as a failure.
  const QString failure = session.runChild(QStringLiteral("TrayX11Child.IconAppearsAndMenuFollowsRunState"),
                                           QStringLiteral("tray-host"));
  EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

TEST(TrayX11, WithoutATrayHostClosingMustKeepTheWindowReachable) {
  if (!test::trayX11Role().isEmpty()) GTEST_SKIP();
  test::TrayX11Session session;
  // No tray host is started on the private display, so nothing there offers a tray, whatever the
  // real desktop has.
  const QString missing = session.start(false);
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  const QString failure =
      session.runChild(QStringLiteral("TrayX11Child.WithoutHostTheWindowStaysReachable"), QStringLiteral("no-host"));
  EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}
