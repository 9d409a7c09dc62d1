/*
 * Covers the JSON exchanged with the core: the requests the application writes, the answers and
 * events it reads, and the wording of errors for malformed input. Requests are compared as exact
 * text, which fixes key names and key order. Answers are read leniently where a key is missing or
 * null and strictly where a type is wrong, and the error text names the path of the offending
 * value. Two small helpers carry most checks, one writing and rereading a record, the other
 * turning a failure into text.
 */
#include <gtest/gtest.h>

#include "base/clock.h"
#include "models/core_messages.h"
#include "models/log.h"
#include "models/mitm_exchange.h"
#include "models/network_probe.h"
#include "models/record_json.h"
#include "models/traffic.h"
#include "models/fixture_support.h"

namespace veldra {
namespace {

using test::J;
using test::js;


// Goes through real JSON text rather than comparing in memory, so a field that is written under
// one key and read under another, or changes its number type on the way, shows up. The record type
// must offer fromJson, toJson, toString and equality.
template <typename T>
void expectRoundTrip(const T& record) {
  EXPECT_EQ(T::fromJson(parseJson(dumpJson(record.toJson()))), record) << record.toString().toStdString();
}

// Runs `read` and returns the failure's text ("" when it succeeded).
template <typename F>
QString failureOf(F read) {
  // Just JsonError is caught; any other exception escapes and fails the test. Since success yields
  // an empty text, comparing with a message also fails when nothing was thrown.
  try {
    read();
  } catch (const JsonError& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

TEST(CoreMessages, SetupMessagesWriteTheirKeys) {
  EXPECT_EQ(dumpJson(InitParams{"/data", 10}.toJson()), R"({"home-dir":"/data","version":10})");

  // Without a base its key is left out entirely, while an empty selection map is still written as
  // an empty object.
  SetupParams p;
  p.options = CoreOptions{"https://t", true, 5000, true};
  EXPECT_EQ(dumpJson(p.toJson()),
            R"({"selected-map":{},"options":{"test-url":"https://t","skip-cert-verify":true,)"
            R"("delay-test-timeout":5000,"mitm-capture":false}})");
  p.base = SetupBase{"/p/1.yaml", "rules: []"};
  p.selectedMap = {{"G", "A"}};
  // The first 70 characters end right after the key "G". That is enough to show that the base now
  // comes first, followed by the selection map.
  EXPECT_EQ(dumpJson(p.toJson()).left(70), R"({"base":{"path":"/p/1.yaml","overlay":"rules: []"},"selected-map":{"G")");

  SetupParams q = p;
  q.selectedMap.clear();
  q.selectedMap.insert("B", "x");
  q.selectedMap.insert("G", "A");
  SetupParams r = p;
  r.selectedMap.insert("B", "x");
  EXPECT_EQ(q, r);  // same entries, inserted in another order
}

TEST(CoreMessages, ProfileBaseReadsCountsAndFailsOnWrongTypes) {
  // Counts are cut to whole numbers, so 12.9 becomes 12, and missing counts and lists become 0 and
  // empty.
  const auto b = ProfileBase::fromJson(js(R"({"config":{"mode":"rule"},"digest":"d","proxies":12.9})"));
  EXPECT_EQ(b.proxies, 12);
  EXPECT_EQ(b.proxyGroups, 0);
  EXPECT_TRUE(b.matchRules.isEmpty());
  expectRoundTrip(ProfileBase{js(R"({"a":1})"), "dg", {"MATCH,DIRECT"}, 1, 2, 3});

  // Each row pairs a broken document with its full message. List positions are counted from zero,
  // so the second rule is match-rules[1], and a missing required key is worded differently from a
  // wrong type.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"config":[],"digest":"d"})", "config: expected an object, found list"},
      {R"({"config":{}})", "digest: missing required key"},
      {R"({"config":{},"digest":"d","match-rules":["a",1]})", "match-rules[1]: expected a string, found integer"},
      {R"({"config":{},"digest":"d","rules":"3"})", "rules: expected a number, found string"},
  };
  for (const auto& [text, message] : bad) EXPECT_EQ(failureOf([&] { ProfileBase::fromJson(js(text)); }), message);
}

TEST(CoreMessages, ProxyDelayProviderMemoryAndEvents) {
  // Null is treated like a missing key for both fields and gives the default record.
  EXPECT_EQ(ChangeProxyResult::fromJson(js(R"({"message":null,"changed":null})")), ChangeProxyResult{});
  expectRoundTrip(ChangeProxyResult{"no such proxy", true});
  EXPECT_EQ(dumpJson(ChangeProxyParams{"G", "P"}.toJson()), R"({"group-name":"G","proxy-name":"P"})");
  EXPECT_EQ(dumpJson(TestDelayParams{"P", "u", 5000}.toJson()), R"({"proxy-name":"P","test-url":"u","timeout":5000})");

  // No value and a negative value are distinct: a missing value stays unset, while -1 is an
  // ordinary number that survives writing and reading.
  EXPECT_EQ(Delay::fromJson(js(R"({"name":"a","url":"u"})")).value, std::nullopt);
  EXPECT_EQ(Delay::fromJson(js(R"({"name":"a","url":"u","value":123.7})")).value, 123);
  expectRoundTrip(Delay{"a", "u", -1});
  EXPECT_EQ(failureOf([] { Delay::fromJson(js(R"({"url":"u"})")); }), "name: missing required key");

  EXPECT_EQ(failureOf([] { ProxiesData::fromJson(js(R"({"proxies":{},"all":["a",2]})")); }),
            "all[1]: expected a string, found integer");
  expectRoundTrip(ProxiesData{js(R"({"a":{"type":"Direct"}})"), {"a"}});

  const auto p = ExternalProvider::fromJson(
      js(R"({"name":"sub","type":"Proxy","count":3,"vehicle-type":"HTTP","update-at":"2024-05-01T10:00:00.5Z"})"));
  EXPECT_EQ(p.subscriptionInfo, std::nullopt);
  EXPECT_EQ(p.path, std::nullopt);
  EXPECT_EQ(p.updatingKey(), "provider_sub");
  const auto q = ExternalProvider::fromJson(js(
      R"({"name":"s","type":"Rule","count":1,"vehicle-type":"File","update-at":"2024-05-01T10:00:00Z","subscription-info":{"Upload":1.5}})"));
  // The core's spelling with a capital letter is accepted on reading, while writing uses lower
  // case. The 1.5 is cut to 1 and the absent counters become 0.
  EXPECT_EQ(q.subscriptionInfo, SubscriptionInfo({1, 0, 0, 0}));
  EXPECT_EQ(dumpJson(q.toJson()["subscription-info"]), R"({"upload":1,"download":0,"total":0,"expire":0})");
  EXPECT_EQ(failureOf([] {
              ExternalProvider::fromJson(
                  js(R"({"name":"s","type":"Rule","count":1,"vehicle-type":"File","update-at":"yesterday"})"));
            }),
            "update-at: `yesterday` is not an ISO 8601 date-time");
  // The path repeats the key as it was spelled in the input, Total, and includes the enclosing
  // section.
  EXPECT_EQ(failureOf([] {
              ExternalProvider::fromJson(js(
                  R"({"name":"s","type":"Rule","count":1,"vehicle-type":"F","update-at":"2024-05-01T10:00:00Z","subscription-info":{"Total":"x"}})"));
            }),
            "subscription-info.Total: expected a number, found string");

  EXPECT_EQ(CoreMemoryStats::fromJson(js(R"({"rss":100.9,"heap-inuse":5})")), CoreMemoryStats({100, 5, 0, 0, 0}));
  expectRoundTrip(CoreMemoryStats{1, 2, 3, 4, 5});

  const auto e = CoreEvent::fromJson(js(R"({"type":"dns","data":{"domain":"a"}})"));
  EXPECT_EQ(e.type, CoreEventType::dns);
  expectRoundTrip(e);
  // The message lists the accepted names in order, so adding, renaming or moving an event type
  // changes this text too.
  EXPECT_EQ(failureOf([] { CoreEvent::fromJson(js(R"({"type":"unknown"})")); }),
            "type: `unknown` is not one of the supported values: log, delay, request, requestTraffic, dns, loaded, "
            "crash, geoUpdate, routeChanged, dialerLoop");
  EXPECT_EQ(failureOf([] { CoreEvent::fromJson(js(R"({"data":1})")); }), "type: missing required key");
}

TEST(CoreMessages, MitmRecords) {
  // A null list reads as an empty one instead of failing.
  const auto empty = MitmExchangeList::fromJson(js(R"({"exchanges":null})"));
  EXPECT_EQ(empty, MitmExchangeList{});
  // Whole numbers written as 7.0 and 200.0 must still be accepted as integers for the id and the
  // status.
  const auto list = MitmExchangeList::fromJson(js(
      R"({"capturing":true,"since":"2024-05-01T10:00:00Z","exchanges":[{"id":7.0,"start":"2024-05-01T10:00:01.250Z","status":200.0,"method":"GET"}],"closed":false})"));
  ASSERT_EQ(list.exchanges.size(), 1u);
  EXPECT_EQ(list.exchanges[0].status, 200);
  EXPECT_EQ(list.exchanges[0].id, 7);
  expectRoundTrip(list);
  // Errors inside list elements keep the outer path, so the message points at the exact exchange.
  EXPECT_EQ(failureOf([] { MitmExchangeList::fromJson(js(R"({"exchanges":[{"start":"2024-05-01T10:00:00Z"}]})")); }),
            "exchanges[0].id: missing required key");

  const auto x = MitmExchange::fromJson(js(
      R"({"id":1,"start":"2024-05-01T10:00:00Z","ttfb":3,"request-header":{"Accept":["a","b"]},"actions":[{"kind":"script"}]})"));
  EXPECT_TRUE(x.responseHeader.isEmpty());
  EXPECT_EQ(x.requestHeader, HeaderMap({{"Accept", {"a", "b"}}}));
  EXPECT_EQ(x.actions, std::vector<MitmAction>({MitmAction{"script", "", ""}}));
  expectRoundTrip(x);
  // A header maps a name to a list of values; a single string is rejected rather than wrapped into
  // a list.
  EXPECT_EQ(failureOf([] {
              MitmExchange::fromJson(js(R"({"id":1,"start":"2024-05-01T10:00:00Z","request-header":{"Accept":"a"}})"));
            }),
            "request-header.Accept: expected a list, found string");
  EXPECT_EQ(failureOf([] { MitmAction::fromJson(js(R"({"kind":3})")); }), "kind: expected a string, found integer");

  // The record itself keeps the header and the full URL. What must stay out of the text form is
  // the header value and the query part of the URL.
  MitmExchange secret = x;
  secret.requestHeader.push_back({"Authorization", {"Bearer abc"}});
  secret.url = "https://api.example.com/v1?token=abc";
  EXPECT_FALSE(secret.toString().contains("Bearer abc"));
  EXPECT_FALSE(secret.toString().contains("token=abc"));

  EXPECT_EQ(MitmBody::fromJson(js(R"({"data":"","truncated":true})")), MitmBody({"", true, ""}));
  expectRoundTrip(MitmBody{"aGk=", false, "gzip"});
}

TEST(CoreMessages, NetworkProbeRecords) {
  EXPECT_EQ(ServiceCheckItem::fromJson(js("{}")), ServiceCheckItem{});
  expectRoundTrip(ServiceCheckItem{"netflix", "ok", "US", 5, {"A"}, 9, 1, 2, {{"h", "p", "e"}}});
  EXPECT_EQ(OutboundIpResult::fromJson(js(R"({"delay":12.9})")).delay, 12);
  EXPECT_EQ(failureOf([] { OutboundIpResult::fromJson(js(R"({"delay":"12"})")); }), "delay: expected a number, found string");
  // A null error means there was no error, and it is written back as an explicit null instead of
  // being left out.
  const auto noError = OutboundIpResult::fromJson(js(R"({"error":null})"));
  EXPECT_EQ(noError.error, std::nullopt);
  EXPECT_TRUE(noError.toJson()["error"].is_null());
  expectRoundTrip(OutboundIpResult{"u", "1.2.3.4", 3, {"node"}, "boom", 1, 2, {{"h", "p", "e"}}, {}});
  EXPECT_EQ(failureOf([] { RouteCheck::fromJson(js(R"({"held":[true,"x"]})")); }), "held[1]: expected a boolean, found string");
  expectRoundTrip(RouteCheck{3, 4, {true, false}});
  expectRoundTrip(RouteSnapshot{3, 17});
  EXPECT_EQ(RouteSnapshot({3, 17}).toString(), "RouteSnapshot(coreEpoch: 3, routeVersion: 17)");
  // The nesting matters: the outer list holds routes and each route is a list of hops. The first
  // route has one hop and the second has two, which the written arrays must reproduce.
  CheckRoutesParams routes{{{{"a", "b", "c"}}, {{"d", "e", "f"}, {"g", "h", "i"}}}};
  EXPECT_EQ(dumpJson(routes.toJson()),
            R"({"routes":[[{"host":"a","proxy":"b","exit":"c"}],[{"host":"d","proxy":"e","exit":"f"},{"host":"g","proxy":"h","exit":"i"}]]})");
  EXPECT_EQ(dumpJson(OutboundIpParams{"DIRECT", {"u"}, 6000}.toJson()), R"({"proxy-name":"DIRECT","urls":["u"],"timeout":6000})");
}

TEST(CoreMessages, LogLinesAndTraffic) {
  // The expected stamp is in local time, so the fixed moment is built in local time and converted
  // to UTC. That way the test gives the same text in any time zone. The scoped clock must be in
  // place before the first log record is made, because reading one takes the current time.
  FakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::LocalTime).toUTC());
  ScopedClock scoped(clock);
  const auto log = Log::fromJson(js(R"({"LogLevel":"error","Payload":"x","dateTime":"2025-01-01 00:00:00"})"));
  // The dateTime in the input is ignored; the record gets the moment of reading, here 2026 instead
  // of 2025.
  EXPECT_EQ(log, (Log{LogLevel::error, "x", "2026-03-04 05:06:07"}));
  EXPECT_EQ(Log::fromJson(js("{}")).logLevel, LogLevel::info);
  // Level names are case-sensitive, and a wrong one is an error, whereas a missing level falls
  // back to info.
  EXPECT_EQ(failureOf([] { Log::fromJson(js(R"({"LogLevel":"ERROR"})")); }),
            "LogLevel: `ERROR` is not one of the supported values: debug, info, warning, error, silent");
  EXPECT_EQ(Log::app(""), (Log{LogLevel::info, "", "2026-03-04 05:06:07"}));
  EXPECT_EQ(dumpJson(log.toJson()), R"({"LogLevel":"error","Payload":"x","dateTime":"2026-03-04 05:06:07"})");

