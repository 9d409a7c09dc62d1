/*
 * Checks what ClashCompletionSource offers at a caret in YAML text. Most tests write the caret
 * into the document as the character U+2038, ask a new source for a completion, and compare its
 * labels in order or the snippet and detail of one suggestion. The last test instead keeps one
 * source over a rope document that it edits step by step, and counts how often the source rebuilds
 * its index of names. Its steps build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include "editor/config_generator.h"
#include "editor/clash_completion.h"
#include "editor/rope_document.h"
#include "editor/editor_test_support.h"

namespace veldra {
namespace {

using test::CaretDocument;
using test::labelsOf;

// Builds a new source for each call, so no names index carries over from one case to the next.
std::optional<Completion> complete(const QString& marked, EditorSchema schema = EditorSchema::config,
                                   QStringList words = {}) {
  ClashCompletionSource source(editorSchemaRoot(schema));
  return source.call(CaretDocument(marked, std::move(words)).request());
}

// The pointer leads into the completion passed in and is valid only as long as that lives; a
// temporary lasts to the end of the full expression. Null means no completion or no such label.
const Suggestion* find(const std::optional<Completion>& c, const QString& label) {
  if (!c) return nullptr;
  for (const auto& s : c->suggestions) {
    if (s.label == label) return &s;
  }
  return nullptr;
}

// Holds two places for a caret, @ and #, and each helper below fills one and removes the other.
// The names cover different spellings: a block mapping, a flow mapping with a quoted name, and a
// group called DIRECT, which collides with the built-in target.
const QString kNames = QStringLiteral(
    "proxies:\n"
    "  - name: HK\n"
    "    type: ss\n"
    "  - {name: 'JP', type: vmess}\n"
    "proxy-groups:\n"
    "  - name: Auto\n"
    "    type: url-test\n"
    "    proxies:\n"
    "      - @\n"
    "  - name: DIRECT\n"
    "    type: select\n"
    "proxy-providers:\n"
    "  prov1:\n"
    "    type: http\n"
    "  prov2:\n"
    "    type: file\n"
    "rule-providers:\n"
    "  reject:\n"
    "    type: http\n"
    "  direct:\n"
    "    type: file\n"
    "sub-rules:\n"
    "  sub1:\n"
    "    - MATCH,DIRECT\n"
    "rules:\n"
    "  - #\n");

// The names document with the caret in a group's proxy list (@) or on the last rule (#).
QString inGroup(const QString& typed) { return QString(kNames).replace(u'@', typed + u'\u2038').remove(u'#'); }
// inRule("MATCH,G") ends the document with "  - MATCH,G" and the caret, and leaves an empty item
// in the group's proxy list.
QString inRule(const QString& typed) { return QString(kNames).remove(u'@').replace(u'#', typed + u'\u2038'); }

// One row of a table test. The name is printed on failure; words and schema have defaults so that
// most rows can leave them out.
struct Case {
  const char* name;
  QString document;
  QStringList labels;
  QStringList words = {};
  EditorSchema schema = EditorSchema::config;
};

TEST(ClashCompletionTest, OfferedItemsInScoreOrder) {
  const Case cases[] = {
      // Top level: siblings above and below are left out; segment matches after the prefix one.
      {"top level", "allow-lan: true\nport\u2038\nmode: rule",
       {"port", "mixed-port", "socks-port", "redir-port", "tproxy-port"}},
      {"nested map", "dns:\n  enable: true\n  fake\u2038",
       {"fake-ip-ttl", "fake-ip-range", "fake-ip-range6", "fake-ip-filter", "fake-ip-filter-mode", "fallback-filter",
        "fallback-lazy-query"}},
      {"keys below count as present", "dns:\n  enable: true\n  e\u2038\n  ipv6: true", {"enhanced-mode"}},
      // Proxy-type-specific keys.
      {"vmess keys", "proxies:\n  - name: a\n    type: vmess\n    alt\u2038", {"alterId", "authenticated-length"}},
      {"ss has no vmess keys", "proxies:\n  - name: a\n    type: ss\n    alt\u2038", {}},
      {"type below the caret", "proxies:\n  - name: a\n    alt\u2038\n    type: vmess", {"alterId", "authenticated-length"}},
      // Enumerated values, per type too.
      {"enumerated value", "mode: g\u2038", {"global"}},
      {"quoted value", "log-level: \"w\u2038", {"warning"}},
      {"vmess ciphers", "proxies:\n  - name: a\n    type: vmess\n    cipher: aes-128\u2038", {"aes-128-gcm", "aes-128-cfb"}},
      {"ss ciphers", "proxies:\n  - type: ss\n    cipher: aes-128\u2038",
       {"aes-128-gcm", "aes-128-ctr", "aes-128-cfb", "2022-blake3-aes-128-gcm"}},
      {"flow list", "dns:\n  nameserver: [https://doh.pub/dns-query, 8.8\u2038", {"8.8.8.8", "tls://8.8.8.8:853"}},
      {"value without values gives words", "secret: ab\u2038", {"abc"}, {"abc", "xyz"}},
      {"dns section root", "enh\u2038", {"enhanced-mode"}, {}, EditorSchema::dns},
      // Names of the document.
      {"group members", inGroup("H"), {"HK"}},
      {"flow item names", inGroup("J"), {"JP"}},
      {"built-in target once", inGroup("D"), {"DIRECT", "REJECT-DROP"}},
      {"no GLOBAL among members", inGroup("GLO"), {}},
      {"outbound offers GLOBAL", "ntp:\n  dialer-proxy: GL\u2038", {"GLOBAL"}},
      {"proxy providers", "proxy-providers:\n  prov1:\n    type: http\n  prov2: {}\nproxy-groups:\n  - name: g\n    use:\n      - pr\u2038",
       {"prov1", "prov2"}},
      // Rule lines.
      {"rule type", inRule("DOMAIN-S"), {"DOMAIN-SUFFIX"}},
      {"rule types by score", inRule("SU"), {"SUB-RULE", "IP-SUFFIX", "DOMAIN-SUFFIX", "SRC-IP-SUFFIX"}},
      {"inside a logic rule", inRule("AND,((SU"), {"IP-SUFFIX", "DOMAIN-SUFFIX", "SRC-IP-SUFFIX"}},
      {"no MATCH inside a logic rule", inRule("OR,((MA"), {}},
      {"logic rule condition", inRule("AND,((DOMAIN,a),(NET"), {"NETWORK"}},
      {"logic rule target", inRule("AND,((DOMAIN,a),(NETWORK,udp)),REJ"), {"REJECT", "REJECT-DROP"}},
      {"MATCH target", inRule("MATCH,G"), {"GLOBAL"}},
      {"rule target", inRule("DOMAIN,a.com,Au"), {"Auto"}},
      {"payload values", inRule("GEOIP,C"), {"CN", "cloudflare"}},
      {"rule set payload", inRule("RULE-SET,re"), {"reject"}},
      {"sub-rule target", inRule("SUB-RULE,(NETWORK,tcp),s"), {"sub1"}},
      {"rule options", inRule("IP-CIDR,10.0.0.0/8,DIRECT,no"), {"no-resolve"}},
      {"rules at the document root", "- DOMAIN,a,DIRECT\n- DOMAIN-K\u2038", {"DOMAIN-KEYWORD"}, {}, EditorSchema::rules},
      // A place the line model cannot tell: the document's words.
      {"words below a scalar", "foo: bar\n  ba\u2038", {"bar", "baz"}, {"bar", "baz", "qux"}},
  };
  for (const Case& c : cases) {
    const auto completion = complete(c.document, c.schema, c.words);
    // A row with no labels still needs a completion: "alt" in an ss proxy gives one without
    // suggestions, whereas the cases of NoCompletion give nullopt. A failure here ends the test,
    // so later rows are not run.
    ASSERT_TRUE(completion.has_value()) << c.name;
    EXPECT_EQ(labelsOf(completion), c.labels) << c.name;
  }
}

TEST(ClashCompletionTest, NoCompletion) {
  const Case cases[] = {
      {"after a comment mark", "mode: rule # g\u2038", {}},
      {"on a comment line", "  # mo\u2038", {}},
      {"empty line where keys are expected", "dns:\n  enable: true\n  \u2038", {}},
      {"payload of a type without values", inRule("DOMAIN-SUFFIX,"), {}},
      {"typed text that is not a key", "dns:\n  a b\u2038", {}},
      {"a list where a key would go", "rules:\n  x\u2038", {}},
      {"empty group member", inGroup(""), {}},
  };
  // Only the document is passed on, so these cases run with the config schema and no document
  // words.
  for (const Case& c : cases) EXPECT_FALSE(complete(c.document).has_value()) << c.name;
}

TEST(ClashCompletionTest, KeySnippetsFollowTheChildKind) {
  const auto c = complete(QStringLiteral("dns:\n  fake-ip-fi\u2038"));
  const Suggestion* list = find(c, QStringLiteral("fake-ip-filter"));
  ASSERT_NE(list, nullptr);
  // The snippet opens the child block at once: a list key goes on with a dash on a deeper line,
  // while a scalar key stops after the colon and a space.
  EXPECT_EQ(list->snippet, "fake-ip-filter:\n\t- ");
  EXPECT_EQ(list->detail, "[…]");
  const Suggestion* scalar = find(c, QStringLiteral("fake-ip-filter-mode"));
  ASSERT_NE(scalar, nullptr);
  EXPECT_EQ(scalar->snippet, "fake-ip-filter-mode: ");
  EXPECT_EQ(scalar->detail, "blacklist | whitelist | rule");
  EXPECT_EQ(c->prefix, "fake-ip-fi");

  // On a dash line the nested lines are indented by the dash's width.
  const auto item = complete(QStringLiteral("proxies:\n  - ws-o\u2038"));
  const Suggestion* map = find(item, QStringLiteral("ws-opts"));
  ASSERT_NE(map, nullptr);
  // The two spaces make up for "- ", so the nested keys land deeper than ws-opts itself and not
  // just deeper than the dash.
  EXPECT_EQ(map->snippet, "ws-opts:\n  \t");
  EXPECT_EQ(map->detail, "{…}");

  // A fully typed key still completes to its snippet.
  const auto typed = complete(QStringLiteral("mode\u2038"));
  ASSERT_NE(find(typed, QStringLiteral("mode")), nullptr);
  EXPECT_EQ(find(typed, QStringLiteral("mode"))->snippet, "mode: ");

  // Text after the caret: the key is inserted without a snippet.
  const auto before = complete(QStringLiteral("mo\u2038 x"));
  ASSERT_NE(find(before, QStringLiteral("mode")), nullptr);
  EXPECT_FALSE(find(before, QStringLiteral("mode"))->snippet.has_value());

  // Rule types carry their sample and put logic rules' caret inside the parentheses.
  const auto rule = complete(inRule("AN"));
  ASSERT_NE(find(rule, QStringLiteral("AND")), nullptr);
  EXPECT_EQ(find(rule, QStringLiteral("AND"))->snippet, "AND,(($0))");
  const auto domain = complete(inRule("DOMAIN-SU"));
  EXPECT_EQ(find(domain, QStringLiteral("DOMAIN-SUFFIX"))->snippet, "DOMAIN-SUFFIX,");
  EXPECT_EQ(find(domain, QStringLiteral("DOMAIN-SUFFIX"))->detail, "example.com");
  // Groups and proxies carry their type.
  EXPECT_EQ(find(complete(inGroup("J")), QStringLiteral("JP"))->detail, "vmess");
  // DIRECT is offered once, and the detail "select" is the type of the document's group, so that
  // group takes the place of the built-in target.
  EXPECT_EQ(find(complete(inGroup("D")), QStringLiteral("DIRECT"))->detail, "select");
}

TEST(ClashCompletionTest, WithoutATypeEveryTypesKeysAreOffered) {
  const auto c = complete(QStringLiteral("proxies:\n  - name: a\n    alt\u2038"));
  EXPECT_TRUE(labelsOf(c).contains("alterId"));
  const auto plugins = complete(QStringLiteral("proxies:\n  - name: a\n    plug\u2038"));
  // Only the first two labels are compared, since keys of other proxy types may follow them.
  EXPECT_EQ(labelsOf(plugins).mid(0, 2), (QStringList{"plugin", "plugin-opts"}));
}

// The names of a large document are read once and then follow edits that cannot change them.
TEST(ClashCompletionTest, NamesFollowEditsOutsideTheirSections) {
  test::ensureKelvo();
  const test::GeneratedConfig config = test::generateConfig(3000);
  RopeDocument doc(kelvo::RopeBridge::create(config.text()));
  ClashCompletionSource source(editorSchemaRoot(EditorSchema::config));
  // The text ends with a line break, so the rope's last line is empty and the last rule is the one
  // before it.
  int rule = doc.lineCount() - 2;
  ASSERT_EQ(doc.line(rule), "  - MATCH,DIRECT");
  // Replaces the content of the rule line and leaves its line break. It captures rule by
  // reference, as targets does, so rule must be moved along whenever lines are inserted above it.
  auto typeTarget = [&](const QString& typed) {
    const qint64 start = doc.rope().lineToChar(rule);
    doc.remove(start, start + doc.line(rule).size());
    doc.insert(start, QStringLiteral("  - MATCH,") + typed);
  };
  auto targets = [&] { return labelsOf(source.call(doc.request(rule, doc.line(rule).size()))); };

  typeTarget(QStringLiteral("Grou"));
  // For 3000 lines the generator writes 215 proxies and 4 groups. Group 0 to Group 3 are equally
  // long and score alike, so they keep the order of the document.
  EXPECT_EQ(targets(), config.groupNames);
  EXPECT_EQ(source.namesIndexBuilds(), 1);

  // Typing in the rules, and lines added in the DNS section: followed, not read again.
  typeTarget(QStringLiteral("Gro"));
  EXPECT_EQ(targets(), config.groupNames);
  doc.insert(doc.rope().lineToChar(9), QStringLiteral("  ipv6: true\n  prefer-h3: false\n"));
  rule += 2;
  EXPECT_EQ(targets(), config.groupNames);
  EXPECT_EQ(source.namesIndexBuilds(), 1);

  // A new top-level line: read again.
  doc.insert(0, QStringLiteral("ipv6: true\n"));
  rule += 1;
  EXPECT_EQ(targets(), config.groupNames);
  EXPECT_EQ(source.namesIndexBuilds(), 2);

  // An edit inside the groups: read again, with the new name.
  int groupLine = -1;
  for (int i = 0; i < doc.lineCount() && groupLine < 0; ++i) {
    if (doc.line(i) == u"  - name: Group 0") groupLine = i;
  }
  ASSERT_GE(groupLine, 0);
  // "  - name: " is 10 characters long, so the text goes right before the name and makes it
  // "Renamed Group 0".
  doc.insert(doc.rope().lineToChar(groupLine) + 10, QStringLiteral("Renamed "));
  // "Gro" is still typed. The renamed group is no longer offered for it, as its label now starts
  // with another word, so the list begins at Group 1.
  EXPECT_EQ(targets(), config.groupNames.mid(1));
  EXPECT_EQ(source.namesIndexBuilds(), 3);
  typeTarget(QStringLiteral("Renamed"));
  EXPECT_EQ(targets(), QStringList{"Renamed Group 0"});

  // After all that, the followed index answers as a fresh one does.
  ClashCompletionSource fresh(editorSchemaRoot(EditorSchema::config));
  typeTarget(QStringLiteral("G"));
  const auto request = doc.request(rule, doc.line(rule).size());
  // Compares the whole completions, not only their labels, so a stale name or detail in the
  // followed index would show.
  EXPECT_EQ(source.call(request), fresh.call(request));
  EXPECT_EQ(source.namesIndexBuilds(), 3);
}

}  // namespace
}  // namespace veldra
