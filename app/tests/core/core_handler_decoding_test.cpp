// Result decoding of every typed core operation over a handler that answers from a table.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "core/core_handler.h"
#include "support/test_support.h"

namespace veldra {
namespace {

using test::runSync;

// Runs the typed operations of the handler interface against prepared JSON, with no core process
// behind them. Each typed call ends in invokeMethod, which notes the time-out and then returns the
// table's entry or throws; the decoding under test happens between that answer and the caller. A
// table of operations, each marked with how it treats its answer, lets two tests cover them all in
// a loop, while the others check particular answers, time-outs and logging.
class TableHandler : public CoreHandlerInterface {
 public:
  // A method with no entry fails with transport_error; an entry holding JSON null is an answer,
  // and the tests keep the two apart.
  std::map<CoreMethod, Json> answers;
  std::map<CoreMethod, std::optional<Millis>> timeouts;
  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json>, std::optional<Millis> timeout) override {
    // Noted before the lookup, so the time-out is known even when the call then fails.
    timeouts[method] = timeout;
    const auto it = answers.find(method);
    if (it == answers.end()) throw CoreMethodException("transport_error", "no answer");
    // A copy, so the entry stays in the table for further calls.
    Json answer = it->second;
    co_return answer;
  }
  QCoro::Task<CoreLifecycleResult> start() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> restart() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> close() override { co_return CoreLifecycleResult{}; }
};

// How an operation treats its answer: a query needs a value and fails on null, a find takes null
// as absent, and a command does not look at the result.
enum class Step { query, find, command };

struct OperationCase {
  const char* name;
  CoreMethod method;
  // Picks the test that covers the row and what that test expects; a new operation with the wrong
  // step fails there.
  Step step;
  std::function<QCoro::Task<void>(CoreHandlerInterface&)> run;
};

// Drops the operation's own result type, so operations with different results fit in one table;
// failures still pass through the co_await.
template <typename F>
std::function<QCoro::Task<void>(CoreHandlerInterface&)> op(F f) {
  // The captured f lives in the closure, not in the coroutine, so the closure must outlive the
  // task. It does here: the row holding it stays alive while runSync finishes the task.
  return [f](CoreHandlerInterface& h) -> QCoro::Task<void> { co_await f(h); };
}

// The method in a row must be the one its call sends, because the tests file the answer under it;
// with another one the call would find no answer and fail with transport_error instead of the
// expected error.
std::vector<OperationCase> typedOperations() {
  using H = CoreHandlerInterface;
  // The arguments are mere fillers: the table handler ignores the parameters and answers by method
  // alone.
  return {
      {"isInit", CoreMethod::coreInitialized, Step::query, op([](H& h) { return h.isInit(); })},
      {"getMemoryStats", CoreMethod::coreMemory, Step::query, op([](H& h) { return h.getMemoryStats(); })},
      {"validateConfig", CoreMethod::configValidate, Step::find, op([](H& h) { return h.validateConfig("p"); })},
      {"decryptConfig", CoreMethod::configDecrypt, Step::query, op([](H& h) { return h.decryptConfig("p", "k"); })},
      {"readConfig", CoreMethod::configRead, Step::query, op([](H& h) { return h.readConfig("p"); })},
      {"getProfileBase", CoreMethod::profileBase, Step::query, op([](H& h) { return h.getProfileBase("p"); })},
      {"getProfileOutbounds", CoreMethod::profileOutbounds, Step::query,
       op([](H& h) { return h.getProfileOutbounds("p"); })},
      {"buildProfile", CoreMethod::profileBuild, Step::query, op([](H& h) { return h.buildProfile({"p", "o"}); })},
      {"clientRequest", CoreMethod::clientRequest, Step::query,
       op([](H& h) { return h.clientRequest(Json::object()); })},
      {"getProxies", CoreMethod::proxyList, Step::query, op([](H& h) { return h.getProxies(); })},
      {"changeProxy", CoreMethod::proxySelect, Step::query, op([](H& h) { return h.changeProxy("g", "p"); })},
      {"testDelay", CoreMethod::proxyTestDelay, Step::query, op([](H& h) { return h.testDelay("p", "u", 5); })},
      {"convertProxies", CoreMethod::proxyConvert, Step::query, op([](H& h) { return h.convertProxies("p"); })},
      {"decodeShareLinks", CoreMethod::shareLinkDecode, Step::query,
       op([](H& h) { return h.decodeShareLinks({"a"}); })},
      {"validateFilters", CoreMethod::filterValidate, Step::query, op([](H& h) { return h.validateFilters({"a"}); })},
      {"getExternalProviders", CoreMethod::providerList, Step::query,
       op([](H& h) { return h.getExternalProviders(); })},
      {"getExternalProvider", CoreMethod::providerGet, Step::find, op([](H& h) { return h.getExternalProvider("n"); })},
      {"dumpRuleSet", CoreMethod::ruleSetDump, Step::query, op([](H& h) { return h.dumpRuleSet("p"); })},
      {"compileRuleSet", CoreMethod::ruleSetCompile, Step::query,
       op([](H& h) { return h.compileRuleSet("n", std::nullopt); })},
      {"getTraffic", CoreMethod::trafficCurrent, Step::query, op([](H& h) { return h.getTraffic(true); })},
      {"getTotalTraffic", CoreMethod::trafficTotal, Step::query, op([](H& h) { return h.getTotalTraffic(false); })},
      {"getConnections", CoreMethod::connectionList, Step::query, op([](H& h) { return h.getConnections(); })},
      {"getConnectionCount", CoreMethod::connectionCount, Step::query,
       op([](H& h) { return h.getConnectionCount(); })},
      {"watchRoute", CoreMethod::routeWatch, Step::query, op([](H& h) { return h.watchRoute(true); })},
      {"checkRoutes", CoreMethod::routeCheck, Step::query, op([](H& h) { return h.checkRoutes({}); })},
      {"outboundIp", CoreMethod::probeOutboundIp, Step::query, op([](H& h) { return h.outboundIp({}); })},
      {"serviceCheck", CoreMethod::probeServices, Step::query, op([](H& h) { return h.serviceCheck({}); })},
      {"getMitmExchanges", CoreMethod::mitmExchanges, Step::query, op([](H& h) { return h.getMitmExchanges("c"); })},
      {"getMitmExchange", CoreMethod::mitmExchange, Step::find, op([](H& h) { return h.getMitmExchange(1); })},
      {"getMitmBody", CoreMethod::mitmBody, Step::find, op([](H& h) { return h.getMitmBody(1, true); })},
      {"init", CoreMethod::coreInit, Step::command, op([](H& h) { return h.init({"h", 1}, std::nullopt); })},
      {"setupConfig", CoreMethod::configSetup, Step::command, op([](H& h) { return h.setupConfig({}); })},
      {"clearEffect", CoreMethod::profileClearEffect, Step::command, op([](H& h) { return h.clearEffect(3); })},
      {"startListener", CoreMethod::listenerStart, Step::command, op([](H& h) { return h.startListener(); })},
  };
}

// A value no operation accepts: a number where objects, lists, texts or booleans belong.
// (getConnectionCount takes numbers: a text is the wrong form there.)
Json wrongFormFor(CoreMethod method) { return method == CoreMethod::connectionCount ? Json("12") : Json(12.5); }

TEST(CoreHandlerDecodingTest, EveryQueryRefusesAWrongFormAndANullAnswer) {
  for (const auto& c : typedOperations()) {
    // Commands do not decode their answer, so a wrong form would not fail; they have a test of
    // their own.
    if (c.step == Step::command) continue;
    SCOPED_TRACE(c.name);
    TableHandler handler;
    handler.answers[c.method] = wrongFormFor(c.method);
    EXPECT_THROW(runSync(c.run(handler)), CoreResultTypeError);
    // Assigns JSON null, so the call is answered, with nothing in the answer.
    handler.answers[c.method] = nullptr;
    if (c.step == Step::find) {
      EXPECT_NO_THROW(runSync(c.run(handler)));  // absent, not a failure
      continue;
    }
    // Caught by hand because the code and the message are checked as well as the type; reaching
    // the line after the call is itself a failure.
    try {
      runSync(c.run(handler));
      ADD_FAILURE() << "no failure";
    } catch (const CoreMethodException& e) {
      EXPECT_EQ(e.code(), "empty_result");
      EXPECT_EQ(e.coreMessage(), "Core answered " + wireNameQ(c.method) + " with nothing");
    }
  }
}

TEST(CoreHandlerDecodingTest, CommandsIgnoreTheirResultAndPassFailuresOn) {
  for (const auto& c : typedOperations()) {
    if (c.step != Step::command) continue;
    SCOPED_TRACE(c.name);
    TableHandler handler;
    // A text that means nothing to these commands: success shows that the answer is not decoded.
    handler.answers[c.method] = Json("anything");
    EXPECT_NO_THROW(runSync(c.run(handler)));
    // With the table empty the same call fails in the handler, and that failure must reach the
    // caller.
    handler.answers.clear();
    EXPECT_THROW(runSync(c.run(handler)), CoreMethodException);
  }
}

TEST(CoreHandlerDecodingTest, DecodesTheWellFormedAnswers) {
  TableHandler h;
  // A whole number written as a double is accepted as a count.
  h.answers[CoreMethod::connectionCount] = 12.0;
  EXPECT_EQ(runSync(h.getConnectionCount()), 12);
  // Bad items are dropped one by one without failing the whole list: the second has a text as its
  // index and the third is no object, so only 1 with "bad" is left.
  h.answers[CoreMethod::filterValidate] = Json::parse(R"([{"index": 1, "message": "bad"}, {"index": "2", "message": "x"}, 5])");
  EXPECT_EQ(runSync(h.validateFilters({"a", "b", "c"})), (QMap<int, QString>{{1, "bad"}}));
  // For this operation null means that there is no complaint, and a text is the complaint itself.
  h.answers[CoreMethod::configValidate] = nullptr;
  EXPECT_EQ(runSync(h.validateConfig("p")), std::nullopt);
  h.answers[CoreMethod::configValidate] = "line 3: bad";
  EXPECT_EQ(runSync(h.validateConfig("p")), std::optional<QString>("line 3: bad"));
  h.answers[CoreMethod::ruleSetCompile] = Json{{"behavior", "ipcidr"}, {"format", "mrs"}};
  EXPECT_EQ(runSync(h.compileRuleSet("n", std::nullopt)),
            std::pair(RuleProviderBehavior::ipcidr, RuleProviderFormat::mrs));
  // Names are matched with their case: "IPCIDR" is refused where "ipcidr" was accepted.
  h.answers[CoreMethod::ruleSetCompile] = Json{{"behavior", "IPCIDR"}, {"format", "mrs"}};
  EXPECT_THROW(runSync(h.compileRuleSet("n", std::nullopt)), CoreResultTypeError);
  // One inner list for each link, in order; a link that yields nothing keeps its place as an empty
  // list.
  h.answers[CoreMethod::shareLinkDecode] = Json::parse(R"([[{"name": "a"}], []])");
  const auto links = runSync(h.decodeShareLinks({"x", "y"}));
  // Stops the test here if the count is wrong, since the lines below index into the list.
  ASSERT_EQ(links.size(), 2);
  EXPECT_EQ(links[0][0]["name"], "a");
  EXPECT_TRUE(links[1].isEmpty());
  // The outer object is right but its list is a number: this gives an empty result, where a wrong
  // outer form is an error.
  h.answers[CoreMethod::connectionList] = Json{{"connections", 5}};
  EXPECT_TRUE(runSync(h.getConnections()).isEmpty());
}

TEST(CoreHandlerDecodingTest, GivesEachOperationItsTimeOut) {
  TableHandler h;
  h.answers[CoreMethod::routeCheck] = Json{{"core-epoch", 1}, {"route-version", 1}, {"held", Json::array()}};
  h.answers[CoreMethod::clientRequest] = Json::object();
  h.answers[CoreMethod::probeServices] = Json::array();
  // Only the time-out matters here. It is noted before the answer is decoded, so a failure to
  // decode this short answer may be ignored.
  try {
    runSync(h.checkRoutes({}));
  } catch (const std::exception&) {
  }
  runSync(h.clientRequest(Json::object()));
  ServiceCheckParams probe;
  // The probe's own 1000 ms becomes a wait of 11000 ms for the call, 10000 more than the probe is
  // given.
  probe.timeout = 1000;
  runSync(h.serviceCheck(probe));
  EXPECT_EQ(h.timeouts[CoreMethod::routeCheck], std::optional<Millis>(Millis(25000)));
  EXPECT_EQ(h.timeouts[CoreMethod::clientRequest], std::optional<Millis>(Millis(35000)));
  EXPECT_EQ(h.timeouts[CoreMethod::probeServices], std::optional<Millis>(Millis(11000)));
}

TEST(CoreHandlerDecodingTest, AFailedUnobservedCommandIsLoggedOnce) {
  TableHandler h;
  // Must exist before the call to catch what the call logs.
  test::LogCapture log;
  // The table is empty, so the command fails inside; the caller sees no exception and the log line
  // is the only trace.
  EXPECT_NO_THROW(runSync(h.startLog()));
  int lines = 0;
  // Counts the lines instead of looking for one, so a failure logged twice would show.
  for (const QString& l : log.lines()) lines += l.contains("log.start failed: ") ? 1 : 0;
  EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace veldra
