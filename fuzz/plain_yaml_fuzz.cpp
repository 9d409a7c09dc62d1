// fuzz-libs: veldra_base
// Fuzzes the plain-YAML reader and writer: any text reads or fails with YamlException, and
// whatever reads (or whatever JSON text parses) is written so that it reads back the same.
// The first byte picks YAML or JSON input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include <QStringDecoder>

#include "base/json.h"
#include "base/plain_yaml.h"
#include "base/yaml_writer.h"

namespace {

using namespace veldra;

void requireFuzz(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

bool isValidUtf8(const std::string& bytes) {
  // Stateless: a sequence cut by the end of the text is an error, not a wait for more.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  (void)decoded;
  return !decoder.hasError();
}

// Every text of a value (keys and strings), joined: what the writer has to encode.
std::string writeYamlInput(const Json& value) {
  std::string out;
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object()) {
    for (const auto& [k, v] : value.items()) out += k + writeYamlInput(v);
  } else if (value.is_array()) {
    for (const auto& v : value) out += writeYamlInput(v);
  }
  return out;
}

void roundTrip(const Json& value) {
  std::string text;
  try {
    text = writeYaml(value);
  } catch (const YamlException&) {
    return;  // deeper than the documented nesting limit: refused, never written
  }
  Json again;
  try {
    again = loadPlainYaml(text);
  } catch (const YamlException& e) {
    std::fprintf(stderr, "%s\n--- written text ---\n%s\n", e.what(), text.c_str());
    requireFuzz(false, "the writer's output reads back");
  }
  // Both readers decide bytes that are no UTF-8 when reading, so every text is UTF-8 here.
  requireFuzz(isValidUtf8(writeYamlInput(value)), "what was read is UTF-8");
  // NaN never equals itself; the compact JSON text compares it as null.
  requireFuzz(dumpJson(again) == dumpJson(value), "the written value reads back the same");
  const std::string second = writeYaml(again);
  requireFuzz(writeYaml(loadPlainYaml(second)) == second, "writing what was read back is stable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  Json value;
  try {
    if (data[0] % 4 == 0) {
      value = parseJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    } else {
      value = loadPlainYaml(text);
    }
  } catch (const YamlException&) {
    return 0;
  } catch (const JsonError&) {
    return 0;
  }
  roundTrip(value);
  return 0;
}
