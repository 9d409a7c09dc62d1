#include <gtest/gtest.h>

#include "models/fixture_support.h"
#include "models/tracker_info.h"

namespace veldra {
namespace {

using test::J;
using test::js;


QString failureOf(const Json& j) {
  try {
    TrackerInfo::fromJson(j);
  } catch (const JsonError& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}

// Copies share the metadata until one of them changes it: the change stays with that copy.
TEST(TrackerInfo, AChangedCopyLeavesTheOthersMetadataAlone) {
  TrackerInfo a;
  EXPECT_EQ(a.metadata->host, "") << "a default record reads as empty metadata";
  a.metadata.edit().host = QStringLiteral("a.example");
  TrackerInfo b = a;
  EXPECT_TRUE(b.metadata.sameAs(a.metadata));
  b.metadata.edit().host = QStringLiteral("b.example");
  EXPECT_EQ(a.metadata->host, "a.example");
  EXPECT_EQ(b.metadata->host, "b.example");
  EXPECT_NE(a, b);
  b.metadata.edit().host = QStringLiteral("a.example");
  EXPECT_FALSE(b.metadata.sameAs(a.metadata));
  EXPECT_EQ(a, b) << "equal values are equal records, shared or not";
  EXPECT_EQ(TrackerInfo(), TrackerInfo{.metadata = Metadata{}});
}

TEST(TrackerInfo, ReadsTheCoreConnectionList) {
  const auto list = trackerInfosOf(test::recordsFixture("connections.json"));
  ASSERT_EQ(list.size(), 4);  // the item 1 is skipped
  const TrackerInfo& c1 = list[0];
  EXPECT_EQ(c1.upload, 1);
  EXPECT_EQ(c1.download, 0);
  EXPECT_EQ(c1.metadata->dnsMode, DnsMode::fakeIp);
  EXPECT_EQ(c1.start.toMSecsSinceEpoch(), QDateTime(QDate(2026, 1, 1), QTime(19, 4, 5, 678), Qt::UTC).toMSecsSinceEpoch());
  EXPECT_EQ(c1.title(), "www.google.com");
  EXPECT_EQ(c1.ruleText(), "DOMAIN-SUFFIX(google.com)");
  EXPECT_EQ(c1.progressText(), "chrome.exe");
  EXPECT_EQ(list[1].title(), "8.8.8.8");
  EXPECT_EQ(list[1].progressText(), "svc.exe(1000)");
  EXPECT_EQ(list[1].downloadSpeed, 512);
  EXPECT_EQ(list[2].ruleText(), "MATCH");
  EXPECT_EQ(list[3].progressText(), "curl.exe(5)");

  for (const auto& t : list) {
    EXPECT_EQ(TrackerInfo::fromJson(parseJson(dumpJson(t.toJson()))), t) << t.id.toStdString();
  }
  const Json written = list[2].toJson();
  EXPECT_TRUE(written["downloadSpeed"].is_null());
  EXPECT_TRUE(written["metadata"]["dnsMode"].is_null());

  EXPECT_TRUE(trackerInfosOf(Json()).isEmpty());
  EXPECT_TRUE(trackerInfosOf(js("{}")).isEmpty());
  EXPECT_TRUE(trackerInfosOf(js(R"({"connections":null})")).isEmpty());
  try {
    trackerInfosOf(js(R"({"connections":[{"id":"x"}]})"));
    FAIL();
  } catch (const JsonError& e) {
    EXPECT_EQ(e.path(), "connections[0].start");
  }
}

TEST(TrackerInfo, StrictReadFailsWithTheFieldPath) {
  const char* base = R"({"id":"x","start":"2026-01-01T00:00:00Z","chains":[],"rule":"MATCH","rulePayload":"","metadata":%1})";
  auto with = [&](const char* metadata) { return parseJson(QString::fromUtf8(base).arg(QString::fromUtf8(metadata))); };
  EXPECT_EQ(failureOf(with(R"({"dnsMode":"FAKE-IP"})")),
            "metadata.dnsMode: `FAKE-IP` is not one of the supported values: normal, fake-ip, redir-host, hosts");
  EXPECT_EQ(failureOf(with(R"({"host":5})")), "metadata.host: expected a string, found integer");
  EXPECT_EQ(failureOf(with(R"({"destinationGeoIP":["US",1]})")), "metadata.destinationGeoIP[1]: expected a string, found integer");
  EXPECT_EQ(failureOf(with(R"({"mitm":"yes"})")), "metadata.mitm: expected a boolean, found string");
  EXPECT_EQ(failureOf(with("[]")), "metadata: expected an object, found list");
  EXPECT_EQ(failureOf(js(R"({"id":"x","start":"soon","metadata":{},"chains":[],"rule":"","rulePayload":""})")),
            "start: `soon` is not an ISO 8601 date-time");
  EXPECT_EQ(failureOf(js(R"({"id":"x","start":"2026-01-01T00:00:00Z","metadata":{},"rule":"","rulePayload":""})")),
            "chains: missing required key");
  EXPECT_EQ(failureOf(with("{}")), "");
}

TEST(TrackerInfo, SearchGroupsAndFacets) {
  const auto list = trackerInfosOf(test::recordsFixture("connections.json"));
  TrackerInfosState state{list, "", true};
  EXPECT_FALSE(state.isSearching());
  EXPECT_TRUE(state.list().isSharedWith(list));

  auto ids = [](const QList<TrackerInfo>& l) {
    QStringList out;
    for (const auto& t : l) out.push_back(t.id);
    return out;
  };
  state.query = "TCP 443";  // 443 matches the port 4430 too
  EXPECT_EQ(ids(state.list()), QStringList({"c1", "c3", "c4"}));
  state.query = "  hk-01   example ";
  EXPECT_EQ(ids(state.list()), QStringList({"c4"}));
  state.query = "as15169";
  EXPECT_EQ(ids(state.list()), QStringList({"c1"}));
  state.query = "udp";
  EXPECT_EQ(ids(state.list()), QStringList({"c2"}));

  const auto& groupers = trackerInfoGroupers();
  ASSERT_EQ(groupers.size(), 4u);
  EXPECT_EQ(groupers[0].grouping, RecordGrouping::app);
  auto keysOf = [&](const RecordGrouper<TrackerInfo>& g) {
    QStringList out;
    for (const auto& [key, records] : groupRecords(list, g)) out.push_back(key + "=" + QString::number(records.size()));
    return out;
  };
  EXPECT_EQ(keysOf(groupers[0]), QStringList({"chrome.exe=2", "svc.exe=1", "curl.exe=1"}));
  EXPECT_EQ(keysOf(groupers[1]), QStringList({"www.google.com=1", "8.8.8.8=1", "nas.local=1", "cdn.example.com=1"}));
  EXPECT_EQ(keysOf(groupers[2]),
            QStringList({"DOMAIN-SUFFIX(google.com)=1", "IP-CIDR(8.8.8.0/24)=1", "MATCH=1", "DOMAIN-SUFFIX(example.com)=1"}));
  EXPECT_EQ(keysOf(groupers[3]), QStringList({"HK-01=2", "DIRECT=1", "=1"}));

  const auto& facets = trackerInfoFacets();
  ASSERT_EQ(facets.size(), 5u);
  const auto& network = facets[0];
  EXPECT_EQ(facetOptions(network, list), QStringList({"tcp", "udp"}));
  EXPECT_EQ(network.labelOf("udp"), "UDP");
  EXPECT_EQ(facets[2].kind, RecordFacetKind::mitm);
  EXPECT_EQ(facets[2].values(list[0]), QStringList({"MITM"}));
  EXPECT_TRUE(facets[2].values(list[1]).isEmpty());
  EXPECT_EQ(facetOptions(facets[1], list), QStringList({"DOMAIN-SUFFIX", "IP-CIDR", "MATCH"}));
  EXPECT_FALSE(facets[3].offered);
  EXPECT_FALSE(facets[4].offered);

  // Values of one facet are alternatives; different facets must all match.
  EXPECT_EQ(ids(applyFilters(list, facets, {{RecordFacetKind::network, "tcp"}})), QStringList({"c1", "c3", "c4"}));
  EXPECT_EQ(ids(applyFilters(list, facets, {{RecordFacetKind::proxy, "HK-01"}, {RecordFacetKind::app, "chrome.exe"}})),
            QStringList({"c1"}));
  EXPECT_EQ(ids(applyFilters(list, facets, {{RecordFacetKind::rule, "MATCH"}, {RecordFacetKind::rule, "IP-CIDR"}})),
            QStringList({"c2", "c3"}));
}

TEST(RecordKit, FacetOptionsKeepTheTwelveMostFrequentAndTheChosen) {
  QList<TrackerInfo> records;
  for (int i = 0; i < 14; ++i) {
    for (int n = 0; n <= i; ++n) {
      TrackerInfo t;
      t.rule = QString("R%1").arg(i, 2, 10, QChar('0'));
      records.push_back(t);
    }
  }
  const auto& rule = trackerInfoFacets()[1];
  const auto options = facetOptions(rule, records, {"R00", "zzz"});
  EXPECT_EQ(options.size(), 14);
  EXPECT_FALSE(options.contains("R01"));  // least frequent and not chosen
  EXPECT_EQ(options.first(), "R00");
  EXPECT_EQ(options.last(), "zzz");
}

}  // namespace
}  // namespace veldra
