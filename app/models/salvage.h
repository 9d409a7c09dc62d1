#pragma once
// Tolerant reading of stored records: the salvaging decoder with a label, over a strict
// reader. A damaged field falls back to its default; one warning per record is logged.

#include <QString>

#include "common/json.h"
#if __has_include("common/tolerant_decoding.h")
#include "common/tolerant_decoding.h"
#define VELDRA_HAS_SALVAGE 1
#endif

namespace veldra {

template <typename T, typename F>
T salvageRead(const QString& label, const Json& json, F reader) {
#ifdef VELDRA_HAS_SALVAGE
  return decodeSalvaging<T>(label, json, reader);
#else
  (void)label;
  return reader(json);  // TEMPORARY until the salvaging decoder lands
#endif
}

}  // namespace veldra
