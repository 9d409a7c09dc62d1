// Highlighting: the scope of chosen tokens per language, states carried across lines, and
// incremental work after edits.

#include <gtest/gtest.h>

#include "orvia_ui/codeedit/syntax_highlight.h"
#include "orvia_ui/codeedit/text_store.h"

namespace orvia {
namespace {

// The scope at each column of `probe` in the last of `lines`, highlighted in order.
QString scopeAt(CodeLanguage language, const QStringList& lines, const QString& probe) {
  // The first line starts from state 0. Each later line starts from the state the line before
  // returned, which is how a comment or string opened earlier reaches the probed line.
  int state = 0;
  std::vector<HighlightSpan> spans;
  for (const QString& line : lines) {
    // Spans belong to one line, so they are dropped before the next; after the loop those of the
    // last line remain, the one the probe is looked up in.
    spans.clear();
    state = highlightLine(language, line, state, spans);
  }
  // The first occurrence counts, so a probe must not also appear earlier in the line.
  const qsizetype at = lines.back().indexOf(probe);
  // A probe absent from the line gets a value no scope uses; an empty result would pass in the
  // rows that expect plain text.
  if (at < 0) return QStringLiteral("<missing>");
  // A span has to cover the whole probe. A token split over two spans therefore reads as plain and
  // fails its row.
  for (const HighlightSpan& span : spans)
    if (at >= span.start && at + probe.size() <= span.start + span.length) return QString::fromLatin1(span.scope);
  // Qt compares a null string equal to an empty one, so this matches the rows whose expected scope
  // is "".
  return QString();
}

// A line past the limit (a pasted blob) gets no spans and leaves the state as it came: the
// block comment opened above it still runs below it, though the blob closes it. Highlighting it
// took longer than a keystroke.
TEST(SyntaxHighlight, ALineTooLongIsLeftPlainAndPassesTheStateOn) {
  // Eight characters before the filler and one after it put the line nine past the limit.
  const QString blob = QStringLiteral("*/ x = \"") + QString(kHighlightMaxLine, u'a') + u'"';
  EXPECT_EQ(scopeAt(CodeLanguage::javaScript, {"/* open", blob, "still */ const x"}, "still"),
            QStringLiteral("comment"));
  std::vector<HighlightSpan> spans;
  const QString yamlBlob = QStringLiteral("key: ") + QString(kHighlightMaxLine, u'v');
  // The state handed in, 0, has to come back unchanged, with no span added.
  EXPECT_EQ(highlightLine(CodeLanguage::yaml, yamlBlob, 0, spans), 0);
  EXPECT_TRUE(spans.empty());
  // Cut to exactly the limit, the same line is highlighted again: the limit itself is still
  // allowed, and one character more is not.
  EXPECT_FALSE(scopeAt(CodeLanguage::yaml, {yamlBlob.left(kHighlightMaxLine)}, "key").isEmpty());
}

// The probe is looked up in the last line; the lines before it only set up the state. An empty
// scope means that no span covers the probe.
struct ScopeCase {
  CodeLanguage language;
  QStringList lines;
  QString probe;
  QString scope;
};

TEST(SyntaxHighlight, TokensGetTheirScopes) {
  const ScopeCase cases[] = {
      {CodeLanguage::yaml, {"mixed-port: 7890"}, "mixed-port", "attr"},
      {CodeLanguage::yaml, {"mixed-port: 7890"}, "7890", "number"},
      {CodeLanguage::yaml, {"allow-lan: true # on"}, "true", "literal"},
      {CodeLanguage::yaml, {"allow-lan: true # on"}, "# on", "comment"},
      {CodeLanguage::yaml, {"  - name: \"a # b\""}, "\"a # b\"", "string"},
      {CodeLanguage::yaml, {"  - name: x"}, "-", "bullet"},
      {CodeLanguage::yaml, {"base: &anchor"}, "&anchor", "type"},
      {CodeLanguage::yaml, {"url: http://x/#y"}, "http://x/#y", "string"},
      {CodeLanguage::yaml, {"script: |", "  const a = 1"}, "const", "string"},
      {CodeLanguage::yaml, {"script: |", "  x", "next: 1"}, "next", "attr"},
      {CodeLanguage::yaml, {"list: [a, 'b', 3]"}, "'b'", "string"},
      {CodeLanguage::javaScript, {"const main = (config) => {"}, "const", "keyword"},
      {CodeLanguage::javaScript, {"function main(config) {"}, "main", "title.function"},
      {CodeLanguage::javaScript, {"class A extends B {}"}, "B", "title.class"},
      {CodeLanguage::javaScript, {"return this.x"}, "this", "variable.language"},
      {CodeLanguage::javaScript, {"console.log('hi')"}, "console", "built_in"},
      {CodeLanguage::javaScript, {"console.log('hi')"}, "'hi'", "string"},
      {CodeLanguage::javaScript, {"let n = 0x1F"}, "0x1F", "number"},
      {CodeLanguage::javaScript, {"x = null // done"}, "// done", "comment"},
      {CodeLanguage::javaScript, {"/* start", "still */ const x"}, "still", "comment"},
      {CodeLanguage::javaScript, {"/* start", "still */ const x"}, "const", "keyword"},
      {CodeLanguage::javaScript, {"const s = `a", "b ${x}` + 1"}, "b", "string"},
      {CodeLanguage::javaScript, {"const r = /a\\/b/g"}, "/a\\/b/g", "regexp"},
      {CodeLanguage::javaScript, {"const d = a / b / c"}, "b", ""},
      {CodeLanguage::json, {"{\"port\": 7890, \"on\": true}"}, "\"port\"", "attr"},
      {CodeLanguage::json, {"{\"list\": [\"x\"]}"}, "\"x\"", "string"},
      {CodeLanguage::json, {"{\"on\": true}"}, "true", "literal"},
      {CodeLanguage::json, {"[-1.5e3]"}, "-1.5e3", "number"},
      {CodeLanguage::ini, {"[General]"}, "[General]", "section"},
      {CodeLanguage::ini, {"bypass-tun = 10.0.0.0/8"}, "bypass-tun", "attr"},
      {CodeLanguage::ini, {"; note"}, "; note", "comment"},
      {CodeLanguage::ini, {"enabled = true"}, "true", "literal"},
      {CodeLanguage::xml, {"<item key=\"v\">text</item>"}, "item", "name"},
      {CodeLanguage::xml, {"<item key=\"v\">text</item>"}, "key", "attr"},
      {CodeLanguage::xml, {"<item key=\"v\">text</item>"}, "\"v\"", "string"},
      {CodeLanguage::xml, {"<item key=\"v\">text</item>"}, "text", ""},
      {CodeLanguage::xml, {"<!-- a", "b --> <x/>"}, "b", "comment"},
      {CodeLanguage::xml, {"<node", "   attr=\"1\">"}, "attr", "attr"},
      {CodeLanguage::xml, {"a &amp; b"}, "&amp;", "symbol"},
      {CodeLanguage::plain, {"const x = 1"}, "const", ""},
  };
  // The lines and the probe go into the failure message, since many rows share a language and a
  // scope.
  for (const ScopeCase& c : cases)
    EXPECT_EQ(scopeAt(c.language, c.lines, c.probe), c.scope) << c.lines.join(" / ").toStdString() << " @ " << c.probe.toStdString();
}

TEST(LineHighlighter, AnEditHighlightsOnlyWhatChanged) {
  QStringList lines;
  for (int i = 0; i < 1000; ++i) lines << QStringLiteral("key%1: value # c").arg(i);
  LineTextStore store(lines.join(u'\n'));
  LineHighlighter h(CodeLanguage::yaml);
  h.reset(store.lineCount());
  (void)h.spans(store, 999);
  // Asking for the last line has to work through the lines above it, as each one needs the state
  // its predecessor leaves. Taking the count must also start it afresh, or the bound of 3 below
  // would still include this first pass.
  EXPECT_GE(h.takeHighlightedCount(), 1000);

  // A change inside one line that leaves its outgoing state alone.
  store.replace({500, 0}, {500, 3}, QStringLiteral("name"));
  // The arguments are the first line touched, how many lines stood there before, and how many
  // stand there now.
  h.edited(500, 1, 1);
  EXPECT_EQ(QString::fromLatin1(h.spans(store, 999)[0].scope), "attr");
  EXPECT_LE(h.takeHighlightedCount(), 3);
  EXPECT_EQ(h.spans(store, 500)[0].length, 7);  // "name500"
}

TEST(LineHighlighter, AChangedStateFlowsOnUntilItSettles) {
  LineTextStore store(QStringLiteral("let a = 1\nlet b = 2\nlet c = 3\nlet d = 4"));
  LineHighlighter h(CodeLanguage::javaScript);
  h.reset(store.lineCount());
  EXPECT_EQ(QString::fromLatin1(h.spans(store, 3)[0].scope), "keyword");
  // Opening a block comment on line 1 turns the rest into comment.
  store.replace({1, 0}, {1, 0}, QStringLiteral("/* "));
  h.edited(1, 1, 1);
  EXPECT_EQ(QString::fromLatin1(h.spans(store, 3)[0].scope), "comment");
  // Closing it on line 2 brings line 3 back.
  store.replace({2, 9}, {2, 9}, QStringLiteral(" */"));
  h.edited(2, 1, 1);
  EXPECT_EQ(QString::fromLatin1(h.spans(store, 3)[0].scope), "keyword");
  EXPECT_EQ(QString::fromLatin1(h.spans(store, 2)[0].scope), "comment");
  // Lines inserted and removed keep later lines in step.
  store.replace({0, 9}, {0, 9}, QStringLiteral("\n/*\n*/"));
  h.edited(0, 1, 3);
  EXPECT_EQ(QString::fromLatin1(h.spans(store, 1)[0].scope), "comment");
  EXPECT_EQ(QString::fromLatin1(h.spans(store, 3)[0].scope), "comment");
  EXPECT_EQ(QString::fromLatin1(h.spans(store, 5)[0].scope), "keyword");
}

TEST(HighlightTheme, ScopesFallBackToTheirParentAndAtomTablesDiffer) {
  const HighlightTheme dark = atomOneDarkTheme();
  const HighlightTheme light = atomOneLightTheme();
  ASSERT_NE(dark.find("title.function"), nullptr);
  // "title.function" has to end up with the colour of "title", the part before the dot.
  EXPECT_EQ(dark.find("title.function")->colour, dark.find("title")->colour);
  EXPECT_EQ(dark.find("keyword")->colour, QColor("#c678dd"));
  EXPECT_EQ(light.find("keyword")->colour, QColor("#a626a4"));
  EXPECT_TRUE(dark.find("comment")->italic);
  // A scope with neither an entry nor a parent gives null, so callers must check before they read
  // a colour.
  EXPECT_EQ(dark.find("punctuation"), nullptr);
  EXPECT_EQ(dark.background, QColor("#282c34"));
}

}  // namespace
}  // namespace orvia
