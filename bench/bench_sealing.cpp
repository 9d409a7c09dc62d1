// Sealing and opening 16 MiB against OpenSSL's own AES-256-GCM on the same data, in one
// run; prints how fast ours is relative to OpenSSL's (goal: at least 0.5).

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <string>

#include "base/local_config_encryption.h"
#include "bench/bench_main.h"

using namespace veldra;

namespace {

constexpr int kSize = 16 * 1024 * 1024;

const QByteArray& content() {
  static const QByteArray data = [] {
    QByteArray d(kSize, Qt::Uninitialized);
    RAND_bytes(reinterpret_cast<unsigned char*>(d.data()), kSize);
    return d;
  }();
  return data;
}

const LocalKey& key() {
  static const LocalKey k([] {
    QByteArray raw(32, Qt::Uninitialized);
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), 32);
    return raw;
  }());
  return k;
}

// OpenSSL alone: encrypt then decrypt into preallocated buffers with the same AAD.
void opensslRoundTrip(unsigned char* cipher, unsigned char* plain, unsigned char* tag) {
  static const unsigned char aad[14] = {'V', 'E', 'L', 'D', 'R', 'A', '-', 'C', 'O', 'N', 'F', 'I', 'G', 1};
  unsigned char nonce[12];
  RAND_bytes(nonce, sizeof nonce);
  const auto* in = reinterpret_cast<const unsigned char*>(content().constData());
  int len = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key().data(), nonce);
  EVP_EncryptUpdate(ctx, nullptr, &len, aad, sizeof aad);
  EVP_EncryptUpdate(ctx, cipher, &len, in, kSize);
  EVP_EncryptFinal_ex(ctx, cipher + len, &len);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
  EVP_CIPHER_CTX_free(ctx);
  ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key().data(), nonce);
  EVP_DecryptUpdate(ctx, nullptr, &len, aad, sizeof aad);
  EVP_DecryptUpdate(ctx, plain, &len, cipher, kSize);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag);
  if (EVP_DecryptFinal_ex(ctx, plain + len, &len) != 1) std::abort();
  EVP_CIPHER_CTX_free(ctx);
}

void BM_OpenSslAesGcm(benchmark::State& state) {
  std::string cipher(kSize, '\0'), plain(kSize, '\0');
  unsigned char tag[16];
  for (auto _ : state) {
    opensslRoundTrip(reinterpret_cast<unsigned char*>(cipher.data()), reinterpret_cast<unsigned char*>(plain.data()),
                     tag);
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(state.iterations() * kSize * 2);
}

void BM_SealAndOpen(benchmark::State& state) {
  for (auto _ : state) {
    const QByteArray sealed = sealing::sealBytes(content(), key());
    const QByteArray opened = sealing::openLocalConfig(sealed, key());
    benchmark::DoNotOptimize(opened.constData());
  }
  state.SetBytesProcessed(state.iterations() * kSize * 2);
}

// The same, once the C library keeps freed 16 MiB blocks instead of handing them back to
// the system: shows how much of the cost is first-touch page faults of fresh buffers.
void BM_SealAndOpenRetainedHeap(benchmark::State& state) {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  BM_SealAndOpen(state);
}

BENCHMARK(BM_OpenSslAesGcm)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SealAndOpen)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SealAndOpenRetainedHeap)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps each run's real time per iteration to compare the two.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter;
  veldra::bench::runBenchmarks(argc, argv, &reporter);
  const auto openssl = reporter.times.find("BM_OpenSslAesGcm/min_time:1.000");
  for (const char* name : {"BM_SealAndOpen/min_time:1.000", "BM_SealAndOpenRetainedHeap/min_time:1.000"}) {
    const auto ours = reporter.times.find(name);
    if (openssl == reporter.times.end() || ours == reporter.times.end() || ours->second <= 0) continue;
    const double ratio = openssl->second / ours->second;
    std::printf("%s: seal+open of 16 MiB %.2f ms, OpenSSL AES-256-GCM alone %.2f ms, speed ratio %.2f (goal >= 0.5): %s\n",
                name, ours->second, openssl->second, ratio, ratio >= 0.5 ? "met" : "NOT met");
  }
  return 0;
}
