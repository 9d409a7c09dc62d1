// The staged IP-quality lookup against local stub services, its timings on fake time.
#include <gtest/gtest.h>

#include <map>

#include "base/clock.h"
#include "net/ip_quality_lookup.h"
#include "net/net_test_support.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using S = IpQualitySource;
using St = IpQualitySourceStatus;
// Replies must agree with this address: identMe has to echo it, and proxyCheck nests its result
// under it as a key.
const QString kIp = QStringLiteral("203.0.113.7");

// What a stub sends back. With stall set, status and body are ignored and the response stays open
// without data.
struct Reply {
  int status = 200;
  std::string body;
  bool stall = false;
};

// One local server plays all six sources. Tests set replies with answer(), start run(), and spin
// the event loop until the outcome is done, while the lookup's own timings follow the fake clock.
class IpQualityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto route = [this](S source) {
      return [this, source](const httplib::Request&, httplib::Response& res) {
        Reply reply;
        {
          // The lock ends with this block, before any stalling; a stalled handler that kept it
          // would block the other handlers and hitsOf().
          std::lock_guard lock(mutex);
          ++hits[source];
          // A source without a set reply answers 500, so a test that forgets one sees a failed
          // source, not a hang.
          reply = replies.count(source) ? replies[source] : Reply{500, "{}"};
        }
        if (reply.stall) {
          res.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink& sink) {
            // Returns once the client has gone or the server stops; the false then ends the
            // response.
            server.stall(sink);
            return false;
          });
          return;
        }
        res.status = reply.status;
        res.set_content(reply.body, "application/json");
      };
    };
    auto& s = server.on();
    // The sources share one base address, so the path alone tells them apart. A pattern has to
    // match the whole path, which keeps the bare-address route from taking /json/ or /v3/
    // requests.
    s.Get("/json", route(S::identMe));
    s.Get(R"(/json/[\d.]+)", route(S::ipApiCom));
    s.Get(R"(/[\d.]+)", route(S::ipQuery));
    s.Get(R"(/api/lookup/[\d.]+)", route(S::ipLocate));
    s.Get(R"(/v3/[\d.]+)", route(S::proxyCheck));
    s.Get("/", route(S::ipApiIs));
    server.start();
    // Has to follow start(), because the port in the URL is only known once the server is bound.
    for (auto& b : endpoints.base) b = server.url(QString());
  }

  void answer(S source, Reply reply) {
    std::lock_guard lock(mutex);
    replies[source] = std::move(reply);
  }
  int hitsOf(S source) {
    std::lock_guard lock(mutex);
    return hits[source];
  }

  // Either quality or failures is set at the end; done tells an unfinished lookup from a finished
  // one.
  struct Outcome {
    std::optional<IpQuality> quality;
    std::optional<std::vector<IpQualityFailure>> failures;
    bool done = false;
  };
  // The coroutine keeps a reference to out, so out must outlive the task. Any other exception
  // skips done, and the waiting test then fails at its spinUntil.
  QCoro::Task<void> run(Outcome& out, CancelToken token) {
    try {
      out.quality = co_await lookupIpQuality(client.generalClient(), kIp, token, endpoints);
    } catch (const IpQualityLookupException& e) {
      out.failures = e.failures();
    }
    out.done = true;
  }

  FakeClock clock;
  ScopedClock scoped{clock};
  // The handlers run on the server's threads and read these, also for requests the lookup
  // has already abandoned: the server is declared after them so that it stops first.
  std::mutex mutex;
  std::map<S, Reply> replies;
  std::map<S, int> hits;
  IpQualityEndpoints endpoints;
  test::LocalServer server;
  Request client;
};

