/*
 * Checks how icon set text is parsed, labelled, stored and searched by name. Parsing failures are
 * compared by message, good input by the icons left after filtering. The search cases follow the
 * two-step path: scoring names against a query, then ranking the scored icons into a short list
 * with one entry per URL.
 */
#include <gtest/gtest.h>

#include "models/icon_set.h"

namespace veldra {
namespace {

// Returns the message of an IconSetFormatError, or an empty string when parsing succeeds. Another
// exception type escapes and fails the calling test.
QString formatError(const QString& text) {
  try {
    parseIconSet(text);
  } catch (const IconSetFormatError& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

TEST(IconSet, ParsesTheFileFormat) {
  EXPECT_EQ(formatError("[]"), "Not an icon set");
  EXPECT_EQ(formatError(R"({"icons":{}})"), "Not an icon set");
  // A list whose only entry is rejected for its scheme gives a different message from a missing or
  // non-array list.
  EXPECT_EQ(formatError(R"({"icons":[{"url":"ftp://x.org/a.png"}]})"), "An icon set without icons");
  EXPECT_FALSE(formatError("{not json").isEmpty());

  // Three of seven entries survive. A missing or blank name falls back to the last part of the
  // URL, and the first entry wins when a URL repeats, so "Dup" vanishes. The scheme matches in any
  // case, yet the URL keeps its spelling.
  const auto set = parseIconSet(R"({
    "name": "  Flags ",
    "icons": [
      {"url": "HTTPS://cdn.example.com/flags/de.png"},
      {"name": "   ", "url": "https://cdn.example.com/flags/fr.png"},
      {"name": " Dup ", "url": "HTTPS://cdn.example.com/flags/de.png"},
      {"name": "nohost", "url": "/flags/x.png"},
      {"name": "num", "url": 5},
      7,
      {"name": " Hong Kong ", "url": "http://cdn.example.com/hk.svg"}
    ]})");
  EXPECT_EQ(set.name, "Flags");
  ASSERT_EQ(set.icons.size(), 3u);
  EXPECT_EQ(set.icons[0], IconSetIcon("de.png", "HTTPS://cdn.example.com/flags/de.png"));
  EXPECT_EQ(set.icons[1].name, "fr.png");
  EXPECT_EQ(set.icons[2].name, "Hong Kong");
  EXPECT_EQ(parseIconSet(R"({"name":3,"icons":[{"url":"https://a.org/x.png"}]})").name, "");
}

TEST(IconSet, LabelsCoverAndStoredForm) {
  EXPECT_EQ(IconSetIcon("us_east_1.svg", "u").label(), "us east 1");
  EXPECT_EQ(IconSetIcon(".hidden", "u").label(), ".hidden");
  IconSet set{5, "n", "https://s", {{"a.png", "https://a"}, {"b.png", "https://b"}}, std::nullopt, 2};
  EXPECT_EQ(set.cover(), "https://a");
  EXPECT_EQ(IconSet{}.cover(), "");
  EXPECT_EQ(set.updatingKey(), "icon_set_5");
  EXPECT_EQ(iconsFromJsonText(iconsToJsonText(set.icons)), set.icons);
  EXPECT_THROW(iconsFromJsonText(R"([{"name":"a"}])"), JsonError);
  EXPECT_THROW(iconsFromJsonText(R"({"name":"a"})"), JsonError);
}

TEST(IconSet, ScoresAndRanksByName) {
  const std::vector<QString> names{"hknodes.png", "hk.png", "nodes.png", "hknodesbackup.png", "other.png", ".png"};
  // The query reduces to "hknodes", and each result holds index, name length and score. Equality
  // scores 3, a name inside the query 2 (nodes), the query inside a name 1 (hknodesbackup). "hk"
  // also lies inside the query but is too short to count.
  EXPECT_EQ(matchIconNames(names, "HK Nodes"),
            (std::vector<IconNameMatch>{{0, 7, 3}, {2, 5, 2}, {3, 13, 1}}));
  EXPECT_EQ(matchIconNames({"hk.png", "hkx.png"}, "H-K"), (std::vector<IconNameMatch>{{0, 2, 3}}));
  EXPECT_TRUE(matchIconNames(names, "!!").empty());

  // Duplicates go before sorting: "dup" shares u2 with the earlier "a4" and is dropped despite its
  // better score. Then score decides, and the shorter length breaks the tie between a4 and a5.
  std::vector<IconMatch> records{{{"a5", "u1"}, 5, 2}, {{"a4", "u2"}, 4, 2}, {{"top", "u3"}, 9, 3}, {{"dup", "u2"}, 1, 3}};
  const auto ranked = rankIconMatches(records);
  ASSERT_EQ(ranked.size(), 3u);
  EXPECT_EQ(ranked[0].name, "top");
  EXPECT_EQ(ranked[1].name, "a4");
  EXPECT_EQ(ranked[2].name, "a5");

  std::vector<IconSetIcon> many;
  for (int i = 0; i < 30; ++i) many.push_back({QString("hk%1.png").arg(i), QString("https://x/%1").arg(i)});
  EXPECT_EQ(rankIconMatches(scoreFor(many, "hk")).size(), 0u);  // "hk" is shorter than 3: equality only
  // hk1 and hk10 to hk19 make 11 matches.
  EXPECT_EQ(rankIconMatches(scoreFor(many, "hk1")).size(), 11u);
  for (auto& icon : many) icon.name = "hkg" + icon.name;
  // All 30 names now contain the query, so 24 is the cap on the ranked list.
  EXPECT_EQ(rankIconMatches(scoreFor(many, "hkg")).size(), 24u);
}

}  // namespace
}  // namespace veldra
