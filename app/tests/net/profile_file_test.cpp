// Subscription profiles updated from a local server: validated, then stored with their
// subscription information; a rejected or failed download leaves the old file untouched.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <zlib.h>

#include "net/request.h"
#include "net/profile_file.h"
#include "net/net_test_support.h"
#include "support/test_support.h"

namespace veldra {
namespace {

struct TestProfile {
  qint64 id = 0;
  QString label;
  QString url;
  QString ageSecretKey;
  SubscriptionInfo subscriptionInfo;
  std::optional<QDateTime> lastUpdateDate;
};

QByteArray gzip(const QByteArray& data) {
  z_stream s{};
  deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(int(deflateBound(&s, uLong(data.size())) + 32), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  s.avail_in = uInt(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = uInt(out.size());
  deflate(&s, Z_FINISH);
  out.resize(int(s.total_out));
  deflateEnd(&s);
  return out;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.on().Get("/sub", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Disposition", "attachment; filename*=UTF-8''%E6%88%91%E7%9A%84.yaml");
      res.set_header("subscription-userinfo", "upload=10; download=20; total=1000; expire=1767225600");
      res.set_content(gzip("proxies:\n  - name: a\n").toStdString(), "application/octet-stream");
    });
    server.on().Get("/bare", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("proxies: []\n", "text/plain");
    });
    server.on().Get("/junk", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html>", "text/html"); });
    server.on().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.start();
    profile.id = 77;
  }

  // Accepts YAML with proxies, names anything else.
  ProfileValidator validator = [this](QString path, QString) -> QCoro::Task<std::optional<QString>> {
    validatedPaths.push_back(path);
    if (readFile(path).startsWith("proxies:")) co_return std::nullopt;
    co_return QStringLiteral("not a configuration");
  };
  static constexpr QFileDevice::Permissions kOthersOrGroup = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                             QFileDevice::WriteOther | QFileDevice::ExeOther;
  QString profilePath() { return test::runSync(profileFilePath(profile.id, paths)); }
  QStringList profilesFolder() {
    return QDir(QFileInfo(profilePath()).absolutePath()).entryList(QDir::Files | QDir::NoDotAndDotDot);
  }
  void seedOldFile() {
    test::runSync(replaceProfileFile(profile.id, "proxies: old\n", QString(), validator, paths));
  }

  FakeClock clock;
  ScopedClock scoped{clock};
  QTemporaryDir root;
  AppPath paths{test::scratchFolders(root.path())};
  test::LocalServer server;
  TestProfile profile;
  QStringList validatedPaths;
};

// Profile files hold subscription credentials: neither they nor the folders above them are
// open to the group or others, whatever the umask.
TEST_F(ProfileFileTest, ProfileFilesAndTheirFoldersAreTheOwnersAlone) {
  seedOldFile();
  const QString profiles = QFileInfo(profilePath()).absolutePath();
  for (const QString& path : {profilePath(), profiles, QFileInfo(profiles).absolutePath()}) {
    EXPECT_EQ(QFileInfo(path).permissions() & kOthersOrGroup, QFileDevice::Permissions()) << path.toStdString();
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ReadOwner) << path.toStdString();
  }
}

TEST_F(ProfileFileTest, UpdatedSubscriptionIsValidatedAndSavedWithItsInformation) {
  profile.url = server.url(QStringLiteral("/sub?token=t"));
  const TestProfile updated = test::runSync(update(profile, validator, paths));
  EXPECT_EQ(updated.label, QString::fromUtf8("\xe6\x88\x91\xe7\x9a\x84.yaml"));
  EXPECT_EQ(updated.subscriptionInfo, (SubscriptionInfo{10, 20, 1000, 1767225600}));
  EXPECT_EQ(updated.lastUpdateDate, clock.now().toLocalTime());
  EXPECT_EQ(readFile(profilePath()), QByteArray("proxies:\n  - name: a\n"));
  // The candidate was checked beside the profile file and is gone now.
  ASSERT_EQ(validatedPaths.size(), 1);
  EXPECT_EQ(QFileInfo(validatedPaths[0]).absolutePath(), QFileInfo(profilePath()).absolutePath());
  EXPECT_EQ(profilesFolder(), QStringList{QStringLiteral("77.yaml")});
}

TEST_F(ProfileFileTest, UserLabelKeptAndMissingHeadersGiveDefaults) {
  profile.url = server.url(QStringLiteral("/bare"));
  profile.label = QStringLiteral("  Mine ");
  EXPECT_EQ(test::runSync(update(profile, validator, paths)).label, QStringLiteral("Mine"));
  profile.label.clear();
  const TestProfile updated = test::runSync(update(profile, validator, paths));
  EXPECT_EQ(updated.label, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(updated.subscriptionInfo, SubscriptionInfo{});
}

TEST_F(ProfileFileTest, RejectedOrFailedDownloadLeavesTheOldFile) {
  seedOldFile();
  const QByteArray before = readFile(profilePath());
  profile.url = server.url(QStringLiteral("/junk"));
  try {
    test::runSync(update(profile, validator, paths));
    FAIL() << "accepted";
  } catch (const MessageException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("not a configuration"));
  }
  EXPECT_EQ(readFile(profilePath()), before);
  EXPECT_EQ(profilesFolder(), QStringList{QStringLiteral("77.yaml")});

  profile.url = server.url(QStringLiteral("/missing"));
  EXPECT_THROW(test::runSync(update(profile, validator, paths)), HttpException);
  EXPECT_EQ(readFile(profilePath()), before);

  // A validator that fails itself: its error passes on, the candidate is still removed.
  ProfileValidator throwing = [](QString, QString) -> QCoro::Task<std::optional<QString>> {
    throw std::runtime_error("age identity required");
    co_return std::nullopt;
  };
  profile.url = server.url(QStringLiteral("/bare"));
  EXPECT_THROW(test::runSync(update(profile, throwing, paths)), std::runtime_error);
  EXPECT_EQ(readFile(profilePath()), before);
  EXPECT_EQ(profilesFolder(), QStringList{QStringLiteral("77.yaml")});
}

TEST_F(ProfileFileTest, SavesOfOneProfileDoNotOverlap) {
  int active = 0;
  int maxActive = 0;
  ProfileValidator slow = [&](QString, QString) -> QCoro::Task<std::optional<QString>> {
    maxActive = std::max(maxActive, ++active);
    co_await appClock().sleep(Millis(10));
    --active;
    co_return std::nullopt;
  };
  int finished = 0;
  auto save = [](TestProfile p, QByteArray bytes, ProfileValidator v, AppPath& at, int& done) -> QCoro::Task<void> {
    co_await saveFile(std::move(p), std::move(bytes), std::move(v), at);
    ++done;
  };
  auto a = save(profile, "proxies: a\n", slow, paths, finished);
  auto b = save(profile, "proxies: b\n", slow, paths, finished);
  for (int i = 0; i < 500 && finished < 2; ++i) {
    test::spinUntil([] { return false; }, 5);
    clock.advance(Millis(10));
  }
  ASSERT_EQ(finished, 2);
  QCoro::waitFor(std::move(a));
  QCoro::waitFor(std::move(b));
  EXPECT_EQ(maxActive, 1);
  EXPECT_EQ(readFile(profilePath()), QByteArray("proxies: b\n"));
}

TEST_F(ProfileFileTest, NamesAndTheEmptyFile) {
  EXPECT_EQ(profileUpdatingKey(77), QStringLiteral("profile_77"));
  EXPECT_EQ(profileExportFileName(1, QStringLiteral("Work.YML"), QString()), QStringLiteral("Work.YML"));
  EXPECT_EQ(profileExportFileName(1, QStringLiteral("Work"), QString()), QStringLiteral("Work.yaml"));
  EXPECT_EQ(profileExportFileName(5, QStringLiteral("  "), QString()), QStringLiteral("5.yaml"));
  EXPECT_EQ(profileExportFileName(5, QString(), QStringLiteral("https://sub.example.com/x")),
            QStringLiteral("sub.example.com.yaml"));
  const QString file = test::runSync(profileFile(9, true, paths));
  EXPECT_TRUE(QFileInfo(file).isFile());
  EXPECT_EQ(QFileInfo(file).permissions() & kOthersOrGroup, QFileDevice::Permissions());
  EXPECT_EQ(QFileInfo(file).size(), 0);
  EXPECT_TRUE(file.endsWith(QStringLiteral("profiles/9.yaml")));
}

}  // namespace
}  // namespace veldra
