/*
 * The line model for YAML is tested from single lines up to a whole profile. YamlLine::parse
 * splits one line into indentation, dash, content, key and value, and those positions are what
 * mappingScope needs to find the path to the enclosing mapping and the sibling keys. Small
 * documents written by hand cover the edge cases. A generated profile then compares every line
 * with the generator's own expectations, and also checks the folds and guides computed by the
 * native text buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/config_generator.h"
#include "editor/yaml_line.h"
#include "editor/editor_test_support.h"
#include "kelvo_api/kelvo_editor.h"

namespace veldra {
namespace {

using test::TextLines;

TEST(YamlLineTest, ParsesIndentationDashKeyAndValue) {
  struct Case {
    const char* text;
    int indent;
    bool item;
    // The column where the content begins, after the dash and its spaces. For "  - name: a" the
    // indent is 2 and the content starts at 4. A lone dash has empty content at column 1, just
    // behind the dash.
    int column;
    const char* content;
    std::optional<QString> key;
    // An empty value and a missing one differ: "dns:" has a key with the value "", while "-" has
    // neither key nor value.
    std::optional<QString> value;
  };
  // A key needs a colon followed by a space or the end of the line, so "k:v" has none. The first
  // such colon outside quotes counts, which makes "a: b: c" the key a with the value "b: c". The
  // value loses a trailing comment and its quotes, while content keeps the text as written.
  const Case cases[] = {
      {"mode: rule", 0, false, 0, "mode: rule", "mode", "rule"},
      {"  dns:", 2, false, 2, "dns:", "dns", ""},
      {"  - name: a", 2, true, 4, "name: a", "name", "a"},
      {"-", 0, true, 1, "", std::nullopt, std::nullopt},
      {"-   DOMAIN,x", 0, true, 4, "DOMAIN,x", std::nullopt, std::nullopt},
      {"-x: 1", 0, false, 0, "-x: 1", "-x", "1"},            // a key that starts with a dash
      {"'a: b c': 'v'", 0, false, 0, "'a: b c': 'v'", "a: b c", "v"},  // quoted key keeps ": "
      {"\"k\":", 0, false, 0, "\"k\":", "k", ""},
      {"a: b: c", 0, false, 0, "a: b: c", "a", "b: c"},     // the shortest key
      {"url: http://x:8080/p", 0, false, 0, "url: http://x:8080/p", "url", "http://x:8080/p"},
      {"k:v", 0, false, 0, "k:v", std::nullopt, std::nullopt},
      {"port: 7890 # the port", 0, false, 0, "port: 7890 # the port", "port", "7890"},
      {"a#b: c", 0, false, 0, "a#b: c", std::nullopt, std::nullopt},
      {"{a: 1}", 0, false, 0, "{a: 1}", std::nullopt, std::nullopt},
      {"- # note", 0, true, 2, "# note", std::nullopt, std::nullopt},
      {"\tkey: v", 0, false, 0, "\tkey: v", std::nullopt, std::nullopt},  // only spaces indent
  };
  for (const Case& c : cases) {
    const auto line = YamlLine::parse(QString::fromUtf8(c.text));
    ASSERT_TRUE(line.has_value()) << c.text;
    EXPECT_EQ(line->indent, c.indent) << c.text;
    EXPECT_EQ(line->isItem, c.item) << c.text;
    EXPECT_EQ(line->contentColumn, c.column) << c.text;
    EXPECT_EQ(line->content, QString::fromUtf8(c.content)) << c.text;
    EXPECT_EQ(line->key, c.key) << c.text;
    EXPECT_EQ(line->value, c.value) << c.text;
  }
  // Blank and comment lines give no result, so callers must check before they use one. A dash
  // followed by a comment is still an item, as the table above shows.
  for (const char* none : {"", "    ", "# comment", "   # indented comment"}) {
    EXPECT_FALSE(YamlLine::parse(QString::fromUtf8(none)).has_value()) << none;
  }
}

TEST(YamlLineTest, UnquoteYaml) {
  // Quotes are removed when the same kind stands at both ends, so a mixed pair and a single quote
  // character stay as they are. A # starts a comment at the beginning or after a space, but not
  // inside a#b. Escapes between double quotes are kept and not decoded.
  const std::pair<const char*, const char*> cases[] = {
      {"  'quoted'  ", "quoted"}, {"\"dq\"", "dq"},     {"'mixed\"", "'mixed\""}, {"plain # note", "plain"},
      {"# only", ""},             {"'", "'"},           {"''", ""},               {"'a #b'", "'a"},
      {"a#b", "a#b"},             {"\"a\\\"\"", "a\\\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(unquoteYaml(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// Builds an expected path from short strings: "[]" stands for a list item and any other string for
// a key. A key that is itself spelled [] cannot be written this way.
std::vector<YamlStep> path(std::initializer_list<const char*> steps) {
  std::vector<YamlStep> out;
  for (const char* s : steps) {
    if (QString::fromUtf8(s) == u"[]") {
      out.push_back(YamlItemStep{});
    } else {
      out.push_back(YamlKeyStep{QString::fromUtf8(s)});
    }
  }
  return out;
}

int leadingSpaces(const QString& text) {
  int n = 0;
  while (n < text.size() && text[n] == u' ') ++n;
  return n;
}

// Asks for the scope of an existing line, with the columns taken from the parsed line itself. The
// line must not be blank or a comment, because the parse result is used right after the check.
// Tests for empty lines call mappingScope directly.
std::optional<YamlMappingScope> scopeAt(const QString& text, int line) {
  const TextLines lines(text);
  const auto l = YamlLine::parse(lines.line(line));
  EXPECT_TRUE(l.has_value());
  return YamlDocumentLines(lines).mappingScope(line, l->contentColumn, l->indent, l->isItem);
}

TEST(YamlMappingScopeTest, PathsAndSiblings) {
  // The numbers at the right are the zero-based line indexes that the scopeAt calls below use, so
  // a line added in the middle shifts the calls after it.
  const QString doc = QStringLiteral(
      "mode: rule\n"                 // 0
      "dns:\n"                       // 1
      "  enable: true\n"             // 2
      "  # note\n"                   // 3
      "  ipv6: false\n"              // 4
      "  fallback-filter:\n"         // 5
      "    geoip: true\n"            // 6
      "  listen: 0.0.0.0:53\n"       // 7
      "proxies:\n"                   // 8
      "  - name: a\n"                // 9
      "    type: vmess\n"            // 10
      "    ws-opts:\n"               // 11
      "      path: /\n"              // 12
      "    port: 1\n"                // 13
      "  - name: b\n"                // 14
      "    type: ss\n"               // 15
      "rules:\n"                     // 16
      "- DOMAIN,a,DIRECT\n"          // 17
      "- - nested\n"                 // 18
      "ntp:\n"                       // 19
      "  enable: true\n"             // 20
      "    server: x\n");            // 21
  auto s = scopeAt(doc, 4);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->path, path({"dns"}));
  EXPECT_EQ(s->siblings.value("enable"), "true");
  EXPECT_EQ(s->siblings.value("listen"), "0.0.0.0:53");
  EXPECT_TRUE(s->siblings.contains("fallback-filter"));
  EXPECT_FALSE(s->siblings.contains("geoip"));  // deeper
  EXPECT_FALSE(s->siblings.contains("mode"));   // another mapping

  s = scopeAt(doc, 12);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->path, path({"proxies", "[]", "ws-opts"}));

  // Inside an item's mapping: the item's keys up to the next item are siblings, above too.
  s = scopeAt(doc, 13);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->path, path({"proxies", "[]"}));
  EXPECT_EQ(s->siblings.value("type"), "vmess");
  EXPECT_EQ(s->siblings.value("name"), "a");
  EXPECT_FALSE(s->siblings.contains("port"));  // the caret line itself

  // On a dash line: only the keys below, up to the next item.
  s = scopeAt(doc, 14);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->path, path({"proxies", "[]"}));
  EXPECT_EQ(s->siblings.value("type"), "ss");
  // The name on the dash line is the caret's own key and does not count, and neither do the keys
  // of the item above. That leaves type.
  EXPECT_EQ(s->siblings.size(), 1);

  s = scopeAt(doc, 17);
  ASSERT_TRUE(s);
  // The dash stands in the same column as the key rules. YAML allows this, so an item at equal
  // indentation still belongs to the key above it.
  EXPECT_EQ(s->path, path({"rules", "[]"}));
  s = scopeAt(doc, 18);  // "- - nested": an item of an item
  ASSERT_TRUE(s);
  // The position asked for is the content of the outer dash, so the path has one item step and not
  // two.
  EXPECT_EQ(s->path, path({"rules", "[]"}));

  // Below a key that has a value: no place.
  EXPECT_FALSE(scopeAt(doc, 21).has_value());

  // A list at the document root starts with an item step.
  s = scopeAt(QStringLiteral("- DOMAIN,a\n- MATCH,x"), 1);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->path, path({"[]"}));
  s = scopeAt(QStringLiteral("- a:\n    - b"), 1);
  ASSERT_TRUE(s);
  // The key a stands at column 2 behind its dash and the inner dash at column 4, so the path goes
  // through the outer item, the key, and then the inner item.
  EXPECT_EQ(s->path, path({"[]", "a", "[]"}));
}

TEST(YamlMappingScopeTest, ACaretOnAnEmptyOrPartLine) {
  const TextLines lines(QStringLiteral("dns:\n  enable: true\n  \n  ipv6: true\nmode: rule"));
  const auto s = YamlDocumentLines(lines).mappingScope(2, 2, 2, false);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->path, path({"dns"}));
  // The two keys are enable above the caret and ipv6 below it. The search ends at mode, which is
  // back at column 0.
  EXPECT_EQ(s->siblings.keys().size(), 2);
  const auto top = YamlDocumentLines(lines).mappingScope(2, 0, 0, false);
  ASSERT_TRUE(top);
  EXPECT_TRUE(top->path.empty());
  EXPECT_EQ(top->siblings.value("mode"), "rule");
  EXPECT_TRUE(top->siblings.contains("dns"));
}

// A generated profile of 5,000 lines: every line, the path of every key line and every fold.
TEST(YamlLineModelTest, ARealisticFiveThousandLineProfile) {
  // The generator supplies the text together with the expected parse result and path of its lines
  // and the expected folds, so nothing has to be counted by hand here.
  const test::GeneratedConfig config = test::generateConfig(5000);
  ASSERT_GE(config.lines.size(), 4990u);
  ASSERT_LE(config.lines.size(), 5010u);
  const QString text = config.text();
  const TextLines lines(text);
  const YamlDocumentLines doc(lines);
  int keys = 0, items = 0, checkedScopes = 0;
  for (size_t i = 0; i < config.lines.size(); ++i) {
    const auto& expected = config.lines[i];
    const auto parsed = YamlLine::parse(lines.line(static_cast<int>(i)));
    // Both sides are optionals, so lines without a parse result are compared too before the loop
    // skips them.
    ASSERT_EQ(parsed, expected.parsed) << "line " << i << ": " << expected.text.toStdString();
    if (!parsed) continue;
    keys += parsed->key.has_value();
    items += parsed->isItem;
    // Lines deep in the long lists walk far up; every 5th line keeps the test quick.
    if (i % 5 == 0 || !parsed->isItem) {
      const auto scope = doc.mappingScope(static_cast<int>(i), parsed->contentColumn, parsed->indent, parsed->isItem);
      ASSERT_TRUE(scope.has_value()) << "line " << i;
      ASSERT_EQ(scope->path, expected.path) << "line " << i << ": " << expected.text.toStdString();
      ++checkedScopes;
    }
  }
  // These lower bounds keep the loop meaningful: a profile with few keys or items would pass the
  // comparisons above without testing much.
  EXPECT_GT(keys, 2500);
  EXPECT_GT(items, 1000);
  EXPECT_GT(checkedScopes, 2000);

  // Folding ranges from the editor's text buffer.
  test::ensureKelvo();
  // The rope lives in the native library, which is why ensureKelvo has to run before it is
  // created.
  kelvo::RopeBridge rope = kelvo::RopeBridge::create(text);
  const auto folds = test::runSync(kelvo::foldsComputeAll(rope, 2));
  auto expectedFolds = config.folds;
  // The folds are compared index by index below, so the expected ones are put in ascending order
  // first.
  std::sort(expectedFolds.begin(), expectedFolds.end());
  // Equal sizes are asserted before the loop, which uses one index for both lists.
  ASSERT_EQ(folds.size(), expectedFolds.size());
  for (size_t i = 0; i < folds.size(); ++i) {
    EXPECT_EQ(folds[i].startLine, expectedFolds[i].first);
    EXPECT_EQ(folds[i].endLine, expectedFolds[i].second);
  }
  // The guides of a view deep in the proxies: its enclosing blocks and the blocks in view.
  const int first = static_cast<int>(config.lines.size()) / 3;
  const int last = first + 40;
  std::vector<kelvo::GuideBlock> want;
  for (const auto& [start, end] : expectedFolds) {
    const int indent = leadingSpaces(lines.line(start));
    // A fold names its last line, while a guide block ends one line after it, hence end + 1. With
    // first at 100, a fold from 80 to 99 is left out and one from 80 to 100 is kept. An indent of
    // 4 gives the level 2.
    if (end + 1 > first && start <= last) want.push_back({start, end + 1, indent / 2, indent});
  }
  EXPECT_EQ(kelvo::guidesComputeViewport(rope, first, last, 2), want);
  // The rope is released by hand, after the guides as its last use.
  rope.dispose();
}

}  // namespace
}  // namespace veldra
