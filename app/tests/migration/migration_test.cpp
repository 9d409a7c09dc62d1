// The start-up migration's decisions over a fake store and a fake conversion.

#include <gtest/gtest.h>

#include "migration/migration.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::runSync;

// Keeps everything in public fields: a test sets them before the run and reads them afterwards.
// Writes are logged in `calls`, and so is reading the legacy core settings. The other reads are
// not logged, so an empty `calls` after a run proves that nothing was written.
class FakeStore : public MigrationStore {
 public:
  std::optional<Json> document;
  // Answered by storedConfigHadClearSecrets() and reset by a successful saveConfig(), because what
  // was just written counts as sealed.
  bool clearSecrets = false;
  std::optional<Json> clashConfig;
  qint64 version = 0;
  qint64 upgradeVersion = 0;
  bool available = true;
  int failingSaves = 0;  // the next saves that answer false
  std::optional<Config> saved;
  // restore() merges into this map, so a second run on the same store sees the ids the first one
  // recorded, as a real restart would.
  LegacyIds recordedIds;
  std::vector<MigrationData> restores;
  QStringList calls;

  QCoro::Task<std::optional<Json>> getConfigMap() override {
    // The migration gets its own copy: whatever it folds or converts stays out of the stored
    // document until saveConfig() succeeds.
    std::optional<Json> copy = document;
    co_return copy;
  }
  bool storedConfigHadClearSecrets() const override { return clearSecrets; }
  QCoro::Task<std::optional<Json>> getClashConfigMap() override {
    calls << "getClashConfigMap";
    std::optional<Json> copy = clashConfig;
    co_return copy;
  }
  QCoro::Task<qint64> getVersion() override { co_return version; }
  QCoro::Task<void> setVersion(qint64 v) override {
    calls << "setVersion";
    version = v;
    co_return;
  }
  QCoro::Task<qint64> getUpgradeVersion() override { co_return upgradeVersion; }
  QCoro::Task<void> setUpgradeVersion(qint64 v) override {
    calls << "setUpgradeVersion";
    upgradeVersion = v;
    co_return;
  }
  // The call is logged even when the save then fails. A success also replaces `document` with the
  // saved config's JSON, so the next run on this store reads the new shape and not the legacy one.
  QCoro::Task<bool> saveConfig(Config config) override {
    calls << "saveConfig";
    // Checked before the failure counter, so a save on unavailable preferences does not use up one
    // of `failingSaves`.
    if (!available) co_return false;
    if (failingSaves > 0) {
      --failingSaves;
      co_return false;
    }
    saved = config;
    document = config.toJson();
    clearSecrets = false;
    co_return true;
  }
  QCoro::Task<void> clearClashConfig() override {
    calls << "clearClashConfig";
    clashConfig.reset();
    co_return;
  }
  QCoro::Task<bool> isAvailable() override { co_return available; }
  QCoro::Task<LegacyIds> legacyIds() override {
    LegacyIds copy = recordedIds;
    co_return copy;
  }
  QCoro::Task<void> restore(MigrationData data, LegacyIds ids) override {
    calls << "restore";
    restores.push_back(std::move(data));
    recordedIds.insert(ids);
    co_return;
  }
};

// Stands in for the legacy conversion: keeps the document it was given and answers it with
// one profile under the old id "p" (a recorded id is reused, else 100).
struct FakeConversion {
  std::vector<Json> inputs;
  std::vector<LegacyIds> known;
  Migration::Conversion function() {
    // The lambda captures `this`, so the FakeConversion has to outlive the Migration that holds
    // the function. The tests declare it first for that reason.
    return [this](Json configMap, LegacyIds knownIds) -> QCoro::Task<LegacyConversion> {
      inputs.push_back(configMap);
      known.push_back(knownIds);
      LegacyConversion out;
      // A reused id and a fresh one are both 100 when "p" was recorded as 100, so the result alone
      // cannot show reuse. The tests look at `known` for that.
      out.ids.insert("p", knownIds.value("p", 100));
      Profile profile;
      profile.id = out.ids.value("p");
      out.data.profiles = {profile};
      // Points the config at the converted profile, so a test can tell from currentProfileId being
      // 100 that the conversion's output was used. `inputs` was filled earlier and keeps the
      // document as it arrived.
      configMap["currentProfileId"] = profile.id;
      out.data.configMap = std::move(configMap);
      co_return out;
    };
  }
};

// The `proxiesStyle` key gives this document its legacy shape. Its port 1111 differs from the 7891
// in the separate core settings, so a test can see which of the two won.
Json v0Document() {
  return Json::parse(R"({"proxiesStyle": {"cardType": "expand"}, "profiles": [{"id": "p"}],
                         "patchClashConfig": {"mixed-port": 1111}})");
}

