// The program the user starts: the maintenance road (clear a stale system proxy, no window),
// the hand-off of this launch to a running instance, or an instance of its own with the
// application in its top-level window.
#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "base/common_print.h"
#include "base/large_buffer_platform.h"
#include "base/resting_memory.h"
#include "manager/window_header.h"
#include "runner/engine_host.h"
#include "runner/instance_gate.h"
#include "runner/launch_args.h"
#include "runner/session_bus.h"
#include "system/web_process_platform.h"

using namespace veldra;

namespace {

QStringList toQStringList(const std::vector<std::string>& arguments) {
  QStringList out;
  for (const auto& a : arguments) out << QString::fromStdString(a);
  return out;
}

// Test-only: the program's process tests answer every confirmation through this variable
// ("confirm" or "cancel"); nothing else reads it and people never need it.
shell::DialogAnswer testDialogAnswer() {
  const QByteArray value = qgetenv("VELDRA_TEST_DIALOG_ANSWER");
  if (value == "confirm") return shell::DialogAnswer::confirm;
  if (value == "cancel") return shell::DialogAnswer::cancel;
  return shell::DialogAnswer::ask;
}

// SIGTERM (the session ends, a service manager stops us) runs the exit sequence on the
// event loop: the handler only writes a byte.
int termPipe[2] = {-1, -1};

void onTerm(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(termPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything starts a thread: the one write of the environment.
  platform::pointWebEngineAtOwnChild();
  const std::vector<std::string> arguments = runner::argumentsFromArgv(argc, argv);
  if (runner::asksToClearStaleProxy(arguments)) {
    QCoreApplication core(argc, argv);
    return runner::clearStaleProxy() ? 0 : 1;
  }

  platform::keepFreedHeapForReuse();
  platform::shareHeapsBetweenThreads();
  // No Qt::AA_ShareOpenGLContexts: with it the application makes a shared OpenGL context at
  // once, mapping the graphics driver (with Mesa's software rasteriser some 50 MiB) for the
  // life of every run. The support page's web engine, loaded later, composites without it.
  const bool sessionBus = runner::settleSessionBus();
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  // The window's icon is the logo the program shows inside.
  QApplication::setWindowIcon(manager::programIcon());
  if (!sessionBus) {
    logInfo(QStringLiteral("no session bus: the desktop portal's colour scheme, the desktop's proxy settings and "
                           "screen readers are not reached"));
  }
  const QStringList launch = toQStringList(arguments);

  runner::InstanceGate gate(runner::InstanceGate::defaultFolder());
  const runner::LaunchDecision decision = gate.claim(launch);
  if (decision.road != runner::LaunchRoad::ownInstance) {
    if (!decision.message.isEmpty()) std::fprintf(stderr, "VELDRA: %s\n", qPrintable(decision.message));
    return decision.exitCode;
  }
  // An instance that later starts cannot reach would make each of them wait for it: fail now.
  if (!gate.listen()) {
    std::fprintf(stderr, "VELDRA: cannot start: %s\n", qPrintable(gate.listenError()));
    return 1;
  }

  shell::HostOptions options;
  options.arguments = launch;
  options.dialogs = testDialogAnswer();
  options.packageInfo = {QStringLiteral("VELDRA"), QStringLiteral(VELDRA_PROGRAM_VERSION)};
  runner::EngineHostWindow window(std::move(options));
  window.onChannelCall = [&gate](const QString& method) {
    // Later launches wait for this instance to end once its exit has begun.
    if (method == QLatin1String("beginExit")) gate.setExiting(true);
  };
  if (!window.open()) return 1;
  gate.onLaunch = [&window](const QStringList& handed) {
    return window.activateForLaunch(handed) ? runner::LaunchAnswer::activated : runner::LaunchAnswer::refused;
  };
  gate.releaseStartupLock();

  std::unique_ptr<QSocketNotifier> term;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, termPipe) == 0) {
    term = std::make_unique<QSocketNotifier>(termPipe[0], QSocketNotifier::Read);
    QObject::connect(term.get(), &QSocketNotifier::activated, [&window] {
      char byte = 0;
      [[maybe_unused]] const auto read = ::read(termPipe[0], &byte, 1);
      window.host().requestExit();
    });
    std::signal(SIGTERM, onTerm);
  }
  return app.exec();
}
