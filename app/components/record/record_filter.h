#pragma once
// The traffic screens' filter and grouping model: the chosen facet values, the options offered
// for choosing (the most frequent values of each offered facet), the keyword chips and menu
// entries that present them, matching records against the chosen values, grouping records, and
// the stored grouping of the requests screen.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "components/page_scaffold.h"
#include "models/record_kit.h"
#include "orvia_ui/popups/popup_menu.h"
#include "lifetime/lifetime.h"
#include "state/container/provider.h"

namespace veldra {

// "RecordFilter(kind: value)".
QString recordFilterText(const RecordFilter& filter);
// The section title of a kind in the page menu ("Protocol", "Rule", "Log level"), or none.
std::optional<QString> recordFacetKindTitle(RecordFacetKind kind);
QString recordGroupingLabel(RecordGrouping grouping);

struct RecordFilterState {
  std::vector<RecordFilter> filters;
  std::optional<RecordGrouping> grouping;
  bool operator==(const RecordFilterState&) const = default;
};

template <typename T>
struct RecordGroup {
  QString key;
  QList<T> records;
};

// A facet's options over `records`: the 12 most frequent non-empty values plus the `selected`
// ones, ordered by the facet's preferred order, then by lower-cased text.
template <typename T>
QStringList recordFacetOptions(const RecordFacet<T>& facet, const QList<T>& records, const QStringList& selected) {
  QHash<QString, int> counts;
  QStringList seen;  // first-met order keeps the cut at twelve stable among equal counts
  const auto count = [&](const QString& v) {
    if (v.isEmpty()) return;
    auto it = counts.find(v);
    if (it == counts.end()) {
      counts.insert(v, 1);
      seen.push_back(v);
    } else {
      ++*it;
    }
  };
  for (const T& record : records) {
    if (facet.value) {
      count(facet.value(record));
      continue;
    }
    for (const QString& v : facet.values(record)) count(v);
  }
  std::stable_sort(seen.begin(), seen.end(), [&](const QString& a, const QString& b) { return counts[a] > counts[b]; });
  QStringList out = seen.mid(0, 12);
  for (const QString& s : selected) {
    if (!out.contains(s)) out.push_back(s);
  }
  const auto rank = [&](const QString& v) {
    const auto i = facet.preferredOrder.indexOf(v);
    return i < 0 ? facet.preferredOrder.size() : i;
  };
  std::stable_sort(out.begin(), out.end(), [&](const QString& a, const QString& b) {
    const auto ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    return a.toLower() < b.toLower();
  });
  return out;
}

// The records that pass: per facet (the first of each kind) one of its chosen values, and
// every such facet. A filter whose kind has no facet narrows nothing.
template <typename T>
QList<T> whereFilters(const QList<T>& records, const std::vector<RecordFacet<T>>& facets,
                      const std::vector<RecordFilter>& filters) {
  if (filters.empty()) return records;
  std::vector<std::pair<const RecordFacet<T>*, QSet<QString>>> groups;
  for (const RecordFilter& f : filters) {
    const auto facet = std::find_if(facets.begin(), facets.end(), [&](const auto& x) { return x.kind == f.kind; });
    if (facet == facets.end()) continue;
    auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& x) { return x.first == &*facet; });
    if (g == groups.end()) {
      groups.push_back({&*facet, {}});
      g = std::prev(groups.end());
    }
    g->second.insert(f.value);
  }
  if (groups.empty()) return records;
  QList<T> out;
  for (const T& record : records) {
    const bool pass = std::all_of(groups.begin(), groups.end(), [&](const auto& g) {
      const QStringList values = g.first->values(record);
      return std::any_of(values.begin(), values.end(), [&](const QString& v) { return g.second.contains(v); });
    });
    if (pass) out.push_back(record);
  }
  return out;
}

// Groups in the order their keys were first met; walking from the end when `reverse`.
template <typename T>
std::vector<RecordGroup<T>> groupRecords(const QList<T>& records, const std::function<QString(const T&)>& keyOf,
                                         bool reverse = false) {
  std::vector<RecordGroup<T>> out;
  QHash<QString, std::size_t> index;
  const auto take = [&](const T& record) {
    const QString key = keyOf(record);
    auto it = index.find(key);
    if (it == index.end()) {
      index.insert(key, out.size());
      out.push_back(RecordGroup<T>{key, {record}});
    } else {
      out[*it].records.push_back(record);
    }
  };
  if (reverse) {
    for (auto i = records.size(); i-- > 0;) take(records[i]);
  } else {
    for (const T& r : records) take(r);
  }
  return out;
}

// What the controller needs of a facet without knowing the record type.
struct RecordFacetInfo {
  RecordFacetKind kind;
  bool offered = true;
  std::function<QString(const QString&)> labelOf;  // none: the value
  QString label(const QString& value) const;
};

// The record-type-free half of the controller: state, options, keyword chips, menu entries.
class RecordFilterCore {
 public:
  using OnGroupingChanged = std::function<void(std::optional<RecordGrouping>)>;
  RecordFilterCore(std::vector<RecordFacetInfo> facets, std::vector<RecordGrouping> groupings,
                   std::optional<RecordGrouping> grouping, OnGroupingChanged onGroupingChanged);
  virtual ~RecordFilterCore() = default;

