#pragma once
// Reading YAML that users paste into quick edits: tabs and odd indentation, keys at the
// wrong depth, a wrapper key such as "dns:" around the section, full-width colons and
// commas, keys in the wrong case, lists written as comma-separated values. The text is read
// unchanged first; only when that fails is it rewritten against the section's key schema.

#include <QString>

#include <exception>
#include <optional>

#include "editor/yaml_schema.h"

namespace veldra {

// The text rewritten against the schema's keys, or nothing when the schema's root is not a
// map. A key that cannot be placed is kept as text for the caller's parser to judge.
std::optional<QString> relaxYaml(const QString& text, EditorSchema schema);

// `parse` (text -> value, throws on bad input) on the text, else on its rewrite. When the
// rewrite is impossible, unchanged or fails as well, the first failure is rethrown.
template <typename Parse>
auto readRelaxed(const QString& text, EditorSchema schema, Parse&& parse) -> decltype(parse(text)) {
  std::exception_ptr first;
  try {
    return parse(text);
  } catch (...) {
    first = std::current_exception();
  }
  const std::optional<QString> relaxed = relaxYaml(text, schema);
  if (!relaxed || *relaxed == text) std::rethrow_exception(first);
  try {
    return parse(*relaxed);
  } catch (...) {
    std::rethrow_exception(first);
  }
}

}  // namespace veldra
