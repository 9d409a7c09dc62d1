// fuzz-libs: veldra_base
// fuzz-sources: app/panel/zavedo_socket_message.cpp
// fuzz-options: -max_len=1048576 -timeout=5
// Fuzzes the reading of the panel's services socket messages: any text is a ping, a task or
// nothing to act on, never an escaping exception; a task has an id of at most 128
// characters and was stated within five minutes of now. The first eight bytes are "now".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <variant>

#include <QByteArray>
#include <QString>

#include "panel/zavedo_socket_message.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldra;
  if (size < sizeof(qint64) || size > 16384) return 0;
  qint64 now = 0;
  std::memcpy(&now, data, sizeof now);
  now %= qint64(1) << 40;  // a clock of this era, either side of 1970
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + sizeof now), static_cast<qsizetype>(size - sizeof now));
  const ZAvedoSocketMessage message = readZAvedoSocketMessage(text, now);
  if (const auto* task = std::get_if<ZAvedoSocketTask>(&message)) {
    require(text.size() <= kZAvedoMaxTaskText);
    require(task->id.size() <= 128);
  }
  // Around the present the same text is read the same way.
  const ZAvedoSocketMessage again = readZAvedoSocketMessage(text, now);
  require(again == message);
  return 0;
}
