// fuzz-libs: veldra_base
// Fuzzes the CIDR arithmetic of TUN routes: lines before the first empty line are included
// ranges, the rest excluded. Every block given back is a canonical CIDR.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>
#include <QStringList>

#include "base/cidr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QStringList lines = text.split(u'\n');
  QStringList include, exclude;
  bool excluding = false;
  for (const QString& line : lines) {
    if (line.isEmpty()) {
      excluding = true;
      continue;
    }
    (void)veldra::isCidr(line);
    (excluding ? exclude : include).push_back(line);
  }
  if (include.size() + exclude.size() > 64) return 0;
  const QStringList blocks = veldra::subtractCidrs(include, exclude);
  for (const QString& block : blocks) {
    if (!veldra::isCidr(block)) std::abort();
  }
  return 0;
}
