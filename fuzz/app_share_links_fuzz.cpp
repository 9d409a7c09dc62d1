// fuzz-libs: veldra_models
// Fuzzes the application's own reading of share links (the core decodes them): the check
// that tells a share link from an address, the reading of pasted lines of links, the split of
// a list typed on one line. Every value read from pasted lines is a non-empty, distinct,
// accepted one; a share link never spans lines.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include "base/text_utils.h"
#include "models/input_parsing.h"

namespace {

using namespace veldra;

void require(bool condition) {
  if (!condition) std::abort();
}

bool isLinkOrAddress(const QString& text) { return isShareLink(text) || webUri(text).has_value(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 32 * 1024) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  const ParsedInput<QString> parsed = parseUrlInput(text, {}, isLinkOrAddress);
  QSet<QString> seen;
  for (const QString& value : parsed.values) {
    require(!value.isEmpty() && isLinkOrAddress(value));
    require(!seen.contains(value));
    seen.insert(value);
    if (isShareLink(value)) require(!value.contains(u'\n') && !value.contains(u'\r'));
  }
  for (const auto& issue : parsed.issues) require(issue.line >= 1);

  const auto split = splitByMultipleSeparators(text);
  if (const auto* pieces = std::get_if<QStringList>(&split)) {
    require(pieces->size() >= 2);
    for (const QString& piece : *pieces) require(!piece.isEmpty());
  }

  return 0;
}
