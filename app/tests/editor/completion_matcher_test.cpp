#include <gtest/gtest.h>

#include "editor/completion_matcher.h"
#include "editor/editor_test_support.h"

namespace veldra {
namespace {

TEST(CompletionScoreTest, PrefixSegmentAndInOrderMatches) {
  struct Case {
    const char* label;
    const char* query;
    std::optional<int> score;
  };
  const Case cases[] = {
      {"port", "port", 3096},               // prefix, exact case
      {"Port", "port", 2996},               // prefix, other case
      {"mixed-port", "port", 1984},         // segment after "-" at 6
      {"redir-port", "port", 1984},
      {"tproxy-port", "port", 1982},
      {"mixed-port", "mp", 990},            // in order only
      {"toLowerCase", "case", 2000 - 7 - 11},  // lower-case letter before an upper-case one
      {"allow-lan", "lan", 2000 - 6 - 9},
      {"JSON", "son", std::nullopt},        // no segment inside "JSON", first letters differ
      {"mixed-port", "xp", std::nullopt},   // first characters differ
      {"mixed-port", "mpx", std::nullopt},  // "x" not after "p"
      {"anything", "", 0},
      {"Größe", "grö", 2995},                 // beyond ASCII: lower-cased as whole texts
      {"ÄpfelBaum", "baum", 2000 - 5 - 9},
      {"ÄpfelBaum", "äbm", 1000 - 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(completionScore(QString::fromUtf8(c.label), QString::fromUtf8(c.query)), c.score)
        << c.label << " / " << c.query;
  }
  EXPECT_FALSE(startsSegment(QStringLiteral("JSON"), 1));
  EXPECT_TRUE(startsSegment(QStringLiteral("a.b"), 2));
  EXPECT_TRUE(startsSegment(QStringLiteral("a_b"), 2));
  EXPECT_FALSE(startsSegment(QStringLiteral("ab"), 0));
}

TEST(RankSuggestionsTest, OrdersByScoreThenArrival) {
  const auto ranked = rankSuggestions(QStringLiteral("port"),
                                      plainSuggestions({"tproxy-port", "mixed-port", "port-x", "redir-port", "mode",
                                                        "Port", "pxoxrxt"}));
  EXPECT_EQ(test::labelsOf(Completion{{}, ranked}),
            (QStringList{"port-x", "Port", "mixed-port", "redir-port", "tproxy-port", "pxoxrxt"}));
}

TEST(RankSuggestionsTest, DuplicatesExactLabelsAndTheCut) {
  // The first suggestion with a label wins, even against a later one with a snippet.
  const std::vector<Suggestion> dup{{"mode", std::nullopt, std::nullopt}, {"mode", QStringLiteral("d"), QStringLiteral("mode: ")}};
  const auto once = rankSuggestions(QStringLiteral("mo"), dup);
  ASSERT_EQ(once.size(), 1u);
  EXPECT_FALSE(once[0].snippet.has_value());

  // A fully typed label is offered only when it completes to a snippet.
  EXPECT_TRUE(rankSuggestions(QStringLiteral("mode"), plainSuggestions({"mode"})).empty());
  const auto withSnippet = rankSuggestions(QStringLiteral("mode"), {{"mode", std::nullopt, QStringLiteral("mode: ")}});
  ASSERT_EQ(withSnippet.size(), 1u);
  EXPECT_EQ(completionScore(QStringLiteral("mode"), QStringLiteral("mode")), 3096);

  QStringList many;
  for (int i = 0; i < 100; ++i) many.push_back(QStringLiteral("key%1").arg(i, 3, 10, QChar(u'0')));
  many.push_back(QStringLiteral("k"));  // the best (shortest) label comes last
  const auto cut = rankSuggestions(QStringLiteral("k"), plainSuggestions(many));
  ASSERT_EQ(cut.size(), static_cast<size_t>(kMaxSuggestions));
  EXPECT_EQ(cut[0].label, "key000");  // "k" itself equals the query and has no snippet
  EXPECT_EQ(cut.back().label, "key059");
}

TEST(CompleteFromTest, EmptyQueryGivesNothing) {
  EXPECT_FALSE(completeFrom(QString(), plainSuggestions({"a"})).has_value());
  const auto c = completeFrom(QStringLiteral("a"), plainSuggestions({"ab", "b"}));
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->prefix, "a");
  EXPECT_EQ(test::labelsOf(c), QStringList{"ab"});
}

TEST(EditorCompletionSourceTest, YamlAndScriptsCompleteOtherLanguagesDoNot) {
  EXPECT_TRUE(editorCompletionSource(Language::yaml, EditorSchema::config).has_value());
  EXPECT_TRUE(editorCompletionSource(Language::javaScript, EditorSchema::config).has_value());
  for (Language l : {Language::json, Language::ini, Language::xml, Language::text}) {
    EXPECT_FALSE(editorCompletionSource(l, EditorSchema::config).has_value());
  }
  const test::CaretDocument doc(QStringLiteral("mo\u2038"));
  const auto yaml = (*editorCompletionSource(Language::yaml, EditorSchema::config))(doc.request());
  EXPECT_EQ(test::labelsOf(yaml).value(0), "mode");
  const auto dnsOnly = (*editorCompletionSource(Language::yaml, EditorSchema::dns))(doc.request());
  EXPECT_FALSE(test::labelsOf(dnsOnly).contains("mode"));
}

}  // namespace
}  // namespace veldra
