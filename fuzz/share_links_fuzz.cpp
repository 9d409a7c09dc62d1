// fuzz-libs: Qt6::Core nlohmann_json::nlohmann_json yaml-cpp OpenSSL::Crypto
// fuzz-sources: devcore/share_links.cpp devcore/config_files.cpp
// Fuzzes the development core's share-link decoding and proxy conversion: any text gives
// proxy maps (never an escaping exception); converted proxies all carry a distinct,
// non-empty name.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include <QByteArray>
#include <QString>

#include "devcore/share_links.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const veldra::devcore::Json line = veldra::devcore::decodeShareLine(QString::fromUtf8(bytes));
  if (!line.is_array()) std::abort();
  (void)veldra::devcore::decodeLooseBase64(bytes);
  const veldra::devcore::Json proxies = veldra::devcore::convertProxies(bytes);
  if (!proxies.is_array()) std::abort();
  std::set<std::string> names;
  for (const auto& p : proxies) {
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) std::abort();
    const std::string name = p["name"].get<std::string>();
    if (name.empty() || !names.insert(name).second) std::abort();
  }
  return 0;
}
