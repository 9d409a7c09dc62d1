// Scripts, rule providers and MITM modules: names, paths, files and updates.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include "base/exceptions.h"
#include "models/clash_provider.h"
#include "models/file_info.h"
#include "models/mitm_module.h"
#include "models/script.h"
#include "net/script_update.h"
#include "net/net_test_support.h"
#include "support/test_support.h"

namespace veldra {
namespace {

class ContentResourcesTest : public ::testing::Test {
 protected:
  QTemporaryDir root;
  AppPath paths{test::scratchFolders(root.path())};
};

TEST_F(ContentResourcesTest, ScriptFileSaveAndUpdate) {
  test::LocalServer server;
  server.on().Get("/script.js", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("function main(c) { return c; }", "application/javascript");
  });
  server.on().Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  server.start();

  Script script;
  script.id = 42;
  script.label = QStringLiteral("s");
  EXPECT_EQ(script.updatingKey(), QStringLiteral("script_42"));
  const QString path = test::runSync(script.path(paths));
  EXPECT_TRUE(path.endsWith(QStringLiteral("data/scripts/42.js")));
  EXPECT_EQ(test::runSync(script.content(paths)), std::nullopt);

  const Script saved = test::runSync(script.save(QStringLiteral("let x = 1;"), paths));
  EXPECT_EQ(test::runSync(saved.content(paths)), QStringLiteral("let x = 1;"));
  EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("42.js")});

  EXPECT_THROW(test::runSync(updateScript(script, paths)), AppException);  // no url
  script.url = server.url(QStringLiteral("/gone"));
  EXPECT_THROW(test::runSync(updateScript(script, paths)), AppException);
  EXPECT_EQ(test::runSync(script.content(paths)), QStringLiteral("let x = 1;"));
  script.url = server.url(QStringLiteral("/script.js"));
  const Script updated = test::runSync(updateScript(script, paths));
  EXPECT_EQ(test::runSync(updated.content(paths)), QStringLiteral("function main(c) { return c; }"));
  EXPECT_EQ(updated.id, 42);

  const Json j = updated.toJson();
  EXPECT_EQ(j.begin().key(), "id");
  EXPECT_TRUE(j["order"].is_null());
}

TEST_F(ContentResourcesTest, ScriptLabels) {
  Script a;
  a.id = 1;
  a.label = QStringLiteral("Script");
  Script b;
  b.id = 2;
  b.label = QStringLiteral("Other");
  const std::vector<Script> list{a, b};
  EXPECT_TRUE(hasLabel(list, QStringLiteral("Script")));
  EXPECT_FALSE(hasLabel(list, QStringLiteral("Script"), a));
  EXPECT_EQ(uniqueLabel(list, QStringLiteral(" "), QStringLiteral("Script")), QStringLiteral("Script(1)"));
  const Script fresh = Script::create(QStringLiteral("new"), QStringLiteral("https://x.example/s.js"));
  EXPECT_NE(fresh.id, 0);
  EXPECT_FALSE(fresh.order);
}

TEST_F(ContentResourcesTest, RuleProviderNamesAndDefinition) {
  ClashProvider p;
  p.id = 7;
  EXPECT_EQ(p.fileName(), QString::fromLatin1(QCryptographicHash::hash("7@", QCryptographicHash::Md5).toHex()));
  EXPECT_FALSE(p.isRemote());
  EXPECT_EQ(p.updatingKey(), QStringLiteral("rule_provider_7"));
  struct Case {
    RuleProviderBehavior behavior;
    RuleProviderFormat format;
    bool compiled;
    const char* coreFormat;
  };
  const Case cases[] = {
      {RuleProviderBehavior::domain, RuleProviderFormat::yaml, true, "mrs"},
      {RuleProviderBehavior::ipcidr, RuleProviderFormat::text, true, "mrs"},
      {RuleProviderBehavior::classical, RuleProviderFormat::text, false, "text"},
      {RuleProviderBehavior::domain, RuleProviderFormat::mrs, false, "mrs"},
  };
  for (const auto& c : cases) {
    p.behavior = c.behavior;
    p.format = c.format;
    EXPECT_EQ(p.isCompiled(), c.compiled);
    const QString core = test::runSync(p.corePath(paths));
    EXPECT_EQ(core.endsWith(QStringLiteral(".mrs")), c.compiled);
    const Json d = p.definition(core);
    EXPECT_EQ(d.dump(), Json({{"type", "file"}, {"path", core.toStdString()},
                              {"behavior", std::string(wireName(c.behavior))}, {"format", c.coreFormat}})
                            .dump());
  }
  EXPECT_TRUE(test::runSync(p.path(paths)).contains(QStringLiteral("providers/rules/")));
  EXPECT_EQ(test::runSync(p.fileInfo(paths)), std::nullopt);
  MitmModule m;
  m.id = 9;
  EXPECT_EQ(m.fileName(), QStringLiteral("9.txt"));
}

TEST_F(ContentResourcesTest, FileInfoDropsTimesUpToNineteenSeventy) {
  const QString file = root.filePath(QStringLiteral("f.txt"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("12345");
  f.flush();
  f.setFileTime(QDateTime::fromSecsSinceEpoch(0, Qt::UTC), QFileDevice::FileModificationTime);
  f.close();
  auto info = test::runSync(getFileInfo(file));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size, 5);
  EXPECT_FALSE(info->lastModified);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.setFileTime(QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC), QFileDevice::FileModificationTime);
  f.close();
  info = test::runSync(getFileInfo(file));
  EXPECT_EQ(info->lastModified->toSecsSinceEpoch(), 1767225600);
  EXPECT_EQ(test::runSync(getFileInfo(root.filePath(QStringLiteral("none")))), std::nullopt);
}

}  // namespace
}  // namespace veldra
