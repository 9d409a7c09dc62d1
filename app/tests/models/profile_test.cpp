/*
 * Checks how a profile is created, labelled, saved, read back and printed. The JSON cases pair
 * toJson with fromJson and then probe the reading rules one input at a time: strict fields throw
 * with the path of the bad value, while damaged overrides and subscription info are repaired and
 * logged. Log captures are therefore created before the reads they observe. The age identity needs
 * care throughout, since toJson leaves it out and tests must restore it before comparing.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "base/clock.h"
#include "models/profile.h"
#include "support/test_support.h"
#include "models/fixture_support.h"

namespace veldra {
namespace {

using test::J;
using test::js;


// Gives the optional parts distinct values so that a field lost in saving shows up as an
// inequality. The unfold list is deliberately unsorted, which reveals any reordering.
Profile fullProfile() {
  Profile p = Profile::normal(QString(" Work "), "https://user:pw@sub.example.com/api?token=secret");
  p.currentGroupName = "Proxy";
  p.ageSecretKey = "AGE-SECRET-KEY-1QQQ";
  p.lastUpdateDate = QDateTime(QDate(2025, 7, 8), QTime(9, 10, 11, 123), Qt::LocalTime);
  // One hour, two minutes, three seconds and one microsecond: the last digit is lost if the
  // duration is ever rounded to milliseconds.
  p.autoUpdateDuration = Micros(3723000001);
  p.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
  p.selectedMap = {{"Proxy", "HK"}, {"Auto", "JP"}};
  p.unfoldSet = {"b", "a"};
  p.extendType = ExtendType::script;
  p.scriptId = 42;
  p.matchTarget = "DIRECT";
  p.order = 3;
  return p;
}

TEST(Profile, ConstructorsAndLabels) {
  // The scoped fake clock makes the update time of a custom profile exactly predictable.
  FakeClock clock;
  ScopedClock scoped(clock);
  const auto file = Profile::normal();
  EXPECT_EQ(file.type, ProfileType::file);
  EXPECT_TRUE(file.autoUpdate);
  EXPECT_EQ(file.autoUpdateDuration, std::chrono::hours(24));
  // Without a label the shown text is the host of the URL, or the id when there is no URL. A given
  // label is trimmed.
  EXPECT_EQ(file.realLabel(), QString::number(file.id));
  const auto url = Profile::normal(std::nullopt, "https://sub.example.com/a");
  EXPECT_EQ(url.type, ProfileType::url);
  // Ids must differ even though the fake clock is not advanced between the two calls.
  EXPECT_NE(url.id, file.id);
  EXPECT_EQ(url.realLabel(), "sub.example.com");
  EXPECT_EQ(Profile::normal(QString("  Home  ")).realLabel(), "Home");

  const auto custom = Profile::custom("Mine");
  EXPECT_EQ(custom.type, ProfileType::custom);
  EXPECT_FALSE(custom.autoUpdate);
  EXPECT_EQ(custom.lastUpdateDate, clock.now());

  Profile a = file;
  a.label = "Work";
  Profile b = url;
  b.label = "Work";
  const QList<Profile> list{a, b};
  // Another profile already uses "Work", so a suffix is added. In the next check the only holder
  // of the label is the profile itself, which does not count as a clash.
  EXPECT_EQ(optimizeLabel(list, a).label, "Work(1)");
  EXPECT_EQ(optimizeLabel({a}, a).label, "Work");
  EXPECT_EQ(getProfile(list, b.id), b);
  EXPECT_EQ(getProfile(list, std::nullopt), std::nullopt);
  EXPECT_EQ(getProfile(list, 1), std::nullopt);
}

TEST(Profile, JsonRoundTripKeepsAllButTheAgeIdentity) {
  const Profile p = fullProfile();
  const Json j = p.toJson();
  EXPECT_FALSE(j.contains("ageSecretKey"));
  QStringList keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(QString::fromStdString(it.key()));
  EXPECT_EQ(keys, QStringList({"id", "type", "label", "currentGroupName", "url", "lastUpdateDate", "autoUpdateDuration",
                               "subscriptionInfo", "autoUpdate", "selectedMap", "unfoldSet", "extendType", "scriptId",
                               "matchTarget", "order", "overrides"}));
  // Local time is written without a zone suffix and with three fraction digits.
  EXPECT_EQ(j["lastUpdateDate"], "2025-07-08T09:10:11.123");
  EXPECT_EQ(j["autoUpdateDuration"], 3723000001LL);
  EXPECT_EQ(j["unfoldSet"], Json::array({"b", "a"}));

  // Going through text, not just the JSON object, also covers number and string formatting. The
  // identity comes back empty and is put back so that the remaining fields can be compared as a
  // whole.
  Profile back = Profile::fromJson(parseJson(dumpJson(j)));
  EXPECT_EQ(back.ageSecretKey, "");
  back.ageSecretKey = p.ageSecretKey;
  EXPECT_EQ(back, p);

  Profile absent = Profile::normal();
  // A missing value is written as null, and reading null gives the missing value again.
  EXPECT_TRUE(absent.toJson()["subscriptionInfo"].is_null());
  EXPECT_EQ(Profile::fromJson(absent.toJson()), absent);
}

TEST(Profile, ReadingRules) {
  // Only id and autoUpdateDuration are required. The fractional id is cut to 12, and the rest take
  // defaults.
  const auto minimal = Profile::fromJson(js(R"({"id":12.7,"autoUpdateDuration":5})"));
  EXPECT_EQ(minimal.id, 12);
  EXPECT_EQ(minimal.type, ProfileType::file);
  EXPECT_TRUE(minimal.autoUpdate);
  EXPECT_EQ(minimal.extendType, ExtendType::standard);
  // Repeated entries are removed while the first-seen order stays.
  EXPECT_EQ(Profile::fromJson(js(R"({"id":1,"autoUpdateDuration":5,"unfoldSet":["a","a","b"]})")).unfoldSet,
            QStringList({"a", "b"}));
  // QTime holds milliseconds, so the microsecond digits are cut: .123456 becomes 123.
  EXPECT_EQ(Profile::fromJson(js(R"({"id":1,"autoUpdateDuration":5,"lastUpdateDate":"2025-07-08T09:10:11.123456"})"))
                .lastUpdateDate->time(),
            QTime(9, 10, 11, 123));
  // An identity found in the input is accepted, although toJson does not write one.
  EXPECT_EQ(Profile::fromJson(js(R"({"id":1,"autoUpdateDuration":5,"ageSecretKey":"k"})")).ageSecretKey, "k");
  // Any ISO 8601 form, the basic one without separators too.
  const QDateTime may6(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::LocalTime);
  // Text without a zone is local time, and "Z" means UTC. The offset +0130 equals 3600 + 1800 =
  // 5400 seconds, and a comma works as the decimal sign, so ",5" is 500 milliseconds.
  const std::pair<const char*, QDateTime> forms[] = {
      {"20240506T070809", may6},
      {"20240506 070809", may6},
      {"20240506T0708", QDateTime(QDate(2024, 5, 6), QTime(7, 8), Qt::LocalTime)},
      {"2024-05-06T07:08:09,5", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 500), Qt::LocalTime)},
      {"20240506T070809Z", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC)},
      {"20240506T070809+0130", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone(5400))},
  };
  for (const auto& [text, expected] : forms) {
    Json j = js(R"({"id":1,"autoUpdateDuration":5})");
    j["lastUpdateDate"] = text;
    const auto read = Profile::fromJson(j).lastUpdateDate;
    // The assertion stops the test before an empty optional would be dereferenced.
    ASSERT_TRUE(read.has_value()) << text;
    // QDateTime equality compares moments in time, so this does not check which zone the result is
    // expressed in.
    EXPECT_EQ(*read, expected) << text;
  }

  // Messages start with the path to the bad value, nested keys joined by dots, as in
  // selectedMap.G.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"autoUpdateDuration":5})", "id: missing required key"},
      {R"({"id":1})", "autoUpdateDuration: missing required key"},
      {R"({"id":1,"autoUpdateDuration":5,"type":"remote"})", "type: `remote` is not one of the supported values: file, url, custom"},
      {R"({"id":1,"autoUpdateDuration":5,"extendType":"patch"})", "extendType: `patch` is not one of the supported values: standard, script"},
      {R"({"id":1,"autoUpdateDuration":5,"selectedMap":{"G":1}})", "selectedMap.G: expected a string, found integer"},
      {R"({"id":1,"autoUpdateDuration":5,"lastUpdateDate":"yesterday"})", "lastUpdateDate: `yesterday` is not an ISO 8601 date-time"},
      {R"({"id":1,"autoUpdateDuration":5,"autoUpdate":"yes"})", "autoUpdate: expected a boolean, found string"},
      {R"({"id":1,"autoUpdateDuration":5,"subscriptionInfo":{"total":"x"}})", "subscriptionInfo.total: expected a number, found string"},
  };
  for (const auto& [text, message] : bad) {
    try {
      Profile::fromJson(js(text));
      // Reached only when nothing was thrown; without it, wrongly accepted input would pass
      // unnoticed.
      ADD_FAILURE() << text;
    } catch (const JsonError& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), message);
    }
  }
}

TEST(Profile, DamagedOverridesFallBackPartByPart) {
  test::LogCapture logs;
  // Two values are damaged: listen is not text, and the nameserver entry at index 1 is a number.
  // The valid ipv6 beside them must survive.
  const auto p = Profile::fromJson(js(
      R"({"id":1,"autoUpdateDuration":5,"overrides":{"dns":{"listen":5,"ipv6":true,"nameserver":["tls://a",3,"https://b"]}}})"));
  EXPECT_EQ(p.overrides.dns.listen, Dns{}.listen);  // fell back to its default
  EXPECT_TRUE(p.overrides.dns.ipv6);
  EXPECT_EQ(p.overrides.dns.nameserver, QStringList({"tls://a", "https://b"}));  // the bad entry is dropped
  const auto warnings = logs.lines(LogLevel::warning);
  // Both problems share one warning, so a badly damaged profile does not flood the log.
  ASSERT_EQ(warnings.size(), 1) << warnings.join("\n").toStdString();
  EXPECT_TRUE(warnings[0].contains("listen, nameserver[1]: ")) << warnings[0].toStdString();

  test::LogCapture second;
  // A number in place of the key list falls back to the default and is reported. The empty TUN
  // list is valid and does not appear in the warning.
  const auto q = Profile::fromJson(js(R"({"id":1,"autoUpdateDuration":5,"overrides":{"dns-override-keys":7,"tun-override-keys":[]}})"));
  EXPECT_EQ(q.overrides, ProfileOverrides{});
  ASSERT_EQ(second.lines(LogLevel::warning).size(), 1);
  EXPECT_TRUE(second.lines(LogLevel::warning)[0].contains("Discarded damaged profile overrides values dns-override-keys: "));

  // Null overrides and an undamaged round trip must both stay silent, or ordinary profiles would
  // log warnings on reading.
  test::LogCapture none;
  EXPECT_EQ(Profile::fromJson(js(R"({"id":1,"autoUpdateDuration":5,"overrides":null})")).overrides, ProfileOverrides{});
  Profile withOverrides = fullProfile();
  withOverrides.overrides.dns.ipv6 = true;
  withOverrides.overrides.dns.nameserver = {"tls://x"};
  Profile back = Profile::fromJson(withOverrides.toJson());
  back.ageSecretKey = withOverrides.ageSecretKey;
  EXPECT_EQ(back, withOverrides);
  EXPECT_TRUE(none.lines().isEmpty());
}

TEST(Profile, StoredSubscriptionInfo) {
  test::LogCapture logs;
  EXPECT_EQ(subscriptionInfoFromStoredText(R"({"upload":1,"download":2,"total":3,"expire":4})"), SubscriptionInfo({1, 2, 3, 4}));
  EXPECT_TRUE(logs.lines().isEmpty());
  // Only the bad upload value falls back to 0. The absent total and expire also become 0, but the
  // warning does not name them.
  EXPECT_EQ(subscriptionInfoFromStoredText(R"({"upload":"x","download":2})"), SubscriptionInfo({0, 2, 0, 0}));
  // Text that is not JSON at all yields no info, in contrast to the partial repair above.
  EXPECT_EQ(subscriptionInfoFromStoredText("{broken"), std::nullopt);
  const auto warnings = logs.lines(LogLevel::warning);
  ASSERT_EQ(warnings.size(), 2);
  EXPECT_TRUE(warnings[0].contains("Discarded damaged subscription info values upload: "));
  EXPECT_TRUE(warnings[1].contains("Discarded damaged subscription info and restored defaults: "));
}

TEST(Profile, TextFormsMaskSecrets) {
  // The text form hides the identity, the login and the token, but keeps host and path so that a
  // log line still shows which subscription is meant.
  const QString text = fullProfile().toString();
  EXPECT_FALSE(text.contains("AGE-SECRET-KEY")) << text.toStdString();
  EXPECT_TRUE(text.contains("ageSecretKey: ***"));
  EXPECT_FALSE(text.contains("token=secret"));
  EXPECT_FALSE(text.contains("pw@"));
  EXPECT_TRUE(text.contains("sub.example.com/api"));
  // An empty identity prints as nothing, so the mask appears only when a key is set.
  EXPECT_TRUE(Profile::normal().toString().contains("ageSecretKey: ,"));
}

}  // namespace
}  // namespace veldra
