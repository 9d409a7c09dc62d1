// The outbound-IP and service probes through a fake core whose fetches hit a local stub.
#include <gtest/gtest.h>

#include "net/network_probes.h"
#include "net/request.h"
#include "net/net_test_support.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// Answers like the core: fetches the first source's path from the local stub service.
class StubCore : public CoreProbeApi {
 public:
  explicit StubCore(test::LocalServer& stub) : stub_(stub) {}
  QCoro::Task<OutboundIpResult> outboundIp(OutboundIpParams params, qint64 guardMs) override {
    lastIpParams = params;
    lastGuard = guardMs;
    HttpCall call;
    call.url = QUrl(stub_.url(QUrl(params.urls.first()).path()));
    const HttpResponse r = co_await client_.generalClient().get(call);
    OutboundIpResult result;
    result.url = params.urls.first();
    result.body = r.text();
    result.chains = {QStringLiteral("node-a")};
    co_return result;
  }
  QCoro::Task<std::vector<ServiceCheckItem>> serviceCheck(ServiceCheckParams params, qint64 guardMs) override {
    lastServiceParams = params;
    lastGuard = guardMs;
    co_return items;
  }

  OutboundIpParams lastIpParams;
  ServiceCheckParams lastServiceParams;
  qint64 lastGuard = 0;
  std::vector<ServiceCheckItem> items;

 private:
  test::LocalServer& stub_;
  Request client_;
};

TEST(OutboundIp, LooksUpThroughTheCoreAndReadsTheTrace) {
  test::LocalServer stub;
  // The trace row's path as this build names it (the development setup puts it under the panel).
  stub.on().Get(QUrl(ipInfoSources()[0].url).path().toStdString(), [](const httplib::Request&, httplib::Response& res) {
    res.set_content("fl=1\nip=192.0.2.1\nloc=NL\nloc=DE\n", "text/plain");
  });
  stub.start();
  StubCore core(stub);
  const OutboundIpResult result = test::runSync(lookupOutboundIp(core, QStringLiteral("DIRECT")));
  EXPECT_EQ(core.lastIpParams.proxyName, QStringLiteral("DIRECT"));
  EXPECT_EQ(core.lastIpParams.timeout, 6000);
  EXPECT_EQ(core.lastIpParams.urls.size(), 8);
  EXPECT_EQ(core.lastGuard, 17000);
  EXPECT_EQ(parseOutboundIp(result), (IpInfo{QStringLiteral("192.0.2.1"), QStringLiteral("DE")}));
}

TEST(OutboundIp, ReadersOfEachFormat) {
  const auto& sources = ipInfoSources();
  ASSERT_EQ(sources.size(), 8u);
  auto parse = [&](std::size_t row, const char* body, std::optional<QString> error = std::nullopt) {
    OutboundIpResult r;
    r.url = sources[row].url;
    r.body = QString::fromUtf8(body);
    r.error = error;
    return parseOutboundIp(r);
  };
  EXPECT_FALSE(parse(0, "ip=192.0.2.1\n"));
  EXPECT_EQ(parse(1, R"({"ip":"1.2.3.4","country_code":"US"})"), (IpInfo{"1.2.3.4", "US"}));
  EXPECT_FALSE(parse(1, R"({"ip":"1.2.3.4","country_code":null})"));
  EXPECT_FALSE(parse(1, R"(["not an object"])"));
  EXPECT_EQ(parse(2, R"({"ip":"1.2.3.4","country":"JP"})"), (IpInfo{"1.2.3.4", "JP"}));
  EXPECT_EQ(parse(6, R"({"ip":"1.2.3.4","location":{"country_code":"FR"}})"), (IpInfo{"1.2.3.4", "FR"}));
  EXPECT_EQ(parse(7, R"({"ip":"1.2.3.4","cc":"KR"})"), (IpInfo{"1.2.3.4", "KR"}));
  EXPECT_FALSE(parse(7, R"({"ip":"1.2.3.4","cc":"KR"})", QStringLiteral("failed")));
  OutboundIpResult unknown;
  unknown.url = QStringLiteral("https://elsewhere.example/json");
  unknown.body = QStringLiteral(R"({"ip":"1.2.3.4","cc":"KR"})");
  EXPECT_FALSE(parseOutboundIp(unknown));
}

TEST(ServiceChecks, MapsTheCoreItems) {
  test::LocalServer unused;
  StubCore core(unused);
  ServiceCheckItem a;
  a.name = QStringLiteral("netflix");
  a.status = QStringLiteral("originals-only");
  a.delay = 120;
  a.region = QStringLiteral("US");
  a.chains = {QStringLiteral("node-a"), QStringLiteral("group")};
  a.checkedAt = 1767225600000;
  ServiceCheckItem b;
  b.name = QStringLiteral("google");
  b.status = QStringLiteral("comingSoon");
  ServiceCheckItem unknown;
  unknown.name = QStringLiteral("myspace");
  unknown.status = QStringLiteral("available");
  core.items = {a, b, unknown};
  const auto checks = test::runSync(
      checkServices(core, QString(), {ServiceTarget::netflix, ServiceTarget::google, ServiceTarget::disneyPlus}));
  EXPECT_EQ(core.lastServiceParams.names, (QStringList{"netflix", "google", "disney-plus"}));
  EXPECT_EQ(core.lastServiceParams.timeout, 10000);
  EXPECT_EQ(core.lastGuard, 65000);
  ASSERT_EQ(checks.size(), 2u);
  const ServiceCheck& n = checks.at(ServiceTarget::netflix);
  EXPECT_EQ(n.status, ServiceProbeStatus::originalsOnly);
  EXPECT_EQ(n.delay, 120);
  EXPECT_EQ(n.node(), QStringLiteral("node-a"));
  EXPECT_EQ(n.checkedAt->toMSecsSinceEpoch(), 1767225600000);
  EXPECT_EQ(n.toString(), QStringLiteral("ServiceCheck(originals-only, delay: 120, node: node-a, region: US)"));
  const ServiceCheck& g = checks.at(ServiceTarget::google);
  EXPECT_EQ(g.status, ServiceProbeStatus::failed);
  EXPECT_FALSE(g.delay);
  EXPECT_FALSE(g.checkedAt);
  EXPECT_EQ(g.toString(), QStringLiteral("ServiceCheck(failed, delay: null, node: null, region: null)"));

  EXPECT_EQ(serviceProbeStatusById(QStringLiteral("coming-soon")), ServiceProbeStatus::comingSoon);
  EXPECT_EQ(serviceProbeStatusById(QString()), ServiceProbeStatus::failed);
}

TEST(ServiceChecks, TargetOrder) {
  const auto ordered = orderServiceTargets({"netflix", "google", "netflix", "nope"});
  ASSERT_EQ(ordered.size(), 13u);
  EXPECT_EQ(ordered[0], ServiceTarget::netflix);
  EXPECT_EQ(ordered[1], ServiceTarget::google);
  EXPECT_EQ(ordered[2], ServiceTarget::github);
  EXPECT_EQ(ordered[12], ServiceTarget::bilibili);
  const auto plain = orderServiceTargets({});
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(enumIndex(plain[i]), i);
  EXPECT_EQ(serviceTargetIconAsset(ServiceTarget::chatgpt), QStringLiteral("assets/images/services/openai.svg"));
}

}  // namespace
}  // namespace veldra
