#include "models/dns_query.h"

#include <mutex>

#include "common/search.h"
#include "models/record_json.h"

namespace veldra {

namespace {

std::mutex labelsMutex;

DnsQueryLabels englishLabels() {
  return DnsQueryLabels{
      [](DnsQueryInitiator i) {
        switch (i) {
          case DnsQueryInitiator::app: return QStringLiteral("App");
          case DnsQueryInitiator::rule: return QStringLiteral("Rule");
          case DnsQueryInitiator::direct: return QStringLiteral("Direct");
          case DnsQueryInitiator::proxy: return QStringLiteral("Proxies");
          case DnsQueryInitiator::other: return QStringLiteral("Other");
        }
        return QString();
      },
      [] { return QStringLiteral("Cache"); }};
}

DnsQueryLabels& labels() {
  static DnsQueryLabels l = englishLabels();
  return l;
}

QStringList filterTexts(const DnsQuery& q, RecordFacetKind kind) {
  QStringList out;
  for (const auto& f : q.resultFilters()) {
    if (f.kind == kind) out.push_back(f.value);
  }
  return out;
}

}  // namespace

void setDnsQueryLabels(DnsQueryLabels l) {
  std::lock_guard lock(labelsMutex);
  // A missing function puts the English one back.
  labels().initiator = l.initiator ? std::move(l.initiator) : englishLabels().initiator;
  labels().cache = l.cache ? std::move(l.cache) : englishLabels().cache;
}

QString dnsQueryInitiatorLabel(DnsQueryInitiator initiator) {
  std::lock_guard lock(labelsMutex);
  return labels().initiator(initiator);
}

QString dnsQueryCacheLabel() {
  std::lock_guard lock(labelsMutex);
  return labels().cache();
}

std::vector<RecordFilter> DnsQuery::resultFilters() const {
  std::vector<RecordFilter> out;
  if (initiator) out.push_back({RecordFacetKind::initiator, dnsQueryInitiatorLabel(*initiator)});
  if (cached) out.push_back({RecordFacetKind::cache, dnsQueryCacheLabel()});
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
  f << rcode << upstream << error;
  f += answers;
  return f;
}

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
