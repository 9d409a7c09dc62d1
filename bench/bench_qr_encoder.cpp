// Encoding a 2,000-byte link as a QR symbol (version 38, all eight masks scored), and the
// largest symbol; goal: under 5 ms for 2,000 bytes.

#include <benchmark/benchmark.h>

#include <QString>

#include "base/qr_matrix.h"

namespace {

QString textOf(int bytes) {
  QString text = QStringLiteral("https://sub.example.test/api/v1/client/subscribe?token=");
  for (int i = 0; text.size() < bytes; ++i) text += QChar(u"0123456789abcdefghijklmnopqrstuvwxyz"[i % 36]);
  return text.left(bytes);
}

void BM_EncodeBytes(benchmark::State& state) {
  const QString text = textOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto matrix = veldra::QrMatrix::encode(text);
    benchmark::DoNotOptimize(matrix);
  }
  state.SetLabel("version " + std::to_string(veldra::QrMatrix::encode(text)->version()));
}
BENCHMARK(BM_EncodeBytes)->Arg(60)->Arg(2000)->Arg(2331)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
