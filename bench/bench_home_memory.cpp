// The signed-in home's memory, measured from outside: the built program signed in by keys against
// the development panel (`scripts/devpanel up`, as `make run` starts it), on a private X server at
// 1280×800, left 30 s on the home (the account's support chat preloaded behind it); then the chat
// opened from the sidebar for 10 s, closed with Escape, and measured again 3 s later. Reported for
// both moments, in MiB: the program's private memory (smaps_rollup, clean and dirty), its private
// dirty memory, and "alone", what it would hold on a machine with no other Qt program: its
// resident pages that none of its children (the engine's processes) map and that are mapped once
// or lie in Qt's or ICU's libraries (root only: the page frames come from /proc/PID/pagemap and
// /proc/kpagecount; -1 otherwise). `--program_dir=DIR` measures another build's program folder
// (a baseline beside this one, alternating runs: --benchmark_repetitions). `--keep_dir=DIR` keeps
// the program's smaps and log of each moment there (home-RUN.smaps, closed-RUN.smaps, RUN.log), for
// a breakdown by mapping.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bench/bench_main.h"
#include "bench/demo_desk.h"
#include "tests/shell/panel_desk.h"
#include "tests/shell/panel_sign_in.h"

using namespace veldra;

namespace {

QString g_programDir = QStringLiteral(VELDRA_OUT_DIR);
QString g_keepDir;
int g_run = 0;

struct Mapping {
  quint64 begin = 0, end = 0;
  bool qtOrIcu = false;
  QByteArray name;  // the file or kind, with the mapping's permissions
};

std::vector<Mapping> mappingsOf(qint64 pid) {
  std::vector<Mapping> out;
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  if (!maps.open(QIODevice::ReadOnly)) return out;
  static const QRegularExpression library(QStringLiteral("/lib(Qt6|icu)"));
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 5) continue;
    const QList<QByteArray> range = fields[0].split('-');
    if (range.size() != 2 || fields.value(5) == "[vsyscall]") continue;
    out.push_back({range[0].toULongLong(nullptr, 16), range[1].toULongLong(nullptr, 16),
                   library.match(QString::fromUtf8(fields.value(5))).hasMatch(),
                   fields[1] + ' ' + (fields.size() > 5 ? fields[5] : QByteArray("[anonymous]"))});
  }
  return out;
}

// Calls `visit(mapping, frame)` for every resident page of `pid`; false when its page frames
// cannot be read.
template <typename Visit>
bool forEachFrame(qint64 pid, Visit&& visit) {
  QFile pagemap(QStringLiteral("/proc/%1/pagemap").arg(pid));
  if (!pagemap.open(QIODevice::ReadOnly)) return false;
  bool any = false;
  for (const Mapping& m : mappingsOf(pid)) {
    const quint64 pages = (m.end - m.begin) / 4096;
    if (!pagemap.seek(qint64(m.begin / 4096 * 8))) continue;
    const QByteArray entries = pagemap.read(qint64(pages * 8));
    for (qsizetype i = 0; i + 8 <= entries.size(); i += 8) {
      quint64 entry = 0;
      std::memcpy(&entry, entries.constData() + i, 8);
      const quint64 frame = entry & ((quint64(1) << 55) - 1);
      if (!(entry >> 63) || frame == 0) continue;  // absent, or frames hidden from this user
      any = true;
      visit(m, frame);
    }
  }
  return any;
}

std::vector<qint64> descendantsOf(qint64 root) {
  QHash<qint64, qint64> parents;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool numeric = false;
    const qint64 pid = entry.toLongLong(&numeric);
    if (!numeric) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = stat.readAll();
    parents.insert(pid, text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong());
  }
  std::vector<qint64> out;
  for (auto it = parents.begin(); it != parents.end(); ++it) {
    for (qint64 up = it.value(); up > 1; up = parents.value(up, 0)) {
      if (up == root) {
        out.push_back(it.key());
        break;
      }
    }
  }
  return out;
}

struct Memory {
  double privateMiB = -1, dirtyMiB = -1, aloneMiB = -1;
};

// With --keep_dir: the program's smaps now, and its "alone" pages by mapping, under `moment`.
void keep(qint64 pid, const char* moment, const QHash<QByteArray, quint64>& alonePages) {
  if (g_keepDir.isEmpty()) return;
  const QString base = QStringLiteral("%1/%2-%3").arg(g_keepDir, QLatin1String(moment)).arg(g_run);
  QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
  QFile out(base + QStringLiteral(".smaps"));
  if (smaps.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) out.write(smaps.readAll());
  std::vector<std::pair<quint64, QByteArray>> sorted;
  for (auto it = alonePages.begin(); it != alonePages.end(); ++it) sorted.emplace_back(it.value(), it.key());
  std::sort(sorted.rbegin(), sorted.rend());
  QFile alone(base + QStringLiteral(".alone"));
  if (!alone.open(QIODevice::WriteOnly)) return;
  for (const auto& [pages, name] : sorted) alone.write(QByteArray::number(pages * 4) + " KiB " + name + '\n');
}

