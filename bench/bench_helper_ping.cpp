// "/ping" round trips on loopback against the helper's server with 16 concurrent owner
// connections (keep-alive, each checked by the owner check when accepted): round trips per
// second and the latency percentiles. Goal: p99 under 2 ms.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "helper/service/hub/managed_core.h"
#include "helper/service/server.h"

namespace {

using namespace veldra::helper;
using Clock = std::chrono::steady_clock;

// One iteration makes 16 x 2000 = 32,000 round trips, and the three iterations of a configuration
// 96,000.
constexpr int kConnections = 16;
constexpr int kPingsPerConnection = 2000;

class NoPublisher : public PortPublisher {
 public:
  void publish(uint16_t) override {}
  void remove() override {}
};

// One keep-alive connection sending pings; returns each round trip in microseconds.
std::vector<double> pingLoop(uint16_t port, const std::string& digest, int count, std::atomic<int>& failures) {
  // After a failure the samples gathered so far are still returned; the shared counter tells the
  // caller that something went wrong.
  std::vector<double> latencies;
  latencies.reserve(static_cast<size_t>(count));
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ++failures;
    close(fd);
    return latencies;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Without a "Connection: close" header, HTTP/1.1 keeps the connection open, so one socket serves
  // all the pings.
  const std::string request = "GET /ping?coreSha256=" + digest + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // Lives across pings: bytes read beyond the end of one answer stay here for the next.
  std::string pending;
  char buf[4096];
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
      ++failures;
      break;
    }
    bool done = false;
    while (!done) {
      // The buffer is examined before each read, so recv, which blocks, is called only while the
      // answer is incomplete.
      const size_t head = pending.find("\r\n\r\n");
      if (head != std::string::npos) {
        const size_t at = pending.find("Content-Length: ");
        // Accepts a length only from inside the headers; a match in the body lies behind head and
        // is ignored, and a missing header counts as 0. The 16 skips "Content-Length: ", and stoul
        // stops at the line's end.
        const size_t length = at != std::string::npos && at < head ? std::stoul(pending.substr(at + 16)) : 0;
        // The 4 is the blank line's "\r\n\r\n". With head at 100 and a length of 20, the answer is
        // complete at 124 bytes.
        if (pending.size() >= head + 4 + length) {
          if (pending.compare(0, 12, "HTTP/1.1 200") != 0) ++failures;
          // Removes exactly this answer. Leftover body bytes would otherwise be taken for the
          // start of the next one and fail the status check.
          pending.erase(0, head + 4 + length);
          done = true;
          continue;
        }
      }
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      // Zero means that the server closed the connection, a negative value an error. Either ends
      // this connection's loop, and the unfinished ping gives no sample.
      if (n <= 0) {
        ++failures;
        close(fd);
        return latencies;
      }
      pending.append(buf, static_cast<size_t>(n));
    }
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  close(fd);
  return latencies;
}

void BM_HelperPing(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("bench_helper_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "VELDRACore") << "core";
  const std::string digest(64, 'a');
  auto log = std::make_shared<LogRing>();
  ManagedCoreHub hub(CoreHubConfig{digest, [dir] { return dir / "VELDRAHelperService"; }}, log);
  NoPublisher publisher;
  NoServiceStatus status;
  ServerOptions options;
  options.ownerSid = "S-1-22-1-" + std::to_string(getuid());
  // The two arguments of each registered configuration: the io threads first, then the blocking
  // threads.
  options.ioThreads = static_cast<unsigned>(state.range(0));
  options.blockingThreads = static_cast<unsigned>(state.range(1));
  HelperServer server(options, hub, publisher, status);
  server.start();

  std::vector<double> all;
  double seconds = 0;
  std::atomic<int> failures{0};
  for (auto _ : state) {
    // Sized before the threads start, so each writes to its own slot without a lock and the slots
    // do not move.
    std::vector<std::vector<double>> perThread(kConnections);
    std::vector<std::thread> threads;
    // This span also covers starting the threads and connecting, which lowers the round trips per
    // second slightly but does not touch the latencies.
    const auto start = Clock::now();
    for (int t = 0; t < kConnections; ++t) {
      threads.emplace_back([&, t] { perThread[t] = pingLoop(server.port(), digest, kPingsPerConnection, failures); });
    }
    // All threads must have ended before their slots are read, and before the variables they
    // captured by reference go out of scope.
    for (auto& t : threads) t.join();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& v : perThread) all.insert(all.end(), v.begin(), v.end());
  }
  server.shutdown();
  std::filesystem::remove_all(dir);
  // The service's defaults first (0: one io thread per processor, 8 blocking threads).

  if (all.empty() || failures > 0) {
    // A single failed ping is enough to discard the figures of the whole configuration.
    state.SkipWithError("pings failed");
    return;
  }
  // Sorted once for all percentiles, which also makes the last element the maximum. Of 96,000
  // samples, p50 is the one at index 48,000.
  std::sort(all.begin(), all.end());
  auto pct = [&](double p) { return all[std::min(all.size() - 1, static_cast<size_t>(p * static_cast<double>(all.size())))]; };
  // The samples of all iterations are divided by the sum of their spans, so the time between
  // iterations does not count.
  state.counters["pings_per_second"] = static_cast<double>(all.size()) / seconds;
  state.counters["p50_us"] = pct(0.50);
  state.counters["p99_us"] = pct(0.99);
  state.counters["max_us"] = all.back();
  std::printf("helper /ping, %d owner connections, io threads %s, blocking threads %d: %.0f round trips/s, p50 %.0f us, p99 %.0f us (goal p99 < 2000 us: %s)\n",
              kConnections, options.ioThreads ? std::to_string(options.ioThreads).c_str() : "per processor",
              static_cast<int>(options.blockingThreads), static_cast<double>(all.size()) / seconds, pct(0.50), pct(0.99),
              pct(0.99) < 2000 ? "met" : "missed");
}
// Each pair runs the function anew, with a server of its own.
BENCHMARK(BM_HelperPing)->Args({0, 8})->Args({2, 4})->Args({4, 4})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
