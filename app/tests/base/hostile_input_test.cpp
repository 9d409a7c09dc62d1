/*
 * Feeds the JSON and YAML readers, the YAML writer and the CIDR functions input that is too deep,
 * too large or oddly formed, and expects the module's own exception or a defined value. JSON and
 * YAML share kMaxNestingDepth, so many checks are round trips: a Json tree is written as YAML,
 * read back and compared. Limits are tested at the last allowed value and one past it, since an
 * error by one would show only there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/cidr.h"
#include "base/json.h"
#include "base/plain_yaml.h"
#include "base/yaml_writer.h"

// Inputs found by fuzzing the YAML and JSON readers, the YAML writer and the CIDR reader:
// each case is one fault that is mended.
namespace veldra {
namespace {

// Repeats open, then puts inner once, then repeats close: depth 2 with brackets gives "[[1]]". It
// loops instead of recursing, so a depth of 100,000 costs no stack.
std::string hostileNested(int depth, const char* open, const char* close, const char* inner = "1") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(HostileInput, JsonNestingHasOneLimit) {
  // At the limit JSON reads, and the YAML written from it reads back the same.
  const Json deepest = parseJson(QByteArray::fromStdString(hostileNested(kMaxNestingDepth, "[", "]")));
  EXPECT_EQ(loadPlainYaml(writeYaml(deepest)), deepest);
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"one past the limit", hostileNested(kMaxNestingDepth + 1, "[", "]")},
      {"a script answer nested 100,000 deep", hostileNested(100'000, "{\"a\":", "}")},
      {"brackets inside strings do not count, the real ones do",
       hostileNested(kMaxNestingDepth + 1, "[\"[[\",", "]")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A plain try, not EXPECT_THROW, because the message is checked too; reaching the line after
    // the parse means that the text was wrongly accepted.
    try {
      parseJson(QByteArray::fromStdString(c.text));
      ADD_FAILURE() << "read";
    } catch (const JsonError& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains("nest deeper than 256")) << e.what();
    }
  }
  // The text is ["[[[\"[",{}]. The escaped quote does not end the string, so the bracket after it
  // must not count either. What remains is the outer array and the empty object, hence depth 2.
  const std::string quoted = "[\"[[[\\\"[\",{}]";
  EXPECT_EQ(jsonNestingDepth(quoted.data(), quoted.data() + quoted.size()), 2);
  EXPECT_EQ(parseJson(QByteArray::fromStdString(quoted)), Json::array({"[[[\"[", Json::object()}));
}

// A number no double holds is a parse failure like any other, never a stray library exception.
TEST(HostileInput, JsonNumbersBeyondDoubleFailAsJsonErrors) {
  // A double ends near 1.8e308. The number is tried bare, inside an array, and negative inside an
  // object.
  for (const char* text : {"444449E444449", "[1e400]", "{\"v\": -1E99999}"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parseJson(QByteArray(text)), JsonError);
  }
}

TEST(HostileInput, YamlWriterAndReaderAgreeOnDepth) {
  // The writer refuses what the reader would refuse, in every collection form.
  for (const Json& leaf : {Json(1), Json::object(), Json::array()}) {
    Json atLimit = leaf;
    // An empty object or array is itself one level, so it takes one wrap fewer than a scalar to
    // stand exactly at the limit.
    const int wraps = leaf.is_structured() ? kMaxNestingDepth - 1 : kMaxNestingDepth;
    // Even rounds wrap in an object and odd ones in an array, so both kinds of collection add to
    // the depth.
    for (int i = 0; i < wraps; ++i) atLimit = i % 2 ? Json::array({atLimit}) : Json{{"k", atLimit}};
    SCOPED_TRACE(dumpJson(leaf).toStdString());
    EXPECT_EQ(loadPlainYaml(writeYaml(atLimit)), atLimit);
    EXPECT_THROW(writeYaml(Json::array({atLimit})), YamlException);
    EXPECT_THROW(loadPlainYaml(hostileNested(kMaxNestingDepth + 1, "[", "]")), YamlException);
  }
  // A tree far deeper than the limit is refused, not written until the stack runs out.
  Json deep = 1;
  // Moved in each round; copying would duplicate the whole tree built so far 100,000 times.
  for (int i = 0; i < 100'000; ++i) deep = Json::array({std::move(deep)});
  EXPECT_THROW(writeYaml(deep), YamlException);
}

TEST(HostileInput, YamlReaderFaults) {
  struct Case {
    const char* name;
    std::string yaml;
    std::optional<Json> expected;  // none: refused with YamlException
  };
  // Three levels of ten aliases of a 64 KiB text: a thousand nodes, 64 MiB of copies.
  std::string bomb = "a: &a \"" + std::string(64 * 1024, 'x') + "\"\n";
  // The first round writes "b: &b [*a, *a, ...]" with ten aliases; level - 1 names the anchor of
  // the line before. By d that makes 10 * 10 * 10 = 1000 copies of the text.
  for (char level = 'b'; level <= 'd'; ++level) {
    bomb += std::string(1, level) + ": &" + level + " [";
    for (int i = 0; i < 10; ++i) bomb += std::string(i ? ", *" : "*") + char(level - 1);
    bomb += "]\n";
  }
  // The long integer does not fit 64 bits and so becomes a double. A 1 with 400 zeros and e-10 is
  // still 1e390, beyond a double, hence infinity. The byte that is no UTF-8 comes back as U+FFFD,
  // and the list used as a key becomes its JSON text.
  const Case cases[] = {
      {"aliases counted by bytes, not only by nodes", bomb, std::nullopt},
      {"a few long aliases stay allowed", "a: &a \"" + std::string(4096, 'y') + "\"\nb: [*a, *a, *a]\n",
       Json{{"a", std::string(4096, 'y')}, {"b", Json::array({std::string(4096, 'y'), std::string(4096, 'y'),
                                                                std::string(4096, 'y')})}}},
      {"a plus sign on a long integer", "v: +12345678901234567890123\n", Json{{"v", 1.2345678901234568e22}}},
      {"underflow is zero, not infinity", "v: 0." + std::string(400, '0') + "1\n", Json{{"v", 0.0}}},
      {"negative underflow", "v: -0." + std::string(400, '0') + "1\n", Json{{"v", -0.0}}},
      {"overflow is still infinity", "v: 1" + std::string(400, '0') + ".5\n",
       Json{{"v", std::numeric_limits<double>::infinity()}}},
      {"a long mantissa with a negative exponent still overflows", "v: 1" + std::string(400, '0') + "e-10\n",
       Json{{"v", std::numeric_limits<double>::infinity()}}},
      {"a complex key with bytes that are no UTF-8", "? [\"\xff\"]\n: 1\n",
       Json{{"[\"\xEF\xBF\xBD\"]", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.expected) {
      EXPECT_THROW(loadPlainYaml(c.yaml), YamlException);
      // Without this the code below would read an empty optional.
      continue;
    }
    try {
      const Json got = loadPlainYaml(c.yaml);
      EXPECT_EQ(dumpJson(got), dumpJson(*c.expected));
      // 0.0 and -0.0 compare equal as doubles, so the sign bit is compared by itself. contains()
      // comes first because operator[] on a const Json must not be given a missing key.
      if (got.contains("v") && got["v"].is_number_float()) EXPECT_EQ(std::signbit(got["v"].get<double>()), std::signbit((*c.expected)["v"].get<double>()));
    } catch (const YamlException& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(HostileInput, LongKeysUseTheExplicitForm) {
  // Sixty names of 29 or 30 characters plus 59 commas make 1849 characters, well over the 1024
  // that YAML allows an implicit key.
  QStringList domains;
  for (int i = 0; i < 60; ++i) domains << QStringLiteral("+.domain-number-%1.example.com").arg(i);
  const std::string key = domains.join(u',').toStdString();
  ASSERT_GT(key.size(), 1024u);
  // The long key appears in a nested mapping beside a short one, and again in a mapping that is a
  // list item, so the explicit form is read back at both places.
  const Json value{{"dns", {{"nameserver-policy", {{key, "10.0.0.1"}, {"short", Json::array({1, 2})}}}}},
                   {"list", Json::array({Json{{key, Json{{"x", 1}}}}})}};
  const std::string text = writeYaml(value);
  EXPECT_NE(text.find("? +.domain-number-0.example.com,"), std::string::npos) << text.substr(0, 200);
  EXPECT_EQ(loadPlainYaml(text), value);
  // A key of exactly 1024 written characters stays implicit.
  const std::string fits(1024, 'k');
  EXPECT_EQ(writeYaml(Json{{fits, 1}}), fits + ": 1\n");
  // One character more, 1025, switches to the form with "? " and the value on its own line.
  EXPECT_EQ(writeYaml(Json{{fits + "k", 1}}), "? " + fits + "k\n: 1\n");
}

TEST(HostileInput, CidrTakesOnlyDottedDecimal) {
  struct Case {
    const char* name;
    QStringList include;
    QStringList expected;
  };
  const QStringList v6All{"::/0"};
  const Case cases[] = {
      {"leading zero (octal to inet_aton)", {"010.0.0.1/8"}, {"0.0.0.0/0", "::/0"}},
      {"hexadecimal part", {"0x7f.0.0.1/8"}, {"0.0.0.0/0", "::/0"}},
      {"three parts", {"10.1/16"}, {"0.0.0.0/0", "::/0"}},
      {"dotted decimal reads", {"10.0.0.1/8"}, {"10.0.0.0/8", "::/0"}},
      {"a single zero part reads", {"0.0.0.0/1"}, {"0.0.0.0/1", "::/0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(subtractCidrs(c.include, {}), c.expected);
    for (const auto& text : c.include) EXPECT_EQ(isCidr(text), c.expected.front() != "0.0.0.0/0");
  }
}

}  // namespace
}  // namespace veldra
