/*
 * Pins the exact bytes that the YAML writer produces for Json values. Most tests walk a table of
 * inputs and expected texts. Where the meaning matters as well as the bytes, the output also goes
 * through the plain YAML reader and must come back as the value that was written. The tests share
 * only a parse helper and a case type, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/plain_yaml.h"
#include "base/yaml_writer.h"

namespace veldra {
namespace {

// Key order in the text carries over to the value, which the expected documents depend on. In the
// raw strings passed here, \n is a JSON escape that becomes a line feed during parsing.
Json parse(const char* json) { return Json::parse(json); }

// One table row: the name is printed on failure, and yaml is the whole expected document with its
// final line feed.
struct Example {
  const char* name;
  Json value;
  std::string yaml;
};

// Whole documents, byte for byte.
TEST(YamlWriter, WritesTheDocumentShapes) {
  // Text values are always quoted unless they become literal blocks, so "7890" stays a text while
  // 7890 stays a number. Each level indents by two, and a mapping in a list begins on the dash
  // line with its other keys aligned below the first. The two large integers are the limits of the
  // unsigned and signed 64-bit ranges.
  const Example examples[] = {
      {"nested mapping", parse(R"({"a":{"b":1}})"), "a:\n  b: 1\n"},
      {"list under a key", parse(R"({"k":[1,2]})"), "k:\n  - 1\n  - 2\n"},
      {"mapping in a list", parse(R"([{"a":1,"b":2}])"), "- a: 1\n  b: 2\n"},
      {"list in a list", parse(R"([[1,2]])"), "- - 1\n  - 2\n"},
      {"empty collections", parse(R"({"m":{},"l":[]})"), "m: {}\nl: []\n"},
      {"texts quoted, numbers and booleans plain",
       parse(R"({"type":"rule","port":"7890","mixed-port":7890,"on":true,"off":false,"none":null})"),
       "type: \"rule\"\nport: \"7890\"\nmixed-port: 7890\n\"on\": true\n\"off\": false\nnone: null\n"},
      {"deeper structure", parse(R"({"a":[{"b":[1,{"c":[]}],"d":{"e":"x"}}]})"),
       "a:\n  - b:\n      - 1\n      - c: []\n    d:\n      e: \"x\"\n"},
      {"mapping in a nested list", parse(R"([[{"a":1,"b":2}]])"), "- - a: 1\n    b: 2\n"},
      {"document text", Json("x"), "\"x\"\n"},
      {"document null", Json(nullptr), "null\n"},
      {"document empty mapping", Json::object(), "{}\n"},
      {"document empty list", Json::array(), "[]\n"},
      {"document number", Json(3), "3\n"},
      {"document literal", Json("a\nb\n"), "|\n  a\n  b\n"},
      {"key order is kept", parse(R"({"z":1,"a":2,"m":3})"), "z: 1\na: 2\nm: 3\n"},
      {"unsigned and negative", parse(R"({"u":18446744073709551615,"i":-9223372036854775808})"),
       "u: 18446744073709551615\ni: -9223372036854775808\n"},
  };
  for (const auto& e : examples) {
    EXPECT_EQ(writeYaml(e.value), e.yaml) << e.name;
  }
}

TEST(YamlWriter, KeysArePlainOnlyWhenThatKeepsTheirMeaning) {
  // Near misses that must stay plain: a colon with no space after it, a hash with no space before
  // it, and words that merely begin with a reserved one, such as "nulls" or "yes-no".
  const char* plain[] = {"proxy-groups", "mixed-port", "中文", "a:b", "a#b", "x-1", "yes-no", "nulls",
                         "a b", "DOMAIN,x", "Selector", "e1", "...x", "a]"};
  for (const char* k : plain) {
    Json j = Json::object();
    j[k] = 1;
    EXPECT_EQ(writeYaml(j), std::string(k) + ": 1\n") << k;
  }
  // Here the plain form would change the meaning, break the syntax or come too close to doing so:
  // YAML 1.1 booleans and nulls, number-like starts, indicator characters, and blanks at either
  // end. A leading digit is enough, so "1abc" is quoted although it is no number.
  const char* quoted[] = {"yes", "No", "~", "1abc", ".5", "-x", "?x", "a: b", "a #b", "a:", "a ",
                          "", "null", "NULL", "y", "ON", "=", "+1", "-.inf", ".Inf", ".nan", " a",
                          "\ta", "a\tb", "a\nb", "[a", "{a", "#a", "&a", "*a", "!a", "|a", ">a",
                          "'a", "\"a", "%a", "@a", "`a", ",a", "a\u3000", "\u00a0a", "a\u00a0#b",
                          "a\x7f", "<<"};
  for (const char* k : quoted) {
    Json j = Json::object();
    j[k] = 1;
    const std::string out = writeYaml(j);
    // Checking the opening quote is enough here, because reading the key back covers its content.
    EXPECT_EQ(out.front(), '"') << k << " -> " << out;
    // Quoted, "<<" is a plain key to the core's reader; ours merges it (a scalar source goes).
    EXPECT_EQ(loadPlainYaml(out), std::string(k) == "<<" ? Json::object() : j) << k;
  }
  // The same key many times (decisions are cached per writer) stays consistent.
  const Json list = parse(R"([{"name":"a","yes":1},{"name":"b","yes":2}])");
  EXPECT_EQ(writeYaml(list), "- name: \"a\"\n  \"yes\": 1\n- name: \"b\"\n  \"yes\": 2\n");
}

// A final line feed gives "|" and a missing one gives "|-", so the reader restores the exact
// ending. The block sits two columns deeper than its parent, and extra indentation comes on top: "
// c" is written with five spaces. An empty line stays empty, without indentation.
TEST(YamlWriter, LiteralBlocks) {
  const Example examples[] = {
      {"final line feed", parse(R"({"k":"one\ntwo\n"})"), "k: |\n  one\n  two\n"},
      {"no final line feed", parse(R"({"k":"one\ntwo"})"), "k: |-\n  one\n  two\n"},
      {"empty middle line", parse(R"({"k":"a\n\nb"})"), "k: |-\n  a\n\n  b\n"},
      {"nested", parse(R"({"a":{"k":"x\ny"}})"), "a:\n  k: |-\n    x\n    y\n"},
      {"list item", parse(R"(["x\ny"])"), "- |-\n  x\n  y\n"},
      {"tabs and indented lines kept", parse(R"({"k":"a\n\tb\n   c"})"), "k: |-\n  a\n  \tb\n     c\n"},
      {"single line with final line feed", parse(R"({"k":"a\n"})"), "k: |\n  a\n"},
      {"unicode", parse(R"({"k":"中\n文"})"), "k: |-\n  中\n  文\n"},
  };
  for (const auto& e : examples) {
    EXPECT_EQ(writeYaml(e.value), e.yaml) << e.name;
  }
}

// A literal block would lose or alter these texts. Leading blanks would upset the indentation a
// reader derives from the first line, "|" keeps just one final line feed, readers turn a carriage
// return into a line feed, and control characters need an escape.
TEST(YamlWriter, MultiLineTextsThatCannotBeLiteralAreQuoted) {
  const Example examples[] = {
      {"leading space", parse(R"({"k":" a\nb"})"), "k: \" a\\nb\"\n"},
      {"leading tab", parse(R"({"k":"\ta\nb"})"), "k: \"\\ta\\nb\"\n"},
      {"two final line feeds", parse(R"({"k":"a\nb\n\n"})"), "k: \"a\\nb\\n\\n\"\n"},
      {"carriage return", parse(R"({"k":"a\r\nb"})"), "k: \"a\\r\\nb\"\n"},
      {"control character", parse(R"({"k":"a\u0001\nb"})"), "k: \"a\\x01\\nb\"\n"},
      {"only line feed first", parse(R"({"k":"\na"})"), "k: \"\\na\"\n"},
      {"just a line feed", parse(R"({"k":"\n"})"), "k: \"\\n\"\n"},
  };
  for (const auto& e : examples) {
    EXPECT_EQ(writeYaml(e.value), e.yaml) << e.name;
  }
}

TEST(YamlWriter, EscapeTable) {
  // Here quoted leaves out the document's final line feed, which the loop adds.
  struct Case {
    std::string text;
    std::string quoted;
  };
  // Characters with a short YAML escape use it; the others get two hex digits up to U+00FF and
  // four above. The first text passes its length because a C string would end at the zero byte. A
  // surrogate's three bytes become a single U+FFFD, not one for each byte.
  const Case cases[] = {
      {std::string("\0", 1), R"("\0")"},
      {"\x07", R"("\a")"},
      {"\x08", R"("\b")"},
      {"\t", R"("\t")"},
      {"\n", R"("\n")"},
      {"\x0b", R"("\v")"},
      {"\x0c", R"("\f")"},
      {"\r", R"("\r")"},
      {"\x1b", R"("\e")"},
      {"\x01", R"("\x01")"},
      {"\x1f", R"("\x1f")"},
      {"\x7f", R"("\x7f")"},
      {"\xc2\x80", R"("\x80")"},
      {"\xc2\x85", R"("\N")"},
      {"\xc2\x9f", R"("\x9f")"},
      {"\xe2\x80\xa8", R"("\L")"},
      {"\xe2\x80\xa9", R"("\P")"},
      {"\xef\xbb\xbf", R"("\ufeff")"},
      {"\xef\xbf\xbe", R"("\ufffe")"},
      {"\xef\xbf\xbf", R"("\uffff")"},
      {"say \"hi\" \\o/", R"("say \"hi\" \\o/")"},
      {"\xc2\xa0\xe4\xb8\xad\xf0\x9f\x98\x80", "\"\xc2\xa0\xe4\xb8\xad\xf0\x9f\x98\x80\""},  // kept as is
      {"a\xed\xa0\x80z", "\"a\xef\xbf\xbdz\""},  // lone high surrogate -> U+FFFD
      {"a\xed\xb0\x80", "\"a\xef\xbf\xbd\""},    // lone low surrogate
      {"\xff", "\"\xef\xbf\xbd\""},              // no UTF-8 at all
  };
  for (const auto& c : cases) {
    // The replace handler matters for the label: by default dump throws on invalid UTF-8, which
    // some of these texts contain.
    EXPECT_EQ(writeYaml(Json(c.text)), c.quoted + "\n") << Json(c.text).dump(-1, ' ', true, Json::error_handler_t::replace);
  }
  // A text needing escapes is never a literal block.
  EXPECT_EQ(writeYaml(Json("a\x07\nb")), "\"a\\a\\nb\"\n");
}

TEST(YamlWriter, Reals) {
  struct Case {
    double value;
    const char* text;
  };
  // The digits are just enough to read back the same double. A whole number gets ".0", also before
  // an exponent as in "1.0e+21", so that a reader takes it for a real and not for an integer or a
  // text.
  const Case cases[] = {
      {0.1, "0.1"},
      {1.0, "1.0"},
      {-2.0, "-2.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.5e300, "1.5e+300"},
      {1e21, "1.0e+21"},
      {123456.789, "123456.789"},
      {5e-324, "5.0e-324"},
      {0.30000000000000004, "0.30000000000000004"},
      {std::numeric_limits<double>::quiet_NaN(), ".nan"},
      {std::numeric_limits<double>::infinity(), ".inf"},
      {-std::numeric_limits<double>::infinity(), "-.inf"},
  };
  for (const auto& c : cases) {
    // Checks the formatter alone first, then the same text inside a document.
    EXPECT_EQ(formatYamlReal(c.value), c.text);
    Json j = Json::object();
    j["v"] = c.value;
    const std::string out = writeYaml(j);
    EXPECT_EQ(out, std::string("v: ") + c.text + "\n");
    const Json back = loadPlainYaml(out)["v"];
    // The type needs its own check: an integer 1 would also convert to 1.0 and pass the comparison
    // below.
    ASSERT_TRUE(back.is_number_float()) << c.text;
    // NaN is unequal to itself, so it cannot go through the equality check.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(back.get<double>()));
    } else {
      EXPECT_EQ(back.get<double>(), c.value) << c.text;
      // -0.0 equals 0.0, so only the sign bit shows a lost minus.
      EXPECT_EQ(std::signbit(back.get<double>()), std::signbit(c.value)) << c.text;
    }
  }
}

TEST(YamlWriter, SameValueSameBytesAndTheReaderGivesItBack) {
  const Json config = parse(R"({
    "mixed-port": 7890, "allow-lan": false, "mode": "rule", "log-level": "info",
    "external-controller": "", "ratio": 0.25,
    "dns": {"enable": true, "nameserver": ["https://dns.example/dns-query#Proxy", "system://"],
            "fallback-filter": {"geoip": true, "ipcidr": []}, "nameserver-policy": {}},
    "proxies": [{"name": "a", "type": "ss", "port": 443, "udp": true, "plugin-opts": {"mode": "websocket"}},
                {"name": "yes", "type": "vmess", "alterId": 0, "ws-opts": {"headers": {"Host": "h"}}}],
    "proxy-groups": [{"name": "Proxy", "type": "select", "proxies": ["a", "yes", "DIRECT"]}],
    "rules": ["DOMAIN-SUFFIX,example.com,Proxy", "MATCH,DIRECT"],
    "script": "function main(config) {\n  return config;\n}\n",
    "hosts": {"*.lan": ["10.0.0.1", "10.0.0.2"], "yes": "no", "1.2.3.4": "x", "null": null},
    "nested": [[1, [2, []]], {}, "", "#", "- x"]
  })");
  const std::string first = writeYaml(config);
  // A second write must not differ, so equal values can be compared by their bytes.
  EXPECT_EQ(writeYaml(config), first);
  EXPECT_EQ(loadPlainYaml(first), config);
}

}  // namespace
}  // namespace veldra
