#include <gtest/gtest.h>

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
  std::vector<Sample> children;
  bool operator==(const Sample&) const = default;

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
  EXPECT_EQ(dumpJson(j).left(20), QByteArray(R"({"name":"a","count":)"));
  EXPECT_EQ(Sample::fromJson(parseJson(dumpJson(j))), s);
}

TEST(Json, StrictReadNamesTheFailingField) {
  struct Case {
    const char* text;
    const char* message;
  };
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
    for (int i = 0; i < keys; ++i) text += "\"k" + std::to_string(i % (keys - 1)) + "\":[" + std::to_string(i) + ",{\"a\":null}],";
    text += "\"k0\":\"last\",\"n\":{\"x\":1e3,\"y\":-2,\"z\":18446744073709551615}}";
    const Json parsed = parseJson(text.data(), text.data() + text.size());
    EXPECT_EQ(parsed.dump(), Json::parse(text).dump()) << keys;
    EXPECT_EQ(parsed.begin().key(), "k0");
  }
  const std::string overflow = R"({"a":1e999})";
  EXPECT_THROW(parseJson(overflow.data(), overflow.data() + overflow.size()), JsonError);
}

TEST(TextForm, MasksSecrets) {
  EXPECT_EQ(TextForm("Auth").field("user", QString("u")).secret("password", QString("p")).str(),
            QString("Auth(user: u, password: ***)"));
  EXPECT_EQ(TextForm("Auth").secret("password", QString()).str(), QString("Auth(password: )"));
}

}  // namespace
}  // namespace veldra
