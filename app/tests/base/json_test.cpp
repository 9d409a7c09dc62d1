/*
 * Holds the JSON layer to two standards: typed reads that name the failing field, and a parser
 * whose trees and errors equal those of nlohmann::json. Sample exercises the typed reads and
 * writes, including recursion through its children. For the parser, ourReading and libraryReading
 * turn the same text into comparable strings, with typedForm keeping number types visible, so one
 * equality check covers both success and failure. The nesting limit is the exception, where the
 * parser reports an error of its own.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include "base/json.h"
#include "base/text_form.h"
#include "base/log_level.h"

namespace veldra {
namespace {

struct Sample {
  QString name;
  int count = 0;
  std::optional<QString> note;
  LogLevel level = LogLevel::info;
  // A vector of the type being defined is allowed because its element type may be incomplete here.
  // It gives the tests nested records, and with them error paths such as children[1].name.
  std::vector<Sample> children;
  bool operator==(const Sample&) const = default;

  // Only name is required. A missing count, level or children falls back to a default, so a
  // failure there means the key was present with an unusable value.
  static Sample fromJson(const Json& j) {
    JsonIn in(j);
    Sample s;
    s.name = in.req<QString>("name");
    s.count = in.opt<int>("count", 0);
    s.note = in.maybe<QString>("note");
    s.level = in.opt<LogLevel>("level", LogLevel::info);
    s.children = in.opt<std::vector<Sample>>("children");
    return s;
  }
  Json toJson() const {
    Json j = Json::object();
    j["name"] = name;
    j["count"] = count;
    j["note"] = toJsonValue(note);
    j["level"] = toJsonValue(level);
    j["children"] = toJsonValue(children);
    return j;
  }
  QString toString() const { return TextForm("Sample").field("name", name).field("count", count).str(); }
};

TEST(Json, RecordRoundTripKeepsMemberOrder) {
  Sample s{"a", 3, "n", LogLevel::warning, {Sample{"b"}}};
  const Json j = s.toJson();
  // The first 20 bytes cover the first member and the second key, enough to show insertion order;
  // sorted keys would begin with children.
  EXPECT_EQ(dumpJson(j).left(20), QByteArray(R"({"name":"a","count":)"));
  // The child has no note, so the round trip also covers an empty optional and the defaulted
  // fields.
  EXPECT_EQ(Sample::fromJson(parseJson(dumpJson(j))), s);
}

TEST(Json, StrictReadNamesTheFailingField) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each message starts with the path to the bad value, except for the last case, where the root
  // itself has the wrong type and there is no path. A count of 1.0 is refused although its value
  // is whole, because the check goes by the number's type.
  const Case cases[] = {
      {R"({"count":1})", "name: missing required key"},
      {R"({"name":"a","count":1.0})", "count: expected an integer, found number"},
      {R"({"name":"a","children":[{"name":"b"},{"name":7}]})", "children[1].name: expected a string, found integer"},
      {R"({"name":"a","level":"loud"})",
       "level: `loud` is not one of the supported values: debug, info, warning, error, silent"},
      {R"([1])", "expected an object, found list"},
  };
  for (const auto& c : cases) {
    try {
      Sample::fromJson(parseJson(QByteArray(c.text)));
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const JsonError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
}

TEST(Json, MalformedTextFails) { EXPECT_THROW(parseJson(QByteArray("{")), JsonError); }

// Objects of many keys are read through a hash; the tree must be the library's own, a repeated
// key keeping its first place and its last value, in small and large objects alike.
TEST(Json, ParsedTreeIsTheLibrarysOwn) {
  for (const int keys : {3, 40, 3000}) {
    std::string text = "{";
    // The modulo makes the last generated key repeat k0: with 3 keys the names are k0, k1, k0. The
    // closing text sets k0 once more, so it must stay first in the tree and end up holding "last".
    for (int i = 0; i < keys; ++i) text += "\"k" + std::to_string(i % (keys - 1)) + "\":[" + std::to_string(i) + ",{\"a\":null}],";
    text += "\"k0\":\"last\",\"n\":{\"x\":1e3,\"y\":-2,\"z\":18446744073709551615}}";
    const Json parsed = parseJson(text.data(), text.data() + text.size());
    EXPECT_EQ(parsed.dump(), Json::parse(text).dump()) << keys;
    EXPECT_EQ(parsed.begin().key(), "k0");
  }
  // 1e999 is too large for a double, and the read must fail instead of storing infinity.
  const std::string overflow = R"({"a":1e999})";
  EXPECT_THROW(parseJson(overflow.data(), overflow.data() + overflow.size()), JsonError);
}

// A key is held in place up to 15 bytes and on the heap beyond. Around that edge, and with a NUL
// or multi-byte text inside, keys read (both parsers), find, copy, move, order and write as the
// library's std::string keys do.
TEST(Json, KeysBehaveAsTheirTexts) {
  // The lengths 14, 15, 16 and 100 straddle the in-place limit. The multi-byte key is five
  // characters of three bytes, exactly 15. Keys holding a NUL are built with an explicit length,
  // since a plain literal would end at the NUL.
  const std::vector<std::string> keys = {"", "a", std::string(14, 'k'), std::string(15, 'l'), std::string(16, 'm'),
                                         std::string(100, 'n'), std::string("a\0b", 3), std::string("x\0", 2) + std::string(14, 'y'),
                                         "\xe5\x90\x8d\xe5\x89\x8d\xe3\x81\xae\xe9\x95\xb7\xe3\x81\x84"};
  // ordered_json keeps insertion order with std::string keys, which makes its dump a direct
  // reference for built.
  nlohmann::ordered_json reference = nlohmann::ordered_json::object();
  Json built = Json::object();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    reference[keys[i]] = i;
    built[keys[i]] = i;
  }
  const std::string text = reference.dump();
  EXPECT_EQ(built.dump(), text);
  // Without and with a "-0", which sends the read the library's way.
  for (const std::string& doc : {text, text.substr(0, text.size() - 1) + ",\"z\":-0}"}) {
    Json parsed = parseJson(doc.data(), doc.data() + doc.size());
    EXPECT_EQ(parsed.dump(), nlohmann::ordered_json::parse(doc).dump());
    const Json copy = parsed;
    const Json moved = std::move(parsed);
    EXPECT_EQ(copy, moved);
    std::size_t i = 0;
    // Bounded by keys.size() and not by end(), because the second document carries an extra "z"
    // member that has no entry in keys.
    for (auto it = copy.begin(); i < keys.size(); ++it, ++i) {
      EXPECT_EQ(it.key(), keys[i]) << i;
      EXPECT_EQ(std::string(it.key()), keys[i]) << i;
      EXPECT_EQ(it.key().size(), keys[i].size()) << i;
      // The terminator must sit at index size() even when the key contains an earlier NUL, so
      // size() and not the first NUL marks the end.
      EXPECT_EQ(it.key().c_str()[keys[i].size()], '\0') << i;
      EXPECT_EQ(copy.at(keys[i]), i) << i;
      EXPECT_EQ(moved.find(std::string_view(keys[i])).key(), keys[i]) << i;
    }
  }
  for (const auto& a : keys) {
    // Pairs every key with every key, itself included, so equality and byte order are checked in
    // both directions and across the in-place and heap forms.
    for (const auto& b : keys) {
      EXPECT_EQ(JsonKey(a) == JsonKey(b), a == b);
      EXPECT_EQ(JsonKey(a) < JsonKey(b), a < b) << a << " " << b;
    }
  }
  // Starts from the 100-byte heap key and assigns it to itself, which must not free the text
  // before copying it. The next assignments go from heap to heap (16 bytes) and from heap to in
  // place (1 byte).
  JsonKey key(keys[5]);
  JsonKey& self = key;
  key = self;
  key = JsonKey(keys[4]);
  EXPECT_EQ(key, keys[4]);
  key = JsonKey(keys[1]);
  EXPECT_EQ(key, keys[1]);
  // The hash has to match that of the plain text, or a hash table keyed by JsonKey could not be
  // searched by string_view.
  EXPECT_EQ(std::hash<JsonKey>{}(key), std::hash<std::string_view>{}(keys[1]));
}

// The tree with every number's type spelled out: "0" and "-0" dump alike but type apart.
std::string typedForm(const Json& j) {
  // Prefixes numbers with u, i or f according to their stored type. For example, [1,-0 ] becomes
  // "[u1,i0,]", where a plain dump would print [1,0] and hide the signed zero.
  switch (j.type()) {
    case Json::value_t::array: {
      std::string out = "[";
      for (const auto& item : j) out += typedForm(item) + ",";
      return out + "]";
    }
    case Json::value_t::object: {
      std::string out = "{";
      // The key goes through Json to be quoted and escaped, so a key containing quotes or colons
      // cannot be confused with the structure around it.
      for (const auto& [key, value] : j.items()) out += Json(key).dump() + ":" + typedForm(value) + ",";
      return out + "}";
    }
    case Json::value_t::number_unsigned: return "u" + j.dump();
    case Json::value_t::number_integer: return "i" + j.dump();
    case Json::value_t::number_float: return "f" + j.dump();
    // Strings, booleans and null land here. The replace handler writes U+FFFD for invalid UTF-8,
    // where the default handler would throw.
    default: return j.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

// What the library's own parser makes of the text: the typed tree, or its error as a JsonError
// words it (through QString, so a bad byte it quotes shows as U+FFFD).
std::string libraryReading(const std::string& text) {
  try {
    return typedForm(Json::parse(text));
  } catch (const Json::exception& e) {
    return "error: " + QString::fromUtf8(e.what()).toStdString();
  }
}

// Uses the same "error: " prefix as libraryReading so that the messages compare directly. Only
// JsonError is caught; an exception of another type escapes and fails the test.
std::string ourReading(const std::string& text) {
  try {
    return typedForm(parseJson(text.data(), text.data() + text.size()));
  } catch (const JsonError& e) {
    return std::string("error: ") + e.what();
  }
}

// The parser reads through simdjson where it can; whatever it is given, the tree (numbers'
// types included) or the error, with its position, is the library's own.
TEST(Json, ReadsAsTheLibraryDoes) {
  // The groups are signed zeros, 64-bit integer edges, double limits, escapes and surrogates,
  // invalid UTF-8, whitespace and byte order marks, embedded NULs, syntax errors and repeated
  // keys. 18446744073709551615 is the largest unsigned value; one more is read as a float. Texts
  // with a NUL need their explicit lengths to reach the parser whole.
  const std::vector<std::string> cases = {
      "0", "-0", "[-0]", "{\"a\":-0}", "[1,-0 ]", "-0.0", "-0e0", "[\"x-0\",0]", "\"-0\"", "[\"a\", -0]",
      "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
      "18446744073709551615", "18446744073709551616", "123456789012345678901234567890", "-123456789012345678901",
      "0.1", "1e-400", "4.9e-324", "2.2250738585072011e-308", "1.7976931348623157e308", "1e999", "-1e999",
      "1E+2", "1.5e-7", "100000000000000000000000.5",
      "\"\\u0000a\"", "\"\\ud83d\\ude00\"", "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800x\"", "\"\\u00e9\\/\\b\\f\\n\\r\\t\"",
      "\"\xff\"", "\"\xc0\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xe2\x82\"", "\"\x01\"", "\"a\tb\"",
      "\"\xf0\x9f\x98\x80 \xc3\xa9\"", "[1]\xc3\xa9", "\xef\xbb\xbf{}", "\xef\xbb{}",
      " \t\n\r[1] \n", "", "   ", "[1] x", "[1][2]", std::string("[1]\0", 4), std::string("[\"a\0b\"]", 7),
      "{", "[1,]", "{\"a\" 1}", "{\"a\":1,}", "01", "1.", "-", ".5", "+1", "tru", "nul", "[1 2]", "{1:2}", "'a'",
      "[true,false,null]", "{\"a\":{},\"b\":[],\"c\":[{}]}",
      "{\"k\":1,\"k\":2,\"j\":3,\"k\":{\"x\":4}}", "{\"\":1,\"\":2}",
  };
  for (const auto& text : cases) EXPECT_EQ(ourReading(text), libraryReading(text)) << text;

  std::string wide = "{";
  // A hundred members share 37 names, so k0 is written by 0, 37 and 74 and must keep the 74 in its
  // first position.
  for (int i = 0; i < 100; ++i) wide += "\"k" + std::to_string(i % 37) + "\":" + std::to_string(i) + ",";
  wide += "\"last\":-0}";
  EXPECT_EQ(ourReading(wide), libraryReading(wide));
  // Turns the final "-0}" into "-1}", so the same wide object is read both with and without a
  // negative zero.
  wide.replace(wide.size() - 3, 2, "-1");
  EXPECT_EQ(ourReading(wide), libraryReading(wide));
}

TEST(Json, ReadsTheFuzzSeedsAsTheLibraryDoes) {
  int seeds = 0;
  QDirIterator it(QStringLiteral(VELDRA_SOURCE_DIR "/fuzz/corpus"), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray bytes = file.readAll();
    // The length is passed explicitly so that seeds containing NUL bytes are compared in full.
    const std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    EXPECT_EQ(ourReading(text), libraryReading(text)) << file.fileName().toStdString();
    ++seeds;
  }
  // A missing or empty directory would run the loop zero times and pass without checking anything.
  EXPECT_GT(seeds, 0);
}

TEST(Json, NestingLimitHolds) {
  const auto nested = [](int depth, const std::string& tail) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']') + tail;
  };
  EXPECT_EQ(ourReading(nested(kMaxNestingDepth, "")), libraryReading(nested(kMaxNestingDepth, "")));
  const std::string tooDeep = "error: lists and objects nest deeper than 256 levels";
  EXPECT_EQ(ourReading(nested(kMaxNestingDepth + 1, "")), tooDeep);
  // The trailing x is a syntax error too, but the depth error must win over it.
  EXPECT_EQ(ourReading(nested(kMaxNestingDepth + 1, "x")), tooDeep);
  // The surrounding object counts as one level, so 255 lists inside it reach the limit of 256
  // exactly, and one more list exceeds it. The tail closes the object.
  EXPECT_EQ(ourReading("{\"a\":" + nested(kMaxNestingDepth - 1, "}")), libraryReading("{\"a\":" + nested(kMaxNestingDepth - 1, "}")));
  EXPECT_EQ(ourReading("{\"a\":" + nested(kMaxNestingDepth, "}")), tooDeep);
}

TEST(TextForm, MasksSecrets) {
  // A set secret shows as asterisks and an empty one as nothing, so the text tells whether a value
  // exists without revealing it.
  EXPECT_EQ(TextForm("Auth").field("user", QString("u")).secret("password", QString("p")).str(),
            QString("Auth(user: u, password: ***)"));
  EXPECT_EQ(TextForm("Auth").secret("password", QString()).str(), QString("Auth(password: )"));
}

}  // namespace
}  // namespace veldra
