// The kit's colour science: building both schemes from a seed (target under 1 ms) and one
// HCT solve (target under 5 us).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "orvia_ui/hct/hct.h"
#include "orvia_ui/hct/hct_solver.h"
#include "orvia_ui/theme/seeded_color_scheme.h"

using namespace orvia;

namespace {

std::vector<std::uint32_t> randomSeeds(size_t n) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<std::uint32_t> dist(0, 0xFFFFFF);
  std::vector<std::uint32_t> seeds(n);
  for (auto& s : seeds) s = 0xFF000000u | dist(rng);
  return seeds;
}

// Light then dark scheme of a new seed each iteration (so the one-entry cache never holds
// the seed on arrival): the second scheme shares the first one's palettes, as in the app.
void BM_BothSchemesFromSeed(benchmark::State& state, ColorStyle style) {
  const auto seeds = randomSeeds(4096);
  size_t i = 0;
  for (auto _ : state) {
    const Color seed = Color::fromArgb(seeds[i++ % seeds.size()]);
    ColorScheme light = seededColorScheme(Brightness::light, seed, style);
    ColorScheme dark = seededColorScheme(Brightness::dark, seed, style);
    benchmark::DoNotOptimize(light);
    benchmark::DoNotOptimize(dark);
  }
}
BENCHMARK_CAPTURE(BM_BothSchemesFromSeed, vivid, ColorStyle::vivid)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BothSchemesFromSeed, tinted, ColorStyle::tinted)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BothSchemesFromSeed, soft, ColorStyle::soft)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BothSchemesFromSeed, monochrome, ColorStyle::monochrome)->Unit(benchmark::kMicrosecond);

struct SolveInput {
  double hue, chroma, tone;
};

std::vector<SolveInput> solveInputs(bool inGamutOnly) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::uint32_t> dist(0, 0xFFFFFF);
  std::uniform_real_distribution<double> h(0, 360), c(0, 150), t(0, 100);
  std::vector<SolveInput> in(4096);
  for (auto& x : in) {
    if (inGamutOnly) {
      const Hct hct = Hct::fromInt(0xFF000000u | dist(rng));
      x = {hct.hue(), hct.chroma(), hct.tone()};
    } else {
      x = {h(rng), c(rng), t(rng)};
    }
  }
  return in;
}

// HctSolver::solveToInt of one colour: in-gamut colours (the Newton path) and random
// hue / chroma / tone triples (mostly out of gamut: Newton gives up, then bisection).
void BM_HctSolve(benchmark::State& state, bool inGamutOnly) {
  const auto inputs = solveInputs(inGamutOnly);
  size_t i = 0;
  for (auto _ : state) {
    const SolveInput& x = inputs[i++ % inputs.size()];
    benchmark::DoNotOptimize(HctSolver::solveToInt(x.hue, x.chroma, x.tone));
  }
}
BENCHMARK_CAPTURE(BM_HctSolve, in_gamut, true)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_HctSolve, random_hct, false)->Unit(benchmark::kNanosecond);

// Hct::from = one solve plus one forward transform; Hct::fromInt = one forward transform.
void BM_HctFrom(benchmark::State& state) {
  const auto inputs = solveInputs(false);
  size_t i = 0;
  for (auto _ : state) {
    const SolveInput& x = inputs[i++ % inputs.size()];
    benchmark::DoNotOptimize(Hct::from(x.hue, x.chroma, x.tone));
  }
}
BENCHMARK(BM_HctFrom)->Unit(benchmark::kNanosecond);

void BM_HctFromInt(benchmark::State& state) {
  const auto seeds = randomSeeds(4096);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Hct::fromInt(seeds[i++ % seeds.size()]));
}
BENCHMARK(BM_HctFromInt)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
