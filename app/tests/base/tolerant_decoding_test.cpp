#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "base/json.h"
#include "base/tolerant_decoding.h"
#include "support/test_support.h"

namespace veldra {
namespace {

struct Item {
  QString name;
  int weight = 1;
  bool operator==(const Item&) const = default;
  static Item fromJson(const Json& j) {
    JsonIn in(j);
    Item i;
    i.name = in.opt<QString>("name", "");
    i.weight = in.opt<int>("weight", 1);
    return i;
  }
  Json toJson() const { return Json{{"name", name}, {"weight", weight}}; }
};

struct Inner {
  bool flag = false;
  int level = 0;
  bool operator==(const Inner&) const = default;
  static Inner fromJson(const Json& j) {
    JsonIn in(j);
    return Inner{in.opt<bool>("flag", false), in.opt<int>("level", 0)};
  }
};

struct Settings {
  int count = 0;
  QString title = "t";
  std::vector<QString> tags;
  std::vector<Item> items;
  Inner inner;
  bool operator==(const Settings&) const = default;
  static Settings fromJson(const Json& j) {
    JsonIn in(j);
    Settings s;
    s.count = in.opt<int>("count", 0);
    s.title = in.opt<QString>("title", "t");
    s.tags = in.opt<std::vector<QString>>("tags", {});
    s.items = in.opt<std::vector<Item>>("items", {});
    // Reads its own part tolerantly, as the sections of the settings document do.
    if (const Json* inner = in.find("inner")) s.inner = decodeSalvaging("inner", *inner, Inner::fromJson);
    return s;
  }
};

struct Required {
  QString id;
  static Required fromJson(const Json& j) { return Required{JsonIn(j).req<QString>("id")}; }
};

QStringList warnings(const test::LogCapture& log) { return log.lines(LogLevel::warning); }

TEST(DecodeSalvaging, UndamagedObjectDecodesOnceWithoutALogLine) {
  test::LogCapture log;
  const Json json = Json::parse(R"({"count":3,"title":"x","tags":["a"],"items":[{"name":"n","weight":2}]})");
  const auto s = decodeSalvaging("settings", json, Settings::fromJson);
  EXPECT_EQ(s, Settings::fromJson(json));
  EXPECT_TRUE(warnings(log).isEmpty());
}

TEST(DecodeSalvaging, DropsOnlyTheDamagedValuesAndNamesTheirPaths) {
  const struct {
    const char* json;
    Settings expected;
    QString paths;
  } cases[] = {
      {R"({"count":"seven","title":"x"})", Settings{0, "x"}, "count"},
      {R"({"tags":["a","b",3,"d","e"],"count":2})", Settings{2, "t", {"a", "b", "d", "e"}}, "tags[2]"},
      {R"({"items":[{"name":"a","weight":"heavy"},{"name":"b"}]})", Settings{0, "t", {}, {{"a", 1}, {"b", 1}}},
       "items[0].weight"},
      {R"({"count":1.5,"title":7,"tags":{}})", Settings{}, "count, title, tags"},
  };
  for (const auto& c : cases) {
    test::LogCapture log;
    EXPECT_EQ(decodeSalvaging("test settings", Json::parse(c.json), Settings::fromJson), c.expected) << c.json;
    const auto lines = warnings(log);
    ASSERT_EQ(lines.size(), 1) << c.json;
    EXPECT_TRUE(lines[0].startsWith("[APP] Discarded damaged test settings values " + c.paths + ": ")) << lines[0].toStdString();
  }
}

TEST(DecodeSalvaging, LogTextCarriesTheFirstFailure) {
  test::LogCapture log;
  decodeSalvaging("config", Json::parse(R"({"count":"x"})"), Settings::fromJson);
  EXPECT_EQ(warnings(log),
            QStringList({"[APP] Discarded damaged config values count: count: expected an integer, found string"}));
}

TEST(DecodeSalvaging, NestedSalvagesStayQuietWhileProbed) {
  test::LogCapture log;
  const auto s = decodeSalvaging("outer", Json::parse(R"({"count":"x","inner":{"flag":"yes","level":4}})"),
                                 Settings::fromJson);
  EXPECT_EQ(s.inner, (Inner{false, 4}));
  const auto lines = warnings(log);
  // The outer failure comes before the inner part is read; every later decode of the inner
  // part runs inside the outer salvage and logs nothing.
  ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
  EXPECT_TRUE(lines[0].startsWith("[APP] Discarded damaged outer values count: "));

  test::LogCapture alone;
  decodeSalvaging("outer", Json::parse(R"({"inner":{"flag":"yes"}})"), Settings::fromJson);
  EXPECT_EQ(warnings(alone).size(), 1);  // not probed: the inner salvage logs itself
  EXPECT_TRUE(warnings(alone)[0].startsWith("[APP] Discarded damaged inner values flag: "));
  EXPECT_EQ(tolerant::probingDepth(), 0);
}

TEST(DecodeSalvaging, FailsOnlyWhenNothingCanBeKeptAndTheEmptyObjectFails) {
  test::LogCapture log;
  EXPECT_THROW(decodeSalvaging("profile", Json::parse(R"({"id":5})"), Required::fromJson), JsonError);
  EXPECT_EQ(warnings(log).size(), 1);
  EXPECT_EQ(tolerant::probingDepth(), 0);
  EXPECT_EQ(decodeSalvaging("profile", Json::parse(R"({"id":"a","x":1})"), Required::fromJson).id, "a");
}

// A map of many widths with scattered damaged ones. Every probe used to decode the whole
// document rebuilt so far, so the values decoded grew with the square of the entries. Now
// entries are probed apart, and a value dropped whole gets one probe beside the entries kept
// before it: about the document once, and once more per dropped value.
TEST(DecodeSalvaging, ScatteredDamageCostsAboutTheDocumentNotItsSquare) {
  constexpr int kEntries = 4000;
  Json widths = Json::object();
  QStringList damaged;
  for (int i = 0; i < kEntries; ++i) {
    const std::string key = "c" + std::to_string(i);
    if (i % 97 == 13) {
      widths.get_ref<Json::object_t&>().emplace_back(key, "wide");
      damaged << "widths." + QString::fromStdString(key);
    } else {
      widths.get_ref<Json::object_t&>().emplace_back(key, i);
    }
  }
  std::size_t decoded = 0;
  const auto decode = [&decoded](const Json& j) {
    std::vector<std::pair<std::string, int>> out;
    if (const Json* w = JsonIn(j).find("widths")) {
      decoded += w->size();
      for (const auto& [k, v] : w->items()) out.emplace_back(k, JsonValue<int>::read(v));
    }
    return out;
  };
  test::LogCapture log;
  const auto kept = decodeSalvaging("table settings", Json{{"widths", widths}}, decode);
  EXPECT_EQ(kept.size(), static_cast<std::size_t>(kEntries - damaged.size()));
  EXPECT_TRUE(std::none_of(kept.begin(), kept.end(), [](const auto& e) { return e.second % 97 == 13; }));
  EXPECT_LT(decoded, std::size_t{20} * kEntries + static_cast<std::size_t>(damaged.size()) * kEntries);
  ASSERT_EQ(warnings(log).size(), 1);
  EXPECT_TRUE(warnings(log)[0].startsWith("[APP] Discarded damaged table settings values " + damaged.join(", ") + ": "));
}

// Probing entries apart from their siblings is only a shortcut: where the entries hold
// together (here "x" and "y" exclude each other), the result is the one of probing each entry
// inside the document rebuilt so far.
TEST(DecodeSalvaging, EntriesThatHoldTogetherAreProbedInTheirDocument) {
  const auto decode = [](const Json& j) {
    JsonIn in(j);
    if (in.find("x") && in.find("y")) throw JsonError("y", "not beside x");
    return std::make_tuple(in.opt<int>("x", 0), in.opt<int>("y", 0), in.opt<int>("z", 0));
  };
  test::LogCapture log;
  EXPECT_EQ(decodeSalvaging("pair", Json::parse(R"({"x":1,"y":2,"z":"bad"})"), decode), std::make_tuple(1, 0, 0));
  ASSERT_EQ(warnings(log).size(), 1);
  EXPECT_TRUE(warnings(log)[0].startsWith("[APP] Discarded damaged pair values y, z: "));
  // A required value makes the empty object fail: its siblings are probed beside it.
  EXPECT_EQ(decodeSalvaging("profile", Json::parse(R"({"id":"a","y":"b","n":"bad"})"), [](const Json& j) {
              JsonIn in(j);
              in.opt<int>("n", 0);
              return std::make_pair(in.req<QString>("id"), in.opt<QString>("y", ""));
            }),
            std::make_pair(QStringLiteral("a"), QStringLiteral("b")));
}

// A value allowed only beside an earlier sibling ("b" needs "a") is kept: it is probed in the
// document rebuilt so far, not on its own.
TEST(DecodeSalvaging, AValueAllowedOnlyBesideAnEarlierSiblingIsKept) {
  const auto decode = [](const Json& j) {
    JsonIn in(j);
    if (in.find("b") && !in.find("a")) throw JsonError("b", "needs a");
    return std::make_tuple(in.opt<int>("a", 0), in.opt<int>("b", 0), in.opt<int>("c", 0));
  };
  test::LogCapture log;
  EXPECT_EQ(decodeSalvaging("probe", Json::parse(R"({"a":1,"b":2,"c":"bad"})"), decode), std::make_tuple(1, 2, 0));
  ASSERT_EQ(warnings(log).size(), 1);
  EXPECT_TRUE(warnings(log)[0].startsWith("[APP] Discarded damaged probe values c: ")) << warnings(log)[0].toStdString();
  // Later entries are not part of an earlier one's test: "b" before "a" goes.
  EXPECT_EQ(decodeSalvaging("probe", Json::parse(R"({"b":2,"a":1,"c":"bad"})"), decode), std::make_tuple(1, 0, 0));
}

TEST(DecodeOrRestoreDefault, FallsBackWithOneLogLine) {
  test::LogCapture log;
  const int value = decodeOrRestoreDefault("string map", []() -> int { throw JsonError("k", "bad"); },
                                           [] { return 42; });
  EXPECT_EQ(value, 42);
  EXPECT_EQ(warnings(log), QStringList({"[APP] Discarded damaged string map and restored defaults: k: bad"}));
  EXPECT_EQ(decodeOrRestoreDefault("string map", [] { return 1; }, [] { return 2; }), 1);
  EXPECT_EQ(warnings(log).size(), 1);
}

}  // namespace
}  // namespace veldra
