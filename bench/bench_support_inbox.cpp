// One background inbox check of live support against the local stand-in: the support session
// reads the stored chat token and the inbox client asks the service for the conversations.
// Checks run at random intervals of 60 to 120 s, so their share of one core is the CPU time
// of one check over 60 s at worst; it must stay under 0.5 %. The process CPU time includes the
// stand-in server's own work, so the figure is an upper bound.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "panel/zavedo_support_rig.h"
#include "panel/zavedo_support_inbox.h"
#include "panel/zavedo_support_session.h"

namespace {

using namespace veldra;

QCoro::Task<void> benchCheckOnce(ZAvedoController* controller, ZAvedoSupportInbox* inbox, bool* unread) {
  ZAvedoSupportSession session(*controller);
  const auto access = co_await session.readInbox(false);
  const auto result = co_await inbox->fetch(access->baseUrl, access->inboxId, access->token, CancelToken());
  *unread = result.unread;
}

void BM_SupportInboxCheck(benchmark::State& state) {
  int argc = 1;
  char name[] = "bench_support_inbox";
  char* argv[] = {name};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;

  test::SupportRig rig;
  auto controller = rig.make();
  rig.service.acceptSession("session-1");
  rig.service.setConversations(test::TestSupportService::agentReply("Hello there"));
  test::runSync(controller->store().writeSupportTokens(rig.scope(*controller),
                                                       ZAvedoSupportTokens(QStringLiteral("visitor-1"), QStringLiteral("session-1"))));
  ZAvedoSupportInbox inbox(rig.inboxClient());
  for (auto _ : state) {
    bool unread = false;
    test::runSync(benchCheckOnce(controller.get(), &inbox, &unread));
    if (!unread) {
      state.SkipWithError("the check found no unread reply");
      break;
    }
  }
  // Seconds of CPU per check, as a share of one core at the shortest interval (60 s).
  state.counters["core_share_percent"] =
      benchmark::Counter(60.0 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SupportInboxCheck)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
