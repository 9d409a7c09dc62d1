// Import and validation of a realistic custom profile (100 groups, 2,000 proxies, 5,000
// rules) must stay under 300 ms; 32,000 different proxies of one name import under 3 s;
// loop detection over 1,000 and 10,000 groups is timed and must grow about linearly with the
// edges. All figures are printed.

#include <chrono>
#include <cstdio>

#include "../app/tests/compile/custom_import_sample.h"
#include "compile/custom_loops.h"

namespace {

using namespace veldra;
using Ms = std::chrono::duration<double, std::milli>;

template <typename F>
double bestOf(int runs, F&& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(best, Ms(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Chains of ten groups closed into a loop every 50 groups, each group with five proxies; 100
// dial links, half of them through a group that holds the proxy.
struct LoopInput {
  QList<ProxyGroup> groups;
  DialLinks links;
  qsizetype edges = 0;
};

LoopInput loopInput(int count) {
  LoopInput in;
  for (int g = 0; g < count; ++g) {
    ProxyGroup group;
    group.id = g + 1;
    group.name = QStringLiteral("G%1").arg(g);
    QStringList members;
    if (g % 10 != 9) members << QStringLiteral("G%1").arg(g + 1);
    if (g % 50 == 49) members << QStringLiteral("G%1").arg(g - 9);
    for (int p = 0; p < 5; ++p) members << QStringLiteral("P%1").arg(g * 5 + p);
    in.edges += members.size();
    group.proxies = members;
    in.groups << group;
  }
  for (int i = 0; i < 100; ++i) {
    const int g = (i * 97) % count;
    in.links << QPair<QString, QString>{QStringLiteral("P%1").arg(g * 5), QStringLiteral("G%1").arg(i % 2 ? g : (g + 3) % count)};
  }
  return in;
}

double loopDetection(const LoopInput& in, int* looping) {
  return bestOf(5, [&] {
    const auto names = namesOnLoops(MembersByName::of(in.groups));
    const DialLoops dial(in.groups, in.links);
    *looping = int(names.size() + dial.loopingProxies.size());
  });
}

// `count` different proxies that all carry the name "a".
QByteArray sameNamedProxies(int count) {
  QByteArray y = "proxies:\n";
  for (int i = 0; i < count; ++i) y += "  - {name: a, type: ss, server: s" + QByteArray::number(i) + ", port: 1, cipher: c, password: p}\n";
  return y;
}

}  // namespace

int main() {
  const QByteArray document = sample::customImportDocument(true);
  int issueCount = 0;
  const double importMs = bestOf(5, [&] {
    const auto result = readCustomProfileImport({{}, document});
    const auto issues = collectIssues(sample::customCheckOfImport(result));
    issueCount = int(issues.proxyGroups.size() + issues.rules.size() + issues.dialers.size());
  });
  std::printf("import and validate (100 groups, 2,000 proxies, 5,000 rules): %.1f ms (limit 300), %d items with issues\n",
              importMs, issueCount);

  const QByteArray sameNamed = sameNamedProxies(32000);
  QString lastName;
  const double sameNamedMs = bestOf(1, [&] {
    const auto result = readCustomProfileImport({{}, sameNamed});
    lastName = result.proxies.size()
                   ? QString::fromStdString(result.proxies.unpack(result.proxies.size() - 1).value("name", ""))
                   : QString();
  });
  std::printf("import of 32,000 proxies of one name: %.1f ms (limit 3000), the last named %s\n", sameNamedMs,
              qPrintable(lastName));

  int looping1k = 0, looping10k = 0;
  const LoopInput small = loopInput(1000), large = loopInput(10000);
  const double ms1k = loopDetection(small, &looping1k);
  const double ms10k = loopDetection(large, &looping10k);
  std::printf("loop detection: 1k groups (%lld edges) %.2f ms, 10k groups (%lld edges) %.2f ms, ratio %.1f\n",
              (long long)small.edges, ms1k, (long long)large.edges, ms10k, ms10k / ms1k);
  std::printf("looping names: %d at 1k, %d at 10k\n", looping1k, looping10k);
  const bool ok = importMs < 300 && sameNamedMs < 3000 && lastName == QLatin1String("a-31999") && ms10k / ms1k < 20;
  if (!ok) std::printf("FAILED\n");
  return ok ? 0 : 1;
}
