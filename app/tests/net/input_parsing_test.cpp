// Pasted lists, maps and address batches turned into entries and line-numbered issues.
#include <gtest/gtest.h>

#include "models/input_parsing.h"

namespace veldra {
namespace {

using K = InputIssueKind;

TEST(ParseListInput, Table) {
  struct Case {
    const char* text;
    // Unset means no limit. With 3, "abcd, ab" loses abcd (4 characters) to an issue and keeps ab.
    std::optional<int> maxLength;
    QStringList values;
    std::vector<InputIssue> issues;
  };
  // The first literal is split after \x8c because the c that follows is a hex digit and would join
  // the escape; those bytes are the fullwidth comma, which separates like the ASCII one. A
  // DOMAIN-SUFFIX rule keeps its commas in either letter case. Splitting comes before unquoting,
  // so "a,b" leaves a stray quote on each half.
  const Case cases[] = {
      {"- a, b\xef\xbc\x8c" "c,", {}, {"a", "b", "c"}, {}},
      {"DOMAIN-SUFFIX,site,DIRECT", {}, {"DOMAIN-SUFFIX,site,DIRECT"}, {}},
      {" domain-suffix, site", {}, {"domain-suffix, site"}, {}},
      {"FOO,bar", {}, {"FOO", "bar"}, {}},
      {"x\ny\nx", {}, {"x", "y"}, {}},
      {"abcd, ab", 3, {"ab"}, {{1, "abcd", K::valueTooLong}}},
      {"\"\"\n''\n- \"quoted\"", {}, {"quoted"}, {}},
      {"\"a,b\"", {}, {"\"a", "b\""}, {}},
      {"a\r\nb\r\n", {}, {"a", "b"}, {}},
      {"one\rtwo", {}, {"one\rtwo"}, {}},
      {"-\u00A0a, b", {}, {"a", "b"}, {}},
      {"-\u3000\"q\"\u3000", {}, {"q"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = parseListInput(QString::fromUtf8(c.text), {}, c.maxLength);
    EXPECT_EQ(QStringList(r.values.begin(), r.values.end()), c.values);
    EXPECT_EQ(r.issues, c.issues);
    // Repeats inside the text are dropped without being counted: x, y, x gives two values and
    // still 0.
    EXPECT_EQ(r.skipped, 0);
  }
  const auto r = parseListInput(QStringLiteral("ok\nbad, ok2"), [](const QString& v) { return v != QLatin1String("bad"); });
  EXPECT_EQ(QStringList(r.values.begin(), r.values.end()), (QStringList{"ok", "ok2"}));
  ASSERT_EQ(r.issues.size(), 1u);
  EXPECT_EQ(r.issues[0].toString(), QStringLiteral("InputIssue(line: 2, raw: bad, kind: InputIssueKind.invalidValue)"));
  EXPECT_FALSE(r.isValid());
}

TEST(ParseMapInput, Table) {
  struct Case {
    const char* text;
    bool ignoreCase;
    std::vector<MapEntry> values;
    std::vector<InputIssue> issues;
  };
  // White space wins over an earlier equals sign, so "a=b c" has the key a=b, and a colon with no
  // space after it does not separate, so "k:v" lacks a value. Blank lines still count towards the
  // line number. Of two equal keys the first stays.
  const Case cases[] = {
      {"key: value\nk = v\nk2=v2\nk3 v3\nk4 :value", false,
       {{"key", "value"}, {"k", "v"}, {"k2", "v2"}, {"k3", "v3"}, {"k4", ":value"}}, {}},
      {"k:v", false, {}, {{1, "k:v", K::missingValue}}},
      {"\nk=", false, {}, {{2, "k=", K::missingValue}}},
      {"a=b c", false, {{"a=b", "c"}}, {}},
      {"Key: x\nkey: y", true, {{"Key", "x"}}, {}},
      {"Key: x\nkey: y", false, {{"Key", "x"}, {"key", "y"}}, {}},
      {"- \"Host\": 'ex.com',", false, {{"Host", "ex.com"}}, {}},
      {"longkey: v\nk: longvalue", false, {}, {{1, "longkey", K::keyTooLong}, {2, "longvalue", K::valueTooLong}}},
      {"k\u00A0v\nk2\u3000:\u00A0v2\nk3:\u3000v3", false, {{"k", "v"}, {"k2", "v2"}, {"k3", "v3"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Keys may have 6 characters and values 8: longkey (7) and longvalue (9) are each one over,
    // and the issue's raw text is the offending half alone.
    const auto r = parseMapInput(QString::fromUtf8(c.text), c.ignoreCase, 6, 8);
    EXPECT_EQ(r.values, c.values);
    EXPECT_EQ(r.issues, c.issues);
  }
}

TEST(ParseUrlInput, Table) {
  const auto isValid = [](const QString& v) { return v.contains(QLatin1String("://")); };
  const QSet<QString> present{QStringLiteral("https://old.example/sub")};
  // The vless line stays whole because its node name contains spaces, while the https line above
  // it is split at the space.
  const auto r = parseUrlInput(QStringLiteral("https://a.example/1 https://b.example/2\r\n"
                                              "vless://id@host:443?type=ws#my node name\n"
                                              "https://old.example/sub\n"
                                              "not-a-url https://a.example/1"),
                               present, isValid);
  EXPECT_EQ(QStringList(r.values.begin(), r.values.end()),
            (QStringList{"https://a.example/1", "https://b.example/2", "vless://id@host:443?type=ws#my node name"}));
  // Two addresses vanish without an issue, one found in present and one repeated in the text, but
  // only one of them counts as skipped.
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(r.issues, (std::vector<InputIssue>{{4, "not-a-url", K::invalidUrl}}));
}

TEST(ParseUrlInput, UnicodeWhiteSpaceSeparatesAddresses) {
  const auto isValid = [](const QString& v) { return v.startsWith(QLatin1String("https://")); };
  const auto r = parseUrlInput(QString::fromUtf8("https://a.example/1\u00A0https://b.example/2\u3000https://c.example/3"),
                               {}, isValid);
  EXPECT_EQ(QStringList(r.values.begin(), r.values.end()),
            (QStringList{"https://a.example/1", "https://b.example/2", "https://c.example/3"}));
  EXPECT_TRUE(r.issues.empty());
}

}  // namespace
}  // namespace veldra
