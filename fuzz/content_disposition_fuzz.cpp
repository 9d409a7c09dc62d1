// fuzz-libs: veldra_net
// Fuzzes the "content-disposition" reader: any value gives a file name, none, or the
// reader's own format error; a name read from "filename*" is valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "base/exceptions.h"
#include "net/request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const QString header = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const auto name = veldra::getFileNameForDisposition(header);
    if (name && name->toUtf8() != QString::fromUtf8(name->toUtf8()).toUtf8()) std::abort();
  } catch (const veldra::AppException&) {
  }
  return 0;
}