TEST(Migration, FirstStartStoresDefaultsAndCountersWithoutApplyingSteps) {
  FakeStore store;
  Migration migration(store);
  const Config config = runSync(migration.run());
  EXPECT_EQ(config, Config());
  ASSERT_EQ(store.restores.size(), 1u);
  EXPECT_EQ(store.restores[0], MigrationData());
  EXPECT_EQ(store.saved, Config());
  // The version is written after the config. Were it written first, a failed save would leave a
  // store that claims to be migrated.
  EXPECT_EQ(store.version, 1);
  // The count goes straight to 4 although no step ran: the config still equals the defaults.
  EXPECT_EQ(store.upgradeVersion, 4);
  EXPECT_EQ(store.calls, (QStringList{"getClashConfigMap", "restore", "saveConfig", "setVersion", "setUpgradeVersion"}));
}

TEST(Migration, NewerDataStopsStartUp) {
  // 2 is the first version past the supported 1, and 7 shows that the distance does not matter.
  for (qint64 version : {2, 7}) {
    FakeStore store;
    store.version = version;
    Migration migration(store);
    try {
      runSync(migration.run());
      // ADD_FAILURE lets the loop go on to the next version, where FAIL would leave the test.
      ADD_FAILURE() << "no error for version " << version;
    } catch (const StateError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("Local data version %1 is newer than 1.").arg(version));
    }
    EXPECT_TRUE(store.calls.isEmpty());
  }
}

TEST(Migration, Version0DocumentIsConvertedWithTheLegacyCoreSettingsFoldedIn) {
  FakeStore store;
  store.document = v0Document();
  store.clashConfig = Json::parse(R"({"mixed-port": 7891, "allow-lan": true})");
  FakeConversion conversion;
  Migration migration(store, conversion.function());
  const Config config = runSync(migration.run());

  ASSERT_EQ(conversion.inputs.size(), 1u);
  // For a legacy-shaped document the separate core settings replace the embedded ones as a whole
  // before the conversion sees them: 1111 is gone and `allow-lan` has come in.
  EXPECT_EQ(conversion.inputs[0]["patchClashConfig"], Json::parse(R"({"mixed-port": 7891, "allow-lan": true})"));
  EXPECT_EQ(config.patchClashConfig.mixedPort, 7891);
  EXPECT_EQ(config.currentProfileId, 100);
  ASSERT_EQ(store.restores.size(), 1u);
  EXPECT_EQ(store.restores[0].profiles.at(0).id, 100);
  EXPECT_EQ(store.recordedIds, (LegacyIds{{"p", 100}}));
  EXPECT_FALSE(store.clashConfig);
  EXPECT_EQ(store.version, 1);
  // Pins the first five calls and leaves what follows open. The legacy core settings are cleared
  // after the config holding them was saved, so a failure in between loses nothing.
  EXPECT_EQ(store.calls.mid(0, 5),
            (QStringList{"getClashConfigMap", "restore", "saveConfig", "clearClashConfig", "setVersion"}));
}

TEST(Migration, AFailedSaveRaisesWhenThePreferencesAreAvailableAndAloneWhenTheyAreNot) {
  FakeStore store;
  store.document = v0Document();
  // An empty object is still a present value, so the later EXPECT_TRUE checks that the settings
  // were not cleared, whatever they contain.
  store.clashConfig = Json::object();
  store.failingSaves = 1;
  FakeConversion conversion;
  Migration migration(store, conversion.function());
  try {
    runSync(migration.run());
    FAIL() << "expected a failure";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "Failed to save migrated preferences");
  }
  // After the failed save the old settings and version 0 are both still there, so the next start
  // begins the migration again. The rows were already restored and their ids recorded, which is
  // what the second run relies on.
  EXPECT_TRUE(store.clashConfig);
  EXPECT_EQ(store.version, 0);

  // The next start reuses the recorded ids and writes no row again.
  const Config config = runSync(migration.run());
  EXPECT_EQ(conversion.known.back(), (LegacyIds{{"p", 100}}));
  EXPECT_EQ(store.restores.size(), 1u);
  EXPECT_EQ(config.currentProfileId, 100);
  EXPECT_EQ(store.version, 1);

  // Here the save answers false too, but without an error: start-up carries on with the defaults,
  // and version 0 leaves the migration to be done later.
  FakeStore unavailable;
  unavailable.available = false;
  Migration quiet(unavailable);
  EXPECT_EQ(runSync(quiet.run()), Config());
  EXPECT_EQ(unavailable.version, 0);
  EXPECT_EQ(unavailable.upgradeVersion, 4);  // asked for; unavailable preferences ignore it
}

TEST(Migration, RowsOfNewOldIdsAreRestoredEvenWhenOthersWereRecorded) {
  FakeStore store;
  store.document = v0Document();
  // "other" is recorded but "p" is not. Skipping the restore just because some ids exist would
  // lose the row of "p".
  store.recordedIds = {{"other", 5}};
  FakeConversion conversion;
  Migration migration(store, conversion.function());
  runSync(migration.run());
  EXPECT_EQ(store.restores.size(), 1u);
}