  const RecordFilterState& state() const { return state_; }
  const std::vector<RecordFilter>& filters() const { return state_.filters; }
  std::optional<RecordGrouping> grouping() const { return state_.grouping; }
  bool isFiltering() const { return !state_.filters.empty(); }
  bool isActive(const RecordFilter& filter) const;
  const std::map<RecordFacetKind, QStringList>& options() const { return options_; }

  void add(const RecordFilter& filter);
  void remove(const RecordFilter& filter);
  void toggle(const RecordFilter& filter);
  void setGrouping(std::optional<RecordGrouping> grouping);

  // Listeners of the state, of the options, and the two keyword lists.
  Subscription listen(std::function<void()> listener) { return changed_.listen(std::move(listener)); }
  Subscription listenOptions(std::function<void()> listener) { return optionsChanged_.listen(std::move(listener)); }
  const std::shared_ptr<KeywordList>& removableKeywords() const { return removable_; }
  const std::shared_ptr<KeywordList>& offeredKeywords() const { return offered_; }

  // The page-menu entries: "Filter" (mobile layouts, with options) and "Group by" (with groupers).
  std::vector<orvia::PopupMenuItemPtr> menuItems(bool desktop);

 protected:
  // Replaces the options when they differ; then rebuilds the keyword lists.
  void setOptions(std::map<RecordFacetKind, QStringList> options);
  QStringList selectedOf(RecordFacetKind kind) const;
  const std::vector<RecordFacetInfo>& facetInfos() const { return facets_; }

 private:
  void setFilters(std::vector<RecordFilter> filters);
  void updateKeywords();
  const RecordFacetInfo* facetInfo(RecordFacetKind kind) const;
  ScaffoldKeyword removableChip(const RecordFilter& filter);

  std::vector<RecordFacetInfo> facets_;
  std::vector<RecordGrouping> groupings_;
  OnGroupingChanged onGroupingChanged_;
  RecordFilterState state_;
  std::map<RecordFacetKind, QStringList> options_;
  std::shared_ptr<KeywordList> removable_ = std::make_shared<KeywordList>();
  std::shared_ptr<KeywordList> offered_ = std::make_shared<KeywordList>();
  ChangeNotifier changed_;
  ChangeNotifier optionsChanged_;
};

template <typename T>
class RecordFilterController : public RecordFilterCore {
 public:
  struct Config {
    std::vector<RecordFacet<T>> facets;
    std::vector<RecordGrouper<T>> groupers;
    std::optional<RecordGrouping> grouping;
    OnGroupingChanged onGroupingChanged;
  };
  explicit RecordFilterController(Config config)
      : RecordFilterCore(infosOf(config.facets), groupingsOf(config.groupers), config.grouping,
                         std::move(config.onGroupingChanged)),
        facets_(std::move(config.facets)),
        groupers_(std::move(config.groupers)) {}

  // `sameValues`: the records hold the values of those of the last offer (in some order), so
  // with the same chosen values the options are the last ones.
  void offer(const QList<T>& records, bool sameValues = false) {
    if (sameValues && offeredFor_ && *offeredFor_ == filters()) return;
    offeredFor_ = filters();
    std::map<RecordFacetKind, QStringList> next;
    for (const auto& facet : facets_) {
      if (!facet.offered) continue;
      QStringList options = recordFacetOptions(facet, records, selectedOf(facet.kind));
      if (!options.isEmpty()) next.emplace(facet.kind, std::move(options));
    }
    setOptions(std::move(next));
  }
  QList<T> apply(const QList<T>& records) const { return whereFilters(records, facets_, filters()); }
  const RecordFacet<T>* facetOf(RecordFacetKind kind) const {
    for (const auto& f : facets_) {
      if (f.kind == kind) return &f;
    }
    return nullptr;
  }
  const RecordGrouper<T>* grouper() const {
    if (!grouping()) return nullptr;
    for (const auto& g : groupers_) {
      if (g.grouping == *grouping()) return &g;
    }
    return nullptr;
  }
  std::optional<std::vector<RecordGroup<T>>> groupsOf(const QList<T>& records, bool reverse = false) const {
    const auto* g = grouper();
    if (g == nullptr) return std::nullopt;
    return groupRecords<T>(records, g->keyOf, reverse);
  }

 private:
  static std::vector<RecordFacetInfo> infosOf(const std::vector<RecordFacet<T>>& facets) {
    std::vector<RecordFacetInfo> out;
    for (const auto& f : facets) out.push_back({f.kind, f.offered, f.label});
    return out;
  }
  static std::vector<RecordGrouping> groupingsOf(const std::vector<RecordGrouper<T>>& groupers) {
    std::vector<RecordGrouping> out;
    for (const auto& g : groupers) out.push_back(g.grouping);
    return out;
  }
  std::vector<RecordFacet<T>> facets_;
  std::vector<RecordGrouper<T>> groupers_;
  std::optional<std::vector<RecordFilter>> offeredFor_;  // the chosen values at the last offer
};

// Carries the controller's `add` down to rows (a label press adds its filter). Rows find the
// nearest scope above them; with none, nothing happens.
class RecordFilterScope {
 public:
  static void provide(QWidget* host, std::function<void(const RecordFilter&)> add);
  static void add(const QWidget* context, const RecordFilter& filter);
};

// The requests screen's stored grouping ("requests" in the settings' record groupings).
std::optional<RecordGrouping> savedRecordGrouping(state::Container& container);
void saveRecordGrouping(state::Container& container, std::optional<RecordGrouping> grouping);

}  // namespace veldra
