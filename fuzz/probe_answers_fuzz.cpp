// fuzz-libs: veldra_net
// Fuzzes the reading of network-probe answers: the six IP-quality services' JSON (the first
// byte picks the service), the eight IP-echo answers the core fetched (the outbound-IP
// result's body, read by the reader of its address) and the service-check items. A service's
// refusal is an AppException, an unreadable echo a FormatError, a record a JsonError; nothing
// else escapes, and what reads has a text form.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include <QByteArray>
#include <QString>

#include "base/exceptions.h"
#include "base/local_config_encryption.h"  // FormatError
#include "base/json.h"
#include "net/ip_quality_lookup.h"
#include "net/network_probes.h"

namespace {

using namespace veldra;

void require(bool condition) {
  if (!condition) std::abort();
}

constexpr IpQualitySource kSources[] = {IpQualitySource::identMe,  IpQualitySource::ipApiCom,   IpQualitySource::ipQuery,
                                        IpQualitySource::ipLocate, IpQualitySource::proxyCheck, IpQualitySource::ipApiIs};

void readQuality(IpQualitySource source, const Json& json) {
  try {
    const auto answer = parseIpQuality(source, QStringLiteral("203.0.113.7"), json);
    if (answer) (void)answer->quality.toString();
  } catch (const AppException&) {
  }
}

void readEcho(const QString& body) {
  for (const IpInfoSource& source : ipInfoSources()) {
    try {
      const IpInfo info = source.reader(body);
      (void)info;
    } catch (const FormatError&) {
    }
    OutboundIpResult result;
    result.url = source.url;
    result.body = body;
    (void)parseOutboundIp(result);
    result.error = QStringLiteral("timeout");
    require(!parseOutboundIp(result).has_value());  // a failed fetch reads as nothing
  }
}

void readRecords(const Json& json) {
  try {
    const OutboundIpResult result = OutboundIpResult::fromJson(json);
    (void)result.toString();
    if (parseOutboundIp(result)) require(!result.error && !result.body.isEmpty());
  } catch (const JsonError&) {
  }
  try {
    const ServiceCheckItem item = ServiceCheckItem::fromJson(json);
    try {
      (void)ServiceCheck::of(item).toString();
    } catch (const std::out_of_range&) {  // a check time beyond the calendar
    }
  } catch (const JsonError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  const std::uint8_t selector = data[0];
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  if (selector % 8 == 6) {
    readEcho(QString::fromUtf8(bytes));
    return 0;
  }
  Json json;
  try {
    json = parseJson(bytes);
  } catch (const JsonError&) {
    return 0;
  }
  if (selector % 8 == 7) {
    readRecords(json);
    return 0;
  }
  // Only objects reach a source's reader, as in the lookup.
  if (json.is_object()) readQuality(kSources[(selector % 8) % std::size(kSources)], json);
  return 0;
}
