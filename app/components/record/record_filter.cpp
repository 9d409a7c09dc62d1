/*
 * Holds a screen's chosen filters and grouping, and turns them into the chip lists and page-menu
 * entries that change them. Changes to the filters go through setFilters, which stores them,
 * notifies listeners and rebuilds both chip lists; new options arrive through setOptions and end
 * in the same rebuild. Chips and menu entries call back into add, remove, toggle or setGrouping,
 * so a press takes the same path as a call from code. Separate helpers pass an add callback down
 * the widget tree and keep one grouping in the app settings under a fixed key.
 */
#include "components/record/record_filter.h"

#include "base/enum_table.h"
#include "components/app_glyphs.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/runtime/scope.h"
#include "state/providers/settings.h"

namespace veldra {

// Serves as the chip's value, so the kind is part of it: the same text chosen under two kinds
// gives two different chip values.
QString recordFilterText(const RecordFilter& filter) {
  return QStringLiteral("RecordFilter(") + wireNameQ(filter.kind) + QStringLiteral(": ") + filter.value +
         QStringLiteral(")");
}

std::optional<QString> recordFacetKindTitle(RecordFacetKind kind) {
  const AppLocalizations l10n;
  switch (kind) {
    case RecordFacetKind::network:
      return l10n.protocol();
    case RecordFacetKind::rule:
      return l10n.rule();
    case RecordFacetKind::level:
      return l10n.logLevel();
    default:
      return std::nullopt;
  }
}

QString recordGroupingLabel(RecordGrouping grouping) {
  const AppLocalizations l10n;
  switch (grouping) {
    case RecordGrouping::app:
      return l10n.app();
    case RecordGrouping::host:
      return l10n.host();
    case RecordGrouping::rule:
      return l10n.rule();
    case RecordGrouping::exit:
      return l10n.outboundExit();
  }
  return {};
}

// An empty result from labelOf falls back to the raw value, so a non-empty value never shows as a
// blank label.
QString RecordFacetInfo::label(const QString& value) const {
  if (labelOf) {
    const QString l = labelOf(value);
    if (!l.isEmpty()) return l;
  }
  return value;
}

RecordFilterCore::RecordFilterCore(std::vector<RecordFacetInfo> facets, std::vector<RecordGrouping> groupings,
                                   std::optional<RecordGrouping> grouping, OnGroupingChanged onGroupingChanged)
    : facets_(std::move(facets)), groupings_(std::move(groupings)), onGroupingChanged_(std::move(onGroupingChanged)) {
  // Checks the member, since the parameter has already been moved from. A grouping that is not
  // among those offered is dropped without calling onGroupingChanged_, so the caller's stored
  // choice is left alone.
  if (grouping && std::find(groupings_.begin(), groupings_.end(), *grouping) != groupings_.end()) {
    state_.grouping = grouping;
  }
}

bool RecordFilterCore::isActive(const RecordFilter& filter) const {
  return std::find(state_.filters.begin(), state_.filters.end(), filter) != state_.filters.end();
}

void RecordFilterCore::add(const RecordFilter& filter) {
  if (isActive(filter)) return;
  auto next = state_.filters;
  next.push_back(filter);
  setFilters(std::move(next));
}

void RecordFilterCore::remove(const RecordFilter& filter) {
  if (!isActive(filter)) return;
  // Erasing from a copy keeps `filter` valid even when it refers to an element of state_.filters.
  auto next = state_.filters;
  std::erase(next, filter);
  setFilters(std::move(next));
}

void RecordFilterCore::toggle(const RecordFilter& filter) { isActive(filter) ? remove(filter) : add(filter); }

// The rebuild is needed even when the options stay the same, because the selected flags and the
// removable chips depend on the filters. changed_ is notified first, before the chip lists are
// replaced.
void RecordFilterCore::setFilters(std::vector<RecordFilter> filters) {
  state_.filters = std::move(filters);
  changed_.notify();
  updateKeywords();
}

// Choosing the current grouping again neither notifies nor calls back. The chips don't depend on
// the grouping, so they are not rebuilt.
void RecordFilterCore::setGrouping(std::optional<RecordGrouping> grouping) {
  if (grouping == state_.grouping) return;
  state_.grouping = grouping;
  changed_.notify();
  if (onGroupingChanged_) onGroupingChanged_(grouping);
}

QStringList RecordFilterCore::selectedOf(RecordFacetKind kind) const {
  QStringList out;
  for (const auto& f : state_.filters) {
    if (f.kind == kind) out.push_back(f.value);
  }
  return out;
}

void RecordFilterCore::setOptions(std::map<RecordFacetKind, QStringList> options) {
  if (options == options_) return;
  options_ = std::move(options);
  optionsChanged_.notify();
  updateKeywords();
}

// The first facet of a kind wins. The pointer leads into facets_ and is null for a kind without a
// facet, so callers must check it.
const RecordFacetInfo* RecordFilterCore::facetInfo(RecordFacetKind kind) const {
  for (const auto& f : facets_) {
    if (f.kind == kind) return &f;
  }
  return nullptr;
}

// The callback copies the filter, so it doesn't depend on the vector that remove replaces, but it
// holds `this` and may run only while this object lives.
ScaffoldKeyword RecordFilterCore::removableChip(const RecordFilter& filter) {
  const auto* facet = facetInfo(filter.kind);
  return ScaffoldKeyword{.value = recordFilterText(filter),
                         .label = facet ? facet->label(filter.value) : filter.value,
                         .onRemove = [this, filter] { remove(filter); }};
}

void RecordFilterCore::updateKeywords() {
  std::vector<ScaffoldKeyword> removable;
  for (const auto& f : state_.filters) removable.push_back(removableChip(f));
  removable_->set(std::move(removable));

  std::vector<ScaffoldKeyword> offered;
  for (const auto& facet : facets_) {
    const auto it = options_.find(facet.kind);
    if (it == options_.end()) continue;
    bool first = true;
    for (const QString& value : it->second) {
      const RecordFilter filter{facet.kind, value};
      offered.push_back(ScaffoldKeyword{.value = recordFilterText(filter),
                                        .label = facet.label(value),
                                        .onToggle = [this, filter] { toggle(filter); },
                                        .selected = isActive(filter),
                                        .startsSection = first && !offered.empty()});
      first = false;
    }
  }
  // Chosen values missing from the options, such as one just added from a row before the next
  // offer, are appended as removable chips so they can still be undone. They share one section,
  // whatever their kinds.
  bool first = true;
  for (const auto& f : state_.filters) {
    const auto it = options_.find(f.kind);
    if (it != options_.end() && it->second.contains(f.value)) continue;
    ScaffoldKeyword chip = removableChip(f);
    chip.startsSection = first && !offered.empty();
    first = false;
    offered.push_back(std::move(chip));
  }
  offered_->set(std::move(offered));
}

std::vector<orvia::PopupMenuItemPtr> RecordFilterCore::menuItems(bool desktop) {
  const AppLocalizations l10n;
  std::vector<orvia::PopupMenuItemPtr> out;
  if (!desktop && !options_.empty()) {
    std::vector<orvia::PopupMenuItemPtr> children;
    for (const auto& facet : facets_) {
      const auto it = options_.find(facet.kind);
      if (it == options_.end()) continue;
      bool first = true;
      for (const QString& value : it->second) {
        const RecordFilter filter{facet.kind, value};
        orvia::PopupMenuItem item{.label = facet.label(value),
                                  .onSelected = [this, filter] { toggle(filter); },
                                  .checked = isActive(filter),
                                  .keepsOpen = true};
        // The facet's first entry opens its section; a kind without a title gets a section with no
        // title.
        if (first) item.section = orvia::PopupMenuSection{recordFacetKindTitle(facet.kind)};
        first = false;
        children.push_back(orvia::PopupMenuItem::make(std::move(item)));
      }
    }
    out.push_back(orvia::PopupMenuItem::make(
        {.label = l10n.filter(), .glyph = AppGlyphs::filter(), .children = std::move(children)}));
  }
  if (!groupings_.empty()) {
    std::vector<orvia::PopupMenuItemPtr> children;
    // An empty optional equals no grouping, so while nothing is grouped this is the only checked
    // entry.
    children.push_back(orvia::PopupMenuItem::make({.label = l10n.none(),
                                                   .onSelected = [this] { setGrouping(std::nullopt); },
                                                   .checked = !state_.grouping.has_value()}));
    for (const RecordGrouping g : groupings_) {
      children.push_back(orvia::PopupMenuItem::make({.label = recordGroupingLabel(g),
                                                     .onSelected = [this, g] { setGrouping(g); },
                                                     .checked = state_.grouping == g}));
    }
    out.push_back(orvia::PopupMenuItem::make(
        {.label = l10n.groupBy(), .glyph = AppGlyphs::groupBy(), .children = std::move(children)}));
  }
  return out;
}

namespace {
// Wraps the callback in a type of its own for the scope lookup and gives it the comparison that
// std::function lacks.
struct FilterAdd {
  std::function<void(const RecordFilter&)> add;
  // Replacing the scope never asks rows to rebuild.
  bool operator==(const FilterAdd&) const { return true; }
};
}  // namespace

void RecordFilterScope::provide(QWidget* host, std::function<void(const RecordFilter&)> add) {
  orvia::Scope<FilterAdd>::provide(host, FilterAdd{std::move(add)});
}

// The scope is looked up on each call, so a press uses the callback in place at that moment. An
// empty function is skipped, as calling it would throw.
void RecordFilterScope::add(const QWidget* context, const RecordFilter& filter) {
  if (const auto* scope = orvia::Scope<FilterAdd>::find(context); scope != nullptr && scope->add) scope->add(filter);
}

// The result is not checked against the groupings a screen offers; the RecordFilterCore
// constructor does that.
std::optional<RecordGrouping> savedRecordGrouping(state::Container& container) {
  const auto& settings = container.read(state::appSettingProvider);
  const QString* name = settings.recordGroupings.find(QStringLiteral("requests"));
  if (name == nullptr) return std::nullopt;
  return enumFromWire<RecordGrouping>(*name);
}

void saveRecordGrouping(state::Container& container, std::optional<RecordGrouping> grouping) {
  container.notifier(state::appSettingProvider).update([grouping](AppSettingProps p) {
    // Removing first means that no grouping leaves no entry, which savedRecordGrouping reads back
    // as nullopt. Entries under other keys stay as they are.
    p.recordGroupings.remove(QStringLiteral("requests"));
    if (grouping) p.recordGroupings.insert(QStringLiteral("requests"), wireNameQ(*grouping));
    return p;
  });
}

}  // namespace veldra
