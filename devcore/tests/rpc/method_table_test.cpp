#include <gtest/gtest.h>

#include <map>

#include "core_rig.h"

namespace veldra::devtest {
namespace {

// Port 0: starting the listener never takes a fixed port of the machine.
const QByteArray kTableConfig = "mixed-port: 0\nproxies:\n  - {name: a, type: ss}\n"
                           "proxy-groups:\n  - {name: G, type: select, proxies: [a, DIRECT]}\n";

TEST(DevCoreMethodTableTest, BeforeInitOnlyTheCoreQueriesAndTheLogStreamAnswer) {
  CoreRig rig({}, false);
  for (const auto& [method, name] : EnumNames<CoreMethod>::table) {
    if (method == CoreMethod::coreInit || method == CoreMethod::coreCrash) continue;
    SCOPED_TRACE(std::string(name));
    switch (method) {
      case CoreMethod::coreInitialized: EXPECT_EQ(rig.call(method, Json::object()), false); break;
      case CoreMethod::coreGc:
      // The log stream may be asked for before the initialisation (after a restart it is).
      case CoreMethod::logStart:
      case CoreMethod::logStop: EXPECT_TRUE(rig.call(method, Json::object()).is_null()); break;
      case CoreMethod::coreMemory: EXPECT_TRUE(rig.call(method, Json::object()).contains("rss")); break;
      default: EXPECT_EQ(rig.failure(method, Json::object()), "core_unavailable");
    }
  }
  rig.init();
  EXPECT_EQ(rig.call(CoreMethod::coreInitialized), true);
}

// Every method of the application's list reaches its own handler: called without
// arguments on a set-up configuration, each one answers or fails with its own code.
TEST(DevCoreMethodTableTest, EveryMethodOfTheListHasItsHandler) {
  const std::map<CoreMethod, QString> failures = {
      {CoreMethod::configDecrypt, "config_rejected"},
      {CoreMethod::configRead, "config_rejected"},
      {CoreMethod::profileBase, "config_rejected"},
      {CoreMethod::profileOutbounds, "config_rejected"},
      {CoreMethod::profileBuild, "config_rejected"},
      {CoreMethod::clientRequest, "invalid_arguments"},
      {CoreMethod::proxyTestDelay, "invalid_arguments"},
      {CoreMethod::proxyConvert, "invalid_arguments"},
      {CoreMethod::shareLinkDecode, "invalid_arguments"},
      {CoreMethod::filterValidate, "invalid_arguments"},
      {CoreMethod::providerGet, "invalid_arguments"},
      {CoreMethod::providerUpdate, "invalid_arguments"},
      {CoreMethod::providerSideLoad, "invalid_arguments"},
      {CoreMethod::ruleSetDump, "invalid_arguments"},
      {CoreMethod::ruleSetCompile, "invalid_arguments"},
      {CoreMethod::routeCheck, "invalid_arguments"},
      {CoreMethod::probeOutboundIp, "invalid_arguments"},
      {CoreMethod::probeServices, "invalid_arguments"},
      {CoreMethod::mitmExchanges, "invalid_arguments"},
      {CoreMethod::mitmExchange, "invalid_arguments"},
      {CoreMethod::mitmBody, "invalid_arguments"},
      // Certificates, validation and scripts need TLS interception.
      {CoreMethod::mitmCertificate, "unsupported"},
      {CoreMethod::mitmGenerateCertificate, "unsupported"},
      {CoreMethod::mitmValidate, "unsupported"},
      {CoreMethod::mitmIssueCertificate, "unsupported"},
      {CoreMethod::mitmRunScript, "unsupported"},
      // The name of the core's event frames, never a call.
      {CoreMethod::message, "unknown_method"},
  };
  CoreRig rig;
  rig.write("config.yaml", kTableConfig, true);
  for (const auto& [method, name] : EnumNames<CoreMethod>::table) {
    // "core.init" ran in the rig; "core.crash" ends the process (the application's tests cover it).
    if (method == CoreMethod::coreInit || method == CoreMethod::coreCrash) continue;
    SCOPED_TRACE(std::string(name));
    rig.call(CoreMethod::configSetup, Json::object());  // "config.clear" must not leak into the next call
    const auto expected = failures.find(method);
    EXPECT_EQ(rig.failure(method, Json::object()), expected == failures.end() ? QString() : expected->second);
  }
}

}  // namespace
}  // namespace veldra::devtest