TEST_F(IpQualityTest, StatedAnswerInStageOneSettlesAndAbandonsTheRest) {
  answer(S::identMe, {200, R"({"ip":"203.0.113.7","type":"hosting","aso":"Example Cloud","asn":"AS13335 Example"})"});
  answer(S::ipApiCom, {200, "", true});
  answer(S::ipQuery, {200, "", true});
  Outcome out;
  CancelToken token;
  auto task = run(out, token);
  ASSERT_TRUE(test::spinUntil([&] { return out.done; }));
  ASSERT_TRUE(out.quality);
  EXPECT_EQ(out.quality->source, S::identMe);
  EXPECT_EQ(out.quality->type, IpType::hosting);
  EXPECT_EQ(out.quality->organization, QStringLiteral("Example Cloud"));
  EXPECT_EQ(out.quality->asn, 13335);
  // The caller's token is cancelled, which aborts the two stalled queries.
  EXPECT_TRUE(token.isCancelled());
  EXPECT_EQ(hitsOf(S::ipLocate), 0);
  // Settling needed neither a timeout nor a stage delay, as fake time never moved.
  EXPECT_EQ(clock.monotonicMs(), 0);
  QCoro::waitFor(std::move(task));
}

TEST_F(IpQualityTest, FinishedStageLaunchesTheNextAtOnceAndAStatedAnswerBeatsAnInferredOne) {
  // States a type, but for another address, so the answer is rejected and cannot win.
  answer(S::identMe, {200, R"({"ip":"198.51.100.1","type":"isp"})"});
  answer(S::ipApiCom, {200, R"({"status":"success","isp":"Home ISP","as":"AS64500 Home","proxy":true})"});
  answer(S::ipQuery, {500, "{}"});
  answer(S::ipLocate, {200, R"({"company":{"type":"business","name":"Corp"},"asn":{"asn":"AS64501"},"privacy":{"is_vpn":true}})"});
  Outcome out;
  auto task = run(out, CancelToken());
  // No fake time passes: stage two starts because stage one finished.
  ASSERT_TRUE(test::spinUntil([&] { return out.done; }));
  ASSERT_TRUE(out.quality);
  EXPECT_EQ(out.quality->source, S::ipLocate);
  EXPECT_EQ(out.quality->type, IpType::business);
  EXPECT_TRUE(out.quality->isVpn);
  EXPECT_EQ(out.quality->asn, 64501);
  QCoro::waitFor(std::move(task));
}

TEST_F(IpQualityTest, InferredAnswerWhenNothingStatesAType) {
  answer(S::identMe, {200, R"({"ip":"203.0.113.7"})"});
  // States no type, so residential is inferred, even with proxy set. The organization comes from
  // org, not isp.
  answer(S::ipApiCom, {200, R"({"status":"success","org":"Home","isp":"ISP","as":"AS64500","proxy":true})"});
  answer(S::ipQuery, {429, "{}"});
  answer(S::ipLocate, {200, R"({"company":{"type":"unknown"}})"});
  answer(S::ipApiIs, {200, "[1,2]"});
  answer(S::proxyCheck, {200, R"({"status":"denied"})"});
  Outcome out;
  auto task = run(out, CancelToken());
  ASSERT_TRUE(test::spinUntil([&] { return out.done; }));
  ASSERT_TRUE(out.quality);
  EXPECT_EQ(out.quality->source, S::ipApiCom);
  EXPECT_EQ(out.quality->type, IpType::residential);
  EXPECT_EQ(out.quality->organization, QStringLiteral("Home"));
  EXPECT_TRUE(out.quality->isProxy);
  EXPECT_EQ(out.quality->asn, 64500);
  // The inferred answer is held back until the last source has been asked, since a stated type
  // could still replace it.
  EXPECT_EQ(hitsOf(S::proxyCheck), 1);
  QCoro::waitFor(std::move(task));
}

