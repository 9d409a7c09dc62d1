#pragma once
// YAML read into plain values: mappings with text keys (document order kept), lists
// and scalars, with "<<" merges resolved, so no other code sees the reader's nodes.
// Plain scalars are typed by the YAML 1.2 core schema (null, booleans, integers in
// decimal, 0x and 0o, reals with .inf/.nan); quoted and block scalars stay texts.

#include <QByteArray>
#include <QString>

#include <string_view>

#include "base/exceptions.h"
#include "base/json.h"

namespace veldra {

// Malformed YAML, more than one document, a repeated key (keys equal as read: 1 and "1"
// are one entry, the later value winning), or alias expansion beyond the reader's limit. The message carries the reader's text with line and column.
class YamlException : public AppException {
 public:
  using AppException::AppException;
};

struct PlainYamlLimits {
  // Nodes that aliases (and the anchored values they copy) may add, beyond the nodes
  // the text spells out itself: `aliasNodesBase` + `aliasNodesPerNode` x those nodes. The
  // base lets one anchored list of 1,000 proxy names serve 500 groups (or 5,000 names 300).
  std::size_t aliasNodesBase = 1'000'000;
  std::size_t aliasNodesPerNode = 10;
  // The same for the bytes of scalar texts (and keys) that aliases copy, against the size
  // of the text: few nodes can carry long texts.
  std::size_t aliasBytesBase = 16u << 20;
  std::size_t aliasBytesPerByte = 10;
  // Nesting depth of collections; the writer writes no deeper (base/json.h).
  std::size_t maxDepth = kMaxNestingDepth;
};

// An empty text (or one holding only comments) gives null.
Json loadPlainYaml(std::string_view text, const PlainYamlLimits& limits = {});
Json loadPlainYaml(const QString& text, const PlainYamlLimits& limits = {});
inline Json loadPlainYaml(const char* text, const PlainYamlLimits& limits = {}) {
  return loadPlainYaml(std::string_view(text), limits);
}
inline Json loadPlainYaml(const QByteArray& utf8, const PlainYamlLimits& limits = {}) {
  return loadPlainYaml(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), limits);
}

// The process-wide YAML facade; its encoding is exactly writeYaml.
class Yaml {
 public:
  static Yaml& instance();
  std::string encode(const Json& value) const;
  QString encodeText(const Json& value) const;

 private:
  Yaml() = default;
};

}  // namespace veldra
