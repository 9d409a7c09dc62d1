// The web engine's child program (its zygotes, renderers and helpers) in place of the engine's
// own: the same start, with the pages the loader touched given back first. Every engine process
// maps the engine's library; its relocation tables (some 11 MiB), read once while the library
// is loaded, would otherwise stay resident in each long-lived zygote.
#include <QCoreApplication>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <ctime>
#include <string>
#include <vector>

#include "base/resting_memory.h"

// Not public API: the engine's own child program calls these. Checked against Qt WebEngine 6.4.2
// (Chromium 102.0.5005.177, Debian 12); check them again for another engine. The support program
// test fails when this program runs with another engine version than the program's library.
namespace QtWebEngineCore {
Q_DECL_IMPORT int processMain(int argc, const char** argv);
}  // namespace QtWebEngineCore

namespace sandbox {
Q_DECL_IMPORT struct tm* localtime_override(const time_t* time);
Q_DECL_IMPORT struct tm* localtime_r_override(const time_t* time, struct tm* result);
}  // namespace sandbox

// A sandboxed renderer cannot read the system's time zone: the engine answers local time for it
// from the browser side, through these two, which the program must define.
extern "C" Q_DECL_EXPORT struct tm* localtime(const time_t* time) noexcept { return sandbox::localtime_override(time); }
extern "C" Q_DECL_EXPORT struct tm* localtime_r(const time_t* time, struct tm* result) noexcept {
  return sandbox::localtime_r_override(time, result);
}

int main(int argc, const char** argv) {
  veldra::platform::giveBackRestingMemory();
  // The application may rewrite its arguments; the engine reads the originals.
  std::vector<std::string> copies(argv, argv + argc);
  std::vector<char*> arguments;
  for (std::string& copy : copies) arguments.push_back(copy.data());
  arguments.push_back(nullptr);
  int count = argc;
  QCoreApplication application(count, arguments.data());
  if (argc == 1) {
    qInfo("%s(%s/%s)", qPrintable(QCoreApplication::applicationName()), qWebEngineVersion(), qWebEngineChromiumVersion());
    return 0;
  }
  return QtWebEngineCore::processMain(argc, argv);
}
