// fuzz-libs: veldra_editor
// fuzz-options: -max_len=65537 -len_control=0
// Fuzzes the editor's reading of half-typed and pasted YAML: the line model (every line
// parsed and placed), completion at the end of every line, and the relaxed reader against
// each section schema. Any text must be read without a crash, a hang or a broken invariant.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QString>
#include <QStringList>

#include "editor/clash_completion.h"
#include "editor/relaxed_yaml.h"
#include "editor/script_completion.h"
#include "editor/yaml_line.h"

namespace {

using namespace veldra;

class Lines final : public DocumentLines {
 public:
  explicit Lines(const QString& text) : lines_(text.split(u'\n')) {}
  int lineCount() const override { return static_cast<int>(lines_.size()); }
  QString line(int index) const override { return index >= 0 && index < lines_.size() ? lines_[index] : QString(); }

 private:
  QStringList lines_;
};

void require(bool condition) {
  if (!condition) std::abort();
}

constexpr EditorSchema kSchemas[] = {EditorSchema::config, EditorSchema::dns,   EditorSchema::ntp,     EditorSchema::sniffer,
                                     EditorSchema::proxyGroup, EditorSchema::rules, EditorSchema::provider};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  const EditorSchema schema = kSchemas[data[0] % std::size(kSchemas)];
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const Lines lines(text);
  const YamlDocumentLines doc(lines);

  // The sources live as long as an editor does (their tables are built once); each input is a
  // new revision of the document, so the names index is read again for it, once.
  static std::vector<ClashCompletionSource> yamlSources = [] {
    std::vector<ClashCompletionSource> sources;
    for (const EditorSchema k : kSchemas) sources.emplace_back(editorSchemaRoot(k));
    return sources;
  }();
  static ScriptCompletionSource script;
  static qint64 revision = 0;
  ++revision;
  ClashCompletionSource& yaml = yamlSources[data[0] % std::size(kSchemas)];
  for (int i = 0; i < lines.lineCount() && i < 400; ++i) {
    const QString line = lines.line(i);
    if (const auto parsed = YamlLine::parse(line)) {
      require(parsed->indent <= parsed->contentColumn && parsed->contentColumn <= line.size());
      require(parsed->content == line.mid(parsed->contentColumn));
      require(parsed->key.has_value() == parsed->value.has_value());
      (void)doc.mappingScope(i, parsed->contentColumn, parsed->indent, parsed->isItem);
    }
    require(unquoteYaml(line).size() <= line.size());
    const CompletionRequest request{lines, revision, nullptr, i, line, static_cast<int>(line.size()), {"word", "other"}};
    for (const auto& c : {yaml.call(request), script.call(request)}) {
      if (!c) continue;
      require(!c->prefix.isEmpty() && c->suggestions.size() <= static_cast<size_t>(kMaxSuggestions));
    }
  }

  const auto relaxed = relaxYaml(text, schema);
  require(relaxed.has_value() == (editorSchemaRoot(schema).kind() == YamlKind::map));
  if (relaxed) require(relaxed->endsWith(u'\n'));
  int calls = 0;
  try {
    readRelaxed(text, schema, [&calls](const QString& t) -> int {
      ++calls;
      if (t.contains(u'\t')) throw 1;
      return static_cast<int>(t.size());
    });
  } catch (int) {
  }
  require(calls >= 1 && calls <= 2);
  return 0;
}
