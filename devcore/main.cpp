/*
 * Runs the core as a process: the first argument becomes a socket path, later ones set fault
 * switches, and one DevCore then works inside Qt's event loop. Missing arguments, an unknown
 * switch or an address that pipeSocketPath rejects end the program with 1 before a core is built.
 */
#include <QCoreApplication>

#include <cstdio>

#include "dev_core.h"
#include "pipe_address.h"

// VELDRACore <pipe address> [test-only fault switches]
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: VELDRACore <pipe address>\n");
    return 1;
  }
  devcore::Faults faults;
  for (int i = 2; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == "--fault-slow") faults.slow = true;
    else if (arg == "--fault-drop") faults.drop = true;
    else if (arg == "--fault-duplicate") faults.duplicate = true;
    else if (arg == "--fault-malformed") faults.malformed = true;
    else if (arg == "--fault-crash") faults.crash = true;
    else if (arg == "--fault-never-connect") faults.neverConnect = true;
    else if (arg == "--fault-forked-child") faults.forkedChild = true;
    else if (arg.startsWith("--spill-threshold=")) faults.spillThreshold = arg.mid(18).toLongLong();
    else {
      std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
      return 1;
    }
  }
  std::string path;
  try {
    path = kelvo::native::pipeSocketPath(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "invalid pipe address: %s\n", e.what());
    return 1;
  }
  // The core is declared after app, so it is destroyed first, while the application object still
  // exists.
  devcore::DevCore core(QString::fromStdString(path), faults);
  core.start();
  return app.exec();
}
