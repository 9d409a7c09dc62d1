#pragma once
// Connections that the core tracks ("request" events and the connection list), their
// derived texts, the list state with its search, and the groupings and facets of
// connection lists.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "base/json.h"
#include "base/search.h"
#include "base/shared_value.h"
#include "base/text_form.h"
#include "enum/dns_mode.h"
#include "models/record_kit.h"

namespace veldra {

struct Metadata {
  qint64 uid = 0;
  QString network;
  QString sourceIP;
  QString sourcePort;
  QString destinationIP;
  QString destinationPort;
  QString host;
  std::optional<DnsMode> dnsMode;
  QString process;
  QString processPath;
  QString remoteDestination;
  QStringList sourceGeoIP;
  QStringList destinationGeoIP;
  QString destinationIPASN;
  QString sourceIPASN;
  QString specialRules;
  QString specialProxy;
  bool mitm = false;
  bool mitmRefused = false;
  bool operator==(const Metadata&) const = default;

  static Metadata fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

struct TrackerInfo {
  QString id;
  qint64 upload = 0;
  qint64 download = 0;
  QDateTime start;
  SharedValue<Metadata> metadata;  // copied with the record as one reference
  QStringList chains;  // the first is the exit
  QString rule;
  QString rulePayload;
  std::optional<qint64> downloadSpeed;
  std::optional<qint64> uploadSpeed;
  CachedText searchTextCache;  // no part of equality
  bool operator==(const TrackerInfo&) const = default;

  QString title() const;
  QString ruleText() const;
  QString progressText() const;
  QStringList searchFields() const;
  // Lower-cased joined search fields, computed once per record object.
  const QString& searchText() const;

  static TrackerInfo fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

// The records of a connection-list answer: {"connections": [...]}; anything else gives an
// empty list and non-object items are skipped, but a malformed connection fails the call.
QList<TrackerInfo> trackerInfosOf(const Json& value);

struct TrackerInfosState {
  QList<TrackerInfo> trackerInfos;  // oldest first
  QString query;
  bool autoScrollToEnd = true;
  bool operator==(const TrackerInfosState&) const = default;

  bool isSearching() const { return SearchQuery(query).isNotEmpty(); }
  // Without a search term the stored list itself (shared, not copied).
  QList<TrackerInfo> list() const;
  QString toString() const;
};

const std::vector<RecordGrouper<TrackerInfo>>& trackerInfoGroupers();
const std::vector<RecordFacet<TrackerInfo>>& trackerInfoFacets();

}  // namespace veldra