TEST(Migration, OtherDocumentsTakeTheLegacyCoreSettingsOnlyWhereTheyHaveNone) {
  struct Case {
    std::optional<Json> document;
    qint64 version;
    qint64 mixedPort;
    // Tells whether the legacy core settings were cleared, not whether their values were used: the
    // third case ends with its own port 2222 and clears them all the same.
    bool folded;
  };
  const Json own = Json::parse(R"({"patchClashConfig": {"mixed-port": 2222}})");
  const std::vector<Case> cases{
      {std::nullopt, 0, 7891, true},
      {Json::parse(R"({"excludeSSIDs": ["a"]})"), 0, 7891, true},
      {own, 0, 2222, true},
      {own, -1, 2222, false},  // a negative version reads the document as it is
  };
  for (const auto& c : cases) {
    FakeStore store;
    store.document = c.document;
    store.version = c.version;
    store.clashConfig = Json::parse(R"({"mixed-port": 7891})");
    Migration migration(store);
    const Config config = runSync(migration.run());
    EXPECT_EQ(config.patchClashConfig.mixedPort, c.mixedPort) << c.version;
    EXPECT_EQ(!store.clashConfig.has_value(), c.folded) << c.version;
    EXPECT_EQ(store.version, 1);
  }
}

TEST(Migration, Version1ReadsTheDocumentAndConvertsOnlyAStrictlyUnreadableLegacyShape) {
  FakeStore store;
  store.version = 1;
  // Version and step count are both current, so neither migration nor upgrade has a reason to
  // write, and the empty `calls` below means something.
  store.upgradeVersion = 4;
  Json doc = Json::parse(R"({"excludeSSIDs": ["home"], "proxiesStyleProps": {"cardType": "expand"}})");
  store.document = doc;
  FakeConversion conversion;
  Migration migration(store, conversion.function());
  EXPECT_EQ(runSync(migration.run()).excludeSSIDs, QStringList{"home"});
  EXPECT_TRUE(conversion.inputs.empty());
  EXPECT_TRUE(store.calls.isEmpty());  // nothing written

  // The legacy key alone does not start a conversion as long as the strict reader accepts the
  // document.
  doc["proxiesStyle"] = Json::object();  // legacy-shaped, but readable
  store.document = doc;
  EXPECT_EQ(runSync(migration.run()).excludeSSIDs, QStringList{"home"});
  EXPECT_TRUE(conversion.inputs.empty());

  doc["excludeSSIDs"] = 3;  // the strict reader rejects it
  store.document = doc;
  test::LogCapture log;
  // Both conditions now hold, legacy shape and a failed strict read. The id 100 can come only from
  // the fake conversion.
  EXPECT_EQ(runSync(migration.run()).currentProfileId, 100);
  EXPECT_EQ(conversion.inputs.size(), 1u);
  EXPECT_EQ(store.version, 1);
}

TEST(Migration, ClearSecretsAreSavedSealedAtOnce) {
  const QString scrambled = encodeDavPassword("hunter2");
  struct Case {
    const char* name;
    QString storedPassword;
    bool clearSecrets;
    bool saved;
  };
  // The first row saves because of the plain password, the third because of the flag alone, its
  // password being encoded already. The second has neither reason and must not write. In all three
  // the returned config holds the opened password.
  for (const Case& c : {Case{"plain WebDAV password", "hunter2", false, true},
                        Case{"opened (sealed) WebDAV password", scrambled, false, false},
                        Case{"other clear secret", scrambled, true, true}}) {
    FakeStore store;
    store.version = 1;
    store.upgradeVersion = 4;
    Json doc = Json::parse(R"({"davProps": {"uri": "https://dav", "user": "me"}})");
    doc["davProps"]["password"] = c.storedPassword.toStdString();
    store.document = doc;
    store.clearSecrets = c.clearSecrets;
    Migration migration(store);
    const Config config = runSync(migration.run());
    EXPECT_EQ(config.davProps->password, "hunter2") << c.name;
    EXPECT_EQ(store.saved.has_value(), c.saved) << c.name;
  }
}

TEST(Migration, FailedSealingSaves) {
  FakeStore store;
  store.version = 1;
  store.upgradeVersion = 4;
  store.document = Json::parse(R"({"davProps": {"uri": "https://dav", "user": "me", "password": "hunter2"}})");
  // A plain WebDAV password whose save fails stops start-up, while the second half shows that
  // another clear secret only leaves one log line.
  store.failingSaves = 1;
  Migration migration(store);
  try {
    runSync(migration.run());
    FAIL() << "expected a failure";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "Failed to obfuscate the legacy WebDAV password");
  }

  // Other clear secrets stay as they were until the next save; start-up goes on.
  store.document = Json::parse(R"({"patchClashConfig": {"secret": "s"}})");
  store.clearSecrets = true;
  // The first run used up the earlier failure, so it has to be set again.
  store.failingSaves = 1;
  test::LogCapture log;
  EXPECT_EQ(runSync(migration.run()).patchClashConfig.secret, "s");
  EXPECT_EQ(log.lines().filter("sealed").size(), 1);
}

// JSON has no hex numbers, so the colours are decimal: 4289680094 is 0xFFAF52DE, and the three in
// the list are those of `unchanged` in the next test, in the same order.
Json themeDocument() {
  return Json::parse(R"({"themeProps": {"primaryColor": 4289680094, "primaryColors": [4289680094, 4291506400, 4294939904],
                                        "colorStyle": "soft", "liquidGlass": "standard", "sidebarBlur": true}})");
}

