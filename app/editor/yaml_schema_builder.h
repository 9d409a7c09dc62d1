#pragma once
// Builds the constant key tree; used only while the tree is made.

#include <deque>
#include <initializer_list>

#include "editor/yaml_schema.h"

namespace veldra {

class YamlSchemaBuilder {
 public:
  using FieldList = std::initializer_list<std::pair<const char*, const YamlSchema*>>;

  // Scalars and lists are shared: equal nodes are one node.
  const YamlSchema* scalar(YamlScalar kind);
  const YamlSchema* values(std::initializer_list<const char*> values);
  const YamlSchema* list(const YamlSchema* item);
  // A map without fixed keys whose every key has `item`.
  const YamlSchema* anyKeys(const YamlSchema* item);
  YamlSchema* map(FieldList fields);
  // Keys that a map offers when its `type` key has `type`.
  void addType(YamlSchema* node, const char* type, FieldList fields);
  // Computes what `fieldsFor` answers; the tree is not changed afterwards.
  void finish();

 private:
  const YamlSchema* interned(const QString& key, YamlSchema node);
  std::deque<YamlSchema>& nodes_;
  QHash<QString, const YamlSchema*> interned_;

 public:
  explicit YamlSchemaBuilder(std::deque<YamlSchema>& storage) : nodes_(storage) {}
};

struct EditorSchemaRoots {
  const YamlSchema* config = nullptr;
  const YamlSchema* dns = nullptr;
  const YamlSchema* ntp = nullptr;
  const YamlSchema* sniffer = nullptr;
  const YamlSchema* proxyGroup = nullptr;
  const YamlSchema* rules = nullptr;
  const YamlSchema* provider = nullptr;
  const YamlSchema* emptyMap = nullptr;
};

// The tree itself (editor_schema_tree.cpp).
EditorSchemaRoots buildEditorSchemaTree(YamlSchemaBuilder& b);

}  // namespace veldra
