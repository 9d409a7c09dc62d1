// fuzz-libs: veldra_system
// Fuzzes the reading of decoded QR texts into a profile address: NUL bytes part the input
// into the texts of one picture (an empty part is a code that could not be read). The address
// chosen is one of the texts, trimmed, or the subscription address inside an install link
// among them, and it is a web address or a share link.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include "base/text_utils.h"
#include "system/url_schemes.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldra;
  if (size > 16384) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QList<std::optional<QString>> texts;
  for (const QByteArray& part : bytes.split('\0')) {
    texts << (part.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromUtf8(part)));
  }
  const std::optional<QString> address = profileUrlFromQrCodes(texts);
  if (!address) return 0;
  require(!address->isEmpty() && *address == address->trimmed());
  require(webUri(*address).has_value() || isShareLink(*address));
  bool found = false;
  for (const auto& text : texts) {
    if (!text) continue;
    const QString trimmed = text->trimmed();
    if (trimmed == *address) found = true;
    const QUrl link(trimmed, QUrl::StrictMode);
    if (const auto inner = installConfigUrl(link); inner && *inner == *address) found = true;
  }
  require(found);
  return 0;
}
