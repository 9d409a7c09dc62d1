#pragma once
// Signing the test panel's account in through the program's window, by keys as a user does.

#include <QString>

namespace veldra::test {

// E-mail, Return, password, Return; true once the gate reports the home. Until the panel's
// start has finished the page sends nothing, so Return is pressed again after a while.
template <typename Desk, typename Program>
bool typeTestPanelSignIn(const Desk& desk, Program& program, const QString& window) {
  desk.xdotool({"windowfocus", "--sync", window});
  desk.xdotool({"type", "--delay", "30", "user@example.com"});
  desk.xdotool({"key", "Return"});
  desk.xdotool({"type", "--delay", "30", "secret"});
  for (int attempt = 0; attempt < 5; ++attempt) {
    desk.xdotool({"key", "Return"});
    if (program.waitFor(QStringLiteral("panel gate: home"), 6000)) return true;
  }
  return false;
}

}  // namespace veldra::test
