// Global hot keys on a real X server: a registered binding pressed with xdotool runs its
// action; a combination another client holds is reported as refused.

#include <QGuiApplication>
#include <QProcess>
#include <QTextStream>

#include <X11/keysym.h>

#include <cstdio>
#include <iostream>

#include <gtest/gtest.h>

#include "kelvo_api/kelvo_lib.h"
#include "manager/hotkey_manager.h"
#include "state/providers/settings.h"
#include "support/test_support.h"
#include "tray_x11_session.h"

using namespace veldra;
using namespace veldra::manager;

namespace {

// One test binary plays three parts, picked by test::trayX11Role(). With an empty role the last
// test starts an X session and runs the other two as child processes. The grabber takes Ctrl+Alt+J
// and prints a line once it holds it; only then does the parent run the hotkeys child, so the
// conflict exists before any binding is registered. Closing the grabber's input ends it.
void hotKeyX11InitNative() {
  if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
}

// The key is packed as 7 in the upper part and the usage in the low 16 bits: K, 0x0E, gives 458752
// + 14 = 458766, or 0x7000E.
HotKeyAction hotKeyX11Binding(HotAction action, int usage) {
  HotKeyAction b{action, qint64(7 * 65536 + usage), {}};
  b.modifiers.insert(KeyboardModifier::control);
  b.modifiers.insert(KeyboardModifier::alt);
  return b;
}

// K stays free for the press; J must stay the key the grabber holds through XK_j.
constexpr int kHotKeyX11UsageK = 0x0E;
constexpr int kHotKeyX11UsageJ = 0x0D;

}  // namespace

// Another X client that holds Ctrl+Alt+J until its input closes.
TEST(HotKeyX11Child, HoldsACombination) {
  if (test::trayX11Role() != QLatin1String("grabber")) GTEST_SKIP() << "runs as a child of HotKeyX11";
  hotKeyX11InitNative();
  const auto failures = test::runSync(
      kelvo::setHotKeys({{0, XK_j, {kelvo::HotKeyModifier::control, kelvo::HotKeyModifier::alt}}}));
  ASSERT_TRUE(failures.empty());
  // The flush matters: output to a pipe is buffered, and the parent would wait for this line until
  // the process ended.
  std::cout << "grabbed" << std::endl;
  char c;
  // Blocks until end of input, so the combination stays held for as long as the parent keeps the
  // write channel open.
  while (std::fread(&c, 1, 1, stdin) == 1) {
  }
}

TEST(HotKeyX11Child, PressRunsTheActionAndTakenComboIsRefused) {
  if (test::trayX11Role() != QLatin1String("hotkeys")) GTEST_SKIP() << "runs as a child of HotKeyX11";
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  hotKeyX11InitNative();
  state::Container container;
  container.notifier(state::hotKeyActionsProvider)
      .setState({hotKeyX11Binding(HotAction::start, kHotKeyX11UsageK), hotKeyX11Binding(HotAction::exit, kHotKeyX11UsageJ)});
  QStringList ran;
  DesktopActionHooks hooks;
  hooks.toggleRunning = [&] { ran << "toggleRunning"; };
  hooks.exit = [&] { ran << "exit"; };
  HotKeyManager manager(container, hooks);  // the native library's hot keys
  // Registration finishes asynchronously; reading the failures before this could find the map
  // still empty.
  test::runSync(manager.settled());

  const HotKeyFailureMap failures = container.read(hotKeyFailuresProvider);
  // The refusal of J stays confined to its own action: start is not listed and must still work
  // below.
  EXPECT_EQ(failures.keys(), QList<HotAction>{HotAction::exit});
  EXPECT_EQ(failures.value(HotAction::exit), QStringLiteral("the combination is taken by another program"));

  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
  ASSERT_TRUE(xdotool.waitForFinished(10000));
  ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
  // The server delivers the key press some time after xdotool has exited, so the event loop has to
  // spin.
  EXPECT_TRUE(test::spinUntil([&] { return !ran.isEmpty(); }));
  EXPECT_EQ(ran, QStringList{"toggleRunning"});
}

TEST(HotKeyX11, RegisteredBindingRunsItsActionAndATakenOneIsRefused) {
  if (!test::trayX11Role().isEmpty()) GTEST_SKIP();
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) << "xdotool is not installed";
  test::TrayX11Session session;
  const QString missing = session.start(false);
  ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
  auto grabber = session.startChild(QStringLiteral("HotKeyX11Child.HoldsACombination"), QStringLiteral("grabber"));
  // The test framework prints lines of its own first, so the whole buffer is searched; peek leaves
  // it unread for the failure message.
  ASSERT_TRUE(test::spinUntil([&] {
    grabber->waitForReadyRead(100);
    return grabber->canReadLine() && grabber->peek(4096).contains("grabbed");
  })) << QString::fromLocal8Bit(grabber->readAll()).toStdString();
  const QString failure = session.runChild(QStringLiteral("HotKeyX11Child.PressRunsTheActionAndTakenComboIsRefused"),
                                           QStringLiteral("hotkeys"));
  // The grabber is ended before the child's result is checked.
  grabber->closeWriteChannel();
  grabber->waitForFinished(10000);
  EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}
