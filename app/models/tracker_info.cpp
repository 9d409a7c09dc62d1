#include "models/tracker_info.h"

#include "models/record_json.h"

namespace veldra {

Metadata Metadata::fromJson(const Json& j) {
  JsonIn in(j);
  Metadata m;
  m.uid = optInt(in, "uid");
  m.network = in.opt<QString>("network");
  m.sourceIP = in.opt<QString>("sourceIP");
  m.sourcePort = in.opt<QString>("sourcePort");
  m.destinationIP = in.opt<QString>("destinationIP");
  m.destinationPort = in.opt<QString>("destinationPort");
  m.host = in.opt<QString>("host");
  m.dnsMode = in.maybe<DnsMode>("dnsMode");
  m.process = in.opt<QString>("process");
  m.processPath = in.opt<QString>("processPath");
  m.remoteDestination = in.opt<QString>("remoteDestination");
  m.sourceGeoIP = in.opt<QStringList>("sourceGeoIP");
  m.destinationGeoIP = in.opt<QStringList>("destinationGeoIP");
  m.destinationIPASN = in.opt<QString>("destinationIPASN");
  m.sourceIPASN = in.opt<QString>("sourceIPASN");
  m.specialRules = in.opt<QString>("specialRules");
  m.specialProxy = in.opt<QString>("specialProxy");
  m.mitm = in.opt<bool>("mitm", false);
  m.mitmRefused = in.opt<bool>("mitmRefused", false);
  return m;
}

Json Metadata::toJson() const {
  Json j = Json::object();
  j["uid"] = uid;
  j["network"] = network;
  j["sourceIP"] = sourceIP;
  j["sourcePort"] = sourcePort;
  j["destinationIP"] = destinationIP;
  j["destinationPort"] = destinationPort;
  j["host"] = host;
  j["dnsMode"] = toJsonValue(dnsMode);
  j["process"] = process;
  j["processPath"] = processPath;
  j["remoteDestination"] = remoteDestination;
  j["sourceGeoIP"] = toJsonValue(sourceGeoIP);
  j["destinationGeoIP"] = toJsonValue(destinationGeoIP);
  j["destinationIPASN"] = destinationIPASN;
  j["sourceIPASN"] = sourceIPASN;
  j["specialRules"] = specialRules;
  j["specialProxy"] = specialProxy;
  j["mitm"] = mitm;
  j["mitmRefused"] = mitmRefused;
  return j;
}

QString Metadata::toString() const {
  return TextForm("Metadata")
      .field("uid", uid)
      .field("network", network)
      .field("sourceIP", sourceIP)
      .field("sourcePort", sourcePort)
      .field("destinationIP", destinationIP)
      .field("destinationPort", destinationPort)
      .field("host", host)
      .field("dnsMode", dnsMode)
      .field("process", process)
      .field("processPath", processPath)
      .field("remoteDestination", remoteDestination)
      .field("sourceGeoIP", sourceGeoIP)
      .field("destinationGeoIP", destinationGeoIP)
      .field("destinationIPASN", destinationIPASN)
      .field("sourceIPASN", sourceIPASN)
      .field("specialRules", specialRules)
      .field("specialProxy", specialProxy)
      .field("mitm", mitm)
      .field("mitmRefused", mitmRefused)
      .str();
}

QString TrackerInfo::title() const { return metadata->host.isEmpty() ? metadata->destinationIP : metadata->host; }

QString TrackerInfo::ruleText() const { return rulePayload.isEmpty() ? rule : rule + "(" + rulePayload + ")"; }

QString TrackerInfo::progressText() const {
  QString text = metadata->process;
  if (metadata->uid != 0) text += "(" + QString::number(metadata->uid) + ")";
  return text.trimmed();
}

QStringList TrackerInfo::searchFields() const {
  QStringList f{metadata->network, metadata->host,       metadata->destinationIP, metadata->destinationPort,
                metadata->sourceIP, metadata->sourcePort, metadata->process,       metadata->processPath,
                metadata->remoteDestination, metadata->destinationIPASN};
  f += metadata->destinationGeoIP;
  f << metadata->specialProxy << metadata->specialRules << rule << rulePayload;
  f += chains;
  return f;
}

const QString& TrackerInfo::searchText() const {
  return searchTextCache.get([this] { return SearchQuery::textOf(searchFields()); });
}

TrackerInfo TrackerInfo::fromJson(const Json& j) {
  JsonIn in(j);
  TrackerInfo t;
  t.id = in.req<QString>("id");
  t.upload = optInt(in, "upload");
  t.download = optInt(in, "download");
  t.start = reqDateTime(in, "start");
  t.metadata = in.req<Metadata>("metadata");
  t.chains = in.req<QStringList>("chains");
  t.rule = in.req<QString>("rule");
  t.rulePayload = in.req<QString>("rulePayload");
  t.downloadSpeed = maybeInt(in, "downloadSpeed");
  t.uploadSpeed = maybeInt(in, "uploadSpeed");
  return t;
}

Json TrackerInfo::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["upload"] = upload;
  j["download"] = download;
  j["start"] = isoDateTime(start);
  j["metadata"] = metadata->toJson();
  j["chains"] = toJsonValue(chains);
  j["rule"] = rule;
  j["rulePayload"] = rulePayload;
  j["downloadSpeed"] = toJsonValue(downloadSpeed);
  j["uploadSpeed"] = toJsonValue(uploadSpeed);
  return j;
}

