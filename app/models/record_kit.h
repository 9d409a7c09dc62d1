#pragma once
// The least of the record lists' kit that the connection and DNS records need: facet and
// grouping kinds, a facet (values of a record, whether they are offered, preferred order,
// labels), a grouper, a chosen filter, the options of a facet and applying filters.

#include <QList>
#include <QString>
#include <QStringList>

#include <QPair>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "base/enum_table.h"

namespace veldra {

enum class RecordFacetKind { network, rule, level, mitm, app, proxy, type, initiator, cache, rcode };
template <>
struct EnumNames<RecordFacetKind> {
  static constexpr std::array<std::pair<RecordFacetKind, std::string_view>, 10> table{{
      {RecordFacetKind::network, "network"},
      {RecordFacetKind::rule, "rule"},
      {RecordFacetKind::level, "level"},
      {RecordFacetKind::mitm, "mitm"},
      {RecordFacetKind::app, "app"},
      {RecordFacetKind::proxy, "proxy"},
      {RecordFacetKind::type, "type"},
      {RecordFacetKind::initiator, "initiator"},
      {RecordFacetKind::cache, "cache"},
      {RecordFacetKind::rcode, "rcode"},
  }};
};

enum class RecordGrouping { app, host, rule, exit };
template <>
struct EnumNames<RecordGrouping> {
  static constexpr std::array<std::pair<RecordGrouping, std::string_view>, 4> table{{
      {RecordGrouping::app, "app"},
      {RecordGrouping::host, "host"},
      {RecordGrouping::rule, "rule"},
      {RecordGrouping::exit, "exit"},
  }};
};

struct RecordFilter {
  RecordFacetKind kind = RecordFacetKind::network;
  QString value;
  bool operator==(const RecordFilter&) const = default;
};

template <typename R>
struct RecordFacet {
  RecordFacetKind kind;
  std::function<QStringList(const R&)> values;
  bool offered = true;
  QStringList preferredOrder;
  std::function<QString(const QString&)> label;  // none: the value is its own label
  // Set for a facet of at most one value a record (none when empty): the value read without
  // a list made for it, which counting the options of a long live list does for every record.
  std::function<QString(const R&)> value;

  QString labelOf(const QString& value) const { return label ? label(value) : value; }
};

template <typename R>
RecordFacet<R> singleValueFacet(RecordFacetKind kind, std::function<QString(const R&)> value, bool offered,
                                QStringList preferredOrder = {}, std::function<QString(const QString&)> label = {}) {
  auto values = [value](const R& record) {
    QString v = value(record);
    return v.isEmpty() ? QStringList{} : QStringList{std::move(v)};
  };
  return RecordFacet<R>{kind, std::move(values), offered, std::move(preferredOrder), std::move(label), std::move(value)};
}

template <typename R>
struct RecordGrouper {
  RecordGrouping grouping;
  std::function<QString(const R&)> keyOf;
};

// Options of a facet: non-empty values counted over the records, the 12 most frequent,
// plus the chosen ones; ordered by the preferred order (others after), then by text
// without regard to case.
template <typename R>
QStringList facetOptions(const RecordFacet<R>& facet, const QList<R>& records, const QStringList& chosen = {}) {
  QList<QPair<QString, int>> counts;
  for (const R& record : records) {
    for (const QString& v : facet.values(record)) {
      if (v.isEmpty()) continue;
      auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& p) { return p.first == v; });
      if (it == counts.end()) {
        counts.push_back({v, 1});
      } else {
        ++it->second;
      }
    }
  }
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  QStringList out;
  for (int i = 0; i < counts.size() && i < 12; ++i) out.push_back(counts[i].first);
  for (const QString& c : chosen) {
    if (!out.contains(c)) out.push_back(c);
  }
  auto rank = [&](const QString& v) {
    const auto i = facet.preferredOrder.indexOf(v);
    return i < 0 ? facet.preferredOrder.size() : i;
  };
  std::stable_sort(out.begin(), out.end(), [&](const QString& a, const QString& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  return out;
}

// A record is kept when, for every facet with chosen values, one of its values is chosen.
template <typename R>
QList<R> applyFilters(const QList<R>& records, const std::vector<RecordFacet<R>>& facets,
                      const std::vector<RecordFilter>& filters) {
  if (filters.empty()) return records;
  QList<R> out;
  for (const R& record : records) {
    bool keep = true;
    for (const auto& facet : facets) {
      QStringList chosen;
      for (const auto& f : filters) {
        if (f.kind == facet.kind) chosen.push_back(f.value);
      }
      if (chosen.isEmpty()) continue;
      const QStringList values = facet.values(record);
      if (std::none_of(values.begin(), values.end(), [&](const QString& v) { return chosen.contains(v); })) {
        keep = false;
        break;
      }
    }
    if (keep) out.push_back(record);
  }
  return out;
}

// Records by group key, keys in order of first appearance.
template <typename R>
QList<QPair<QString, QList<R>>> groupRecords(const QList<R>& records, const RecordGrouper<R>& grouper) {
  QList<QPair<QString, QList<R>>> out;
  for (const R& record : records) {
    const QString key = grouper.keyOf(record);
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == key; });
    if (it == out.end()) {
      out.push_back({key, {record}});
    } else {
      it->second.push_back(record);
    }
  }
  return out;
}

}  // namespace veldra