TEST_F(IpQualityTest, EveryFailureListedInSourceOrderWithTheEightSecondTimeout) {
  answer(S::identMe, {200, "", true});
  answer(S::ipApiCom, {200, R"({"status":"fail"})"});
  answer(S::ipQuery, {503, "{}"});
  answer(S::ipLocate, {200, R"({"ip":"x"})"});
  answer(S::ipApiIs, {429, "{}"});
  answer(S::proxyCheck, {200, R"({"status":"denied"})"});
  Outcome out;
  auto task = run(out, CancelToken());
  // Stage one waits for its slow source; the next stages start a second apart.
  ASSERT_TRUE(test::spinUntil([&] { return hitsOf(S::ipApiCom) == 1 && hitsOf(S::ipQuery) == 1 && hitsOf(S::identMe) == 1; }));
  // A predicate that stays false makes this a plain wait in real time, in which a request sent too
  // early would show up.
  test::spinUntil([] { return false; }, 100);
  EXPECT_EQ(hitsOf(S::ipLocate), 0);
  clock.advance(Millis(999));
  test::spinUntil([] { return false; }, 50);
  EXPECT_EQ(hitsOf(S::ipLocate), 0);
  const S later[] = {S::ipLocate, S::ipApiIs, S::proxyCheck};
  for (S next : later) {
    // 999 + 1 brings the clock to 1000 for ipLocate; the others follow at 2000 and 3000.
    clock.advance(Millis(next == S::ipLocate ? 1 : 1000));
    ASSERT_TRUE(test::spinUntil([&] { return hitsOf(next) == 1; }));
    test::spinUntil([] { return false; }, 100);
  }
  EXPECT_FALSE(out.done);
  // The clock stands at 3000, so this moves it to 7999, one millisecond short of identMe's
  // timeout.
  clock.advance(Millis(8000 - 3000 - 1));
  test::spinUntil([] { return false; }, 50);
  EXPECT_FALSE(out.done);
  clock.advance(Millis(1));
  ASSERT_TRUE(test::spinUntil([&] { return out.done; }));
  ASSERT_TRUE(out.failures);
  // proxyCheck is listed before ipApiIs although it was launched after it. A 200 reply with status
  // denied counts as rate limited, just like a 429, and a readable reply without a type is noType.
  const std::vector<IpQualityFailure> expected{{S::identMe, St::timeout},  {S::ipApiCom, St::failed},
                                               {S::ipQuery, St::failed},   {S::ipLocate, St::noType},
                                               {S::proxyCheck, St::rateLimited}, {S::ipApiIs, St::rateLimited}};
  EXPECT_EQ(*out.failures, expected);
  QCoro::waitFor(std::move(task));
}

// Feeds JSON straight to parseIpQuality, without server or clock, to pin how each source's fields
// map to a type, flags and a number.
TEST(IpQualityReaders, EachSourcesFields) {
  auto parse = [](S s, const char* json) { return parseIpQuality(s, kIp, Json::parse(json)); };
  auto mismatch = [&] { parse(S::identMe, R"({"ip":"1.1.1.1","type":"isp"})"); };
  EXPECT_THROW(mismatch(), AppException);
  EXPECT_EQ(parse(S::ipQuery, R"({"risk":{"is_mobile":true,"is_tor":true},"isp":{"isp":"Mob","asn":13335}})")->quality.type,
            IpType::mobile);
  const auto pc = parse(S::proxyCheck, R"({"status":"ok","203.0.113.7":{"network":{"type":"Wireless","organisation":"Tel","asn":"AS1"},"detections":{"vpn":true}}})");
  ASSERT_TRUE(pc);
  EXPECT_EQ(pc->quality.type, IpType::mobile);
  EXPECT_TRUE(pc->quality.isVpn);
  EXPECT_EQ(pc->quality.asn, 1);
  // An asn without digits leaves only the number empty; the organization beside it and the type
  // from is_datacenter are still read.
  const auto api = parse(S::ipApiIs, R"({"is_datacenter":true,"asn":{"org":"DC","asn":"no digits"},"is_abuser":true})");
  ASSERT_TRUE(api);
  EXPECT_EQ(api->quality.type, IpType::hosting);
  EXPECT_EQ(api->quality.organization, QStringLiteral("DC"));
  EXPECT_FALSE(api->quality.asn);
  EXPECT_TRUE(api->quality.isAbuser);
  // A field of the wrong JSON type gives no answer instead of throwing, unlike the address
  // mismatch above.
  EXPECT_FALSE(parse(S::ipLocate, R"({"company":"not an object"})"));
  EXPECT_EQ(IpQuality::fromJson(api->quality.toJson()), api->quality);
}

}  // namespace
}  // namespace veldra
