#pragma once
// Completion of YAML documents in the core's configuration format: works out from the
// lines around the caret where it stands, looks that place up in the key schema and offers
// keys, enumerated values, names defined in the document, built-in targets and rule syntax.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "editor/completion_matcher.h"
#include "editor/yaml_line.h"

namespace veldra {

class ClashCompletionSource {
 public:
  explicit ClashCompletionSource(const YamlSchema& root) : root_(&root) {}

  std::optional<Completion> call(const CompletionRequest& request);

  // How often the document's names were read from all lines (the rest followed edits).
  int namesIndexBuilds() const { return namesBuilds_; }

 private:
  struct NamesIndex {
    std::vector<std::pair<QString, QString>> groups;   // name -> type
    std::vector<std::pair<QString, QString>> proxies;  // name -> type
    QStringList proxyProviders;
    QStringList ruleProviders;
    QStringList subRules;
    std::vector<std::pair<int, bool>> sections;  // top-level line, whether it holds names
  };

  const YamlSchema* resolve(const std::vector<YamlStep>& path) const;
  const NamesIndex& namesOf(const CompletionRequest& request);
  static NamesIndex buildNames(const DocumentLines& lines);
  static bool canFollow(const NamesIndex& names, const LineEdit& edit, const DocumentLines& lines);

  std::optional<Completion> keys(const YamlSchema& map, const YamlMappingScope& scope, const QString& typed,
                                 int dashLength, const CompletionRequest& request);
  std::optional<Completion> value(const YamlSchema& schema, const QString& text, const CompletionRequest& request);
  std::optional<Completion> scalar(const YamlSchema& schema, const QString& query, const CompletionRequest& request);
  std::optional<Completion> scalarItem(const YamlSchema& schema, const QString& text, const CompletionRequest& request);
  std::optional<Completion> ruleLine(const QString& text, bool target, const CompletionRequest& request);
  std::optional<Completion> ruleParts(const QString& text, bool target, bool nested, const CompletionRequest& request);
  std::vector<Suggestion> policyNames(bool global, const CompletionRequest& request);
  static std::optional<Completion> words(const QString& before, const CompletionRequest& request);

  const YamlSchema* root_;
  qint64 namesRevision_ = -1;
  std::optional<NamesIndex> names_;
  int namesBuilds_ = 0;
};

}  // namespace veldra
