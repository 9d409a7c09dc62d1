/*
 * Follows DNS queries from raw core events to what a list view needs: tags, a summary, text search
 * and filter facets. The events come from a fixture that includes broken entries, so reading and
 * dropping are tested together and the surviving queries serve as data for the rest. Later
 * expectations address queries by position, so adding or reordering fixture entries shifts them.
 * Tag texts depend on labels shared across the process, which a test that changes them has to
 * restore.
 */
#include <gtest/gtest.h>

#include "models/core_messages.h"
#include "models/dns_query.h"
#include "models/fixture_support.h"

namespace veldra {
namespace {

// Reads the fixture's events as the dispatcher would: failing ones are dropped.
QList<DnsQuery> queriesOfFixture(QStringList* failures = nullptr) {
  QList<DnsQuery> out;
  for (const Json& item : test::recordsFixture("dns_events.json")) {
    // The try block sits inside the loop, so one bad event loses just itself and the following
    // ones are still read. Both steps are covered: the event envelope and the query within it.
    try {
      const auto event = CoreEvent::fromJson(item);
      out.push_back(DnsQuery::fromJson(event.data));
    } catch (const JsonError& e) {
      if (failures) failures->push_back(QString::fromUtf8(e.what()));
    }
  }
  return out;
}

TEST(DnsQuery, ReadsEventsAndDerivesTexts) {
  QStringList failures;
  const auto queries = queriesOfFixture(&failures);
  EXPECT_EQ(failures, QStringList({"time: missing required key", "cached: expected a boolean, found string"}));
  ASSERT_EQ(queries.size(), 4);

  const DnsQuery& cachedRule = queries[0];
  EXPECT_EQ(cachedRule.delay, 12);
  EXPECT_FALSE(cachedRule.isFailed());
  EXPECT_EQ(cachedRule.tags(), QStringList({"A", "Rule", "Cache"}));
  EXPECT_EQ(cachedRule.summary(), "142.250.72.14");

  const DnsQuery& nx = queries[1];
  EXPECT_TRUE(nx.isFailed());
  EXPECT_EQ(nx.summary(), "");
  // A failed query offers its response code as a filter next to its initiator, in this order.
  EXPECT_EQ(nx.resultFilters(), (std::vector<RecordFilter>{{RecordFacetKind::initiator, "App"},
                                                           {RecordFacetKind::rcode, "NXDOMAIN"}}));

  const DnsQuery& failed = queries[2];
  EXPECT_EQ(failed.initiator, std::nullopt);  // an unknown initiator is no failure
  EXPECT_EQ(failed.summary(), "i/o timeout");
  EXPECT_EQ(failed.tags(), QStringList({"A", "SERVFAIL"}));

  EXPECT_EQ(queries[3].summary(), "104.16.1.1, 104.16.1.2");
  for (const auto& q : queries) EXPECT_EQ(DnsQuery::fromJson(parseJson(dumpJson(q.toJson()))), q);
  // An initiator that could not be recognised is written as null, so its original text is not
  // kept.
  EXPECT_TRUE(queries[2].toJson()["initiator"].is_null());
}

TEST(DnsQuery, SearchAndFacets) {
  const auto queries = queriesOfFixture();
  DnsQueriesState state{queries, "", true};
  // Without a search text the state hands back the very same list storage; a copy with equal
  // content would fail this check.
  EXPECT_TRUE(state.list().isSharedWith(queries));
  auto domains = [](const QList<DnsQuery>& l) {
    QStringList out;
    for (const auto& q : l) out.push_back(q.domain);
    return out;
  };
  // The search also looks at tags: the word matches the Cache tag, not the domain, and ignores
  // case.
  state.query = "cache";
  EXPECT_EQ(domains(state.list()), QStringList({"www.google.com", "cdn.example.com"}));
  // Words separated by a space may match in different fields, here the response code and another
  // text of the same query, and both have to match.
  state.query = "nxdomain 223.5";
  EXPECT_EQ(domains(state.list()), QStringList({"nosuch.example"}));
  state.query = "104.16.1.2";
  EXPECT_EQ(domains(state.list()), QStringList({"cdn.example.com"}));
  EXPECT_TRUE(state.isSearching());

  const auto& facets = dnsQueryFacets();
  ASSERT_EQ(facets.size(), 4u);
  EXPECT_EQ(facetOptions(facets[0], queries), QStringList({"A", "AAAA"}));
  EXPECT_EQ(facetOptions(facets[1], queries), QStringList({"App", "Proxies", "Rule"}));
  EXPECT_EQ(facetOptions(facets[2], queries), QStringList({"Cache"}));
  EXPECT_EQ(facetOptions(facets[3], queries), QStringList({"NXDOMAIN", "SERVFAIL"}));  // never NOERROR
  // Filters of different kinds narrow each other. Searching for the cache tag found two queries
  // above, and the initiator filter leaves one of them.
  EXPECT_EQ(domains(applyFilters(queries, facets, {{RecordFacetKind::cache, "Cache"}, {RecordFacetKind::initiator, "Proxies"}})),
            QStringList({"cdn.example.com"}));

  // Labels are looked up when tags are requested, so queries built earlier change their text at
  // once. Passing empty labels restores the default; without that, other tests in the process
  // would see X.
  setDnsQueryLabels({[](DnsQueryInitiator) { return QStringLiteral("X"); }, {}});
  EXPECT_EQ(queries[0].tags(), QStringList({"A", "X", "Cache"}));
  setDnsQueryLabels({});
  EXPECT_EQ(queries[0].tags(), QStringList({"A", "Rule", "Cache"}));
}

}  // namespace
}  // namespace veldra
