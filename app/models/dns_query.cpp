/*
 * Turns DNS query records into JSON, text, tags, search fields and facets, and compares lists of
 * them. The texts for initiator, cache and failure code come from one place, resultFilters();
 * tags, search fields and facets all draw on it, so a tag on a row equals the filter value behind
 * it. The counter in nextIdentity() is shared by all records and tells equal queries apart in the
 * list state.
 */
#include "models/dns_query.h"

#include <atomic>

#include "base/search.h"
#include "l10n/app_localizations.h"
#include "models/record_json.h"

namespace veldra {

QString dnsQueryInitiatorLabel(DnsQueryInitiator initiator) {
  const AppLocalizations l10n;
  switch (initiator) {
    case DnsQueryInitiator::app: return l10n.app();
    case DnsQueryInitiator::rule: return l10n.rule();
    case DnsQueryInitiator::direct: return l10n.direct();
    case DnsQueryInitiator::proxy: return l10n.proxies();
    case DnsQueryInitiator::other: return l10n.other();
  }
  // Reached only by a value outside the enumerators; the label is then empty.
  return {};
}

namespace {

// Rebuilds the filters of the query and keeps one kind, so the list is empty when that filter does
// not apply, such as cache for an uncached query.
QStringList filterTexts(const DnsQuery& q, RecordFacetKind kind) {
  QStringList out;
  for (const auto& f : q.resultFilters()) {
    if (f.kind == kind) out.push_back(f.value);
  }
  return out;
}

}  // namespace

// The order here is the order of the tags. A cached query from a rule with rcode NXDOMAIN gives
// three filters; with NOERROR or an empty rcode it gives two.
std::vector<RecordFilter> DnsQuery::resultFilters() const {
  std::vector<RecordFilter> out;
  if (initiator) out.push_back({RecordFacetKind::initiator, dnsQueryInitiatorLabel(*initiator)});
  if (cached) out.push_back({RecordFacetKind::cache, AppLocalizations().cache()});
  if (hasFailureRcode()) out.push_back({RecordFacetKind::rcode, rcode});
  return out;
}

QStringList DnsQuery::tags() const {
  QStringList out{type};
  for (const auto& f : resultFilters()) out.push_back(f.value);
  return out;
}

QStringList DnsQuery::searchFields() const {
  QStringList f{domain};
  f += tags();
  // The tags hold the rcode only for failures, so adding it here is what lets a search find
  // NOERROR.
  f << rcode << upstream << error;
  f += answers;
  return f;
}

// Compares content field by field, so a new field must be added here by hand to count.
bool DnsQuery::operator==(const DnsQuery& o) const {
  return domain == o.domain && type == o.type && initiator == o.initiator && upstream == o.upstream &&
         cached == o.cached && answers == o.answers && rcode == o.rcode && error == o.error && delay == o.delay &&
         time == o.time;
}

// Atomic, so records made on several threads get different numbers. The first one is 1.
quint64 DnsQuery::nextIdentity() {
  static std::atomic<quint64> next{0};
  return ++next;
}

// Domain, type and time are required. The identity is not read: each call gives a fresh one, so
// parsing the same JSON twice yields queries that are equal but count as two rows.
DnsQuery DnsQuery::fromJson(const Json& j) {
  JsonIn in(j);
  DnsQuery q;
  q.domain = in.req<QString>("domain");
  q.type = in.req<QString>("type");
  if (const auto name = in.maybe<QString>("initiator")) q.initiator = enumFromWire<DnsQueryInitiator>(*name);
  q.upstream = in.opt<QString>("upstream");
  q.cached = in.opt<bool>("cached", false);
  q.answers = in.opt<QStringList>("answers");
  q.rcode = in.opt<QString>("rcode");
  q.error = in.opt<QString>("error");
  q.delay = optInt(in, "delay");
  q.time = reqDateTime(in, "time");
  return q;
}

Json DnsQuery::toJson() const {
  Json j = Json::object();
  j["domain"] = domain;
  j["type"] = type;
  j["initiator"] = toJsonValue(initiator);
  j["upstream"] = upstream;
  j["cached"] = cached;
  j["answers"] = toJsonValue(answers);
  j["rcode"] = rcode;
  j["error"] = error;
  j["delay"] = delay;
  j["time"] = isoDateTime(time);
  return j;
}

QString DnsQuery::toString() const {
  return TextForm("DnsQuery")
      .field("domain", domain)
      .field("type", type)
      .field("initiator", initiator)
      .field("upstream", upstream)
      .field("cached", cached)
      .field("answers", answers)
      .field("rcode", rcode)
      .field("error", error)
      .field("delay", delay)
      .field("time", isoDateTime(time))
      .str();
}

bool DnsQueriesState::operator==(const DnsQueriesState& o) const {
  if (query != o.query || autoScrollToEnd != o.autoScrollToEnd || dnsQueries != o.dnsQueries) return false;
  // Both lists have the same size here, since unequal lists have already returned, so the index is
  // valid in both.
  for (qsizetype i = 0; i < dnsQueries.size(); ++i) {
    if (dnsQueries[i].identity != o.dnsQueries[i].identity) return false;
  }
  return true;
}

bool DnsQueriesState::isSearching() const { return SearchQuery(query).isNotEmpty(); }

QList<DnsQuery> DnsQueriesState::list() const {
  return whereMatches(dnsQueries, SearchQuery(query), [](const DnsQuery& q) { return q.searchFields(); });
}

QString DnsQueriesState::toString() const {
  return TextForm("DnsQueriesState")
      .field("dnsQueries", QStringLiteral("<%1 queries>").arg(dnsQueries.size()))
      .field("query", query)
      .field("autoScrollToEnd", autoScrollToEnd)
      .str();
}

// The list is built once, but its functions run per query, so labels are looked up at that time.
// The type is read directly because resultFilters() does not contain it.
const std::vector<RecordFacet<DnsQuery>>& dnsQueryFacets() {
  static const std::vector<RecordFacet<DnsQuery>> facets{
      {RecordFacetKind::type, [](const DnsQuery& q) { return QStringList{q.type}; }, true, {}, {}},
      {RecordFacetKind::initiator, [](const DnsQuery& q) { return filterTexts(q, RecordFacetKind::initiator); }, true, {}, {}},
      {RecordFacetKind::cache, [](const DnsQuery& q) { return filterTexts(q, RecordFacetKind::cache); }, true, {}, {}},
      {RecordFacetKind::rcode, [](const DnsQuery& q) { return filterTexts(q, RecordFacetKind::rcode); }, true, {}, {}},
  };
  return facets;
}

}  // namespace veldra
