#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "dev_core.h"
#include "kelvo_api/native/pipe_address.h"

// VELDRACore <pipe address> [test-only switches: faults, spill threshold, service probe
// addresses, exchange recording]. The program starts its core with the address alone: tests of
// the built program hand the core its switches in VELDRA_TEST_CORE_SWITCHES (blank-separated).
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: VELDRACore <pipe address>\n");
    return 1;
  }
  QStringList switches;
  for (int i = 2; i < argc; ++i) switches << QString::fromLocal8Bit(argv[i]);
  switches << qEnvironmentVariable("VELDRA_TEST_CORE_SWITCHES").split(QLatin1Char(' '), Qt::SkipEmptyParts);
  devcore::Faults faults;
  for (const QString& arg : switches) {
    if (arg == "--fault-slow") faults.slow = true;
    else if (arg == "--fault-drop") faults.drop = true;
    else if (arg == "--fault-duplicate") faults.duplicate = true;
    else if (arg == "--fault-malformed") faults.malformed = true;
    else if (arg == "--fault-crash") faults.crash = true;
    else if (arg == "--fault-never-connect") faults.neverConnect = true;
    else if (arg == "--fault-forked-child") faults.forkedChild = true;
    else if (arg == "--record-exchanges") faults.recordExchanges = true;
    else if (arg.startsWith("--spill-threshold=")) faults.spillThreshold = arg.mid(18).toLongLong();
    else if (arg.startsWith("--service-url=") && arg.indexOf('=', 14) > 14) {
      const qsizetype eq = arg.indexOf('=', 14);
      faults.serviceUrls.insert(arg.mid(14, eq - 14), arg.mid(eq + 1));
    }
    else {
      std::fprintf(stderr, "unknown argument: %s\n", qPrintable(arg));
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
  devcore::DevCore core(QString::fromStdString(path), faults);
  core.start();
  return app.exec();
}
