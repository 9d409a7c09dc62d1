#pragma once
// DNS queries that the core resolved ("dns" events), their derived texts and filters, the
// facets of DNS query lists and the list state with its search.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "base/json.h"
#include "base/text_form.h"
#include "enum/dns_query_initiator.h"
#include "models/record_kit.h"

namespace veldra {

// The localised labels that the DNS filters use, in the current language.
QString dnsQueryInitiatorLabel(DnsQueryInitiator initiator);

struct DnsQuery {
  QString domain;
  QString type;
  std::optional<DnsQueryInitiator> initiator;  // an unknown name reads as none
  QString upstream;
  bool cached = false;
  QStringList answers;
  QString rcode;
  QString error;
  qint64 delay = 0;
  QDateTime time;
  // Which query this is, given when the record is made and kept by its copies: two equal
  // queries are two rows, and a row keeps its key when older queries leave the list. Not part
  // of the wire form or of equality.
  quint64 identity = nextIdentity();
  bool operator==(const DnsQuery& other) const;
  static quint64 nextIdentity();

  bool hasFailureRcode() const { return !rcode.isEmpty() && rcode != QStringLiteral("NOERROR"); }
  bool isFailed() const { return !error.isEmpty() || hasFailureRcode(); }
  QString summary() const { return error.isEmpty() ? answers.join(QStringLiteral(", ")) : error; }
  std::vector<RecordFilter> resultFilters() const;
  QStringList tags() const;
  QStringList searchFields() const;

  static DnsQuery fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

struct DnsQueriesState {
  QList<DnsQuery> dnsQueries;  // oldest first
  QString query;
  bool autoScrollToEnd = true;
  // Equal also in which queries the lists hold, not only in their content.
  bool operator==(const DnsQueriesState& other) const;

  bool isSearching() const;
  // Without a search term the stored list itself (shared, not copied).
  QList<DnsQuery> list() const;
  QString toString() const;
};

const std::vector<RecordFacet<DnsQuery>>& dnsQueryFacets();

}  // namespace veldra
