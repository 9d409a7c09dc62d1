// fuzz-libs: veldra_models
// Fuzzes the strict JSON readers of the core's records: any answer or event text either reads
// or fails with JsonError, never another exception or a crash, and what reads has a text form.
// The first byte picks the record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "base/json.h"
#include "models/core_messages.h"
#include "models/dns_query.h"
#include "models/group.h"
#include "models/log.h"
#include "models/proxy.h"
#include "models/tracker_info.h"
#include "models/traffic.h"

namespace {

using namespace veldra;

template <typename Record>
void readRecord(const Json& json) {
  try {
    const Record record = Record::fromJson(json);
    (void)record.toString();
  } catch (const JsonError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  Json json;
  try {
    json = parseJson(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
  } catch (const JsonError&) {
    return 0;
  }
  switch (data[0] % 9) {
    case 0: readRecord<TrackerInfo>(json); break;
    case 1: readRecord<DnsQuery>(json); break;
    case 2: readRecord<Log>(json); break;
    case 3: readRecord<Traffic>(json); break;
    case 4: readRecord<Delay>(json); break;
    case 5: readRecord<ProxiesData>(json); break;
    case 6: readRecord<Group>(json); break;
    case 7: readRecord<Proxy>(json); break;
    default: readRecord<CoreEvent>(json); break;
  }
  return 0;
}