Memory memoryOf(qint64 pid, const char* moment) {
  Memory out;
  QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  if (!rollup.open(QIODevice::ReadOnly)) return out;
  double clean = 0, dirty = 0;
  for (const QByteArray& line : rollup.readAll().split('\n')) {
    const double kb = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble();
    if (line.startsWith("Private_Clean:")) clean = kb;
    if (line.startsWith("Private_Dirty:")) dirty = kb;
  }
  out.privateMiB = (clean + dirty) / 1024;
  out.dirtyMiB = dirty / 1024;
  std::unordered_set<quint64> children;
  for (qint64 child : descendantsOf(pid)) forEachFrame(child, [&](const Mapping&, quint64 frame) { children.insert(frame); });
  QFile counts(QStringLiteral("/proc/kpagecount"));
  if (!counts.open(QIODevice::ReadOnly)) return out;
  quint64 pages = 0;
  QHash<QByteArray, quint64> byMapping;
  const bool read = forEachFrame(pid, [&](const Mapping& m, quint64 frame) {
    if (children.count(frame)) return;
    quint64 mapped = 0;
    if (!m.qtOrIcu && (!counts.seek(qint64(frame * 8)) || counts.read(reinterpret_cast<char*>(&mapped), 8) != 8)) return;
    if (m.qtOrIcu || mapped == 1) {
      ++pages;
      ++byMapping[m.name];
    }
  });
  keep(pid, moment, byMapping);
  if (read) out.aloneMiB = double(pages) * 4096 / (1 << 20);
  return out;
}

// Empty when it ran; else why not.
QString run(Memory& home, Memory& closed) {
  bench::DemoDesk rig;
  if (QString failed = rig.start(g_programDir); !failed.isEmpty()) return failed;
  const test::PanelDesk& desk = rig.desk;
  // Without the accessibility bridge, whose own objects would be counted.
  test::PanelDeskProgram program(desk, rig.user, rig.folder->program(), test::supportWebEnvironment(rig.user),
                                 {QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")});
  if (!program.waitFor(QStringLiteral("panel gate: sign-in"))) return QStringLiteral("no sign-in page");
  const QString window = desk.visibleWindow();
  desk.xdotool({"windowsize", window, "1280", "800"});
  if (!test::typePanelSignIn(desk, program, window, rig.demo[0], rig.demo[1]))
    return QStringLiteral("the demo account did not sign in: ") + program.output().right(2000);
  std::fprintf(stderr, "measured program: pid %lld\n", program.pid());
  bench::waitInEventLoop(30000);
  home = memoryOf(program.pid(), "home");
  // The sidebar's "Contact support" at 1280 px.
  desk.xdotool({"mousemove", "--window", window, "108", "285", "click", "1"});
  bench::waitInEventLoop(10000);
  desk.xdotool({"key", "Escape"});
  bench::waitInEventLoop(3000);
  closed = memoryOf(program.pid(), "closed");
  if (!g_keepDir.isEmpty()) {
    QFile log(QStringLiteral("%1/%2.log").arg(g_keepDir).arg(g_run));
    if (log.open(QIODevice::WriteOnly)) log.write(program.output().toUtf8());
  }
  ++g_run;
  if (home.privateMiB < 0 || closed.privateMiB < 0) return QStringLiteral("the program ended: ") + program.output().right(2000);
  return {};
}

void BM_SignedInHomeMemory(benchmark::State& state) {
  Memory home, closed;
  for (auto _ : state) {
    if (const QString failed = run(home, closed); !failed.isEmpty()) {
      state.SkipWithError(failed.toStdString().c_str());
      return;
    }
  }
  state.counters["home_private_MiB"] = home.privateMiB;
  state.counters["home_dirty_MiB"] = home.dirtyMiB;
  state.counters["home_alone_MiB"] = home.aloneMiB;
  state.counters["closed_private_MiB"] = closed.privateMiB;
  state.counters["closed_dirty_MiB"] = closed.dirtyMiB;
  state.counters["closed_alone_MiB"] = closed.aloneMiB;
}
BENCHMARK(BM_SignedInHomeMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  g_programDir = veldra::bench::takeProgramDir(argc, argv, g_programDir);
  g_keepDir = veldra::bench::takeOption(argc, argv, "keep_dir", {});
  return veldra::bench::runCoreBenchmarks(argc, argv);
}
