#pragma once
// A line model of YAML text that is being typed: each line is read on its own into
// indentation, list dash, key and value, and the place of a position is found by walking
// the lines upwards by indentation. It never fails; a place it cannot tell gives nothing.

#include <QHash>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

#include "editor/completion_matcher.h"

namespace veldra {

struct YamlLine {
  int indent = 0;          // leading spaces (U+0020 only)
  bool isItem = false;     // begins with a list dash
  int contentColumn = 0;   // indent plus the dash and the spaces after it
  QString content;         // the text after indentation and dash
  std::optional<QString> key;    // unquoted
  std::optional<QString> value;  // unquoted; empty when the key has nothing after the colon

  bool operator==(const YamlLine&) const = default;

  // Nothing for a blank line or a comment line.
  static std::optional<YamlLine> parse(QStringView text);
};

// The text without a trailing comment and without one pair of enclosing quotes.
QString unquoteYaml(QStringView text);

struct YamlKeyStep {
  QString key;
  bool operator==(const YamlKeyStep&) const = default;
};
struct YamlItemStep {
  bool operator==(const YamlItemStep&) const = default;
};
using YamlStep = std::variant<YamlKeyStep, YamlItemStep>;

struct YamlMappingScope {
  std::vector<YamlStep> path;         // from the document root, outermost first
  QHash<QString, QString> siblings;   // the other keys of the same mapping (first one wins)
};

// A view over a document's lines.
class YamlDocumentLines {
 public:
  explicit YamlDocumentLines(const DocumentLines& lines) : lines_(&lines) {}
  const DocumentLines& lines() const { return *lines_; }

  // Where a position stands: `column` is the line's content column, `indent` its indentation.
  std::optional<YamlMappingScope> mappingScope(int line, int column, int indent, bool isItem) const;

 private:
  const DocumentLines* lines_;
};

}  // namespace veldra
