/*
 * Runs the built veldra-compile program on folders of fixture input and compares its standard
 * output byte for byte with a stored expected text. The output is YAML followed by its MD5 digest,
 * which the tests compute again from the printed text. One test also lets the program move a
 * provider file and therefore works in a temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "base/text_utils.h"

namespace veldra {
namespace {

const QString kFixtures = QStringLiteral(VELDRA_SOURCE_DIR "/app/tests/fixtures/compile/");

QByteArray runTool(const QString& fixture, const QStringList& extra = {}) {
  const QString dir = kFixtures + fixture + "/";
  QStringList args{dir + "profile.yaml", "--state", dir + "state.json"};
  if (QFile::exists(dir + "patch.json")) args << "--patch" << dir + "patch.json";
  args << extra;
  QProcess p;
  p.start(QStringLiteral(VELDRA_OUT_DIR "/veldra-compile"), args);
  // EXPECT instead of ASSERT, since a fatal gtest assertion can't be used in a function that
  // returns a value.
  EXPECT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput();
}

QByteArray expected(const QString& fixture) {
  QFile f(kFixtures + fixture + "/expected.txt");
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << fixture.toStdString();
  return f.readAll();
}

TEST(VeldraCompileToolTest, GoldenFixturesAreStable) {
  for (const char* name : {"subscription", "file", "custom", "safe_mode", "provider_confinement"}) {
    SCOPED_TRACE(name);
    const QByteArray first = runTool(name);
    // A second run catches output that varies from one run to the next, such as from hash order.
    EXPECT_EQ(first, runTool(name));
    EXPECT_EQ(first, expected(name));
    // The printed digest is the digest of the printed YAML.
    const auto md5At = first.lastIndexOf("md5: ");
    ASSERT_GT(md5At, 0);
    // The label with its space is 5 characters long, and the digest after it is 32 hex digits.
    EXPECT_EQ(toMd5(QString::fromUtf8(first.left(md5At))).toUtf8(), first.mid(md5At + 5, 32));
  }
}

TEST(VeldraCompileToolTest, MovesALegacyProviderFile) {
  QTemporaryDir profiles;
  const QString folder = profiles.path() + "/providers/7006/proxies/";
  const QString legacy = folder + toMd5("https://sub.example.com/legacy");
  const QString moved = folder + toMd5("old@https://sub.example.com/legacy");
  QDir().mkpath(folder);
  QFile f(legacy);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("proxies: []\n");
  f.close();

  // The digest covers the temporary folder's path; the rest must match byte for byte.
  auto normalised = [&](QByteArray text) {
    const auto at = text.lastIndexOf("md5: ");
    EXPECT_GT(at, 0);
    EXPECT_EQ(toMd5(QString::fromUtf8(text.left(at))).toUtf8(), text.mid(at + 5, 32));
    // Replaced after the check above, because the digest belongs to the real path, and before the
    // path itself, whose placeholder has another length and would shift the offset.
    text.replace(at + 5, 32, "$MD5");
    return text.replace(profiles.path().toUtf8(), "$PROFILES");
  };
  const QByteArray out = normalised(runTool("legacy_provider_move", {"--profiles", profiles.path()}));
  EXPECT_EQ(out, expected("legacy_provider_move"));
  EXPECT_FALSE(QFile::exists(legacy));
  EXPECT_TRUE(QFile::exists(moved));
  // A second run finds the file in place and prints the same bytes.
  EXPECT_EQ(normalised(runTool("legacy_provider_move", {"--profiles", profiles.path()})), out);
}

}  // namespace
}  // namespace veldra
