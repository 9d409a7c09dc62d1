// The MITM module translator on a 2,000-line module of every line kind (target: under 20 ms),
// and the body decoding of a 5 MB protobuf body, Base64 included (target: under 100 ms).

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_main.h"
#include "mitm/body_decoding.h"
#include "mitm/module_translator.h"

namespace {

using namespace veldra;

// Seven opening lines and eight sections, each a header and its lines (1,703 in all), make 1,718
// lines; filler comments 1718 to 1999 bring the module to exactly 2,000. A longer section takes
// its room from the filler, and once the sections pass 2,000 lines the module simply grows. The
// names declared at the top (host, mode, level) are the ones the placeholders further down use.
QString makeModule() {
  QStringList lines{"#!name=Benchmark Module", "#!desc=Every line kind", "#!arguments=host:api.example.com,on:true",
                    "#!select=mode,fast,slow", "# a comment", "[Argument]", "level = select, low, high, tag=Level"};
  // `line` is called with 0 to count - 1, so the number keeps patterns and hosts distinct within a
  // section.
  auto section = [&](const char* name, int count, auto line) {
    lines << QStringLiteral("[%1]").arg(name);
    for (int i = 0; i < count; ++i) lines << line(i);
  };
  section("Rule", 400, [](int i) {
    switch (i % 5) {
      case 0: return QStringLiteral("DOMAIN-SUFFIX,ads%1.example.com,REJECT").arg(i);
      case 1: return QStringLiteral("IP-CIDR,10.%1.0.0/16,DIRECT,no-resolve").arg(i % 256);
      case 2: return QStringLiteral("AND,((DOMAIN-SUFFIX,s%1.example.com),(PROTOCOL,QUIC)),REJECT").arg(i);
      case 3: return QStringLiteral("URL-REGEX,^https?://t%1\\.example\\.com/,REJECT-TINYGIF").arg(i);
      default: return QStringLiteral("DOMAIN,p%1.example.com,Proxy").arg(i);
    }
  });
  section("URL Rewrite", 250, [](int i) {
    return QStringLiteral("^https?://old%1\\.example\\.com/(.*) https://{{{host}}}/$1 302").arg(i);
  });
  section("Header Rewrite", 150, [](int i) {
    return QStringLiteral("http-request ^https?://h%1\\.example\\.com/ header-add X-Mode {mode}").arg(i);
  });
  section("Body Rewrite", 100, [](int i) {
    return QStringLiteral("http-response ^https?://b%1\\.example\\.com/ \"ads\":true \"ads\":false").arg(i);
  });
  // Odd lines carry their data inline; even ones name a file, m0.json to m198.json, which
  // resources() must know under the same address.
  section("Map Local", 200, [](int i) {
    return i % 2 ? QStringLiteral("^https?://m%1\\.example\\.com/x data-type=text data=\"{}\" status-code=200").arg(i)
                 : QStringLiteral("^https?://m%1\\.example\\.com/y data=https://files.example.com/m%1.json").arg(i);
  });
  section("Rewrite", 300, [](int i) {
    switch (i % 4) {
      case 0: return QStringLiteral("^https?://r%1\\.example\\.com reject-dict").arg(i);
      case 1: return QStringLiteral("^https?://r%1\\.example\\.com 302 https://example.com/").arg(i);
      case 2: return QStringLiteral("^https?://r%1\\.example\\.com response-header-del Set-Cookie").arg(i);
      default:
        return QStringLiteral("^https?://r%1\\.example\\.com mock-response-body data-type=json data=\"{}\"").arg(i);
    }
  });
  section("Script", 300, [](int i) {
    return i % 2 ? QStringLiteral("S%1 = type=http-response,pattern=^https?://s%1\\.example\\.com/(a|b),"
                                  "script-path=https://files.example.com/s%1.js,requires-body=true,timeout=10")
                       .arg(i)
                 : QStringLiteral("cron 0 %1 * * * script-path=https://files.example.com/c%2.js, tag=Cron%2, "
                                  "argument=[{level}]")
                       .arg(i % 24)
                       .arg(i);
  });
  section("MITM", 3, [](int i) {
    return QStringLiteral("hostname = %INSERT% a%1.example.com, b%1.example.com, -c%1.example.com").arg(i);
  });
  while (lines.size() < 2000) lines << QStringLiteral("; filler comment %1").arg(lines.size());
  return lines.join(u'\n');
}

// The keys must equal the addresses written by makeModule() character for character. 300 of each
// kind covers the highest number used there; a section made longer than that needs more entries
// here.
MitmResourceFiles resources() {
  MitmResourceFiles out;
  for (int i = 0; i < 300; ++i) {
    out[QStringLiteral("https://files.example.com/s%1.js").arg(i)] = QStringLiteral("s%1.js").arg(i);
    out[QStringLiteral("https://files.example.com/c%1.js").arg(i)] = QStringLiteral("c%1.js").arg(i);
    out[QStringLiteral("https://files.example.com/m%1.json").arg(i)] = QStringLiteral("m%1.json").arg(i);
  }
  return out;
}

// Protobuf's base-128 number: seven bits a byte, lowest first, the top bit set while more follow.
// 300 gives AC 02: the low bits 2C with the top bit, then 2. The loop tests at its end so that 0
// still writes one byte.
std::string varint(std::uint64_t v) {
  std::string out;
  do {
    std::uint8_t b = v & 0x7F;
    v >>= 7;
    if (v) b |= 0x80;
    out += static_cast<char>(b);
  } while (v);
  return out;
}
// The tag before a value: field 2 of type 2 (length-delimited) is 2 << 3 | 2 = 0x12.
std::string field(int number, int type) { return varint((static_cast<std::uint64_t>(number) << 3) | type); }
std::string bytesField(int number, const std::string& payload) { return field(number, 2) + varint(payload.size()) + payload; }

// About 5 MB of records: numbers, names, fixed values, a nested message and packed values.
QByteArray makeProtobuf() {
  std::string out;
  // The size is tested between records, so the body ends on a whole one, a little over 5,000,000
  // bytes.
  for (int i = 0; out.size() < 5'000'000; ++i) {
    std::string nested = field(1, 0) + varint(static_cast<std::uint64_t>(i) * 7919) + bytesField(2, "nested-" + std::to_string(i));
    std::string packed;
    for (int k = 0; k < 8; ++k) packed += varint(static_cast<std::uint64_t>(i + k * 300));
    // Type 5 must be followed by exactly four bytes and type 1 by eight, or the rest of the record
    // would be read out of step.
    std::string record = field(1, 0) + varint(static_cast<std::uint64_t>(i)) +
                         bytesField(2, "record name number " + std::to_string(i) + " with some text") +
                         field(3, 5) + std::string("\x01\x02\x03\x04", 4) + field(4, 1) + std::string(8, '\x07') +
                         bytesField(5, nested) + bytesField(6, packed);
    out += bytesField(1, record);
  }
  // Copied by length, so the zero bytes inside (the number of record 0, for one) don't cut it
  // short.
  return QByteArray::fromStdString(out);
}

// Built at the first call and kept until the program ends, like the two below.
const QString& moduleText() {
  static const QString t = makeModule();
  return t;
}
const MitmResourceFiles& moduleResources() {
  static const MitmResourceFiles r = resources();
  return r;
}
const MitmBody& protobufBody() {
  // Base64 is plain ASCII, so Latin-1 loses nothing; the text is a third longer than the bytes.
  static const MitmBody b{QString::fromLatin1(makeProtobuf().toBase64()), false, {}};
  return b;
}

void BM_TranslateModule(benchmark::State& state) {
  for (auto _ : state) {
    // The value given for host differs from the module's own, api.example.com. The result is also
    // destroyed within the timed loop.
    MitmModuleContent c = parseMitmModule(moduleText(), {{"host", "api.example.net"}}, moduleResources());
    benchmark::DoNotOptimize(c.urlRewrite.data());
  }
}
BENCHMARK(BM_TranslateModule)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_DecodeProtobufBody(benchmark::State& state) {
  for (auto _ : state) {
    MitmBodyContent c = readMitmBody({protobufBody(), QStringLiteral("application/x-protobuf")});
    benchmark::DoNotOptimize(c.text.data());
  }
}
BENCHMARK(BM_DecodeProtobufBody)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The shortest of `runs` calls, the one least disturbed by other work on the machine. With no runs
// it gives 1e9 seconds, which meets no target.
template <typename F>
double bestSeconds(int runs, F fn) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // Builds the inputs before anything is timed; otherwise the first timed call would pay for them.
  moduleText();
  moduleResources();
  protobufBody();
  veldra::bench::runBenchmarks(argc, argv);

