#pragma once
// Sample core JSON under tests/fixtures/records, and JSON literals of the model tests.

#include <QFile>
#include <QString>

#include "base/json.h"

namespace veldra::test {

inline Json recordsFixture(const char* name) {
  QFile file(QStringLiteral(VELDRA_SOURCE_DIR "/app/tests/fixtures/records/") + name);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing fixture");
  return parseJson(file.readAll());
}

// A JSON literal, read strictly by the JSON library.
inline Json J(const char* text) { return Json::parse(text); }
// A JSON literal, read the way the application reads the core's answers.
inline Json js(const char* text) { return parseJson(QByteArray(text)); }

}  // namespace veldra::test
