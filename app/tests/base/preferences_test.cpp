/*
 * Tests the preferences as the application uses them: versions, flags and the config document,
 * whose secrets are sealed before they reach the file. A Process object stands for one run of the
 * program, so a second one over the same path shows what survives a restart. Tests write old,
 * damaged or foreign files by hand, or save through one Process and read through another. The
 * key's fill character decides whether two of them can open each other's secrets. The last test
 * covers ResolveOnce, which shares one asynchronous result among its callers.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/clock.h"
#include "settings/preferences.h"
#include "models/config.h"
#include "models/config_secrets.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// A key source without a system key store. Equal fill characters give equal 32-byte keys, so 'a'
// and 'b' act as two different machines or a lost key, and available = false acts as a system that
// offers no key.
class FixedKey : public ConfigKeyLoader {
 public:
  explicit FixedKey(char fill, bool available = true) : fill_(fill), available_(available) {}
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override {
    if (!available_) co_return std::nullopt;
    co_return QByteArray(32, fill_);
  }

 private:
  char fill_;
  bool available_;
};

// One "process": a store, a layer and the preferences over one file.
struct Process {
  // Nothing is opened here. The path is captured by value because the lambda runs later, at the
  // first use of the preferences.
  explicit Process(const QString& path, char keyFill = 'k', bool keyAvailable = true)
      : encryption(std::make_shared<FixedKey>(keyFill, keyAvailable)),
        preferences(
            [path]() -> QCoro::Task<std::shared_ptr<PreferencesLayer>> {
              auto store = std::make_shared<AtomicFilePreferencesStore>(Completion<QString>::ready(path));
              co_return std::shared_ptr<PreferencesLayer>(co_await PreferencesLayer::open(store));
            },
            encryption) {}
  // Members are initialized in the order of declaration, and preferences is given this one, so it
  // has to come first.
  LocalConfigEncryption encryption;
  Preferences preferences;
};

class PreferencesTest : public ::testing::Test {
 protected:
  QString path() const { return dir.filePath("preferences.json"); }
  // A missing file reads as empty text, so a check that some text is absent also passes when
  // nothing was written.
  QByteArray fileText() const {
    QFile f(path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void writeFile(const QByteArray& text) const {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  // The config is stored as a string holding JSON, not as a nested object: {"a":1} becomes
  // "corvane.config":"{\"a\":1}". Whoever reads it from the file has to parse twice.
  void writeStoredConfig(const Json& config) const {
    Json file = Json::object();
    file["corvane.config"] = dumpJson(config).toStdString();
    writeFile(dumpJson(file));
  }
  QTemporaryDir dir;
};

// Holds three secrets: the DAV password, the proxy password and the controller secret. Tests below
// count on that number. The other fields differ from a plain Config so that a lost one shows up in
// the comparison.
Config secretiveConfig() {
  Config c;
  c.currentProfileId = 42;
  c.davProps = DAVProps{"https://dav.example/remote", "me", "dav-päss", "b.zip"};
  c.networkProps.authentication = {true, "proxyuser", "auth-pass-123"};
  c.patchClashConfig.externalController = ExternalControllerStatus::open;
  c.patchClashConfig.secret = "ControllerSecretAbcdefghijklmnop";
  c.patchClashConfig.mixedPort = 7899;
  c.excludeSSIDs = {"home"};
  // An emptied optional has to come back empty and not as the default colour.
  c.themeProps.primaryColor.reset();
  return c;
}

TEST_F(PreferencesTest, FirstStartReadsDefaults) {
  Process p(path());
  EXPECT_TRUE(test::runSync(p.preferences.isInit()));
  // An absent version reads as 0, while an absent config or checksum reads as nullopt.
  EXPECT_EQ(test::runSync(p.preferences.getVersion()), 0);
  EXPECT_EQ(test::runSync(p.preferences.getUpgradeVersion()), 0);
  EXPECT_EQ(test::runSync(p.preferences.getConfigMap()), std::nullopt);
  EXPECT_FALSE(test::runSync(p.preferences.hasConfirmedTunAuthorization()));
  EXPECT_EQ(test::runSync(p.preferences.getAppliedConfigMd5()), std::nullopt);
}

TEST_F(PreferencesTest, SavedDocumentReadsBackEqualAtTheNextStartWithSecretsSealed) {
  const Config saved = secretiveConfig();
  {
    // The inner scope ends this run before the next one opens the file.
    Process first(path());
    ASSERT_TRUE(test::runSync(first.preferences.saveConfig(saved)));
    test::runSync(first.preferences.setVersion(1));
    test::runSync(first.preferences.setUpgradeVersion(4));
    test::runSync(first.preferences.confirmTunAuthorization());
  }
  const QByteArray text = fileText();
  // Only the start of the DAV password is searched for, so the way its ä is encoded in the file
  // cannot hide a match.
  for (const char* secret : {"dav-p", "auth-pass-123", "ControllerSecretAbcdefghijklmnop", "v1."}) {
    EXPECT_FALSE(text.contains(secret)) << secret;
  }
  // The user name is not sealed. Finding it also proves that the searches above looked at a
  // written config.
  EXPECT_TRUE(text.contains("proxyuser"));

  Process next(path());
  const auto map = test::runSync(next.preferences.getConfigMap());
  ASSERT_TRUE(map);
  EXPECT_EQ(Config::realFromJson(map), saved);
  // Asked after getConfigMap, as the answer describes the document that was read.
  EXPECT_FALSE(next.preferences.storedConfigHadClearSecrets());
  EXPECT_EQ(test::runSync(next.preferences.getVersion()), 1);
  EXPECT_EQ(test::runSync(next.preferences.getUpgradeVersion()), 4);
  EXPECT_TRUE(test::runSync(next.preferences.hasConfirmedTunAuthorization()));
}

TEST_F(PreferencesTest, OldDocumentWithClearSecretsUpgradesAndIsSealedOnSave) {
  Json old = Json::parse(R"({
    "networkProps": {"routeMode": "bypassPrivate", "authentication": {"enable": true, "username": "u",
                     "password": "plain-auth"}},
    "davProps": {"uri": "https://dav", "user": "me", "password": "plain-dav"},
    "patchClashConfig": {"external-controller": "127.0.0.1:9090", "secret": "plain-secret",
                         "tun": {"route-address": ["10.0.0.0/8"]}},
    "overrideDns": false
  })");
  // Replaces the plain password from the literal with its encoded form, so reading has to decode
  // it: the result is expected to be "scrambled-dav".
  old["davProps"]["password"] = encodeDavPassword("scrambled-dav").toStdString();
  writeStoredConfig(old);

  Process p(path());
  const auto map = test::runSync(p.preferences.getConfigMap());
  ASSERT_TRUE(map);
  EXPECT_TRUE(p.preferences.storedConfigHadClearSecrets());
  const Config c = Config::realFromJson(map);
  EXPECT_EQ(c.networkProps.authentication.password, "plain-auth");
  EXPECT_EQ(c.davProps->password, "scrambled-dav");
  EXPECT_EQ(c.patchClashConfig.secret, "plain-secret");
  // The old routeMode text turns into a flag, and the stored route-address list is dropped.
  EXPECT_TRUE(c.networkProps.bypassPrivateRoute);
  EXPECT_TRUE(c.patchClashConfig.tun.routeAddress.isEmpty());

  ASSERT_TRUE(test::runSync(p.preferences.saveConfig(c)));
  const QByteArray text = fileText();
  // Saving writes only the current form: the old field names have to go along with the clear
  // secrets.
  for (const char* gone : {"plain-auth", "plain-secret", "v1.", "routeMode", "overrideDns"}) {
    EXPECT_FALSE(text.contains(gone)) << gone;
  }
  Process next(path());
  EXPECT_EQ(Config::realFromJson(test::runSync(next.preferences.getConfigMap())), c);
  EXPECT_FALSE(next.preferences.storedConfigHadClearSecrets());
}

TEST_F(PreferencesTest, SavesStartedTogetherReachTheFileInCallOrder) {
  // The older document holds more secrets to seal than the newer one, so its sealing is the
  // slower: the newer document must still be the one left on disk.
  Process p(path());
  // Order that depends on timing can come out right by luck, so the race is run several times.
  for (int round = 0; round < 12; ++round) {
    Config older = secretiveConfig();
    older.currentProfileId = 1000 + round;
    Config newer;
    newer.currentProfileId = 2000 + round;
    // Both saves are under way before the first is waited for. Waiting in between would hide a
    // wrong order.
    auto first = p.preferences.saveConfig(older);
    auto second = p.preferences.saveConfig(newer);
    ASSERT_TRUE(test::runSync(std::move(first)));
    ASSERT_TRUE(test::runSync(std::move(second)));
    // A new Process has to read the file itself, so no copy held by the writer can answer for it.
    // In round 3 the ids are 1003 and 2003, which tells the two documents apart.
    Process reader(path());
    EXPECT_EQ(Config::realFromJson(test::runSync(reader.preferences.getConfigMap())), newer) << "round " << round;
  }
}

TEST_F(PreferencesTest, DamagedConfigTextIsLoggedAndAbsent) {
  // Text that is valid JSON but no object counts as damaged too. The caller sees the same nullopt
  // as on a first start, and the single warning is what tells them apart.
  for (const char* stored : {"[]", "not json {", "7"}) {
    Json file = Json::object();
    file["corvane.config"] = stored;
    writeFile(dumpJson(file));
    Process p(path());
    test::LogCapture log;
    EXPECT_EQ(test::runSync(p.preferences.getConfigMap()), std::nullopt) << stored;
    ASSERT_EQ(log.lines(LogLevel::warning).size(), 1);
    EXPECT_TRUE(log.lines(LogLevel::warning)[0].startsWith("[APP] getConfigMap error ")) << stored;
  }
  // Here the stored config is a number and not a string. One bad entry must not spoil the others:
  // the clash config still reads, and only the version, stored as 1.0, throws.
  writeFile(R"({"corvane.config":5,"corvane.version":1.0,"corvane.clash_config":"{\"a\":1}"})");
  Process p(path());
  test::LogCapture log;
  EXPECT_EQ(test::runSync(p.preferences.getConfigMap()), std::nullopt);
  EXPECT_EQ(log.lines(LogLevel::warning).size(), 1);
  EXPECT_THROW(test::runSync(p.preferences.getVersion()), PreferenceTypeError);
  EXPECT_EQ(test::runSync(p.preferences.getClashConfigMap()), Json::parse(R"({"a":1})"));
  test::runSync(p.preferences.clearClashConfig());
  EXPECT_EQ(test::runSync(p.preferences.getClashConfigMap()), std::nullopt);
}

TEST_F(PreferencesTest, FailedFirstLoadStaysUnavailable) {
  writeFile("{ broken");
  Process p(path());
  EXPECT_FALSE(test::runSync(p.preferences.isInit()));
  writeFile("{}");
  // The outcome of the first load is kept for the life of this object, although the file is valid
  // by now. Saves answer false, reads give defaults and the file stays untouched, so defaults
  // cannot replace data that failed to load.
  EXPECT_FALSE(test::runSync(p.preferences.isInit()));
  EXPECT_FALSE(test::runSync(p.preferences.saveConfig(Config{})));
  EXPECT_EQ(test::runSync(p.preferences.getVersion()), 0);
  EXPECT_EQ(test::runSync(p.preferences.getConfigMap()), std::nullopt);
  EXPECT_EQ(fileText(), QByteArray("{}"));
}

TEST_F(PreferencesTest, ClearRemovesOnlyPrefixedKeys) {
  // The session entry carries the prefix and goes as well, though no test here writes it through
  // Preferences.
  writeFile(R"({"corvane.version":1,"corvane.panel.session.v1":"x","other":true})");
  Process p(path());
  test::runSync(p.preferences.clearPreferences());
  const Json after = parseJson(fileText());
  EXPECT_EQ(after, Json::parse(R"({"other":true})"));
}

TEST_F(PreferencesTest, SecretsNeverReachTheFileWithoutTheKey) {
  {
    Process noKey(path(), 'k', false);
    // Without a key the save fails as a whole and does not fall back to clear text.
    EXPECT_ANY_THROW(test::runSync(noKey.preferences.saveConfig(secretiveConfig())));
  }
  EXPECT_FALSE(fileText().contains("auth-pass-123"));

  // A document sealed under another key: the values stay sealed, nothing is lost on save.
  {
    Process first(path(), 'a');
    ASSERT_TRUE(test::runSync(first.preferences.saveConfig(secretiveConfig())));
  }
  // Parsed twice because the config is a string inside the file.
  const Json before = parseJson(QString::fromStdString(parseJson(fileText())["corvane.config"].get<std::string>()));
  Process other(path(), 'b');
  test::LogCapture log;
  const Config read = Config::realFromJson(test::runSync(other.preferences.getConfigMap()));
  // One warning for each of the three secrets that the wrong key cannot open.
  EXPECT_EQ(log.lines(LogLevel::warning).size(), 3);
  // The sealed text stays in the field in place of the secret, so code reading it has to expect
  // such a value.
  EXPECT_TRUE(isSealedSecret(read.patchClashConfig.secret));
  ASSERT_TRUE(test::runSync(other.preferences.saveConfig(read)));
  const Json after = parseJson(QString::fromStdString(parseJson(fileText())["corvane.config"].get<std::string>()));
  // A value that is still sealed is written back as it is. Sealing it again under 'b' would put it
  // out of reach of the key 'a', which the last lines use to recover everything.
  EXPECT_EQ(after["patchClashConfig"]["secret"], before["patchClashConfig"]["secret"]);
  EXPECT_EQ(after["networkProps"]["authentication"]["password"], before["networkProps"]["authentication"]["password"]);
  EXPECT_EQ(after["davProps"]["password"], before["davProps"]["password"]);
  Process original(path(), 'a');
  EXPECT_EQ(Config::realFromJson(test::runSync(original.preferences.getConfigMap())), secretiveConfig());
}

TEST(ResolveOnce, ConcurrentFirstUsesShareOneCallAndKeepTheOutcome) {
  FakeClock clock;
  // The sleep below runs on the fake clock, so it ends when the test advances the time and not by
  // real waiting.
  ScopedClock scoped(clock);
  int calls = 0;
  ResolveOnce<std::optional<int>> absent([&]() -> QCoro::Task<std::optional<int>> {
    ++calls;
    co_await appClock().sleep(std::chrono::milliseconds(10));
    co_return std::nullopt;
  });
  auto first = absent.value();
  // Started while the first call is still asleep, so it has to join that call and not make its
  // own.
  auto second = absent.value();
  EXPECT_EQ(calls, 1);
  clock.advance(std::chrono::milliseconds(10));
  EXPECT_EQ(test::runSync(std::move(first)), std::nullopt);
  EXPECT_EQ(test::runSync(std::move(second)), std::nullopt);
  // An empty optional is a finished result like any other, so it does not cause another call.
  EXPECT_EQ(test::runSync(absent.value()), std::nullopt);
  EXPECT_EQ(calls, 1);

  int failures = 0;
  ResolveOnce<int> failing([&]() -> QCoro::Task<int> {
    ++failures;
    throw AppException("cannot open");
    // Never reached, but it makes the lambda a coroutine. The exception is then delivered through
    // the task and not thrown by the call itself.
    co_return 0;
  });
  EXPECT_THROW(test::runSync(failing.value()), AppException);
  // The failure is kept as well: the second use throws again without another attempt.
  EXPECT_THROW(test::runSync(failing.value()), AppException);
  EXPECT_EQ(failures, 1);
}

}  // namespace
}  // namespace veldra
