// The local configuration key: made once, read back by every later call, never replaced.

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

#include "runner/config_key_channel.h"
#include "runner/config_key_store.h"
#include "support/test_support.h"

using namespace veldra::runner;

namespace {

QByteArray keyFileBytes(const QString& folder) {
  QFile f(QDir(folder).filePath(QString::fromLatin1(kConfigKeyFileName)));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::function<std::string()> folderGiver(const QString& folder) {
  return [path = folder.toStdString()] { return path; };
}

}  // namespace

TEST(ConfigKey, FirstCallMakesAnOwnerOnlyKeyAndLaterCallsAnswerIt) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("nested/com.veldra/client"));
  const ConfigKeyReply first = handleConfigKeyCall(QStringLiteral("getOrCreate"), folderGiver(folder));
  ASSERT_EQ(first.kind, ConfigKeyReply::Kind::success);
  EXPECT_EQ(first.key.size(), 32);
  EXPECT_EQ(keyFileBytes(folder), first.key);
  struct stat st {};
  ASSERT_EQ(::stat(QDir(folder).filePath(QString::fromLatin1(kConfigKeyFileName)).toUtf8().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(QDir(folder).entryList(QStringList{QStringLiteral("vlk*")}, QDir::Files | QDir::Hidden).isEmpty());

  const ConfigKeyReply again = handleConfigKeyCall(QStringLiteral("getOrCreate"), folderGiver(folder));
  EXPECT_EQ(again.key, first.key);

  auto loader = std::make_shared<ChannelConfigKeyLoader>(folderGiver(folder));
  EXPECT_EQ(veldra::test::runSync(loader->getOrCreate()), std::optional<QByteArray>(first.key));

  EXPECT_EQ(handleConfigKeyCall(QStringLiteral("delete"), folderGiver(folder)).kind, ConfigKeyReply::Kind::notImplemented);
}

TEST(ConfigKey, AKeyFileThatCannotBeTrustedGivesTheErrorAndStaysAsItWas) {
  struct Row {
    const char* what;
    QByteArray bytes;
    int mode;
  };
  const Row rows[] = {
      {"empty", QByteArray(), 0600},
      {"too large", QByteArray(65537, 'k'), 0600},
      {"not 32 bytes", QByteArray(31, 'k'), 0600},
      {"readable by others", QByteArray(32, 'k'), 0644},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(kConfigKeyFileName));
    {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(row.bytes);
    }
    ::chmod(path.toUtf8().constData(), static_cast<mode_t>(row.mode));
    const ConfigKeyReply reply = handleConfigKeyCall(QStringLiteral("getOrCreate"), folderGiver(dir.path()));
    EXPECT_EQ(reply.kind, ConfigKeyReply::Kind::error);
    EXPECT_EQ(reply.code, QStringLiteral("config_key_unavailable"));
    EXPECT_EQ(reply.message, QStringLiteral("Could not access the Windows configuration key"));
    EXPECT_EQ(keyFileBytes(dir.path()), row.bytes);

    auto loader = std::make_shared<ChannelConfigKeyLoader>(folderGiver(dir.path()));
    EXPECT_THROW(veldra::test::runSync(loader->getOrCreate()), veldra::AppException);
  }
  // No folder at all: unavailable, not a crash.
  EXPECT_EQ(handleConfigKeyCall(QStringLiteral("getOrCreate"), [] { return std::string(); }).kind,
            ConfigKeyReply::Kind::error);
}

TEST(ConfigKey, RacingCreatorsEndWithOneKeyAndPublishingNeverReplaces) {
  QTemporaryDir dir;
  const std::string folder = dir.filePath(QStringLiteral("race")).toStdString();
  constexpr int kRacers = 8;
  std::array<ConfigKeyBytes, kRacers> keys{};
  std::array<bool, kRacers> ok{};
  std::vector<std::thread> racers;
  for (int i = 0; i < kRacers; ++i) racers.emplace_back([&, i] { ok[i] = getOrCreateConfigKey(folder, keys[i]); });
  for (auto& t : racers) t.join();
  for (int i = 0; i < kRacers; ++i) {
    EXPECT_TRUE(ok[i]);
    EXPECT_EQ(keys[i], keys[0]);
  }

  const std::string path = dir.filePath(QStringLiteral("file")).toStdString();
  EXPECT_TRUE(writeFileAtomically(path, "first"));
  EXPECT_FALSE(writeFileAtomically(path, "second"));
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("first"));
  EXPECT_EQ(QDir(dir.path()).entryList(QStringList{QStringLiteral("vlk*")}, QDir::Files).size(), 0);
}
