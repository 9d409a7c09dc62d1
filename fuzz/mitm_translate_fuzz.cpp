// fuzz-libs: veldra_mitm
// Module translation on arbitrary text: every dialect, argument substitution, resource lookup
// and line insertion must finish without a crash, whatever the text holds.

#include <cstddef>
#include <cstdint>

#include <QString>

#include "mitm/module_lines.h"
#include "mitm/module_translator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldra;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  static const MitmArgumentValues values{{"host", "api.example.com"}, {"mode", "fast"}, {"on", "true"}};
  static const MitmResourceFiles resources{{"x.js", "s1.js"}, {"https://a.example.com/x.js", "s2.js"}};
  const MitmModuleContent content = parseMitmModule(text, values, resources);
  (void)content.lines();
  (void)content.isEmpty();
  (void)content.toJson().dump();
  (void)mitmAddLine(text, QStringLiteral("URL Rewrite"), QStringLiteral("^https://a reject"));
  return 0;
}
