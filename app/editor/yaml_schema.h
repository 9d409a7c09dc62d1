#pragma once
// The keys of the core's YAML configuration as one constant tree: completion offers keys
// and values from it, the script completion takes its top-level keys and values, and the
// relaxed reader recognises keys of pasted text with it. Nodes are built once and live for
// the whole process; pointers to them stay valid.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace veldra {

enum class YamlKind { scalar, map, list };

// How a scalar value is completed.
enum class YamlScalar { plain, rule, rulePayload, policy, outbound, proxyProvider, ruleProvider, subRule };

class YamlSchema;

// The keys of a map in order, each with its node.
class YamlFields {
 public:
  using Entry = std::pair<QString, const YamlSchema*>;

  // A key already present keeps its position and takes the new node.
  void insert(const QString& key, const YamlSchema* node);
  const YamlSchema* value(const QString& key) const;  // nullptr when absent
  bool contains(const QString& key) const { return index_.contains(key); }
  // The first key equal to `key` ignoring case.
  std::optional<QString> keyIgnoringCase(QStringView key) const;
  QStringList keys() const;
  qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
  bool isEmpty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
  QHash<QString, qsizetype> index_;
};

class YamlSchema {
 public:
  YamlKind kind() const { return kind_; }
  const YamlFields& fields() const { return fields_; }
  const std::vector<std::pair<QString, YamlFields>>& byType() const { return byType_; }
  const YamlSchema* item() const { return item_; }
  const QStringList& values() const { return values_; }
  YamlScalar scalar() const { return scalar_; }

  bool isListOfScalars() const { return kind_ == YamlKind::list && item_ && item_->kind_ == YamlKind::scalar; }

  // The keys offered for a map whose `type` key has `type`: the fixed keys, then that
  // type's keys; for no type or an unknown one, the keys of every type (a shared key keeps
  // its first position and takes the last type's node).
  const YamlFields& fieldsFor(const std::optional<QString>& type = std::nullopt) const;
  // The detail shown beside a key.
  QString hint() const;

 private:
  friend class YamlSchemaBuilder;
  YamlKind kind_ = YamlKind::scalar;
  YamlFields fields_;
  std::vector<std::pair<QString, YamlFields>> byType_;
  const YamlSchema* item_ = nullptr;
  QStringList values_;
  YamlScalar scalar_ = YamlScalar::plain;
  // Filled once the tree is complete: fixed keys plus each type's keys, and the union.
  std::vector<YamlFields> typedFields_;
  YamlFields allFields_;
};

// The entry points of the schema, one per editing place.
enum class EditorSchema { config, dns, ntp, sniffer, proxyGroup, rules, provider };

const YamlSchema& editorSchemaRoot(EditorSchema schema);
// The key under which a user may paste the edited section.
std::optional<QString> editorSchemaWrapperKey(EditorSchema schema);
// A map without keys, for mappings the schema does not know.
const YamlSchema& emptyYamlMap();

}  // namespace veldra
