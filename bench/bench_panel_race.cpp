// The panel server race on loopback: eight API servers, one answering its probe after 5 ms
// and seven that accept connections and never answer. The race must end with the live one
// in well under 100 ms: probes run side by side, so the silent servers' time-outs never add up.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTcpServer>

#include "base/json.h"
#include "panel/zavedo_test_panel.h"
#include "panel/zavedo_transport.h"

namespace {

using namespace veldra;

QCoro::Task<void> benchRaceOnce(ZAvedoTransport* transport, bool* done) {
  co_await transport->prepare(true);
  *done = true;
}

void BM_PanelServerRace(benchmark::State& state) {
  int argc = 1;
  char name[] = "bench_panel_race";
  char* argv[] = {name};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;

  test::TestPanel panel(1);
  panel.setDelayMs(0, 5);
  // Silent servers: the kernel completes the connection, nobody ever speaks TLS.
  std::vector<std::unique_ptr<QTcpServer>> silent;
  Json hosts = Json::array();
  for (int i = 0; i < 7; ++i) {
    auto s = std::make_unique<QTcpServer>();
    s->listen(QHostAddress::LocalHost, 0);
    s->pauseAccepting();
    hosts.push_back("https://127.0.0.1:" + std::to_string(s->serverPort()));
    silent.push_back(std::move(s));
  }
  hosts.insert(hosts.begin() + 3, toStd(panel.base(0)));
  Json doc = panel.configDocument();
  doc["RemoteHosts"] = hosts;
  const ZAvedoConfig config = ZAvedoConfig::fromJson(doc);
  for (auto _ : state) {
    // Closing a transport closes its client, so every race gets its own.
    ZAvedoTransport transport(config, createZAvedoClient(config));
    bool done = false;
    auto task = benchRaceOnce(&transport, &done);
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (transport.activeServer() != panel.base(0)) {
      state.SkipWithError(("the live server was not chosen: " + transport.activeServer().toStdString() + " hits " + std::to_string(panel.hits(0, "/api/v1/guest/comm/config"))).c_str());
      break;
    }
    transport.close();
  }
}

}  // namespace

BENCHMARK(BM_PanelServerRace)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
