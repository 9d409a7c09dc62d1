#pragma once
// Small helpers shared by the compilation tests.

#include <QStringList>

#include "base/json.h"

namespace veldra::test {

// The member names of a JSON object, in their order.
inline QStringList keysOf(const Json& j) {
  QStringList out;
  for (const auto& [k, v] : j.items()) out << fromStd(k);
  return out;
}

}  // namespace veldra::test
