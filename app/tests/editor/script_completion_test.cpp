/*
 * Script completion is tested by placing a caret mark in a small JavaScript document and reading
 * the suggestions that come back. Most documents go through inTemplate, which puts the tested line
 * inside the main function, and completeScript turns them into a request for a new source. The
 * tests check labels in their exact order, the snippet that is inserted, the prefix it replaces,
 * and places where no completion may appear.
 */
#include <gtest/gtest.h>

#include "editor/script_completion.h"
#include "editor/editor_test_support.h"

namespace veldra {
namespace {

using test::CaretDocument;
using test::labelsOf;

// The template of a new script, with its second line replaced by `line` (which holds the caret).
QString inTemplate(const QString& line, const QString& extraAbove = {}) {
  // Text in extraAbove must end with its own newline, or it would run into the tested line. It may
  // leave a brace open, which is how the block and object cases put the opening brace on an
  // earlier line.
  return QStringLiteral("const main = (config) => {\n") + extraAbove + line + QStringLiteral("\n  return config;\n}");
}

std::optional<Completion> completeScript(const QString& marked, QStringList words = {}) {
  ScriptCompletionSource source;
  // The request refers to lines owned by the CaretDocument. That temporary lives until the end of
  // the full expression, so the reference stays valid during the call.
  return source.call(CaretDocument(marked, std::move(words)).request());
}

TEST(ScriptCompletionTest, ConfigKeysAfterADotBecomeBracketAccessWhereNeeded) {
  const auto c = completeScript(inTemplate(QStringLiteral("  config.pro\u2038")));
  ASSERT_TRUE(c);
  // The dot belongs to the replaced text because some keys need brackets. If it stayed, accepting
  // proxy-groups would give config.['proxy-groups'], which is not valid JavaScript.
  EXPECT_EQ(c->prefix, ".pro");  // the dot is replaced as well
  // Prefix matches first, then the segment matches "rule-providers" and "find-process-mode".
  EXPECT_EQ(labelsOf(c), (QStringList{"profile", "proxies", "proxy-groups", "proxy-providers", "rule-providers",
                                      "find-process-mode"}));
  EXPECT_EQ(c->suggestions[1].snippet, ".proxies");
  // A hyphen cannot be part of an identifier: config.proxy-groups would be read as a subtraction.
  EXPECT_EQ(c->suggestions[2].snippet, "['proxy-groups']");
}

TEST(ScriptCompletionTest, CasesOfTheTemplate) {
  struct Case {
    const char* name;
    QString document;
    QStringList labels;
  };
  const Case cases[] = {
      {"bracket key of config", inTemplate(QStringLiteral("  config['rule-p\u2038")), {"rule-providers"}},
      {"bracket key of an entry", inTemplate(QStringLiteral("  p[\"skip-c\u2038")), {"skip-cert-verify"}},
      {"type compared with a string", inTemplate(QStringLiteral("  config.proxies.filter(p => p.type === 'vm\u2038")),
       {"vmess"}},
      {"type in an object literal", inTemplate(QStringLiteral("  const p = { type: \"vl\u2038")), {"vless"}},
      {"static members", inTemplate(QStringLiteral("  const i = Math.r\u2038")), {"round", "random"}},
      {"array and string methods", inTemplate(QStringLiteral("  config.proxies.fil\u2038")), {"filter"}},
      {"keywords and globals in the function body", inTemplate(QStringLiteral("  con\u2038")),
       {"const", "config", "console", "continue"}},
      {"a block is not an object literal", inTemplate(QStringLiteral("  re\u2038")), {"return", "RegExp"}},
      {"an if block", inTemplate(QStringLiteral("    ret\u2038"), QStringLiteral("  if (config.mode)\n  {\n")), {"return"}},
      {"else block", inTemplate(QStringLiteral("  } else { ret\u2038"), QStringLiteral("  if (x) {\n")), {"return"}},
      {"a // inside a string is no comment", inTemplate(QStringLiteral("  const u = 'http://x' + config.prox\u2038")),
       {"proxies", "proxy-groups", "proxy-providers"}},
  };
  for (const Case& c : cases) {
    const auto completion = completeScript(c.document);
    ASSERT_TRUE(completion.has_value()) << c.name;
    EXPECT_EQ(labelsOf(completion), c.labels) << c.name;
  }
}

TEST(ScriptCompletionTest, NoCompletion) {
  // The lines cover a comment, a string with no known context, a number with an exponent, a dot
  // with nothing typed after it, an empty expression, and a comparison with an unknown key.
  for (const QString& line : {QStringLiteral("  // config.pro\u2038"), QStringLiteral("  const s = 'abc\u2038"),
                              QStringLiteral("  x = 2e\u2038"), QStringLiteral("  config.\u2038"),
                              QStringLiteral("  x = \u2038"), QStringLiteral("  p.weird === 'v\u2038")}) {
    EXPECT_FALSE(completeScript(inTemplate(line)).has_value()) << line.toStdString();
  }
}

TEST(ScriptCompletionTest, EntryKeysInObjectLiterals) {
  const auto c = completeScript(inTemplate(QStringLiteral("  config['proxy-groups'].push({na\u2038")));
  ASSERT_TRUE(c);
  ASSERT_FALSE(c->suggestions.empty());
  EXPECT_EQ(c->suggestions[0].label, "name");
  EXPECT_EQ(c->suggestions[0].snippet, "name: ");
  // The typed na also matches the second part of interface-name, not just keys that begin with it.
  EXPECT_TRUE(labelsOf(c).contains("interface-name"));
  // A key that is not an identifier is written quoted; a node's hint is the detail.
  const auto quoted = completeScript(inTemplate(QStringLiteral("    skip\u2038"), QStringLiteral("  const p = {\n    name: 'x',\n")));
  ASSERT_TRUE(quoted);
  // The brace of this object is two lines above the caret, so the context has to be found beyond
  // the caret's own line.
  EXPECT_EQ(labelsOf(quoted), QStringList{"skip-cert-verify"});
  EXPECT_EQ(quoted->suggestions[0].snippet, "'skip-cert-verify': ");
  EXPECT_EQ(quoted->suggestions[0].detail, "true | false");
  // The document's words join keywords and globals outside object literals.
  const auto words = completeScript(inTemplate(QStringLiteral("  myG\u2038")), {"myGroups", "other"});
  // Document words are filtered by the typed text like other suggestions: other does not match myG
  // and is left out.
  EXPECT_EQ(labelsOf(words), QStringList{"myGroups"});
  const auto members = completeScript(inTemplate(QStringLiteral("  const n = Math.rou\u2038")));
  ASSERT_TRUE(members);
  // A method is inserted with its parentheses, and the $0 stop stands between them.
  EXPECT_EQ(members->suggestions[0].snippet, "round($0)");
  EXPECT_EQ(members->suggestions[0].detail, "Math");
}

}  // namespace
}  // namespace veldra