// A stored count of n leaves the steps after n to run, so neighbouring rows differ by one step.
// Rows 0 and 1 differ in colours and style, 1 and 2 in the glass mode, 2 and 3 in the remapped
// colours. The last step, turning the sidebar blur off, runs in all four.
TEST(Migration, UpgradeStepsFollowTheStoredCount) {
  struct Case {
    qint64 applied;
    std::optional<qint64> primaryColor;
    std::vector<qint64> primaryColors;
    ColorStyle colorStyle;
    LiquidGlassMode glass;
  };
  const std::vector<qint64> unchanged{0xFFAF52DE, 0xFFCB30E0, 0xFFFF9500};
  // 0xFFAF52DE becomes 0xFFCB30E0, which the list already holds, and 0xFFFF9500 becomes
  // 0xFFFF8D28, so three colours end up as two.
  const std::vector<qint64> followed{0xFFCB30E0, 0xFFFF8D28};  // the duplicate 0xFFCB30E0 goes
  for (const Case& c : {Case{0, 0xFF007AFF, defaultPrimaryColors(), ColorStyle::vivid, LiquidGlassMode::ultra},
                        Case{1, 0xFFCB30E0, followed, ColorStyle::soft, LiquidGlassMode::ultra},
                        Case{2, 0xFFCB30E0, followed, ColorStyle::soft, LiquidGlassMode::standard},
                        Case{3, 0xFFAF52DE, unchanged, ColorStyle::soft, LiquidGlassMode::standard}}) {
    FakeStore store;
    store.version = 1;
    store.upgradeVersion = c.applied;
    store.document = themeDocument();
    Migration migration(store);
    const Config config = runSync(migration.run());
    EXPECT_EQ(config.themeProps.primaryColor, c.primaryColor) << c.applied;
    EXPECT_EQ(config.themeProps.primaryColors, c.primaryColors) << c.applied;
    EXPECT_EQ(config.themeProps.colorStyle, c.colorStyle) << c.applied;
    EXPECT_EQ(config.themeProps.liquidGlass, c.glass) << c.applied;
    EXPECT_FALSE(config.themeProps.sidebarBlur);
    EXPECT_EQ(store.saved, config) << c.applied;
    EXPECT_EQ(store.upgradeVersion, 4);
  }
}

TEST(Migration, UpgradeSavesOnlyChangesAndRetriesAfterAFailedSave) {
  FakeStore store;
  store.version = 1;
  store.upgradeVersion = 2;
  store.document = themeDocument();
  store.failingSaves = 1;
  Migration migration(store);
  // When the save fails, the run returns the document as read, without the upgrades, and the count
  // stays at 2. The second run can therefore apply the same steps again.
  EXPECT_EQ(runSync(migration.run()), Config::realFromJson(themeDocument()));
  EXPECT_EQ(store.upgradeVersion, 2);

  EXPECT_FALSE(runSync(migration.run()).themeProps.sidebarBlur);
  EXPECT_EQ(store.upgradeVersion, 4);

  // Steps that change nothing save nothing; a stored count of 4 or more runs none.
  for (qint64 applied : {3, 4, 9}) {
    FakeStore plain;
    plain.version = 1;
    plain.upgradeVersion = applied;
    // These values are already what the last step would set, so with a count of 3 that step runs
    // without a change: no save, yet the count still moves to 4.
    plain.document = Json::parse(R"({"themeProps": {"liquidGlass": "standard", "sidebarBlur": false}})");
    Migration upgrade(plain);
    EXPECT_EQ(runSync(upgrade.run()).themeProps.liquidGlass, LiquidGlassMode::standard);
    EXPECT_FALSE(plain.saved);
    // A count of 9 stays 9, since it is never lowered to the known number of steps.
    EXPECT_EQ(plain.upgradeVersion, std::max<qint64>(applied, 4));
  }
}

}  // namespace
}  // namespace veldra
