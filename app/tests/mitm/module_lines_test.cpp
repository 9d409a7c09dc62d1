#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "mitm/module_lines.h"
#include "mitm/skip_messages.h"
#include "l10n/l10n.h"

namespace veldra {
namespace {

MitmModuleContent content(const QStringList& insert, const QStringList& append, const QString& tag) {
  MitmModuleContent c;
  c.insertHostnames = insert;
  c.appendHostnames = append;
  c.urlRewrite = {tag + " url"};
  c.headerRewrite = {tag + " header"};
  c.bodyRewrite = {tag + " body"};
  c.mapLocal = {tag + " map"};
  c.script = {tag + " script"};
  c.rules = {"DOMAIN," + tag + ",DIRECT"};
  return c;
}

TEST(MitmModuleLines, MergeWithoutModulesKeepsEveryKey) {
  const auto merged = mergeMitmModules({"u.example.com", "-x.example.com"}, {});
  EXPECT_EQ(merged.rules.hostname, QStringList({"u.example.com", "-x.example.com"}));
  EXPECT_TRUE(merged.ruleLines.isEmpty());
  EXPECT_EQ(dumpJsonText(merged.rules.toJson()),
            R"({"hostname":["u.example.com","-x.example.com"],"url-rewrite":[],"header-rewrite":[],)"
            R"("body-rewrite":[],"map-local":[],"script":[]})");
}

TEST(MitmModuleLines, MergeOrdersUserThenInsertedThenAppendedHosts) {
  const auto merged = mergeMitmModules({"u", "a"}, {content({"a"}, {"b"}, "A"), content({"c"}, {"d"}, "B")});
  EXPECT_EQ(merged.rules.hostname, QStringList({"u", "a", "a", "c", "b", "d"}));
  EXPECT_EQ(merged.rules.urlRewrite, QStringList({"A url", "B url"}));
  EXPECT_EQ(merged.rules.headerRewrite, QStringList({"A header", "B header"}));
  EXPECT_EQ(merged.rules.bodyRewrite, QStringList({"A body", "B body"}));
  EXPECT_EQ(merged.rules.mapLocal, QStringList({"A map", "B map"}));
  EXPECT_EQ(merged.rules.script, QStringList({"A script", "B script"}));
  EXPECT_EQ(merged.ruleLines, QStringList({"DOMAIN,A,DIRECT", "DOMAIN,B,DIRECT"}));
}

TEST(MitmModuleLines, TheCompilationMergerParsesEachSource) {
  QList<MitmModuleSource> sources;
  sources << MitmModuleSource{"[MITM]\nhostname = %INSERT% a.com, {{{h}}}\n#!arguments=h:b.com\n", {{"h", "c.com"}}, {}};
  sources << MitmModuleSource{"rules:\n  - DOMAIN,x.com,REJECT\nhttp:\n  mitm: [d.com]\n", {}, {}};
  const auto result = mitmModuleMerger()->merge({"u.com"}, sources);
  EXPECT_EQ(result.rules.hostname, QStringList({"u.com", "a.com", "c.com", "d.com"}));
  EXPECT_EQ(result.ruleLines, QStringList({"DOMAIN,x.com,REJECT"}));
  EXPECT_EQ(mitmModuleMerger(), mitmModuleMerger());
}

TEST(MitmModuleLines, ScriptScopeChangesOnlyWithScripts) {
  const MitmResourceFiles resources{{"a.js", "s1.js"}, {"b.js", "s2.js"}};
  const QString base = "[URL Rewrite]\n^a b 302\n[Script]\nA = type=generic,script-path=a.js\n";
  const QStringList scope = mitmScriptScope(base, resources, {});
  EXPECT_EQ(scope, QStringList({"A = type=generic,script-path=a.js", "A = type=generic,script-path=s1.js"}));
  EXPECT_EQ(mitmScriptScope(QString(base).replace("^a b 302", "^a c 307"), resources, {}), scope);
  const QStringList added = mitmScriptScope(base + "B = type=generic,script-path=b.js\n", resources, {});
  EXPECT_NE(added, scope);
  EXPECT_TRUE(added.contains("B = type=generic,script-path=s2.js"));
}

TEST(MitmModuleLines, ResourceNamesFollowContentAndExtension) {
  const QByteArray bytes = "console.log(1)";
  const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32));
  EXPECT_EQ(mitmResourceName("https://a.com/x/Script.JS?v=1", bytes), digest + ".js");
  EXPECT_EQ(mitmResourceName("https://a.com/x.ABCDEFGH", bytes), digest + ".abcdefgh");
  EXPECT_EQ(mitmResourceName("https://a.com/x.abcdefghi", bytes), digest);
  EXPECT_EQ(mitmResourceName("https://a.com/x", bytes), digest);
  EXPECT_EQ(mitmResourceName("https://a.com/x.js-", bytes), digest);
  EXPECT_EQ(mitmResourceName("local.json", bytes), digest + ".json");
  EXPECT_EQ(mitmResourceName("https://a.com/x.js", "other"), mitmResourceName("https://b.com/y.js", "other"));
}