  // Timed again by hand, since the summary needs a figure to hold against the target; `content`
  // keeps the last run's result for the counts.
  MitmModuleContent content;
  const double translate = bestSeconds(5, [&] {
    content = parseMitmModule(moduleText(), {{"host", "api.example.net"}}, moduleResources());
  });
  MitmBodyContent body;
  const double decode = bestSeconds(5, [&] { body = readMitmBody({protobufBody(), QStringLiteral("application/x-protobuf")}); });
  // The lines are joined without a final newline, hence the + 1.
  std::printf("\nmodule of %lld lines: %lld core lines, %lld rules, %lld skips in %.2f ms (target < 20 ms: %s)\n",
              static_cast<long long>(moduleText().count(u'\n') + 1), static_cast<long long>(content.lines().size()),
              static_cast<long long>(content.rules.size()), static_cast<long long>(content.skips.size()),
              translate * 1000, translate < 0.020 ? "met" : "NOT met");
  // The format is checked too, so that a quick result that wasn't recognised as protobuf doesn't
  // count as met.
  std::printf("protobuf body of %.2f MB: %.1f MB of text in %.2f ms (target < 100 ms: %s)\n",
              static_cast<double>(body.bytes.size()) / 1e6, static_cast<double>(body.text.size()) / 1e6,
              decode * 1000, decode < 0.100 && body.format == MitmBodyFormat::protobuf ? "met" : "NOT met");
  // A missed target shows only in the printed lines, not in the exit code.
  return 0;
}
