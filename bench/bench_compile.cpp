// Profile compilation of 10,000 proxies, 500 groups and 100,000 rules (the base YAML
// already parsed and handed to the worker) against the YAML writer alone on the result; compilation must stay
// within 3x the writer's time. Both figures and the ratio are printed.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/yaml_writer.h"
#include "bench/bench_main.h"
#include "compile/profile_compile.h"

namespace {

using namespace veldra;

// Generates one large profile input, keeps it for the whole run, and times two things on it: the
// full compilation, and the YAML writer on an already compiled config. The compile benchmark
// consumes a fresh copy each round, while the writer benchmark compiles once and reuses the
// result. Each leaves the seconds of its latest round in a global, and main divides the two after
// the run, so the ratio needs both benchmarks to have run.
MakeRealProfileState makeState() {
  Json config = Json::object();
  config["mixed-port"] = 7890;
  config["mode"] = "rule";
  config["dns"] = {{"enable", true}, {"enhanced-mode", "fake-ip"}, {"nameserver", {"https://1.1.1.1/dns-query#Proxy"}}};
  Json proxies = Json::array();
  for (int i = 0; i < 10000; ++i) {
    Json p = Json::object();
    p["name"] = "Node " + std::to_string(i) + " | HK-" + std::to_string(i % 97);
    p["type"] = i % 2 == 0 ? "vmess" : "trojan";
    p["server"] = "edge-" + std::to_string(i) + ".provider.example.net";
    p["port"] = 443 + i % 1000;
    // Adding to a 12-digit base keeps the last group of the identifier 12 digits long for each
    // index.
    p["uuid"] = "3f1c2d4e-5a6b-4c7d-8e9f-" + std::to_string(100000000000 + i);
    p["password"] = "pa55-" + std::to_string(i * 7919);
    p["udp"] = true;
    p["tls"] = true;
    p["servername"] = "sni-" + std::to_string(i) + ".cdn.example.com";
    p["network"] = "ws";
    p["ws-opts"] = {{"path", "/ray/" + std::to_string(i)}, {"headers", {{"Host", "cdn.example.com"}}}};
    proxies.push_back(std::move(p));
  }
  config["proxies"] = std::move(proxies);
  Json groups = Json::array();
  for (int g = 0; g < 500; ++g) {
    Json members = Json::array();
    // Member names must match the proxy names built above, number and suffix alike: group 7,
    // member 10 is 7 * 20 + 10 = 150, and 150 % 97 = 53, so "Node 150 | HK-53". With 500 groups of
    // 20, each proxy lands in exactly one group.
    for (int k = 0; k < 20; ++k) members.push_back("Node " + std::to_string((g * 20 + k) % 10000) + " | HK-" +
                                                   std::to_string(((g * 20 + k) % 10000) % 97));
    groups.push_back({{"name", "Group " + std::to_string(g)}, {"type", g % 2 ? "url-test" : "select"},
                      {"proxies", members}, {"url", "https://www.gstatic.com/generate_204"}, {"interval", 300}});
  }
  config["proxy-groups"] = std::move(groups);
  config["rule-providers"] = {{"ads", {{"type", "http"}, {"behavior", "domain"}, {"url", "https://r.example/ads"}}}};
  Json rules = Json::array();
  for (int i = 0; i < 100000; ++i) {
    rules.push_back("DOMAIN-SUFFIX,site-" + std::to_string(i) + ".example.com,Group " + std::to_string(i % 500));
  }
  // Rules are tried in order, so the catch-all has to come last.
  rules.push_back("MATCH,Group 0");
  config["rules"] = std::move(rules);

  MakeRealProfileState s;
  s.profilesPath = "/profiles";
  s.profileId = 1;
  s.rawConfig = std::move(config);
  s.realPatchConfig.secret = "secret";
  s.realPatchConfig.hosts = {{"a.lan", "192.168.1.1, 192.168.1.2"}};
  s.defaultDirectDns = true;
  s.bypassPrivateRoute = true;
  s.addedRules = {Rule::parse("DOMAIN-KEYWORD,ads,match", 1)};
  return s;
}

// Built on the first call and shared as const, so a caller that wants to consume it must copy it.
const MakeRealProfileState& state() {
  static const MakeRealProfileState s = makeState();
  return s;
}

double compileSeconds = 0;
double writerSeconds = 0;

void BM_Compile(benchmark::State& st) {
  MakeRealProfileResult previous;
  for (auto _ : st) {
    // The worker receives its own copy of the input; that copy, and the allocator's cleanup
    // of the previous round, are not compilation.
    st.PauseTiming();
    // Frees the last result while the timing is paused; otherwise the assignment below would free
    // it inside the measured span.
    previous = {};
    MakeRealProfileState input = state();
    malloc_trim(0);
    st.ResumeTiming();
    // Started after the resume, so the library's own pause and resume cost stays out of
    // compileSeconds.
    const auto t0 = std::chrono::steady_clock::now();
    previous = makeRealProfile(std::move(input));
    compileSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(previous);
  }
}
BENCHMARK(BM_Compile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WriterAlone(benchmark::State& st) {
  // Compiled before the loop, so the rounds measure only the writing.
  const Json compiled = compileProfileConfig(state());
  std::string text;
  for (auto _ : st) {
    st.PauseTiming();
    text = {};
    malloc_trim(0);
    st.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    text = writeYaml(compiled);
    writerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WriterAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  veldra::bench::runBenchmarks(argc, argv);
  // The limit is only printed: the exit code is 0 whatever the ratio.
  std::printf("compile (with writing): %.1f ms, YAML writer alone: %.1f ms, ratio %.2f (limit 3.00)\n",
              compileSeconds * 1000, writerSeconds * 1000, compileSeconds / writerSeconds);
  return 0;
}
