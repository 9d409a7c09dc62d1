#pragma once
// Reads the sample core JSON under tests/fixtures/records.

#include <QFile>
#include <QString>

#include "base/json.h"

namespace veldra::test {

inline Json recordsFixture(const char* name) {
  QFile file(QStringLiteral(VELDRA_SOURCE_DIR "/app/tests/fixtures/records/") + name);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing fixture");
  return parseJson(file.readAll());
}

}  // namespace veldra::test
