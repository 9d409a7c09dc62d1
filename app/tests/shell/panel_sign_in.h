#pragma once
// Signing the test panel's account in through the program's window, by keys as a user does.

#include <QString>

#include "support/test_support.h"

namespace veldra::test {

// E-mail, Return, password, Return; true once the program's output says `shown` once more than
// before. Until the panel's start has finished the page sends nothing, so Return is pressed
// again, every 1.5 s for 30 s in all (a Return while the sign-in is on its way is ignored as
// well). Most first Returns came too early, and a 6 s wait before the next one was most of a
// sign-in's time.
template <typename Desk, typename Program>
bool typePanelSignIn(const Desk& desk, Program& program, const QString& window, const QString& email,
                     const QString& password, const QString& shown = QStringLiteral("panel gate: home")) {
  const qsizetype before = program.output().count(shown);
  desk.xdotool({"windowfocus", "--sync", window});
  desk.xdotool({"type", "--delay", "30", email});
  desk.xdotool({"key", "Return"});
  desk.xdotool({"type", "--delay", "30", password});
  for (int attempt = 0; attempt < 20; ++attempt) {
    desk.xdotool({"key", "Return"});
    if (spinUntil([&] { return program.output().count(shown) > before; }, 1500)) return true;
  }
  return false;
}

// The test panel's account.
template <typename Desk, typename Program>
bool typeTestPanelSignIn(const Desk& desk, Program& program, const QString& window,
                         const QString& shown = QStringLiteral("panel gate: home")) {
  return typePanelSignIn(desk, program, window, QStringLiteral("user@example.com"), QStringLiteral("secret"), shown);
}

}  // namespace veldra::test
