#include <gtest/gtest.h>

#include <cmath>

#include "base/plain_yaml.h"
#include "base/yaml_writer.h"

namespace veldra {
namespace {

Json parse(const char* json) { return Json::parse(json); }

TEST(PlainYaml, MergeKeys) {
  struct Case {
    const char* name;
    const char* yaml;
    Json expected;
  };
  const Case cases[] = {
      {"anchor of a mapping; own keys win and come first",
       "base: &b {x: 1, y: 2}\nitem:\n  y: 3\n  <<: *b\n  z: 4\n",
       parse(R"({"base":{"x":1,"y":2},"item":{"y":3,"z":4,"x":1}})")},
      {"list of two anchors: the first wins",
       "a: &a {k: a, p: 1}\nb: &b {k: b, q: 2}\nm:\n  <<: [*a, *b]\n",
       parse(R"({"a":{"k":"a","p":1},"b":{"k":"b","q":2},"m":{"k":"a","p":1,"q":2}})")},
      {"a scalar merge source is ignored", "m:\n  <<: 5\n  k: 1\n", parse(R"({"m":{"k":1}})")},
      {"a quoted \"<<\" merges too", "m:\n  \"<<\": {x: 1}\n  '<<': {x: 2, y: 2}\n", parse(R"({"m":{"x":1,"y":2}})")},
      {"explicit merge tag", "a: &a {x: 1}\nm:\n  !!merge q: *a\n", parse(R"({"a":{"x":1},"m":{"x":1}})")},
      {"merge inside an anchored mapping carries over",
       "a: &a {x: 1}\nb: &b {<<: *a, y: 2}\nc: {<<: *b}\n",
       parse(R"({"a":{"x":1},"b":{"y":2,"x":1},"c":{"y":2,"x":1}})")},
      {"aliases of scalars and lists", "a: &v [1, two]\nb: *v\nc: &s hi\nd: *s\n",
       parse(R"({"a":[1,"two"],"b":[1,"two"],"c":"hi","d":"hi"})")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loadPlainYaml(std::string_view(c.yaml)), c.expected) << c.name;
  }
}

TEST(PlainYaml, KeysBecomeTheirTextForm) {
  const Json j = loadPlainYaml(std::string_view("1: a\ntrue: b\n~: c\n0x10: d\n1.5: e\n\"2\": f\n"));
  EXPECT_EQ(j, parse(R"({"1":"a","true":"b","null":"c","16":"d","1.5":"e","2":"f"})"));
  // Keys that differ as read but share a text form are one entry, the later value winning at
  // the first one's place; keys equal as read are a repeat.
  const struct {
    const char* yaml;
    Json expected;
  } shared[] = {
      {"1: a\nx: 0\n'1': b\n", parse(R"({"1":"b","x":0})")},
      {"true: a\n\"true\": b\n", parse(R"({"true":"b"})")},
      {"~: a\n'null': b\n", parse(R"({"null":"b"})")},
  };
  for (const auto& c : shared) EXPECT_EQ(loadPlainYaml(c.yaml), c.expected) << c.yaml;
  for (const char* repeat : {"a: 1\na: 2\n", "1: a\n'1': b\n1: c\n", "0: a\n-0: b\n", "'x': 1\nx: 2\n"}) {
    EXPECT_THROW(loadPlainYaml(repeat), YamlException) << repeat;
  }
}

// An explicit empty key, which yaml-cpp reads as a key holding the mapping {null: v}.
TEST(PlainYaml, ExplicitEmptyKeyIsTheKeyNull) {
  const struct {
    const char* yaml;
    Json expected;
  } cases[] = {
      {"? \n: v\n", parse(R"({"null":"v"})")},
      {"?\n: v\nb: 1\n", parse(R"({"null":"v","b":1})")},
      {"a:\n  ? \n  : v\n  b: 1\n", parse(R"({"a":{"null":"v","b":1}})")},
      {"- ? \n  : v\n", parse(R"([{"null":"v"}])")},
      {"{? : v, x: y}", parse(R"({"null":"v","x":"y"})")},
      {"? \n: \n", parse(R"({"null":null})")},
      {"? \n: v\n? x\n: y\n", parse(R"({"null":"v","x":"y"})")},
      // A mapping as the key stays one: the key is its JSON text.
      {"? a: 1\n: v\n", parse(R"({"{\"a\":1}":"v"})")},
      {"? : w\n: v\n", parse(R"({"{\"null\":\"w\"}":"v"})")},
      {"[: b]", parse(R"([{"null":"b"}])")},
  };
  for (const auto& c : cases) EXPECT_EQ(loadPlainYaml(c.yaml), c.expected) << c.yaml;
  EXPECT_THROW(loadPlainYaml("? \n: v\n: w\n"), YamlException);  // two values of the empty key
}

TEST(PlainYaml, ScalarTyping) {
  struct Case {
    const char* text;
    Json expected;
  };
  const Case cases[] = {
      {"~", nullptr},         {"null", nullptr},       {"Null", nullptr},       {"", nullptr},
      {"true", true},         {"False", false},        {"TRUE", true},          {"yes", "yes"},
      {"on", "on"},           {"y", "y"},              {"12", 12},              {"-12", -12},
      {"+7", 7},              {"0x1f", 31},            {"0o17", 15},            {"0123", 123},
      {"1.5", 1.5},           {"-.5", -0.5},           {"1e3", 1000.0},         {"2.", 2.0},
      {"1_000", "1_000"},     {"0x", "0x"},            {"-0x1", "-0x1"},        {"1.2.3", "1.2.3"},
      {"12:30", "12:30"},     {"9223372036854775807", std::int64_t(9223372036854775807)},
      {"18446744073709551615", std::uint64_t(18446744073709551615ull)},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"99999999999999999999999", 1e23},
      {"'12'", "12"},         {"\"true\"", "true"},    {"!!str 12", "12"},      {"!!float 1", 1.0},
      {"!!int 0x10", 16},     {"a b # c", "a b"},
      {"\"\\x41\\u00e9\\N\\t\"", "A\xc3\xa9\xc2\x85\t"},
  };
  for (const auto& c : cases) {
    const Json got = loadPlainYaml(std::string("v: ") + c.text + "\n")["v"];
    EXPECT_EQ(got, c.expected) << c.text;
    EXPECT_EQ(got.type(), c.expected.type()) << c.text;
  }
  const Json special = loadPlainYaml(std::string_view("a: .inf\nb: -.Inf\nc: .NaN\n"));
  EXPECT_EQ(special["a"].get<double>(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(special["b"].get<double>(), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(special["c"].get<double>()));
}

TEST(PlainYaml, DocumentsAndErrors) {
  EXPECT_EQ(loadPlainYaml(""), Json(nullptr));
  EXPECT_EQ(loadPlainYaml(QByteArray("a: 1")), parse(R"({"a":1})"));
  EXPECT_EQ(loadPlainYaml(std::string_view("# only a comment\n")), Json(nullptr));
  EXPECT_EQ(loadPlainYaml(QStringLiteral("名前: 値\n")), parse(R"({"名前":"値"})"));
  EXPECT_EQ(loadPlainYaml(std::string_view("--- 3\n...\n")), Json(3));

  const char* bad[] = {
      "a: [1, 2\n",           // unclosed flow list
      "a: 1\n b: 2\n c\n",    // broken indentation
      "a: *nothing\n",        // unknown alias
      "a: 1\na: 2\n",         // repeated key
      "--- 1\n--- 2\n",       // two documents
      "a: [b]]\n",           // stray bracket
      "a: 'x' y\n",          // text after a quoted scalar
  };
  for (const char* text : bad) {
    EXPECT_THROW(loadPlainYaml(std::string_view(text)), YamlException) << text;
  }
}

// Bytes that are no UTF-8 are replaced once, when read, exactly as the writer would write
// them: keys that differ only there collide at reading, and whatever reads writes back
// unchanged.
TEST(PlainYaml, TextThatIsNoUtf8IsDecidedAtReading) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string_view twins[] = {
      "a\xff: 1\na\xfe: 2\n",
      "{k\xed\xa0\x80: 1, k\xed\xbf\xbf: 2}\n",  // two encoded surrogates
      "a\xef\xbf\xbd: 1\na\x80: 2\n",             // a stray byte and U+FFFD itself
  };
  for (const std::string_view text : twins) {
    try {
      loadPlainYaml(text);
      ADD_FAILURE() << "read: " << text;
    } catch (const YamlException& e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("duplicate mapping key"))) << e.message().toStdString();
    }
  }

  const struct {
    std::string_view text;
    Json expected;
  } cases[] = {
      {"k: a\xff" "b\n", Json{{"k", "a" + fffd + "b"}}},
      {"k\xc0\xaf: 1\n", Json{{"k" + fffd + fffd, 1}}},                 // overlong form of "/"
      {"k: 'x\xed\xa0\x80y'\n", Json{{"k", "x" + fffd + "y"}}},         // an encoded surrogate
      {"- a\xe4\xb8", Json::array({"a" + fffd + fffd})},                // a sequence cut by the end
      {"k: \"\\N\\_\xfe\"\n", Json{{"k", "\xC2\x85\xC2\xA0" + fffd}}},  // escapes kept beside a bad byte
  };
  for (const auto& c : cases) {
    const Json read = loadPlainYaml(c.text);
    EXPECT_EQ(read, c.expected) << c.text;
    EXPECT_EQ(loadPlainYaml(writeYaml(read)), read) << c.text;
  }
}

TEST(PlainYaml, AliasExpansionIsLimited) {
  // Each level doubles nine times over: 9^10 nodes if expanded.
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x]\n";
  for (char level = 'b'; level <= 'j'; ++level) {
    bomb += std::string(1, level) + ": &" + level + " [";
    for (int i = 0; i < 9; ++i) bomb += std::string(i ? ", *" : "*") + static_cast<char>(level - 1);
    bomb += "]\n";
  }
  try {
    loadPlainYaml(bomb);
    FAIL() << "expected the limit to stop the expansion";
  } catch (const YamlException& e) {
    EXPECT_TRUE(e.message().contains("aliases expand to more nodes than allowed")) << e.message().toStdString();
  }
  // Modest reuse, as configurations do with shared proxy lists, stays fine.
  PlainYamlLimits tight;
  tight.aliasNodesBase = 100;
  tight.aliasNodesPerNode = 0;
  const std::string reuse = "l: &l [a, b, c]\ng1: *l\ng2: *l\n";
  EXPECT_EQ(loadPlainYaml(reuse, tight)["g2"], parse(R"(["a","b","c"])"));
  tight.aliasNodesBase = 7;
  EXPECT_THROW(loadPlainYaml(reuse, tight), YamlException);

