#include <gtest/gtest.h>

#include <functional>

#include "models/config.h"
#include "models/profile_overrides.h"
#include "support/test_support.h"
#include "models/fixture_support.h"

namespace veldra {
namespace {

using test::J;
using test::js;


// Every section reads tolerantly: a damaged value takes its default, the rest stays, and
// exactly one warning names the label and the dropped path.
TEST(TolerantReading, EverySectionDropsOnlyTheDamagedValue) {
  struct Case {
    const char* name;
    std::function<bool()> readAndCheck;
    const char* warning;
  };
  const Case cases[] = {
      {"app settings",
       [] {
         const auto a = AppSettingProps::safeFromJson(J(R"({"requestFeed":"later","autoRun":true})"));
         return a.requestFeed == RequestFeed::live && a.autoRun;
       },
       "Discarded damaged app settings values requestFeed: "},
      {"filters",
       [] {
         const auto a = AppSettingProps::safeFromJson(
             J(R"({"filters":[{"label":"a","regex":"x"},{"label":"b"},{"label":"c","regex":"z"}]})"));
         return a.filters.size() == 2 && a.filters[1].label == "c";
       },
       "Discarded damaged app settings values filters[1]: filters[1].regex: missing required key"},
      {"theme",
       [] {
         const auto t = ThemeProps::safeFromJson(J(R"({"themeMode":"dusk","pureBlack":true})"));
         return t.themeMode == ThemeMode::system && t.pureBlack;
       },
       "Discarded damaged theme settings values themeMode: themeMode: `dusk` is not one of the supported values: system, "
       "light, dark"},
      {"tun",
       [] {
         const auto t = Tun::safeFormJson(J(R"({"stack":"lwip","enable":true})"));
         return t.stack == TunStack::mips && t.enable;
       },
       "Discarded damaged tun config values stack"},
      {"tun override",
       [] {
         const auto t = ProfileTun::safeFromJson(J(R"({"include-uid":"1000","gso":true})"));
         return t.includeUid.empty() && t.gso;
       },
       "Discarded damaged tun override values include-uid"},
      {"dns",
       [] {
         const auto d = Dns::safeDnsFromJson(J(R"({"enhanced-mode":"magic","nameserver":["a",1,"b"]})"));
         return d.enhancedMode == DnsMode::redirHost && d.nameserver == QStringList{"a", "b"};
       },
       "Discarded damaged dns config values enhanced-mode, nameserver[1]"},
      {"sniffer",
       [] {
         const auto s = Sniffer::safeSnifferFromJson(J(R"({"sniff":{"TLS":{"ports":[443]},"QUIC":5},"enable":true})"));
         return s.enable && s.sniff.size() == 1 && s.sniff.contains("TLS");
       },
       "Discarded damaged sniffer config values sniff.QUIC"},
      {"ntp",
       [] {
         const auto n = Ntp::safeNtpFromJson(J(R"({"port":"123","enable":true})"));
         return n.port == 123 && n.enable;
       },
       "Discarded damaged ntp config values port"},
      {"profile overrides",
       [] {
         const auto o = ProfileOverrides::safeFromJson(
             J(R"({"ntp":"on","tun-override-keys":["gso"],"proxy-providers":{"p":{"filter":1,"exclude-filter":"x"}}})"));
         return o.ntp == Ntp{} && o.tunOverrideKeys.contains(TunOverrideKey::gso) &&
                o.proxyProviders.find("p") != nullptr && o.proxyProviders.find("p")->excludeFilter == "x" &&
                !o.proxyProviders.find("p")->filter;
       },
       "Discarded damaged profile overrides values ntp, proxy-providers.p.filter"},
      {"config profile id",
       [] {
         const auto c = Config::fromJson(J(R"({"currentProfileId":"3","excludeSSIDs":["home"]})"));
         return !c.currentProfileId && c.excludeSSIDs == QStringList{"home"};
       },
       "Discarded damaged config values currentProfileId"},
      {"config patch mode",
       [] {
         const auto c = Config::fromJson(J(R"({"patchClashConfig":{"mode":"chaos","mixed-port":7000}})"));
         return c.patchClashConfig.mode == Mode::rule && c.patchClashConfig.mixedPort == 7000;
       },
       "Discarded damaged config values patchClashConfig.mode"},
      {"config hosts",
       [] {
         const auto c = Config::fromJson(J(R"({"patchClashConfig":{"hosts":{"a":"1.1.1.1","b":2}}})"));
         return c.patchClashConfig.hosts == StringMap{{"a", "1.1.1.1"}};
       },
       "Discarded damaged config values patchClashConfig.hosts.b"},
      {"config general keys",
       [] {
         const auto c = Config::fromJson(J(R"({"patchClashConfig":{"general-override-keys":"ipv6","mixed-port":7000}})"));
         return c.patchClashConfig.generalOverrideKeys.size() == 4 && c.patchClashConfig.mixedPort == 7000;  // read as a legacy patch
       },
       "Discarded damaged config values patchClashConfig.general-override-keys"},
      {"config hotkeys",
       [] {
         const auto c = Config::fromJson(J(R"({"hotKeyActions":[{"action":"view"},{"key":4},{"action":"exit"}]})"));
         return c.hotKeyActions.size() == 2 && c.hotKeyActions[1].action == HotAction::exit;
       },
       "Discarded damaged config values hotKeyActions[1]"},
      {"config network",
       [] {
         const auto c = Config::fromJson(J(R"({"networkProps":{"systemProxy":"yes","appendSystemDns":true}})"));
         return c.networkProps.systemProxy && c.networkProps.appendSystemDns;
       },
       "Discarded damaged config values networkProps.systemProxy"},
      {"config dav",
       [] {
         const auto c = Config::fromJson(J(R"({"davProps":{"uri":"u"},"excludeSSIDs":["x"]})"));
         return !c.davProps && c.excludeSSIDs == QStringList{"x"};
       },
       "Discarded damaged config values davProps"},
  };
  for (const auto& c : cases) {
    test::LogCapture log;
    EXPECT_TRUE(c.readAndCheck()) << c.name;
    const QStringList warnings = log.lines(LogLevel::warning);
    ASSERT_EQ(warnings.size(), 1) << c.name << ": " << warnings.join(" | ").toStdString();
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("[APP] ") + c.warning))
        << c.name << ": " << warnings[0].toStdString();
  }
}

TEST(TolerantReading, DamageInsideSalvagedSectionsStaysThere) {
  test::LogCapture log;
  const Config c = Config::fromJson(J(R"({"appSettingProps":{"autoRun":"x"},"themeProps":{"pureBlack":1}})"));
  EXPECT_EQ(c.appSettingProps, AppSettingProps{});
  EXPECT_FALSE(c.themeProps.pureBlack);
  const QStringList warnings = log.lines(LogLevel::warning);
  ASSERT_EQ(warnings.size(), 2);
  EXPECT_TRUE(warnings[0].contains("Discarded damaged app settings values autoRun"));
  EXPECT_TRUE(warnings[1].contains("Discarded damaged theme settings values pureBlack"));
}

}  // namespace
}  // namespace veldra
