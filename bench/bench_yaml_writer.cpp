// The YAML writer on a configuration of 10,000 proxies and 100,000 rules (about 20 MB of
// text), which must be written at 100 MB/s or more; the plain-YAML reader's time on the
// same text is printed beside it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/plain_yaml.h"
#include "base/yaml_writer.h"
#include "bench/bench_main.h"

namespace {

using veldra::Json;

// Builds one large configuration tree, times how fast it is written as YAML and read back, and
// prints a summary. config() makes the tree on first use and text() writes it once from that tree;
// both results live until the process ends and are shared by the benchmarks and main. main calls
// text() before anything is timed, so neither first-time cost lands in a measurement. After the
// registered benchmarks, main takes its own readings with a steady clock, and only those feed the
// printed lines.
Json makeConfig() {
  Json config = Json::object();
  config["mixed-port"] = 7890;
  config["allow-lan"] = false;
  config["mode"] = "rule";
  config["log-level"] = "info";
  config["external-controller"] = "127.0.0.1:9090";
  // A braced list whose items are all pairs led by a text becomes an object, while a list of plain
  // texts, such as the two name servers, becomes an array.
  config["dns"] = {{"enable", true},
                   {"enhanced-mode", "fake-ip"},
                   {"nameserver", {"https://dns.example/dns-query", "system://"}},
                   {"fake-ip-filter", {"*.lan", "+.local"}}};
  Json proxies = Json::array();
  Json names = Json::array();
  for (int i = 0; i < 10000; ++i) {
    // The index keeps every name unique although the suffix repeats: i = 100 gives "Node 100 | 香港
    // HK-3". Names mix spaces, a bar and multi-byte characters, so the writer does not see plain
    // ASCII alone.
    const std::string name = "Node " + std::to_string(i) + " | 香港 HK-" + std::to_string(i % 97);
    names.push_back(name);
    Json p = Json::object();
    p["name"] = name;
    p["type"] = i % 3 == 0 ? "vmess" : i % 3 == 1 ? "trojan" : "ss";
    p["server"] = "edge-" + std::to_string(i) + ".provider.example.net";
    p["port"] = 443 + i % 1000;
    // Adding i to a twelve-digit base keeps the last group at twelve digits: i = 42 ends in
    // 100000000042.
    p["uuid"] = "3f1c2d4e-5a6b-4c7d-8e9f-" + std::to_string(100000000000 + i);
    p["alterId"] = 0;
    p["cipher"] = "auto";
    p["password"] = "pa55-" + std::to_string(i * 7919) + "-secret-token-value";
    p["udp"] = true;
    p["tls"] = true;
    p["skip-cert-verify"] = false;
    p["servername"] = "sni-" + std::to_string(i) + ".cdn.example.com";
    p["client-fingerprint"] = "chrome";
    p["alpn"] = {"h2", "http/1.1"};
    p["network"] = "ws";
    p["ws-opts"] = {{"path", "/ray/" + std::to_string(i) + "?ed=2048"},
                    {"headers", {{"Host", "sni-" + std::to_string(i) + ".cdn.example.com"},
                                 {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)"}}},
                    {"max-early-data", 2048},
                    {"early-data-header-name", "Sec-WebSocket-Protocol"}};
    p["plugin-opts"] = {{"mode", "websocket"}, {"tls", true}, {"mux", false}, {"host", "plugin.example.org"}};
    p["smux"] = {{"enabled", false}, {"protocol", "h2mux"}, {"max-connections", 4}, {"min-streams", 4},
                 {"padding", false}, {"ratio", 0.75}};
    p["ip-version"] = "dual";
    p["dialer-proxy"] = "";
    p["interface-name"] = "";
    p["routing-mark"] = 0;
    p["tfo"] = false;
    p["mptcp"] = false;
    // The short id is a text made only of digits, such as "10000042". It has to read back as text,
    // since a number in its place would make main's comparison unequal.
    p["reality-opts"] = {{"public-key", "Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw"},
                         {"short-id", std::to_string(10000000 + i)}};
    p["h2-opts"] = {{"host", {"h2-a-" + std::to_string(i) + ".example.com", "h2-b.example.com"}},
                    {"path", "/h2/" + std::to_string(i)}};
    // One line break lies inside the note and one ends it; both must survive the round trip for
    // the trees to compare equal.
    p["note"] = "line one of a note for node " + std::to_string(i) +
                "\nline two of the note, with some more words in it\n";
    proxies.push_back(std::move(p));
  }
  config["proxies"] = std::move(proxies);
  Json groups = Json::array();
  for (const char* g : {"Proxy", "Auto", "Fallback", "Media", "Apple"}) {
    // Every group holds its own copy of the name list, so the five groups add 50,000 list items to
    // the text.
    groups.push_back({{"name", g},
                      {"type", "select"},
                      {"url", "https://www.gstatic.com/generate_204"},
                      {"interval", 300},
                      {"proxies", names}});
  }
  config["proxy-groups"] = std::move(groups);
  Json rules = Json::array();
  for (int i = 0; i < 100000; ++i) {
    switch (i % 4) {
      case 0: rules.push_back("DOMAIN-SUFFIX,site-" + std::to_string(i) + ".example.com,Proxy"); break;
      case 1: rules.push_back("DOMAIN-KEYWORD,keyword" + std::to_string(i) + ",Media"); break;
      case 2: rules.push_back("IP-CIDR,10." + std::to_string(i % 256) + ".0.0/16,DIRECT,no-resolve"); break;
      default: rules.push_back("PROCESS-NAME,app" + std::to_string(i) + ".exe,REJECT"); break;
    }
  }
  rules.push_back("MATCH,Proxy");
  config["rules"] = std::move(rules);
  return config;
}

const Json& config() {
  static const Json c = makeConfig();
  return c;
}

const std::string& text() {
  static const std::string t = veldra::writeYaml(config());
  return t;
}

// Set by main's own measurement, after the registered benchmarks have ended; the benchmarks do not
// touch them.
double writerMBps = 0;
double readerSeconds = 0;

void BM_WriteYaml(benchmark::State& state) {
  const Json& c = config();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The text is created and released inside the loop, so each timing includes allocating and
    // freeing it.
    std::string out = veldra::writeYaml(c);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
  // A rate counter is divided by the measured time, so it is given the total over all iterations:
  // 10 passes of 20 MB in 1 s show as 200.
  state.counters["MB_per_s"] =
      benchmark::Counter(static_cast<double>(bytes) / 1e6 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteYaml)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LoadPlainYaml(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    Json back = veldra::loadPlainYaml(t);
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(static_cast<int64_t>(t.size()) * state.iterations());
}
// The fixed count makes the library parse the text exactly twice instead of choosing a number of
// passes itself.
BENCHMARK(BM_LoadPlainYaml)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  text();  // build the tree and the text outside the timings
  veldra::bench::runBenchmarks(argc, argv);

  // One more plain measurement of each for the summary line.
  const auto t0 = std::chrono::steady_clock::now();
  constexpr int kRuns = 5;
  std::size_t bytes = 0;
  for (int i = 0; i < kRuns; ++i) bytes = veldra::writeYaml(config()).size();
  const auto t1 = std::chrono::steady_clock::now();
  // text() returns the stored string here, so the interval up to t2 holds the parse alone.
  const Json back = veldra::loadPlainYaml(text());
  const auto t2 = std::chrono::steady_clock::now();
  // The interval covers all kRuns writes, so the size is multiplied by them: 5 × 20 MB in 0.8 s is
  // 125 MB/s. writerSeconds below is the mean of one write, which makes it comparable with the
  // single read.
  writerMBps = static_cast<double>(bytes) * kRuns / 1e6 / std::chrono::duration<double>(t1 - t0).count();
  readerSeconds = std::chrono::duration<double>(t2 - t1).count();
  const double writerSeconds = std::chrono::duration<double>(t1 - t0).count() / kRuns;
  std::printf(
      "\nYAML writer: %.1f MB text (10000 proxies, 100000 rules) in %.3f s = %.0f MB/s (target >= 100 MB/s: %s)\n"
      "plain-YAML reader on the same text: %.3f s (%.1f MB/s), %.0fx the writer's time; read back equal: %s\n",
      static_cast<double>(bytes) / 1e6, writerSeconds, writerMBps, writerMBps >= 100 ? "met" : "NOT met",
      readerSeconds, static_cast<double>(bytes) / 1e6 / readerSeconds, readerSeconds / writerSeconds,
      back == config() ? "yes" : "no");
  // The verdicts are printed only; the exit status is 0 whether or not the target was met or the
  // trees were equal.
  return 0;
}
