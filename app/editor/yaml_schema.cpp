/*
 * Stores the key schema and answers lookups in it. `YamlSchemaBuilder` appends nodes to a deque,
 * reusing equal ones, and `finish` then works out the key sets that `fieldsFor` returns by
 * reference. The tree is built on the first call that needs a root and does not change afterwards,
 * so callers can keep node pointers. `YamlFields` pairs an ordered list with a hash of positions,
 * which gives both a fixed order and quick lookup by name.
 */
#include "editor/yaml_schema.h"

#include "editor/yaml_schema_builder.h"

namespace veldra {

// `index_` stores positions in `entries_`, so entries may be replaced in place or appended, but
// removing or reordering them would make the positions wrong.
void YamlFields::insert(const QString& key, const YamlSchema* node) {
  const auto it = index_.constFind(key);
  if (it != index_.constEnd()) {
    entries_[static_cast<size_t>(*it)].second = node;
    return;
  }
  index_.insert(key, static_cast<qsizetype>(entries_.size()));
  entries_.emplace_back(key, node);
}

const YamlSchema* YamlFields::value(const QString& key) const {
  const auto it = index_.constFind(key);
  return it == index_.constEnd() ? nullptr : entries_[static_cast<size_t>(*it)].second;
}

// The hash knows only exact spellings, so this scans in order. It returns the schema's spelling,
// not the caller's.
std::optional<QString> YamlFields::keyIgnoringCase(QStringView key) const {
  for (const auto& [k, node] : entries_) {
    if (key.compare(k, Qt::CaseInsensitive) == 0) return k;
  }
  return std::nullopt;
}

QStringList YamlFields::keys() const {
  QStringList out;
  out.reserve(size());
  for (const auto& e : entries_) out.push_back(e.first);
  return out;
}

// `typedFields_[i]` belongs to `byType_[i]`, and both it and `allFields_` are filled by `finish`;
// maps without types answer from `fields_` directly.
const YamlFields& YamlSchema::fieldsFor(const std::optional<QString>& type) const {
  if (byType_.empty()) return fields_;
  if (type) {
    for (size_t i = 0; i < byType_.size(); ++i) {
      if (byType_[i].first == *type) return typedFields_[i];
    }
  }
  return allFields_;
}

// Four values a, b, c, d give `a | b | c | …`, while three are shown in full. A scalar without
// listed values gives an empty string, which the script completion treats as no detail.
QString YamlSchema::hint() const {
  switch (kind_) {
    case YamlKind::map: return QStringLiteral("{…}");
    case YamlKind::list: return QStringLiteral("[…]");
    case YamlKind::scalar: break;
  }
  if (values_.size() > 3) return values_.mid(0, 3).join(QStringLiteral(" | ")) + QStringLiteral(" | …");
  return values_.join(QStringLiteral(" | "));
}

// Returns the earlier node when the key is known and drops the new one. Handing out
// `&nodes_.back()` relies on the deque, whose elements stay in place when more are appended at the
// end; a vector would move them.
const YamlSchema* YamlSchemaBuilder::interned(const QString& key, YamlSchema node) {
  if (const YamlSchema* found = interned_.value(key)) return found;
  nodes_.push_back(std::move(node));
  interned_.insert(key, &nodes_.back());
  return &nodes_.back();
}

// The first letter of the key (`s`, `v`, `l` or `m`) keeps the kinds apart in the one hash.
const YamlSchema* YamlSchemaBuilder::scalar(YamlScalar kind) {
  YamlSchema node;
  node.scalar_ = kind;
  return interned(QStringLiteral("s%1").arg(static_cast<int>(kind)), std::move(node));
}

const YamlSchema* YamlSchemaBuilder::values(std::initializer_list<const char*> values) {
  YamlSchema node;
  for (const char* v : values) node.values_.push_back(QString::fromUtf8(v));
  // The separator keeps the lists {"a", "b"} and {"ab"} from sharing a key. Order counts, so the
  // same values in another order make another node.
  const QString key = QStringLiteral("v") + node.values_.join(QChar(0x1f));
  return interned(key, std::move(node));
}

const YamlSchema* YamlSchemaBuilder::list(const YamlSchema* item) {
  YamlSchema node;
  node.kind_ = YamlKind::list;
  node.item_ = item;
  // The item's address stands for its identity, which works because nodes never move. Two lists
  // are one node only if their item is the same node.
  return interned(QStringLiteral("l%1").arg(reinterpret_cast<quintptr>(item)), std::move(node));
}

const YamlSchema* YamlSchemaBuilder::anyKeys(const YamlSchema* item) {
  YamlSchema node;
  node.kind_ = YamlKind::map;
  node.item_ = item;
  return interned(QStringLiteral("m%1").arg(reinterpret_cast<quintptr>(item)), std::move(node));
}

// Maps are not shared even when their fields are equal: the caller gets a mutable node that
// `addType` may extend, and a shared one would change for every user.
YamlSchema* YamlSchemaBuilder::map(FieldList fields) {
  YamlSchema& node = nodes_.emplace_back();
  node.kind_ = YamlKind::map;
  for (const auto& [key, child] : fields) node.fields_.insert(QString::fromUtf8(key), child);
  return &node;
}

void YamlSchemaBuilder::addType(YamlSchema* node, const char* type, FieldList fields) {
  YamlFields keys;
  for (const auto& [key, child] : fields) keys.insert(QString::fromUtf8(key), child);
  node->byType_.emplace_back(QString::fromUtf8(type), std::move(keys));
}

// Has to run once, after the last `addType`, since `typedFields_` is appended to. With fixed key
// `name`, type A adding `port` and type B adding `port` and `cipher`, A offers `name, port`, and
// the union is `name, port, cipher` with B's node for `port`.
void YamlSchemaBuilder::finish() {
  for (YamlSchema& node : nodes_) {
    if (node.byType_.empty()) continue;
    node.allFields_ = node.fields_;
    for (const auto& [type, keys] : node.byType_) {
      YamlFields typed = node.fields_;
      for (const auto& [key, child] : keys) {
        typed.insert(key, child);
        node.allFields_.insert(key, child);
      }
      node.typedFields_.push_back(std::move(typed));
    }
  }
}

namespace {

// Owns the nodes that `roots` points into. The builder and its lookup hash are needed only during
// construction.
struct EditorSchemaTree {
  std::deque<YamlSchema> nodes;
  EditorSchemaRoots roots;
  EditorSchemaTree() {
    YamlSchemaBuilder builder(nodes);
    roots = buildEditorSchemaTree(builder);
    roots.emptyMap = builder.anyKeys(nullptr);
    builder.finish();
  }
};

// The static local is built on first use, and C++ guarantees that this happens once even when
// threads race for it.
const EditorSchemaRoots& roots() {
  static const EditorSchemaTree tree;
  return tree.roots;
}

}  // namespace

const YamlSchema& editorSchemaRoot(EditorSchema schema) {
  const EditorSchemaRoots& r = roots();
  switch (schema) {
    case EditorSchema::config: return *r.config;
    case EditorSchema::dns: return *r.dns;
    case EditorSchema::ntp: return *r.ntp;
    case EditorSchema::sniffer: return *r.sniffer;
    case EditorSchema::proxyGroup: return *r.proxyGroup;
    case EditorSchema::rules: return *r.rules;
    case EditorSchema::provider: return *r.provider;
  }
  return *r.config;
}

const YamlSchema& emptyYamlMap() { return *roots().emptyMap; }

// The whole configuration, rules and providers have no wrapper key and give nothing.
std::optional<QString> editorSchemaWrapperKey(EditorSchema schema) {
  switch (schema) {
    case EditorSchema::dns: return QStringLiteral("dns");
    case EditorSchema::ntp: return QStringLiteral("ntp");
    case EditorSchema::sniffer: return QStringLiteral("sniffer");
    case EditorSchema::proxyGroup: return QStringLiteral("proxy-groups");
    case EditorSchema::config:
    case EditorSchema::rules:
    case EditorSchema::provider: break;
  }
  return std::nullopt;
}

}  // namespace veldra
