/*
 * These tests pin down how pasted YAML is repaired and when the repair is used. The first part
 * compares the exact text that relaxYaml returns for a section and its schema. The second part
 * drives readRelaxed with a parser callback that counts its calls or throws on purpose. The
 * callback gets the text as written first, and a rewrite is tried after it throws YamlException.
 * If no rewrite helps, the exception from the first call is the one that reaches the caller.
 */
#include <gtest/gtest.h>

#include "base/plain_yaml.h"
#include "editor/relaxed_yaml.h"

namespace veldra {
namespace {

// Input and output are UTF-8 bytes, decoded with fromUtf8 in the loop, so full-width punctuation
// can be written as byte escapes. The name is what a failure prints.
struct RepairCase {
  const char* name;
  EditorSchema schema;
  const char* input;
  const char* output;
};

TEST(RelaxYamlTest, RepairsPastedSections) {
  const RepairCase cases[] = {
      {"wrapper key dropped", EditorSchema::dns, "dns:\n  enable: true\n  ipv6: false\n", "enable: true\nipv6: false\n"},
      {"wrapper in capitals with a full-width colon", EditorSchema::dns, "DNS\xEF\xBC\x9A\n  enable: true\n",
       "enable: true\n"},
      {"a pasted dns block at the wrong indent", EditorSchema::dns,
       "dns:\n  enable: true\n    nameserver:\n      - 8.8.8.8\n    enhanced-mode: fake-ip\n",
       "enable: true\nnameserver:\n  - 8.8.8.8\nenhanced-mode: fake-ip\n"},
      {"tabs and a key deeper than its siblings", EditorSchema::dns,
       "enable: true\n\tipv6: true\n      listen: 0.0.0.0:53\n\t\tnameserver:\n\t\t  - 1.1.1.1\n",
       "enable: true\nipv6: true\nlisten: 0.0.0.0:53\nnameserver:\n  - 1.1.1.1\n"},
      {"keys in another letter case", EditorSchema::dns, "Enable: true\nENHANCED-MODE: fake-ip\n",
       "enable: true\nenhanced-mode: fake-ip\n"},
      {"inline list with half- and full-width commas", EditorSchema::dns,
       "fake-ip-filter: a.com, +.lan\xEF\xBC\x8C:odd, x: y\n",
       "fake-ip-filter:\n  - a.com\n  - +.lan\n  - ':odd'\n  - 'x: y'\n"},
      {"a colon without a space is a value", EditorSchema::dns, "enable: true\nlisten:http://x\n",
       "enable: true\n  listen:http://x\n"},
      {"comments, blank lines and carriage returns", EditorSchema::ntp,
       "# time\r\n\r\nenable: true # on\r\n  server: time.apple.com\r\n",
       "enable: true # on\nserver: time.apple.com\n"},
      {"a group pasted as the first item of its list", EditorSchema::proxyGroup,
       "proxy-groups:\n  - name: G\n    type: select\n    proxies:\n      - DIRECT\n      -\n",
       "name: G\ntype: select\nproxies:\n  - DIRECT\n  -\n"},
      {"nested maps by column", EditorSchema::sniffer,
       "sniff:\n  HTTP:\n    ports: 80, 8080\n    override-destination: true\nforce-dns-mapping: true\n",
       "sniff:\n  HTTP:\n    ports:\n      - 80\n      - 8080\n    override-destination: true\nforce-dns-mapping: true\n"},
      {"keys of any name, quoted or with spaces", EditorSchema::dns, "'my key' : 1\nmy other key :\n  x:y: 2 # z\n",
       "'my key': 1\nmy other key:\n  x:y: 2 # z\n"},
      {"unknown keys are kept", EditorSchema::dns, "enable: true\nmy-key:\n  sub: 2\nother: 1\n",
       "enable: true\nmy-key:\n  sub: 2\nother: 1\n"},
  };
  for (const RepairCase& c : cases) {
    const auto out = relaxYaml(QString::fromUtf8(c.input), c.schema);
    // The assertion has to come before the dereference, since relaxYaml returns an empty optional
    // for text it does not rewrite.
    ASSERT_TRUE(out.has_value()) << c.name;
    EXPECT_EQ(*out, QString::fromUtf8(c.output)) << c.name;
  }
}

TEST(RelaxYamlTest, CleanSectionsComeBackUnchangedAndTheRulesListIsNotRewritten) {
  const QString clean = QStringLiteral("enable: true\nnameserver:\n  - 8.8.8.8\nnameserver-policy:\n  a.com:\n    - 1.1.1.1\n");
  EXPECT_EQ(relaxYaml(clean, EditorSchema::dns), clean);
  // An empty optional means that there is no rewrite at all, which differs from clean text coming
  // back equal to itself.
  EXPECT_FALSE(relaxYaml(QStringLiteral("- DOMAIN,a,DIRECT\n"), EditorSchema::rules).has_value());
}

Json parse(const QString& text) { return loadPlainYaml(text); }

TEST(ReadRelaxedTest, ValidYamlIsReadUnchanged) {
  int calls = 0;
  const QString text = QStringLiteral("enable: true\nnameserver: [8.8.8.8]\n");
  const Json value = readRelaxed(text, EditorSchema::dns, [&](const QString& t) {
    ++calls;
    return parse(t);
  });
  // A single call shows that valid text is accepted on the first read, with no second read of a
  // rewrite.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(value, parse(text));
}

TEST(ReadRelaxedTest, ReadsTheRewriteWhenTheTextFails) {
  const QString pasted = QStringLiteral("dns:\n  enable: true\n    nameserver:\n      - 8.8.8.8\n");
  // The strict parser must refuse the text first, or the test would not reach the repair. Here
  // nameserver is indented below enable, which already has a plain value.
  EXPECT_THROW(parse(pasted), YamlException);
  const Json value = readRelaxed(pasted, EditorSchema::dns, parse);
  EXPECT_EQ(value, parse(QStringLiteral("enable: true\nnameserver:\n  - 8.8.8.8\n")));

  const QString tabs = QStringLiteral("enable: true\n\tipv6: true\n");
  EXPECT_THROW(parse(tabs), YamlException);
  EXPECT_EQ(readRelaxed(tabs, EditorSchema::dns, parse), parse(QStringLiteral("enable: true\nipv6: true\n")));
}

TEST(ReadRelaxedTest, TheFirstFailureIsRethrown) {
  // The rules list is never rewritten.
  const QString badRules = QStringLiteral("- DOMAIN,a\n\t- x: [\n");
  int calls = 0;
  std::string first;
  try {
    readRelaxed(badRules, EditorSchema::rules, [&](const QString& t) -> Json {
      ++calls;
      // The message carries the call number, so "failure 1" can come from the first call alone.
      throw YamlException(QStringLiteral("failure %1").arg(calls));
      return parse(t);
    });
    ADD_FAILURE();
  } catch (const YamlException& e) {
    EXPECT_EQ(e.message(), "failure 1");
  }
  EXPECT_EQ(calls, 1);
  // A rewrite that fails too: the caller still sees the first failure.
  calls = 0;
  try {
    readRelaxed(QStringLiteral("Enable: [\n"), EditorSchema::dns, [&](const QString& t) -> Json {
      ++calls;
      // The exception carries the text that was read. The rewrite would spell the key enable, so a
      // message with the capital letter proves that the first exception was kept.
      throw YamlException(t);
      return parse(t);
    });
    ADD_FAILURE();
  } catch (const YamlException& e) {
    EXPECT_EQ(e.message(), "Enable: [\n");
  }
  EXPECT_EQ(calls, 2);
  // A rewrite equal to the text is not read again.
  calls = 0;
  // The lambda has no return statement, so without the explicit Json its return type would be
  // deduced as void.
  EXPECT_THROW(readRelaxed(QStringLiteral("enable: true\n"), EditorSchema::dns, [&](const QString&) -> Json {
                 ++calls;
                 throw YamlException(QStringLiteral("no"));
               }),
               YamlException);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace veldra
