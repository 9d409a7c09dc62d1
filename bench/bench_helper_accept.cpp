// The cost of a fresh connection to the helper while 500 idle loopback connections are
// open (any local account can open them): connect, owner check, "/ping", answer, close.
// Also the owner check alone, by the kernel's socket lookup and by the /proc/net/tcp scan
// kept as its fallback. Goal: under 1.5 ms per fresh request.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "helper/service/hub/managed_core.h"
#include "helper/service/server.h"

namespace {

using namespace veldra::helper;
using Clock = std::chrono::steady_clock;

constexpr int kIdleConnections = 500;
constexpr int kFreshRequests = 400;
constexpr double kGoalUs = 1500;

// The server is handed a publisher, but nothing needs to be announced here: the clients take the
// port straight from server.port().
class NoPublisher : public PortPublisher {
 public:
  void publish(uint16_t) override {}
  void remove() override {}
};

// The caller owns the returned descriptor and must close it; -1 means that the connection failed
// and nothing is left open.
int connectLoopback(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  int one = 1;
  // Turns off Nagle's algorithm, so a small request goes out at once and its delay is not measured
  // as server time.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// One fresh connection with one "/ping"; false when it was not answered with 200.
bool freshPing(uint16_t port, const std::string& request) {
  const int fd = connectLoopback(port);
  if (fd < 0) return false;
  // With MSG_NOSIGNAL a connection closed by the other end makes send fail instead of killing the
  // process by SIGPIPE. A partial send counts as a failure.
  bool ok = send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  std::string answer;
  char buf[4096];
  // The end of the headers may be split over two reads, so the search runs over everything
  // received so far. Reading stops there; a body is not waited for.
  while (ok && answer.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return ok && answer.compare(0, 12, "HTTP/1.1 200") == 0;
}

// Gives the far end's address when remote is set, else this socket's own, both converted to host
// byte order.
TcpEndpoint endpointOf(int fd, bool remote) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  if (remote) getpeername(fd, reinterpret_cast<sockaddr*>(&a), &size);
  else getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  return {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

// Takes a copy, so the caller's order is kept. With 400 values, p 0.5 picks index 200, and the
// clamp covers p = 1. The list must not be empty, since size() - 1 would wrap around.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

template <typename F>
std::vector<double> timed(int count, F&& f) {
  std::vector<double> out;
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    f();
    // The elapsed time is computed before push_back runs, so growing the vector is not part of a
    // sample.
    out.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  return out;
}

void BM_HelperFreshRequestWithIdleConnections(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("bench_helper_accept_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "VELDRACore") << "core";
  // The same text goes into the hub's configuration and into the query of each request.
  const std::string digest(64, 'a');
  auto log = std::make_shared<LogRing>();
  ManagedCoreHub hub(CoreHubConfig{digest, [dir] { return dir / "VELDRAHelperService"; }}, log);
  NoPublisher publisher;
  NoServiceStatus status;
  ServerOptions options;
  // Built from this process's own user id, so its connections come from the owner: uid 1000 gives
  // S-1-22-1-1000.
  options.ownerSid = "S-1-22-1-" + std::to_string(getuid());
  options.readTimeout = std::chrono::minutes(10);  // the idle connections stay for the whole run
  // The hub, publisher and status are declared earlier and so are destroyed after the server that
  // was given them.
  HelperServer server(options, hub, publisher, status);
  server.start();

  std::vector<int> idle;
  for (int i = 0; i < kIdleConnections; ++i) {
    const int fd = connectLoopback(server.port());
    if (fd >= 0) idle.push_back(fd);
  }
  const std::string request = "GET /ping?coreSha256=" + digest + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  int failures = 0;
  std::vector<double> fresh, byKernel, byScan;
  for (auto _ : state) {
    auto more = timed(kFreshRequests, [&] { failures += freshPing(server.port(), request) ? 0 : 1; });
    fresh.insert(fresh.end(), more.begin(), more.end());
  }
  // The owner check alone, for one of the idle connections (seen from the client's side).
  const TcpEndpoint peer = endpointOf(idle.front(), false), local = endpointOf(idle.front(), true);
  // The roles are as the server sees them: its peer is this socket's own address, its local end is
  // this socket's remote address. DoNotOptimize keeps the unused result from being optimised away.
  byKernel = timed(kFreshRequests, [&] { benchmark::DoNotOptimize(diagClientUid(peer, local)); });
  // The table is opened and read anew for each sample, so the figure holds the file read as well
  // as the search.
  byScan = timed(kFreshRequests, [&] {
    std::ifstream file("/proc/net/tcp");
    std::stringstream table;
    table << file.rdbuf();
    benchmark::DoNotOptimize(findClientUid(table.str(), peer, local));
  });
  // Cleaning up comes before the check for failures, so a failed run also leaves no sockets or
  // folder behind.
  for (const int fd : idle) close(fd);
  server.shutdown();
  std::filesystem::remove_all(dir);
  if (failures > 0 || static_cast<int>(idle.size()) != kIdleConnections || fresh.empty()) {
    state.SkipWithError("connections failed");
    return;
  }
  state.counters["fresh_p50_us"] = percentile(fresh, 0.5);
  state.counters["fresh_p99_us"] = percentile(fresh, 0.99);
  state.counters["check_kernel_p50_us"] = percentile(byKernel, 0.5);
  state.counters["check_scan_p50_us"] = percentile(byScan, 0.5);
  // The verdict compares the median with the goal; p99 is only printed.
  std::printf("helper fresh request with %d idle connections: p50 %.0f us, p99 %.0f us (goal < %.0f us: %s); "
              "owner check alone: kernel lookup p50 %.1f us, /proc/net/tcp scan p50 %.1f us\n",
              kIdleConnections, percentile(fresh, 0.5), percentile(fresh, 0.99), kGoalUs,
              percentile(fresh, 0.5) < kGoalUs ? "met" : "missed", percentile(byKernel, 0.5), percentile(byScan, 0.5));
}
// One iteration is enough, because it already holds 400 requests. Real time is used since the work
// is shared with the server's threads.
BENCHMARK(BM_HelperFreshRequestWithIdleConnections)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