QString TrackerInfo::toString() const {
  return TextForm("TrackerInfo")
      .field("id", id)
      .field("upload", upload)
      .field("download", download)
      .field("start", isoDateTime(start))
      .field("metadata", *metadata)
      .field("chains", chains)
      .field("rule", rule)
      .field("rulePayload", rulePayload)
      .field("downloadSpeed", downloadSpeed)
      .field("uploadSpeed", uploadSpeed)
      .str();
}

QList<TrackerInfo> trackerInfosOf(const Json& value) {
  QList<TrackerInfo> out;
  if (!value.is_object()) return out;
  auto it = value.find("connections");
  if (it == value.end() || !it->is_array()) return out;
  for (std::size_t i = 0; i < it->size(); ++i) {
    const Json& item = (*it)[i];
    if (!item.is_object()) continue;
    try {
      out.push_back(TrackerInfo::fromJson(item));
    } catch (const JsonError& e) {
      throw e.within(QStringLiteral("[%1]").arg(i)).within("connections");
    }
  }
  return out;
}

QList<TrackerInfo> TrackerInfosState::list() const {
  const SearchQuery q(query);
  if (!q.isNotEmpty()) return trackerInfos;
  QList<TrackerInfo> out;
  for (const TrackerInfo& t : trackerInfos) {
    if (q.matchesText(t.searchText())) out.push_back(t);
  }
  return out;
}

QString TrackerInfosState::toString() const {
  return TextForm("TrackerInfosState")
      .field("trackerInfos", QStringLiteral("<%1 records>").arg(trackerInfos.size()))
      .field("query", query)
      .field("autoScrollToEnd", autoScrollToEnd)
      .str();
}

const std::vector<RecordGrouper<TrackerInfo>>& trackerInfoGroupers() {
  static const std::vector<RecordGrouper<TrackerInfo>> groupers{
      {RecordGrouping::app, [](const TrackerInfo& t) { return t.metadata->process; }},
      {RecordGrouping::host, [](const TrackerInfo& t) { return t.title(); }},
      {RecordGrouping::rule, [](const TrackerInfo& t) { return t.ruleText(); }},
      {RecordGrouping::exit, [](const TrackerInfo& t) { return t.chains.isEmpty() ? QString() : t.chains.first(); }},
  };
  return groupers;
}

const std::vector<RecordFacet<TrackerInfo>>& trackerInfoFacets() {
  static const std::vector<RecordFacet<TrackerInfo>> facets{
      singleValueFacet<TrackerInfo>(
          RecordFacetKind::network, [](const TrackerInfo& t) { return t.metadata->network; }, true, {"tcp", "udp"},
          [](const QString& v) { return v.toUpper(); }),
      singleValueFacet<TrackerInfo>(RecordFacetKind::rule, [](const TrackerInfo& t) { return t.rule; }, true),
      singleValueFacet<TrackerInfo>(
          RecordFacetKind::mitm, [](const TrackerInfo& t) { return t.metadata->mitm ? QStringLiteral("MITM") : QString(); },
          true),
      singleValueFacet<TrackerInfo>(RecordFacetKind::app, [](const TrackerInfo& t) { return t.metadata->process; }, false),
      {RecordFacetKind::proxy, [](const TrackerInfo& t) { return t.chains; }, false, {}, {}},
  };
  return facets;
}

}  // namespace veldra
