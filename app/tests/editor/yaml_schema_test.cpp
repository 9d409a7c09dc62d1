/*
 * Walks the tree of schema nodes behind the YAML editor, starting at editorSchemaRoot, and checks
 * its keys, their order, the hints and the identity of shared nodes. config() gives the root of
 * the whole configuration, at() goes one key down and proxyItem() reaches the node that describes
 * one entry of "proxies". These helpers hand out references to the schema's own nodes, not copies,
 * so the tests can compare addresses to prove that two paths end in the same node.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "editor/yaml_schema.h"

namespace veldra {
namespace {

const YamlSchema& config() { return editorSchemaRoot(EditorSchema::config); }
// A missing key is recorded as a failure that names it, and the empty map comes back, so a chain
// such as at(at(config(), "dns"), "enable") carries on without dereferencing null.
const YamlSchema& at(const YamlSchema& map, const char* key) {
  const YamlSchema* node = map.fieldsFor().value(QString::fromLatin1(key));
  EXPECT_NE(node, nullptr) << key;
  return node ? *node : emptyYamlMap();
}
const YamlSchema& proxyItem() { return *at(config(), "proxies").item(); }

TEST(YamlSchemaTest, FieldsForATypeAddItsKeysAfterTheFixedOnes) {
  const YamlFields& vmess = proxyItem().fieldsFor(QStringLiteral("vmess"));
  const QStringList keys = vmess.keys();
  ASSERT_GE(keys.size(), 12);
  EXPECT_EQ(keys.mid(0, 4), (QStringList{"name", "type", "server", "port"}));
  EXPECT_TRUE(keys.contains("alterId"));
  EXPECT_TRUE(keys.contains("ws-opts"));
  EXPECT_FALSE(keys.contains("plugin"));  // a key of "ss"
  EXPECT_TRUE(proxyItem().fieldsFor(QStringLiteral("ss")).contains("plugin"));
  // "dns" adds no key of its own, so just the two fixed keys remain.
  EXPECT_EQ(proxyItem().fieldsFor(QStringLiteral("dns")).keys(), (QStringList{"name", "type"}));
}

TEST(YamlSchemaTest, WithoutAKnownTypeEveryTypesKeysOnce) {
  const YamlSchema& item = proxyItem();
  ASSERT_EQ(item.byType().size(), 28u);
  // The fixed keys belong to no type, so they go in by hand before the keys of the types are
  // collected.
  QSet<QString> expected{"name", "type"};
  for (const auto& [type, keys] : item.byType()) {
    for (const auto& [key, node] : keys) expected.insert(key);
  }
  // An absent type and an unknown one must give the same answer: the union over the types.
  for (const std::optional<QString>& type : {std::optional<QString>(), std::optional<QString>(QStringLiteral("nope"))}) {
    const QStringList keys = item.fieldsFor(type).keys();
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), expected);
    // The set comparison above cannot see a repeated key, because a set drops it; comparing the
    // list's length can.
    EXPECT_EQ(keys.size(), expected.size());  // each once
  }
  // A shared key keeps the position of its first type and takes the last type's node.
  const QStringList all = item.fieldsFor().keys();
  EXPECT_LT(all.indexOf("udp"), all.indexOf("cipher"));
  // The scan runs in byType() order and overwrites on each hit, so it ends with the node of the
  // last type that has "tls".
  const YamlSchema* lastTls = nullptr;
  for (const auto& [type, keys] : item.byType()) {
    if (keys.contains("tls")) lastTls = keys.value("tls");
  }
  EXPECT_EQ(item.fieldsFor().value("tls"), lastTls);
  EXPECT_EQ(at(config(), "listeners").item()->byType().size(), 20u);
  EXPECT_EQ(at(config(), "proxy-groups").item()->byType().size(), 3u);
  EXPECT_EQ(editorSchemaRoot(EditorSchema::proxyGroup).byType().size(), 3u);
}

TEST(YamlSchemaTest, Hints) {
  // Three values followed by an ellipsis stand for a longer list, while "mode" shows its three
  // values whole.
  EXPECT_EQ(at(config(), "log-level").hint(), "info | warning | error | …");
  EXPECT_EQ(at(config(), "mode").hint(), "rule | global | direct");
  EXPECT_EQ(at(config(), "dns").hint(), "{…}");
  EXPECT_EQ(at(config(), "rules").hint(), "[…]");
  EXPECT_EQ(at(config(), "port").hint(), "");
}

TEST(YamlSchemaTest, KeysAreSpelledAsTheCoreWritesThem) {
  // Including spellings that look wrong: users paste them this way.
  EXPECT_TRUE(at(config(), "tls").fieldsFor().contains("custom-certifactes"));
  EXPECT_FALSE(at(config(), "tls").fieldsFor().contains("custom-certificates"));
  EXPECT_EQ(at(config(), "tls").fieldsFor().keys(),
            (QStringList{"certificate", "private-key", "client-auth-type", "client-auth-cert", "ech-key", "custom-certifactes"}));
  EXPECT_EQ(config().fieldsFor().keys().mid(0, 5), (QStringList{"mixed-port", "port", "socks-port", "redir-port", "tproxy-port"}));
  EXPECT_EQ(config().fieldsFor().keys().last(), "sub-rules");
  EXPECT_EQ(at(config(), "dns").fieldsFor().value("nameserver")->item()->values().size(), 13);
}

TEST(YamlSchemaTest, SharedNodesAreOneNode) {
  const YamlSchema& sniff = at(at(config(), "sniffer"), "sniff");
  // Comparing addresses is stricter than comparing content: two equal but separate nodes would
  // fail here.
  EXPECT_EQ(&at(sniff, "TLS"), &at(sniff, "HTTP"));
  EXPECT_EQ(&at(sniff, "QUIC"), &at(sniff, "HTTP"));
  EXPECT_EQ(&at(config(), "allow-lan"), &at(at(config(), "dns"), "enable"));  // true | false
  const YamlSchema& item = proxyItem();
  EXPECT_EQ(item.fieldsFor(QStringLiteral("trojan")).value("ech-opts"),
            item.fieldsFor(QStringLiteral("ss")).value("plugin-opts")->fieldsFor().value("ech-opts"));
  // The provider root's proxies and the configuration's are the same item node.
  EXPECT_EQ(at(editorSchemaRoot(EditorSchema::provider), "proxies").item(), &item);
  EXPECT_EQ(at(config(), "rules").item(), editorSchemaRoot(EditorSchema::rules).item());
}

TEST(YamlSchemaTest, EntryPointsAndWrapperKeys) {
  EXPECT_EQ(&editorSchemaRoot(EditorSchema::dns), &at(config(), "dns"));
  EXPECT_EQ(&editorSchemaRoot(EditorSchema::ntp), &at(config(), "ntp"));
  EXPECT_EQ(&editorSchemaRoot(EditorSchema::sniffer), &at(config(), "sniffer"));
  EXPECT_EQ(editorSchemaRoot(EditorSchema::rules).kind(), YamlKind::list);
  EXPECT_EQ(editorSchemaRoot(EditorSchema::rules).item()->scalar(), YamlScalar::rule);
  EXPECT_EQ(editorSchemaWrapperKey(EditorSchema::dns), "dns");
  EXPECT_EQ(editorSchemaWrapperKey(EditorSchema::proxyGroup), "proxy-groups");
  // The full configuration and the provider file are whole documents, so there is no single key to
  // wrap them in.
  EXPECT_FALSE(editorSchemaWrapperKey(EditorSchema::config).has_value());
  EXPECT_FALSE(editorSchemaWrapperKey(EditorSchema::provider).has_value());
  EXPECT_EQ(at(at(config(), "ntp"), "dialer-proxy").scalar(), YamlScalar::outbound);
  // No key is fixed under "proxy-providers"; the shape of an entry comes from item() instead.
  EXPECT_TRUE(at(config(), "proxy-providers").fieldsFor().isEmpty());
  EXPECT_EQ(at(config(), "proxy-providers").item()->fieldsFor().keys().first(), "type");
}

}  // namespace
}  // namespace veldra
