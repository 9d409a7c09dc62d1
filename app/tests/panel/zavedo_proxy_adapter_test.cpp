#include <gtest/gtest.h>

#include "base/completion.h"
#include "panel/zavedo_proxy_adapter.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// The direct route: answers with the scripted statuses in turn (the last one repeats).
class ProxyScriptedDirect : public ZAvedoHttpAdapter {
 public:
  QCoro::Task<HttpResponse> fetch(ZAvedoHttpRequest request) override {
    ++calls;
    if (log) *log << QStringLiteral("direct");
    HttpResponse r;
    r.url = request.url;
    r.statusCode = statuses.isEmpty() ? 200 : statuses.takeFirst();
    r.body = body;
    co_return r;
  }
  void close() override { closed = true; }
  QList<int> statuses;
  QByteArray body = R"({"data":{}})";
  int calls = 0;
  bool closed = false;
  QStringList* log = nullptr;
};

struct ProxyRig {
  ProxyRig(const char* mode, int nodes = 3) {
    config = ZAvedoConfig::fromJson(parseJson(QByteArray(R"({"RemoteHosts":["https://p.example"]})")));
    config.baseUrl = QStringLiteral("https://p.example");
    Json list = Json::array();
    for (int i = 0; i < nodes; ++i) {
      list.push_back(Json{{"name", "n" + std::to_string(i)}, {"type", "ss"}, {"server", "h"}, {"port", 1000 + i}, {"cipher", "aes-128-gcm"}, {"password", "x"}});
    }
    config.extensions["builtInProxy"] = Json{{"mode", mode}, {"nodes", list}};
    auto d = std::make_unique<ProxyScriptedDirect>();
    direct = d.get();
    direct->log = &routes;
    adapter = std::make_unique<ZAvedoProxyAdapter>(config, std::move(d), [this](Json call) { return core(std::move(call)); }, cache);
  }
  QCoro::Task<Json> core(Json call) {
    const int port = call["proxy"]["port"].get<int>() - 1000;
    routes << QStringLiteral("n%1").arg(port);
    if (hold) co_await hold->wait();
    const int status = nodeStatus.contains(port) ? nodeStatus[port] : 200;
    co_return Json{{"status", status}, {"headers", {{"Content-Type", {"application/json"}}}}, {"body", QByteArray(R"({"data":{}})").toBase64().toStdString()}};
  }
  HttpResponse fetch(const QString& method, QByteArray body = {}, bool probe = false) {
    ZAvedoHttpRequest r;
    r.method = method;
    r.url = QUrl(QStringLiteral("https://p.example/api/v1/x"));
    r.body = std::move(body);
    r.probe = probe;
    return test::runSync(adapter->fetch(std::move(r)));
  }
  QStringList routes;
  ZAvedoConfig config;
  std::shared_ptr<ZAvedoFallbackCache> cache = std::make_shared<ZAvedoFallbackCache>();
  ProxyScriptedDirect* direct = nullptr;
  std::unique_ptr<ZAvedoProxyAdapter> adapter;
  QMap<int, int> nodeStatus;
  std::optional<Completion<>> hold;
};

TEST(ZAvedoProxyAdapterTest, RouteOrderAndFallbackCache) {
  ProxyRig rig("fallback");
  // A POST without an entry goes to the start node only.
  rig.nodeStatus[0] = 503;
  EXPECT_EQ(rig.fetch(QStringLiteral("POST")).statusCode, 503);
  EXPECT_EQ(rig.routes, QStringList{"n0"});

  // A GET moves on after gateway answers; the direct route, last, answers and is remembered.
  rig.routes.clear();
  rig.nodeStatus = {{0, 503}, {1, 502}, {2, 504}};
  EXPECT_EQ(rig.fetch(QStringLiteral("GET")).statusCode, 200);
  EXPECT_EQ(rig.routes, (QStringList{"n0", "n1", "n2", "direct"}));
  EXPECT_EQ(rig.cache->size(), 1);

  rig.routes.clear();
  rig.fetch(QStringLiteral("GET"));
  EXPECT_EQ(rig.routes, QStringList{"direct"});
  rig.routes.clear();
  rig.fetch(QStringLiteral("POST"));
  EXPECT_EQ(rig.routes, QStringList{"direct"});

  // The direct route failing with 502 drops the entry; the nodes are tried next.
  rig.routes.clear();
  rig.nodeStatus.clear();
  rig.direct->statuses = {502};
  EXPECT_EQ(rig.fetch(QStringLiteral("GET")).statusCode, 200);
  EXPECT_EQ(rig.routes, (QStringList{"direct", "n0"}));
  EXPECT_EQ(rig.cache->size(), 0);
  EXPECT_EQ(rig.adapter->lastGoodNode(), std::optional<int>(0));
}

TEST(ZAvedoProxyAdapterTest, ProbeAndProxyOnly) {
  ProxyRig rig("proxy-only", 2);
  rig.direct->body = "<html>";
  rig.nodeStatus = {{0, 503}, {1, 503}};
  EXPECT_EQ(rig.fetch(QStringLiteral("GET"), {}, true).statusCode, 503);  // the last route's answer, unchanged
  EXPECT_EQ(rig.routes, (QStringList{"n0", "n1"}));
  EXPECT_EQ(rig.direct->calls, 0);

  ProxyRig fallback("fallback", 1);
  fallback.nodeStatus[0] = 200;
  fallback.direct->body = "<html>not the panel</html>";
  // A node answering 200 is a valid probe; nothing reaches the direct route.
  EXPECT_EQ(fallback.fetch(QStringLiteral("GET"), {}, true).statusCode, 200);
  EXPECT_EQ(fallback.routes, QStringList{"n0"});
}

TEST(ZAvedoProxyAdapterTest, UploadOverOneMebibyteIsRefusedBeforeAnyRoute) {
  ProxyRig rig("fallback");
  try {
    rig.fetch(QStringLiteral("POST"), QByteArray(kZAvedoMaxRequestBody + 1, 'x'));
    ADD_FAILURE();
  } catch (const ZAvedoFormatError& e) {
    EXPECT_EQ(e.message(), "Response too large");
  }
  EXPECT_TRUE(rig.routes.isEmpty());
  EXPECT_EQ(rig.fetch(QStringLiteral("POST"), QByteArray(kZAvedoMaxRequestBody, 'x')).statusCode, 200);
}

TEST(ZAvedoProxyAdapterTest, ClosingFailsAWaitingNodeAttemptAtOnce) {
  ProxyRig rig("fallback");
  rig.hold = Completion<>();
  std::optional<QString> failure;
  auto run = [](ProxyRig& r, std::optional<QString>& out) -> QCoro::Task<void> {
    ZAvedoHttpRequest req;
    req.url = QUrl(QStringLiteral("https://p.example/api/v1/x"));
    try {
      co_await r.adapter->fetch(std::move(req));
    } catch (const HttpException& e) {
      out = e.message();
    }
  };
  auto task = run(rig, failure);
  ASSERT_TRUE(test::spinUntil([&] { return rig.routes.size() == 1; }));
  rig.adapter->close();
  ASSERT_TRUE(test::spinUntil([&] { return failure.has_value(); }));
  EXPECT_EQ(*failure, "Request cancelled");
  EXPECT_TRUE(rig.direct->closed);
  rig.hold->complete();
}

TEST(ZAvedoProxyAdapterTest, CacheKeepsThirtyTwoKeysAndExpires) {
  FakeClock clock;
  ScopedClock scoped(clock);
  ZAvedoFallbackCache cache;
  for (int i = 0; i < 33; ++i) cache.remember(QString::number(i), std::nullopt);
  EXPECT_EQ(cache.size(), 32);
  EXPECT_FALSE(cache.route(QStringLiteral("0")).has_value());
  const auto first = cache.route(QStringLiteral("1"));
  ASSERT_TRUE(first);
  clock.advance(Millis(3600 * 1000));
  cache.remember(QStringLiteral("1"), first);  // a later success keeps the first expiry
  EXPECT_EQ(cache.route(QStringLiteral("1"))->expiresAt, first->expiresAt);
  cache.forget(QStringLiteral("1"), first);  // not the current entry any more
  EXPECT_TRUE(cache.route(QStringLiteral("1")).has_value());
  clock.advance(Millis(7200 * 1000));
  EXPECT_FALSE(cache.route(QStringLiteral("1")).has_value());
}

}  // namespace
}  // namespace veldra
