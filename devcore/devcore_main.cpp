#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dev_core.h"
#include "kelvo_api/native/pipe_address.h"

// VELDRACore <pipe address> [test-only switches: faults, spill threshold, service probe and IP echo
// addresses, exchange recording]. The program starts its core with the address alone: tests of
// the built program hand the core its switches in VELDRA_TEST_CORE_SWITCHES (blank-separated).
int main(int argc, char** argv) {
  // Qt's own event dispatcher: nothing here needs GLib's, and each turn costs less.
  qputenv("QT_NO_GLIB", "1");
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: VELDRACore <pipe address>\n");
    return 1;
  }
  QStringList switches;
  for (int i = 2; i < argc; ++i) switches << QString::fromLocal8Bit(argv[i]);
  switches << qEnvironmentVariable("VELDRA_TEST_CORE_SWITCHES").split(QLatin1Char(' '), Qt::SkipEmptyParts);
  veldra::devcore::Faults faults;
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
    else if (arg.startsWith("--held-heap-mib=")) faults.heldHeapMiB = arg.mid(16).toLongLong();
    else if (arg.startsWith("--ip-echo-url=")) faults.ipEchoUrl = arg.mid(14);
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
  // Memory the allocator keeps after it was freed, as a long-running core holds it until it
  // collects: small blocks written, then every other one freed, so the free ones cannot merge
  // back into the heap's top.
  std::vector<char*> blocks;
  for (qint64 i = 0; i < faults.heldHeapMiB * 32; ++i) {
    char* block = static_cast<char*>(std::malloc(64 << 10));
    if (!block) break;
    std::memset(block, int(i), 64 << 10);
    blocks.push_back(block);
  }
  for (std::size_t i = 0; i < blocks.size(); i += 2) std::free(blocks[i]);
  veldra::devcore::DevCore core(QString::fromStdString(path), faults);
  core.start();
  return app.exec();
}
