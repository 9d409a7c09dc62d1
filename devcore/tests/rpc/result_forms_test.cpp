// The development core answers every method in the form the application's typed API
// reads: each operation is run through the application's own decoders.

#include <gtest/gtest.h>

#include "core/core_handler.h"
#include "core_rig.h"

namespace veldra::devtest {
namespace {

class RigBackedHandler : public CoreHandlerInterface {
 public:
  explicit RigBackedHandler(CoreRig& rig) : rig_(rig) {}
  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json> arguments, std::optional<Millis>) override {
    co_return co_await rig_.client->invoke(arguments ? *arguments : Json(nullptr), method, Millis(15000));
  }
  QCoro::Task<CoreLifecycleResult> start() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> restart() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> close() override { co_return CoreLifecycleResult{}; }

 private:
  CoreRig& rig_;
};

const QByteArray kFormsConfig = "mixed-port: 0\nproxies:\n  - {name: a, type: ss, server: 127.0.0.1, port: 1}\n"
                                "proxy-groups:\n  - {name: G, type: select, proxies: [a, DIRECT]}\nrules:\n  - MATCH,G\n";

TEST(DevCoreResultFormsTest, FindsAnswerNullWhenThereIsNothing) {
  CoreRig rig;
  RigBackedHandler core(rig);
  rig.write("profiles/1.yaml", kFormsConfig);
  rig.write("profiles/bad.yaml", "proxies: 5\n");
  EXPECT_EQ(test::runSync(core.validateConfig(rig.home.filePath("profiles/1.yaml"))), std::nullopt);
  const auto complaint = test::runSync(core.validateConfig(rig.home.filePath("profiles/bad.yaml")));
  ASSERT_TRUE(complaint.has_value());
  EXPECT_FALSE(complaint->isEmpty());
  rig.setup(kFormsConfig);
  EXPECT_EQ(test::runSync(core.getExternalProvider("none")), std::nullopt);
  EXPECT_EQ(test::runSync(core.getMitmExchange(424242)), std::nullopt);
  EXPECT_EQ(test::runSync(core.getMitmBody(424242, true)), std::nullopt);
}

TEST(DevCoreResultFormsTest, QueriesAnswerInTheirTypedForms) {
  CoreRig rig;
  RigBackedHandler core(rig);
  rig.write("profiles/1.yaml", kFormsConfig);
  const QString profile = rig.home.filePath("profiles/1.yaml");
  const Json outbounds = test::runSync(core.getProfileOutbounds(profile));
  EXPECT_EQ(outbounds["proxies"][0]["name"], "a");
  EXPECT_EQ(outbounds["proxy-groups"][0]["name"], "G");
  EXPECT_TRUE(test::runSync(core.readConfig(profile)).contains("proxies"));
  EXPECT_EQ(test::runSync(core.getProfileBase(profile)).proxies, 1);
  EXPECT_TRUE(test::runSync(core.isInit()));
  EXPECT_GT(test::runSync(core.getMemoryStats()).rss, 0);
  rig.setup(kFormsConfig);
  EXPECT_EQ(test::runSync(core.getProxies()).all, (QStringList{"a", "G"}));
  EXPECT_TRUE(test::runSync(core.changeProxy("G", "DIRECT")).changed);
  EXPECT_EQ(test::runSync(core.getConnectionCount()), 0);
  EXPECT_TRUE(test::runSync(core.getConnections()).isEmpty());
  EXPECT_GE(test::runSync(core.getTraffic(true)).up, 0);
  EXPECT_GE(test::runSync(core.getTotalTraffic(false)).down, 0);
  EXPECT_TRUE(test::runSync(core.getExternalProviders()).isEmpty());
  EXPECT_TRUE(test::runSync(core.validateFilters({"(", "ok"})).contains(0));
  EXPECT_EQ(test::runSync(core.decodeShareLinks({"nothing"})).size(), 1);
  test::runSync(core.watchRoute(false));
  test::runSync(core.getMitmExchanges("0"));
  const QString built = test::runSync(core.buildProfile({profile, ""}));
  EXPECT_TRUE(rig.spill->isSpillPath(built));
  test::runSync(rig.spill->readSpilledText(built));
}

}  // namespace
}  // namespace veldra::devtest