TEST(MitmModuleLines, AttachmentsAndTheirNames) {
  MitmModule local;
  local.resources = {{"https://a.com/s.js", "1.js"}, {"HTTP://b.com/t.js", "2.js"}, {"body.json", "3.json"}};
  EXPECT_EQ(mitmAttachments(local), (std::vector<std::pair<QString, QString>>{{"body.json", "3.json"}}));
  MitmModule remote = local;
  remote.url = "https://a.com/module.sgmodule";
  EXPECT_TRUE(mitmAttachments(remote).empty());

  EXPECT_EQ(mitmAttachmentName("https://a.com/api/user/", {}), "user");
  EXPECT_EQ(mitmAttachmentName("https://a.com", {}), "response");
  EXPECT_EQ(mitmAttachmentName("https://a.com/a%20b.json?x=1", {}), "a_b.json");
  EXPECT_EQ(mitmAttachmentName("https://a.com/.env", {}), "response.env");
  EXPECT_EQ(mitmAttachmentName("https://a.com/a%20b.json", {"a_b.json"}), "a_b-2.json");
  EXPECT_EQ(mitmAttachmentName("https://a.com/a%20b.json", {"a_b.json", "a_b-2.json"}), "a_b-3.json");
  EXPECT_EQ(mitmAttachmentName("https://a.com/data", {"data"}), "data-2");
}

TEST(MitmModuleLines, UrlPatternRejectAndMapLocalLines) {
  EXPECT_EQ(mitmUrlPattern("https://a.example.com/p/(x)+y?q=1#f"), "^https://a\\.example\\.com/p/\\(x\\)\\+y(\\?|$)");
  EXPECT_EQ(mitmUrlPattern("https://a.com/x#f?q"), "^https://a\\.com/x(\\?|$)");
  EXPECT_EQ(mitmRejectLine("https://a.com/x y"), "\"^https://a\\.com/x y(\\?|$)\" reject");
  EXPECT_EQ(mitmMapLocalLine("https://a.com/x", "application/json", QString("resp.json"), 404),
            "^https://a\\.com/x(\\?|$) data-type=file data=resp.json status-code=404 header=Content-Type:application/json");
  EXPECT_EQ(mitmMapLocalLine("https://a.com/x", "text/html; charset=utf-8", QString("r.html"), 200),
            "^https://a\\.com/x(\\?|$) data-type=file data=r.html header=\"Content-Type:text/html; charset=utf-8\"");
  EXPECT_EQ(mitmMapLocalLine("https://a.com/x", "", std::nullopt, 1000), "^https://a\\.com/x(\\?|$) data-type=text data=\"\"");
  // The built lines read back through the translator.
  const auto c = parseMitmModule("[Map Local]\n" + mitmMapLocalLine("https://a.com/x", "", QString("r.json"), 201) +
                                     "\n[URL Rewrite]\n" + mitmRejectLine("https://a.com/y"),
                                 {}, {{"r.json", "stored.json"}});
  EXPECT_EQ(c.mapLocal, QStringList({"^https://a\\.com/x(\\?|$) data-type=\"file\" data=\"stored.json\" status-code=\"201\""}));
  EXPECT_EQ(c.urlRewrite, QStringList({"^https://a\\.com/y(\\?|$) reject"}));
}

TEST(MitmModuleLines, AddLineFindsOrMakesTheSection) {
  EXPECT_EQ(mitmAddLine("", "URL Rewrite", "x reject"), QString("[URL Rewrite]\nx reject\n"));
  EXPECT_EQ(mitmAddLine("#!name=A\n\n\n", "Map Local", "m"), QString("#!name=A\n\n[Map Local]\nm\n"));
  EXPECT_EQ(mitmAddLine("[URL Rewrite]\na reject\n\n\n[Rule]\nDOMAIN,a,DIRECT\n", "url rewrite", "b reject"),
            QString("[URL Rewrite]\na reject\nb reject\n\n\n[Rule]\nDOMAIN,a,DIRECT\n"));
  EXPECT_EQ(mitmAddLine("[Rule]\nDOMAIN,a,DIRECT\n[ URL Rewrite ]\n", "URL Rewrite", "b reject"),
            QString("[Rule]\nDOMAIN,a,DIRECT\n[ URL Rewrite ]\nb reject\n"));
  EXPECT_EQ(mitmAddLine("[URL Rewrite]\r\na reject\r\n\r\n[Rule]\r\n", "URL Rewrite", "b reject"),
            QString("[URL Rewrite]\r\na reject\r\nb reject\n\r\n[Rule]\r\n"));
  EXPECT_EQ(mitmAddLine("rules:\n  - DOMAIN,a,DIRECT\n", "Rule", "DOMAIN,b,DIRECT"), std::nullopt);
}

TEST(MitmSkipMessages, EveryReasonHasItsTextInEveryTable) {
  const MitmModuleSkip section{"General", "x", MitmModuleSkipReason::section};
  const AppLocalizations english = AppLocalizations::load(Locale{"en", {}, {}});
  EXPECT_EQ(mitmSkipMessage(english, section), "The [General] section is not supported");
  EXPECT_EQ(mitmSkipMessage(english, {"Script", "x", MitmModuleSkipReason::relativeData}),
            "The file this line names is not attached; use a URL or attach it");
  QSet<QString> texts;
  for (const auto& [reason, name] : EnumNames<MitmModuleSkipReason>::table) {
    texts.insert(mitmSkipMessage(english, {"S", "x", reason}));
  }
  EXPECT_EQ(texts.size(), 14);
  for (const Locale& locale : supportedLocales()) {
    SCOPED_TRACE(locale.toString().toStdString());
    const AppLocalizations l = AppLocalizations::load(locale);
    const QString text = mitmSkipMessage(l, section);
    EXPECT_TRUE(text.contains("[General]")) << text.toStdString();
    if (locale.languageCode() != "en") {
      EXPECT_NE(text, "The [General] section is not supported");
      EXPECT_NE(mitmSkipMessage(l, {"S", "x", MitmModuleSkipReason::jq}), "jq rewrites are not supported");
    }
  }
  AppLocalizations::load(Locale{"en", {}, {}});
}

}  // namespace
}  // namespace veldra
