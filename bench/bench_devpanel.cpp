// The development panel under load from an HTTPS client over keep-alive connections: sign-ins
// per second (run it on one core: `taskset -c 0`), and the download of a 5,000-node profile.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "devpanel/dev_panel.h"
#include "net/net_test_support.h"

namespace {

using veldra::devpanel::DevPanel;
using veldra::devpanel::Json;

// Sets up the panel with its certificate and nodes before starting it, so the port is read from a
// running server. panel is declared last and therefore destroyed first, while the directory with
// its database still exists.
struct Served {
  Served() {
    ca.writePem(dir.filePath("ca.pem"));
    veldra::devpanel::DevPanelOptions o;
    o.database = dir.filePath("devpanel.sqlite").toStdString();
    o.certificate = ca.serverCert();
    o.key = ca.serverKey();
    panel = std::make_unique<DevPanel>(o);  // the program's hashing strength
    Json nodes = Json::array();
    for (int i = 0; i < 5000; ++i) {
      nodes.push_back(Json{{"name", "Node " + std::to_string(i)}, {"type", "ss"}, {"server", "127.0.0.1"}, {"port", 20000 + i % 1000},
                           {"cipher", "aes-128-gcm"}});
    }
    panel->setNodes(nodes);
    panel->start();
  }
  std::unique_ptr<httplib::SSLClient> client() const {
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", panel->port(0));
    c->set_ca_cert_path(dir.filePath("ca.pem").toStdString().c_str());
    // Requests reuse one connection, so the TLS handshake is not paid again for each of them.
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true);
    return c;
  }
  QTemporaryDir dir;
  veldra::test::TestCa ca{"VELDRA Devpanel Bench CA"};
  std::unique_ptr<DevPanel> panel;
};

// Built once, on the first call, even when four benchmark threads arrive together; they share the
// panel, but each makes its own client.
Served& served() {
  static Served s;
  return s;
}

void BM_DevPanelLogin(benchmark::State& state) {
  auto c = served().client();
  const std::string body = R"({"email":"demo@veldra.dev","password":"veldra-demo"})";
  for (auto _ : state) {
    auto r = c->Post("/api/v1/passport/auth/login", body, "application/json");
    if (!r || r->status != 200) state.SkipWithError("login failed");
  }
  state.SetItemsProcessed(state.iterations());
}
// Hashing runs in the server's threads, which the client thread's CPU time would miss, so the rate
// is taken from wall time.
BENCHMARK(BM_DevPanelLogin)->Threads(1)->Threads(4)->UseRealTime();

// Signs in once before the loop, so the timing covers the downloads alone; bytes keeps the size of
// the last successful body.
void BM_DevPanelSubscription5000(benchmark::State& state) {
  auto c = served().client();
  auto login = c->Post("/api/v1/passport/auth/login", R"({"email":"demo@veldra.dev","password":"veldra-demo"})", "application/json");
  const std::string token = Json::parse(login->body)["data"].value("token", "");
  size_t bytes = 0;
  for (auto _ : state) {
    auto r = c->Get(("/api/v1/client/subscribe?token=" + token).c_str());
    if (!r || r->status != 200) state.SkipWithError("download failed");
    else bytes = r->body.size();
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_DevPanelSubscription5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
