#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "base/json.h"
#include "mitm/module_lines.h"

namespace veldra {
namespace {

const QString kFixtures = QStringLiteral(VELDRA_SOURCE_DIR "/app/tests/fixtures/mitm/");

QByteArray readFile(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

QByteArray runTool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(VELDRA_OUT_DIR "/veldra-mitm"), args);
  EXPECT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput();
}

QStringList fixtureNames(const QString& kind) {
  return QDir(kFixtures + kind).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

std::map<QString, QString> mapFile(const QString& path) {
  std::map<QString, QString> out;
  if (!QFile::exists(path)) return out;
  const Json values = parseJson(readFile(path));
  for (const auto& [k, v] : values.items()) out[fromStd(k)] = fromStd(v.get<std::string>());
  return out;
}

QStringList translateArgs(const QString& dir) {
  QStringList args{"translate", dir + "module.txt"};
  if (QFile::exists(dir + "arguments.json")) args << "--arguments" << dir + "arguments.json";
  if (QFile::exists(dir + "resources.json")) args << "--resources" << dir + "resources.json";
  return args;
}

TEST(VeldraMitmTool, TranslationsMatchTheGoldenFixtures) {
  const QStringList names = fixtureNames("translate");
  EXPECT_EQ(names, QStringList({"loon_plugin", "quantumult_x", "stash_override", "surge_module"}));
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QString dir = kFixtures + "translate/" + name + "/";
    const QByteArray out = runTool(translateArgs(dir));
    EXPECT_EQ(out, readFile(dir + "expected.json"));
    // The printed content is the translator's, with each skip's message added.
    const MitmModuleContent content = parseMitmModule(QString::fromUtf8(readFile(dir + "module.txt")),
                                                      mapFile(dir + "arguments.json"), mapFile(dir + "resources.json"));
    Json printed = parseJson(out);
    for (auto& skip : printed["skips"]) skip.erase("message");
    EXPECT_EQ(MitmModuleContent::fromJson(printed), content);
  }
}

TEST(VeldraMitmTool, MergingThreeModulesKeepsTheirOrder) {
  std::vector<MitmModuleContent> contents;
  std::vector<Json> expected;
  for (const char* name : {"surge_module", "loon_plugin", "quantumult_x"}) {
    const QString dir = kFixtures + "translate/" + name + "/";
    contents.push_back(parseMitmModule(QString::fromUtf8(readFile(dir + "module.txt")), mapFile(dir + "arguments.json"),
                                       mapFile(dir + "resources.json")));
    expected.push_back(parseJson(readFile(dir + "expected.json")));
  }
  const MitmMergeResult merged = mergeMitmModules({"user.example.com", "-skip.example.com"}, contents);
  EXPECT_EQ(merged.rules.hostname,
            QStringList({"user.example.com", "-skip.example.com", "api.example.com", "-www.example.com",
                         "api.example.net", "*.example.com", "api.example.org", "*.cdn.example.org"}));
  auto concatenated = [&](const char* key) {
    QStringList out;
    for (const Json& e : expected) out += JsonValue<QStringList>::read(e[key]);
    return out;
  };
  EXPECT_EQ(merged.rules.urlRewrite, concatenated("urlRewrite"));
  EXPECT_EQ(merged.rules.headerRewrite, concatenated("headerRewrite"));
  EXPECT_EQ(merged.rules.bodyRewrite, concatenated("bodyRewrite"));
  EXPECT_EQ(merged.rules.mapLocal, concatenated("mapLocal"));
  EXPECT_EQ(merged.rules.script, concatenated("script"));
  EXPECT_EQ(merged.ruleLines, concatenated("rules"));
  EXPECT_EQ(merged.rules.urlRewrite.first(), "^https?://ads\\.example\\.com/ reject-img");
  EXPECT_EQ(merged.rules.urlRewrite.last(), "^https?://api\\.example\\.org/v2/ad reject");
  EXPECT_EQ(merged.ruleLines.size(), 7);
}

TEST(VeldraMitmTool, BodiesMatchTheGoldenFixtures) {
  const QStringList names = fixtureNames("body");
  EXPECT_GE(names.size(), 12);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QString dir = kFixtures + "body/" + name + "/";
    const Json meta = parseJson(readFile(dir + "meta.json"));
    QStringList args{"body", dir + "body.bin", "--content-type", fromStd(meta.at("contentType").get<std::string>())};
    if (meta.contains("encoding")) args << "--encoding" << fromStd(meta.at("encoding").get<std::string>());
    EXPECT_EQ(runTool(args), readFile(dir + "expected.txt"));
  }
}

TEST(VeldraMitmTool, RefusesUnknownArguments) {
  QProcess p;
  p.start(QStringLiteral(VELDRA_OUT_DIR "/veldra-mitm"), {"translate", "x", "--nope", "y"});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 2);
  p.start(QStringLiteral(VELDRA_OUT_DIR "/veldra-mitm"), {"translate", kFixtures + "no/such/file"});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 1);
}

}  // namespace
}  // namespace veldra
