/*
 * Converts an old settings document, with its script and profile files, into rows under new
 * numeric ids, and checks the result both in memory and on disk. Each test works in its own
 * temporary folder, which stands in for the app's folders. The ids are not known beforehand, so
 * the tests take them from the returned rows and then look for the same ids in the document, in
 * row references and in file names. Later cases run the conversion again with the ids it reported,
 * feed it malformed entries and block a file write.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <set>

#include "base/file_utils.h"
#include "migration/legacy_conversion.h"
#include "support/test_support.h"

namespace veldra {
namespace {

class LegacyConversionTest : public ::testing::Test {
 protected:
  // The lambdas keep a pointer to the fixture, so an AppPath built from them must not outlive the
  // test.
  AppFolderSources sources() {
    AppFolderSources s;
    s.data = [this]() -> QCoro::Task<QString> { co_return QString(home()); };
    s.download = []() -> QCoro::Task<QString> { co_return QString(); };
    s.temporary = [this]() -> QCoro::Task<QString> { co_return dir.filePath("tmp"); };
    s.cache = [this]() -> QCoro::Task<QString> { co_return dir.filePath("cache"); };
    s.executableDir = [this] { return dir.filePath("bin"); };
    return s;
  }
  QString home() const { return dir.filePath("data"); }
  // ASSERT_TRUE needs a function that returns void, and a failure leaves only this helper; the
  // calling test goes on. The file is flushed and closed when f goes out of scope.
  void write(const QString& rest, const QByteArray& bytes) {
    const QString path = home() + "/" + rest;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray read(const QString& rest) {
    QFile f(home() + "/" + rest);
    // The marker tells a file that cannot be opened from one that is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  // GoogleTest builds a new fixture for each test, so files never carry over from one test to the
  // next.
  QTemporaryDir dir;
};

// Several entries are edge cases on purpose: s2 has no content, one profile has no id, "s1" names
// both a script and a profile, "ghost" and "unknown" refer to nothing, and r2 is a rule that its
// own profile disables.
const char* kOldDocument = R"({
  "proxiesStyle": {"cardType": "expand"},
  "isAccessControl": true,
  "accessControl": {"mode": "rejectSelected", "rejectList": ["a"]},
  "vpnProps": {"enable": true},
  "dav": {"uri": "https://dav.example", "user": "u", "password": "p"},
  "appSetting": {"recoveryStrategy": "override", "locale": "en"},
  "scripts": [
    {"id": "s1", "label": "Main", "content": "function main(c) { return c; }"},
    {"id": "s2", "label": "Empty"}
  ],
  "rules": [{"id": "r1", "value": "DOMAIN,a.com,DIRECT"}],
  "profiles": [
    {"id": "p1", "label": "Sub", "url": "https://sub.example/x", "autoUpdateDuration": 86400000000,
     "overwrite": {"type": "script", "scriptOverwrite": {"scriptId": "s1"},
                   "standardOverwrite": {"addedRules": [{"id": "r2", "value": "MATCH,PROXY"}],
                                         "disabledRuleIds": ["r1", "ghost", "r2"]}}},
    {"label": "No id", "autoUpdateDuration": 1},
    {"id": "s1", "label": "Local", "url": "", "autoUpdateDuration": 1,
     "overwrite": {"type": "standard", "scriptOverwrite": {"scriptId": "unknown"}}}
  ],
  "currentProfileId": "p1"
})";

TEST_F(LegacyConversionTest, ConvertsTheDocumentRowsAndFilesUnderNewIds) {
  // Only p1 gets a source file; the profile "s1" has none, and the conversion must cope with that.
  write("profiles/p1.yaml", "proxies: []\n");
  AppPath paths(sources());
  const MigrationData data = test::runSync(oldToNowTask(Json::parse(kOldDocument), paths));
  ASSERT_TRUE(data.configMap.has_value());
  const Json& doc = *data.configMap;

  // Renamed keys; the legacy ones stay.
  EXPECT_EQ(doc["vpnProps"]["accessControl"]["enable"], true);
  EXPECT_EQ(doc["vpnProps"]["accessControlProps"], doc["accessControl"]);
  EXPECT_EQ(doc["accessControl"]["mode"], "rejectSelected");
  EXPECT_EQ(doc["davProps"], doc["dav"]);
  // The key changes from recoveryStrategy to restoreStrategy with its value kept, and the settings
  // beside it, such as locale, come along.
  EXPECT_EQ(doc["appSettingProps"]["restoreStrategy"], "override");
  EXPECT_EQ(doc["appSettingProps"]["locale"], "en");
  EXPECT_EQ(doc["proxiesStyleProps"]["cardType"], "expand");
  EXPECT_TRUE(doc.contains("appSetting") && doc.contains("scripts"));

  // The script without content is skipped; the kept one has its file.
  ASSERT_EQ(data.scripts.size(), 1u);
  // The new id is read from the row once and then expected everywhere else the script is referred
  // to.
  const qint64 s1 = data.scripts[0].id;
  EXPECT_EQ(data.scripts[0].label, "Main");
  EXPECT_TRUE(data.scripts[0].lastUpdateTime.isValid());
  EXPECT_EQ(read("scripts/" + QString::number(s1) + ".js"), "function main(c) { return c; }");
  // A single file shows that the skipped script left nothing on disk.
  EXPECT_EQ(QDir(home() + "/scripts").entryList(QDir::Files).size(), 1);

  // Global rule first, then the profile's added rule.
  ASSERT_EQ(data.rules.size(), 2u);
  const qint64 r1 = data.rules[0].id, r2 = data.rules[1].id;
  EXPECT_EQ(data.rules[0].rawValue(), "DOMAIN,a.com,DIRECT");
  // No profile id marks a global rule; a rule added by a profile carries that profile's id.
  EXPECT_EQ(data.rules[0].profileId, std::nullopt);
  // The document's own rule entry gets the new id too, so that the document and the rows agree.
  EXPECT_EQ(doc["rules"][0]["id"], r1);
  EXPECT_EQ(data.rules[1].ruleAction, RuleAction::MATCH);

  // The entry without id is skipped; "s1" names a script and a profile: one new id.
  ASSERT_EQ(data.profiles.size(), 2u);
  const Profile& sub = data.profiles[0];
  const Profile& local = data.profiles[1];
  EXPECT_EQ(data.rules[1].profileId, sub.id);
  EXPECT_EQ(sub.type, ProfileType::url);
  EXPECT_EQ(sub.extendType, ExtendType::script);
  // The old reference "s1" is followed to the script's new id.
  EXPECT_EQ(sub.scriptId, s1);
  EXPECT_EQ(local.id, s1);
  // An empty url counts as no url, which makes this a file profile.
  EXPECT_EQ(local.type, ProfileType::file);
  EXPECT_EQ(local.extendType, ExtendType::standard);
  // A script id that matches no script is dropped rather than carried over.
  EXPECT_EQ(local.scriptId, std::nullopt);
  // "ghost" matches no rule and is left out. r2 is an added rule of the same profile, so the added
  // rules need their ids before the disabled list can be resolved.
  EXPECT_EQ(data.disabledRules, (std::vector<DisabledRule>{{sub.id, r1}, {sub.id, r2}}));
  // local.id is left out because it equals s1; the other four must all differ.
  const std::set<qint64> ids{s1, r1, r2, sub.id};
  EXPECT_EQ(ids.size(), 4u);

  // The profile file is copied under the new id; the original stays.
  EXPECT_EQ(read("profiles/" + QString::number(sub.id) + ".yaml"), "proxies: []\n");
  EXPECT_EQ(read("profiles/p1.yaml"), "proxies: []\n");
  EXPECT_EQ(doc["currentProfileId"], sub.id);
  EXPECT_TRUE(data.proxyGroups.empty() && data.clashProviders.empty() && data.customProxies.empty());
  EXPECT_TRUE(data.toString().startsWith("MigrationData(configMap: ***, rules: ["));
  // The settings hold account data, so the text form masks the whole document as "***".
  EXPECT_FALSE(data.toString().contains("dav.example"));
}

TEST_F(LegacyConversionTest, MinimalDocumentAndScriptsInsideScriptProps) {
  // The top-level script list is empty, so the one script has to come from scriptProps. "gone"
  // names no profile, and the current profile therefore becomes null.
  const Json old = Json::parse(R"({"proxiesStyle": {}, "currentProfileId": "gone",
      "scripts": [], "scriptProps": {"scripts": [{"id": "a", "label": "A", "content": "x"}]}})");
  const MigrationData data = migrateLegacyConfig(old, home(), home());
  const Json& doc = *data.configMap;
  EXPECT_TRUE(doc["currentProfileId"].is_null());
  // Missing sections differ in their outcome: restoreStrategy and davProps are written as null,
  // while vpnProps is not created at all.
  EXPECT_EQ(doc["appSettingProps"], Json::parse(R"({"restoreStrategy": null})"));
  EXPECT_TRUE(doc["davProps"].is_null());
  EXPECT_FALSE(doc.contains("vpnProps"));
  ASSERT_EQ(data.scripts.size(), 1u);
  EXPECT_EQ(read("scripts/" + QString::number(data.scripts[0].id) + ".js"), "x");
  EXPECT_TRUE(data.rules.empty() && data.profiles.empty() && data.disabledRules.empty());
}

TEST_F(LegacyConversionTest, RecordedIdsAreReusedAndEveryUsedIdIsReported) {
  write("profiles/p1.yaml", "proxies: []\n");
  AppPath paths(sources());
  // The empty map means that no id is known yet, so each one is newly made.
  const LegacyConversion first = test::runSync(convertLegacyData(Json::parse(kOldDocument), {}, paths));
  // Every old id the rows took (not the unknown disabled id, not the skipped script).
  EXPECT_EQ(first.ids.keys(), (QStringList{"p1", "r1", "r2", "s1"}));
  EXPECT_EQ(first.ids.value("p1"), first.data.profiles.at(0).id);

  // Again with the recorded ids: the same rows and document, no file under a new id.
  const LegacyConversion again = test::runSync(convertLegacyData(Json::parse(kOldDocument), first.ids, paths));
  EXPECT_EQ(again.ids, first.ids);
  EXPECT_EQ(again.data.rules, first.data.rules);
  EXPECT_EQ(again.data.profiles, first.data.profiles);
  EXPECT_EQ(again.data.disabledRules, first.data.disabledRules);
  EXPECT_EQ(again.data.configMap, first.data.configMap);
  QStringList expected{"p1.yaml", "s1.yaml"};  // "s1.yaml": the missing source, created empty by the first copy
  for (const auto& profile : first.data.profiles) expected << QString::number(profile.id) + ".yaml";
  // Both sides must be in name order, since the directory listing is sorted by name. Four files
  // are expected: the two old names and the two new ones.
  expected.sort();
  EXPECT_EQ(QDir(home() + "/profiles").entryList(QDir::Files, QDir::Name).join(' ').toStdString(),
            expected.join(' ').toStdString());

  // A recorded id that the document does not use is not reported.
  LegacyIds known = first.ids;
  // The result lists the ids used by this document and does not echo the map passed in.
  known.insert("elsewhere", 1);
  EXPECT_EQ(test::runSync(convertLegacyData(Json::parse(kOldDocument), known, paths)).ids, first.ids);
}

TEST_F(LegacyConversionTest, EntriesOfTheWrongFormFailTheConversion) {
  // A missing key and a wrong type are treated differently: an entry without an id, or a script
  // without content, is skipped, while a numeric id or numeric content fails the whole conversion.
  // A missing autoUpdateDuration fails as well.
  const char* cases[] = {
      R"({"rules": {"id": "r"}})",
      R"({"rules": [{"id": 7, "value": "MATCH,DIRECT"}]})",
      R"({"rules": [{"id": "r", "value": 3}]})",
      R"({"scripts": [{"id": "s", "label": "L", "content": 1}]})",
      R"({"profiles": [{"id": 1, "autoUpdateDuration": 1}]})",
      R"({"profiles": [{"id": "p", "autoUpdateDuration": 1, "overwrite": "standard"}]})",
      R"({"profiles": [{"id": "p", "autoUpdateDuration": 1,
          "overwrite": {"standardOverwrite": {"disabledRuleIds": [1]}}}]})",
      R"({"profiles": [{"id": "p", "autoUpdateDuration": 1, "overwrite": {"scriptOverwrite": []}}]})",
      R"({"profiles": [{"id": "p"}]})",
  };
  AppPath paths(sources());
  for (const char* text : cases) {
    Json old = Json::parse(text);
    // The other documents in these tests carry this key too, so the malformed entry is what sets
    // each case apart.
    old["proxiesStyle"] = Json::object();
    EXPECT_THROW(test::runSync(oldToNowTask(old, paths)), JsonError) << text;
  }
}

TEST_F(LegacyConversionTest, AFailedFileWriteReachesTheCaller) {
  // With a plain file at that path, no script file can be created below it, and the error must not
  // be swallowed.
  write("scripts", "a file where the folder should be");
  const Json old = Json::parse(R"({"proxiesStyle": {}, "scripts": [{"id": "a", "label": "A", "content": "x"}]})");
  EXPECT_THROW(migrateLegacyConfig(old, home(), home()), FileSystemException);
}

}  // namespace
}  // namespace veldra
