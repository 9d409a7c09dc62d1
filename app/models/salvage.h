#pragma once
// Tolerant reading of stored records: the salvaging decoder with a label, over a strict
// reader. A damaged field falls back to its default; one warning per record is logged.

#include <QString>

#include "base/json.h"
#include "base/tolerant_decoding.h"

namespace veldra {

template <typename T, typename F>
T salvageRead(const QString& label, const Json& json, F reader) {
  return decodeSalvaging(label, json, [&reader](const Json& j) -> T { return reader(j); });
}

}  // namespace veldra
