#pragma once
// The error reply of a core method: {"code", "message"}.

#include <QString>

#include "core_json.h"

namespace veldra::devcore {

struct CoreError {
  QString code;
  QString message;
};

// The deepest JSON or YAML nesting the core reads (the application's limit too): deeper
// requests and configurations are refused before any recursive walk can exhaust the stack.
inline constexpr int kMaxNesting = 256;
// The largest frame either end of the pipe sends.
inline constexpr quint32 kMaxFrame = 256u * 1024u * 1024u;

// Whether JSON text nests deeper than kMaxNesting (strings skipped).
inline bool nestsTooDeep(const char* p, const char* end) {
  int depth = 0;
  bool inString = false;
  for (; p != end; ++p) {
    if (inString) {
      if (*p == '\\' && p + 1 != end) {
        ++p;
      } else if (*p == '"') {
        inString = false;
      }
    } else if (*p == '"') {
      inString = true;
    } else if (*p == '[' || *p == '{') {
      if (++depth > kMaxNesting) return true;
    } else if ((*p == ']' || *p == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

inline std::string s(const QString& text) { return text.toStdString(); }
inline QString q(const Json& j) { return j.is_string() ? QString::fromStdString(j.get<std::string>()) : QString(); }

}  // namespace veldra::devcore