  EXPECT_EQ(Traffic::fromJson(js(R"({"up":1.5})")), Traffic({1.5, 0}));
  EXPECT_EQ(Traffic::fromJson(js("{}")), Traffic{});
  // Traffic keeps fractions, unlike the counters above, but a whole value is written without a
  // decimal part: 3, not 3.0.
  EXPECT_EQ(dumpJson(Traffic({3, 1.5}).toJson()), R"({"up":3,"down":1.5})");
  EXPECT_THROW(Traffic::fromJson(js(R"({"up":"1"})")), JsonError);
  EXPECT_EQ(TrafficShow({"0", "B"}).show(), "0B");
}

}  // namespace
}  // namespace veldra

namespace veldra {
namespace {

TEST(RecordJson, ReadsTheCoreDateForms) {
  // Each form must land on the same second, 1767323045. Nine fractional digits are cut to
  // milliseconds, giving 123, and 11:04:05.5 at +08:00 is 03:04:05.5 in UTC, giving 500. A space
  // may stand in place of the T.
  const std::pair<const char*, qint64> cases[] = {
      {"2026-01-02T03:04:05Z", 1767323045000},
      {"2026-01-02T03:04:05.123456789Z", 1767323045123},
      {"2026-01-02T11:04:05.5+08:00", 1767323045500},
      {"2026-01-02 03:04:05Z", 1767323045000},
  };
  for (const auto& [text, ms] : cases) {
    EXPECT_EQ(parseIsoDateTime(Json(text)).toMSecsSinceEpoch(), ms) << text;
  }
  // A month of 13 must fail instead of rolling over into the next year, and a bare number is not
  // taken as a timestamp.
  EXPECT_THROW(parseIsoDateTime(Json("2026-13-02T03:04:05Z")), JsonError);
  EXPECT_THROW(parseIsoDateTime(Json(5)), JsonError);
}

}  // namespace
}  // namespace veldra