  // Anchors on every level of a deep list copy the inner list once per level.
  std::string wide = "[x";
  for (int i = 1; i < 20000; ++i) wide += ",x";
  std::string nested;
  for (int i = 0; i < 200; ++i) nested += std::string(2 * i, ' ') + "- &n" + std::to_string(i) + "\n";
  nested += std::string(600, ' ') + wide + "]\n";
  try {
    loadPlainYaml(nested);
    FAIL() << "expected the limit to stop the copies";
  } catch (const YamlException& e) {
    EXPECT_TRUE(e.message().contains("aliases expand to more nodes than allowed")) << e.message().toStdString();
  }
}

// A real shape: one anchored list of every proxy name that each group takes, about half a
// million copied names in a 133 KB file.
TEST(PlainYaml, SharedProxyListsOfLargeFilesRead) {
  const auto file = [](int proxies, int groups) {
    std::string yaml = "proxies:\n";
    for (int i = 0; i < proxies; ++i) {
      yaml += "  - {name: node-" + std::to_string(i) +
              ", type: ss, server: 192.0.2.1, port: 8388, cipher: aes-128-gcm, password: pass}\n";
    }
    yaml += "names: &all [";
    for (int i = 0; i < proxies; ++i) yaml += (i ? ", node-" : "node-") + std::to_string(i);
    yaml += "]\nproxy-groups:\n";
    for (int g = 0; g < groups; ++g) yaml += "  - {name: group-" + std::to_string(g) + ", type: select, proxies: *all}\n";
    return yaml;
  };
  for (const auto& [proxies, groups] : {std::pair{1000, 500}, std::pair{5000, 300}}) {
    const std::string yaml = file(proxies, groups);
    const Json read = loadPlainYaml(yaml);
    ASSERT_EQ(read["proxy-groups"].size(), std::size_t(groups)) << yaml.size();
    EXPECT_EQ(read["proxy-groups"].back()["proxies"].size(), std::size_t(proxies));
  }
}

TEST(PlainYaml, DepthIsLimited) {
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  EXPECT_THROW(loadPlainYaml(deep), YamlException);
}

TEST(PlainYaml, FacadeEncodesWithTheWriter) {
  EXPECT_EQ(&Yaml::instance(), &Yaml::instance());
  EXPECT_EQ(Yaml::instance().encode(parse(R"({"a":[1]})")), "a:\n  - 1\n");
}

}  // namespace
}  // namespace veldra
