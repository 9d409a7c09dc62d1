// fuzz-libs: veldra_panel
// fuzz-options: -max_len=1048576 -timeout=5
// libFuzzer harness for the panel's answer decoding: the leading obfuscation prefix, the JSON
// answer, the envelope check, the server message and the subscription reader.
#include <cstddef>
#include <cstdint>

#include "panel/zavedo_api.h"
#include "panel/zavedo_subscription.h"
#include "panel/zavedo_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veldra;
  const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString prefix = size > 0 && data[0] % 2 ? QStringLiteral("#!zv#") : QString();
  try {
    const Json answer = zavedoDecodeAnswer(body, prefix);
    (void)zavedoSuccessEnvelope(answer);
    (void)zavedoServerMessage(answer);
    if (answer.is_object() && answer.contains("data")) {
      const auto s = ZAvedoSubscription::fromStatusResponse(answer["data"]);
      (void)s.statusAt(QDateTime::fromSecsSinceEpoch(0));
      (void)s.trafficAlmostUsed();
    }
  } catch (const JsonError&) {
  } catch (const ZAvedoException&) {
  }
  return 0;
}
