// fuzz-libs: veldra_mitm
// Fuzzes the exports of a captured exchange: HAR, curl command line and raw request and
// response texts, from an exchange and bodies read from the core's JSON. The first byte picks
// the options and which bodies are given; the rest is a JSON object with "exchange",
// "request" and "response". Unreadable records fail with JsonError, a body that is no Base64
// with MitmBodyDataException; anything else is exported, the HAR as a JSON document, and without the
// secrets unless they are asked for.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QByteArray>
#include <QString>

#include "base/json.h"
#include "mitm/body_decoding.h"
#include "mitm/exchange_exports.h"

namespace {

using namespace veldra;

void require(bool condition) {
  if (!condition) std::abort();
}

// Every secret header of the HAR's entries is written redacted.
void requireRedacted(const Json& har) {
  const Json& log = har["log"];
  if (!log.is_object() || !log.contains("entries") || !log["entries"].is_array()) return;
  for (const Json& entry : log["entries"]) {
    for (const char* side : {"request", "response"}) {
      if (!entry.is_object() || !entry.contains(side) || !entry[side].contains("headers")) continue;
      for (const Json& header : entry[side]["headers"]) {
        const QString name = QString::fromStdString(header["name"].get<std::string>()).toLower();
        if (name == u"cookie" || name == u"set-cookie" || name == u"authorization" || name == u"proxy-authorization") {
          require(header["value"] == "<redacted>");
        }
      }
    }
  }
}

std::optional<MitmBody> bodyAt(const Json& doc, const char* key, bool given) {
  if (!given || !doc.contains(key)) return std::nullopt;
  return MitmBody::fromJson(doc[key]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  const std::uint8_t flags = data[0];
  const MitmExportOptions options{.includeSecrets = (flags & 1) != 0};
  Json doc;
  try {
    doc = parseJson(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
  } catch (const JsonError&) {
    return 0;
  }
  if (!doc.is_object() || !doc.contains("exchange")) return 0;
  MitmExchange exchange;
  std::optional<MitmBody> request;
  std::optional<MitmBody> response;
  try {
    exchange = MitmExchange::fromJson(doc["exchange"]);
    request = bodyAt(doc, "request", flags & 2);
    response = bodyAt(doc, "response", flags & 4);
  } catch (const JsonError&) {
    return 0;
  }
  try {
    const QString har = mitmHar({exchange, request, response, QStringLiteral("1.0.0"), options});
    const Json harDoc = parseJson(har.toUtf8());
    require(harDoc.is_object() && harDoc.contains("log"));
    if (!options.includeSecrets) requireRedacted(harDoc);
  } catch (const MitmBodyDataException&) {
  }
  try {
    (void)mitmCurl(exchange, request, options);
  } catch (const MitmBodyDataException&) {
  }
  try {
    (void)mitmRawRequest({exchange, request, options});
    (void)mitmRawResponse({exchange, response, options});
  } catch (const MitmBodyDataException&) {
  }
  const QString name = mitmHarFileName(exchange.url, exchange.id);
  require(name.endsWith(QStringLiteral(".har")));
  for (const QChar c : QStringLiteral("<>:\"/\\|?*")) require(!name.contains(c));
  return 0;
}
