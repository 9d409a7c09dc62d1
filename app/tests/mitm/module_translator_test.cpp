#include <gtest/gtest.h>

#include "base/exceptions.h"
#include "mitm/module_translator.h"

namespace veldra {
namespace {

using Reason = MitmModuleSkipReason;

MitmModuleContent parse(const QString& text, const MitmArgumentValues& values = {},
                        const MitmResourceFiles& resources = {}) {
  return parseMitmModule(text, values, resources);
}

std::string show(const MitmModuleContent& c) { return dumpJsonText(c.toJson()).toStdString(); }

// ---- declarations, arguments, sections ----------------------------------------------------

TEST(MitmModuleTranslator, HostnameSectionSplitsInsertedAndAppendedHosts) {
  const auto c = parse(
      "[MITM]\n"
      "hostname = %INSERT% a.example.com, , b.example.com\n"
      "hostname = %APPEND% c.example.com, -d.example.com\n"
      "hostname = e.example.com\n"
      "skip-server-cert-verify = true\n"
      "nohost\n");
  EXPECT_EQ(c.insertHostnames, QStringList({"a.example.com", "b.example.com"}));
  EXPECT_EQ(c.appendHostnames, QStringList({"c.example.com", "-d.example.com", "e.example.com"}));
  ASSERT_EQ(c.skips.size(), 2u);
  EXPECT_EQ(c.skips[0], (MitmModuleSkip{"MITM", "skip-server-cert-verify = true", Reason::setting}));
  EXPECT_EQ(c.skips[1], (MitmModuleSkip{"MITM", "nohost", Reason::setting}));
}

TEST(MitmModuleTranslator, EmptinessCountsSkipsButNotCommentsOrStrayLines) {
  EXPECT_TRUE(parse("# a comment\n; another\n// a third\n\n#!name=Only a name\n").isEmpty());
  EXPECT_TRUE(parse("just some words\nmore words\n").isEmpty());
  const auto general = parse("[General]\nloglevel = notify\n\n[ General ]\nipv6 = true\n");
  EXPECT_FALSE(general.isEmpty());
  ASSERT_EQ(general.skips.size(), 2u);
  EXPECT_EQ(general.skips[0], (MitmModuleSkip{"General", "loglevel = notify", Reason::section}));
  EXPECT_EQ(general.skips[1].section, "General");
  EXPECT_TRUE(general.lines().isEmpty());
}

TEST(MitmModuleTranslator, DeclarationsGiveNameDescriptionAndSystem) {
  const auto c = parse(
      "#!name=First\\nSecond\n#!name=Later\n#!desc=  \n#!system = ios\n#!arguments-desc=a\\nb\n"
      "#!=no key\n#!no equals\n");
  EXPECT_EQ(c.name, QString("First\nSecond"));
  EXPECT_EQ(c.desc, std::nullopt);
  EXPECT_EQ(c.system, QString("ios"));
  EXPECT_EQ(c.argumentsDesc, QString("a\nb"));
}

TEST(MitmModuleTranslator, ArgumentDeclarationsOfEveryForm) {
  const auto c = parse(
      "#!arguments=on:true,label:\"x y\",bare\n"
      "#!select=Mode,fast,slow\n"
      "#!select=Lonely\n"
      "#!input=Token\n"
      "[Argument]\n"
      "level = select, \"low\", high, tag=Level, desc=\"How much\", type=number\n"
      "debug = switch, maybe, true\n"
      "empty =\n");
  ASSERT_EQ(c.arguments.size(), 7u);
  EXPECT_EQ(c.arguments[0], (MitmModuleArgument{"on", "true", MitmModuleArgumentType::toggle, {}, {}, {}, false}));
  EXPECT_EQ(c.arguments[1], (MitmModuleArgument{"label", "x y", MitmModuleArgumentType::input, {}, {}, {}, false}));
  EXPECT_EQ(c.arguments[2], (MitmModuleArgument{"bare", "", MitmModuleArgumentType::input, {}, {}, {}, false}));
  EXPECT_EQ(c.arguments[3],
            (MitmModuleArgument{"Mode", "fast", MitmModuleArgumentType::select, {"fast", "slow"}, {}, {}, false}));
  EXPECT_EQ(c.arguments[4], (MitmModuleArgument{"Token", "", MitmModuleArgumentType::input, {}, {}, {}, false}));
  EXPECT_EQ(c.arguments[5], (MitmModuleArgument{"level", "low", MitmModuleArgumentType::select, {"low", "high"},
                                                QString("Level"), QString("How much"), true}));
  EXPECT_EQ(c.arguments[6], (MitmModuleArgument{"debug", "true", MitmModuleArgumentType::toggle, {}, {}, {}, false}));
  EXPECT_TRUE(c.skips.empty());
}

TEST(MitmModuleTranslator, SubstitutionTakesTheUsersValuesInEveryForm) {
  const QString text =
      "#!arguments=on:false\n"
      "#!input=mode\n"
      "hostname = {{{on}}}.example.com\n"
      "[URL Rewrite]\n"
      "^https://a/{{{on}}}/${mode}/{mode} https://b/{unknown} 302\n"
      "^https://plain https://c 302\n";
  const auto c = parse(text, {{"on", "true"}, {"mode", "fast"}});
  EXPECT_EQ(c.urlRewrite, QStringList({"^https://a/true/fast/fast https://b/{unknown} 302", "^https://plain https://c 302"}));
  // The line before the first section was read as written, without substitution.
  EXPECT_EQ(c.appendHostnames, QStringList({"{{{on}}}.example.com"}));
  // Without user values the defaults apply.
  EXPECT_EQ(parse(text).urlRewrite.first(), "^https://a/false// https://b/{unknown} 302");
}

TEST(MitmModuleTranslator, PassThroughSectionsAndJqBodyRewrites) {
  const auto c = parse(
      "[URL Rewrite]\n^a b 302\n"
      "[Header Rewrite]\nhttp-request ^a header-add X 1\n"
      "[Body Rewrite]\nhttp-response ^a x y\nhttp-response-jq ^a '.a = 1'\n");
  EXPECT_EQ(c.urlRewrite, QStringList({"^a b 302"}));
  EXPECT_EQ(c.headerRewrite, QStringList({"http-request ^a header-add X 1"}));
  EXPECT_EQ(c.bodyRewrite, QStringList({"http-response ^a x y"}));
  ASSERT_EQ(c.skips.size(), 1u);
  EXPECT_EQ(c.skips[0], (MitmModuleSkip{"Body Rewrite", "http-response-jq ^a '.a = 1'", Reason::jq}));
}

TEST(MitmModuleTranslator, LinesOfAnyLineEndAreRead) {
  const auto c = parse("[MITM]\r\nhostname = a.com\rhostname = b.com\n");
  EXPECT_EQ(c.appendHostnames, QStringList({"a.com", "b.com"}));
}

// ---- dialect detection ----------------------------------------------------------------------

TEST(MitmModuleTranslator, DetectsStashOverridesOnlyByTheirKeys) {
  MitmModuleParser p({}, {});
  EXPECT_TRUE(p.stashOverride("name: A\nrules:\n  - DOMAIN,a.com,DIRECT\n"));
  EXPECT_TRUE(p.stashOverride("tiles:\n  - x\n"));
  EXPECT_FALSE(p.stashOverride("foo: 1\nbar: 2\n"));
  EXPECT_FALSE(p.stashOverride("[Rule]\nrules: x\n"));
  EXPECT_FALSE(p.stashOverride("http: [unclosed\n"));
  EXPECT_FALSE(p.stashOverride("- a\n- b\n"));
  EXPECT_TRUE(parse("foo: 1\nbar: 2\n").isEmpty());
}

TEST(MitmModuleTranslator, AParserServesOneTextOnly) {
  MitmModuleParser p({}, {});
  p.parse("[MITM]\nhostname = a\n");
  EXPECT_THROW(p.parse("[MITM]\nhostname = b\n"), StateError);
}

// ---- map local and Loon rewrites --------------------------------------------------------------

TEST(MitmModuleTranslator, MapLocalResolvesItsDataFile) {
  const MitmResourceFiles resources{{"x.json", "f.json"}, {"https://r.example/d.json", "g.json"}};
  const auto c = parse(
      "[Map Local]\n"
      "^https://a\\.com/x data=x.json\n"
      "^https://a\\.com/y data-type=text data=\"hello world\" status-code=404\n"
      "^https://a\\.com/z data=missing.json\n"
      "^https://a\\.com/r data=https://r.example/d.json\n"
      "^https://a\\.com/s data=https://r.example/new.json\n"
      "^https://a\\.com/p data=http://r.example/plain.json\n"
      "^https://a\\.com/t data-type=file\n"
      "^https://a\\.com/u data=x.json broken\n"
      "\"^https://a\\.com/v w\" data-type=text data=a data=b header=\"X-A:\\\"q\\\"\"\n",
      {}, resources);
  EXPECT_EQ(c.mapLocal, QStringList({
                            "^https://a\\.com/x data=\"f.json\"",
                            "^https://a\\.com/y data-type=\"text\" data=\"hello world\" status-code=\"404\"",
                            "^https://a\\.com/r data=\"g.json\"",
                            "\"^https://a\\.com/v w\" data-type=\"text\" data=\"b\" header=\"X-A:\\\"q\\\"\"",
                        }));
  ASSERT_EQ(c.skips.size(), 5u);
  EXPECT_EQ(c.skips[0].reason, Reason::relativeData);
  EXPECT_EQ(c.skips[0].line, "^https://a\\.com/z data=missing.json");
  EXPECT_EQ(c.skips[1].reason, Reason::notDownloaded);
  EXPECT_EQ(c.skips[2].reason, Reason::notDownloaded);
  EXPECT_EQ(c.skips[3].reason, Reason::relativeData);
  EXPECT_EQ(c.skips[4].reason, Reason::unreadable);
  // Remote data is listed for download, https only; a plain http address is never fetched.
  EXPECT_EQ(c.resourceUrls, QStringList({"https://r.example/d.json", "https://r.example/new.json"}));
}

TEST(MitmModuleTranslator, LoonRewriteLines) {
  struct Case {
    const char* line;
    const char* list;  // "url", "header", "body", "map" or "skip"
    const char* expected;
  };
  const Case cases[] = {
      {"^https://a\\.com 302 https://b.com", "url", "^https://a\\.com https://b.com 302"},
      {"^https://a\\.com https://b.com 302", "url", "^https://a\\.com https://b.com 302"},
      {"^https://a\\.com https://b.com HEADER", "url", "^https://a\\.com https://b.com header"},
      {"^https://a\\.com reject-200", "url", "^https://a\\.com reject-200"},
      {"^https://a\\.com REJECT-TINYGIF", "url", "^https://a\\.com reject-img"},
      {"^https://a\\.com - reject", "url", "^https://a\\.com reject"},
      {"^https://a\\.com _ 307 https://c.com", "url", "^https://a\\.com https://c.com 307"},
      {"^https://a\\.com url reject", "url", "^https://a\\.com url reject"},
      {"^https://a\\.com https://b.com", "url", "^https://a\\.com https://b.com"},
      {"\"^https://a\\.com/x y\" \"https://b.com/p q\"", "url", "\"^https://a\\.com/x y\" \"https://b.com/p q\""},
      {"^https://a\\.com no-such-action", "skip", "unreadable"},
      {"^https://a\\.com response-body-json-add a 1", "skip", "jsonBody"},
      {"^https://a\\.com response-header-del Cookie", "header", "http-response ^https://a\\.com header-del Cookie"},
      {"^https://a\\.com header-add X-A 1", "header", "http-request ^https://a\\.com header-add X-A 1"},
      {"^https://a\\.com request-header-replace-regex X a b", "header",
       "http-request ^https://a\\.com header-replace-regex X a b"},
      {"^https://a\\.com response-body-replace-regex a b", "body", "http-response ^https://a\\.com a b"},
      {"^https://a\\.com request-body-replace-regex a b", "body", "http-request ^https://a\\.com a b"},
      {"^https://a\\.com \"unclosed", "skip", "unreadable"},
      {"^https://a\\.com", "skip", "unreadable"},
      {"response if status == 200 reject", "skip", "conditional"},
      {"^https://a\\.com mock-response-body data-type=json data=x", "map",
       "^https://a\\.com data-type=\"text\" data=\"x\" header=\"Content-Type:application/json\""},
      {"^https://a\\.com mock-response-body data-type=json data=eA== mock-data-is-base64=true status-code=201", "map",
       "^https://a\\.com data-type=\"base64\" data=\"eA==\" status-code=\"201\" header=\"Content-Type:application/json\""},
      {"^https://a\\.com mock-response-body data-type=tiny-gif", "map", "^https://a\\.com data-type=\"tiny-gif\""},
      {"^https://a\\.com mock-response-body data-path=x.json", "map",
       "^https://a\\.com data-type=\"file\" data=\"stored.json\" header=\"Content-Type:text/plain; charset=utf-8\""},
      {"^https://a\\.com mock-response-body data-path=none.json", "skip", "relativeData"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    const auto c = parse(QStringLiteral("[Rewrite]\n") + k.line, {}, {{"x.json", "stored.json"}});
    const QString list = k.list;
    if (list == "skip") {
      ASSERT_EQ(c.skips.size(), 1u) << show(c);
      EXPECT_EQ(wireNameQ(c.skips[0].reason), k.expected);
      EXPECT_EQ(c.skips[0].section, "Rewrite");
      EXPECT_TRUE(c.lines().isEmpty());
      continue;
    }
    const QStringList& got = list == "url"      ? c.urlRewrite
                             : list == "header" ? c.headerRewrite
                             : list == "body"   ? c.bodyRewrite
                                                : c.mapLocal;
    EXPECT_EQ(got, QStringList{k.expected}) << show(c);
    EXPECT_EQ(c.lines().size(), 1);
    EXPECT_TRUE(c.skips.empty());
  }
}

// ---- rules ------------------------------------------------------------------------------------

TEST(MitmModuleTranslator, RuleLines) {
  struct Case {
    const char* line;
    const char* rule;    // expected rule line, or "" when another outcome is expected
    const char* other;   // skip reason, or "url:" and the URL rewrite
  };
  const Case cases[] = {
      {"DOMAIN-SUFFIX,example.com,REJECT", "DOMAIN-SUFFIX,example.com,REJECT", ""},
      {"domain-suffix, example.com , reject-tinygif", "DOMAIN-SUFFIX,example.com,REJECT", ""},
      {"DOMAIN,a.com,DIRECT", "DOMAIN,a.com,DIRECT", ""},
      {"DOMAIN,a.com,REJECT-DROP", "DOMAIN,a.com,REJECT-DROP", ""},
      {"DOMAIN,a.com,REJECT-NO-DROP", "DOMAIN,a.com,REJECT", ""},
      {"DOMAIN-KEYWORD,ads,REJECT-DICT", "DOMAIN-KEYWORD,ads,REJECT", ""},
      {"DOMAIN-WILDCARD,*.a.com,DIRECT", "DOMAIN-WILDCARD,*.a.com,DIRECT", ""},
      {"DOMAIN,a.com,Proxy", "", "policy"},
      {"DOMAIN,a.com", "", "policy"},
      {"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", ""},
      {"IP-CIDR,1.2.3.4,DIRECT", "IP-CIDR,1.2.3.4/32,DIRECT", ""},
      {"IP-CIDR6,2001:db8::1,DIRECT,NO-RESOLVE", "IP-CIDR6,2001:db8::1/128,DIRECT,no-resolve", ""},
      {"IP-CIDR,1.2.3.4/33,DIRECT", "", "rule"},
      {"IP-CIDR,1.2.3/24,DIRECT", "", "rule"},
      {"IP-CIDR,1.2.3.4/x,DIRECT", "", "rule"},
      {"IP-CIDR6,fe80::1%eth0,DIRECT", "", "rule"},
      {"SRC-IP,192.168.1.1,DIRECT,no-resolve", "SRC-IP-CIDR,192.168.1.1/32,DIRECT", ""},
      {"DEST-PORT,80/443,DIRECT", "DST-PORT,80/443,DIRECT", ""},
      {"DST-PORT,8000-9000,DIRECT", "DST-PORT,8000-9000,DIRECT", ""},
      {"DST-PORT,65536,DIRECT", "", "rule"},
      {"SRC-PORT,1-2/x,DIRECT", "", "rule"},
      {"IN-PORT,7890,DIRECT", "IN-PORT,7890,DIRECT", ""},
      {"PROCESS-NAME,curl,REJECT", "PROCESS-NAME,curl,REJECT", ""},
      {"URL-REGEX,^https://ad\\.,REJECT-IMG", "", "url:^https://ad\\. reject-img"},
      {"URL-REGEX,\"^https://a b\",REJECT", "", "url:\"^https://a b\" reject"},
      {"URL-REGEX,^https://ad\\.,DIRECT", "", "policy"},
      {"AND,((DOMAIN,a.com),(PROTOCOL,QUIC)),REJECT", "AND,((DOMAIN,a.com),(NETWORK,UDP)),REJECT", ""},
      {"OR,((PROTOCOL,tcp),(AND,((DOMAIN,b),(DST-PORT,443)))),DIRECT",
       "OR,((NETWORK,TCP),(AND,((DOMAIN,b),(DST-PORT,443)))),DIRECT", ""},
      {"NOT,((DOMAIN,a),(DOMAIN,b)),DIRECT", "", "rule"},
      {"NOT,((DOMAIN,a)),DIRECT", "NOT,((DOMAIN,a)),DIRECT", ""},
      {"AND,((GEOIP,CN),(DOMAIN,a)),DIRECT", "", "rule"},
      {"AND,(DOMAIN,a),DIRECT", "", "rule"},
      {"PROTOCOL,UDP,REJECT", "", "rule"},
      {"GEOIP,CN,DIRECT", "", "rule"},
      {"RULE-SET,x,DIRECT", "", "rule"},
      {"USER-AGENT,x,DIRECT", "", "rule"},
      {"DOMAIN,\"a.com\",DIRECT", "DOMAIN,a.com,DIRECT", ""},
      {"DOMAIN,\"a b\",DIRECT", "", "rule"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    const auto c = parse(QStringLiteral("[Rule]\n") + k.line);
    const QString other = k.other;
    if (*k.rule) {
      EXPECT_EQ(c.rules, QStringList{k.rule}) << show(c);
      EXPECT_TRUE(c.skips.empty()) << show(c);
    } else if (other.startsWith("url:")) {
      EXPECT_EQ(c.urlRewrite, QStringList{other.mid(4)}) << show(c);
      EXPECT_TRUE(c.rules.isEmpty());
    } else {
      ASSERT_EQ(c.skips.size(), 1u) << show(c);
      EXPECT_EQ(c.skips[0], (MitmModuleSkip{"Rule", k.line, enumFromWireStrict<Reason>(other)}));
      EXPECT_TRUE(c.rules.isEmpty());
    }
  }
}

TEST(MitmModuleTranslator, DeeplyNestedLogicalRulesAreRefusedNotOverflowed) {
  auto nested = [](int depth) {
    QString rule = "DOMAIN,a.com";
    for (int i = 0; i < depth; ++i) rule = "NOT,((" + rule + "))";
    return rule + ",DIRECT";
  };
  EXPECT_EQ(parse("[Rule]\n" + nested(10)).rules.size(), 1);
  const auto deep = parse("[Rule]\n" + nested(5000));
  ASSERT_EQ(deep.skips.size(), 1u);
  EXPECT_EQ(deep.skips[0].reason, Reason::rule);
}

// ---- scripts ----------------------------------------------------------------------------------

TEST(MitmModuleTranslator, ScriptLinesOfSurgeAndLoon) {
  const MitmResourceFiles resources{{"https://s.example/a.js", "f.js"}, {"c.js", "c-stored.js"}};
  struct Case {
    const char* line;
    const char* expected;  // the script line, or the skip reason
  };
  const Case cases[] = {
      {"Ad = type=http-response,pattern=^https://a\\.com/(x),script-path=https://s.example/a.js,requires-body=1",
       "Ad = type=http-response,pattern=\"^https://a\\.com/(x)\",script-path=f.js,requires-body=1"},
      {"A,b = type=generic,script-path=c.js,timeout=5,tag=x", "A b = type=generic,script-path=c-stored.js,timeout=5"},
      {"http-response ^https://a\\.com script-path=https://s.example/a.js, tag=Name",
       "Name = type=http-response,pattern=^https://a\\.com,script-path=f.js"},
      {"http-request ^https://a\\.com script-path=https://s.example/a.js, requires-body=true, max-size=10",
       "a.js = type=http-request,pattern=^https://a\\.com,script-path=f.js,requires-body=true,max-size=10"},
      {"cron 0 8 * * * script-path=c.js, tag=Daily", "Daily = type=cron,cronexp=\"0 8 * * *\",script-path=c-stored.js"},
      {"cron \"0 8 * * *\" script-path=c.js, tag=Daily", "Daily = type=cron,cronexp=\"0 8 * * *\",script-path=c-stored.js"},
      {"event network-changed script-path=c.js", "c.js = type=event,event-name=network-changed,script-path=c-stored.js"},
      {"network-changed script-path=c.js", "c.js = type=event,event-name=network-changed,script-path=c-stored.js"},
      {"generic Tool script-path=c.js", "Tool = type=generic,script-path=c-stored.js"},
      {"E = type=event,event-name=engine-started,script-path=c.js",
       "E = type=event,event-name=engine-started,script-path=c-stored.js"},
      {"event wifi-changed script-path=c.js", "event"},
      {"E = type=event,script-path=c.js", "event"},
      {"dns script-path=c.js", "scriptType"},
      {"R = type=rule,script-path=c.js", "scriptType"},
      {"X = type=http-request,pattern=a,script-path=c.js,enable=FALSE", "disabled"},
      {"X = type=generic", "relativeData"},
      {"X = type=generic,script-path=https://s.example/new.js", "notDownloaded"},
      {"http-request script-path=c.js \"open", "unreadable"},
      {"response if body contains x", "conditional"},
      {"http-request ^a then script(c.js)", "conditional"},
      {"just words", "unreadable"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    const auto c = parse(QStringLiteral("[Script]\n") + k.line, {}, resources);
    const QString expected = k.expected;
    if (expected.contains(u'=')) {
      EXPECT_EQ(c.script, QStringList{expected}) << show(c);
      EXPECT_TRUE(c.skips.empty()) << show(c);
    } else {
      ASSERT_EQ(c.skips.size(), 1u) << show(c);
      EXPECT_EQ(c.skips[0], (MitmModuleSkip{"Script", k.line, enumFromWireStrict<Reason>(expected)}));
    }
  }
}

TEST(MitmModuleTranslator, ScriptDeclarationsCountAcceptedTypesAndSkippedScripts) {
  const auto c = parse(
      "[Script]\n"
      "A = type=http-request,pattern=a,script-path=missing.js\n"
      "dns script-path=x.js\n"
      "B = type=cron,cronexp=\"* * * * *\",script-path=x.js,enable=false\n"
      "C = type=dns,script-path={path}\n");
  EXPECT_EQ(c.scriptDeclarations,
            QStringList({"A = type=http-request,pattern=a,script-path=missing.js",
                         "B = type=cron,cronexp=\"* * * * *\",script-path=x.js,enable=false",
                         "C = type=dns,script-path={path}"}));
  EXPECT_TRUE(c.script.isEmpty());
}

TEST(MitmModuleTranslator, LoonObjectArgumentsBecomeJson) {
  const QString text =
      "[Argument]\n"
      "mode = select, fast, slow\n"
      "on = switch, false\n"
      "count = input, 3, type=number\n"
      "[Script]\n"
      "http-request ^https://a script-path=c.js, argument=[{mode},{on},{count},{nope}]\n"
      "http-request ^https://b script-path=c.js, argument=x-{mode}\n";
  const auto c = parse(text, {{"on", "true"}}, {{"c.js", "s.js"}});
  EXPECT_EQ(c.script, QStringList({
                          "c.js = type=http-request,pattern=^https://a,script-path=s.js,"
                          "argument-json=\"{\\\"mode\\\":\\\"fast\\\",\\\"on\\\":true,\\\"count\\\":3,\\\"nope\\\":null}\"",
                          "c.js = type=http-request,pattern=^https://b,script-path=s.js,argument=x-fast",
                      }));
  // Lines holding braces are declared as written.
  EXPECT_EQ(c.scriptDeclarations.size(), 2);
  EXPECT_TRUE(c.scriptDeclarations[0].contains("[{mode},{on},{count},{nope}]"));
}

// ---- Stash overrides ----------------------------------------------------------------------------

TEST(MitmModuleTranslator, StashOverride) {
  const QString text = R"(#!name=From a comment
#!desc=Comment description
name: Stash Module
arguments:
  mode:
    type: select
    options: [{value: fast}, {value: slow}]
  on:
    type: switch
  level:
    options: [1, 2]
    title: Level
http:
  mitm:
    - "a.example.com:*"
    - ""
  url-rewrite:
    - ^https://a https://b transparent
    - ^https://a https://b 301
    - ^https://ad reject-dict
  header-rewrite:
    - ^https://a request-add X-Mode ${args.mode|json}
    - nonsense
  body-rewrite:
    - ^https://a response-replace-regex a ${args.on|json}
    - ^https://a response-jq .a
    - ^https://a response-json-del a
  mock:
    - match: ^https://one
      text: one line
      status-code: 404
      headers: {X-A: "1"}
    - match: ^https://two
      text: "a\nb"
    - nomatch: 1
  script:
    - match: ^https://s
      name: missing
      type: request
    - match: ^https://s
      name: tool
      type: response
      require-body: true
      timeout: 10
      argument: "$${args.mode} ${args.mode} ${args.undeclared}"
    - name: tool
      type: dns
  ca: x
cron:
  script:
    - name: tool
      cron: "0 8 * * *"
  other: 1
rules:
  - DOMAIN,a.com,DIRECT
  - DOMAIN,b.com,Proxy
  - null
tiles:
  - x
script-providers:
  tool:
    url: https://s.example/tool.js
)";
  const auto c = parse(text, {{"mode", "slow"}}, {{"https://s.example/tool.js", "t.js"}});
  EXPECT_EQ(c.name, QString("Stash Module"));
  EXPECT_EQ(c.desc, QString("Comment description"));
  ASSERT_EQ(c.arguments.size(), 3u);
  EXPECT_EQ(c.arguments[0], (MitmModuleArgument{"mode", "fast", MitmModuleArgumentType::select, {"fast", "slow"}, {}, {}, false}));
  EXPECT_EQ(c.arguments[1], (MitmModuleArgument{"on", "false", MitmModuleArgumentType::toggle, {}, {}, {}, false}));
  EXPECT_EQ(c.arguments[2], (MitmModuleArgument{"level", "1", MitmModuleArgumentType::input, {}, QString("Level"), {}, true}));
  EXPECT_EQ(c.appendHostnames, QStringList({"a.example.com"}));
  EXPECT_EQ(c.urlRewrite, QStringList({"^https://a https://b header", "^https://ad reject-dict"}));
  EXPECT_EQ(c.headerRewrite, QStringList({"http-request ^https://a header-add X-Mode \"slow\""}));
  EXPECT_EQ(c.bodyRewrite, QStringList({"http-response ^https://a a false"}));
  EXPECT_EQ(c.mapLocal, QStringList({
                            "^https://one data-type=\"text\" data=\"one line\" status-code=\"404\" header=\"X-A:1\"",
                            "^https://two data-type=\"base64\" data=\"YQpi\"",
                        }));
  EXPECT_EQ(c.script, QStringList({
                          "tool = type=http-response,pattern=^https://s,script-path=t.js,requires-body=true,timeout=10,"
                          "argument=\"${args.mode} slow ${args.undeclared}\"",
                          "tool = type=cron,cronexp=\"0 8 * * *\",script-path=t.js",
                      }));
  EXPECT_EQ(c.rules, QStringList({"DOMAIN,a.com,DIRECT"}));
  EXPECT_EQ(c.resourceUrls, QStringList({"https://s.example/tool.js"}));
  // Declared scripts: the two http ones and the cron one, not the dns one.
  EXPECT_EQ(c.scriptDeclarations.size(), 3);
  EXPECT_FALSE(c.scriptDeclarations.join("\n").contains("dns"));
  const std::vector<MitmModuleSkip> skips{
      {"url-rewrite", "^https://a https://b 301", Reason::unreadable},
      {"header-rewrite", "nonsense", Reason::unreadable},
      {"body-rewrite", "^https://a response-jq .a", Reason::jq},
      {"body-rewrite", "^https://a response-json-del a", Reason::jsonBody},
      {"mock", "{\"nomatch\":1}", Reason::unreadable},
      {"script", "{\"match\":\"^https://s\",\"name\":\"missing\",\"type\":\"request\"}", Reason::relativeData},
      {"script", "{\"name\":\"tool\",\"type\":\"dns\"}", Reason::scriptType},
      {"http", "ca", Reason::setting},
      {"cron", "other", Reason::setting},
      {"rules", "DOMAIN,b.com,Proxy", Reason::policy},
      {"rules", "null", Reason::policy},
      {"tiles", "tiles", Reason::section},
  };
  EXPECT_EQ(c.skips, skips) << show(c);
}

TEST(MitmModuleTranslator, StashReferencesRenderByArgumentKind) {
  const QString text = R"(arguments:
  mode: {type: select, options: [a, b], default: b}
  on: {type: switch, default: true}
  count: {value-type: integer, default: "5"}
  word: {default: "x\"y"}
http:
  header-rewrite:
    - ^https://a request-add X ${args.mode|json} ${args.on|json} ${args.count|json} ${args.word|json} $${args.mode} ${args.none}
    - ^https://a request-add Y ${args.mode}${args.word}
)";
  const auto c = parse(text, {{"on", "no"}});
  EXPECT_EQ(c.headerRewrite, QStringList({
                                 "http-request ^https://a header-add X \"b\" false 5 \"x\\\"y\" ${args.mode} ${args.none}",
                                 "http-request ^https://a header-add Y bx\"y",
                             }));
  EXPECT_TRUE(c.skips.empty()) << show(c);
}

// ---- Quantumult X --------------------------------------------------------------------------------

TEST(MitmModuleTranslator, QuantumultXLines) {
  const MitmResourceFiles resources{{"https://s.example/t.js", "t1.js"}, {"https://s.example/b.js", "b1.js"},
                                    {"https://s.example/echo.txt", "e1.txt"}};
  const auto c = parse(
      "hostname = a.example.com, %INSERT% b.example.com\n"
      "host-suffix, example.com, reject\n"
      "geoip, cn, direct\n"
      "ip-cidr, 10.0.0.0/8, direct, no-resolve\n"
      "host, a.com, proxy\n"
      "0 8 * * * https://s.example/t.js, tag=Daily, enabled=true\n"
      "0 9 * * * https://s.example/t.js, tag=Off, enabled=false\n"
      "event-network https://s.example/t.js, tag=Net\n"
      "event-interaction https://s.example/t.js\n"
      "^https://a url script-response-body https://s.example/b.js\n"
      "^https://a url reject-img\n"
      "^https://a url 302 https://b\n"
      "^https://a url response-body x response-body y z\n"
      "^https://a url request-header x\n"
      "^https://a url jsonjq-response-body .a\n"
      "^https://a url url-and-header x\n"
      "^https://e url echo-response text/html\\r\\nX-A: 1\\r\\nbad echo-response https://s.example/echo.txt\n"
      "^https://a url 301 https://b\n"
      "a line that is no Quantumult X line\n"
      "[rewrite_local]\n"
      "not a rewrite\n",
      {}, resources);
  EXPECT_EQ(c.appendHostnames, QStringList({"a.example.com", "%INSERT% b.example.com"}));
  EXPECT_EQ(c.rules, QStringList({"DOMAIN-SUFFIX,example.com,REJECT", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"}));
  EXPECT_EQ(c.script, QStringList({
                          "Daily = type=cron,cronexp=\"0 8 * * *\",script-path=t1.js,timeout=120",
                          "Net = type=event,event-name=network-changed,script-path=t1.js,timeout=120",
                          "b.js = type=http-response,pattern=^https://a,requires-body=true,script-path=b1.js",
                      }));
  EXPECT_EQ(c.urlRewrite, QStringList({"^https://a reject-img", "^https://a https://b 302"}));
  EXPECT_EQ(c.bodyRewrite, QStringList({"http-response ^https://a x \"y z\""}));
  EXPECT_EQ(c.mapLocal, QStringList({"^https://e data-type=\"file\" data=\"e1.txt\" header=\"Content-Type:text/html|X-A:1\""}));
  const std::vector<MitmModuleSkip> skips{
      {"filter_local", "geoip, cn, direct", Reason::rule},
      {"filter_local", "host, a.com, proxy", Reason::policy},
      {"task_local", "0 9 * * * https://s.example/t.js, tag=Off, enabled=false", Reason::disabled},
      {"task_local", "event-interaction https://s.example/t.js", Reason::scriptType},
      {"rewrite_local", "^https://a url request-header x", Reason::rawHeader},
      {"rewrite_local", "^https://a url jsonjq-response-body .a", Reason::jq},
      {"rewrite_local", "^https://a url url-and-header x", Reason::conditional},
      {"rewrite_local", "^https://a url 301 https://b", Reason::unreadable},
      {"rewrite_local", "not a rewrite", Reason::unreadable},
  };
  EXPECT_EQ(c.skips, skips) << show(c);
  EXPECT_EQ(c.scriptDeclarations.size(), 4);
}

}  // namespace
}  // namespace veldra
