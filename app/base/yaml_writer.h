#pragma once
// The one YAML emitter of the application: block style, two-space indentation, text
// values double-quoted unless they can be a literal block, keys plain whenever that
// cannot change their meaning. The same value always gives the same bytes (the
// compiled configuration's digest depends on it).

#include <QString>

#include <string>
#include <string_view>

#include "base/json.h"

namespace veldra {

// The YAML text (UTF-8) of a value tree, ending with a line feed. A tree nesting deeper
// than kMaxNestingDepth (base/json.h), which no reader takes back, fails with YamlException.
// Keys longer than YAML's 1024 characters of an implicit key are written "? key" / ": value".
std::string writeYaml(const Json& value);
QString writeYamlText(const Json& value);

// The text as the writer writes it: every byte that is no UTF-8, and every encoded
// surrogate, becomes U+FFFD. The reader applies it to what it reads, so a value read once
// writes and reads back unchanged.
std::string replaceInvalidUtf8(std::string_view text);

// A real in the shortest form that reads back as the same value, always with a
// fractional part (1.0, 0.1, 1.0e+21); .nan, .inf and -.inf for the special values.
std::string formatYamlReal(double value);

}  // namespace veldra
